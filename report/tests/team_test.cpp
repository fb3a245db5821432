// Team results: the shared team numbering, the published text, the sheet's
// records and the dialog driven by object names.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <map>

#include "datastore/DateBise.h"
#include "matchedit/fixture.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "report/TeamResults.h"
#include "report_fixture.h"
#include "converted_text.h"
#include "test_support.h"

using rptest::Competition;

namespace {

struct Member {
  const char* name;
  const char* team;
  float score;
  int place;
  int sex;
};

// A group of the given members, counted two per team by total score.
struct TeamGroup : Competition {
  explicit TeamGroup(std::initializer_list<Member> members) {
    int n = 0;
    for (const Member& m : members) {
      player* p = AddPlayer(m.name, m.team, ++n);
      p->Group = g->id;
      p->summation = m.score;
      p->compositor = m.place;
      p->sex = m.sex;
    }
    g->iThs = 2;
  }
  CTeamStandingSetup Setup(int multi = 0, int limit = 0) {
    return TeamSetupFor(&dm, multi, multi ? dm.PlayerHead : nullptr, nullptr, limit);
  }
};

std::vector<std::string> Split(const std::string& s, const std::string& sep) {
  std::vector<std::string> out;
  size_t b = 0;
  for (size_t p = s.find(sep); p != std::string::npos; b = p + sep.size(), p = s.find(sep, b))
    out.push_back(s.substr(b, p - b));
  out.push_back(s.substr(b));
  return out;
}

// The quoted elements of one array member ("D" or "Q") of the text.
std::vector<std::string> Array(const std::string& text, const std::string& member) {
  const size_t b = text.find("\"" + member + "\":[");
  const size_t e = text.find(']', b);
  std::string body = text.substr(b + member.size() + 4, e - b - member.size() - 4);
  if (body.empty()) return {};
  std::vector<std::string> items = Split(body.substr(1, body.size() - 2), "\",\"");
  return items;
}

}  // namespace

TEST(TeamPlaces, ScoresCompareToTheThousandthAndTieValuesSplit) {
  struct Case {
    std::vector<std::pair<float, int>> teams;  // score, tie value
    std::vector<int> places;
  } cases[] = {
      {{{10.0004f, 0}, {10.0001f, 0}}, {1, 1}},
      {{{12.5f, 0}, {12.5f, 0}, {11.0f, 0}}, {1, 1, 3}},
      {{{12.5004f, 0}, {12.5f, 0}}, {1, 1}},
      {{{12.5f, 3}, {12.5f, 2}, {12.0f, 2}, {12.0f, 2}}, {1, 2, 3, 3}},
      {{{0.0f, 0}, {0.0f, 0}}, {1, 1}},
  };
  for (const Case& c : cases) {
    std::vector<CTdcjsum::RoopLis> store(c.teams.size());
    CListEx<CTdcjsum::RoopLis*> list;
    for (size_t i = 0; i < c.teams.size(); ++i) {
      store[i].value = c.teams[i].first;
      store[i].display = c.teams[i].second;
      list.AddTail(&store[i]);
    }
    EXPECT_EQ(NumberTeamPlaces(list), c.places) << c.teams.front().first;
  }
}

TEST(TeamPublishText, HeaderRowsAndMergesOfTheCurrentGroup) {
  rptest::App();
  TeamGroup c({{"甲1", "甲队", 6.25f, 1, 1}, {"乙1", "乙队", 6.25f, 2, 1}, {"甲2", "甲队", 6.25f, 3, 1},
               {"乙2", "乙队", 6.25f, 4, 1}, {"丙1", "丙队", 5.0f, 5, 1}, {"丙2", "丙队", 5.0f, 6, 1}});
  const std::string text = BuildTeamPublishText(c.Setup(), 0);
  EXPECT_NE(text.find("\"T\":[\"团队(单位),F=0;编号,F=1;姓名,F=2;总得分,F=3;总得分之和,F=4;团队名次,F=5\"]"),
            std::string::npos)
      << text;
  const std::vector<std::string> rows = Array(text, "D");
  ASSERT_EQ(rows.size(), 6u) << text;
  for (const std::string& r : rows) EXPECT_EQ(Split(r, ";").size(), 6u) << r;
  EXPECT_EQ(rows[0], "甲队;1;甲1;6.25;12.50;1");
  // 12.5, 12.5, 10: places 1, 1, 3.
  EXPECT_EQ(Split(rows[2], ";")[5], "1");
  EXPECT_EQ(Split(rows[4], ";")[5], "3");
  EXPECT_EQ(Array(text, "Q"), (std::vector<std::string>{"0;0;2", "4;0;2", "5;0;2", "0;2;2", "4;2;2", "5;2;2",
                                                         "0;4;2", "4;4;2", "5;4;2"}));

  // Limit 2 with places 1, 1, 3: the first two teams only.
  const std::string limited = BuildTeamPublishText(c.Setup(0, 2), 0);
  EXPECT_EQ(Array(limited, "D").size(), 4u);
  EXPECT_EQ(Array(limited, "Q").size(), 6u);
}

TEST(TeamPublishText, SheetAndTextNumberAlike) {
  rptest::App();
  // 12.5 and 12.5004 agree to the thousandth: both teams are first, as on
  // the printed sheet.
  TeamGroup c({{"甲1", "甲队", 6.2504f, 1, 1}, {"甲2", "甲队", 6.25f, 2, 1}, {"乙1", "乙队", 6.25f, 3, 1},
               {"乙2", "乙队", 6.25f, 4, 1}});
  const std::vector<std::string> rows = Array(BuildTeamPublishText(c.Setup(), 0), "D");
  ASSERT_EQ(rows.size(), 4u);
  for (const std::string& r : rows) EXPECT_EQ(Split(r, ";").back(), "1") << r;
}

TEST(TeamPublishText, MultiGroupPlacePointsSexesAndUnsafeTexts) {
  rptest::App();
  TeamGroup c({{"男1", "甲;队", 3.0f, 3, 1}, {"男2", "甲;队", 2.0f, 4, 1}, {"女1", "甲;队", 1.0f, 9, 0},
               {"名\"字\\\n末", "乙队", 0.5f, 10, 1}});
  c.g->bTmcType = 1;
  c.g->Match.compositorType = 1;
  c.g->playNum = 10;
  const std::string text = BuildTeamPublishText(c.Setup(), 0);
  EXPECT_NE(text.find("名次,F=3;名次分,F=4;团队名次,F=5"), std::string::npos) << text;
  EXPECT_NE(text.find("3(7);14;1\""), std::string::npos) << text;  // place points summed, shortest form
  // A semicolon of a name stays inside its cell; quote, backslash and line
  // break are escaped.
  EXPECT_NE(text.find("甲；队;"), std::string::npos) << text;
  EXPECT_EQ(text.find('\n'), std::string::npos);
  EXPECT_NE(text.find("名\\\"字\\\\\\n末"), std::string::npos) << text;

  // The multi-group scope adds the group's column at position 1.
  const std::string multi = BuildTeamPublishText(c.Setup(1), 0);
  EXPECT_NE(multi.find("\"T\":[\"团队(单位),F=0;组别,F=1;编号,F=2;"), std::string::npos) << multi;
  EXPECT_NE(multi.find(";男子组;"), std::string::npos) << multi;

  // Men and women counted apart: the team's men first, then its woman.
  c.g->bTmcType = 0;
  c.g->iTheSele = 1;
  c.g->iThs1 = 1;
  const std::vector<std::string> q = Array(BuildTeamPublishText(c.Setup(), 0), "Q");
  ASSERT_GE(q.size(), 3u);
  EXPECT_EQ(q[0], "0;0;3");
}

TEST(TeamPublishText, NoCountedMemberGivesTheHeaderAndEmptyArrays) {
  rptest::App();
  TeamGroup c({});
  const std::string text = BuildTeamPublishText(c.Setup(), 0);
  EXPECT_NE(text.find("\"D\":[],\"Q\":[]"), std::string::npos) << text;
}

TEST(TeamResultsDialog, OpensOnTheTableAndPublishesAndExports) {
  rptest::App();
  rptest::PrintRecorder recorder;
  TeamGroup c({{"甲一", "甲队", 3.0f, 1, 1}, {"乙一", "乙队", 2.0f, 2, 1}, {"甲二", "甲队", 1.0f, 3, 1},
               {"乙二", "乙队", 0.5f, 4, 1}});
  std::vector<std::pair<std::string, int>> published;
  rp::team::SetPublishHandler([&](const std::string& text, const std::string& name, int event) {
    EXPECT_NE(text.find("\"T\":"), std::string::npos);
    published.emplace_back(name, event);
  });
  {
    CReportTdcjb dlg;
    dlg.m_pDataSever = &c.dm;
    dlg.OnInitDialog();
    dlg.show();
    auto radio = [&](const char* n) { return dlg.findChild<QRadioButton*>(n); };
    EXPECT_TRUE(radio("radio1060")->isChecked());
    EXPECT_FALSE(radio("radio1030")->isChecked());
    EXPECT_EQ(dlg.findChild<QLineEdit*>("edit1031")->text(), "10");
    EXPECT_EQ(dlg.findChild<QLineEdit*>("edit1067")->text(), "61");
    for (const char* n : {"check1020", "check1035", "check1075", "check1072", "check1073", "check1074"}) {
      EXPECT_TRUE(dlg.findChild<QCheckBox*>(n)->isVisible()) << n;
      EXPECT_FALSE(dlg.findChild<QCheckBox*>(n)->isChecked()) << n;
    }
    EXPECT_FALSE(dlg.findChild<QPushButton*>("button1033")->isVisible());
    ASSERT_TRUE(dlg.m_pReport);
    dlg.m_pReport->Generate();
    EXPECT_EQ(dlg.m_pReport->GetDetailGrid()->GetRecordset()->RecordCount(), 4u);

    dlg.findChild<QPushButton*>("button1214")->click();
    // The multi-group scope, with the group's players as the summed list.
    dlg.m_pAllHead = c.dm.PlayerHead;
    radio("radio1091")->click();
    dlg.findChild<QPushButton*>("button1014")->click();
    dlg.findChild<QPushButton*>("button1214")->click();
    dlg.m_pAllHead = nullptr;
    radio("radio1090")->click();

    // Personal certificates exported as a PDF.
    radio("radio1061")->click();
    EXPECT_TRUE(dlg.findChild<QPushButton*>("button1033")->isVisible());
    EXPECT_FALSE(dlg.findChild<QCheckBox*>("check1020")->isVisible());
    radio("radio1084")->click();
    // The export writes under the sheet's proposed name.
    QDir().mkpath(QString::fromStdString(c.dm.ReportSavePath));
    const std::string pdf = dlg.m_pReportEvent->m_sExportName;
    EXPECT_NE(pdf.find("(个人证书)"), std::string::npos) << pdf;
    ASSERT_TRUE(dlg.m_pReport->ExportDirect(rpt::kExportPdf, "ignored"));
    const std::string read = rptest::PdfText(pdf + ".pdf");
    for (const char* name : {"甲一", "乙一", "甲二", "乙二", "第一名", "第二名"})
      EXPECT_NE(read.find(name), std::string::npos) << name << "\n" << read;
  }
  rp::team::SetPublishHandler(nullptr);
  EXPECT_EQ(published, (std::vector<std::pair<std::string, int>>{{"团体成绩表", 0}, {"多组合计团体成绩表", 1}}));
}

TEST(TeamResultsSheet, TablePdfMergesTeamCellsAndClubTeamsJoinNames) {
  rptest::App();
  TeamGroup c({{"甲一", "甲队", 3.0f, 1, 1}, {"乙一", "乙队", 2.0f, 2, 1}, {"甲二", "甲队", 1.0f, 3, 1},
               {"乙二", "乙队", 0.5f, 4, 1}});
  auto report = rp::CreateReportObject();
  ASSERT_TRUE(report);
  rp::EnsureTemplate(rp::DataPath(190));
  ASSERT_TRUE(report->LoadFromFile(rp::DataPath(190)));
  auto sink = std::make_shared<CReportEventTdcj>();
  static_cast<CTeamStandingSetup&>(*sink) = c.Setup();
  sink->m_pReport = report;
  sink->m_sExportName = GetDocumentsDir() + "/team_table";
  ASSERT_TRUE(sink->Connect(report.get()));
  const std::string pdf = GetDocumentsDir() + "/team_table";
  ASSERT_TRUE(report->ExportDirect(rpt::kExportPdf, pdf));
  const std::string read = rptest::PdfText(pdf + ".pdf");
  EXPECT_EQ(rptest::CountOf(read, "甲队"), 1u) << read;
  EXPECT_EQ(rptest::CountOf(read, "4.00"), 1u) << read;  // 甲队's score, once over both rows
  EXPECT_NE(read.find("甲二"), std::string::npos);
  sink->Disconnect(report.get());
}

// The team results print float scores as entered and store places, sums and
// scores as numbers in the spreadsheet.
TEST(TeamResultsSheet, ScoresPrintAsEnteredAndTheSpreadsheetHoldsNumbers) {
  rptest::App();
  TeamGroup c({{"甲一", "甲队", 8.4f, 1, 1}, {"乙一", "乙队", 2.1f, 2, 1}, {"甲二", "甲队", 1.0f, 3, 1},
               {"乙二", "乙队", 0.5f, 4, 1}});
  auto report = rp::CreateReportObject();
  ASSERT_TRUE(report);
  rp::EnsureTemplate(rp::DataPath(190));
  ASSERT_TRUE(report->LoadFromFile(rp::DataPath(190)));
  auto sink = std::make_shared<CReportEventTdcj>();
  static_cast<CTeamStandingSetup&>(*sink) = c.Setup();
  sink->m_pReport = report;
  const std::string out = GetDocumentsDir() + "/team_numbers";
  sink->m_sExportName = out;
  ASSERT_TRUE(sink->Connect(report.get()));
  ASSERT_TRUE(report->ExportDirect(rpt::kExportPdf, out));
  const std::string read = rptest::PdfText(out + ".pdf");
  EXPECT_NE(read.find("8.4"), std::string::npos) << read;
  EXPECT_EQ(read.find("8.39999"), std::string::npos) << read;
  ASSERT_TRUE(report->ExportDirect(rpt::kExportXlsx, out));
  const rptest::XlsxCells cells = rptest::ReadXlsxCells(out + ".xlsx");
  for (const char* v : {"8.4", "2.1", "1", "2"})
    EXPECT_NE(std::find(cells.numbers.begin(), cells.numbers.end(), v), cells.numbers.end()) << v;
  for (const std::string& t : cells.texts) EXPECT_FALSE(rptest::LooksLikeNumber(t)) << t;
  sink->Disconnect(report.get());
}

// Unticks the second team's member in the summed results' member choice.
void ChooseWithoutTeamB(CMainDataSever& dm) {
  // The competition-wide list the dialog sums: its own copies of the entrants.
  player *allHead = nullptr, *allTail = nullptr;
  for (player* p = dm.PlayerHead; p; p = p->next) {
    auto* a = new player;
    a->id = p->id;
    a->Group = p->Group;
    a->number = p->number;
    a->name = p->name;
    a->troop = p->troop;
    a->bTroop = 1;
    LinkTail(allHead, allTail, a);
  }
  CReportTdcjb dlg;
  dlg.m_pDataSever = &dm;
  dlg.OnInitDialog();
  dlg.m_pAllHead = allHead;  // the dialog frees it
  dlg.findChild<QRadioButton*>("radio1091")->click();
  bool driven = false;
  QTimer::singleShot(0, [&] {
    auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_TRUE(d);
    auto* tree = d->findChild<QTreeWidget*>("3030");
    if (tree)
      for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->text(0).startsWith(QString::fromUtf8("乙队")))
          tree->topLevelItem(i)->child(0)->setCheckState(0, Qt::Unchecked);
    driven = tree != nullptr;
    if (auto* ok = d->findChild<QAbstractButton*>("1"))
      ok->click();
    else
      d->reject();
  });
  dlg.findChild<QPushButton*>("button1028")->click();
  EXPECT_TRUE(driven);
}

TEST(TeamResultsDialog, MembersChosenForTheSummedResultsReachTheFileAndTheOpenGroup) {
  rptest::App();
  TeamGroup c({{"甲一", "甲队", 3.0f, 1, 1}, {"乙一", "乙队", 2.0f, 2, 1}});
  CDateBise db;
  const std::string path = pf::JoinPath(pf::test::MakeTempDir("team_members"), "team.kvex");
  ASSERT_TRUE(me::fixture::BuildCompetition(db, path, me::fixture::Spec{}));
  for (player* p = c.dm.PlayerHead; p; p = p->next) {
    p->bTroop = 1;
    ASSERT_TRUE(db.ExecuteSql("INSERT INTO achievement(id,[Group],number,name,troop,bTroop,isDel) VALUES(?,?,?,?,?,-1,0)",
                              {p->id, p->Group, p->number, p->name, p->troop}));
  }
  c.dm.pDateBise = &db;
  auto flag = [&](const char* name) {
    DbValue v;
    EXPECT_EQ(db.QueryValue("SELECT bTroop FROM achievement WHERE name=?", {std::string(name)}, v), 1) << name;
    return v.AsInt();
  };

  // A refused write leaves the file and the open group as they were.
  ASSERT_TRUE(db.ExecuteSql("CREATE TRIGGER refuse BEFORE UPDATE ON achievement WHEN NEW.name='乙一' "
                            "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
  ChooseWithoutTeamB(c.dm);
  EXPECT_NE(flag("甲一"), 0);
  EXPECT_NE(flag("乙一"), 0);
  EXPECT_EQ(c.dm.PlayerHead->bTroop, 1);
  EXPECT_EQ(c.dm.PlayerHead->next->bTroop, 1);

  ASSERT_TRUE(db.ExecuteSql("DROP TRIGGER refuse"));
  ChooseWithoutTeamB(c.dm);
  EXPECT_NE(flag("甲一"), 0);
  EXPECT_EQ(flag("乙一"), 0);
  EXPECT_EQ(c.dm.PlayerHead->bTroop, 1);
  EXPECT_EQ(c.dm.PlayerHead->next->bTroop, 0);
  c.dm.pDateBise = nullptr;
}

std::string TeamName(int t) { return pf::Format("队%02d", t); }
std::string MemberName(int t, int m) { return pf::Format("员%02d_%d", t, m); }

// A group of `teams` teams of `members` each, placed in order, and its team
// results sheet as the dialog prints it at a row height of 1 cm.
void OpenTeamSheet(TeamGroup& c, CReportTdcjb& dlg, int teams, int members, bool allColumns) {
  int n = 0;
  for (int t = 1; t <= teams; ++t)
    for (int m = 1; m <= members; ++m) {
      player* p = c.AddPlayer(MemberName(t, m), TeamName(t), ++n);
      p->Group = c.g->id;
      p->summation = static_cast<float>(100 - t);
      p->compositor = n;
      p->sex = 1;
    }
  c.g->iThs = static_cast<short>(members);
  dlg.m_pDataSever = &c.dm;
  dlg.OnInitDialog();
  dlg.findChild<QLineEdit*>("edit1067")->setText("100");
  if (allColumns)
    for (const char* b : {"check1020", "check1035", "check1075", "check1072", "check1073", "check1074"})
      dlg.findChild<QCheckBox*>(b)->setChecked(true);
  dlg.findChild<QPushButton*>("button1014")->click();
  QDir().mkpath(QString::fromStdString(c.dm.ReportSavePath));
}

// The sheet of a group of teams as the dialog prints it at a row height of
// 1 cm: whole teams close up onto as few sheets as a line of text allows,
// the report footer with the last team; a sheet that fits anyway keeps the
// height chosen; columns too many for the upright page turn it across, with
// the title over the middle.
TEST(TeamResultsSheet, TeamsFillTheSheetsAndTheRowHeightIsTheMostARowTakes) {
  rptest::App();
  const struct Case {
    int teams, members;
    bool allColumns;
    int pages;              // sheets of the PDF
    int leastOnFullSheet;   // teams on every sheet but the last, at least
    bool across;            // the paper turned across
    double rowPoints;       // member rows this far apart (0: not checked)
  } cases[] = {
      {10, 5, false, 2, 5, false, 0},
      {3, 5, false, 1, 0, false, 28.35},
      {12, 6, true, 3, 4, true, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.teams) + " teams of " + std::to_string(k.members));
    TeamGroup c({});
    CReportTdcjb dlg;
    OpenTeamSheet(c, dlg, k.teams, k.members, k.allColumns);
    ASSERT_TRUE(dlg.m_pReport->ExportDirect(rpt::kExportPdf, "ignored"));
    const std::string pdf = dlg.m_pReportEvent->m_sExportName + ".pdf";

    const int pages = rptest::PdfPages(pdf);
    EXPECT_EQ(pages, k.pages);
    const std::string info = pf::test::ToolOutput("pdfinfo '" + pdf + "' 2>/dev/null");
    EXPECT_NE(info.find(k.across ? "842 x 595" : "595 x 842"), std::string::npos) << info;
    EXPECT_NEAR(rptest::PdfWordCentre(pdf, "全国象棋赛"), 0.5, 0.03);
    // Each team with all its members on one sheet, the footer with the last.
    int seen = 0;
    for (int pg = 1; pg <= pages; ++pg) {
      const std::string text = rptest::PdfPageText(pdf, pg);
      int here = 0;
      for (int t = 1; t <= k.teams; ++t) {
        if (text.find(TeamName(t)) == std::string::npos) continue;
        ++here;
        for (int m = 1; m <= k.members; ++m) EXPECT_NE(text.find(MemberName(t, m)), std::string::npos) << pg << " " << t;
      }
      if (pg < pages) {
        EXPECT_GE(here, k.leastOnFullSheet) << pg;
      } else {
        EXPECT_NE(text.find(TeamName(k.teams)), std::string::npos);
      }
      EXPECT_EQ(text.find("裁判长") != std::string::npos, pg == pages) << pg;
      seen += here;
    }
    EXPECT_EQ(seen, k.teams);
    if (k.rowPoints > 0) {
      const std::map<std::string, rptest::WordBox> words = rptest::PdfWordBoxes(pdf, 1);
      ASSERT_TRUE(words.count(MemberName(1, 1)) && words.count(MemberName(1, 2)));
      EXPECT_NEAR(words.at(MemberName(1, 2)).y0 - words.at(MemberName(1, 1)).y0, k.rowPoints, 0.5);
    }
  }
}

// The team sheet run over pages, printed and as a word processor lays out its
// ODT: every page a team's member rows are on carries the team's name (its
// merged cell), a team that fits a page is not split, and the referee's
// footer stands under the last team, never alone on a page. The ODT's pages
// hold the teams the printed ones do.
TEST(TeamResultsSheet, PdfAndOdtKeepEachTeamWithItsNameAndTheFooterWithTheLastTeam) {
  rptest::App();
  const struct Case {
    int teams, members;
    bool allColumns;
  } cases[] = {{10, 5, false}, {12, 6, true}, {17, 3, false}, {7, 8, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.teams) + " teams of " + std::to_string(k.members));
    TeamGroup c({});
    CReportTdcjb dlg;
    OpenTeamSheet(c, dlg, k.teams, k.members, k.allColumns);
    std::vector<std::vector<int>> printed;  // per file: the teams page by page, 0 ending a page
    for (const rptest::ReadPages& read : rptest::PdfAndOdtPages(*dlg.m_pReport, "ignored")) {
      SCOPED_TRACE(read.file);
      ASSERT_GE(read.pages.size(), 2u) << "the sheet must run over a page";
      printed.emplace_back();
      std::map<int, int> pagesOf;  // team -> pages its rows are on
      int rows = 0, footerPage = -1;
      for (size_t pg = 0; pg < read.pages.size(); ++pg) {
        const std::string& text = read.pages[pg];
        int here = 0;
        for (int t = 1; t <= k.teams; ++t) {
          int members = 0;
          for (int m = 1; m <= k.members; ++m) members += text.find(MemberName(t, m)) != std::string::npos ? 1 : 0;
          if (members == 0) continue;
          EXPECT_NE(text.find(TeamName(t)), std::string::npos) << "team " << t << " without its name on page " << pg + 1;
          ++pagesOf[t];
          printed.back().push_back(t);
          rows += members;
          here += members;
        }
        if (text.find("裁判长") != std::string::npos) {
          EXPECT_EQ(footerPage, -1) << "a second footer on page " << pg + 1;
          footerPage = static_cast<int>(pg);
          EXPECT_GT(here, 0) << "the footer alone on page " << pg + 1;
          EXPECT_NE(text.find(MemberName(k.teams, k.members)), std::string::npos) << "the footer away from the last row";
        }
        printed.back().push_back(0);  // the page's end
      }
      EXPECT_EQ(rows, k.teams * k.members);
      EXPECT_EQ(footerPage, static_cast<int>(read.pages.size()) - 1);
      for (const auto& [team, pages] : pagesOf) EXPECT_EQ(pages, 1) << "team " << team << " split over pages";
    }
    if (printed.size() == 2) {
      EXPECT_EQ(printed[1], printed[0]) << "teams page by page, ODT and PDF";
    }
  }
}
