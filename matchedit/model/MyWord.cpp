// The .docx writer: an in-memory document with a cursor, written out as
// WordprocessingML with pugixml and zipped with libzip.
#include "matchedit/myword.h"

#include <zip.h>

#include <QDesktopServices>
#include <QImageReader>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <pugixml.hpp>
#include <sstream>
#include <vector>

#include "platform/folders.h"
#include "platform/format.h"

namespace {

// Character formatting for a stretch of text. A zero or empty field means WriteRunProps writes no
// element for it, so the text falls back to the defaults in kStyles.
struct RunProps {
  std::string face;
  int halfPoints = 0;  // 0: the style's size
  int colour = 0;      // 0xBBGGRR
  int highlight = 0;   // colour index, 0 none
  bool bold = false;
  bool italic = false;
  bool underline = false;
};

// One piece of a paragraph. text is filled only for Text and picture only for Picture, where it
// indexes Impl::pictures. Break is a line break inside the paragraph, while Page starts a new
// page.
struct Run {
  enum Kind { Text, Tab, Page, Picture, Break } kind = Text;
  std::string text;
  int picture = -1;
  RunProps props;
};

// spacing 1 is written as one and a half lines, 2 as double, and other values write no spacing at
// all. align takes the codes of AlignName.
struct ParaProps {
  int align = 0;
  int spacing = 0;
  bool keepNext = false;
};

struct Para {
  ParaProps props;
  std::vector<Run> runs;
};

struct Cell {
  // A cell starts with one empty paragraph and never drops below one. Cur() and ClearSelection()
  // take back() and front() unchecked, and WordprocessingML wants a paragraph in each table cell.
  std::vector<Para> paras{1};
};

struct Table {
  int rows = 0;
  int cols = 0;
  std::vector<int> widths;  // relative column widths; empty: equal
  bool together = false;    // rows kept on one page, the first one repeated
  std::vector<Cell> cells;
  // Cells lie row by row, with zero-based indexes: in a table of 3 columns, row 1, column 2 is
  // cells[5]. The range is not checked here; SelectCell does that before it sets the cursor.
  Cell& At(int r, int c) { return cells[static_cast<size_t>(r * cols + c)]; }
};

// One item of the document's flow. Tables are held by index rather than by pointer, because
// Impl::tables may reallocate as it grows. When table is set, para is not written.
struct Block {
  int table = -1;  // index into the tables, or -1 for a paragraph
  Para para;
};

// A picture kept as the file's own bytes. ext serves twice, in the part name under word/media and
// in the content type entry, and both must agree. width and height are in pixels.
struct PictureFile {
  std::string bytes;
  std::string ext;
  std::string mime;
  int width = 0;
  int height = 0;
};

// Highlight colour indexes as the WordprocessingML names them.
const char* HighlightName(int index) {
  static const char* names[] = {nullptr,      "black",     "blue",      "cyan",     "green",
                                "magenta",    "red",       "yellow",    "white",    "darkBlue",
                                "darkCyan",   "darkGreen", "darkMagenta", "darkRed", "darkYellow",
                                "darkGray",   "lightGray"};
  // Valid indexes run from 1 to 16, so 7 gives yellow. For anything else the null return makes
  // WriteRunProps leave the highlight out.
  if (index <= 0 || index >= static_cast<int>(sizeof names / sizeof *names)) return nullptr;
  return names[index];
}

const char* AlignName(int a) {
  switch (a) {
    case 1: return "center";
    case 2: return "right";
    case 3: return "both";
    default: return "left";
  }
}

// The text width of an A4 page with 1-inch margins, in twentieths of a point.
constexpr int kTextWidthTwips = 11906 - 2 * 1440;
constexpr double kTabTwips = 720;
// An inch is 914400 EMU, so at 96 pixels to the inch one pixel is 9525 EMU.
constexpr long long kEmuPerPixel = 9525;
// A twip is 635 EMU, which makes the text width of 9026 twips 5731510 EMU. A picture of 601 pixels
// still fits, and one of 602 is scaled down.
constexpr long long kMaxPictureEmu = static_cast<long long>(kTextWidthTwips) * 635;

}  // namespace

// Copies the text while dropping what must not reach the XML: control characters other than tab,
// line feed and carriage return, malformed UTF-8, surrogates, U+FFFE and U+FFFF, and the controls
// U+0080 to U+009F. It fails on no input; bad bytes just vanish from the result.
std::string XmlSafeText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    const unsigned char c = s[i];
    if (c < 0x80) {
      if (c >= 0x20 || c == '\t' || c == '\n' || c == '\r') out += static_cast<char>(c);
      ++i;
      continue;
    }
    // The lead byte tells the length and carries the top bits; each following byte adds six more.
    // E5 AE 8B gives 5, then 0x16E, then 0x5B8B. A stray continuation byte matches no pattern, so
    // len stays 0 and it is rejected.
    int len = 0;
    uint32_t cp = 0;
    if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1F; }
    else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0F; }
    else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07; }
    // Checking the length first keeps the loop from reading past the end when the text stops in
    // the middle of a character.
    bool ok = len > 0 && i + len <= n;
    for (int k = 1; ok && k < len; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) ok = false;
      else cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    if (ok) {
      // The smallest code point that needs each length, indexed by len. It rejects overlong forms:
      // C0 80 decodes to 0, which is below 0x80.
      static const uint32_t minOf[] = {0, 0, 0x80, 0x800, 0x10000};
      if (cp < minOf[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFFFE ||
          cp == 0xFFFF || (cp >= 0x80 && cp <= 0x9F))
        ok = false;
    }
    if (ok) {
      out.append(text, i, static_cast<size_t>(len));
      i += static_cast<size_t>(len);
    } else {
      // Only one byte is skipped, not the supposed length, so good text after a broken lead byte
      // survives: E5 followed by the letter A yields the A.
      ++i;  // a stray byte: dropped
    }
  }
  return out;
}

// The document and its cursor. The last block of body is always a paragraph, never a table, and
// Cur() depends on that whenever the cursor is outside a table. font applies to the runs added
// from now on and leaves existing ones alone.
struct CmyWord::Impl {
  std::vector<Block> body{1};
  std::vector<Table> tables;
  std::vector<PictureFile> pictures;
  RunProps font;
  // The cursor: in the body's last paragraph, or in a cell of the current table.
  int table = -1;
  // row and col are zero-based and mean something only while table is 0 or more. Reset can
  // therefore leave them alone, since AddTable and SelectCell set them along with table.
  int row = 0;
  int col = 0;
  bool cellSelected = false;

  void Reset() {
    body.assign(1, Block{});
    tables.clear();
    pictures.clear();
    font = RunProps{};
    table = -1;
    cellSelected = false;
  }

  Cell* CurCell() {
    if (table < 0) return nullptr;
    return &tables[static_cast<size_t>(table)].At(row, col);
  }

  // The paragraph that typing goes to: the last one of the current cell, or the last one of the
  // body. The reference is good only until a paragraph or block is added, as the vectors may move
  // their contents.
  Para& Cur() {
    if (Cell* c = CurCell()) return c->paras.back();
    return body.back().para;
  }

  // A whole selected cell is replaced by what is typed next.
  void ClearSelection() {
    if (!cellSelected) return;
    cellSelected = false;
    if (Cell* c = CurCell()) {
      // The first paragraph's properties are saved before assign destroys it, so an alignment set
      // on a selected cell still holds for the text typed next.
      ParaProps keep = c->paras.front().props;
      c->paras.assign(1, Para{});
      c->paras.front().props = keep;
    }
  }

  // Starts a paragraph in the same place as the cursor, cell or body, with the alignment and
  // spacing of the one before. Keeping with the next paragraph is not inherited and has to be
  // asked for again.
  void NewParagraph() {
    ClearSelection();
    Para p;
    p.props = Cur().props;
    p.props.keepNext = false;
    if (Cell* c = CurCell()) c->paras.push_back(std::move(p));
    else body.push_back(Block{-1, std::move(p)});
  }

  // Appends to the current paragraph in the current font. Text that follows text with identical
  // formatting is joined to that run, so many small TypeText calls don't produce many small runs.
  // It does not clear a selection; callers do that first.
  void AddRun(Run::Kind kind, std::string text = {}, int picture = -1) {
    Para& p = Cur();
    if (kind == Run::Text && !p.runs.empty()) {
      Run& last = p.runs.back();
      const RunProps& a = last.props;
      if (last.kind == Run::Text && a.face == font.face && a.halfPoints == font.halfPoints &&
          a.colour == font.colour && a.highlight == font.highlight && a.bold == font.bold &&
          a.italic == font.italic && a.underline == font.underline) {
        last.text += text;
        return;
      }
    }
    Run r;
    r.kind = kind;
    r.text = std::move(text);
    r.picture = picture;
    r.props = font;
    p.runs.push_back(std::move(r));
  }

  // Splits cleaned text into runs, tabs and paragraphs. "a\tb\nc" becomes a run a, a tab and a run
  // b, then a new paragraph with c. Empty text adds nothing but still empties a selected cell.
  void Type(const std::string& raw) {
    ClearSelection();
    const std::string text = XmlSafeText(raw);
    std::string piece;
    for (size_t i = 0; i < text.size(); ++i) {
      const char ch = text[i];
      if (ch == '\t' || ch == '\n' || ch == '\r') {
        // The pending text must go in before the tab or paragraph does, or the order would be
        // reversed. The clear afterwards brings the moved-from string back to a known state.
        if (!piece.empty()) AddRun(Run::Text, std::move(piece));
        piece.clear();
        if (ch == '\t') {
          AddRun(Run::Tab);
        } else {
          // A carriage return with a line feed after it counts as one paragraph end; either of
          // them alone counts as one too.
          if (ch == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
          NewParagraph();
        }
        continue;
      }
      piece += ch;
    }
    if (!piece.empty()) AddRun(Run::Text, std::move(piece));
  }

  // How far a line of text reaches, in twips, as a word processor lays it
  // out with its default tab stops every half inch: an estimate (a CJK
  // character as wide as the font is high, others a little over half).
  static double Advance(double x, const std::string& text, int halfPoints) {
    // Half a point is 10 twips, so a font of 24 half-points is taken to be 240 twips high.
    const double em = (halfPoints > 0 ? halfPoints : 21) * 10.0;
    for (size_t i = 0; i < text.size(); ++i) {
      const unsigned char c = static_cast<unsigned char>(text[i]);
      // Moves to the next stop strictly beyond x: from 1000 to 1440, and from exactly 720 also to
      // 1440.
      if (c == '\t') x = (std::floor(x / kTabTwips) + 1) * kTabTwips;
      else if (c < 0x80) x += em * 0.55;
      else if ((c & 0xC0) != 0x80) x += em;  // the lead byte of one character
    }
    return x;
  }
  // Estimates where the cursor stands by adding up the runs since the last line or page break.
  // Pictures add nothing to the sum.
  double LineEnd(const Para& p) const {
    double x = 0;
    for (const Run& r : p.runs) {
      if (r.kind == Run::Break || r.kind == Run::Page) x = 0;
      else if (r.kind == Run::Tab) x = Advance(x, "\t", 0);
      else if (r.kind == Run::Text) x = Advance(x, r.text, r.props.halfPoints);
    }
    return x;
  }
  // Types the text after a line break if it would otherwise run over the right edge. With 24
  // half-points the limit is 9026 - 240 = 8786 twips, so ten CJK characters, 2400 wide, stay on
  // the line from 6000 but move down from 7000. At the start of a line no break is added, as it
  // would gain no room.
  void TypeUnbroken(const std::string& raw) {
    ClearSelection();
    const std::string text = XmlSafeText(raw);
    const double x = LineEnd(Cur());
    // A character's width to spare: the estimate is no word processor.
    if (x > 0 && Advance(x, text, font.halfPoints) > kTextWidthTwips - (font.halfPoints > 0 ? font.halfPoints : 21) * 10.0)
      AddRun(Run::Break);
    Type(text);
  }

  // ---- output ----
  static void WriteRunProps(pugi::xml_node rpr, const RunProps& p) {
    // The elements are appended in the order the WordprocessingML schema gives for run properties,
    // so a new one has to go in its proper place rather than at the end.
    if (!p.face.empty()) {
      pugi::xml_node f = rpr.append_child("w:rFonts");
      for (const char* a : {"w:ascii", "w:hAnsi", "w:eastAsia", "w:cs"})
        f.append_attribute(a) = p.face.c_str();
    }
    if (p.bold) { rpr.append_child("w:b"); rpr.append_child("w:bCs"); }
    if (p.italic) { rpr.append_child("w:i"); rpr.append_child("w:iCs"); }
    if (p.colour != 0) {
      // The stored colour has red in its lowest byte, while the file wants red first: 0x0000FF is
      // written as FF0000. Zero writes no element, so black is simply the default text colour.
      const int c = p.colour & 0xFFFFFF;
      rpr.append_child("w:color").append_attribute("w:val") =
          pf::Format("%02X%02X%02X", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF).c_str();
    }
    if (p.halfPoints > 0) {
      const std::string v = std::to_string(p.halfPoints);
      rpr.append_child("w:sz").append_attribute("w:val") = v.c_str();
      rpr.append_child("w:szCs").append_attribute("w:val") = v.c_str();
    }
    if (const char* h = HighlightName(p.highlight))
      rpr.append_child("w:highlight").append_attribute("w:val") = h;
    if (p.underline) rpr.append_child("w:u").append_attribute("w:val") = "single";
  }

  // Writes an inline drawing at the picture's pixel size, reduced to the text width if it is
  // wider. Only the width is limited; the height follows in proportion.
  void WritePicture(pugi::xml_node run, int index) const {
    const PictureFile& pic = pictures[static_cast<size_t>(index)];
    long long cx = std::max(1, pic.width) * kEmuPerPixel;
    long long cy = std::max(1, pic.height) * kEmuPerPixel;
    if (cx > kMaxPictureEmu) {
      // The height has to be worked out before cx is overwritten. A picture of 1200 by 600 pixels
      // goes from 11430000 by 5715000 EMU to 5731510 by 2865755.
      cy = cy * kMaxPictureEmu / cx;
      cx = kMaxPictureEmu;
    }
    // Numbers start at 1, and rIdPic plus the number must match the relationship written by
    // DocumentRelsXml; otherwise the picture can't be found.
    const std::string id = std::to_string(index + 1);
    const std::string rid = "rIdPic" + id;
    const std::string name = "picture" + id;
    pugi::xml_node in = run.append_child("w:drawing").append_child("wp:inline");
    pugi::xml_node ext = in.append_child("wp:extent");
    ext.append_attribute("cx") = cx;
    ext.append_attribute("cy") = cy;
    pugi::xml_node doc = in.append_child("wp:docPr");
    doc.append_attribute("id") = id.c_str();
    doc.append_attribute("name") = name.c_str();
    pugi::xml_node g = in.append_child("a:graphic");
    g.append_attribute("xmlns:a") = "http://schemas.openxmlformats.org/drawingml/2006/main";
    pugi::xml_node gd = g.append_child("a:graphicData");
    gd.append_attribute("uri") = "http://schemas.openxmlformats.org/drawingml/2006/picture";
    pugi::xml_node pic2 = gd.append_child("pic:pic");
    pic2.append_attribute("xmlns:pic") = "http://schemas.openxmlformats.org/drawingml/2006/picture";
    pugi::xml_node nv = pic2.append_child("pic:nvPicPr");
    pugi::xml_node cnv = nv.append_child("pic:cNvPr");
    cnv.append_attribute("id") = "0";
    cnv.append_attribute("name") = name.c_str();
    nv.append_child("pic:cNvPicPr");
    pugi::xml_node fill = pic2.append_child("pic:blipFill");
    fill.append_child("a:blip").append_attribute("r:embed") = rid.c_str();
    fill.append_child("a:stretch").append_child("a:fillRect");
    pugi::xml_node sp = pic2.append_child("pic:spPr");
    pugi::xml_node xf = sp.append_child("a:xfrm");
    pugi::xml_node off = xf.append_child("a:off");
    off.append_attribute("x") = "0";
    off.append_attribute("y") = "0";
    pugi::xml_node ext2 = xf.append_child("a:ext");
    ext2.append_attribute("cx") = cx;
    ext2.append_attribute("cy") = cy;
    pugi::xml_node geom = sp.append_child("a:prstGeom");
    geom.append_attribute("prst") = "rect";
    geom.append_child("a:avLst");
  }

  // Writes one paragraph with its runs. The keepNext argument comes from WriteTable and adds to
  // the paragraph's own setting; it can't switch that off.
  void WritePara(pugi::xml_node parent, const Para& p, bool keepNext = false) const {
    pugi::xml_node xp = parent.append_child("w:p");
    pugi::xml_node ppr = xp.append_child("w:pPr");
    if (p.props.spacing == 1 || p.props.spacing == 2) {
      pugi::xml_node sp = ppr.append_child("w:spacing");
      sp.append_attribute("w:line") = p.props.spacing == 1 ? "360" : "480";
      sp.append_attribute("w:lineRule") = "auto";
    }
    if (p.props.keepNext || keepNext) ppr.append_child("w:keepNext");
    ppr.append_child("w:jc").append_attribute("w:val") = AlignName(p.props.align);
    for (const Run& r : p.runs) {
      pugi::xml_node xr = xp.append_child("w:r");
      WriteRunProps(xr.append_child("w:rPr"), r.props);
      switch (r.kind) {
        case Run::Text: {
          pugi::xml_node t = xr.append_child("w:t");
          // Without this attribute, spaces at the start or end of a run could be lost, and words
          // split over two runs would stick together.
          t.append_attribute("xml:space") = "preserve";
          t.text() = r.text.c_str();
          break;
        }
        case Run::Break: xr.append_child("w:br"); break;
        case Run::Tab: xr.append_child("w:tab"); break;
        case Run::Page: xr.append_child("w:br").append_attribute("w:type") = "page"; break;
        case Run::Picture: WritePicture(xr, r.picture); break;
      }
    }
  }

  void WriteTable(pugi::xml_node parent, const Table& t) const {
    pugi::xml_node tbl = parent.append_child("w:tbl");
    pugi::xml_node pr = tbl.append_child("w:tblPr");
    pugi::xml_node w = pr.append_child("w:tblW");
    // In pct units 5000 stands for 100 percent, because the unit is a fiftieth of a percent.
    w.append_attribute("w:w") = "5000";
    w.append_attribute("w:type") = "pct";
    pugi::xml_node borders = pr.append_child("w:tblBorders");
    for (const char* side : {"w:top", "w:left", "w:bottom", "w:right", "w:insideH", "w:insideV"}) {
      pugi::xml_node b = borders.append_child(side);
      b.append_attribute("w:val") = "single";
      b.append_attribute("w:sz") = "4";
      b.append_attribute("w:space") = "0";
      b.append_attribute("w:color") = "000000";
    }
    // Equal shares are the starting point, and they are replaced only if there is one width for
    // each column and their sum is positive. Widths of 1, 2, 1 give 2256, 4513 and 2256 twips; the
    // fraction lost to integer division is left over. Negative widths count as zero.
    std::vector<int> colW(static_cast<size_t>(std::max(0, t.cols)), kTextWidthTwips / std::max(1, t.cols));
    long long parts = 0;
    for (int v : t.widths) parts += std::max(0, v);
    if (static_cast<int>(t.widths.size()) == t.cols && parts > 0)
      for (size_t c = 0; c < colW.size(); ++c)
        colW[c] = static_cast<int>(kTextWidthTwips * static_cast<long long>(std::max(0, t.widths[c])) / parts);
    pugi::xml_node grid = tbl.append_child("w:tblGrid");
    for (int c = 0; c < t.cols; ++c)
      grid.append_child("w:gridCol").append_attribute("w:w") = std::to_string(colW[static_cast<size_t>(c)]).c_str();
    for (int r = 0; r < t.rows; ++r) {
      pugi::xml_node tr = tbl.append_child("w:tr");
      // cantSplit only keeps a single row from breaking across pages. Holding the rows together is
      // done by the keepNext passed to WritePara below.
      if (t.together) {
        pugi::xml_node trPr = tr.append_child("w:trPr");
        trPr.append_child("w:cantSplit");
        if (r == 0) trPr.append_child("w:tblHeader");
      }
      for (int c = 0; c < t.cols; ++c) {
        pugi::xml_node tc = tr.append_child("w:tc");
        pugi::xml_node tw = tc.append_child("w:tcPr").append_child("w:tcW");
        tw.append_attribute("w:w") = std::to_string(colW[static_cast<size_t>(c)]).c_str();
        tw.append_attribute("w:type") = "dxa";
        // Every row but the last keeps with the next: the table stays whole.
        for (const Para& p : t.cells[static_cast<size_t>(r * t.cols + c)].paras)
          WritePara(tc, p, t.together && r + 1 < t.rows);
      }
    }
  }

  // Builds the main part by walking the body in order and looking up each table by its index.
  // pugixml escapes the text, so the runs hold it unescaped.
  std::string DocumentXml() const {
    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    decl.append_attribute("standalone") = "yes";
    pugi::xml_node root = doc.append_child("w:document");
    root.append_attribute("xmlns:w") = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
    root.append_attribute("xmlns:r") =
        "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    root.append_attribute("xmlns:wp") =
        "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing";
    pugi::xml_node bodyNode = root.append_child("w:body");
    for (const Block& b : body) {
      if (b.table >= 0) WriteTable(bodyNode, tables[static_cast<size_t>(b.table)]);
      else WritePara(bodyNode, b.para);
    }
    // The section properties must be the last child of the body. Page size and margins are those
    // from which kTextWidthTwips is computed, so a change here has to be made there as well.
    pugi::xml_node sect = bodyNode.append_child("w:sectPr");
    pugi::xml_node sz = sect.append_child("w:pgSz");
    sz.append_attribute("w:w") = "11906";
    sz.append_attribute("w:h") = "16838";
    pugi::xml_node mar = sect.append_child("w:pgMar");
    for (const char* a : {"w:top", "w:right", "w:bottom", "w:left"}) mar.append_attribute(a) = "1440";
    for (const char* a : {"w:header", "w:footer"}) mar.append_attribute(a) = "720";
    mar.append_attribute("w:gutter") = "0";
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw, pugi::encoding_utf8);
    return out.str();
  }

  std::string ContentTypesXml() const {
    std::string s =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>";
    // A package may declare each extension only once, so a second PNG adds no entry. Two pictures
    // with the same ext also have the same mime, as InsertPicture sets them in pairs.
    std::vector<std::string> seen;
    for (const PictureFile& p : pictures) {
      if (std::find(seen.begin(), seen.end(), p.ext) != seen.end()) continue;
      seen.push_back(p.ext);
      s += "<Default Extension=\"" + p.ext + "\" ContentType=\"" + p.mime + "\"/>";
    }
    s +=
        "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
        "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
        "<Override PartName=\"/word/styles.xml\" ContentType=\"application/"
        "vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>"
        "</Types>";
    return s;
  }

  std::string DocumentRelsXml() const {
    std::string s =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rIdStyles\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
        "Target=\"styles.xml\"/>";
    // Ties the ids used by WritePicture to the media files. Targets are relative to the word
    // folder, and Build must name the parts the same way: the first picture, if a PNG, is
    // media/image1.png.
    for (size_t i = 0; i < pictures.size(); ++i) {
      const std::string id = std::to_string(i + 1);
      s += "<Relationship Id=\"rIdPic" + id +
           "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" "
           "Target=\"media/image" + id + "." + pictures[i].ext + "\"/>";
    }
    s += "</Relationships>";
    return s;
  }
};

namespace {

const char kPackageRels[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"word/document.xml\"/></Relationships>";

// The default look: 宋体 for every script, 12 points.
const char kStyles[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
    "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
    "<w:docDefaults><w:rPrDefault><w:rPr>"
    "<w:rFonts w:ascii=\"宋体\" w:hAnsi=\"宋体\" w:eastAsia=\"宋体\" w:cs=\"宋体\"/>"
    "<w:sz w:val=\"24\"/><w:szCs w:val=\"24\"/><w:lang w:val=\"zh-CN\" w:eastAsia=\"zh-CN\"/>"
    "</w:rPr></w:rPrDefault><w:pPrDefault><w:pPr/></w:pPrDefault></w:docDefaults>"
    "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/>"
    "</w:style>"
    "<w:style w:type=\"table\" w:default=\"1\" w:styleId=\"TableNormal\">"
    "<w:name w:val=\"Normal Table\"/><w:tblPr><w:tblCellMar>"
    "<w:left w:w=\"108\" w:type=\"dxa\"/><w:right w:w=\"108\" w:type=\"dxa\"/>"
    "</w:tblCellMar></w:tblPr></w:style>"
    "</w:styles>";

struct Part {
  std::string name;
  std::string data;
};

// Builds the archive in memory and reads it back into bytes. libzip doesn't copy the part data and
// reads it only in zip_close, so parts must stay unchanged until then. bytes is meaningful only
// when the result is true.
bool Zip(const std::vector<Part>& parts, std::string& bytes, std::string* err) {
  zip_error_t ze;
  zip_error_init(&ze);
  zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &ze);
  auto fail = [&](const std::string& what) {
    if (err) *err = what;
    zip_error_fini(&ze);
    return false;
  };
  if (!src) return fail(zip_error_strerror(&ze));
  zip_t* za = zip_open_from_source(src, ZIP_TRUNCATE, &ze);
  if (!za) {
    zip_source_free(src);
    return fail(zip_error_strerror(&ze));
  }
  // Closing the archive gives up its reference to src. This extra one keeps the buffer alive for
  // reading back, and it is why every later exit has to free src.
  zip_source_keep(src);
  for (const Part& p : parts) {
    zip_source_t* s = zip_source_buffer(za, p.data.data(), p.data.size(), 0);
    // Once added, the source belongs to the archive; if adding fails it is still ours to free.
    if (!s || zip_file_add(za, p.name.c_str(), s, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
      if (s) zip_source_free(s);
      // The message belongs to the archive, so it is copied before zip_discard destroys it.
      const std::string why = zip_strerror(za);
      zip_discard(za);
      zip_source_free(src);
      return fail(why);
    }
  }
  // A failed close leaves the archive open, so it still has to be discarded.
  if (zip_close(za) < 0) {
    const std::string why = zip_strerror(za);
    zip_discard(za);
    zip_source_free(src);
    return fail(why);
  }
  bool ok = zip_source_open(src) == 0;
  if (ok) {
    // The size is found by seeking to the end and asking for the position, then the source is
    // rewound. A short read counts as failure, since the archive would be cut off.
    ok = zip_source_seek(src, 0, SEEK_END) == 0;
    const zip_int64_t size = ok ? zip_source_tell(src) : -1;
    ok = ok && size >= 0 && zip_source_seek(src, 0, SEEK_SET) == 0;
    if (ok) {
      bytes.resize(static_cast<size_t>(size));
      ok = zip_source_read(src, bytes.data(), static_cast<zip_uint64_t>(size)) == size;
    }
    zip_source_close(src);
  }
  zip_source_free(src);
  if (!ok) return fail("the archive could not be read back from memory");
  zip_error_fini(&ze);
  return true;
}

DocumentOpener DefaultOpener() {
  return [](const std::string& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
  };
}

}  // namespace

// The fresh Impl already holds one empty paragraph, so text can be typed even before Create is
// called.
CmyWord::CmyWord() : d_(std::make_unique<Impl>()) {}
CmyWord::~CmyWord() = default;

bool CmyWord::Create() { return CreateApplication() && CreateDocument(); }
bool CmyWord::CreateApplication() { return true; }
// Throws away all text, tables, pictures and font settings of the document before, so the object
// can be used again.
bool CmyWord::CreateDocument() {
  d_->Reset();
  return true;
}

void CmyWord::TypeText(const std::string& text) { d_->Type(text); }

void CmyWord::NewParagraphs(int count) {
  for (int i = 0; i < count; ++i) d_->NewParagraph();
}

// The new paragraphs come first and the text goes into the last of them. With a count of 0 or
// less, the text continues the current paragraph.
void CmyWord::TypeParagraphText(const std::string& text, int count) {
  NewParagraphs(count);
  TypeText(text);
}

void CmyWord::SetFontStyle(int bold, int italic, int underline) {
  d_->font.bold = bold != 0;
  d_->font.italic = italic != 0;
  d_->font.underline = underline != 0;
}

// size is in points and stored in half-points, so 12 becomes 24; it is capped at 1638 points, and
// 0 or less means the style's size. The highlight is not touched.
void CmyWord::SetFont(const std::string& face, int size, int colour) {
  d_->font.face = XmlSafeText(face);
  d_->font.halfPoints = size > 0 ? std::min(size, 1638) * 2 : 0;
  d_->font.colour = colour;
}

void CmyWord::SetLineSpacingRule(int rule) { d_->Cur().props.spacing = rule; }

// With a cell selected, all of its paragraphs are aligned; otherwise only the one at the cursor. A
// selection always has a current table behind it, so CurCell() can't be null here.
void CmyWord::SetAlignment(int alignment) {
  if (d_->cellSelected) {
    for (Para& p : d_->CurCell()->paras) p.props.align = alignment;
    return;
  }
  d_->Cur().props.align = alignment;
}

void CmyWord::SetKeepWithNext(bool keep) {
  if (d_->cellSelected) return;
  d_->Cur().props.keepNext = keep;
}

void CmyWord::TypeUnbroken(const std::string& text) { d_->TypeUnbroken(text); }

// Applies only while the cursor is in a table, so it must be called before MoveDown. The numbers
// are proportions, and a list whose length differs from the column count is ignored.
void CmyWord::SetColumnWidths(const std::vector<int>& parts) {
  if (d_->table < 0) return;
  Table& t = d_->tables[static_cast<size_t>(d_->table)];
  if (static_cast<int>(parts.size()) == t.cols) t.widths = parts;
}

void CmyWord::KeepTableTogether() {
  if (d_->table >= 0) d_->tables[static_cast<size_t>(d_->table)].together = true;
}

// AddRun doesn't clear a selection itself, hence the first call. The new paragraph makes the
// following text start on the new page in a paragraph of its own.
void CmyWord::PageBreak() {
  d_->ClearSelection();
  d_->AddRun(Run::Page);
  d_->NewParagraph();
}

void CmyWord::AddTable(int rows, int columns) {
  if (rows <= 0 || columns <= 0) return;
  if (d_->table >= 0) MoveDown();  // no tables inside tables: it goes after the current one
  Table t;
  t.rows = rows;
  t.cols = columns;
  t.cells.resize(static_cast<size_t>(rows) * static_cast<size_t>(columns));
  // Read after the cursor has left any earlier table, so these are the properties of the body's
  // last paragraph. They pass to the one after the new table, and text typed there keeps the
  // alignment.
  const ParaProps props = d_->Cur().props;
  for (Cell& c : t.cells) c.paras.front().props = ParaProps{};
  d_->tables.push_back(std::move(t));
  const int index = static_cast<int>(d_->tables.size()) - 1;
  // An empty paragraph gives its place to the table and follows it; a
  // paragraph with text keeps it, and a new empty one follows the table.
  Block after{-1, Para{}};
  after.para.props = props;
  if (d_->body.back().para.runs.empty()) {
    d_->body.back() = Block{index, Para{}};
  } else {
    d_->body.push_back(Block{index, Para{}});
  }
  // Puts a paragraph back at the end of the body, which Cur() and the next AddTable rely on.
  d_->body.push_back(std::move(after));
  d_->table = index;
  d_->row = 0;
  d_->col = 0;
  d_->cellSelected = false;
}

// Rows and columns count from 1. Outside a table, the last one added is meant. A position out of
// range changes nothing, not even an earlier selection.
void CmyWord::SelectCell(int row, int column) {
  if (d_->tables.empty()) return;
  const int index = d_->table >= 0 ? d_->table : static_cast<int>(d_->tables.size()) - 1;
  const Table& t = d_->tables[static_cast<size_t>(index)];
  if (row < 1 || column < 1 || row > t.rows || column > t.cols) return;
  // Selecting a cell of the last table brings the cursor back into it.
  d_->table = index;
  d_->row = row - 1;
  d_->col = column - 1;
  d_->cellSelected = true;
}

void CmyWord::WriteCell(int row, int column, const std::string& text) {
  // SelectCell leaves the flag as it was when the position is out of range. Clearing it first
  // makes the test below tell whether this call succeeded; otherwise the text could land in a cell
  // selected earlier.
  d_->cellSelected = false;
  SelectCell(row, column);
  if (d_->cellSelected) TypeText(text);
}

// Reformats the text already in the cell and keeps its bold, italic and underline. The face, size,
// colour and highlight also stay set for what is typed afterwards. The cell remains selected, so
// typing next replaces its content.
void CmyWord::FormatCell(int row, int column, const std::string& face, int size, int colour,
                         int highlight) {
  d_->cellSelected = false;
  SelectCell(row, column);
  Cell* cell = d_->cellSelected ? d_->CurCell() : nullptr;
  if (!cell) return;
  SetFont(face, size, colour);
  d_->font.highlight = highlight;
  for (Para& p : cell->paras) {
    for (Run& r : p.runs) {
      r.props.face = d_->font.face;
      r.props.halfPoints = d_->font.halfPoints;
      r.props.colour = colour;
      r.props.highlight = highlight;
    }
  }
}

// count matters only for being positive: any such move leaves the table at once, whatever the row.
void CmyWord::MoveDown(int /*unit*/, int count, int /*extend*/) {
  if (count <= 0 || d_->table < 0) return;
  d_->table = -1;  // out of the table, into the paragraph that follows it
  d_->cellSelected = false;
}

// Takes PNG, JPEG, GIF and BMP, told apart by their first bytes and not by the file name. The
// document is changed only after all checks have passed, so a false return leaves the text and
// selection as they were.
bool CmyWord::InsertPicture(const std::string& path) {
  std::string bytes;
  if (!pf::ReadWholeFile(path, bytes) || bytes.size() < 8) return false;
  PictureFile pic;
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  if (std::memcmp(b, "\x89PNG\r\n\x1a\n", 8) == 0) { pic.ext = "png"; pic.mime = "image/png"; }
  else if (b[0] == 0xFF && b[1] == 0xD8) { pic.ext = "jpeg"; pic.mime = "image/jpeg"; }
  else if (std::memcmp(b, "GIF8", 4) == 0) { pic.ext = "gif"; pic.mime = "image/gif"; }
  else if (b[0] == 'B' && b[1] == 'M') { pic.ext = "bmp"; pic.mime = "image/bmp"; }
  else return false;
  QImageReader reader(QString::fromStdString(path));
  const QSize size = reader.size();
  if (!size.isValid() || size.isEmpty()) return false;  // not a picture after all
  pic.width = size.width();
  pic.height = size.height();
  pic.bytes = std::move(bytes);
  d_->ClearSelection();
  d_->pictures.push_back(std::move(pic));
  d_->AddRun(Run::Picture, {}, static_cast<int>(d_->pictures.size()) - 1);
  return true;
}

// Collects the parts and zips them. The part names are repeated in the content types and
// relationships, so they must be changed together. Exceptions end here and become a false return
// with their message in err.
bool CmyWord::Build(std::string& bytes, std::string* err) const {
  try {
    std::vector<Part> parts;
    parts.push_back({"[Content_Types].xml", d_->ContentTypesXml()});
    parts.push_back({"_rels/.rels", kPackageRels});
    parts.push_back({"word/document.xml", d_->DocumentXml()});
    parts.push_back({"word/styles.xml", kStyles});
    parts.push_back({"word/_rels/document.xml.rels", d_->DocumentRelsXml()});
    for (size_t i = 0; i < d_->pictures.size(); ++i)
      parts.push_back({"word/media/image" + std::to_string(i + 1) + "." + d_->pictures[i].ext,
                       d_->pictures[i].bytes});
    return Zip(parts, bytes, err);
  } catch (const std::exception& e) {
    if (err) *err = e.what();
    return false;
  }
}

// The whole file is built in memory first, so a failed Build never touches what is at path.
bool CmyWord::SaveAs(const std::string& path, std::string* err) const {
  std::string bytes;
  if (!Build(bytes, err)) return false;
  return pf::WriteFileAtomic(path, bytes, err);
}

// Created on first use and returned by reference, so SetWordDocumentOpener can replace the one
// shared opener through it.
DocumentOpener& WordDocumentOpener() {
  static DocumentOpener opener = DefaultOpener();
  return opener;
}

// Returns the previous opener so that the caller can put it back later. An empty one brings the
// default back, so the stored opener can always be called.
DocumentOpener SetWordDocumentOpener(DocumentOpener opener) {
  DocumentOpener old = std::move(WordDocumentOpener());
  WordDocumentOpener() = opener ? std::move(opener) : DefaultOpener();
  return old;
}
