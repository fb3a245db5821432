// Layout and exports, checked with real readers: pdftotext for PDF, the
// zipped XML of xlsx and ODT files, Qt's image reader for PNG.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "platform/folders.h"
#include "platform/report/design.h"
#include "platform/report/report.h"
#include "report_test_util.h"
#include "converted_text.h"
#include "test_support.h"

using namespace rpt;
using namespace rpt::test;
namespace fs = std::filesystem;

namespace {

const char* const kHeaderText = "全国象棋公开赛 车马炮 黑方红方";

// A red picture of w × h pixels as PNG bytes.
std::string RedPng(int w, int h) {
  QImage red(w, h, QImage::Format_RGB32);
  red.fill(Qt::red);
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  return red.save(&buf, "PNG") ? bytes.toStdString() : std::string();
}

// A results sheet: a report header, columns troop / name / number / round /
// score, and a sink that posts `rows` records.
struct Sheet {
  Report r;
  std::shared_ptr<LambdaSink> sink = std::make_shared<LambdaSink>();
  struct Row {
    std::string troop, name;
    int number;
    std::string round;
    double score;
  };
  std::vector<Row> rows;

  Sheet() {
    App();
    Ref<Section> head = r.AddSection("ReportHeader1", Section::ReportHeader);
    Ref<Control> t = head->AddControl(Control::Text, "title");
    t->text = kHeaderText;
    t->width = 18;
    t->height = 1;
    t->fontSize = 14;
    Recordset& rs = *r.GetDetailGrid()->GetRecordset();
    rs.AddField("troop", kText);
    rs.AddField("name", kText);
    rs.AddField("number", kInteger);
    rs.AddField("round", kText);
    rs.AddField("score", kNumber)->SetFormat("0.0");
    DetailGrid& g = *r.GetDetailGrid();
    g.AddColumn("troop", "队名", "troop", 3);
    g.AddColumn("name", "姓名", "name", 3);
    g.AddColumn("number", "编号", "number", 2);
    g.AddColumn("round", "轮次", "round", 2);
    g.AddColumn("score", "得分", "score", 2);
    sink->fetch = [this] {
      Recordset& rs = *r.GetDetailGrid()->GetRecordset();
      for (const Row& row : rows) {
        rs.Append();
        r.FieldByName("troop")->SetAsString(row.troop);
        r.FieldByName("name")->SetAsString(row.name);
        r.FieldByName("number")->SetAsInteger(row.number);
        r.FieldByName("round")->SetAsString(row.round);
        r.FieldByName("score")->SetAsFloat(row.score);
        rs.Post();
      }
    };
    r.ConnectEvents(sink);
  }
  void mergeOn(const std::string& byField, const std::string& column) {
    Ref<Group> g = r.GetDetailGrid()->AddGroup();
    g->byField = byField;
    g->header.height = 0;
    g->footer.height = 0;
    g->header.spanColumn = column;
    g->header.spanFlag = 1;
    g->header.setting = 3;
  }
  // Two entrants of the same name in two teams, three rounds each.
  void twoEntrants() {
    for (int i = 1; i <= 3; ++i) rows.push_back({"红星队", "张三", 101, "第" + std::to_string(i) + "轮", 1.0 * i});
    for (int i = 1; i <= 3; ++i) rows.push_back({"黑马队", "张三", 102, "第" + std::to_string(i) + "轮", 0.5 * i});
  }
  void many(int n) {
    for (int i = 0; i < n; ++i) rows.push_back({"队" + std::to_string(i % 7), "选手" + std::to_string(i), 1000 + i, "R", 0.5 * i});
  }
  std::string exportTo(int kind, const std::string& name) {
    EXPECT_TRUE(r.ExportDirect(kind, name));
    return r.LastExportFiles().empty() ? std::string() : r.LastExportFiles().front();
  }
};

// Merged cells print once over their group's records; an inner group breaks
// where an outer one does (the same name in two teams prints twice).
TEST(Layout, MergeGroupsPrintEachValueOnce) {
  Sheet s;
  s.twoEntrants();
  s.mergeOn("troop", "troop");
  s.mergeOn("name", "name");
  s.mergeOn("number", "number");
  std::string text = PdfText(s.exportTo(kExportPdf, pf::JoinPath(pf::test::MakeTempDir("merge"), "merge")));
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(CountOf(text, "101"), 1u) << text;
  EXPECT_EQ(CountOf(text, "102"), 1u) << text;
  EXPECT_EQ(CountOf(text, "红星队"), 1u) << text;
  EXPECT_EQ(CountOf(text, "张三"), 2u) << text;
  EXPECT_EQ(CountOf(text, "第2轮"), 2u) << text;  // not merged
  EXPECT_EQ(CountOf(text, "1.5"), 1u) << text;   // score 1.5 of entrant 102

  // The spreadsheet and the document merge the same cells.
  const std::string dir = pf::test::MakeTempDir("merge-files");
  std::string sheet = ZipEntry(s.exportTo(kExportXlsx, pf::JoinPath(dir, "m")), "xl/worksheets/sheet1.xml");
  EXPECT_EQ(CountOf(sheet, "<v>101</v>"), 1u) << sheet;
  EXPECT_NE(sheet.find("<mergeCell ref=\"C3:C5\"/>"), std::string::npos) << sheet;
  std::string odt = ZipEntry(s.exportTo(kExportOdt, pf::JoinPath(dir, "m")), "content.xml");
  EXPECT_EQ(CountOf(odt, ">101<"), 1u) << odt;
  EXPECT_EQ(CountOf(odt, "张三"), 2u) << odt;
  EXPECT_GE(CountOf(odt, "table:number-rows-spanned=\"3\""), 4u) << odt;

  // Without the groups every record prints its own number.
  Sheet plain;
  plain.twoEntrants();
  text = PdfText(plain.exportTo(kExportPdf, pf::JoinPath(pf::test::MakeTempDir("plain"), "plain")));
  EXPECT_EQ(CountOf(text, "101"), 3u) << text;
  EXPECT_EQ(CountOf(text, "张三"), 6u) << text;
}

TEST(Layout, ColumnTitleGroupPrintsEachTitleOnce) {
  Sheet s;
  s.twoEntrants();
  DetailGrid& g = *s.r.GetDetailGrid();
  g.ColumnByName("round")->title = "Title1";
  g.ColumnByName("score")->title = "Title2";
  Ref<ColumnTitleGroup> t = g.AddTitleGroup("Title", "Title");
  t->AddColumn("round");
  t->AddColumn("score");
  std::string text = PdfText(s.exportTo(kExportPdf, pf::JoinPath(pf::test::MakeTempDir("titles"), "titles")));
  EXPECT_EQ(CountOf(text, "Title1"), 1u) << text;
  EXPECT_EQ(CountOf(text, "Title2"), 1u) << text;
  EXPECT_EQ(CountOf(text, "Title"), 3u) << text;
  EXPECT_EQ(CountOf(text, "姓名"), 1u) << text;
}

// Page columns print column sets side by side; records per page caps each set.
TEST(Layout, PageColumnsAndRecordsPerPage) {
  Sheet one;
  one.many(120);
  const int pagesOne = one.r.PageCount();
  ASSERT_GE(pagesOne, 3);

  Sheet two;
  two.many(120);
  two.r.GetDetailGrid()->pageColumns = 2;
  const int pagesTwo = two.r.PageCount();
  EXPECT_EQ(pagesTwo, (pagesOne + 1) / 2);
  std::string path = two.exportTo(kExportPdf, pf::JoinPath(pf::test::MakeTempDir("cols"), "cols"));
  std::string first = RunTool("pdftotext -f 1 -l 1 -layout '" + path + "' - 2>/dev/null");
  EXPECT_EQ(CountOf(first, "编号"), 2u) << first;
  // The second set begins with the record after the first set's last.
  EXPECT_NE(first.find("选手0 "), std::string::npos);

  // Landscape: the file's sheet is the turned paper.
  Sheet wide;
  wide.many(3);
  wide.r.Page().orientation = 2;
  std::string info = RunTool("pdfinfo '" + wide.exportTo(kExportPdf, pf::JoinPath(pf::test::MakeTempDir("wide"), "wide")) + "'");
  EXPECT_NE(info.find("842 x 595 pts"), std::string::npos) << info;

  Sheet capped;
  capped.many(25);
  capped.r.GetDetailGrid()->recordsPerPage = 10;
  EXPECT_EQ(capped.r.PageCount(), 3);

  // A shorter page length holds fewer rows.
  Sheet shortPages;
  shortPages.many(120);
  shortPages.r.Page().paperLength = 29.7 / 2;
  EXPECT_GT(shortPages.r.PageCount(), 2 * pagesOne - 1);
}

// A group header is never the last thing of a page: it moves to the next page
// with its first row (points cards: the entrant's name over its rounds).
TEST(Layout, GroupHeaderStaysWithItsFirstRow) {
  Sheet s;
  for (int card = 10; card < 28; ++card)
    for (int row = 1; row <= 9; ++row)
      s.rows.push_back({"卡" + std::to_string(card), "卡" + std::to_string(card) + "-行" + std::to_string(row), row,
                        "R", 0});
  s.r.GetDetailGrid()->RemoveColumn("troop");  // the card's name prints in its header only
  Ref<Group> g = s.r.GetDetailGrid()->AddGroup();
  g->byField = "troop";
  g->header.height = 1.3;
  Ref<Control> box = g->header.AddBox(Control::FieldBox, "troop");
  box->width = 6;
  box->height = 1.3;
  const std::string path = s.exportTo(kExportPdf, pf::JoinPath(pf::test::MakeTempDir("keep"), "keep"));
  const int pages = s.r.PageCount();
  ASSERT_GE(pages, 3);
  int headers = 0;
  for (int p = 1; p <= pages; ++p) {
    const std::string text =
        RunTool("pdftotext -f " + std::to_string(p) + " -l " + std::to_string(p) + " '" + path + "' - 2>/dev/null");
    ASSERT_FALSE(text.empty()) << "page " << p;
    for (int card = 10; card < 28; ++card) {
      const std::string header = "卡" + std::to_string(card) + "\n";
      if (text.find(header) == std::string::npos) continue;
      ++headers;
      EXPECT_NE(text.find("卡" + std::to_string(card) + "-行1"), std::string::npos) << "page " << p << "\n" << text;
    }
  }
  EXPECT_EQ(headers, 18);
}

// Rows whose merged cells join are one entrant's lines (a pair's two members
// under one number): a page never ends between them, while a run longer
// than a page still breaks and loses no row.
TEST(Layout, MergedRowsStayOnOnePage) {
  struct Case {
    int entrants, rowsEach;
    bool together;  // a run that fits a page is never split
  };
  for (const Case c : {Case{70, 2, true}, Case{30, 3, true}, Case{2, 60, false}, Case{46, 1, true}}) {
    SCOPED_TRACE(c.rowsEach);
    Sheet s;
    for (int e = 0; e < c.entrants; ++e)
      for (int row = 1; row <= c.rowsEach; ++row)
        s.rows.push_back({"队", "员" + std::to_string(100 + e) + "-" + std::to_string(row) + "号", 500 + e, "R", 0});
    s.mergeOn("number", "number");
    Ref<Section> foot = s.r.AddSection("ReportFooter1", Section::ReportFooter);
    foot->AddControl(Control::Text, "sign")->text = "裁判长签字:";
    const std::string dir = pf::test::MakeTempDir("runs");
    const std::string pdf = s.exportTo(kExportPdf, pf::JoinPath(dir, "runs"));
    const int pages = s.r.PageCount();
    ASSERT_GE(pages, 2);
    // The word processor's pages of the ODT break where the printed ones do:
    // a run stays whole with its merged number, and the signatures stand
    // under rows, never alone.
    std::vector<std::string> files = {pdf};
    const std::string odt = s.exportTo(kExportOdt, pf::JoinPath(dir, "runs"));
    if (pf::test::HaveSoffice()) files.push_back(pf::test::ConvertedPdf(odt));
    for (const std::string& path : files) {
      SCOPED_TRACE(path);
      ASSERT_FALSE(path.empty());
      EXPECT_EQ(pf::test::PdfPages(path), pages);
      std::map<std::string, std::set<int>> pagesOf;  // entrant -> pages its rows print on
      int rowsSeen = 0, footerPage = 0;
      std::vector<int> rowsOn(static_cast<size_t>(pages) + 1, 0);
      for (int p = 1; p <= pages; ++p) {
        // A word processor's PDF reads with blanks between characters and
        // digits: they go.
        std::string text = PdfText(path, false, p);
        text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
        if (text.find("裁判长签字:") != std::string::npos) footerPage = p;
        for (int e = 0; e < c.entrants; ++e) {
          bool here = false;
          for (int row = 1; row <= c.rowsEach; ++row)
            if (text.find("员" + std::to_string(100 + e) + "-" + std::to_string(row) + "号") != std::string::npos) {
              pagesOf[std::to_string(e)].insert(p);
              ++rowsSeen;
              ++rowsOn[static_cast<size_t>(p)];
              here = true;
            }
          // The merged number stands on every page its rows are on.
          if (here && c.together) {
            EXPECT_NE(text.find(std::to_string(500 + e)), std::string::npos) << p << " " << e;
          }
        }
      }
      EXPECT_EQ(rowsSeen, c.entrants * c.rowsEach);
      int split = 0;
      for (const auto& [entrant, on] : pagesOf) split += on.size() > 1 ? 1 : 0;
      EXPECT_EQ(split > 0, !c.together) << split;
      ASSERT_GT(footerPage, 0);
      EXPECT_GT(rowsOn[static_cast<size_t>(footerPage)], 0) << "the signatures alone on page " << footerPage;
    }
  }
}

// How a text fits its box is measured once for the whole document, yet each
// box keeps its own fit: a name that fits the wide name column prints there
// in full size on every row of every page, and the same name in a narrow
// column beside it, on the same rows, shrinks or wraps there.
TEST(Export, ARepeatedTextFitsEachBoxItShowsIn) {
  Sheet s;
  const std::string name = "欧阳东方明亮";
  for (int i = 0; i < 120; ++i) s.rows.push_back({"队", name, i + 1, "R", 0});
  s.r.GetDetailGrid()->AddColumn("narrow", "窄", "name", 1);
  const std::string path = s.exportTo(kExportPdf, pf::JoinPath(pf::test::MakeTempDir("fits"), "fits"));
  ASSERT_GE(s.r.PageCount(), 3);
  const std::string html = RunTool("pdftotext -bbox '" + path + "' - 2>/dev/null");
  // The heights of the words that are the whole name.
  std::vector<double> heights;
  const std::string tail = "\">" + name + "</word>";
  for (size_t at = html.find(tail); at != std::string::npos; at = html.find(tail, at + 1)) {
    const size_t word = html.rfind("<word", at);
    ASSERT_NE(word, std::string::npos);
    const std::string attrs = html.substr(word, at - word);
    auto value = [&](const char* key) {
      const size_t k = attrs.find(std::string(key) + "=\"");
      return k == std::string::npos ? -1.0 : std::stod(attrs.substr(k + std::string(key).size() + 2));
    };
    heights.push_back(value("yMax") - value("yMin"));
  }
  ASSERT_FALSE(heights.empty());
  const double full = *std::max_element(heights.begin(), heights.end());
  const auto fullSize = std::count_if(heights.begin(), heights.end(), [&](double h) { return h > full - 0.5; });
  EXPECT_EQ(fullSize, 120) << "of " << heights.size() << " words of the whole name";
}

// A sink hides the report header for the spreadsheet at export-begin and
// shows it again at export-end: the spreadsheet lacks it, the PDF has it.
TEST(Export, HeaderHiddenForSpreadsheetOnly) {
  Sheet s;
  s.twoEntrants();
  s.mergeOn("number", "number");
  s.sink->begin = [&](ExportOption& o) {
    if (o.kind == kExportXlsx) s.r.SectionByName("ReportHeader1")->SetVisible(false);
  };
  s.sink->end = [&](ExportOption&) { s.r.SectionByName("ReportHeader1")->SetVisible(true); };
  const std::string dir = pf::test::MakeTempDir("hdr");
  std::string xlsx = s.exportTo(kExportXlsx, pf::JoinPath(dir, "成绩表"));
  EXPECT_EQ(xlsx, pf::JoinPath(dir, "成绩表.xlsx"));
  std::string strings = ZipEntry(xlsx, "xl/sharedStrings.xml");
  std::string sheet = ZipEntry(xlsx, "xl/worksheets/sheet1.xml");
  ASSERT_FALSE(sheet.empty());
  EXPECT_EQ(strings.find("全国象棋公开赛"), std::string::npos);
  EXPECT_NE(strings.find("张三"), std::string::npos);
  EXPECT_EQ(CountOf(sheet, "<v>101</v>"), 1u) << sheet;  // merged, written once
  EXPECT_GE(CountOf(sheet, "<mergeCell "), 2u);
  EXPECT_TRUE(s.r.SectionByName("ReportHeader1")->Visible());

  const std::string pdfFile = s.exportTo(kExportPdf, pf::JoinPath(dir, "成绩表"));
  std::string pdf = PdfText(pdfFile);
  EXPECT_NE(pdf.find(kHeaderText), std::string::npos) << pdf;  // right CJK characters, not look-alikes
  std::string fonts = RunTool("pdffonts '" + pdfFile + "'");
  EXPECT_NE(fonts.find("WenQuanYi"), std::string::npos) << fonts;
  EXPECT_EQ(s.sink->log, "1 2 50 51 50 51 ");
  EXPECT_TRUE(s.r.SectionByName("ReportHeader1")->Visible());
}

// Every kind writes under the name the export-begin handler set, with the
// kind's extension added once.
TEST(Export, EachKindWritesUnderTheNameSetAtBegin) {
  struct Case {
    int kind;
    const char* ext;
  } cases[] = {{kExportXlsx, ".xlsx"}, {kExportOdt, ".odt"}, {kExportPdf, ".pdf"}, {kExportPng, ".png"}};
  const std::string dir = pf::test::MakeTempDir("kinds");
  for (const Case& c : cases) {
    Sheet s;
    s.twoEntrants();
    const std::string chosen = pf::JoinPath(dir, std::string("名单-") + std::to_string(c.kind));
    s.sink->begin = [&](ExportOption& o) {
      EXPECT_EQ(o.kind, c.kind);
      EXPECT_EQ(o.fileName, pf::JoinPath(dir, "proposed"));
      o.fileName = chosen;
      o.pdfOptions["embed"] = 1;
    };
    ASSERT_TRUE(s.r.ExportDirect(c.kind, pf::JoinPath(dir, "proposed"))) << c.kind;
    const std::string file = chosen + c.ext;
    ASSERT_EQ(s.r.LastExportFiles(), std::vector<std::string>{file});
    EXPECT_FALSE(pf::FileExists(pf::JoinPath(dir, std::string("proposed") + c.ext)));
    switch (c.kind) {
      case kExportXlsx: EXPECT_NE(ZipEntry(file, "xl/sharedStrings.xml").find("黑马队"), std::string::npos); break;
      case kExportOdt: {
        std::string content = ZipEntry(file, "content.xml");
        EXPECT_NE(content.find("黑马队"), std::string::npos);
        EXPECT_NE(content.find("全国象棋公开赛"), std::string::npos);
        break;
      }
      case kExportPdf: EXPECT_NE(PdfText(file).find("黑马队"), std::string::npos); break;
      case kExportPng: {
        QImage img(QString::fromStdString(file));
        ASSERT_FALSE(img.isNull());
        EXPECT_NEAR(img.width(), 21.0 / 2.54 * 150, 2);
        EXPECT_NEAR(img.height(), 29.7 / 2.54 * 150, 2);
        break;
      }
    }
    // A name that carries the extension already keeps just that one.
    s.sink->begin = [&](ExportOption& o) { o.fileName = file; };
    ASSERT_TRUE(s.r.ExportDirect(c.kind, "")) << c.kind;
    EXPECT_EQ(s.r.LastExportFiles(), std::vector<std::string>{file});
  }
  EXPECT_THROW(Sheet().r.ExportDirect(3, pf::JoinPath(dir, "x")), ReportError);
}

TEST(Export, PngWritesOneFilePerPage) {
  Sheet s;
  s.many(80);
  const int pages = s.r.PageCount();
  ASSERT_GE(pages, 2);
  const std::string base = pf::JoinPath(pf::test::MakeTempDir("png"), "cards");
  ASSERT_TRUE(s.r.ExportDirect(kExportPng, base + ".png"));
  ASSERT_EQ(s.r.LastExportFiles().size(), static_cast<size_t>(pages));
  EXPECT_EQ(s.r.LastExportFiles()[0], base + ".png");
  EXPECT_EQ(s.r.LastExportFiles()[1], base + "-2.png");
  for (const auto& f : s.r.LastExportFiles()) EXPECT_FALSE(QImage(QString::fromStdString(f)).isNull()) << f;
}

// A file that cannot be written: a message names it, the export-end handler
// still runs, and an earlier file of that name stays as it was.
TEST(Export, UnwritableTargetIsReportedAndKeepsEndEvent) {
  Sheet s;
  s.twoEntrants();
  s.sink->begin = [&](ExportOption&) { s.r.SectionByName("ReportHeader1")->SetVisible(false); };
  s.sink->end = [&](ExportOption&) { s.r.SectionByName("ReportHeader1")->SetVisible(true); };
  const std::string missing = pf::JoinPath(pf::test::MakeTempDir("nodir"), "absent/表");
  EXPECT_FALSE(s.r.ExportDirect(kExportPdf, missing));
  ASSERT_EQ(pf::test::Ui()->Count(), 1u);
  EXPECT_NE(pf::test::Ui()->LastText().find("absent/表.pdf"), std::string::npos) << pf::test::Ui()->LastText();
  EXPECT_EQ(s.sink->log, "1 2 50 51 ");
  EXPECT_TRUE(s.r.SectionByName("ReportHeader1")->Visible());

  // No name at all (the handler cleared it): a message, nothing written.
  pf::test::Ui()->Clear();
  s.sink->begin = [](ExportOption& o) { o.fileName.clear(); };
  EXPECT_FALSE(s.r.ExportDirect(kExportXlsx, "x"));
  EXPECT_EQ(pf::test::Ui()->Count(), 1u);
}

// Boxes of a report header: parameter, field, text with references, QR.
TEST(Layout, HeaderBoxesShowParametersFieldsAndQr) {
  Sheet s;
  s.twoEntrants();
  s.r.AddParameter("组别", kText)->SetAsString("男子甲组");
  Ref<Section> head = s.r.SectionByName("ReportHeader1");
  head->height = 5;
  Ref<Control> group = head->AddControl(Control::ParameterBox, "group");
  group->dataName = "组别";
  group->top = 1.2;
  group->width = 6;
  Ref<Control> first = head->AddControl(Control::FieldBox, "first");
  first->dataName = "troop";
  first->top = 2;
  Ref<Control> note = head->AddControl(Control::Text, "note");
  note->text = "组别:[#组别#]";
  note->top = 2.8;
  note->width = 8;
  Ref<Control> qr = head->AddControl(Control::QrBox, "qr");
  qr->text = "https://example.org/[#组别#]";
  qr->left = 14;
  qr->top = 1;
  qr->width = qr->height = 3;
  const std::string dir = pf::test::MakeTempDir("boxes");
  std::string text = PdfText(s.exportTo(kExportPdf, pf::JoinPath(dir, "boxes")));
  EXPECT_NE(text.find("男子甲组"), std::string::npos) << text;
  EXPECT_NE(text.find("组别:男子甲组"), std::string::npos) << text;
  EXPECT_EQ(CountOf(text, "红星队"), 4u) << text;  // the field box and three rows

  // The QR box draws dark modules inside its square; hiding it leaves white.
  auto darkIn = [&](const std::string& png) {
    QImage img(QString::fromStdString(png));
    const double k = 150 / 2.54;
    int dark = 0;
    for (int y = static_cast<int>((1.5 + 1) * k); y < static_cast<int>((1.5 + 4) * k); y += 3)
      for (int x = static_cast<int>((1.5 + 14) * k); x < static_cast<int>((1.5 + 17) * k); x += 3)
        if (qGray(img.pixel(x, y)) < 100) ++dark;
    return dark;
  };
  EXPECT_GT(darkIn(s.exportTo(kExportPng, pf::JoinPath(dir, "qr"))), 50);
  qr->SetVisible(false);
  EXPECT_EQ(darkIn(s.exportTo(kExportPng, pf::JoinPath(dir, "noqr"))), 0);
}

// Pictures: a header box showing an entry of the picture list (the logo)
// and a column whose field holds picture bytes.
TEST(Layout, PicturesFromTheListAndFromFields) {
  const std::string png = RedPng(16, 16);
  ASSERT_FALSE(png.empty());

  Sheet s;
  s.r.AddPictureFromBytes(png);
  Ref<Section> head = s.r.SectionByName("ReportHeader1");
  head->height = 4;
  Ref<Control> logo = head->AddControl(Control::Picture, "logo");
  logo->pictureIndex = 0;
  logo->left = 15;
  logo->top = 1;
  logo->width = logo->height = 2;
  Ref<Field> photo = s.r.GetDetailGrid()->GetRecordset()->AddField("photo", kText);
  s.r.GetDetailGrid()->AddColumn("photo", "照片", "photo", 2);
  s.r.GetDetailGrid()->contentSection.height = 1.5;
  bool withPhoto = true;
  s.sink->fetch = [&] {
    Recordset& rs = *s.r.GetDetailGrid()->GetRecordset();
    rs.Append();
    s.r.FieldByName("name")->SetAsString("张三");
    if (withPhoto) photo->SetAsPicture(png);
    rs.Post();
  };
  // Red pixels above and below the top of the grid (header / rows).
  auto reds = [&](const std::string& file) {
    QImage img(QString::fromStdString(file));
    const int split = static_cast<int>((1.5 + 4) / 2.54 * 150);
    std::pair<int, int> n{0, 0};
    for (int y = 0; y < img.height(); y += 2)
      for (int x = 0; x < img.width(); x += 2) {
        QRgb p = img.pixel(x, y);
        if (qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60) ++(y < split ? n.first : n.second);
      }
    return n;
  };
  const std::string dir = pf::test::MakeTempDir("pictures");
  auto both = reds(s.exportTo(kExportPng, pf::JoinPath(dir, "both")));
  EXPECT_GT(both.first, 100);
  EXPECT_GT(both.second, 100);
  const std::string xlsx = s.exportTo(kExportXlsx, pf::JoinPath(dir, "both"));
  EXPECT_EQ(CountOf(ZipEntry(xlsx, "xl/drawings/drawing1.xml"), "<xdr:pic>"), 2u);
  logo->SetVisible(false);
  withPhoto = false;
  s.r.Generate();
  auto none = reds(s.exportTo(kExportPng, pf::JoinPath(dir, "none")));
  EXPECT_EQ(none, std::make_pair(0, 0));
  EXPECT_TRUE(ZipEntry(s.exportTo(kExportXlsx, pf::JoinPath(dir, "none")), "xl/drawings/drawing1.xml").empty());
  // A picture index past the end of the list draws nothing and fails nothing.
  logo->SetVisible(true);
  logo->pictureIndex = 5;
  EXPECT_EQ(reds(s.exportTo(kExportPng, pf::JoinPath(dir, "past"))).first, 0);
}

// Group bands with boxes print as rows of their own in every kind; a merged
// cell does not reach over a band row.
TEST(Layout, GroupBandsInEveryKind) {
  Sheet s;
  s.rows = {{"红星队", "张三", 101, "第1轮", 1}, {"红星队", "张三", 101, "第2轮", 2}, {"红星队", "李四", 102, "第1轮", 0.5},
            {"黑马队", "王五", 103, "第1轮", 1}};
  s.mergeOn("troop", "troop");
  Ref<Group> byNumber = s.r.GetDetailGrid()->AddGroup("entrant");
  byNumber->byField = "number";
  byNumber->header.height = 0.7;
  byNumber->header.AddBox(Control::Text, "选手:")->width = 2;
  Ref<Control> who = byNumber->header.AddBox(Control::FieldBox, "name");
  who->left = 2;
  byNumber->footer.height = 0.6;
  byNumber->footer.AddBox(Control::Text, "小计");
  const std::string dir = pf::test::MakeTempDir("bands");

  std::string pdf = PdfText(s.exportTo(kExportPdf, pf::JoinPath(dir, "b")));
  EXPECT_EQ(CountOf(pdf, "选手:"), 3u) << pdf;
  EXPECT_EQ(CountOf(pdf, "小计"), 3u) << pdf;
  EXPECT_EQ(CountOf(pdf, "张三"), 3u) << pdf;  // the band and two rows

  std::string xlsx = s.exportTo(kExportXlsx, pf::JoinPath(dir, "b"));
  std::string strings = ZipEntry(xlsx, "xl/sharedStrings.xml");
  EXPECT_NE(strings.find("选手:  张三"), std::string::npos) << strings;
  EXPECT_NE(strings.find("选手:  王五"), std::string::npos) << strings;
  std::string sheet = ZipEntry(xlsx, "xl/worksheets/sheet1.xml");
  // Rows: header 1, titles 2, band 3, records 4-5, footer 6, band 7,
  // record 8, footer 9, ...: the team's cells merge over 4-5 only.
  EXPECT_NE(sheet.find("<mergeCell ref=\"A4:A5\"/>"), std::string::npos) << sheet;
  EXPECT_EQ(sheet.find("A4:A8"), std::string::npos) << sheet;
  EXPECT_NE(sheet.find("<mergeCell ref=\"A3:E3\"/>"), std::string::npos) << sheet;

  std::string odt = ZipEntry(s.exportTo(kExportOdt, pf::JoinPath(dir, "b")), "content.xml");
  EXPECT_EQ(CountOf(odt, "小计"), 3u) << odt;
  EXPECT_EQ(CountOf(odt, "选手:"), 3u) << odt;
  EXPECT_EQ(CountOf(odt, "李四"), 2u) << odt;  // the band and its row
}

// Page header and footer print on every page; page references count the
// pages. The spreadsheet has no pages and leaves them out.
TEST(Layout, PageHeaderAndFooterWithPageNumbers) {
  Sheet s;
  s.many(100);
  Ref<Section> top = s.r.AddSection("PageHeader1", Section::PageHeader);
  top->height = 0.8;
  top->AddControl(Control::Text, "running")->text = "象棋公开赛名单";
  Ref<Section> bottom = s.r.AddSection("PageFooter1", Section::PageFooter);
  bottom->height = 0.8;
  Ref<Control> n = bottom->AddControl(Control::Text, "n");
  n->text = "第[#PageNumber#]页 共[#PageCount#]页";
  n->width = 6;
  s.r.SectionByName("ReportHeader1")->AddControl(Control::Text, "pages")->text = "共[#PageCount#]页";
  const int pages = s.r.PageCount();
  ASSERT_GE(pages, 3);
  const std::string dir = pf::test::MakeTempDir("pagerefs");
  std::string pdf = PdfText(s.exportTo(kExportPdf, pf::JoinPath(dir, "p")));
  EXPECT_EQ(CountOf(pdf, "象棋公开赛名单"), static_cast<size_t>(pages));
  for (int i = 1; i <= pages; ++i) {
    std::string want = "第" + std::to_string(i) + "页 共" + std::to_string(pages) + "页";
    EXPECT_EQ(CountOf(pdf, want), 1u) << want << "\n" << pdf;
  }
  EXPECT_EQ(CountOf(pdf, "[#"), 0u);
  std::string strings = ZipEntry(s.exportTo(kExportXlsx, pf::JoinPath(dir, "p")), "xl/sharedStrings.xml");
  EXPECT_EQ(CountOf(strings, "[#"), 0u) << strings;
  EXPECT_NE(strings.find(">共页<"), std::string::npos) << strings;
  EXPECT_EQ(strings.find("象棋公开赛名单"), std::string::npos);
}

}  // namespace

namespace {

// "Page size: 841.89 x 595.28 pts (A4)" of pdfinfo as width and height.
std::pair<double, double> PdfPageSize(const std::string& pdf) {
  const std::string info = RunTool("pdfinfo '" + pdf + "' 2>/dev/null");
  const size_t at = info.find("Page size:");
  if (at == std::string::npos) return {0, 0};
  double w = 0, h = 0;
  std::sscanf(info.c_str() + at, "Page size: %lf x %lf", &w, &h);
  return {w, h};
}

int PdfPages(const std::string& pdf) {
  const std::string info = RunTool("pdfinfo '" + pdf + "' 2>/dev/null");
  const size_t at = info.find("Pages:");
  return at == std::string::npos ? 0 : std::atoi(info.c_str() + at + 6);
}

}  // namespace

// The document carries the paper, its orientation and margins and every band,
// and a word processor lays the table out with the printed column widths:
// a record reads on one line, the page header and footer repeat on every
// page, and the report header and footer are there once.
TEST(Export, OdtKeepsPageSetupAndBandsInAWordProcessor) {
  struct Case {
    int orientation;
    bool landscape;
  } cases[] = {{2, true}, {1, false}};
  const std::string dir = pf::test::MakeTempDir("odt-pages");
  for (const Case& c : cases) {
    Sheet s;
    s.many(70);
    s.r.Page().orientation = c.orientation;
    s.r.Page().leftMargin = 2.0;
    // Wider than either paper: the document narrows the columns to the page,
    // as the printed sheet does.
    DetailGrid& g = *s.r.GetDetailGrid();
    g.ColumnByName("name")->width = 12;
    Ref<Section> top = s.r.AddSection("PageHeader1", Section::PageHeader);
    top->AddControl(Control::Text, "running")->text = "象棋公开赛名单";
    // A logo beside the running title, 2 × 1 cm.
    s.r.AddPictureFromBytes(RedPng(40, 20));
    Ref<Control> logo = top->AddControl(Control::Picture, "logo");
    logo->pictureIndex = 0;
    logo->width = 3;
    logo->height = 1;
    Ref<Section> bottom = s.r.AddSection("PageFooter1", Section::PageFooter);
    Ref<Control> n = bottom->AddControl(Control::Text, "n");
    n->text = "第[#PageNumber#]页";
    n->align = kAlignRight;
    s.r.AddSection("ReportFooter1", Section::ReportFooter)->AddControl(Control::Text, "sign")->text = "裁判长签字:";
    const std::string odt = s.exportTo(kExportOdt, pf::JoinPath(dir, c.landscape ? "wide" : "tall"));

    const std::string styles = ZipEntry(odt, "styles.xml");
    EXPECT_NE(styles.find(c.landscape ? "fo:page-width=\"29.700cm\" fo:page-height=\"21.000cm\""
                                      : "fo:page-width=\"21.000cm\" fo:page-height=\"29.700cm\""),
              std::string::npos)
        << styles;
    EXPECT_NE(styles.find(c.landscape ? "style:print-orientation=\"landscape\"" : "style:print-orientation=\"portrait\""),
              std::string::npos);
    EXPECT_NE(styles.find("fo:margin-left=\"2.000cm\""), std::string::npos) << styles;
    EXPECT_NE(styles.find("svg:width=\"2.000cm\" svg:height=\"1.000cm\""), std::string::npos) << styles;
    EXPECT_FALSE(ZipEntry(odt, "Pictures/p1.png").empty());
    EXPECT_NE(ZipEntry(odt, "META-INF/manifest.xml").find("Pictures/p1.png"), std::string::npos);
    const std::string content = ZipEntry(odt, "content.xml");
    // A table a page, as printed, each with the five columns.
    const size_t tables = CountOf(content, "<table:table ");
    EXPECT_GE(tables, 2u);
    EXPECT_EQ(CountOf(content, "<table:table-column "), 5u * tables);
    EXPECT_EQ(CountOf(content, "全国象棋公开赛"), 1u);
    EXPECT_EQ(CountOf(content, "裁判长签字:"), 1u);

    if (!pf::test::HaveSoffice()) continue;
    const std::string pdf = pf::test::ConvertedPdf(odt);
    ASSERT_FALSE(pdf.empty()) << "LibreOffice did not read " << odt;
    const auto [w, h] = PdfPageSize(pdf);
    EXPECT_NEAR(w, c.landscape ? 841.9 : 595.3, 2) << c.landscape;
    EXPECT_NEAR(h, c.landscape ? 595.3 : 841.9, 2) << c.landscape;
    const int pages = PdfPages(pdf);
    EXPECT_GE(pages, 2);
    const std::string laid = PdfText(pdf, true);
    // Each record's team, name and number on one line: no column is a
    // character wide.
    for (int i : {0, 33, 69}) {
      const std::string number = std::to_string(1000 + i);
      const size_t at = laid.find(" " + number + " ");
      ASSERT_NE(at, std::string::npos) << number << "\n" << laid;
      const size_t eol = laid.find('\n', at);
      const size_t bol = laid.rfind('\n', at);
      const std::string line = laid.substr(bol + 1, eol - bol - 1);
      // pdftotext sets a blank between the characters and the digits.
      EXPECT_NE(line.find("选手 " + std::to_string(i) + " "), std::string::npos) << line;
      EXPECT_NE(line.find("队" + std::to_string(i % 7)), std::string::npos) << line;
    }
    EXPECT_EQ(CountOf(laid, "象棋公开赛名单"), static_cast<size_t>(pages)) << laid;
    // The logo on every page: pdfimages lists one image a page under its
    // two heading lines.
    const std::string images = RunTool("pdfimages -list '" + pdf + "' 2>/dev/null");
    EXPECT_EQ(std::count(images.begin(), images.end(), '\n'), pages + 2) << images;
    EXPECT_NE(laid.find("第" + std::to_string(pages) + "页"), std::string::npos) << laid;
    EXPECT_EQ(CountOf(laid, "裁判长签字:"), 1u);
    // The column titles repeat at the top of every page.
    EXPECT_EQ(CountOf(laid, "姓名"), static_cast<size_t>(pages)) << laid;
  }
}

// A table narrower than the paper sits in its middle. A report footer (the
// signatures) never stands alone on a last sheet: a short table a few rows
// too long closes its rows up a little to keep it, and where that is not
// enough the last rows go over with it. A table that fits keeps the
// template's rows, and so does a long one: a sheet saved among seven is not
// worth closing up every row.
TEST(Layout, FooterStaysWithTheLastRowsAndTablesFitThePaper) {
  struct Case {
    int rows;
    double footer;
    int pages;
    double lastPageRowsHeight;  // 0: not checked (closed up)
  } cases[] = {{10, 1.0, 1, 10 * 0.6}, {83, 1.0, 2, 0}, {40, 6.0, 2, 2 * 0.6}, {258, 1.0, 7, 3 * 0.6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    Sheet s;
    s.many(c.rows);
    Ref<Section> foot = s.r.AddSection("ReportFooter1", Section::ReportFooter);
    foot->height = c.footer;
    foot->AddControl(Control::Text, "sign")->text = "裁判长签字:";
    ASSERT_EQ(LaidOutPageCount(s.r), c.pages);
    const DesignPage first = DesignPageOf(s.r, 0);
    const DesignPage last = DesignPageOf(s.r, c.pages - 1);
    // Columns 3+3+2+2+2 cm in the 18 cm between the margins.
    ASSERT_FALSE(first.columns.empty());
    EXPECT_NEAR(first.columns.front().title.x, 1.5 + 3.0, 1e-6);
    EXPECT_NEAR(first.columns.back().title.x + first.columns.back().title.w, 21 - 1.5 - 3.0, 1e-6);
    // The footer's band is on the last page, below rows of that page.
    bool footerOnLast = false;
    for (const DesignBand& b : last.bands)
      footerOnLast |= s.r.Sections()[b.section]->kind == Section::ReportFooter;
    EXPECT_TRUE(footerOnLast);
    ASSERT_FALSE(last.columns.empty());
    EXPECT_GT(last.columns.front().content.h, 0.5);
    if (c.lastPageRowsHeight > 0) {
      EXPECT_NEAR(last.columns.front().content.h, c.lastPageRowsHeight, 1e-6);
    }
    // Every record is printed once.
    const std::string text = PdfText(s.exportTo(kExportPdf, pf::JoinPath(pf::test::MakeTempDir("tail"), "t")));
    EXPECT_EQ(CountOf(text, "选手"), static_cast<size_t>(c.rows));
    EXPECT_EQ(CountOf(text, "裁判长签字:"), 1u);
  }
}

// Column sets side by side share out the rows of the last page, so that they
// end level and the signatures fit below them on that page.
TEST(Layout, ColumnSetsOfTheLastPageEndLevelAboveTheFooter) {
  struct Case {
    int rows;
    int pages;
    int firstSetRows, secondSetRows;  // on the last page
  } cases[] = {{32, 1, 16, 16}, {33, 1, 17, 16}, {100, 2, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    Sheet s;
    s.many(c.rows);
    s.r.GetDetailGrid()->pageColumns = 2;
    Ref<Section> foot = s.r.AddSection("ReportFooter1", Section::ReportFooter);
    foot->height = 1.0;
    foot->AddControl(Control::Text, "sign")->text = "裁判长签字:";
    ASSERT_EQ(LaidOutPageCount(s.r), c.pages);
    const DesignPage last = DesignPageOf(s.r, c.pages - 1);
    ASSERT_EQ(last.columns.size(), 10u);  // five columns in each of two sets
    if (c.firstSetRows > 0) {
      EXPECT_NEAR(last.columns[0].content.h, c.firstSetRows * 0.6, 1e-6);
      EXPECT_NEAR(last.columns[5].content.h, c.secondSetRows * 0.6, 1e-6);
    } else {
      EXPECT_NEAR(last.columns[0].content.h, last.columns[5].content.h, 0.6 + 1e-6);
    }
    bool footerOnLast = false;
    for (const DesignBand& b : last.bands)
      footerOnLast |= s.r.Sections()[b.section]->kind == Section::ReportFooter;
    EXPECT_TRUE(footerOnLast);
    const std::string text = PdfText(s.exportTo(kExportPdf, pf::JoinPath(pf::test::MakeTempDir("sets"), "s")));
    EXPECT_EQ(CountOf(text, "选手"), static_cast<size_t>(c.rows));
  }
}

namespace {

// Where pdftotext's bounding boxes put the first word holding `word`: its
// left edge in points, or -1.
double WordLeft(const std::string& pdf, const std::string& word) {
  const std::string boxes = RunTool("pdftotext -bbox '" + pdf + "' - 2>/dev/null");
  const size_t at = boxes.find(">" + word);
  if (at == std::string::npos) return -1;
  const size_t tag = boxes.rfind("<word", at);
  const size_t x = boxes.find("xMin=\"", tag);
  return x == std::string::npos || x > at ? -1 : std::atof(boxes.c_str() + x + 6);
}

}  // namespace

// The signatures stand under a narrow table in the middle of the page, not
// at the margin; under a table as wide as the page they stay at the margin.
TEST(Layout, FooterStandsUnderANarrowCentredTable) {
  struct Case {
    double nameWidth;  // the name column; the others are 3+2+2+2 cm
    bool narrow;
  } cases[] = {{1.0, true}, {9.0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nameWidth);
    Sheet s;
    s.many(5);
    s.r.GetDetailGrid()->ColumnByName("name")->width = c.nameWidth;
    Ref<Section> foot = s.r.AddSection("ReportFooter1", Section::ReportFooter);
    Ref<Control> sign = foot->AddControl(Control::Text, "sign");
    sign->text = "裁判长签字:";
    sign->width = 18;
    const std::string dir = pf::test::MakeTempDir("narrow");
    std::vector<std::string> files = {s.exportTo(kExportPdf, pf::JoinPath(dir, "n"))};
    // The word processor's page of the ODT shows it the same.
    const std::string odt = s.exportTo(kExportOdt, pf::JoinPath(dir, "n"));
    if (pf::test::HaveSoffice()) files.push_back(pf::test::ConvertedPdf(odt));
    for (const std::string& pdf : files) {
      SCOPED_TRACE(pdf);
      const double table = WordLeft(pdf, "队名"), footer = WordLeft(pdf, "裁判长签字:");
      ASSERT_GT(table, 0);
      ASSERT_GT(footer, 0);
      const double margin = 1.5 / 2.54 * 72;
      const double inset = (18 - (c.nameWidth + 9)) / 2 / 2.54 * 72;  // where the table begins
      // The table's first title sits a little inside its cell; the footer's
      // text begins within that much of the table's left edge.
      EXPECT_NEAR(footer, margin + (c.narrow ? inset : 0), 6) << table;
      EXPECT_LT(footer, table + 1);
    }
  }
}

// Numbers reach the spreadsheet as the sheet prints them: a sum carrying
// binary noise (0.7 + 0.1 is 0.7999999999999999) is written 0.8, with the
// column's format or not.
TEST(Export, SpreadsheetNumbersCarryNoBinaryNoise) {
  volatile double seven = 0.7, tenth = 0.1, share = 4.35;
  struct Case {
    double value;
    const char* written;
  } cases[] = {{seven + tenth, "<v>0.8</v>"},
               {share * 100, "<v>435</v>"},
               {2.5, "<v>2.5</v>"},
               // Single-precision values handed on as doubles (a rating
               // table's share, a tie-break worked from points): written at
               // their own precision.
               {static_cast<double>(-0.51f), "<v>-0.51</v>"},
               {static_cast<double>(8.4f), "<v>8.4</v>"},
               {static_cast<double>(1523.7f), "<v>1523.7</v>"},
               // Decimals a double cannot hold exactly: the writer's 16 digits
               // would read 8.449999999999999.
               {8.45, "<v>8.45</v>"},
               {9.22, "<v>9.22</v>"},
               {seven * 3, "<v>2.1</v>"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    Sheet s;
    s.r.GetDetailGrid()->GetRecordset()->AddField("plain", kNumber);
    s.r.GetDetailGrid()->AddColumn("plain", "积分", "plain", 2);
    s.sink->fetch = [&s, c] {
      Recordset& rs = *s.r.GetDetailGrid()->GetRecordset();
      rs.Append();
      s.r.FieldByName("name")->SetAsString("张三");
      s.r.FieldByName("score")->SetAsFloat(c.value);
      s.r.FieldByName("plain")->SetAsFloat(c.value);
      rs.Post();
    };
    const std::string sheet =
        ZipEntry(s.exportTo(kExportXlsx, pf::JoinPath(pf::test::MakeTempDir("noise"), "x")), "xl/worksheets/sheet1.xml");
    // The "0.0" score column and the unformatted one.
    EXPECT_EQ(CountOf(sheet, c.written), 2u) << sheet;
    EXPECT_EQ(sheet.find("99999"), std::string::npos) << sheet;
  }
}

namespace {

// A report header that leaves no room below it for the titles and a row:
// the table starts on the next page, with every row, and no row is laid
// out off the paper.
TEST(Layout, ATallReportHeaderPutsTheTableOnTheNextPage) {
  for (double header : {20.0, 26.0, 26.7}) {
    SCOPED_TRACE(header);
    Sheet s;
    s.many(30);
    s.r.SectionByName("ReportHeader1")->height = header;
    EXPECT_EQ(PageRoomProblem(s.r), "");
    EXPECT_EQ(s.r.RowsOffPaper(), 0);
    const std::string pdf = s.exportTo(kExportPdf, pf::JoinPath(pf::test::MakeTempDir("tallhead"), "t"));
    ASSERT_FALSE(pdf.empty());
    EXPECT_EQ(CountOf(PdfText(pdf), "选手"), 30u);
    EXPECT_NE(PdfText(pdf, false, 1).find("全国象棋公开赛"), std::string::npos);
    // Less room than the titles and a row take: none of the table there.
    if (header > 25.5) {
      EXPECT_EQ(PdfText(pdf, false, 1).find("选手"), std::string::npos);
    }
  }
}

// Page bands that leave no room for a row, a band taller than the page or
// margins wider than the paper: the page cannot hold the template, and a
// report laid out so anyway is neither printed nor exported, with a word on
// the rows it would lose.
TEST(Layout, APageWithoutRoomForRowsIsRefusedWithItsReason) {
  struct Case {
    const char* what;
    std::function<void(Report&)> make;
    const char* reason;
  } cases[] = {
      {"page header taller than the page", [](Report& r) { r.AddSection("PageHeader1", Section::PageHeader)->height = 500; },
       "比页面上可打印的高度"},
      {"report header taller than the page", [](Report& r) { r.SectionByName("ReportHeader1")->height = 27; },
       "比页面上可打印的高度"},
      {"page header and footer leave no row",
       [](Report& r) {
         r.AddSection("PageHeader1", Section::PageHeader)->height = 13;
         r.AddSection("PageFooter1", Section::PageFooter)->height = 13.5;
       },
       "表格的行放不到纸上"},
      {"margins wider than the paper", [](Report& r) { r.Page().leftMargin = r.Page().rightMargin = 11; },
       "页边距之间没有可打印的地方"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sheet s;
    s.many(5);
    c.make(s.r);
    EXPECT_NE(PageRoomProblem(s.r).find(c.reason), std::string::npos) << PageRoomProblem(s.r);
  }
  // The engine itself never prints a short table: a page header that
  // leaves no room puts every row off the paper.
  Sheet s;
  s.many(5);
  s.r.AddSection("PageHeader1", Section::PageHeader)->height = 28;
  EXPECT_EQ(s.r.RowsOffPaper(), 5);
  pf::test::Ui()->Clear();
  EXPECT_FALSE(s.r.ExportDirect(kExportPdf, pf::JoinPath(pf::test::MakeTempDir("offrows"), "t")));
  EXPECT_TRUE(s.r.LastExportFiles().empty());
  ASSERT_EQ(pf::test::Ui()->Count(), 1u);
  EXPECT_NE(pf::test::Ui()->LastText().find("5 行排在纸张以外"), std::string::npos) << pf::test::Ui()->LastText();
  // The spreadsheet and the text document flow every row themselves.
  const std::string dir = pf::test::MakeTempDir("offrows_flowed");
  EXPECT_EQ(CountOf(ZipEntry(s.exportTo(kExportXlsx, pf::JoinPath(dir, "t")), "xl/sharedStrings.xml"), "选手"), 5u);
  EXPECT_EQ(CountOf(ZipEntry(s.exportTo(kExportOdt, pf::JoinPath(dir, "t")), "content.xml"), "选手"), 5u);
}

// A band of negative height in a template file is refused, as a negative
// column width is; the shipped kinds of band all count.
TEST(TemplateFile, ANegativeBandHeightIsRefused) {
  App();
  Sheet s;
  s.r.AddSection("PageHeader1", Section::PageHeader)->height = 1;
  Ref<Group> g = s.r.GetDetailGrid()->AddGroup("byTroop");
  g->byField = "troop";
  g->header.height = 0.6;
  const std::string good = s.r.SaveToText();
  Report back;
  ASSERT_TRUE(back.LoadFromText(good)) << back.LastError();
  for (const char* band : {"ReportHeader1", "PageHeader1", "byTroop header", "titleSection", "contentSection"}) {
    SCOPED_TRACE(band);
    Sheet t;
    t.r.AddSection("PageHeader1", Section::PageHeader)->height = 1;
    Ref<Group> tg = t.r.GetDetailGrid()->AddGroup("byTroop");
    tg->byField = "troop";
    tg->header.height = 0.6;
    const std::string b = band;
    if (b == "byTroop header") tg->header.height = -2;
    else if (b == "titleSection") t.r.GetDetailGrid()->titleSection.height = -0.5;
    else if (b == "contentSection") t.r.GetDetailGrid()->contentSection.height = -0.5;
    else t.r.SectionByName(b)->height = -3;
    Report r;
    EXPECT_FALSE(r.LoadFromText(t.r.SaveToText()));
    EXPECT_NE(r.LastError().find("negative height"), std::string::npos) << r.LastError();
  }
}

// A negative margin puts its side's bands past the paper's edge: the
// template is refused with the reason, as a negative band height is.
TEST(TemplateFile, ANegativeMarginIsRefused) {
  App();
  for (const char* margin : {"leftMargin", "topMargin", "rightMargin", "bottomMargin"}) {
    SCOPED_TRACE(margin);
    Sheet s;
    std::string text = s.r.SaveToText();
    const size_t key = text.find(std::string("\"") + margin + "\"");
    ASSERT_NE(key, std::string::npos);
    const size_t from = text.find(':', key) + 1, to = text.find_first_of(",}\n", from);
    text.replace(from, to - from, " -5");
    Report r;
    EXPECT_FALSE(r.LoadFromText(text)) << text;
    EXPECT_NE(r.LastError().find(std::string(margin) + " is negative"), std::string::npos) << r.LastError();
  }
}

// A row height set past what the page holds (the report window's setting)
// puts the rows off the paper: the refusal names that setting. A page too
// narrow for its table's columns is refused naming what they need; the
// spreadsheet, which flows its columns itself, is written all the same.
TEST(Layout, TheRefusalNamesTheRowHeightOrTheColumnsThatDoNotFit) {
  {
    Sheet s;
    s.many(5);
    s.r.GetDetailGrid()->contentSection.height = 28;
    pf::test::Ui()->Clear();
    EXPECT_FALSE(s.r.ExportDirect(kExportPdf, pf::JoinPath(pf::test::MakeTempDir("tallrows"), "t")));
    ASSERT_EQ(pf::test::Ui()->Count(), 1u);
    EXPECT_NE(pf::test::Ui()->LastText().find("表格内容行高度"), std::string::npos) << pf::test::Ui()->LastText();
    EXPECT_EQ(pf::test::Ui()->LastText().find("报表设计"), std::string::npos) << pf::test::Ui()->LastText();
  }
  Sheet s;
  s.many(63);
  s.r.GetDetailGrid()->pageColumns = 2;
  s.r.Page().leftMargin = 0.2;
  s.r.Page().rightMargin = s.r.Page().PageWidth() - 0.2 - 0.5;
  EXPECT_NE(PageRoomProblem(s.r).find("列至少要"), std::string::npos) << PageRoomProblem(s.r);
  const std::string dir = pf::test::MakeTempDir("narrow");
  for (int kind : {kExportPdf, kExportPng}) {
    pf::test::Ui()->Clear();
    EXPECT_FALSE(s.r.ExportDirect(kind, pf::JoinPath(dir, "t")));
    ASSERT_EQ(pf::test::Ui()->Count(), 1u);
    EXPECT_NE(pf::test::Ui()->LastText().find("表格的 5 列至少要"), std::string::npos) << pf::test::Ui()->LastText();
  }
  EXPECT_EQ(CountOf(ZipEntry(s.exportTo(kExportXlsx, pf::JoinPath(dir, "t")), "xl/sharedStrings.xml"), "选手"), 63u);
  // A page wide enough for them to be read prints them.
  s.r.Page().rightMargin = 1.5;
  s.r.Page().leftMargin = 1.5;
  EXPECT_EQ(PageRoomProblem(s.r), "");
}

// A box just past any edge of the paper prints nowhere; one just inside it
// lands on the paper, partly; one wholly inside lands whole: every side is
// reckoned alike from where its band stands.
TEST(Layout, OffThePaperIsTheSameOnEverySide) {
  Report r;  // A4 upright, 1.5 cm margins
  const PageSetup& page = r.Page();
  Ref<Control> box = r.AddSection("ReportHeader1", Section::ReportHeader)->AddControl(Control::Text, "box");
  box->width = 4;
  box->height = 1;
  const double w = page.PageWidth(), h = page.PageHeight();
  using L = BoxLanding;
  struct Case {
    const char* side;
    double left, top;
    BoxLanding lands;
  } cases[] = {
      {"left, past", -1.5 - 4 - 0.01, 0, L::OffPaper},   {"left, inside", -1.5 - 4 + 0.01, 0, L::PartlyOff},
      {"top, past", 0, -1.5 - 1 - 0.01, L::OffPaper},    {"top, inside", 0, -1.5 - 1 + 0.01, L::PartlyOff},
      {"right, past", w - 1.5 + 0.01, 0, L::OffPaper},   {"right, inside", w - 1.5 - 4.01, 0, L::OnPaper},
      {"bottom, past", 0, h - 1.5 + 0.01, L::OffPaper},  {"bottom, inside", 0, h - 1.5 - 0.99, L::PartlyOff},
      {"wholly inside", 0, 0, L::OnPaper},
      // Once as far as a page width: never on the paper.
      {"a page width left", -w, 0, L::OffPaper},         {"a page height up", 0, -h, L::OffPaper},
  };
  for (const Case& c : cases) {
    box->left = c.left;
    box->top = c.top;
    const std::vector<PlacedBox> placed = WhereBoxesLand(r);
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0].landing, c.lands) << c.side;
    EXPECT_EQ(BoxesOffPaper(r), c.lands == L::OnPaper ? "" : "box") << c.side;
  }
  // A page footer's band stands at its own place: a box above its top lands
  // on the paper as far as the paper's top edge.
  r.RemoveSection("ReportHeader1");
  Ref<Section> foot = r.AddSection("PageFooter1", Section::PageFooter);
  foot->height = 1.2;
  Ref<Control> low = foot->AddControl(Control::Text, "low");
  low->height = 1;
  low->top = -20;
  EXPECT_EQ(WhereBoxesLand(r).at(0).landing, L::OnPaper);
  low->top = -(h - 1.5 - 1.2) - 1.01;
  EXPECT_EQ(WhereBoxesLand(r).at(0).landing, L::OffPaper);
}

// The file keeps whether the orientation was left to the report, chosen in
// the designer, or neither (a template of an earlier version).
TEST(TemplateFile, TheOrientationsWordIsKept) {
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    Report r;
    r.Page().orientationByReport = k == 0;
    r.Page().orientationChosen = k == 1;
    Report back;
    ASSERT_TRUE(back.LoadFromText(r.SaveToText()));
    EXPECT_EQ(back.Page().orientationByReport, k == 0);
    EXPECT_EQ(back.Page().orientationChosen, k == 1);
  }
}

}  // namespace
