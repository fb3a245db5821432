// The results-table dialog driven offscreen by its controls: stored options,
// the event object each kind of group gets, the parameters, publishing and
// the double click.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "datastore/DateBise.h"
#include "datastore/Recordset.h"
#include "matchedit/fixture.h"
#include "platform/report/viewer.h"
#include "report/ReportMainDlg.h"
#include "standings_support.h"
#include "test_support.h"

using namespace rptest;
using namespace sttest;

namespace {

// Looks a control up by its Qt object name. A missing one fails the test with that name, but
// EXPECT lets the function go on and return null, so a caller that dereferences the result at once
// will crash after the message.
template <class W>
W* Child(QWidget& d, const char* name) {
  W* w = d.findChild<W*>(name);
  EXPECT_NE(w, nullptr) << name;
  return w;
}

// A stored competition: a Swiss group of 7 rounds after round 2.
struct StoredGroup {
  // db is declared before m, so it is destroyed after it; m is given a pointer to db in the
  // constructor.
  CDateBise db;
  CMainDataSever m;
  // Writes the competition to a file in a temporary folder and loads it into m. GoogleTest's
  // ASSERT macros cannot be used in a constructor, so a failed build is recorded by EXPECT and the
  // test itself checks PlayerHead before going on.
  StoredGroup() {
    const std::string path = pf::JoinPath(pf::test::MakeTempDir("standings_dlg"), "swiss.kvex");
    me::fixture::Spec spec;
    spec.title = "春季象棋赛";
    spec.group.name = "男子组";
    spec.group.Bout = 7;
    spec.group.doneBout = 2;
    // Returning false reports that no entrants were created, which is how an empty result from
    // AddEntrants reaches the builder.
    spec.perGroup = [](CDateBise& d, int, int gid) {
      me::fixture::EntrantsSpec e;
      e.players = 6;
      e.rounds = 2;
      return !me::fixture::AddEntrants(d, gid, e).empty();
    };
    EXPECT_TRUE(me::fixture::BuildCompetition(db, path, spec));
    m.SetDateBise(&db);
    // Places equal the entrants' numbers, so every entrant has a place before a table is built.
    for (player* p = m.PlayerHead; p; p = p->next) p->compositor = p->number;
  }
  // Reads the stored options in id order, so a test can check their sequence as well as their
  // values. A failed query gives an empty list.
  std::vector<std::pair<std::string, std::string>> Rows() {
    std::vector<std::pair<std::string, std::string>> rows;
    DbRecordset rs;
    if (db.ExctSql("SELECT pName, pValue FROM ReportPam WHERE name='ReportMainDlg' ORDER BY id", rs))
      for (; !rs.IsEOF(); rs.MoveNext()) rows.emplace_back(rs.GetString("pName"), rs.GetString("pValue"));
    return rows;
  }
};

TEST(ReportMainDlgTest, StoredGroupOpensWithDefaultsRefreshesExportsAndStores) {
  App();
  StoredGroup s;
  ASSERT_NE(s.m.PlayerHead, nullptr);
  const std::string out = pf::test::MakeTempDir("standings_pdf");
  {
    // The block closes and destroys the first dialog before the stored rows are read and a second
    // dialog is opened on the same data.
    CReportMainDlg dlg(0);
    // The data must be attached before OnInitDialog, which builds the first table from it.
    dlg.m_pDataSever = &s.m;
    ASSERT_TRUE(dlg.OnInitDialog());
    EXPECT_EQ(dlg.m_bTroop, 1);
    EXPECT_EQ(dlg.m_ShowGridLine, 1);
    // The limit of 10 is kept as a value while RankingSel 0 leaves it out of force.
    EXPECT_EQ(dlg.m_iRanking, 10u);
    EXPECT_EQ(dlg.m_RankingSel, 0);
    EXPECT_EQ(dlg.m_ColumConHelght, 100u);
    EXPECT_EQ(dlg.m_bTbdz, 1);
    // One sum covers eight options that start at 0; a failure does not tell which of them differs.
    EXPECT_EQ(dlg.m_bSex + dlg.m_bGrade + dlg.m_bLeveli + dlg.m_UseAlternateColor + dlg.m_IDNumber + dlg.m_iStyle +
                  dlg.m_AllBout + dlg.m_bTel,
              0);
    EXPECT_TRUE(Child<QRadioButton>(dlg, "radio1090")->isChecked());
    ASSERT_NE(dlg.CurrentEvent(), nullptr);
    EXPECT_EQ(dlg.CurrentEvent()->m_bTroop, 1);

    Child<QCheckBox>(dlg, "check1092")->click();  // the team column off, rebuilt at once
    // Clicking the box rebuilds the table, so the event is fetched again through CurrentEvent
    // instead of being held from before the click.
    ASSERT_NE(dynamic_cast<CReportEvent1*>(dlg.CurrentEvent()), nullptr);
    EXPECT_EQ(dlg.CurrentEvent()->m_bTroop, 0);
    EXPECT_EQ(dlg.m_pReport->GetDetailGrid()->ColumnByName("团队(单位)"), nullptr);
    // Two rounds played, the third not yet paired: the standings of two.
    EXPECT_EQ(dlg.m_pReport->ParameterByName("轮次")->AsString(), "第2轮");

    // The event's export name and the argument of ExportDirect differ here, so the written file is
    // found through LastExportFiles and not by composing its path.
    dlg.CurrentEvent()->m_sExportName = out + "/成绩表";
    ASSERT_TRUE(dlg.m_pReport->ExportDirect(rpt::kExportPdf, out + "/x"));
    const std::string text = PdfText(dlg.m_pReport->LastExportFiles().at(0));
    EXPECT_NE(text.find("春季象棋赛"), std::string::npos) << text;
    EXPECT_NE(text.find("名次"), std::string::npos) << text;
    EXPECT_NE(text.find("第1轮"), std::string::npos) << text;
    EXPECT_NE(text.find(s.m.PlayerHead->name), std::string::npos) << text;

    // No rebuild follows this edit, yet 120 is expected among the stored rows: closing the dialog
    // has to take the text from the control itself.
    Child<QLineEdit>(dlg, "edit1067")->setText("120");  // takes effect at the next rebuild
    dlg.done(0);
  }
  const auto rows = s.Rows();
  const char* keys[] = {"AllBout", "bTroop", "bSex", "bTel", "IDNumber", "bGrade", "bLeveli",
                        "iRanking", "RankingSel", "UseAlternateColor", "ShowGridLine", "ColumConHelght", "iStyle", "bTbdz"};
  // ASSERT stops the test here on a wrong count, as the checks below index rows directly.
  ASSERT_EQ(rows.size(), 14u);
  for (size_t i = 0; i < 14; ++i) EXPECT_EQ(rows[i].first, keys[i]);
  // The indexes follow keys: 1 is bTroop, 7 iRanking, 11 ColumConHelght and 13 bTbdz.
  EXPECT_EQ(rows[1].second, "0");
  EXPECT_EQ(rows[7].second, "10");
  EXPECT_EQ(rows[11].second, "120");
  EXPECT_EQ(rows[13].second, "1");

  // The next opening reads them back.
  CReportMainDlg again(0);
  again.m_pDataSever = &s.m;
  again.OnInitDialog();
  // Both values differ from the defaults of 1 and 100, so a dialog that ignored the stored rows
  // would fail here.
  EXPECT_EQ(again.m_bTroop, 0);
  EXPECT_EQ(again.m_ColumConHelght, 120u);
}

TEST(ReportMainDlgTest, RankingLimitFollowsTheRadios) {
  App();
  Competition c;
  c.AddPlayers(3);
  CReportMainDlg dlg(0);
  dlg.m_pDataSever = &c.dm;
  dlg.OnInitDialog();
  // The number goes in before the radio is clicked, because the click rebuilds the table and reads
  // it then.
  Child<QLineEdit>(dlg, "edit1030")->setText("5");
  Child<QRadioButton>(dlg, "radio1091")->click();
  EXPECT_EQ(dlg.CurrentEvent()->m_iRanking, 5);
  Child<QRadioButton>(dlg, "radio1090")->click();
  // With the other radio chosen the event gets 0, meaning no limit, although the edit still holds
  // 5.
  EXPECT_EQ(dlg.CurrentEvent()->m_iRanking, 0);
  // A refused number keeps its control and the rebuild goes on.
  Child<QLineEdit>(dlg, "edit1030")->setText("300");
  Child<QPushButton>(dlg, "button1014")->click();
  // Exactly one message is expected for the refused 300, even though radio1090 is chosen and the
  // limit is not in force. The rebuild still leaves an event behind.
  EXPECT_EQ(pf::test::Ui()->Count(), 1u);
  EXPECT_NE(dlg.CurrentEvent(), nullptr);
  pf::test::Ui()->Clear();
}

// One row of the table test: the first four fields and ended set up the group and the dialog, the
// others are what the event and the round title must show.
struct KindCase {
  short bpType;
  int results;
  short bout, doneBout;
  const char* kind;
  // Expected m_doneBout, which is not always the closed rounds: with 5 planned and 2 closed,
  // bpType 3 expects 5, while bpType 0 with 7 planned and 2 closed expects 2.
  int rounds, gmc, ptf;
  const char* roundParam;
  int ended = 0;  // a knockout ended before its planned rounds
};

// 轮次 follows the results stored: the round in progress counts from its
// first result at a table, and a counted round still lacking a result at a
// table is said to be incomplete; a withdrawn entrant has no table to wait
// for.
TEST(ReportMainDlgTest, TheRoundTitleSaysWhichRoundsCountAndWhetherOneLacksAResult) {
  App();
  // Four players at tables 1 and 2 of rounds 1 and 2; results by player.
  struct Case {
    // Planned rounds. At 2, round 2 is the last one: complete results give an empty title, but a
    // table without a result still gives the incomplete title.
    short bout;
    std::vector<int> round1, round2;  // result per player (0 none), Seat 0 for 4
    const char* title;
  } cases[] = {
      {5, {1, 2, 3, 3}, {0, 0, 0, 0}, "第1轮"},
      {5, {1, 2, 3, 3}, {1, 2, 0, 0}, "第2轮(成绩未录完)"},
      {5, {1, 2, 3, 3}, {1, 2, 3, 3}, "第2轮"},
      {5, {0, 0, 3, 3}, {0, 0, 0, 0}, "第1轮(成绩未录完)"},
      {5, {1, 2, 3, 3}, {0, 0, 0, 4}, "第1轮"},
      {2, {1, 2, 3, 3}, {1, 2, 3, 3}, ""},
      {2, {1, 2, 3, 3}, {2, 1, 0, 0}, "第2轮(成绩未录完)"},
  };
  for (const Case& k : cases) {
    Competition c;
    c.AddPlayers(4);
    c.g->Bout = k.bout;
    // Round 1 is closed in every case and round 2 is in progress, so the title can move to round 2
    // through stored results alone.
    c.g->doneBout = 1;
    int i = 0;
    for (player* p = c.dm.PlayerHead; p; p = p->next, ++i)
      for (int round : {1, 2}) {
        auto* r = new Rival;
        r->Bout = static_cast<short>(round);
        r->result = static_cast<unsigned char>((round == 1 ? k.round1 : k.round2)[static_cast<size_t>(i)]);
        // Players are seated in pairs: indexes 0 and 1 give table 1, indexes 2 and 3 give table 2.
        // A withdrawn player gets Seat 0, so the case {0, 0, 0, 4} has no result at a table in
        // round 2 and keeps 第1轮.
        r->Seat = r->result == RESULT_WITHDRAWN ? 0 : i / 2 + 1;
        p->AppendRival(r);
        // Rounds are added in the order 1, 2, so CurRival ends on round 2.
        p->CurRival = r;
      }
    // The results table and the ranking table must give the same round title for the same data.
    for (int results : {1, 0}) {
      CReportMainDlg dlg(0);
      dlg.m_pDataSever = &c.dm;
      dlg.m_bResults = results;
      dlg.OnInitDialog();
      EXPECT_EQ(dlg.m_pReport->ParameterByName("轮次")->AsString(), k.title) << k.title << " " << results;
    }
  }
}

// 轮次 names the rounds the standings count, in every system: here the
// closed ones, as no result of the round in progress is in; only the
// standings of the last planned round go untitled, as do those of a knockout
// ended before its planned rounds (it needed fewer).
TEST(ReportMainDlgTest, EachGroupGetsItsTable) {
  App();
  const KindCase cases[] = {
      {3, 1, 5, 2, "results", 5, 1, 0, "第2轮"}, {4, 1, 5, 4, "results", 5, 1, 0, "第4轮"},
      {0, 1, 7, 2, "results", 2, 0, 1, "第2轮"}, {1, 1, 5, 3, "cross", 3, 0, 1, "第3轮"},
      {2, 0, 6, 2, "ranking", 2, 0, 1, "第2轮"}, {0, 1, 7, 6, "results", 6, 0, 1, "第6轮"},
      {3, 1, 8, 6, "results", 8, 1, 0, "第6轮"}, {3, 1, 8, 6, "results", 8, 1, 0, "", -1},
  };
  for (const KindCase& k : cases) {
    Competition c;
    c.AddPlayers(4);
    c.g->BpType = k.bpType;
    c.g->Bout = k.bout;
    c.g->doneBout = k.doneBout;
    // The last two cases differ in this value alone: 0 gives 第6轮 and -1 an empty title.
    c.g->BoutExit = k.ended;
    CReportMainDlg dlg(0);
    dlg.m_pDataSever = &c.dm;
    dlg.m_bResults = k.results;
    dlg.OnInitDialog();
    CStandingsEvent* e = dlg.CurrentEvent();
    ASSERT_NE(e, nullptr);
    // "results" is the fallback here: it means the event is neither a cross table nor a ranking.
    const std::string kind = dynamic_cast<CReportEventXhs*>(e)    ? "cross"
                             : dynamic_cast<CReportEventRank*>(e) ? "ranking"
                                                                  : "results";
    EXPECT_EQ(kind, k.kind) << k.bpType;
    EXPECT_EQ(e->m_doneBout, k.rounds) << k.bpType;
    EXPECT_EQ(e->m_bGmcType, k.gmc) << k.bpType;
    EXPECT_EQ(e->m_bPtf, k.ptf) << k.bpType;
    EXPECT_EQ(dlg.m_pReport->ParameterByName("轮次")->AsString(), k.roundParam) << k.bpType;
    EXPECT_EQ(dlg.m_pReport->ParameterByName("http")->AsString(), "");
  }
}

TEST(ReportMainDlgTest, PublishAndDoubleClickGoThroughTheirHooks) {
  App();
  Competition c;
  c.g->BpType = 1;
  c.g->Bout = 3;
  c.g->doneBout = 3;
  c.AddPlayers(3);
  // Place equals number, so the second row of the table belongs to player 2, which the
  // double-click check relies on.
  for (player* p = c.dm.PlayerHead; p; p = p->next) p->compositor = p->number;
  std::string published, name;
  std::vector<std::pair<int, short>> sheets;
  rp::StandingsHooks hooks;
  // The hooks capture this test's locals by reference, so they have to be replaced before the test
  // returns. A table of one group passes no level list.
  hooks.publish = [&](CMainDataSever*, const std::string& text, const std::string& table, CListEx<Rank_Level*>* l) {
    published = text;
    name = table;
    EXPECT_EQ(l, nullptr);
  };
  hooks.calculationSheet = [&](CMainDataSever*, int id, short mode) { sheets.emplace_back(id, mode); };
  // The previous hooks are kept so that they can be put back at the end.
  rp::StandingsHooks old = rp::SetStandingsHooks(hooks);
  {
    CReportMainDlg dlg(0);
    dlg.m_pDataSever = &c.dm;
    dlg.OnInitDialog();
    EXPECT_FALSE(Child<QPushButton>(dlg, "button1215")->isEnabled());  // no results-table manager yet
    Child<QPushButton>(dlg, "button1214")->click();
    EXPECT_NE(published.find("对手编号与得分,C=4"), std::string::npos) << published;
    EXPECT_EQ(name, "总成绩表");
    // Records count from 0, so record 1 is the second row and the calculation sheet must be asked
    // for id 2.
    dlg.m_pReport->GetDetailGrid()->GetRecordset()->SetCurrentRecord(1);
    emit dlg.m_pViewer->DblClick();
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(sheets[0].first, 2);
    EXPECT_EQ(sheets[0].second, 0);
  }
  {
    CReportMainDlg dlg(0);
    dlg.m_pDataSever = &c.dm;
    dlg.m_bResults = 0;
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.windowTitle(), "名次表");
    Child<QPushButton>(dlg, "button1214")->click();
    // The changed name proves that the hook ran again, so the text checked next comes from the
    // ranking and not from the first publishing.
    EXPECT_EQ(name, "名次表");
    EXPECT_EQ(published.find("对手编号与得分"), std::string::npos);
  }
  rp::SetStandingsHooks(old);
  // With the earlier hooks back in place the publish button must be disabled.
  CReportMainDlg none(0);
  none.m_pDataSever = &c.dm;
  none.OnInitDialog();
  EXPECT_FALSE(Child<QPushButton>(none, "button1214")->isEnabled());
}

TEST(ReportMainDlgTest, MemberRankingNamesTheBoard) {
  App();
  Competition c;
  c.AddTeam("甲队", 1, 2);
  c.g->ToopType = 1;
  c.g->Match.TPT = 2;
  c.g->sPtfFormat = "0;";
  c.g->sPtfFormat1 = "1;";
  // Argument 1 on a match of two boards must give 第2台 in the group title and the criteria from
  // sPtfFormat1. The two format strings differ so that the check shows which field was read.
  CReportMainDlg dlg(1);
  dlg.m_pDataSever = &c.dm;
  dlg.m_bResults = 0;
  dlg.OnInitDialog();
  EXPECT_EQ(dlg.m_pReport->ParameterByName("组别")->AsString(), "男子组第2台");
  CStandingsEvent* e = dlg.CurrentEvent();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->m_sPtfFormat, "1;");
  EXPECT_EQ(e->m_pPlayerHead, c.dm.PlayerHead);
  EXPECT_EQ(e->m_pTroopHead, c.dm.TroopHead);
}

TEST(ReportMainDlgTest, MembersAndSeveralGroupsSwitchTheirControls) {
  App();
  {
    Competition c;
    c.AddTeam("甲队", 1, 2);
    c.g->ToopType = 1;
    CReportMainDlg dlg(0);
    dlg.m_pDataSever = &c.dm;
    dlg.OnInitDialog();
    auto* members = Child<QCheckBox>(dlg, "check1062");
    // isHidden reports whether the control itself was hidden, whereas isVisible would also depend
    // on the dialog being shown on screen.
    EXPECT_FALSE(members->isHidden());
    EXPECT_EQ(Child<QCheckBox>(dlg, "check1092")->text(), "俱乐部");
    EXPECT_FALSE(Child<QCheckBox>(dlg, "check1020")->isHidden());
    members->click();  // members off: their columns' switches go, no rebuild
    EXPECT_EQ(dlg.m_bTbdz, 0);
    EXPECT_TRUE(Child<QCheckBox>(dlg, "check1020")->isHidden());
    EXPECT_TRUE(Child<QCheckBox>(dlg, "check1039")->isHidden());
    // The event keeps the value from its last build, so it still holds 1 while the dialog already
    // holds 0.
    EXPECT_EQ(dlg.CurrentEvent()->m_bTbdz, 1);
  }
  Competition c;
  c.AddPlayers(2);
  CReportMainDlg dlg(0);
  dlg.m_pDataSever = &c.dm;
  dlg.m_bResults = 0;
  dlg.OnInitDialog();
  auto* multi = Child<QCheckBox>(dlg, "check1094");
  EXPECT_FALSE(multi->isHidden());
  EXPECT_TRUE(Child<QPushButton>(dlg, "button1027")->isHidden());
  multi->click();
  // CurrentEvent yields null for an event that is not a standings event, so code using it must
  // check before dereferencing in this mode.
  EXPECT_EQ(dlg.CurrentEvent(), nullptr);  // several groups: the comprehensive table, not a standings table
  EXPECT_FALSE(Child<QPushButton>(dlg, "button1027")->isHidden());
  EXPECT_TRUE(Child<QCheckBox>(dlg, "check1172")->isHidden());
  EXPECT_TRUE(Child<QPushButton>(dlg, "button1214")->isHidden());
  // A second click goes back to the single group: a new ranking event is built and the controls
  // switch back.
  multi->click();
  ASSERT_NE(dynamic_cast<CReportEventRank*>(dlg.CurrentEvent()), nullptr);
  EXPECT_TRUE(Child<QPushButton>(dlg, "button1027")->isHidden());
  EXPECT_FALSE(Child<QCheckBox>(dlg, "check1172")->isHidden());
}

}  // namespace

namespace {

// The traditional interface reads the templates of the tc folder, with their
// English parameter names and traditional texts.
TEST(ReportMainDlgTest, TraditionalInterfaceUsesTheTcTemplates) {
  App();
  // The language is set through a free function and so outlives the dialogs; the guard is
  // therefore created before the switch.
  LanguageGuard guard;
  pf::SetLanguage(pf::Lang::Traditional);
  struct {
    int results, allBout;
    const char* file;
  } cases[] = {{1, 0, "grf/tc/Transcript.grf"}, {0, 0, "grf/tc/RankingTable.grf"}, {0, 1, "grf/tc/rankingTable(h).grf"}};
  for (const auto& k : cases) {
    Competition c("春季赛");
    c.AddPlayers(2);
    c.g->doneBout = 1;
    CReportMainDlg dlg(0);
    dlg.m_pDataSever = &c.dm;
    dlg.m_bResults = k.results;
    dlg.OnInitDialog();
    if (k.allBout) {
      // The all-rounds option starts at 0, so one click turns it on and changes the template. The
      // path is read after this for that reason.
      Child<QCheckBox>(dlg, "check1172")->click();
      EXPECT_EQ(dlg.m_AllBout, 1);
    }
    const std::string path = dlg.m_sTemplatePath;
    // The end of the path is compared, as the folder in front of grf depends on where the program
    // runs.
    EXPECT_EQ(path.substr(path.size() - std::string(k.file).size()), k.file);
    ASSERT_TRUE(dlg.m_pReport->ParameterByName("Title"));
    EXPECT_EQ(dlg.m_pReport->ParameterByName("Title")->AsString(), "春季赛");
    // One round closed, nothing of the second in: the standings of one.
    EXPECT_EQ(dlg.m_pReport->ParameterByName("Round")->AsString(), "第1輪");
    // Every fixed text of the printed table is traditional too.
    const std::string out = pf::test::MakeTempDir("tc_pdf");
    ASSERT_NE(dlg.CurrentEvent(), nullptr);
    dlg.CurrentEvent()->m_sExportName = out + "/t";
    ASSERT_TRUE(dlg.m_pReport->ExportDirect(rpt::kExportPdf, out + "/x"));
    const std::string text = PdfText(dlg.m_pReport->LastExportFiles().at(0));
    if (k.results) {
      EXPECT_NE(text.find("成績表"), std::string::npos) << text;
    }
    EXPECT_NE(text.find("裁判長"), std::string::npos) << text;
    // The simplified and traditional forms are different characters, so 第1輪 does not match 轮 and a
    // hit means that a simplified text was printed.
    for (const char* simplified : {"成绩", "裁判长", "编排长", "轮"})
      EXPECT_EQ(text.find(simplified), std::string::npos) << simplified << text;
  }
}

}  // namespace
