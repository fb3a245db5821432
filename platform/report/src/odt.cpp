// OpenDocument text export. A word processor lays the document out itself,
// so the file carries what the printed page is made of: the paper, its
// orientation and margins (styles.xml), the page bands as the page's header
// and footer, and a table whose columns keep the widths they print with.
#include "odt.h"

#include <zip.h>

#include <QBuffer>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <map>
#include <string_view>

#include "platform/format.h"
#include "platform/markup.h"

namespace rpt {

namespace {

const char* const kFont = "WenQuanYi Micro Hei";

std::string cm(double v) { return pf::FormatFixed(std::max(0.0, v), 3) + "cm"; }
std::string pt(double v) { return pf::FormatFixed(std::max(1.0, v), 1) + "pt"; }

std::string escAttr(std::string_view s) {
  // Control characters are not allowed in XML 1.0.
  std::string kept;
  kept.reserve(s.size());
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n') kept += c;
  return pf::EscapeMarkup(kept);
}

// Paragraph text: tabs, line breaks and runs of blanks are elements in ODF
// (a plain run of blanks would collapse to one).
std::string escText(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '\t') {
      out += "<text:tab/>";
    } else if (c == '\n') {
      out += "<text:line-break/>";
    } else if (c == '\r') {
    } else if (c == ' ' && i + 1 < s.size() && s[i + 1] == ' ') {
      size_t n = 0;
      while (i < s.size() && s[i] == ' ') ++n, ++i;
      --i;
      out += "<text:s text:c=\"" + std::to_string(n) + "\"/>";
    } else {
      out += escAttr(std::string_view(&s[i], 1));
    }
  }
  return out;
}

// Page numbers are fields the word processor fills on each page.
std::string textWithPageFields(const std::string& s) {
  std::string out;
  size_t at = 0;
  while (at < s.size()) {
    const size_t n = s.find(std::string("[#") + kPageNumberRef + "#]", at);
    const size_t c = s.find(std::string("[#") + kPageCountRef + "#]", at);
    const size_t next = std::min(n, c);
    if (next == std::string::npos) {
      out += escText(s.substr(at));
      break;
    }
    out += escText(s.substr(at, next - at));
    if (next == n) {
      out += "<text:page-number text:select-page=\"current\"/>";
      at = next + std::string(kPageNumberRef).size() + 4;
    } else {
      out += "<text:page-count/>";
      at = next + std::string(kPageCountRef).size() + 4;
    }
  }
  return out;
}

std::string alignOf(int align) {
  switch (align & 0x0F) {
    case 2: return "center";
    case 4: return "end";
    default: return "start";
  }
}

std::string colour(std::uint32_t rgb) { return pf::Format("#%06X", rgb & 0xFFFFFFu); }

// Automatic styles, made once per distinct look and named in order, and the
// pictures the part shows (`prefix` keeps two parts' picture names apart).
class Styles {
 public:
  explicit Styles(const char* prefix) : prefix_(prefix) {}
  struct Picture {
    std::string path, png;
  };
  // A frame of at most w × h cm showing picture bytes, as large as its
  // proportions let it be; empty for bytes that are no picture.
  std::string frame(const std::string& bytes, double w, double h) {
    QImage img = QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()));
    if (img.isNull() || img.width() == 0 || img.height() == 0 || w <= 0 || h <= 0) return {};
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    if (!img.save(&buf, "PNG")) return {};
    const double scale = std::min(w / img.width(), h / img.height());
    const std::string path = "Pictures/" + prefix_ + std::to_string(pictures_.size() + 1) + ".png";
    pictures_.push_back({path, png.toStdString()});
    return "<draw:frame draw:name=\"" + prefix_ + std::to_string(pictures_.size()) +
           "\" text:anchor-type=\"as-char\" svg:width=\"" + cm(img.width() * scale) + "\" svg:height=\"" +
           cm(img.height() * scale) + "\"><draw:image xlink:href=\"" + path +
           "\" xlink:type=\"simple\" xlink:show=\"embed\" xlink:actuate=\"onLoad\"/></draw:frame>";
  }
  const std::vector<Picture>& pictures() const { return pictures_; }

  std::string paragraph(int align, double size, bool bold, double spaceBefore = 0, double indent = 0) {
    const std::string key =
        pf::Format("%d|%.1f|%d|%.2f|%.2f", align & 0x0F, size, bold ? 1 : 0, spaceBefore, indent);
    return name(paragraphs_, key, "P", [&](const std::string& n) {
      std::string x = "<style:style style:name=\"" + n + "\" style:family=\"paragraph\">";
      x += "<style:paragraph-properties fo:text-align=\"" + alignOf(align) + "\" fo:margin-top=\"" + cm(spaceBefore) +
           "\" fo:margin-bottom=\"0cm\"";
      if (indent > 0) x += " fo:margin-left=\"" + cm(indent) + "\"";
      x += "/>";
      x += "<style:text-properties fo:font-size=\"" + pt(size) + "\" style:font-size-asian=\"" + pt(size) + "\"";
      if (bold) x += " fo:font-weight=\"bold\" style:font-weight-asian=\"bold\"";
      x += "/></style:style>";
      return x;
    });
  }
  // `border` false: a cell that stands in for no printed one (below a
  // shorter column set).
  std::string cell(std::uint32_t fill, int align, bool border = true) {
    const int v = (align & 0xF0) == 0x10 ? 0 : (align & 0xF0) == 0x40 ? 2 : 1;
    const std::string key = pf::Format("%06X|%d%s", fill & 0xFFFFFFu, v, border ? "" : "|n");
    return name(cells_, key, "C", [&](const std::string& n) {
      std::string x = "<style:style style:name=\"" + n + "\" style:family=\"table-cell\">";
      x += std::string("<style:table-cell-properties fo:border=\"") + (border ? "0.5pt solid #000000" : "none") +
           "\" fo:padding=\"0.05cm\" style:vertical-align=\"";
      x += v == 0 ? "top" : v == 2 ? "bottom" : "middle";
      x += "\"";
      if ((fill & 0xFFFFFFu) != 0xFFFFFFu) x += " fo:background-color=\"" + colour(fill) + "\"";
      x += "/></style:style>";
      return x;
    });
  }
  std::string column(double width) {
    return name(columns_, cm(width), "K", [&](const std::string& n) {
      return "<style:style style:name=\"" + n + "\" style:family=\"table-column\"><style:table-column-properties style:column-width=\"" +
             cm(width) + "\"/></style:style>";
    });
  }
  std::string row(double height) {
    return name(rows_, cm(height), "R", [&](const std::string& n) {
      return "<style:style style:name=\"" + n + "\" style:family=\"table-row\"><style:table-row-properties style:min-row-height=\"" +
             cm(height) + "\" fo:keep-together=\"always\"/></style:style>";
    });
  }
  std::string table(double width, bool pageBreak, bool keepWithNext = false) {
    const std::string key = cm(width) + (pageBreak ? "|b" : "") + (keepWithNext ? "|k" : "");
    return name(tables_, key, "T", [&](const std::string& n) {
      std::string x = "<style:style style:name=\"" + n + "\" style:family=\"table\"><style:table-properties style:width=\"" +
                      cm(width) + "\" table:align=\"center\"";
      if (pageBreak) x += " fo:break-before=\"page\"";
      if (keepWithNext) x += " fo:keep-with-next=\"always\"";
      return x + "/></style:style>";
    });
  }
  std::string xml() const { return out_; }

 private:
  template <class Make>
  std::string name(std::map<std::string, std::string>& m, const std::string& key, const char* prefix, Make make) {
    auto it = m.find(key);
    if (it != m.end()) return it->second;
    const std::string n = prefix + std::to_string(m.size() + 1);
    m.emplace(key, n);
    out_ += make(n);
    return n;
  }
  std::map<std::string, std::string> paragraphs_, cells_, columns_, rows_, tables_;
  std::string out_;
  std::string prefix_;
  std::vector<Picture> pictures_;
};

// The boxes of a band as paragraphs, top to bottom; boxes side by side (the
// same top) share a paragraph, and the gap above a box is kept. Pictures
// stand in the line of their row.
std::string bandParagraphs(const Report& r, const std::vector<std::shared_ptr<Control>>& boxes, long record,
                           Styles& st, bool pageFields, double indent = 0) {
  const std::vector<const Control*> cs = TextBoxesInReadingOrder(boxes, true);
  std::string out;
  double bottom = 0;
  for (size_t i = 0; i < cs.size();) {
    size_t j = i;
    std::string text, frames;
    const Control* lead = nullptr;  // the row's first text box sets its look
    double lineBottom = bottom;
    for (; j < cs.size() && std::fabs(cs[j]->top - cs[i]->top) < 0.1; ++j) {
      const BoxContent content = ContentOf(r, *cs[j], record);
      if (content.data.empty()) continue;
      if (content.kind == Item::Image) {
        frames += st.frame(content.data, cs[j]->width, cs[j]->height);
      } else {
        const std::string t = pageFields ? content.data : ResolvePageRefs(content.data, 0, 0);
        if (t.empty()) continue;
        if (!text.empty()) text += "    ";
        text += t;
        if (!lead) lead = cs[j];
      }
      lineBottom = std::max(lineBottom, cs[j]->top + cs[j]->height);
    }
    if (!text.empty() || !frames.empty()) {
      const Control& c = lead ? *lead : *cs[i];
      const double gap = std::round(std::max(0.0, c.top - bottom) * 10) / 10;
      out += "<text:p text:style-name=\"" + st.paragraph(c.align, c.fontSize, c.bold, gap, indent) + "\">" + frames +
             (pageFields ? textWithPageFields(text) : escText(text)) + "</text:p>";
      bottom = lineBottom;
    }
    i = j;
  }
  return out;
}

std::string sectionParagraphs(const Report& r, int kind, Styles& st, bool pageFields, double indent = 0) {
  std::string out;
  for (const auto& s : r.Sections())
    if (s->visible && s->kind == kind) out += bandParagraphs(r, s->controls, -1, st, pageFields, indent);
  return out;
}

// How far a table narrower than the page sits in from the margin (it is
// centred); 0 for one as wide as the page or printed in column sets.
double tableInset(const Report& r, const LayoutData& L) {
  const PageSetup& p = r.Page();
  if (r.GetDetailGrid()->pageColumns > 1 || L.columnW.empty()) return 0;
  double width = 0;
  for (double w : L.columnW) width += w;
  const double inset = (L.pageWidth - p.leftMargin - p.rightMargin - width) / 2;
  return inset > 0.05 ? inset : 0;
}

// One cell of the written table.
struct OutCell {
  bool covered = false;
  int rows = 1, cols = 1;
  std::string text;  // paragraphs, already XML
  std::string style;
};

struct OutRow {
  std::string style;
  std::vector<OutCell> cells;
};

// The grid as tables: one, or one per page when the template prints a fixed
// number of records per page (a certificate per page).
std::string gridTables(Report& r, const LayoutData& L, Styles& st, bool footerFollows) {
  const DetailGrid& g = *r.GetDetailGrid();
  const Recordset& rs = *g.recordset;
  const GridModel gm = BuildGridModel(g);
  const size_t ncol = gm.columns.size();
  if (ncol == 0) return {};

  // The widths the page prints with (narrowed to the page, or widened where
  // the grid asks); the layout has worked them out already.
  std::vector<double> widths;
  if (L.gridColumns == gm.columns && L.columnW.size() == ncol) {
    widths = L.columnW;
  } else {
    for (const Column* c : gm.columns) widths.push_back(c->width);
  }
  double tableWidth = 0;
  for (double& w : widths) {
    w = std::max(0.2, w);
    tableWidth += w;
  }

  auto textCell = [&](const std::string& text, int align, double size, bool bold) {
    return "<text:p text:style-name=\"" + st.paragraph(align, size, bold) + "\">" + escText(text) + "</text:p>";
  };

  // Title rows (none when the template gives them no height).
  std::vector<OutRow> titleRows;
  if (g.titleSection.height > 0) {
    titleRows.assign(static_cast<size_t>(gm.titleRows), OutRow{st.row(g.titleSection.height), {}});
    for (OutRow& row : titleRows) row.cells.assign(ncol, OutCell{true, 1, 1, {}, {}});
    for (const TitleCell& tc : gm.titles) {
      OutCell& c = titleRows[static_cast<size_t>(tc.row0)].cells[static_cast<size_t>(tc.col0)];
      c.covered = false;
      c.rows = tc.row1 - tc.row0 + 1;
      c.cols = tc.col1 - tc.col0 + 1;
      const double size = tc.style->fontSize > 0 ? tc.style->fontSize : g.titleSection.fontSize;
      c.text = textCell(tc.text, tc.style->align, size, tc.style->bold);
      c.style = st.cell(0xFFFFFF, tc.style->align);
    }
  }

  // Column sets side by side: each printed page is a table of its sets
  // beside one another, so the pages break where the printed ones do. A
  // grid with group bands or merged cells keeps to one table column.
  const bool plainSets = g.pageColumns > 1 && g.recordsPerPage <= 0 && g.groups.empty() &&
                         std::all_of(gm.mergeGroup.begin(), gm.mergeGroup.end(), [](int mg) { return mg < 0; });

  // Where the printed pages start and how tall each record's row prints:
  // a word processor left to break the table itself splits rows joined by
  // merged cells (a team's members from its name) and leaves the report
  // footer alone on a sheet, which the printed pages never do. Column sets
  // side by side put more rows on a page than one table column can hold, so
  // those break by the quota alone.
  const bool asPrinted = g.pageColumns <= 1;
  std::vector<size_t> pageOf(rs.RecordCount(), 0);
  std::vector<double> heightOf(rs.RecordCount(), 0);
  for (size_t p = 0; p < L.pages.size(); ++p)
    for (const RowHit& hit : L.pages[p].rows) {
      const size_t rec = static_cast<size_t>(hit.record);
      if (hit.record < 0 || rec >= pageOf.size() || heightOf[rec] > 0) continue;
      pageOf[rec] = p;
      heightOf[rec] = hit.h;
    }

  // Body rows, split into pages as printed (or by the records-per-page quota).
  struct Chunk {
    std::vector<OutRow> rows;
    std::vector<size_t> records;  // per row: its record, or npos for a band
    std::vector<bool> headers;    // per row: a group header band
  };
  std::vector<Chunk> chunks(1);
  int inChunk = 0;
  size_t chunkPage = 0;
  const std::string rowStyle = st.row(std::max(0.05, g.contentSection.height));
  for (const Band& b : BuildBands(g, gm)) {
    const bool quota = b.kind != Band::Footer && g.recordsPerPage > 0 && inChunk >= g.recordsPerPage;
    const bool newPage = asPrinted && b.kind == Band::Record && pageOf[b.index] > chunkPage;
    if (quota || newPage) {
      Chunk next;
      // A group header goes over with the row it opens.
      Chunk& prev = chunks.back();
      size_t keep = prev.rows.size();
      while (keep > 0 && prev.headers[keep - 1]) --keep;
      for (size_t k = keep; k < prev.rows.size(); ++k) {
        next.rows.push_back(std::move(prev.rows[k]));
        next.records.push_back(prev.records[k]);
        next.headers.push_back(true);
      }
      prev.rows.resize(keep);
      prev.records.resize(keep);
      prev.headers.resize(keep);
      chunks.push_back(std::move(next));
      inChunk = 0;
      if (b.kind == Band::Record) chunkPage = pageOf[b.index];
    }
    Chunk& ch = chunks.back();
    if (b.kind == Band::Record) {
      // The row as tall as it prints (a table closed up to save a sheet
      // prints its rows a little lower).
      OutRow row{heightOf[b.index] > 0 ? st.row(heightOf[b.index]) : rowStyle, std::vector<OutCell>(ncol)};
      const std::uint32_t fill =
          b.index % 2 == 1 ? BgrToRgb(g.contentSection.alternatingColor) : 0xFFFFFFu;
      for (size_t c = 0; c < ncol; ++c) {
        const Column& col = *gm.columns[c];
        const double size = col.contentCell.fontSize > 0 ? col.contentCell.fontSize : g.contentSection.fontSize;
        const int fi = gm.fieldIndex[c];
        const bool picture = fi >= 0 && static_cast<size_t>(fi) < rs.RecordAt(b.index).size() &&
                             rs.RecordAt(b.index)[static_cast<size_t>(fi)].kind == Value::Bytes;
        row.cells[c].text = textCell(picture ? std::string() : CellText(rs, gm, c, b.index), col.contentCell.align, size,
                                     col.contentCell.bold);
        row.cells[c].style = st.cell(fill, col.contentCell.align);
      }
      ch.rows.push_back(std::move(row));
      ch.records.push_back(b.index);
      ch.headers.push_back(false);
      ++inChunk;
      continue;
    }
    const GroupBand& gb = b.kind == Band::Header ? g.groups[b.index]->header : g.groups[b.index]->footer;
    std::string paras = bandParagraphs(r, gb.boxes, b.record, st, false);
    if (paras.empty()) continue;
    OutRow row{st.row(b.height), std::vector<OutCell>(ncol, OutCell{true, 1, 1, {}, {}})};
    row.cells[0] = OutCell{false, 1, static_cast<int>(ncol), std::move(paras), st.cell(0xFFFFFF, 0x21)};
    ch.rows.push_back(std::move(row));
    ch.records.push_back(static_cast<size_t>(-1));
    ch.headers.push_back(b.kind == Band::Header);
  }

  // Cells of a merged column join over the adjacent rows of one run.
  for (Chunk& ch : chunks) {
    for (size_t c = 0; c < ncol; ++c) {
      const int mg = gm.mergeGroup[c];
      if (mg < 0) continue;
      const auto& inst = gm.instance[static_cast<size_t>(mg)];
      for (size_t i = 0; i < ch.rows.size();) {
        size_t j = i + 1;
        if (ch.records[i] != static_cast<size_t>(-1))
          while (j < ch.rows.size() && ch.records[j] != static_cast<size_t>(-1) &&
                 inst[ch.records[j]] == inst[ch.records[i]])
            ++j;
        if (j > i + 1) {
          ch.rows[i].cells[c].rows = static_cast<int>(j - i);
          for (size_t k = i + 1; k < j; ++k) ch.rows[k].cells[c] = OutCell{true, 1, 1, {}, {}};
        }
        i = j;
      }
    }
  }

  auto writeRow = [](const OutRow& row) {
    std::string x = "<table:table-row table:style-name=\"" + row.style + "\">";
    for (const OutCell& c : row.cells) {
      if (c.covered) {
        x += "<table:covered-table-cell/>";
        continue;
      }
      x += "<table:table-cell table:style-name=\"" + c.style + "\" office:value-type=\"string\"";
      if (c.rows > 1) x += " table:number-rows-spanned=\"" + std::to_string(c.rows) + "\"";
      if (c.cols > 1) x += " table:number-columns-spanned=\"" + std::to_string(c.cols) + "\"";
      x += ">" + (c.text.empty() ? std::string("<text:p/>") : c.text) + "</table:table-cell>";
    }
    return x + "</table:table-row>";
  };

  std::string out;
  if (plainSets) {
    // Per printed page, its sets left to right, each the records it prints
    // from the top.
    const std::string filler = st.cell(0xFFFFFF, 0x21, false);
    const std::uint32_t alt = BgrToRgb(g.contentSection.alternatingColor);
    size_t k = 0;
    for (const LayoutPage& page : L.pages) {
      std::map<long, std::vector<size_t>> sets;  // by the set's left edge, in 1/1000 cm
      for (const RowHit& hit : page.rows)
        if (hit.record >= 0 && static_cast<size_t>(hit.record) < rs.RecordCount())
          sets[std::lround(hit.x * 1000)].push_back(static_cast<size_t>(hit.record));
      if (sets.empty()) continue;
      const size_t n = sets.size();
      size_t depth = 0;
      for (const auto& [x, recs] : sets) depth = std::max(depth, recs.size());
      ++k;
      out += "<table:table table:name=\"Table" + std::to_string(k) + "\" table:style-name=\"" +
             st.table(tableWidth * static_cast<double>(n), k > 1, footerFollows && &page == &L.pages.back()) + "\">";
      for (size_t set = 0; set < n; ++set)
        for (double w : widths) out += "<table:table-column table:style-name=\"" + st.column(w) + "\"/>";
      if (!titleRows.empty()) {
        out += "<table:table-header-rows>";
        for (const OutRow& row : titleRows) {
          OutRow wide{row.style, {}};
          for (size_t set = 0; set < n; ++set) wide.cells.insert(wide.cells.end(), row.cells.begin(), row.cells.end());
          out += writeRow(wide);
        }
        out += "</table:table-header-rows>";
      }
      for (size_t i = 0; i < depth; ++i) {
        OutRow row{rowStyle, {}};
        for (const auto& [x, recs] : sets) {
          if (i >= recs.size()) {
            for (size_t c = 0; c < ncol; ++c) row.cells.push_back(OutCell{false, 1, 1, {}, filler});
            continue;
          }
          const size_t rec = recs[i];
          if (heightOf[rec] > 0) row.style = st.row(heightOf[rec]);
          const std::uint32_t fill = rec % 2 == 1 ? alt : 0xFFFFFFu;
          for (size_t c = 0; c < ncol; ++c) {
            const Column& col = *gm.columns[c];
            const double size = col.contentCell.fontSize > 0 ? col.contentCell.fontSize : g.contentSection.fontSize;
            row.cells.push_back(OutCell{false, 1, 1,
                                        textCell(CellText(rs, gm, c, rec), col.contentCell.align, size,
                                                 col.contentCell.bold),
                                        st.cell(fill, col.contentCell.align)});
          }
        }
        out += writeRow(row);
      }
      out += "</table:table>";
    }
    return out;
  }
  for (size_t k = 0; k < chunks.size(); ++k) {
    if (k > 0 && chunks[k].rows.empty()) continue;
    out += "<table:table table:name=\"Table" + std::to_string(k + 1) + "\" table:style-name=\"" +
           st.table(tableWidth, k > 0, footerFollows && k + 1 == chunks.size()) + "\">";
    for (double w : widths) out += "<table:table-column table:style-name=\"" + st.column(w) + "\"/>";
    if (!titleRows.empty()) {
      // Repeated at the top of every page the table runs onto.
      out += "<table:table-header-rows>";
      for (const OutRow& row : titleRows) out += writeRow(row);
      out += "</table:table-header-rows>";
    }
    for (const OutRow& row : chunks[k].rows) out += writeRow(row);
    out += "</table:table>";
  }
  return out;
}

const char* const kNs =
    " xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
    " xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\""
    " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
    " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\""
    " xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\""
    " xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\""
    " xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\""
    " xmlns:xlink=\"http://www.w3.org/1999/xlink\""
    " office:version=\"1.2\"";

std::string fontDecls() {
  return std::string("<office:font-face-decls><style:font-face style:name=\"") + kFont + "\" svg:font-family=\"'" + kFont +
         "'\"/></office:font-face-decls>";
}

std::string stylesXml(const Report& r, const LayoutData& L, Styles& st) {
  const PageSetup& p = r.Page();
  const std::string header = sectionParagraphs(r, Section::PageHeader, st, true);
  const std::string footer = sectionParagraphs(r, Section::PageFooter, st, true);
  std::string x = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-styles") + kNs + ">";
  x += fontDecls();
  x += "<office:styles><style:default-style style:family=\"paragraph\"><style:text-properties style:font-name=\"";
  x += std::string(kFont) + "\" style:font-name-asian=\"" + kFont + "\" fo:font-size=\"10pt\" style:font-size-asian=\"10pt\"" +
       " fo:language=\"zh\" fo:country=\"CN\" style:language-asian=\"zh\" style:country-asian=\"CN\"/>" +
       "</style:default-style><style:style style:name=\"Standard\" style:family=\"paragraph\"/></office:styles>";
  x += "<office:automatic-styles><style:page-layout style:name=\"pm1\"><style:page-layout-properties";
  x += " fo:page-width=\"" + cm(L.pageWidth) + "\" fo:page-height=\"" + cm(L.pageHeight) + "\"";
  x += std::string(" style:print-orientation=\"") + (L.pageWidth > L.pageHeight ? "landscape" : "portrait") + "\"";
  x += " fo:margin-left=\"" + cm(p.leftMargin) + "\" fo:margin-right=\"" + cm(p.rightMargin) + "\"";
  x += " fo:margin-top=\"" + cm(p.topMargin) + "\" fo:margin-bottom=\"" + cm(p.bottomMargin) + "\"/>";
  x += "<style:header-style><style:header-footer-properties fo:min-height=\"0cm\" fo:margin-bottom=\"0.2cm\"/></style:header-style>";
  x += "<style:footer-style><style:header-footer-properties fo:min-height=\"0cm\" fo:margin-top=\"0.2cm\"/></style:footer-style>";
  x += "</style:page-layout>" + st.xml() + "</office:automatic-styles>";
  x += "<office:master-styles><style:master-page style:name=\"Standard\" style:page-layout-name=\"pm1\">";
  if (!header.empty()) x += "<style:header>" + header + "</style:header>";
  if (!footer.empty()) x += "<style:footer>" + footer + "</style:footer>";
  x += "</style:master-page></office:master-styles></office:document-styles>";
  return x;
}

std::string contentXml(Report& r, const LayoutData& L, Styles& st) {
  std::string body = sectionParagraphs(r, Section::ReportHeader, st, false);
  // The report footer (the referee's signature) is made first so that the
  // table knows whether it must stay with it.
  // It stands under a narrow table, as on the printed page.
  const std::string footer = sectionParagraphs(r, Section::ReportFooter, st, false, tableInset(r, L));
  body += gridTables(r, L, st, !footer.empty());
  body += footer;
  if (body.empty()) body = "<text:p/>";
  std::string x = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content") + kNs + ">";
  x += fontDecls();
  x += "<office:automatic-styles>" + st.xml() + "</office:automatic-styles>";
  x += "<office:body><office:text>" + body + "</office:text></office:body></office:document-content>";
  return x;
}

std::string manifestXml(const std::vector<const Styles::Picture*>& pictures) {
  std::string x =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
      "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" manifest:version=\"1.2\">"
      "<manifest:file-entry manifest:full-path=\"/\" manifest:version=\"1.2\" "
      "manifest:media-type=\"application/vnd.oasis.opendocument.text\"/>"
      "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
      "<manifest:file-entry manifest:full-path=\"styles.xml\" manifest:media-type=\"text/xml\"/>";
  for (const Styles::Picture* p : pictures)
    x += "<manifest:file-entry manifest:full-path=\"" + p->path + "\" manifest:media-type=\"image/png\"/>";
  return x + "</manifest:manifest>";
}

}  // namespace

bool WriteOdt(Report& r, const LayoutData& L, const std::string& path, std::string& err) {
  // The body's styles are made while the body is written; the page bands'
  // styles go with styles.xml, so each part carries the styles it names.
  Styles bodyStyles("b"), pageStyles("p");
  const std::string content = contentXml(r, L, bodyStyles);
  const std::string styles = stylesXml(r, L, pageStyles);
  std::vector<std::pair<const char*, const std::string*>> parts = {{"content.xml", &content}, {"styles.xml", &styles}};
  std::vector<const Styles::Picture*> pictures;
  for (const Styles* st : {&bodyStyles, &pageStyles})
    for (const Styles::Picture& p : st->pictures()) {
      pictures.push_back(&p);
      parts.push_back({p.path.c_str(), &p.png});
    }
  const std::string mimetype = "application/vnd.oasis.opendocument.text";
  const std::string manifest = manifestXml(pictures);

  int code = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (!z) {
    zip_error_t ze;
    zip_error_init_with_code(&ze, code);
    err = zip_error_strerror(&ze);
    zip_error_fini(&ze);
    return false;
  }
  auto add = [&](const char* name, const std::string& data, bool store) {
    zip_source_t* src = zip_source_buffer(z, data.data(), data.size(), 0);
    if (!src) return false;
    const zip_int64_t i = zip_file_add(z, name, src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
    if (i < 0) {
      zip_source_free(src);
      return false;
    }
    return !store || zip_set_file_compression(z, static_cast<zip_uint64_t>(i), ZIP_CM_STORE, 0) == 0;
  };
  // The media type comes first and uncompressed, so a reader knows the file
  // by its first bytes.
  bool ok = add("mimetype", mimetype, true) && add("META-INF/manifest.xml", manifest, false);
  for (const auto& [name, data] : parts) ok = ok && add(name, *data, false);
  return FinishArchive(z, ok, err);
}

bool FinishArchive(zip_t* z, bool ok, std::string& err) {
  if (ok && zip_close(z) == 0) return true;
  err = zip_strerror(z);
  zip_discard(z);
  return false;
}

}  // namespace rpt
