// The table-style knockout chart: settings, measuring, the cells and their
// entrants, the chart and header pictures, painting and the page tiles.
#include "pairboard/MyEliminateView.h"

#include <QBuffer>
#include <QFontMetrics>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cstdlib>

#include "matchedit/MainDataSever.h"
#include "matchedit/player.h"
#include "matchedit/records.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/profile.h"

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
// The packed colour holds red in its low byte, then green, then blue, the reverse of a QRgb.
// 0x0080FF is red 255, green 128, blue 0.
QColor Color(unsigned c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// The order has to match the `fonts` arrays in Load and Save, where the index alone pairs a
// section with its font: title, group, number, play, unit.
const char* const kFontKeys[] = {"TitleFont", "GroupFont", "numberFont", "playFont", "MisFont"};

// The round-label font: 15 pixels, rotated for the vertical chart.
QFont LabelFont() {
  QFont f(QString::fromUtf8("宋体"));
  f.setPixelSize(15);
  return f;
}

int TextWidth(const QFont& f, const std::string& s) { return QFontMetrics(f).horizontalAdvance(Q(s)); }

}  // namespace

// The sign of the height is dropped and 0 becomes 1, because Qt refuses a pixel size below 1. The
// weight turns into bold or not bold, with 600 as the limit.
QFont ChartFont::ToQFont() const {
  QFont f(Q(name));
  f.setPixelSize(std::max(1, std::abs(height)));
  if (weight >= 600) f.setBold(true);
  f.setItalic(italic);
  f.setUnderline(underline);
  f.setStrikeOut(strikeOut);
  return f;
}

// ---- the settings file ----

void ChartSettings::Load(const std::string& file) {
  // The current value of every field is handed in as the fallback, so an entry the file lacks
  // leaves the field as it was.
  pf::ProfileFile p;
  p.Load(file);
  auto xy = [&](const char* s, int& x, int& y) {
    x = p.GetInt(s, "x", x);
    y = p.GetInt(s, "y", y);
  };
  auto color = [&](const char* s, unsigned& c) {
    const int r = p.GetInt(s, "color_R", c & 0xFF), g = p.GetInt(s, "color_G", (c >> 8) & 0xFF),
              b = p.GetInt(s, "color_B", (c >> 16) & 0xFF);
    // Masking keeps a component from spilling into its neighbour: 256 in the file is stored as 0,
    // and 255, 128, 0 becomes 0x0080FF.
    c = static_cast<unsigned>(r & 0xFF) | static_cast<unsigned>(g & 0xFF) << 8 | static_cast<unsigned>(b & 0xFF) << 16;
  };
  // The gaps go by axis rather than by role. With direction 1, roundGap lies between neighbours of
  // one round and cellGap between rounds; otherwise it is the other way about.
  xy("playGap", roundGap, cellGap);
  xy("rect", cellW, cellH);
  xy("ICO", icoX, icoY);
  icoShow = p.GetInt("ICO", "show", icoShow) != 0;
  ChartFont* fonts[] = {&title, &group, &number, &play, &unit};
  for (int i = 0; i < 5; ++i) {
    ChartFont& f = *fonts[i];
    const char* s = kFontKeys[i];
    f.height = p.GetInt(s, "Height", f.height);
    f.weight = p.GetInt(s, "Weight", f.weight);
    f.italic = p.GetInt(s, "Italic", f.italic) != 0;
    f.underline = p.GetInt(s, "Underline", f.underline) != 0;
    f.strikeOut = p.GetInt(s, "StrikeOut", f.strikeOut) != 0;
    f.charSet = p.GetInt(s, "CharSet", f.charSet);
    // A face name holds at most 31 characters.
    f.name = Q(p.Get(s, "Name", f.name)).left(31).toStdString();
    color(s, f.color);
  }
  groupShow = p.GetInt("GroupFont", "show", groupShow) != 0;
  unitShow = p.GetInt("MisFont", "show", unitShow) != 0;
  lineWidth = p.GetInt("Line", "width", lineWidth);
  color("Line", lineColor);
  vicWidth = p.GetInt("vicLine", "width", vicWidth);
  color("vicLine", vicColor);
  boutLine = p.GetInt("BoutLine", "show", boutLine) != 0;
  // With 1 the rounds climb from the bottom of the chart upwards; any other value lays them out
  // from left to right.
  direction = p.GetInt("Show", "Direction", direction);
}

bool ChartSettings::Save(const std::string& file) const {
  pf::ProfileFile p;
  // The existing file is read first, so that entries not set below are still there when it is
  // written back.
  p.Load(file);
  auto num = [&](const char* s, const char* k, int v) { p.Set(s, k, pf::Format("%d", v)); };
  auto color = [&](const char* s, unsigned c) {
    num(s, "color_R", c & 0xFF);
    num(s, "color_G", (c >> 8) & 0xFF);
    num(s, "color_B", (c >> 16) & 0xFF);
  };
  num("playGap", "x", roundGap);
  num("playGap", "y", cellGap);
  num("rect", "x", cellW);
  num("rect", "y", cellH);
  num("ICO", "x", icoX);
  num("ICO", "y", icoY);
  num("ICO", "show", icoShow ? 1 : 0);
  const ChartFont* fonts[] = {&title, &group, &number, &play, &unit};
  for (int i = 0; i < 5; ++i) {
    const ChartFont& f = *fonts[i];
    const char* s = kFontKeys[i];
    num(s, "Height", f.height);
    num(s, "Weight", f.weight);
    num(s, "Italic", f.italic ? 1 : 0);
    num(s, "Underline", f.underline ? 1 : 0);
    num(s, "StrikeOut", f.strikeOut ? 1 : 0);
    num(s, "CharSet", f.charSet);
    p.Set(s, "Name", f.name);
    color(s, f.color);
  }
  num("GroupFont", "show", groupShow ? 1 : 0);
  num("MisFont", "show", unitShow ? 1 : 0);
  num("Line", "width", lineWidth);
  color("Line", lineColor);
  num("vicLine", "width", vicWidth);
  color("vicLine", vicColor);
  num("BoutLine", "show", boutLine ? 1 : 0);
  num("Show", "Direction", direction);
  return p.Save(file);
}

// ---- the view ----

CMyEliminateView::CMyEliminateView(QWidget* parent) : QAbstractScrollArea(parent) {
  setObjectName("MyEliminateView");
  // Without tracking Qt sends move events only while a button is held, and the hover buttons and
  // tooltips depend on plain moves.
  viewport()->setMouseTracking(true);
  LoadParameter();
  LoadButtons();
}

CMyEliminateView::~CMyEliminateView() {
  DeleteGroup();
  SaveParameter();
}

std::string CMyEliminateView::UserSettingsFile() { return pf::JoinPath(GetDocumentsDir(), "Eliniatedisk.ini"); }
std::string CMyEliminateView::ShippedSettingsFile() {
  return pf::JoinPath(GetProgramDir(), "img/Eliniatedisk.ini");
}

void CMyEliminateView::LoadParameter() {
  // Starting from the defaults keeps a value of the previous load from surviving when the file has
  // no entry for it. One file is read, either the user's or the shipped one; the two are not
  // merged.
  settings = ChartSettings();
  // The program folder may not take writes: the user's copy, written on
  // every close, comes first.
  const std::string user = UserSettingsFile();
  settings.Load(pf::FileExists(user) ? user : ShippedSettingsFile());
}

bool CMyEliminateView::SaveParameter() const { return settings.Save(UserSettingsFile()); }

// The three pointers are kept and not deleted by the view, so they must stay valid until another
// call replaces them. A null stage is allowed and gives a chart without cells.
void CMyEliminateView::SetPlayReseat(CMainDataSever* dm, ChartStage* stage, ChartPlacement* placements) {
  dm_ = dm;
  stage_ = stage;
  placements_ = placements;
  slots_ = stage ? stage->slotCount : 0;
  // DeleteGroup drops the hovered cell and match but not the hovered round, which may not exist in
  // the new stage.
  hoverRound_ = 0;
  RefreshShow();
}

// The order matters. Old cells go first, since LoadData reuses any it finds; SumTabSize then sets
// the round count, header height and chart size that the later steps read; ShowLayout comes after
// LoadData because it draws the cells and links them to their parents.
void CMyEliminateView::RefreshShow() {
  DeleteGroup();
  tiles_.clear();
  SumTabSize();
  LoadData();
  ShowBoutmap();
  ShowLayout();
  UpdateScrollBars();
  viewport()->update();
}

void CMyEliminateView::DeleteGroup() {
  chart_ = QImage();
  headerPic_ = QImage();
  // The hover pointers point into these cells, so they must be cleared together with them or the
  // next paint would follow a dangling pointer.
  cells_.clear();
  hoverCell_ = nullptr;
  hoverMatch_ = nullptr;
}

std::string CMyEliminateView::Title() const {
  return dm_ && dm_->pSysParameter ? dm_->pSysParameter->title : std::string();
}

void CMyEliminateView::SumTabSize() {
  const ChartSettings& s = settings;
  const int W = s.cellW, H = s.cellH, GX = s.roundGap, GY = s.cellGap, N = slots_;
  rounds_ = 0;
  // Counts the doublings needed to reach the slot count: 8 slots give 3 rounds, 1 slot or none
  // gives 0.
  for (int p = 1; p < N; p *= 2) ++rounds_;
  const int R = rounds_;
  const int titleW = TextWidth(s.title.ToQFont(), Title());
  header_ = std::abs(s.title.height) + (s.groupShow ? std::abs(s.group.height) : 0);
  if (s.direction == 1) {
    // N cells with N - 1 gaps, plus the 30-pixel label column at the left. With 8 cells of 100 and
    // gaps of 10 that is 800 + 70 + 30 = 900, unless the title needs more.
    total_[0] = std::max(GX * (N - 1) + W * N + 30, titleW + 60);
    // There is one more row of cells than there are rounds, for the winner of the last match.
    total_[1] = GY * R + H * (R + 1) + header_;
  } else {
    // Here the round labels form a band under the titles, so the header grows by its 30 pixels;
    // with direction 1 they take width instead.
    header_ += 30;
    total_[0] = std::max(W * (R + 1) + GX * R, titleW);
    total_[1] = GY * (N - 1) + header_ + H * N;
  }
}

// Null means that the chart has no such cell, which callers must expect. The pointer is good until
// DeleteGroup.
playerGrid* CMyEliminateView::FindPlayerGrid(int round, int match, int side) const {
  for (const auto& c : cells_)
    if (c->round == round && c->match == match && c->side == side) return c.get();
  return nullptr;
}

// The entrant is found through the round records, not stored with the chart: the first record that
// fits the cell's round, match and side decides. The cell must have those three set before the
// call.
void CMyEliminateView::FindPlayer(playerGrid* cell) const {
  cell->entrant = nullptr;
  cell->row = nullptr;
  if (!Group() || !stage_) return;
  const int first = stage_->firstRound;
  for (player* p = EntrantList(); p; p = p->next)
    for (Rival* r = p->RivalHead; r; r = r->next) {
      if (cell->round <= rounds_) {
        // Chart rounds count from 1 while records hold the event's round, so with firstRound 3 the
        // cells of round 2 look for Bout 4.
        if (r->Bout == first + cell->round - 1 && r->Seat == cell->match && r->order == cell->side) {
          cell->entrant = p;
          cell->row = r;
          return;
        }
      } else if (r->Bout == first + rounds_ - 1 && r->result == 1 && r->Seat > 0) {
        // The cell past the last round shows whoever won that round. No record belongs to it, so
        // its row stays null and users of `row` must check.
        cell->entrant = p;
        return;
      }
    }
}

void CMyEliminateView::LoadData() {
  const ChartSettings& s = settings;
  const int W = s.cellW, H = s.cellH, GX = s.roundGap, GY = s.cellGap;
  // A single slot still gets one cell, the winner's; no slots means no cells at all.
  if (slots_ < 1) return;
  int x, y, S, D;
  if (s.direction == 1) {
    x = 30;
    // Round 1 stands on the bottom edge and y shrinks from round to round.
    y = total_[1] - H;
    S = W + GX;
    D = 30 + S / 2;
  } else {
    x = 0;
    y = header_;
    S = H + GY;
    // S is the distance between neighbours in the current round and D is where the next round
    // starts. With H 40, gap 10 and header 100, round 1 stands at 100, 150, 200, 250 and round 2
    // starts at 125, midway between its two feeders.
    D = header_ + S / 2;
  }
  // The count halves after every pass. For 8 slots the passes make 8, 4, 2 and 1 cells, the last
  // being the winner's, which is why the loop runs to rounds_ + 1.
  int count = slots_;
  for (int g = 1; g <= rounds_ + 1; ++g) {
    int match = 1;
    for (int i = 0; i < count; ++i) {
      const int side = count > 1 ? i % 2 : 0;
      playerGrid* cell = FindPlayerGrid(g, match, side);
      if (!cell) {
        auto c = std::make_unique<playerGrid>();
        // Right and bottom lie one past the cell's last pixel; hit testing subtracts 1 for that
        // reason.
        c->rect = BRect{x, y, x + W, y + H};
        c->round = static_cast<short>(g);
        c->match = match;
        c->side = static_cast<short>(side);
        // FindPlayer looks up by the round, match and side just set, and ShowTabview paints the
        // entrant it found, so neither can move up.
        FindPlayer(c.get());
        ShowTabview(c.get());
        // The raw pointer is taken before the move empties `c`. It stays valid as the vector
        // grows, because the vector holds owners and the cells themselves do not move.
        cell = c.get();
        cells_.push_back(std::move(c));
      }
      // Side s of match m is filled by the winner of match 2m + s - 1 one round earlier: match 2,
      // side 0 comes from match 3 and side 1 from match 4. The winner menu uses the same sum.
      cell->feeder[0] = g > 1 ? FindPlayerGrid(g - 1, 2 * match + side - 1, 0) : nullptr;
      cell->feeder[1] = g > 1 ? FindPlayerGrid(g - 1, 2 * match + side - 1, 1) : nullptr;
      // ShowLayout fills this in from the feeder links, so code that walks up the parents needs a
      // layout first.
      cell->parent = nullptr;
      // Two cells in a row, sides 0 and 1, share a match number; it moves on after the second.
      if (side == 1) ++match;
      if (s.direction == 1) x += S;
      else y += S;
    }
    if (count <= 1) break;
    count /= 2;
    if (s.direction == 1) {
      x = D;
      y -= H + GY;
    } else {
      x += W + GX;
      y = D;
    }
    // S has to double before D moves by half of it. Going on from the example above, S becomes 100
    // and D 175, midway between 125 and 225.
    S *= 2;
    D += S / 2;
  }
}

// Paints into the cell's own picture only. After a change of entrant the chart shows it once
// ShowLayout has copied the pictures again, as Rebuild does.
void CMyEliminateView::ShowTabview(playerGrid* cell) const {
  const ChartSettings& s = settings;
  const int W = s.cellW, H = s.cellH;
  cell->image = QImage(W, H, QImage::Format_RGB32);
  cell->image.fill(Qt::white);
  QPainter p(&cell->image);
  p.setPen(QPen(Qt::black, 2));
  const QPoint frame[] = {{0, 0}, {0, H - 1}, {W - 1, H - 1}, {W - 1, 0}, {0, 0}};
  p.drawPolyline(frame, 5);
  player* e = cell->entrant;
  // An empty place keeps its frame and nothing else.
  if (!e) return;
  const QFont numberFont = s.number.ToQFont();
  const QFontMetrics nm(numberFont);
  // The number column is as wide as the entrant total, not this entrant's own number, so names
  // start at the same place in all cells of the chart.
  const QString widest = QString::number(dm_ ? dm_->PlayerSum : 0);
  const int bw = nm.horizontalAdvance(widest), bh = nm.height();
  p.setFont(numberFont);
  p.setPen(Color(s.number.color));
  if (s.direction == 1) p.drawText(QRect(1, 1, W, bh), Qt::AlignCenter, QString::number(e->number));
  else p.drawText(QRect(1, 2, bw, H), Qt::AlignCenter, QString::number(e->number));
  int ox = s.direction == 1 ? 1 : bw + 2, oy = s.direction == 1 ? bh + 2 : 1;
  // An entrant with a photo has the name moved along by icoY or icoX, depending on the direction.
  if (s.icoShow && e->photo.nSize != 0) {
    if (s.direction == 1) oy += s.icoY;
    else ox += s.icoX;
  }
  QRect name(QPoint(ox, oy), QPoint(W, H));
  // With the unit shown, the name keeps the left half of the cell for direction 1 and the top half
  // otherwise; the unit text gets the rest.
  if (s.unitShow) name = s.direction == 1 ? QRect(QPoint(ox, oy), QPoint(W / 2, H)) : QRect(QPoint(ox, oy), QPoint(W, H / 2));
  p.setFont(s.play.ToQFont());
  p.setPen(Color(s.play.color));
  p.drawText(name, Qt::AlignCenter | (s.direction == 1 ? Qt::TextWrapAnywhere : 0), Q(e->name));
  if (s.unitShow) {
    const QRect unit = s.direction == 1 ? QRect(QPoint(ox + W / 2, oy), QPoint(W, H)) : QRect(QPoint(ox, oy + H / 2), QPoint(W, H));
    p.setFont(s.unit.ToQFont());
    p.setPen(Color(s.unit.color));
    p.drawText(unit, Qt::AlignCenter | (s.direction == 1 ? Qt::TextWordWrap : 0), Q(e->troop));
  }
}

// When the stage starts after round 1, the chart's own round follows in brackets: with firstRound
// 4 the second label is 第5轮(2).
std::vector<std::string> CMyEliminateView::HeaderLabels() const {
  std::vector<std::string> out;
  const int first = stage_ ? stage_->firstRound : 1;
  for (int i = 0; i < rounds_; ++i)
    out.push_back(first < 2 ? pf::Format("第%d轮", first + i) : pf::Format("第%d轮(%d)", first + i, i + 1));
  return out;
}

std::string CMyEliminateView::GroupLine() const {
  const fGroup* g = Group();
  const int place = stage_ ? stage_->firstPlace : 1;
  // The last match decides two neighbouring places, so a firstPlace of 3 reads [3-4名].
  return pf::Format("%s[%d-%d名]", g ? g->name.c_str() : "", place, place + 1);
}

// A feeder's line is highlighted by its recorded result, while the last stretch into a cell needs
// just an entrant there, with or without a record.
bool CMyEliminateView::WinnerBranch(const playerGrid* feeder) { return feeder && feeder->row && feeder->row->result == 1; }
bool CMyEliminateView::WinnerLastSegment(const playerGrid* cell) { return cell && cell->entrant; }

// The title and, when switched on, the group line, centred at the top.
void CMyEliminateView::DrawTitles(QPainter& p) const {
  // Shared by the chart and the horizontal header strip, so the strip covers the chart's own
  // titles exactly. The heights are those SumTabSize reserved in the header.
  const ChartSettings& s = settings;
  p.setFont(s.title.ToQFont());
  p.setPen(Color(s.title.color));
  p.drawText(QRect(0, 0, total_[0], std::abs(s.title.height)), Qt::AlignHCenter | Qt::AlignTop, Q(Title()));
  if (!s.groupShow) return;
  p.setFont(s.group.ToQFont());
  p.setPen(Color(s.group.color));
  p.drawText(QRect(0, std::abs(s.title.height), total_[0], std::abs(s.group.height)), Qt::AlignHCenter | Qt::AlignTop,
             Q(GroupLine()));
}

// Besides drawing the whole chart, this sets the parent links that the result commands follow.
void CMyEliminateView::ShowLayout() {
  const ChartSettings& s = settings;
  const int W = s.cellW, H = s.cellH, GX = s.roundGap, GY = s.cellGap;
  // Without slots the computed size can be zero or less, and a painter cannot work on an empty
  // image.
  chart_ = QImage(std::max(1, total_[0]), std::max(1, total_[1]), QImage::Format_RGB32);
  chart_.fill(Qt::white);
  QPainter p(&chart_);
  DrawTitles(p);
  QFont label = LabelFont();
  p.setFont(label);
  const int lh = QFontMetrics(label).height();
  for (int i = 0; i < rounds_; ++i) {
    const int first = stage_ ? stage_->firstRound : 1;
    const QString text = Q(pf::Format("第%d轮", first + i));
    if (s.direction == 1) {
      const int b = total_[1] - i * (H + GY);
      p.save();
      // The origin moves to the label's place before the turn, so the text reads upwards, centred
      // in the round's band. The save and restore around it keep the turn from affecting later
      // drawing.
      p.translate((30 - lh) / 2, b - (H + GY - lh) / 2);
      p.rotate(-90);
      p.drawText(0, lh, text);
      p.restore();
      if (s.boutLine) {
        p.setPen(QPen(Qt::black, 1, Qt::DotLine));
        const int ly = total_[1] - (i + 1) * (H + GY);
        p.drawLine(30, ly, total_[0], ly);
      }
    } else {
      p.drawText(QRect(i * (W + GX), header_ - 30 + (30 - lh) / 2, W + GX, lh), Qt::AlignHCenter, text);
      if (s.boutLine) {
        p.setPen(QPen(Qt::black, 1, Qt::DotLine));
        const int lx = (i + 1) * (W + GX);
        p.drawLine(lx, header_ - 30, lx, total_[1]);
      }
    }
  }
  for (const auto& c : cells_) p.drawImage(QPoint(c->rect.left, c->rect.top), c->image);
  const QPen plain(Color(s.lineColor), s.lineWidth), winner(Color(s.vicColor), s.vicWidth);
  p.setFont(s.number.ToQFont());
  for (const auto& cp : cells_) {
    playerGrid* c = cp.get();
    // Cells of the first round have no feeders, hence no lines or match number to draw.
    if (!c->feeder[0] || !c->feeder[1]) continue;
    const BRect& r = c->rect;
    for (playerGrid* f : c->feeder) {
      f->parent = c;
      const BRect& fr = f->rect;
      p.setPen(WinnerBranch(f) ? winner : plain);
      if (s.direction == 1) {
        // Feeders lie below the cell here: up from the feeder's top to the middle of the gap,
        // across to the cell's centre, then up to its bottom edge.
        const int fx = (fr.left + fr.right) / 2, midY = fr.top - GY / 2, cx = (r.left + r.right) / 2;
        p.drawLine(fx, fr.top, fx, midY);
        p.drawLine(fx, midY, cx, midY);
        p.setPen(WinnerLastSegment(c) ? winner : plain);
        p.drawLine(cx, midY, cx, r.bottom);
      } else {
        // A feeder ending at x 120 with a gap of 40 turns at 140, runs to the height of the next
        // cell's centre and goes on to its left edge at 160.
        const int fy = (fr.top + fr.bottom) / 2, midX = fr.right + GX / 2, cy = (r.top + r.bottom) / 2;
        p.drawLine(fr.right, fy, midX, fy);
        p.drawLine(midX, fy, midX, cy);
        p.setPen(WinnerLastSegment(c) ? winner : plain);
        p.drawLine(midX, cy, r.left, cy);
      }
    }
    p.setPen(Color(s.number.color));
    // The number belongs to the match being played for this cell, so it comes from a feeder; both
    // feeders carry the same one.
    const QString n = QString::number(c->feeder[0]->match);
    const QFontMetrics fm(p.font());
    if (s.direction == 1) {
      const int cx = (r.left + r.right) / 2;
      p.drawText(cx - fm.horizontalAdvance(n) / 2, r.bottom + GY / 2 + 2 + fm.ascent(), n);
    } else {
      const int right = r.left - GX / 2 - 2, cy = (r.top + r.bottom) / 2;
      p.drawText(right - fm.horizontalAdvance(n), cy - fm.height() / 2 + fm.ascent(), n);
    }
  }
}

// Makes the label strip that paintEvent lays over the chart. It follows scrolling along the rounds
// but stays put in the other direction.
void CMyEliminateView::ShowBoutmap() {
  const ChartSettings& s = settings;
  const int W = s.cellW, H = s.cellH, GX = s.roundGap, GY = s.cellGap;
  const std::vector<std::string> labels = HeaderLabels();
  QFont label = LabelFont();
  const QFontMetrics lm(label);
  if (s.direction == 1) {
    headerPic_ = QImage(30, std::max(1, total_[1]), QImage::Format_RGB32);
    headerPic_.fill(QColor(241, 251, 241));
    QPainter p(&headerPic_);
    p.fillRect(0, 0, 15, total_[1], Qt::white);
    p.setFont(label);
    for (int i = 0; i <= rounds_; ++i) {
      const int top = total_[1] - (i + 1) * (H + GY), bottom = total_[1] - i * (H + GY);
      p.setPen(QColor(192, 192, 192));
      p.drawRect(0, top, 29, bottom - top);
      // The winner's row gets a box but no label, as HeaderLabels returns one entry per round;
      // going on would read past its end.
      if (i == rounds_) continue;
      p.setPen(Qt::black);
      const QString t = Q(labels[static_cast<size_t>(i)]);
      p.save();
      p.translate((30 - lm.height()) / 2, bottom - (H + GY - lm.horizontalAdvance(t)) / 2);
      p.rotate(-90);
      p.drawText(0, lm.ascent(), t);
      p.restore();
    }
    return;
  }
  headerPic_ = QImage(std::max(1, total_[0]), std::max(1, header_), QImage::Format_RGB32);
  headerPic_.fill(Qt::white);
  QPainter p(&headerPic_);
  p.fillRect(0, header_ - 15, total_[0], 15, QColor(241, 251, 241));
  DrawTitles(p);
  p.setFont(label);
  for (int i = 0; i <= rounds_; ++i) {
    const int left = i * (W + GX);
    p.setPen(QColor(192, 192, 192));
    p.drawRect(left, header_ - 31, W + GX, 30);
    // As above, the winner's column has a box without a label.
    if (i == rounds_) continue;
    p.setPen(Qt::black);
    const QString t = Q(labels[static_cast<size_t>(i)]);
    p.drawText(left + (W + GX - lm.horizontalAdvance(t)) / 2, header_ - 30 + (30 - lm.height()) / 2 + lm.ascent(), t);
  }
}

// Cuts the area row by row without overlap, and the last tile of a row or column takes what is
// left. A width of 1500 at direction 0 gives 723, 723 and 54. A size of zero or less gives no
// tiles.
std::vector<BRect> CMyEliminateView::TileRects(int w, int h, int direction) {
  const int tw = direction == 1 ? 1016 : 723, th = direction == 1 ? 723 : 1016;
  std::vector<BRect> out;
  for (int y = 0; y < h;) {
    const int ch = std::min(th, h - y);
    for (int x = 0; x < w;) {
      const int cw = std::min(tw, w - x);
      out.push_back(BRect{x, y, x + cw, y + ch});
      x += cw;
    }
    y += ch;
  }
  return out;
}

int CMyEliminateView::GetImgButt() {
  // Tiles are copies of the chart as it stands now. Rebuild redraws the chart without renewing
  // them, so this must run again after a change.
  tiles_.clear();
  if (chart_.isNull()) return 0;
  for (const BRect& r : TileRects(total_[0], total_[1], settings.direction)) {
    ChartTile t;
    t.width = r.right - r.left;
    t.height = r.bottom - r.top;
    QImage tile(t.width, t.height, QImage::Format_RGB32);
    tile.fill(Qt::white);
    QPainter p(&tile);
    p.drawImage(QPoint(0, 0), chart_, QRect(r.left, r.top, t.width, t.height));
    // The painter has to let go of the image before it is saved.
    p.end();
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    // If encoding fails the tile is still added, with an empty buffer, so the count and order keep
    // matching TileRects.
    if (tile.save(&buf, "BMP")) t.buffer.assign(bytes.begin(), bytes.end());
    tiles_.push_back(std::move(t));
  }
  return static_cast<int>(tiles_.size());
}

// Depends on both the chart's and the viewport's size, so it runs after a refresh and on every
// resize. A chart that fits gets the range 0 to 0.
void CMyEliminateView::UpdateScrollBars() {
  const QSize v = viewport()->size();
  horizontalScrollBar()->setRange(0, std::max(0, total_[0] - v.width()));
  horizontalScrollBar()->setPageStep(settings.cellW + settings.roundGap);
  horizontalScrollBar()->setSingleStep(settings.cellW);
  verticalScrollBar()->setRange(0, std::max(0, total_[1] - v.height()));
  verticalScrollBar()->setPageStep(settings.cellH + settings.cellGap);
  verticalScrollBar()->setSingleStep(settings.cellH);
}

void CMyEliminateView::resizeEvent(QResizeEvent* e) {
  QAbstractScrollArea::resizeEvent(e);
  UpdateScrollBars();
}

void CMyEliminateView::paintEvent(QPaintEvent*) {
  QPainter p(viewport());
  p.fillRect(viewport()->rect(), Qt::white);
  const int sx = horizontalScrollBar()->value(), sy = verticalScrollBar()->value();
  if (!chart_.isNull()) p.drawImage(QPoint(0, 0), chart_, QRect(sx, sy, viewport()->width(), viewport()->height()));
  // The round labels stay in view.
  if (!headerPic_.isNull()) {
    // The column moves with the vertical scroll only, so labels stay beside their rounds at the
    // left edge.
    if (settings.direction == 1) p.drawImage(QPoint(0, 0), headerPic_, QRect(0, sy, 30, viewport()->height()));
    else p.drawImage(QPoint(0, 0), headerPic_, QRect(sx, 0, viewport()->width(), header_));
  }
  // Buttons come last because the quick entry button lies on the label strip, which would
  // otherwise cover it.
  PaintButtons(p, sx, sy);
}
