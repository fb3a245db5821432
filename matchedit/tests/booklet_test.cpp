// The programme booklet and the .docx writer behind it: the document is read
// back from the archive with pugixml (and, once, converted by LibreOffice),
// the dialog is driven offscreen by object name.
#include <zip.h>

#include <QDialog>
#include <QImage>
#include <QTreeWidget>
#include <QRadioButton>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <pugixml.hpp>
#include <set>
#include <string>
#include <vector>

#include "../dialogs/OfficialProgram.h"
#include "datastore/DateBise.h"
#include "dialogs_test_util.h"
#include "matchedit/EditHooks.h"
#include "matchedit/MainDataSever.h"
#include "matchedit/fixture.h"
#include "matchedit/myword.h"
#include "matchedit/teams.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "converted_text.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// ---- reading a written document back ----

std::string ZipPart(const std::string& bytes, const std::string& name) {
  zip_error_t ze;
  zip_error_init(&ze);
  // The 0 tells libzip not to free the buffer: it reads straight from bytes, which must outlive
  // the archive.
  zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &ze);
  zip_t* za = src ? zip_open_from_source(src, ZIP_RDONLY, &ze) : nullptr;
  std::string out;
  if (!za) {
    // The archive takes over the source only when it opens successfully. After a failure the
    // source is still ours to free.
    if (src) zip_source_free(src);
    ADD_FAILURE() << "not a zip archive";
    return out;
  }
  zip_stat_t st;
  if (zip_stat(za, name.c_str(), 0, &st) == 0) {
    zip_file_t* f = zip_fopen(za, name.c_str(), 0);
    // st.size is the uncompressed size, so the whole part fits into one read.
    out.resize(st.size);
    if (f) {
      zip_fread(f, out.data(), st.size);
      zip_fclose(f);
    }
  } else {
    // Records a failure without stopping the test; the caller gets an empty string.
    ADD_FAILURE() << "no part " << name;
  }
  zip_close(za);
  return out;
}

// An unreadable file is reported with its path, and the test goes on with whatever was read.
std::string FileBytes(const std::string& path) {
  std::string b;
  EXPECT_TRUE(pf::ReadWholeFile(path, b)) << path;
  return b;
}

// align holds the raw w:jc value, so a paragraph without one has an empty string here.
struct Para {
  std::string text;
  std::string align;
  bool bold = false;  // the first text run's
};

// Body paragraphs in order; each table as rows of cell texts. `order` lists
// the body in order, a table as "[table N]".
struct Doc {
  // Stays false when the main part is not well-formed XML, so tests check it before trusting an
  // absence.
  bool valid = false;
  std::vector<Para> paras;
  // Indexed by table, row and cell, from 0: tables[0][1][2] is the third cell of the second row.
  std::vector<std::vector<std::vector<std::string>>> tables;
  std::vector<std::string> order;
  std::string all;  // every text, paragraphs separated by '\n'

  // Finds parts of a text, in table cells as well. IndexOf and OrderOf compare the whole paragraph
  // instead, so a trailing blank or a tab matters to them.
  bool Has(const std::string& s) const { return all.find(s) != std::string::npos; }
  // Gives the first exact match, or -1. Callers that compare two positions must rule out -1 first,
  // since it is smaller than a real position.
  int IndexOf(const std::string& text) const {
    for (size_t i = 0; i < paras.size(); ++i)
      if (paras[i].text == text) return static_cast<int>(i);
    return -1;
  }
  // Positions here count tables too, so the result differs from IndexOf as soon as a table comes
  // earlier in the body.
  int OrderOf(const std::string& text) const {
    for (size_t i = 0; i < order.size(); ++i)
      if (order[i] == text) return static_cast<int>(i);
    return -1;
  }
};

Para ReadPara(pugi::xml_node p) {
  Para out;
  // pugixml answers a missing child with an empty node, so the chain needs no checks and ends in
  // "".
  out.align = p.child("w:pPr").child("w:jc").attribute("w:val").as_string();
  bool first = true;
  for (pugi::xml_node r : p.children("w:r")) {
    for (pugi::xml_node c : r.children()) {
      const std::string n = c.name();
      if (n == "w:t") {
        // The mere presence of w:b counts as bold; its value is not looked at. Runs without text,
        // such as a lone tab, do not decide it.
        if (first) out.bold = r.child("w:rPr").child("w:b");
        first = false;
        out.text += c.text().get();
      } else if (n == "w:tab") {
        out.text += "\t";
      }
    }
  }
  return out;
}

// Flattens the body into the lists of Doc. Each paragraph and cell adds its text and a line end to
// all, so a search for a single-line text cannot match across two of them.
Doc ReadDocx(const std::string& bytes) {
  Doc d;
  const std::string xml = ZipPart(bytes, "word/document.xml");
  pugi::xml_document doc;
  if (!doc.load_buffer(xml.data(), xml.size())) return d;
  d.valid = true;
  for (pugi::xml_node n : doc.child("w:document").child("w:body").children()) {
    const std::string name = n.name();
    if (name == "w:p") {
      d.paras.push_back(ReadPara(n));
      d.order.push_back(d.paras.back().text);
      d.all += d.paras.back().text + "\n";
    } else if (name == "w:tbl") {
      std::vector<std::vector<std::string>> rows;
      for (pugi::xml_node tr : n.children("w:tr")) {
        std::vector<std::string> cells;
        for (pugi::xml_node tc : tr.children("w:tc")) {
          std::string t;
          // Several paragraphs in one cell are joined without a separator.
          for (pugi::xml_node p : tc.children("w:p")) t += ReadPara(p).text;
          cells.push_back(t);
          d.all += t + "\n";
        }
        rows.push_back(cells);
      }
      // The label is made before the table is stored, so the first one is "[table 0]" and its
      // number is also its index in tables.
      d.order.push_back("[table " + std::to_string(d.tables.size()) + "]");
      d.tables.push_back(rows);
    }
  }
  return d;
}

// Builds the document in memory and reads it back, so no file is involved. A failed build is
// reported with the writer's message.
Doc Written(const CmyWord& w) {
  std::string bytes;
  std::string err;
  EXPECT_TRUE(w.Build(bytes, &err)) << err;
  return ReadDocx(bytes);
}

// ---- a program folder of our own, for "organizing.ini" ----

const std::string& ProgramDir() {
  // The lambda runs once per process: the tests share one folder, and a later call only returns
  // its path.
  static std::string dir = [] {
    // The real folder has to be asked for before setenv below, which redirects GetProgramDir to
    // the copy.
    const std::string real = GetProgramDir();
    const std::string own = pf::test::MakeTempDir("program");
    for (const auto& e : fs::directory_iterator(real)) {
      // Only the .ini and .aef files directly in the folder are taken over; the fixture needs
      // create_Test.ini among them.
      const std::string ext = e.path().extension().string();
      if (e.is_regular_file() && (ext == ".ini" || ext == ".aef"))
        fs::copy_file(e.path(), fs::path(own) / e.path().filename());
    }
    setenv("TAVRIX_PROGRAM_DIR", own.c_str(), 1);
    return own;
  }();
  return dir;
}

// Replaces the whole file. Each "label,code;" item gives the label printed in front of the entries
// whose iType has that code.
void WriteOrganizing(const std::string& partner, const std::string& commission) {
  std::ofstream f(pf::JoinPath(ProgramDir(), "organizing.ini"), std::ios::trunc);
  f << "[Event_partner]\ntitle=" << partner << "\n[Event_commission]\ntitle=" << commission
    << "\n";
}

// ---- a competition opened in a data manager ----

class Booklet : public ::testing::Test {
 protected:
  void SetUp() override {
    // The application object comes first, as the tests create widgets. The program folder must
    // exist before the labels are written into it.
    dt::App();
    ProgramDir();
    WriteOrganizing("主办单位,10;承办单位,11;", "裁判长,14;");
    pf::test::Ui()->Clear();
    opened.clear();
    // Finished documents are recorded instead of being opened on the desktop. The lambda captures
    // this, so TearDown has to put the old opener back before the fixture is destroyed.
    oldOpener = SetWordDocumentOpener([this](const std::string& p) {
      opened.push_back(p);
      return true;
    });
    m.initdat();
  }
  void TearDown() override { SetWordDocumentOpener(oldOpener); }

  // An ASSERT in a helper ends only the helper. The test itself runs on, now with a recorded
  // failure.
  void Build(std::vector<me::fixture::GroupSpec> groups) {
    me::fixture::Spec spec;
    spec.title = "春季象棋赛";
    spec.groupList = std::move(groups);
    path = pf::test::MakeTempDir("booklet") + "/b.kvex";
    ASSERT_TRUE(me::fixture::BuildCompetition(db, path, spec));
    // Attaching the database is expected to load it, so the record and the group list must be
    // there straight afterwards.
    m.SetDateBise(&db);
    ASSERT_NE(m.pSysParameter, nullptr);
    ASSERT_NE(m.GroupHead, nullptr);
  }
  // Counts from 0 and returns null when the list is shorter.
  fGroup* Group(int index) {
    fGroup* g = m.GroupHead;
    for (int i = 0; g && i < index; ++i) g = g->next;
    return g;
  }
  // A null name or team is stored as NULL, not as empty text. Sex 0 is the value that prints as
  // (女); a deleted entrant stays in the table with isDel set to -1.
  void Entrant(int group, int number, const char* name, const char* troop, int sex,
               bool deleted = false) {
    const DbParams p{group, number, name ? DbValue(name) : DbValue(nullptr),
                     troop ? DbValue(troop) : DbValue(nullptr), sex, deleted ? -1 : 0};
    ASSERT_TRUE(db.ExecuteSql(
        "INSERT INTO achievement([Group],number,name,troop,sex,iType,isDel) VALUES(?,?,?,?,?,0,?)",
        p));
  }
  // Adds a row without looking for an earlier one, so a test can give one round two rows.
  void Mess(int group, int bout, const char* text) {
    ASSERT_TRUE(db.ExecuteSql("INSERT INTO BoutParameter([Group],[Bout],Mess) VALUES(?,?,?)",
                              {group, bout, text ? DbValue(text) : DbValue(nullptr)}));
  }
  // Runs the dialog's writer without showing the dialog. The style is set directly on the member,
  // so the radio buttons play no part.
  Doc Programme(int style) {
    COfficialProgram dlg(&m);
    dlg.m_nStyle = style;
    CmyWord w;
    EXPECT_TRUE(w.Create());
    dlg.WriteProgramme(w);
    return Written(w);
  }

  std::string path;
  // Declared before the data manager, so that it is destroyed after it; the manager holds a
  // pointer to this object.
  CDateBise db;
  CMainDataSever m;
  std::vector<std::string> opened;
  DocumentOpener oldOpener;
};

// The team kind comes before the team flag here, and the arguments are all shorts, so swapped
// values would still compile. A bout count of 7 makes a table of eight rows.
me::fixture::GroupSpec G(const char* name, short bp, short toop, short bs, short bout) {
  me::fixture::GroupSpec g;
  g.name = name;
  g.BpType = bp;
  g.ToopType = toop;
  g.BsType = bs;
  g.Bout = bout;
  return g;
}

// ---------------------------------------------------------------------------

TEST_F(Booklet, NoGroupMarkedGivesCoverCommitteeAndTitleOnly) {
  // One group exists but none is marked, so what remains is the part of the booklet that does not
  // depend on groups.
  Build({G("甲组", 0, 0, 0, 7)});
  for (fGroup* g = m.GroupHead; g; g = g->next) g->bTroop = 0;
  const Doc d = Programme(1);
  ASSERT_TRUE(d.valid);
  std::vector<std::string> texts;
  // Empty paragraphs are left out, so the test fixes the texts and their order but not the spacing
  // on the cover.
  for (const Para& p : d.paras)
    if (!p.text.empty()) texts.push_back(p.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"春季象棋赛", "秩", "序", "册", "竞 赛 组 织 机 构",
                                             "竞 赛 程 序"}));
  EXPECT_TRUE(d.tables.empty());
  EXPECT_EQ(d.paras[static_cast<size_t>(d.IndexOf("竞 赛 程 序"))].align, "center");
}

// Runs the same booklet under two locales. German writes a decimal comma, and the scoring text
// must still show 2.0 and 1.0.
TEST_F(Booklet, PointsGroupHasEverySectionAndTheScheduleTable) {
  Build({G("甲组", 0, 0, 0, 7)});
  fGroup* g = Group(0);
  g->bTroop = 1;
  g->victory = g->victory_h = 2;
  g->deuce = g->deuce_h = 1;
  g->fail = g->fail_h = 0;
  const std::string scoring = "个人局分(先胜2.0和1.0负0.0后胜2.0和1.0负0.0)";
  for (const char* locale : {"C", "de_DE.UTF-8"}) {
    SCOPED_TRACE(locale);
    // A locale that is not installed is passed over without a failure.
    if (!std::setlocale(LC_ALL, locale)) continue;
    const Doc d = Programme(1);
    // Reset before the first ASSERT, because a failing one returns at once and would leave the
    // locale set for the tests that follow.
    std::setlocale(LC_ALL, "C");
    ASSERT_TRUE(d.valid);
    // The sections in order, each heading followed by its text.
    int last = -1;
    // A missing heading leaves at on -1, which is not greater than last, so the check fails for it
    // as well as for a wrong order.
    for (const char* s : {"一、比赛时间:", "二、比赛地点:", "三、比赛方法:采用积分编排制(共7轮)",
                          "四、记分方式:", "五、个人排名:", "六、赛程安排:"}) {
      int at = -1;
      for (size_t i = 0; i < d.paras.size(); ++i)
        if (d.paras[i].text.rfind(s, 0) == 0) at = static_cast<int>(i);
      EXPECT_GT(at, last) << s;
      last = at;
    }
    EXPECT_GE(d.IndexOf(std::string("四、记分方式:") + scoring), 0) << d.all;
    ASSERT_EQ(d.tables.size(), 1u);
    const auto& t = d.tables[0];
    // The heading row and seven rounds.
    ASSERT_EQ(t.size(), 8u);
    EXPECT_EQ(t[0], (std::vector<std::string>{"轮次", "时间", "备注"}));
    for (int i = 1; i <= 7; ++i) {
      ASSERT_EQ(t[static_cast<size_t>(i)].size(), 3u);
      EXPECT_EQ(t[static_cast<size_t>(i)][0], pf::Format("第%d轮", i));
    }
    // The table follows the schedule heading; the entrant heading follows the table.
    EXPECT_EQ(d.OrderOf("[table 0]"), d.OrderOf("六、赛程安排:") + 1);
    // OrderOf is needed here, as tables have no place in the paragraph list.
    EXPECT_GT(d.OrderOf("参赛人员:"), d.OrderOf("[table 0]"));
  }
}

// Types 3, 4 and 5 print no scoring and no ranking section, so their schedule heading moves up
// from number six to number four. The other types keep both sections.
TEST_F(Booklet, MethodLineAndSectionsFollowTheGroupKind) {
  struct Case {
    short bp, toop, bs, bout;
    const char* method;
    bool scoring;
    const char* schedule;
  } cases[] = {
      {0, 0, 0, 7, "三、比赛方法:采用积分编排制(共7轮)", true, "六、赛程安排:"},
      {3, 0, 0, 5, "三、比赛方法:采用单败淘汰(共5轮)", false, "四、赛程安排:"},
      {5, 1, 0, 4, "三、比赛方法:采用团体对抗赛(共4轮)", false, "四、赛程安排:"},
      {0, 2, 1, 7, "三、比赛方法:采用积分编排制-团赛(扑克升级)(共7轮)", true, "六、赛程安排:"},
      {1, 1, 1, 9, "三、比赛方法:采用单循环制-团赛(定台制)(共9轮)", true, "六、赛程安排:"},
      {2, 0, 1, 6, "三、比赛方法:采用双循环制-团赛(队员总分制)(共6轮)", true, "六、赛程安排:"},
      // Named as the group manager names them; a knockout has no points.
      {4, 0, 0, 8, "三、比赛方法:采用双败淘汰赛(共8轮)", false, "四、赛程安排:"},
      {6, 0, 0, 7, "三、比赛方法:采用豪厄尔(共7轮)", true, "六、赛程安排:"},
  };
  std::vector<me::fixture::GroupSpec> groups;
  for (const Case& c : cases) groups.push_back(G("", c.bp, c.toop, c.bs, c.bout));
  Build(groups);
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    // Marks are cleared before each case, so the document covers a single group and contains
    // exactly one table.
    for (fGroup* g = m.GroupHead; g; g = g->next) g->bTroop = 0;
    Group(i++)->bTroop = 1;
    const Doc d = Programme(0);
    EXPECT_GE(d.IndexOf(c.method), 0) << d.all;
    EXPECT_EQ(d.Has("四、记分方式:"), c.scoring);
    EXPECT_EQ(d.Has("排名:"), c.scoring);
    EXPECT_GE(d.IndexOf(c.schedule), 0);
    ASSERT_EQ(d.tables.size(), 1u);
    // One row per round plus the heading row: 7 rounds give 8 rows.
    EXPECT_EQ(d.tables[0].size(), static_cast<size_t>(c.bout + 1));
  }
}

TEST_F(Booklet, ScoringAndRankingTexts) {
  Build({G("甲组", 0, 1, 1, 7)});
  fGroup* g = Group(0);
  g->bTroop = 1;
  // The uneven values show the rounding to one decimal: 0.25 appears as 0.2 in the expected text,
  // while 1.5 and 2.5 print exactly.
  g->victory = 3, g->deuce = 1.5f, g->fail = 0, g->victory_h = 2.5f, g->deuce_h = 1, g->fail_h = 0.25f;
  g->victory_c = 2, g->deuce_c = 1, g->fail_c = 0;
  // gmc picks the leading term, 积分 for 1 and 总得分 for 0. The codes in format add further terms only
  // while ptf is 1: 0 gives 个人积分, 4 gives 累进分 and 21 gives the decreasing method. For that one,
  // method chooses first or last round and type chooses what is decreased; type 7 adds no word.
  struct Case {
    int gmc;
    int ptf;
    const char* format;
    int method, type;
    const char* expected;
  } cases[] = {
      {1, 1, "0;4;21;", 0, 0, "积分,个人积分,累进分,逐轮递减法(递减方法为:首轮开始递减对手分)"},
      {1, 1, "21;", 1, 2, "积分,逐轮递减法(递减方法为:尾轮开始递减名次)"},
      {0, 1, "21;", 0, 1, "总得分,逐轮递减法(递减方法为:首轮开始递减得分)"},
      {0, 1, "21;", 0, 7, "总得分,逐轮递减法(递减方法为:首轮开始递减)"},
      {0, 0, "0;4;21;", 0, 0, "总得分"},
      {1, 1, "", 0, 0, "积分"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    g->bGmcType = static_cast<BYTE>(c.gmc);
    g->bPtf = c.ptf;
    g->sPtfFormat = c.format;
    g->bDecrMethod = static_cast<BYTE>(c.method);
    g->bDecrType = static_cast<BYTE>(c.type);
    const Doc d = Programme(0);
    EXPECT_GE(d.IndexOf(std::string("五、团体排名:") + c.expected), 0) << d.all;
    EXPECT_GE(d.IndexOf("四、记分方式:个人局分(先胜3.0和1.5负0.0后胜2.5和1.0负0.2)\t"
                        "团体场分(先胜2.0和1.0负0.0后胜2.0和1.0负0.0)"),
              0)
        << d.all;
  }
}

// The round number is the row index, with the heading at row 0. Rounds 0 and 8 therefore fall
// outside the seven planned rows, and their texts must not appear anywhere in the document.
TEST_F(Booklet, ScheduleTextsStayInsideTheTable) {
  Build({G("甲组", 0, 0, 0, 7)});
  const int id = Group(0)->id;
  Group(0)->bTroop = 1;
  Mess(id, 1, "上午九时");
  Mess(id, 3, "下午两点");
  // A NULL text must give an empty cell, the same as round 2, which has no row at all.
  Mess(id, 4, nullptr);
  Mess(id, 7, "闭幕");
  Mess(id, 8, "超出轮次");  // beyond the planned rounds
  Mess(id, 0, "第零轮");    // would land on the header row
  const Doc d = Programme(1);
  ASSERT_EQ(d.tables.size(), 1u);
  const auto& t = d.tables[0];
  ASSERT_EQ(t.size(), 8u);
  EXPECT_EQ(t[0][1], "时间");
  EXPECT_EQ(t[1][1], "上午九时");
  EXPECT_EQ(t[3][1], "下午两点");
  EXPECT_EQ(t[4][1], "");
  EXPECT_EQ(t[7][1], "闭幕");
  EXPECT_EQ(t[2][1], "");
  EXPECT_FALSE(d.Has("超出轮次"));
  EXPECT_FALSE(d.Has("第零轮"));
}

// The schedule the round-time dialog stores prints as an organiser writes
// it, and a second, empty row of a round does not blank the first.
TEST_F(Booklet, ScheduleTimesPrintAsAnOrganiserWritesThem) {
  Build({G("甲组", 0, 0, 0, 4)});
  const int id = Group(0)->id;
  Group(0)->bTroop = 1;
  // A stored time is "date;start;end". With both times they are joined by a dash, without an end
  // the start stands alone, and ";;" prints nothing. Text that is not in this form, as for round
  // 4, is printed unchanged.
  Mess(id, 1, "2026-12-18;09:00;12:00");
  Mess(id, 1, "");
  Mess(id, 2, "2026-12-19;14:30;");
  Mess(id, 3, ";;");
  Mess(id, 4, "上午九时");
  const Doc d = Programme(1);
  ASSERT_EQ(d.tables.size(), 1u);
  const auto& t = d.tables[0];
  ASSERT_EQ(t.size(), 5u);
  EXPECT_EQ(t[1][1], "2026年12月18日 09:00-12:00");
  EXPECT_EQ(t[2][1], "2026年12月19日 14:30");
  EXPECT_EQ(t[3][1], "");
  EXPECT_EQ(t[4][1], "上午九时");
  // The stored form of the date must not show up beside the printed one.
  EXPECT_FALSE(d.Has("2026-12-18"));
}

TEST_F(Booklet, OrganisersPrintOnlyRolesThatHaveEntries) {
  // Codes 99, 11 and 29 have a label but no entry, while code 12 has an entry but no label. None
  // of the four may be printed.
  WriteOrganizing("主办单位,10;无人单位,99;承办单位,11;", "仲裁员,29;裁判长,14;");
  Build({G("甲组", 0, 0, 0, 3)});
  auto* p1 = new Event_partner;
  p1->iType = 10, p1->name = "市棋协";
  auto* p2 = new Event_partner;
  p2->iType = 10, p2->name = "体育局";
  auto* p3 = new Event_partner;
  p3->iType = 12, p3->name = "不列出";
  auto* c1 = new Event_commission;
  c1->iType = 14, c1->name = "张裁判";
  SysParameter* s = m.pSysParameter;
  // The entries are linked into the loaded lists and not saved, so the booklet has to take them
  // from memory.
  for (Event_partner* p : {p1, p2, p3}) LinkTail(s->PartnerHead, s->PartnerTail, p);
  LinkTail(s->CommissionHead, s->CommissionTail, c1);
  const Doc d = Programme(1);
  // A blank follows every name, the last one included, and IndexOf compares whole paragraphs, so
  // the expected text ends in a blank.
  EXPECT_GE(d.IndexOf("主办单位:市棋协 体育局 "), 0) << d.all;
  EXPECT_GE(d.IndexOf("裁判长:张裁判 "), 0) << d.all;
  for (const char* absent : {"无人单位", "承办单位", "仲裁员", "不列出"}) EXPECT_FALSE(d.Has(absent)) << absent;
  // The partners are on the cover, the committee on its own page.
  EXPECT_LT(d.IndexOf("主办单位:市棋协 体育局 "), d.IndexOf("竞 赛 组 织 机 构"));
  EXPECT_GT(d.IndexOf("裁判长:张裁判 "), d.IndexOf("竞 赛 组 织 机 构"));
}

TEST_F(Booklet, TeamsFollowTheChineseCollation) {
  Build({G("甲组", 0, 0, 0, 3)});
  const int id = Group(0)->id;
  Group(0)->bTroop = 1;
  // In code-point order 张 comes before 李; in the Chinese collation after it.
  Entrant(id, 1, "张一", "张队", -1);
  Entrant(id, 2, "李一", "李队", -1);
  const Doc d = Programme(1);
  // 李队 must be found first: a missing heading would give -1 and satisfy the comparison below.
  ASSERT_GE(d.IndexOf("\t李队:"), 0) << d.all;
  EXPECT_LT(d.IndexOf("\t李队:"), d.IndexOf("\t张队:"));
}

// Two marked groups that share a team. The entrants cover the cases the lists must tell apart: a
// woman, individuals given as "--" and as NULL, a deleted entrant, one without a name, and a name
// holding markup characters and a control character.
class BookletLists : public Booklet {
 protected:
  void SetUp() override {
    Booklet::SetUp();
    Build({G("甲组", 0, 0, 0, 5), G("乙组", 0, 0, 0, 5)});
    a = Group(0)->id;
    b = Group(1)->id;
    Entrant(a, 1, "红一", "红队", -1);
    Entrant(a, 2, "红二", "红队", 0);
    Entrant(a, 3, "散一", "--", -1);
    Entrant(a, 4, "已删", "红队", -1, true);
    Entrant(a, 5, "<&\x01名", "蓝队", -1);
    Entrant(a, 6, nullptr, "蓝队", -1);
    Entrant(b, 1, "乙红", "红队", -1);
    Entrant(b, 2, "乙散", nullptr, 0);
    // The marks are set in the loaded groups and in the file, so both agree whichever one is read.
    for (fGroup* g = m.GroupHead; g; g = g->next) g->bTroop = 1;
    ASSERT_TRUE(db.ExecuteSql("UPDATE [Group] SET bTroop=-1"));
    // The red team's officials, stored the way the roster editor stores them.
    m.LoadRoots();
    for (tRoop* r : m.pSysParameter->Roster) {
      if (r->name != "红队") continue;
      for (auto [name, type] : {std::pair{"李领队", 0}, {"王教练", 1}, {"赵教练", 1}, {"家长甲", 2}}) {
        auto* o = new tRoops;
        o->name = name;
        o->type = static_cast<unsigned char>(type);
        r->Members.AddTail(o);
      }
    }
    // New officials are inserted here, and UpdataRoots walks the list from its tail. The second
    // load then sorts by type and id.
    ASSERT_TRUE(m.UpdataRoots());
    m.LoadRoots();
    // The coaches as the roster lists them, joined by ",".
    for (tRoop* r : m.pSysParameter->Roster)
      for (tRoops* o : r->Members)
        if (r->name == "红队" && o->type == 1) coaches += (coaches.empty() ? "" : ",") + o->name;
    // The coaches were added as 王教练, 赵教练, but the backward insert gives 赵教练 the lower id, so they
    // come back the other way round. Only the length is compared, which is the same for both
    // orders.
    ASSERT_EQ(coaches.size(), std::string("王教练,赵教练").size());
  }
  int a = 0, b = 0;
  std::string coaches;
};

TEST_F(BookletLists, StyleZeroListsEveryLiveEntrant) {
  const Doc d = Programme(0);
  ASSERT_TRUE(d.valid);
  const int at = d.IndexOf("参赛人员:");
  ASSERT_GE(at, 0);
  // In this style the entrants follow in a single paragraph directly after the heading.
  const std::string line = d.paras[static_cast<size_t>(at + 1)].text;
  EXPECT_NE(line.find("\t散一"), std::string::npos) << line;
  EXPECT_NE(line.find("\t红二(女)"), std::string::npos) << line;
  // The control character is dropped while < and & survive being written to XML and read back.
  EXPECT_NE(line.find("\t<&名"), std::string::npos) << line;
  EXPECT_FALSE(d.Has("已删"));
  EXPECT_FALSE(d.Has("\x01"));
}

TEST_F(BookletLists, StyleOneHeadsEveryTeam) {
  const Doc d = Programme(1);
  EXPECT_GE(d.IndexOf("\t红队:"), 0) << d.all;
  EXPECT_GE(d.IndexOf("\t个人:"), 0) << d.all;
  EXPECT_TRUE(d.paras[static_cast<size_t>(d.IndexOf("\t红队:"))].bold);
  // The whole paragraph is compared, so the deleted entrant of the same team cannot be hiding in
  // it.
  EXPECT_GE(d.IndexOf("\t红一\t红二(女)"), 0) << d.all;
  // Officials belong to styles 2 and 3.
  EXPECT_FALSE(d.Has("领队"));
}

TEST_F(BookletLists, StyleTwoShowsOfficialsAndNoHeadingForIndividuals) {
  const Doc d = Programme(2);
  EXPECT_GE(d.IndexOf("\t红队(领队:李领队 教练:" + coaches + ")"), 0) << d.all;
  // A team without officials gets a tab in their place.
  EXPECT_GE(d.IndexOf("\t蓝队(领队:\t 教练:\t)"), 0) << d.all;
  EXPECT_FALSE(d.Has("个人(领队"));
  // The official of type 2 is on the roster, but only types 0 and 1 are printed, as 领队 and 教练.
  EXPECT_FALSE(d.Has("家长甲"));
  EXPECT_FALSE(d.Has("已删"));
}

TEST_F(BookletLists, StyleThreeListsAllGroupsAndCountsThem) {
  const Doc d = Programme(3);
  // The colon makes the difference: this style has a centred title without it, where the others
  // have a section heading with it.
  EXPECT_FALSE(d.Has("参赛人员:"));
  const int title = d.IndexOf("参赛人员");
  ASSERT_GE(title, 0);
  EXPECT_EQ(d.paras[static_cast<size_t>(title)].align, "center");
  // Live named entrants: 红一 红二 散一 <&名 乙红 乙散 = 6; team headings:
  // 红队 and 蓝队 (individuals have none).
  const Para& last = d.paras.back();
  EXPECT_EQ(last.text, "参赛人数:6 团体数:2");
  EXPECT_EQ(last.align, "right");
  EXPECT_GE(d.IndexOf("红队(领队:李领队 教练:" + coaches + ")"), 0) << d.all;
  EXPECT_GE(d.IndexOf("\t甲组:"), 0) << d.all;
  EXPECT_GE(d.IndexOf("\t乙组:"), 0) << d.all;
  EXPECT_FALSE(d.Has("已删"));
}

TEST_F(BookletLists, StyleThreeWithoutEntrantsHasNoCountLine) {
  // Entrants are removed from the file after loading, so the lists must come from the database at
  // the time of writing.
  ASSERT_TRUE(db.ExecuteSql("DELETE FROM achievement"));
  const Doc d = Programme(3);
  EXPECT_FALSE(d.Has("参赛人数"));
}

// A club's heading (and a group's under it) goes over with the names under
// it: it is kept with the next paragraph in every list style that heads
// clubs, so it never stands alone at a page foot.
TEST_F(BookletLists, ClubHeadingsKeepWithTheirNames) {
  const struct {
    int style;
    std::vector<std::string> headings;  // the start of each heading paragraph
  } cases[] = {{1, {"\t红队:", "\t蓝队:"}},
               {2, {"\t红队(领队", "\t蓝队(领队"}},
               {3, {"红队(领队", "蓝队(领队", "\t甲组:"}}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.style);
    COfficialProgram dlg(&m);
    dlg.m_nStyle = k.style;
    // Written to a file and parsed directly, because Doc does not keep the keepNext property that
    // is checked here.
    ASSERT_TRUE(dlg.BuildProgramme());
    const std::string xml = ZipPart(FileBytes(dlg.m_sPath), "word/document.xml");
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(xml.c_str()));
    for (const std::string& h : k.headings) {
      SCOPED_TRACE(h);
      int found = 0;
      for (pugi::xml_node p : doc.child("w:document").child("w:body").children("w:p")) {
        const std::string text = ReadPara(p).text;
        // Only the start is compared, since the officials follow in the same paragraph.
        if (text.rfind(h, 0) != 0) continue;
        ++found;
        EXPECT_TRUE(p.child("w:pPr").child("w:keepNext")) << text;
      }
      // Without this a heading that is missing altogether would pass, as the loop would have
      // nothing to check.
      EXPECT_GE(found, 1);
    }
  }
}

// ---- LibreOffice reads the booklet ----

TEST_F(BookletLists, LibreOfficeConvertsTheBooklet) {
  if (!pf::test::HaveSoffice()) GTEST_SKIP() << "soffice is not installed: the conversion check is skipped";
  Group(0)->Bout = 7;
  // Leaves one marked group, so the round count of 7 set above belongs to the group that is
  // printed.
  Group(1)->bTroop = 0;
  Mess(a, 2, "下午<两点>&");
  COfficialProgram dlg(&m);
  dlg.m_nStyle = 2;
  ASSERT_TRUE(dlg.BuildProgramme());
  ASSERT_TRUE(pf::FileExists(dlg.m_sPath));
  const std::string text = pf::test::ConvertedText(dlg.m_sPath);
  ASSERT_FALSE(text.empty()) << "conversion failed";
  // The document has blanks between these characters; the converted text is searched without them.
  EXPECT_NE(text.find("竞赛程序"), std::string::npos) << text;
  EXPECT_NE(text.find("竞赛组织机构"), std::string::npos) << text;
  EXPECT_NE(text.find("第7轮"), std::string::npos) << text;
  EXPECT_NE(text.find("下午<两点>&"), std::string::npos) << text;
  EXPECT_NE(text.find("<&名"), std::string::npos) << text;
}

// A word processor lays the booklet out as it is meant: a knockout's
// schedule heading goes over with its table, which repeats its heading row
// and keeps its rows whole, a date and time stays on one line of its wide
// column, and a name never breaks across two lines of the entrant list.
TEST_F(BookletLists, LibreOfficeKeepsNamesTimesAndTheScheduleWhole) {
  Group(0)->Bout = 8;
  // A knockout has no scoring or ranking, so the schedule heading is the fourth section.
  Group(0)->BpType = 3;
  for (int r = 1; r <= 8; ++r) Mess(a, r, "2026-12-18;09:00;09:30");
  std::vector<std::string> names;
  for (int i = 1; i <= 120; ++i) {
    // Every third name is two characters longer, which shifts the places where lines could break:
    // 欧阳婷3婷婷 between 欧阳婷2 and 欧阳婷4.
    names.push_back("欧阳婷" + std::to_string(i) + (i % 3 ? "" : "婷婷"));
    // Numbers start at 11 and so stay clear of the six entrants the fixture has already added.
    Entrant(a, 10 + i, names.back().c_str(), "红队", 0);
  }
  COfficialProgram dlg(&m);
  dlg.m_nStyle = 0;
  ASSERT_TRUE(dlg.BuildProgramme());
  const std::string xml = ZipPart(FileBytes(dlg.m_sPath), "word/document.xml");
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(xml.c_str()));
  pugi::xml_node body = doc.child("w:document").child("w:body");
  pugi::xml_node table = body.child("w:tbl");
  ASSERT_TRUE(table);
  // The paragraph directly in front of the table has to be the heading, with no blank one in
  // between, or keepNext would hold the wrong pair together.
  pugi::xml_node heading = table.previous_sibling("w:p");
  EXPECT_TRUE(heading.child("w:pPr").child("w:keepNext")) << heading.child_value();
  int rows = 0, kept = 0;
  for (pugi::xml_node tr : table.children("w:tr")) {
    ++rows;
    kept += tr.child("w:trPr").child("w:cantSplit") ? 1 : 0;
  }
  // Eight rounds and the heading row, and none of them may split across pages.
  EXPECT_EQ(rows, 9);
  EXPECT_EQ(kept, 9);
  EXPECT_TRUE(table.child("w:tr").child("w:trPr").child("w:tblHeader"));
  std::vector<int> widths;
  for (pugi::xml_node c : table.child("w:tblGrid").children("w:gridCol")) widths.push_back(c.attribute("w:w").as_int());
  ASSERT_EQ(widths.size(), 3u);
  EXPECT_GT(widths[1], widths[0] * 2);  // the time column is the wide one

  // Placed after the XML checks, so that those still run where LibreOffice is absent.
  if (!pf::test::HaveSoffice()) GTEST_SKIP() << "soffice is not installed: the laid-out checks are skipped";
  const std::string text = pf::test::ConvertedText(dlg.m_sPath);
  ASSERT_FALSE(text.empty()) << "conversion failed";
  size_t times = 0;
  // A time broken over two lines would no longer match, so the count drops below 8.
  for (size_t at = text.find("09:00-09:30"); at != std::string::npos; at = text.find("09:00-09:30", at + 1)) ++times;
  EXPECT_EQ(times, 8u) << text;
  for (const std::string& n : names) EXPECT_NE(text.find(n + "(女)"), std::string::npos) << n << "\n" << text;
}

// ---- the dialog ----

TEST_F(BookletLists, DialogCancelledChooserStaysOpenThenOkWritesTheFile) {
  // Undoes the marks of SetUp in memory and in the file, so that the ticks seen at the end come
  // from the chooser.
  for (fGroup* g = m.GroupHead; g; g = g->next) g->bTroop = 0;
  ASSERT_TRUE(db.ExecuteSql("UPDATE [Group] SET bTroop=0"));
  const std::string target = COfficialProgram(&m).ProgrammePath();
  // Removes a file left by an earlier run; otherwise the check after the cancelled chooser would
  // fail for the wrong reason.
  fs::remove(target);
  bool stayedOpen = false;
  // The handlers are registered before the call that opens their dialog, because that call does
  // not return until the dialog has closed.
  dt::WhenOpen<COfficialProgram>([&](COfficialProgram* dlg) {
    auto* style1 = dlg->findChild<QRadioButton*>("1091");
    ASSERT_NE(style1, nullptr);
    EXPECT_TRUE(style1->isChecked());  // the default style
    dt::Click(dlg, 1108);
    // First the chooser is cancelled: the booklet dialog stays.
    dt::WhenOpen<QDialog>([](QDialog* chooser) { dt::Click(chooser, 2); });
    dt::Click(dlg, 1);
    // Read inside the handler, since the dialog is closed by the time ShowOfficialProgram returns.
    stayedOpen = dlg->isVisible();
    EXPECT_FALSE(pf::FileExists(target));
    // Then the first group is ticked and OK pressed.
    dt::WhenOpen<QDialog>([](QDialog* chooser) {
      auto* list = chooser->findChild<QTreeWidget*>("1142");
      ASSERT_NE(list, nullptr);
      ASSERT_EQ(list->topLevelItemCount(), 2);
      EXPECT_EQ(list->topLevelItem(0)->text(0), "甲组");
      // The second group stays unticked, which is checked below both in the file and in the
      // document.
      list->topLevelItem(0)->setCheckState(0, Qt::Checked);
      dt::Click(chooser, 1);
    });
    dt::Click(dlg, 1);
  });
  m.ShowOfficialProgram();
  EXPECT_TRUE(stayedOpen);
  ASSERT_TRUE(pf::FileExists(target));
  // One entry: the cancelled attempt must not have handed over a document.
  EXPECT_EQ(opened, std::vector<std::string>{target});
  // The marks are stored: ticked -1, the other 0.
  DbValue v;
  ASSERT_TRUE(db.QueryValue("SELECT bTroop FROM [Group] WHERE id=?", {a}, v));
  EXPECT_EQ(v.AsInt(), -1);
  ASSERT_TRUE(db.QueryValue("SELECT bTroop FROM [Group] WHERE id=?", {b}, v));
  EXPECT_EQ(v.AsInt(), 0);
  // Style 2 was written: officials, and only the chosen group.
  const Doc d = ReadDocx(FileBytes(target));
  EXPECT_TRUE(d.Has("红队(领队:李领队"));
  EXPECT_TRUE(d.Has("甲组"));
  EXPECT_FALSE(d.Has("乙组"));
}

TEST_F(BookletLists, WriteFailureShowsThePathAndKeepsTheDialogOpen) {
  const std::string target = COfficialProgram(&m).ProgrammePath();
  fs::remove_all(target);
  // The folder is not empty, so it can neither be overwritten nor replaced by a finished file.
  fs::create_directories(target + "/blocker");  // a folder where the file should go
  bool stayedOpen = false;
  dt::WhenOpen<COfficialProgram>([&](COfficialProgram* dlg) {
    dt::WhenOpen<QDialog>([](QDialog* chooser) { dt::Click(chooser, 1); });
    dt::Click(dlg, 1);
    stayedOpen = dlg->isVisible();
    // The dialog stays open after the failure, so the test has to close it for ShowOfficialProgram
    // to return.
    dlg->reject();
  });
  m.ShowOfficialProgram();
  fs::remove_all(target);
  EXPECT_TRUE(stayedOpen);
  EXPECT_TRUE(opened.empty());
  // A single message is expected, and it has to name the path that could not be written.
  ASSERT_EQ(pf::test::Ui()->Count(), 1u);
  EXPECT_NE(pf::test::Ui()->LastText().find(target), std::string::npos)
      << pf::test::Ui()->LastText();
}

// With the traditional language every text the booklet prints is the string
// table's traditional one, the organising labels included: no character of it
// is one that the string table writes differently in traditional Chinese.
TEST_F(Booklet, TraditionalBookletHasNoSimplifiedOnlyCharacters) {
  // Characters the table converts, less those its traditional texts also
  // use as they stand (制 stays in one word and becomes 製 in another).
  std::set<char32_t> converted, traditional;
  // Compares the two languages text by text, in 32-bit units so that one element is one character.
  // Ids without a text add nothing.
  for (int id = 1; id < 100000; ++id) {
    const std::u32string s = QString::fromStdString(pf::LoadStr(id, pf::Lang::Simplified)).toStdU32String();
    const std::u32string t = QString::fromStdString(pf::LoadStr(id, pf::Lang::Traditional)).toStdU32String();
    traditional.insert(t.begin(), t.end());
    // Position by position works only for texts of equal length; others still count towards the
    // traditional set.
    if (s.size() != t.size()) continue;
    for (size_t i = 0; i < s.size(); ++i)
      if (s[i] != t[i]) converted.insert(s[i]);
  }
  std::set<char32_t> simplifiedOnly;
  for (char32_t c : converted)
    if (!traditional.count(c)) simplifiedOnly.insert(c);
  // Guards the test itself: with an almost empty set the search further down would find nothing
  // and pass.
  ASSERT_GT(simplifiedOnly.size(), 200u);

  // The shipped traditional labels beside this test's program folder.
  const char* own = std::getenv("TAVRIX_PROGRAM_DIR");
  // Copied into a string, because the pointer from getenv may not survive the changes to the
  // environment below.
  const std::string ownDir = own ? own : "";
  // Without the variable GetProgramDir gives the real folder, where the shipped labels are. It is
  // set again at once, so the rest of the test uses the copy.
  unsetenv("TAVRIX_PROGRAM_DIR");
  const std::string shipped = pf::JoinPath(GetProgramDir(), "tc/organizing.ini");
  setenv("TAVRIX_PROGRAM_DIR", ownDir.c_str(), 1);
  ASSERT_TRUE(pf::FileExists(shipped)) << shipped;
  fs::create_directories(pf::JoinPath(ownDir, "tc"));
  fs::copy_file(shipped, pf::JoinPath(ownDir, "tc/organizing.ini"), fs::copy_options::overwrite_existing);

  // What the organiser typed is printed as typed: here in traditional.
  me::fixture::Spec spec;
  spec.title = "春季象棋賽";
  // A team points group and a knockout, so texts of both section layouts are included.
  spec.groupList = {G("甲組", 0, 1, 1, 5), G("乙組", 3, 0, 0, 3)};
  path = pf::test::MakeTempDir("booklet") + "/tc.kvex";
  ASSERT_TRUE(me::fixture::BuildCompetition(db, path, spec));
  m.SetDateBise(&db);
  fGroup* points = Group(0);
  points->bPtf = 1;
  points->sPtfFormat = "0;21;";
  points->bGmcType = 1;
  for (fGroup* g = m.GroupHead; g; g = g->next) {
    g->bTroop = 1;
    g->add = "體育館";
  }
  ASSERT_TRUE(db.ExecuteSql("UPDATE [Group] SET bTroop=-1"));
  Entrant(points->id, 1, "王一", "紅隊", 0);
  Entrant(points->id, 2, "李二", nullptr, 1);
  Mess(points->id, 1, "2026-12-18;09:00;12:00");
  auto* partner = new Event_partner;
  partner->iType = 10, partner->name = "市棋協";
  auto* referee = new Event_commission;
  referee->iType = 14, referee->name = "張裁判";
  LinkTail(m.pSysParameter->PartnerHead, m.pSysParameter->PartnerTail, partner);
  LinkTail(m.pSysParameter->CommissionHead, m.pSysParameter->CommissionTail, referee);

  pf::SetLanguage(pf::Lang::Traditional);
  std::vector<Doc> docs;
  for (int style = 0; style < 4; ++style) docs.push_back(Programme(style));
  // The language is switched back before the first check, as a failing ASSERT would otherwise
  // leave it changed for later tests.
  pf::SetLanguage(pf::Lang::Simplified);
  for (size_t style = 0; style < docs.size(); ++style) {
    SCOPED_TRACE(style);
    const Doc& d = docs[style];
    ASSERT_TRUE(d.valid);
    std::string found;
    // Collects the offending characters, so a failure shows which ones they are.
    for (char32_t c : QString::fromStdString(d.all).toStdU32String())
      if (simplifiedOnly.count(c)) found += QString::fromStdU32String(std::u32string(1, c)).toStdString();
    EXPECT_TRUE(found.empty()) << found << "\n" << d.all;
    for (const char* text : {"冊", "競 賽 組 織 機 構", "競 賽 程 序", "一、比賽時間:", "主辦單位:市棋協 ", "裁判長:張裁判 ",
                             "(遞減方法爲:首輪開始遞減對手分)", "2026年12月18日 09:00-12:00", "(女)"})
      EXPECT_TRUE(d.Has(text)) << text << "\n" << d.all;
    ASSERT_EQ(d.tables.size(), 2u);
    EXPECT_EQ(d.tables[0][0], (std::vector<std::string>{"輪次", "時間", "備註"}));
    // The last row of the three-round knockout; row 0 is the heading.
    EXPECT_EQ(d.tables[1][3][0], "第3輪");
  }
}

// The data-editing dialogs' word-processor hook writes through the same
// writer: the page lands in the data folder and goes to the desktop.
TEST_F(Booklet, DefaultWordProcessorHookWritesADocument) {
  auto start = DefaultEditHooks().startWordDocument;
  ASSERT_TRUE(start);
  std::unique_ptr<IWordDocument> doc = start();
  ASSERT_NE(doc, nullptr);
  doc->SetFont("宋体", 15.0f);
  doc->FormatParagraph();
  doc->TypeText("二维码页");
  doc->TypeParagraph();
  // A picture that cannot be read is refused, and the document must remain usable afterwards.
  EXPECT_FALSE(doc->InsertPicture(pf::test::MakeTempDir("nopic") + "/none.png"));
  // Releasing the object is what finishes the document and hands it to the opener, so opened is
  // looked at only after this.
  doc.reset();
  ASSERT_EQ(opened.size(), 1u);
  const Doc d = ReadDocx(FileBytes(opened[0]));
  EXPECT_EQ(d.IndexOf("二维码页"), 0);
  EXPECT_EQ(d.paras[0].align, "center");
  EXPECT_EQ(fs::path(opened[0]).parent_path(), fs::path(GetDocumentsDir()));
}

// ---- the writer on its own ----

TEST(MyWord, XmlSafeTextDropsWhatXmlCannotCarry) {
  // Some inputs are built with an explicit length, as a plain literal would end at its embedded
  // NUL. A broken UTF-8 sequence is dropped, but the valid character after it stays: "\xc3(" gives
  // "(".
  struct Case {
    std::string in, out;
  } cases[] = {
      {"a\tb\nc\rd", "a\tb\nc\rd"},
      {std::string("x\x01y\x1fz\x7f", 6), "xyz\x7f"},
      {std::string("nul\0after", 9), "nulafter"},
      {"中文<&>\"'", "中文<&>\"'"},
      {"\xef\xbf\xbe\xef\xbf\xbf!", "!"},       // U+FFFE, U+FFFF
      {"\xc3(\xe4\xb8", "("},                    // broken sequences
      {"\xc0\xaf/", "/"},                        // overlong form
      {"\xed\xa0\x80s", "s"},                    // a lone surrogate
      {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},  // beyond the BMP: kept
  };
  for (const Case& c : cases) EXPECT_EQ(XmlSafeText(c.in), c.out) << c.in;
}

TEST(MyWord, SelectionModel) {
  CmyWord w;
  ASSERT_TRUE(w.Create());
  w.SetFont("宋体", 14, 0x0000FF);  // red in 0xBBGGRR
  w.SetFontStyle(1, 0, 0);
  w.TypeText("标题");
  w.SetAlignment(1);
  w.SetLineSpacingRule(1);
  // The new paragraph takes over the centring, but the bold style is switched off separately,
  // which is why the two paragraphs differ only in weight.
  w.NewParagraphs(1);  // inherits the centring
  w.SetFontStyle(0, 0, 0);
  w.TypeText("正文\t二");
  w.AddTable(2, 2);
  w.WriteCell(1, 1, "甲");
  w.WriteCell(1, 1, "乙");  // a selected cell is replaced
  w.TypeText("丙");         // typing goes on after it
  // Rows count from 1, so 0 and 3 both lie outside a table of two rows and their text is
  // discarded.
  w.WriteCell(0, 1, "不见");
  w.WriteCell(3, 1, "不见");
  // Column 3 does not exist, so the selection does not move and the next text goes into cell (1,
  // 1).
  w.SelectCell(1, 3);
  w.TypeText("表内");  // the cursor stayed in the cell it had
  w.FormatCell(2, 2, "黑体", 10, 0, 7);
  w.TypeText("亮");
  w.SetAlignment(2);
  // Moves the cursor out of the table, so the following text becomes a body paragraph again.
  w.MoveDown(5, 1, 0);
  w.TypeText("表后");
  w.PageBreak();
  w.TypeText("新页");

  std::string bytes;
  ASSERT_TRUE(w.Build(bytes));
  const Doc d = ReadDocx(bytes);
  ASSERT_TRUE(d.valid);
  EXPECT_EQ(d.order, (std::vector<std::string>{"标题", "正文\t二", "[table 0]", "表后", "新页"}));
  EXPECT_EQ(d.paras[0].align, "center");
  EXPECT_EQ(d.paras[1].align, "center");
  EXPECT_TRUE(d.paras[0].bold);
  EXPECT_FALSE(d.paras[1].bold);
  ASSERT_EQ(d.tables.size(), 1u);
  // Cell (1, 1) in steps: 甲 is replaced by 乙, 丙 is typed after it, and 表内 joins them after the
  // refused selection.
  EXPECT_EQ(d.tables[0], (std::vector<std::vector<std::string>>{{"乙丙表内", ""}, {"", "亮"}}));
  EXPECT_FALSE(d.Has("不见"));

  // Fonts, colour, highlight, spacing, borders and the page break in the XML.
  const std::string xml = ZipPart(bytes, "word/document.xml");
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_buffer(xml.data(), xml.size()));
  pugi::xml_node body = doc.child("w:document").child("w:body");
  pugi::xml_node first = body.child("w:p");
  pugi::xml_node rpr = first.child("w:r").child("w:rPr");
  EXPECT_STREQ(rpr.child("w:rFonts").attribute("w:eastAsia").as_string(), "宋体");
  // w:sz counts half points, so 14 points are written as 28.
  EXPECT_STREQ(rpr.child("w:sz").attribute("w:val").as_string(), "28");
  // Colours go in as 0xBBGGRR and come out as RRGGBB, so 0x0000FF turns into FF0000.
  EXPECT_STREQ(rpr.child("w:color").attribute("w:val").as_string(), "FF0000");
  // A single line is 240, so 360 stands for a spacing of one and a half.
  EXPECT_STREQ(first.child("w:pPr").child("w:spacing").attribute("w:line").as_string(), "360");
  pugi::xml_node tbl = body.child("w:tbl");
  for (const char* side : {"w:top", "w:left", "w:bottom", "w:right", "w:insideH", "w:insideV"})
    EXPECT_STREQ(tbl.child("w:tblPr").child("w:tblBorders").child(side).attribute("w:val").as_string(),
                 "single")
        << side;
  EXPECT_NE(xml.find("w:highlight w:val=\"yellow\""), std::string::npos);
  EXPECT_NE(xml.find("w:br w:type=\"page\""), std::string::npos);
  for (const char* part : {"[Content_Types].xml", "_rels/.rels", "word/styles.xml",
                           "word/_rels/document.xml.rels"}) {
    pugi::xml_document x;
    const std::string s = ZipPart(bytes, part);
    EXPECT_TRUE(x.load_buffer(s.data(), s.size())) << part;
  }
}

TEST(MyWord, PicturesAreEmbedded) {
  const std::string dir = pf::test::MakeTempDir("pic");
  QImage img(40, 20, QImage::Format_RGB32);
  img.fill(Qt::blue);
  ASSERT_TRUE(img.save(QString::fromStdString(dir + "/p.png")));
  // Has the right extension but no picture data, so the content and not the name must decide.
  std::ofstream(dir + "/fake.png") << "not a picture at all";
  CmyWord w;
  w.Create();
  EXPECT_FALSE(w.InsertPicture(dir + "/missing.png"));
  EXPECT_FALSE(w.InsertPicture(dir + "/fake.png"));
  EXPECT_TRUE(w.InsertPicture(dir + "/p.png"));
  std::string bytes;
  ASSERT_TRUE(w.Build(bytes));
  // The file is embedded byte for byte, without being encoded again.
  EXPECT_EQ(ZipPart(bytes, "word/media/image1.png"), FileBytes(dir + "/p.png"));
  const std::string rels = ZipPart(bytes, "word/_rels/document.xml.rels");
  EXPECT_NE(rels.find("media/image1.png"), std::string::npos);
  const std::string xml = ZipPart(bytes, "word/document.xml");
  // 40 pixels at 9525 EMU each, the size of a pixel at 96 dpi, make 381000.
  EXPECT_NE(xml.find("cx=\"381000\""), std::string::npos);  // 40 px
  EXPECT_NE(ZipPart(bytes, "[Content_Types].xml").find("image/png"), std::string::npos);
}

TEST(MyWord, AFailedSaveLeavesNoDocumentAndKeepsTheOldOne) {
  const std::string dir = pf::test::MakeTempDir("save");
  CmyWord w;
  w.Create();
  w.TypeText("新内容");
  std::string err;
  // A folder that does not exist.
  EXPECT_FALSE(w.SaveAs(dir + "/no/such/folder/x.docx", &err));
  EXPECT_FALSE(err.empty());
  // A read-only folder holding an earlier document.
  const std::string ro = dir + "/ro";
  fs::create_directories(ro);
  std::ofstream(ro + "/x.docx") << "old";
  // Without the write permission no file can be created or replaced in the folder.
  fs::permissions(ro, fs::perms::owner_read | fs::perms::owner_exec);
  const bool wrote = w.SaveAs(ro + "/x.docx", &err);
  // Restored straight away, before any check, so the folder can be written to and cleaned up
  // again.
  fs::permissions(ro, fs::perms::owner_all);
  // An account that ignores permissions, such as root, can write here after all; the checks for a
  // failed save then do not apply.
  if (!wrote) {
    EXPECT_EQ(FileBytes(ro + "/x.docx"), "old");
    size_t files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(ro)) ++files;
    EXPECT_EQ(files, 1u);  // no temporary left behind
  }
  // The same document object can be saved after earlier failures, and this time it replaces the
  // old file.
  ASSERT_TRUE(w.SaveAs(ro + "/x.docx", &err)) << err;
  EXPECT_TRUE(ReadDocx(FileBytes(ro + "/x.docx")).Has("新内容"));
}

}  // namespace
