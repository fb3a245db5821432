// Referee-terminal results: applying them to the grid, the audit dialog and
// the detail page.
#include "eventsetup/RefereeSync.h"

#include <json/json.h>

#include <QCheckBox>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "eventsetup/ResultsRows.h"
#include "matchedit/player.h"
#include "matchedit/records.h"
#include "matchedit/teams.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/strings.h"
#include "platform/ui.h"

namespace {

// Carries results sent by referees' terminals into the rows of the results grid and shows where
// they come from. SetAutoDn finds the row of each record, translates its code to the grid's point
// of view and either applies it or puts it aside as a conflict. The audit dialog takes over the
// conflicts and hands back only the ticked ones, which the caller then applies in a second pass
// without a conflict list. The detail page and its JSON text present one record together with both
// players. The records are passed as plain pointers throughout, so their owner must keep them
// alive while rows or dialogs refer to them.
std::string Part371(size_t i) {
  std::vector<std::string> parts;
  SplitString(parts, pf::LoadStr(371), ';');
  return i < parts.size() ? parts[i] : std::string();
}

// Referee codes 1..6 in the grid's order: win, loss, draw, first forfeits,
// second forfeits, both forfeit.
unsigned short Straight(int code) {
  // The entry at 0 is only a filler that lets the referee code serve as index. A code outside 1..6
  // also gives 0, which the callers treat as no result.
  static const unsigned short map[] = {0, TABLE_FIRST_WINS, TABLE_FIRST_LOSES, TABLE_DRAW,
                                       TABLE_FIRST_FORFEITS, TABLE_SECOND_FORFEITS, TABLE_BOTH_FORFEIT};
  return code >= 1 && code <= 6 ? map[code] : 0;
}

// A card result packs two levels: the high byte is shown first, the low byte second. 0x0305 holds
// the levels 3 and 5, and both must be in range.
bool ValidLevels(int result) { return (result >> 8 & 0xFF) <= LEVEL_FORFEIT && (result & 0xFF) <= LEVEL_FORFEIT; }

// A static inside the function is created at first use, so the fetcher can be set or asked for at
// any time, even during program start.
es::RefereeFetcher& Fetcher() {
  static es::RefereeFetcher f;
  return f;
}

}  // namespace

namespace es {

void SetRefereeFetcher(RefereeFetcher f) { Fetcher() = std::move(f); }
const RefereeFetcher& GetRefereeFetcher() { return Fetcher(); }

// The terminal reports from its own first side, while a board of a team match may stand the other
// way round in the grid. For such a row wins, losses and single forfeits change sides; a draw and
// a double forfeit read the same from both sides.
unsigned short RefereeGridCode(const ResultsInputRows& rows, int row, int refereeCode) {
  unsigned short code = Straight(refereeCode);
  if (!code || row < 0 || row >= static_cast<int>(rows.Rows().size())) return code;
  const CResultsInputGridRow& R = rows.Rows()[static_cast<size_t>(row)];
  // Only boards below a team match can be mirrored. Returning here also means that the group is
  // not touched for other rows.
  if (!rows.IsTeam() || R.parent <= 0) return code;
  const fGroup* g = rows.Group();
  bool mirrored;
  // The first player's order decides if there is one. Otherwise the second player's order is read
  // with the opposite test, since that player sits on the other side.
  if (R.pFirst)
    mirrored = (R.pFirst->CurRival && R.pFirst->CurRival->order != 0) || g->bXhIco == 3;
  else
    mirrored = R.pSecond && R.pSecond->CurRival && R.pSecond->CurRival->order == 0 && g->bXhIco != 3;
  if (!mirrored) return code;
  switch (code) {
    case TABLE_FIRST_WINS: return TABLE_FIRST_LOSES;
    case TABLE_FIRST_LOSES: return TABLE_FIRST_WINS;
    case TABLE_FIRST_FORFEITS: return TABLE_SECOND_FORFEITS;
    case TABLE_SECOND_FORFEITS: return TABLE_FIRST_FORFEITS;
    default: return code;
  }
}

// Finds the grid row of a table and board, passing over the heading row of a team match. In a
// multi grid the board is ignored and the table's first fitting row is taken; -1 means that there
// is none.
int RefereeRow(const ResultsInputRows& rows, int table, int board) {
  const auto& all = rows.Rows();
  for (size_t i = 0; i < all.size(); ++i) {
    const int row = static_cast<int>(i);
    if (all[i].table != table || rows.IsTeamMatchRow(row)) continue;
    if (rows.IsMulti() || all[i].board == board) return row;
  }
  return -1;
}

// With a conflict list, a row that already holds a different result stays untouched and its record
// is put aside. With nullptr the referee's result overwrites. Returns the last row that a usable
// record matched, applied or put aside, or -1.
int SetAutoDn(ResultsInputRows& rows, const std::vector<RefereeArrange*>& list,
              std::vector<RefereeArrange*>* conflicts) {
  int last = -1;
  for (RefereeArrange* a : list) {
    if (!a) continue;
    if (rows.IsCard()) {
      // Level bytes come from the network: anything beyond the forfeit is ignored.
      if (a->result == 0 || a->Seat1 != 0 || !ValidLevels(a->result)) continue;
      const int row = RefereeRow(rows, a->Seat, 0);
      if (row < 0) continue;
      CResultsInputGridRow& R = rows.Rows()[static_cast<size_t>(row)];
      const auto code = static_cast<unsigned short>(a->result);
      // An equal code is no conflict: it goes through the other branch, so the row still gets its
      // referee record.
      if (R.code != 0 && R.code != code && conflicts) {
        conflicts->push_back(a);
      } else {
        R.code = code;
        R.pReferee = a;
        rows.PkSumScore(row);
      }
      last = row;
      continue;
    }
    if (a->result < 1 || a->result > 6) continue;
    const int row = RefereeRow(rows, a->Seat, a->Seat1);
    if (row < 0) continue;
    last = row;
    CResultsInputGridRow& R = rows.Rows()[static_cast<size_t>(row)];
    // Translated before the comparison, because R.code is in the grid's point of view. An
    // untranslated code would report a conflict on a mirrored board that agrees.
    const unsigned short code = RefereeGridCode(rows, row, a->result);
    if (R.code != 0 && R.code != code && conflicts) {
      conflicts->push_back(a);
      continue;
    }
    R.pReferee = a;
    // ApplyResult counts results from 0, like the result buttons, while the codes start at 1.
    rows.ApplyResult(row, code - 1);
  }
  return last;
}

// A board number of 0 is left out: table 5 with board 2 gives "5-2台", table 5 alone gives "5台".
std::string RefereeTableText(const RefereeArrange& r) {
  return r.Seat1 ? pf::Format("%d-%d台", r.Seat, r.Seat1) : pf::Format("%d台", r.Seat);
}

// Groups with ToopType 2 show the two levels, all others, and a null group, the word for the code.
// The word is in the referee's own orientation, without the mirroring done for the grid.
std::string RefereeResultText(const fGroup* group, const RefereeArrange& r) {
  if (group && group->ToopType == 2) {
    if (r.result == 0 || !ValidLevels(r.result)) return {};
    return ResultsInputRows::LevelText(r.result >> 8 & 0xFF) + ":" + ResultsInputRows::LevelText(r.result & 0xFF);
  }
  return ResultsInputRows::CodeWord(Straight(r.result));
}

std::string RefereeDetailJson(const fGroup* group, const RefereeArrange* r, const player* first,
                              const player* second) {
  auto side = [](const player* p) {
    // Both returns must be a Json::Value, since the lambda's return type is deduced from them.
    if (!p) return Json::Value(Json::nullValue);
    Json::Value v;
    v["number"] = p->number;
    v["name"] = p->name;
    v["integral"] = p->CurRival ? static_cast<double>(p->CurRival->integral) : 0.0;
    return v;
  };
  Json::Value root;
  root["Rplaye"] = side(first);
  root["Lplaye"] = side(second);
  if (!r) {
    root["Refree"] = Json::Value(Json::nullValue);
  } else {
    Json::Value v;
    v["Bout"] = r->Bout;
    v["Seat"] = r->Seat;
    v["Seat1"] = r->Seat1;
    const std::string result = RefereeResultText(group, *r);
    // An empty text leaves the key out altogether, as an empty photo list does below.
    if (!result.empty()) v["result"] = result;
    v["Name"] = r->Referee;
    v["tel"] = r->tel;
    v["update"] = r->update;
    v["exchange"] = static_cast<int>(r->exchange);
    Json::Value photos(Json::arrayValue);
    if (!r->Recognition.sWebpath.empty()) photos.append(r->Recognition.sWebpath);
    for (const RefereeImagPath* p : r->Images)
      if (p && !p->isDel) photos.append(p->sWebpath);
    if (!photos.empty()) v["photo"] = photos;
    root["Refree"] = v;
  }
  return root.toStyledString();
}

}  // namespace es

// ---- audit dialog ----

CFereeValeSeleDlg::CFereeValeSeleDlg(fGroup* group, std::vector<RefereeArrange*>* conflicts, QWidget* parent)
    : QDialog(parent), group_(group), conflicts_(conflicts) {
  setObjectName("315");
  setWindowTitle(QString::fromUtf8("裁判端成绩审核"));
  auto* v = new QVBoxLayout(this);
  v->addWidget(new QLabel(QString::fromUtf8("发现以下台次的成绩与裁判端不一至"), this));
  list_ = new QTreeWidget(this);
  list_->setObjectName("1113");
  list_->setRootIsDecorated(false);
  QStringList heads;
  for (size_t i = 0; i < 4; ++i) heads << QString::fromStdString(Part371(i));
  list_->setHeaderLabels(heads);
  const int widths[] = {60, 60, 60, 120};
  for (int i = 0; i < 4; ++i) list_->setColumnWidth(i, widths[i]);
  // Takes the records over and leaves the caller's vector empty until accept fills it again, so
  // that vector must outlive the dialog. The position in items_ is also the row in the list, so
  // the list must not be sorted.
  items_.swap(*conflicts_);
  for (RefereeArrange* a : items_) {
    auto* item = new QTreeWidgetItem(list_, QStringList{QString::fromStdString(es::RefereeTableText(*a)),
                                                        QString::fromStdString(es::RefereeResultText(group_, *a)),
                                                        QString::fromStdString(a->Referee),
                                                        QString::fromStdString(a->update)});
    item->setCheckState(0, Qt::Unchecked);
  }
  v->addWidget(list_);
  auto* row = new QHBoxLayout;
  auto* all = new QCheckBox(QString::fromUtf8("全选"), this);
  all->setObjectName("3027");
  row->addWidget(all);
  row->addStretch();
  auto* ok = new QPushButton(QString::fromUtf8("同步"), this);
  ok->setObjectName("1");
  auto* cancel = new QPushButton(QString::fromUtf8("取消"), this);
  cancel->setObjectName("2");
  row->addWidget(ok);
  row->addWidget(cancel);
  v->addLayout(row);
  connect(all, &QCheckBox::toggled, this, [this](bool on) {
    for (int i = 0; i < list_->topLevelItemCount(); ++i)
      list_->topLevelItem(i)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
  });
  connect(ok, &QPushButton::clicked, this, &CFereeValeSeleDlg::accept);
  connect(cancel, &QPushButton::clicked, this, &CFereeValeSeleDlg::reject);
}

// Hands back only the ticked records. If none is ticked, a message appears and the dialog stays
// open.
void CFereeValeSeleDlg::accept() {
  conflicts_->clear();
  for (int i = 0; i < list_->topLevelItemCount(); ++i)
    if (list_->topLevelItem(i)->checkState(0) == Qt::Checked) conflicts_->push_back(items_[static_cast<size_t>(i)]);
  if (conflicts_->empty()) {
    ui::MessageBox(Part371(4));
    return;
  }
  QDialog::accept();
}

// Leaves the caller an empty list, so nothing is overwritten after a cancel.
void CFereeValeSeleDlg::reject() {
  conflicts_->clear();
  QDialog::reject();
}

// ---- detail page ----

CRefreeMessDlg::CRefreeMessDlg(fGroup* group, RefereeArrange* record, player* first, player* second,
                               QWidget* parent)
    : QDialog(parent), group_(group), record_(record), first_(first), second_(second) {
  setObjectName("1058");
  setWindowTitle(QString::fromUtf8("裁判端详请"));
  auto* v = new QVBoxLayout(this);
  auto* view = new QTextBrowser(this);
  view->setObjectName("102");
  // Clicks are reported through anchorClicked and opened outside; the view itself does not
  // navigate.
  view->setOpenLinks(false);
  // Platform texts are shown as plain text; only the photo addresses become links.
  QString html;
  // Only the text is escaped; the label goes into the HTML as it is.
  auto line = [&](const char* label, const std::string& text) {
    html += QString::fromUtf8(label) + QString::fromStdString(text).toHtmlEscaped() + "<br>";
  };
  auto sideLine = [&](const char* label, const player* p) {
    if (p) line(label, pf::Format("%d %s", p->number, p->name.c_str()));
  };
  sideLine("", first_);
  sideLine("", second_);
  if (record_) {
    line("", es::RefereeTableText(*record_) + " " + es::RefereeResultText(group_, *record_));
    line("", record_->Referee);
    line("", record_->tel);
    line("", record_->update);
    std::vector<std::string> photos;
    if (!record_->Recognition.sWebpath.empty()) photos.push_back(record_->Recognition.sWebpath);
    for (const RefereeImagPath* p : record_->Images)
      if (p && !p->isDel) photos.push_back(p->sWebpath);
    for (const std::string& p : photos) {
      // Only http and https addresses become links. Anything else is printed as an ordinary line
      // and cannot be clicked.
      QUrl url(QString::fromStdString(p));
      if (url.scheme() == "http" || url.scheme() == "https")
        html += "<a href=\"" + url.toString(QUrl::FullyEncoded).toHtmlEscaped() + "\">" +
                QString::fromStdString(p).toHtmlEscaped() + "</a><br>";
      else
        line("", p);
    }
  }
  view->setHtml(html);
  connect(view, &QTextBrowser::anchorClicked, this,
          [](const QUrl& url) { ui::ShellOpen(url.toString(QUrl::FullyEncoded).toStdString()); });
  v->addWidget(view);
  auto* row = new QHBoxLayout;
  row->addStretch();
  auto* ok = new QPushButton(QString::fromUtf8("确定"), this);
  ok->setObjectName("ButtonOK");
  auto* cancel = new QPushButton(QString::fromUtf8("取消"), this);
  cancel->setObjectName("ButtonCancel");
  row->addWidget(ok);
  row->addWidget(cancel);
  v->addLayout(row);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Gives the data of this page as JSON, built afresh from the record and players at each call.
std::string CRefreeMessDlg::Loaddata() const { return es::RefereeDetailJson(group_, record_, first_, second_); }
