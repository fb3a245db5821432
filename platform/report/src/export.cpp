// Exports (spreadsheet, ODT, PDF, PNG), printing and previewing.
#include <xlsxwriter.h>
#include <zip.h>

#include <limits>

#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <unistd.h>

#include "layout.h"
#include "odt.h"
#include "text_fits.h"
#include "platform/format.h"
#include "platform/strings.h"
#include "platform/ui.h"

namespace rpt {

namespace fs = std::filesystem;

namespace {

// String numbers of the engine's messages.
constexpr int kMsgExportFailed = 63700;
constexpr int kMsgNoExportName = 63712;
constexpr int kMsgTemplateFailed = 70300;
constexpr int kMsgBlankPages = 70361;
constexpr int kMsgRowsOffPaper = 71053;
constexpr int kMsgBoxesOffPaper = 71130;
constexpr int kMsgCannotPrint = 71133;
constexpr int kMsgRowTooTall = 71134;

PrintHooks& hooks() {
  static PrintHooks h = DefaultPrintHooks();
  return h;
}

const char* extensionOf(int kind) {
  switch (kind) {
    case kExportXlsx: return ".xlsx";
    case kExportOdt: return ".odt";
    case kExportPdf: return ".pdf";
    case kExportPng: return ".png";
    default: return nullptr;
  }
}

bool endsWithNoCase(const std::string& s, const std::string& suffix) {
  if (s.size() < suffix.size()) return false;
  return std::equal(suffix.begin(), suffix.end(), s.end() - static_cast<long>(suffix.size()),
                    [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b)); });
}

// A cell text that is a plain number as a reader means one: a place, points or
// a sum such as "12", "-3" or "2.5". Leading zeros, signs other than a minus,
// exponents and long digit runs (telephone and identity numbers) stay text.
bool plainNumber(const std::string& t, double& out) {
  size_t i = t.size() > 1 && t[0] == '-' ? 1 : 0;
  size_t digits = 0;
  while (i + digits < t.size() && std::isdigit(static_cast<unsigned char>(t[i + digits]))) ++digits;
  if (digits == 0 || digits > 6 || (digits > 1 && t[i] == '0')) return false;
  size_t j = i + digits;
  if (j < t.size()) {
    if (t[j] != '.') return false;
    size_t decimals = 0;
    while (j + 1 + decimals < t.size() && std::isdigit(static_cast<unsigned char>(t[j + 1 + decimals]))) ++decimals;
    if (decimals == 0 || decimals > 6 || j + 1 + decimals != t.size()) return false;
  }
  out = pf::ParseDouble(t);
  return true;
}

// A number as the sheet prints it (15 significant digits): sums such as
// 0.1 + 0.2 carry binary noise that a spreadsheet would show in full.
double printedNumber(double v) {
  if (!std::isfinite(v)) return v;
  // A value that is exactly a float came from one (points, a rating table's
  // share worked in single precision): it is written as that float's
  // shortest decimal, -0.51 and not -0.509999990463257.
  if (std::fabs(v) <= std::numeric_limits<float>::max()) {
    const float f = static_cast<float>(v);
    if (static_cast<double>(f) == v) return FloatAsDecimal(f);
  }
  return pf::ParseDouble(pf::Format("%.15g", v));
}

// The spreadsheet writer prints a cell's number with 16 significant digits,
// so 8.45 reaches the file as 8.449999999999999. Each number of the sheets
// is written back in the shortest of 15 digits or fewer that reads as the
// same value: the cell holds the same number, as the sheet printed it.
std::string ShortNumbers(const std::string& xml) {
  std::string out;
  out.reserve(xml.size());
  size_t at = 0;
  for (;;) {
    const size_t open = xml.find("<v>", at);
    if (open == std::string::npos) break;
    const size_t from = open + 3, close = xml.find("</v>", from);
    if (close == std::string::npos) break;
    out.append(xml, at, from - at);
    const std::string value = xml.substr(from, close - from);
    size_t digits = 0;
    bool numeric = !value.empty();
    for (char c : value) {
      if (std::isdigit(static_cast<unsigned char>(c))) ++digits;
      else if (c != '.' && c != '-' && c != 'E' && c != 'e' && c != '+') numeric = false;
    }
    std::string shorter = value;
    if (numeric && digits > 15) {
      const double v = pf::ParseDouble(value);
      for (int precision = 1; precision <= 15; ++precision) {
        std::string t = pf::Format("%.*g", precision, v);
        if (pf::ParseDouble(t) == v) {
          shorter = std::move(t);
          break;
        }
      }
    }
    out += shorter;
    at = close;
  }
  out.append(xml, at, std::string::npos);
  return out;
}

bool ShortenSheetNumbers(const std::string& path, std::string& err) {
  int code = 0;
  zip_t* z = zip_open(path.c_str(), 0, &code);
  if (!z) {
    err = "cannot reopen the workbook";
    return false;
  }
  std::vector<std::string> kept;  // the buffers live until the archive is closed
  const zip_int64_t n = zip_get_num_entries(z, 0);
  kept.reserve(static_cast<size_t>(std::max<zip_int64_t>(0, n)));
  bool ok = true;
  for (zip_int64_t i = 0; i < n && ok; ++i) {
    const char* name = zip_get_name(z, static_cast<zip_uint64_t>(i), 0);
    const std::string entry = name ? name : "";
    if (entry.rfind("xl/worksheets/sheet", 0) != 0 || !endsWithNoCase(entry, ".xml")) continue;
    zip_stat_t st;
    zip_file_t* f = zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st) == 0 ? zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0) : nullptr;
    if (!f) {
      ok = false;
      break;
    }
    std::string xml(static_cast<size_t>(st.size), '\0');
    ok = zip_fread(f, xml.data(), st.size) == static_cast<zip_int64_t>(st.size);
    zip_fclose(f);
    if (!ok) break;
    std::string shorter = ShortNumbers(xml);
    if (shorter == xml) continue;
    kept.push_back(std::move(shorter));
    zip_source_t* src = zip_source_buffer(z, kept.back().data(), kept.back().size(), 0);
    if (!src || zip_file_replace(z, static_cast<zip_uint64_t>(i), src, 0) != 0) {
      if (src) zip_source_free(src);
      ok = false;
    }
  }
  return FinishArchive(z, ok, err);
}

// A temporary file beside the target, renamed over it once it is complete,
// so a failed export leaves any earlier file as it was.
class TempTarget {
 public:
  explicit TempTarget(const std::string& target) : target_(target) {
    fs::path p(target);
    std::string dir = p.has_parent_path() ? p.parent_path().string() + "/" : std::string();
    std::string tmpl = dir + "." + p.filename().string() + ".XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    int fd = mkstemp(buf.data());
    if (fd >= 0) {
      ::close(fd);
      tmp_ = buf.data();
    } else {
      error_ = std::strerror(errno);
    }
  }
  ~TempTarget() {
    if (!tmp_.empty() && !committed_) ::unlink(tmp_.c_str());
  }
  bool ok() const { return !tmp_.empty(); }
  const std::string& path() const { return tmp_; }
  const std::string& error() const { return error_; }
  bool commit() {
    std::error_code ec;
    fs::permissions(tmp_, fs::perms(0644), ec);
    if (std::rename(tmp_.c_str(), target_.c_str()) != 0) {
      error_ = std::strerror(errno);
      return false;
    }
    committed_ = true;
    return true;
  }

 private:
  std::string target_, tmp_, error_;
  bool committed_ = false;
};

// A line of text outside the grid: a report header or footer box, or a
// group band's boxes.
struct Line {
  std::string text;
  int align;
  double size;
  bool bold;
};

// Text boxes of a list, top to bottom then left to right; with `join` the
// texts of one band become one line.
std::vector<Line> boxLines(const Report& r, const std::vector<std::shared_ptr<Control>>& boxes, long record, bool join) {
  std::vector<Line> out;
  for (const Control* c : TextBoxesInReadingOrder(boxes)) {
    BoxContent content = ContentOf(r, *c, record);
    if (content.kind != Item::Text) continue;
    content.data = ResolvePageRefs(std::move(content.data), 0, 0);
    if (content.data.empty()) continue;
    if (join && !out.empty()) out.back().text += "  " + content.data;
    else out.push_back({content.data, c->align, c->fontSize, c->bold});
  }
  return out;
}

std::vector<Line> sectionLines(const Report& r, int kind) {
  std::vector<Line> out;
  for (const auto& s : r.Sections())
    if (s->visible && s->kind == kind)
      for (Line& l : boxLines(r, s->controls, -1, false)) out.push_back(std::move(l));
  return out;
}

// The rows a table writer emits, grid first: the title rows, then one row
// per band (a group band's boxes as one line, or a record).
struct TablePlan {
  GridModel gm;
  std::vector<Line> head, foot;
  struct Row {
    bool record;
    size_t index;  // record number, or line in `bandLines`
  };
  std::vector<Row> rows;
  std::vector<Line> bandLines;
  std::vector<size_t> rowOf;  // per record: its row in `rows`
};

TablePlan planTable(const Report& r) {
  TablePlan t;
  const DetailGrid& g = *r.GetDetailGrid();
  t.gm = BuildGridModel(g);
  t.head = sectionLines(r, Section::ReportHeader);
  t.foot = sectionLines(r, Section::ReportFooter);
  if (t.gm.columns.empty()) return t;
  t.rowOf.assign(g.recordset->RecordCount(), 0);
  for (const Band& b : BuildBands(g, t.gm)) {
    if (b.kind == Band::Record) {
      t.rowOf[b.index] = t.rows.size();
      t.rows.push_back({true, b.index});
      continue;
    }
    const GroupBand& gb = b.kind == Band::Header ? g.groups[b.index]->header : g.groups[b.index]->footer;
    std::vector<Line> ls = boxLines(r, gb.boxes, b.record, true);
    if (ls.empty()) continue;
    t.rows.push_back({false, t.bandLines.size()});
    t.bandLines.push_back(std::move(ls.front()));
  }
  return t;
}

// Runs of records whose cells of visible column `c` print as one: records
// of one run of the column's merge group on adjacent rows.
template <class F>
void forEachRun(const TablePlan& t, size_t c, size_t records, F f) {
  const int mg = t.gm.mergeGroup[c];
  for (size_t i = 0; i < records;) {
    size_t j = i + 1;
    if (mg >= 0) {
      const auto& inst = t.gm.instance[static_cast<size_t>(mg)];
      while (j < records && inst[j] == inst[i] && t.rowOf[j] == t.rowOf[j - 1] + 1) ++j;
    }
    f(i, j - 1);
    i = j;
  }
}

// ------------------------------------------------------------ spreadsheet

class XlsxFormats {
 public:
  explicit XlsxFormats(lxw_workbook* wb) : wb_(wb) {}
  lxw_format* get(int align, bool bold, bool border, const std::string& numFormat) {
    std::string key = std::to_string(align) + (bold ? "b" : "") + (border ? "r" : "") + "|" + numFormat;
    auto it = cache_.find(key);
    if (it != cache_.end()) return it->second;
    lxw_format* f = workbook_add_format(wb_);
    switch (align & 0x0F) {
      case 2: format_set_align(f, LXW_ALIGN_CENTER); break;
      case 4: format_set_align(f, LXW_ALIGN_RIGHT); break;
      default: format_set_align(f, LXW_ALIGN_LEFT); break;
    }
    format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
    if (bold) format_set_bold(f);
    if (border) format_set_border(f, LXW_BORDER_THIN);
    if (!numFormat.empty()) format_set_num_format(f, numFormat.c_str());
    format_set_font_name(f, "WenQuanYi Micro Hei");
    cache_.emplace(key, f);
    return f;
  }

 private:
  lxw_workbook* wb_;
  std::map<std::string, lxw_format*> cache_;
};

constexpr double kPxPerCm = 96 / 2.54;

// Places picture bytes over the sheet, scaled into a box of w × h cm; bytes
// that are no picture are left out.
void insertPicture(lxw_worksheet* ws, lxw_row_t row, lxw_col_t col, double dx, double dy, double w, double h,
                   const std::string& bytes) {
  QImage img = QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()));
  if (img.isNull() || img.width() == 0 || img.height() == 0) return;
  const double scale = std::min(w * kPxPerCm / img.width(), h * kPxPerCm / img.height());
  lxw_image_options opt{};
  opt.x_offset = static_cast<int32_t>(dx * kPxPerCm);
  opt.y_offset = static_cast<int32_t>(dy * kPxPerCm);
  opt.x_scale = scale;
  opt.y_scale = scale;
  worksheet_insert_image_buffer_opt(ws, row, col, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), &opt);
}

bool writeXlsx(Report& r, const std::string& path, std::string& err) {
  lxw_workbook* wb = workbook_new(path.c_str());
  if (!wb) {
    err = "cannot create the workbook";
    return false;
  }
  lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
  XlsxFormats fmt(wb);
  const DetailGrid& g = *r.GetDetailGrid();
  const Recordset& rs = *g.recordset;
  TablePlan t = planTable(r);
  const GridModel& gm = t.gm;
  const lxw_col_t lastCol = static_cast<lxw_col_t>(std::max<size_t>(1, gm.columns.size()) - 1);
  lxw_row_t row = 0;
  auto line = [&](const Line& l, bool border) {
    lxw_format* f = fmt.get(l.align, l.bold, border, "");
    if (lastCol > 0) worksheet_merge_range(ws, row, 0, row, lastCol, l.text.c_str(), f);
    else worksheet_write_string(ws, row, 0, l.text.c_str(), f);
    ++row;
  };
  // Pictures of the report header, placed where the page shows them.
  for (const auto& s : r.Sections()) {
    if (!s->visible || s->kind != Section::ReportHeader) continue;
    for (const auto& c : s->controls) {
      if (!c->visible) continue;
      BoxContent content = ContentOf(r, *c, -1);
      if (content.kind == Item::Image) insertPicture(ws, 0, 0, c->left, c->top, c->width, c->height, content.data);
    }
  }
  for (const Line& l : t.head) {
    worksheet_set_row(ws, row, std::max(15.0, l.size * 1.6), nullptr);
    line(l, false);
  }

  for (size_t c = 0; c < gm.columns.size(); ++c)
    worksheet_set_column(ws, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), gm.columns[c]->width * 5.0, nullptr);
  if (!gm.columns.empty()) {
    for (const TitleCell& tc : gm.titles) {
      lxw_format* f = fmt.get(tc.style->align, tc.style->bold, true, "");
      lxw_row_t r0 = row + static_cast<lxw_row_t>(tc.row0), r1 = row + static_cast<lxw_row_t>(tc.row1);
      if (r0 != r1 || tc.col0 != tc.col1)
        worksheet_merge_range(ws, r0, static_cast<lxw_col_t>(tc.col0), r1, static_cast<lxw_col_t>(tc.col1), tc.text.c_str(), f);
      else
        worksheet_write_string(ws, r0, static_cast<lxw_col_t>(tc.col0), tc.text.c_str(), f);
    }
    row += static_cast<lxw_row_t>(gm.titleRows);
    const lxw_row_t first = row;
    const double rowPt = std::max(0.05, g.contentSection.height) * 72 / 2.54;
    for (const TablePlan::Row& pr : t.rows) {
      if (pr.record) worksheet_set_row(ws, row++, rowPt, nullptr);
      else line(t.bandLines[pr.index], true);
    }
    const size_t records = rs.RecordCount();
    for (size_t c = 0; c < gm.columns.size(); ++c) {
      const Column& col = *gm.columns[c];
      const int fi = gm.fieldIndex[c];
      Ref<Field> field = fi >= 0 ? rs.FieldAt(static_cast<size_t>(fi)) : nullptr;
      std::string numFormat = field ? field->Format() : std::string();
      lxw_format* textFmt = fmt.get(col.contentCell.align, col.contentCell.bold, true, "");
      lxw_format* numFmt = fmt.get(col.contentCell.align, col.contentCell.bold, true, numFormat);
      const lxw_col_t cc = static_cast<lxw_col_t>(c);
      forEachRun(t, c, records, [&](size_t a, size_t b) {
        lxw_row_t r0 = first + static_cast<lxw_row_t>(t.rowOf[a]), r1 = first + static_cast<lxw_row_t>(t.rowOf[b]);
        const Value* v = nullptr;
        if (field && static_cast<size_t>(fi) < rs.RecordAt(a).size()) v = &rs.RecordAt(a)[static_cast<size_t>(fi)];
        if (r0 != r1) worksheet_merge_range(ws, r0, cc, r1, cc, "", textFmt);
        if (v && field->DataType() != kText && (v->kind == Value::Int || v->kind == Value::Num)) {
          worksheet_write_number(ws, r0, cc, v->kind == Value::Int ? static_cast<double>(v->i) : printedNumber(v->d),
                                 numFmt);
        } else if (v && v->kind != Value::Null && v->kind != Value::Bytes) {
          // A number the sheet wrote as text (a place, a round's points) is a
          // number to whoever sorts or sums the spreadsheet.
          const std::string text = field->Display(*v);
          double number = 0;
          if (plainNumber(text, number))
            worksheet_write_number(ws, r0, cc, number, textFmt);
          else
            worksheet_write_string(ws, r0, cc, text.c_str(), textFmt);
        } else if (r0 == r1) {
          worksheet_write_blank(ws, r0, cc, textFmt);
        }
        if (v && v->kind == Value::Bytes)
          insertPicture(ws, r0, cc, 0.05, 0.05, col.width - 0.1, std::max(0.05, g.contentSection.height) - 0.1, v->s);
      });
    }
  }
  for (const Line& l : t.foot) line(l, false);
  lxw_error e = workbook_close(wb);
  if (e != LXW_NO_ERROR) {
    err = lxw_strerror(e);
    return false;
  }
  return ShortenSheetNumbers(path, err);
}

// ------------------------------------------------------------ PDF, PNG

QPageLayout pageLayoutOf(const PageSetup& p) {
  QPageSize size(QSizeF(p.paperWidth * 10, p.paperLength * 10), QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
  return QPageLayout(size, p.orientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}

bool writePdf(Report& r, const LayoutData& L, const std::string& path, std::string& err) {
  constexpr int kDpi = 300;
  QPdfWriter w(QString::fromStdString(path));
  w.setResolution(kDpi);
  w.setCreator(QStringLiteral("Tavrix"));
  // The laid-out page, orientation applied, as the sheet of the file.
  w.setPageLayout(QPageLayout(QPageSize(QSizeF(L.pageWidth * 10, L.pageHeight * 10), QPageSize::Millimeter, QString(),
                                        QPageSize::ExactMatch),
                              QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
  QPainter p;
  if (!p.begin(&w)) {
    err = "cannot start the PDF file";
    return false;
  }
  TextFits fits;
  for (size_t i = 0; i < L.pages.size(); ++i) {
    if (i > 0) w.newPage();
    RenderPage(p, L, static_cast<int>(i), kDpi, &fits);
  }
  if (!p.end()) {
    err = "cannot finish the PDF file";
    return false;
  }
  return true;
}

QImage pageImage(const LayoutData& L, int page, double dpi) {
  QImage img(std::max(1, static_cast<int>(L.pageWidth / 2.54 * dpi + 0.5)),
             std::max(1, static_cast<int>(L.pageHeight / 2.54 * dpi + 0.5)), QImage::Format_RGB32);
  img.setDotsPerMeterX(static_cast<int>(dpi / 0.0254 + 0.5));
  img.setDotsPerMeterY(static_cast<int>(dpi / 0.0254 + 0.5));
  img.fill(Qt::white);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  RenderPage(p, L, page, dpi);
  p.end();
  return img;
}

bool headless() {
  if (!qGuiApp) return true;
  QString name = QGuiApplication::platformName();
  return name == QLatin1String("offscreen") || name == QLatin1String("minimal");
}

}  // namespace

QImage RenderPageImage(const LayoutData& L, int page, double dpi) { return pageImage(L, page, dpi); }
QPageLayout PageLayoutOf(const PageSetup& p) { return pageLayoutOf(p); }
bool IsHeadless() { return headless(); }

PrintHooks SetPrintHooks(PrintHooks h) {
  PrintHooks old = hooks();
  hooks() = std::move(h);
  return old;
}
const PrintHooks& GetPrintHooks() { return hooks(); }

// A report whose template failed says so instead of printing a blank page.
bool Report::RefusedForTemplate() const {
  if (!templateFailed_) return false;
  ui::MessageBox(pf::Format(pf::LoadStr(kMsgTemplateFailed).c_str(), lastError_.c_str()), "", MB_OK | MB_ICONERROR);
  return true;
}

// Pages that draw nothing are no report, whatever the template or the data
// left out: the organiser hears it rather than gets a white sheet.
//
// Rows laid out off the paper would print a table without them: the
// organiser hears how many rather than gets a short table. A spreadsheet or
// a text document, which flow every row themselves, are written all the same.
bool Report::RefusedForBlankPages(bool laidOut) {
  if (DrawsNothing()) {
    ui::MessageBox(pf::LoadStr(kMsgBlankPages), "", MB_OK | MB_ICONWARNING);
    return true;
  }
  if (const int off = laidOut ? RowsOffPaper() : 0; off > 0) {
    // A record row taller than the room the page bands and the titles
    // leave is the row height's doing (the report window sets it), not the
    // template's.
    const double printH = page_.PageHeight() - page_.topMargin - page_.bottomMargin;
    double room = printH - std::max(0.0, grid_->titleSection.height);
    for (const auto& s : sections_)
      if (s && s->visible && (s->kind == Section::PageHeader || s->kind == Section::PageFooter)) room -= s->height;
    const double row = grid_->contentSection.height;
    const std::string said =
        row > room + 1e-9 && room > 0
            ? pf::Format(pf::LoadStr(kMsgRowTooTall).c_str(), off, pf::FormatFixed(row, 2).c_str(),
                         pf::FormatFixed(room, 2).c_str())
            : pf::Format(pf::LoadStr(kMsgRowsOffPaper).c_str(), off);
    ui::MessageBox(said, "", MB_OK | MB_ICONWARNING);
    return true;
  }
  // A table narrowed past legibility prints slivers of its columns.
  if (const std::string narrow = laidOut ? ColumnsRoomProblem(*this, *grid_) : std::string(); !narrow.empty()) {
    ui::MessageBox(pf::Format(pf::LoadStr(kMsgCannotPrint).c_str(), narrow.c_str()), "", MB_OK | MB_ICONWARNING);
    return true;
  }
  // So would a box laid out (partly) off the paper: a name or a signature
  // line missing from every sheet.
  if (const std::string boxes = laidOut ? PagesBoxesOffPaper(Layout()) : std::string(); !boxes.empty()) {
    ui::MessageBox(pf::Format(pf::LoadStr(kMsgBoxesOffPaper).c_str(), boxes.c_str()), "", MB_OK | MB_ICONWARNING);
    return true;
  }
  return false;
}

bool Report::ExportDirect(int kind, const std::string& fileName, bool showDialog) {
  if (!extensionOf(kind)) throw ReportError("unknown export kind " + std::to_string(kind));
  if (RefusedForTemplate()) {
    lastExport_.clear();
    return false;
  }
  if (!generated_) Generate();
  if (RefusedForBlankPages(kind == kExportPdf || kind == kExportPng)) {
    lastExport_.clear();
    return false;
  }
  ExportOption opt;
  opt.fileName = fileName;
  opt.kind = kind;
  RaiseEvent(kEvExportBegin, &opt);
  bool ok = true;
  if (!extensionOf(opt.kind)) opt.kind = kind;
  if (showDialog && hooks().chooseExportFile) ok = hooks().chooseExportFile(*this, opt);
  if (ok && opt.fileName.empty()) {
    ui::MessageBox(pf::LoadStr(kMsgNoExportName), "", MB_OK | MB_ICONWARNING);
    ok = false;
  }
  if (ok) {
    const std::string ext = extensionOf(opt.kind);
    std::string base = opt.fileName;
    if (endsWithNoCase(base, ext)) base.resize(base.size() - ext.size());
    LayoutData L = LayoutReport(*this);
    std::string err;
    std::vector<std::string> targets;
    if (opt.kind == kExportPng) {
      for (size_t i = 0; i < L.pages.size(); ++i)
        targets.push_back(i == 0 ? base + ext : base + "-" + std::to_string(i + 1) + ext);
    } else {
      targets.push_back(base + ext);
    }
    for (size_t i = 0; i < targets.size() && ok; ++i) {
      TempTarget tmp(targets[i]);
      if (!tmp.ok()) {
        err = tmp.error();
        ok = false;
        break;
      }
      switch (opt.kind) {
        case kExportXlsx: ok = writeXlsx(*this, tmp.path(), err); break;
        case kExportOdt: ok = WriteOdt(*this, L, tmp.path(), err); break;
        case kExportPdf: ok = writePdf(*this, L, tmp.path(), err); break;
        case kExportPng:
          ok = pageImage(L, static_cast<int>(i), 150).save(QString::fromStdString(tmp.path()), "PNG");
          if (!ok) err = "cannot write the image";
          break;
      }
      if (ok && !tmp.commit()) {
        err = tmp.error();
        ok = false;
      }
      if (ok) opt.written.push_back(targets[i]);
    }
    if (!ok) {
      ui::MessageBox(pf::Format(pf::LoadStr(kMsgExportFailed).c_str(), targets.empty() ? base.c_str() : targets.front().c_str(), err.c_str()),
                     "", MB_OK | MB_ICONERROR);
    }
  }
  RaiseEvent(kEvExportEnd, &opt);
  InvalidateLayout();
  lastExport_ = opt.written;
  return ok;
}

bool Report::PrintPreview() {
  if (RefusedForTemplate()) return false;
  if (!generated_) Generate();
  InvalidateLayout();
  if (RefusedForBlankPages()) return false;
  return hooks().preview ? hooks().preview(*this) : false;
}

bool Report::Print(bool showDialog) {
  if (RefusedForTemplate()) return false;
  if (!generated_) Generate();
  InvalidateLayout();
  if (RefusedForBlankPages()) return false;
  return hooks().print ? hooks().print(*this, showDialog) : false;
}

}  // namespace rpt
