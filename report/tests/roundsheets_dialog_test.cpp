// The round-sheet dialog driven offscreen by its controls: the options it
// reads and stores per group, round stepping, the templates and parameters
// of its builders, the page fitting of score cards, and the sheets exported
// as PDF and read back.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <filesystem>

#include "datastore/DateBise.h"
#include "matchedit/EditHooks.h"
#include "matchedit/fixture.h"
#include "platform/format.h"
#include "platform/profile.h"
#include "report/ReportBoutDlg.h"
#include "report/WebFile.h"
#include "roundsheet_fixture.h"
#include "test_support.h"

using namespace rptest;
using namespace rstest;
namespace fs = std::filesystem;

namespace {

using Strings = std::vector<std::string>;

// A competition with eight seated players over `rounds` rounds (results for
// all but the last) and a chief referee and chief of pairing.
struct Round {
  Competition c;
  Event_commission referee, chief;
  explicit Round(int rounds = 3, short bpType = 0) {
    c.g->BpType = bpType;
    c.g->doneBout = static_cast<short>(rounds - 1);
    c.AddPlayers(8);
    std::vector<player*> ps;
    for (player* p = c.dm.PlayerHead; p; p = p->next) ps.push_back(p);
    // Players 2t and 2t+1 meet at table t+1 in each round and swap sides from round to round: in
    // round 1 the player at index 0 has order 0, in round 2 order 1. In the rounds before the last
    // the even-indexed player wins 1 to 0; the last round keeps result 0, the state of a round
    // that is paired but not yet played.
    for (int r = 1; r <= rounds; ++r)
      for (int t = 0; t < 4; ++t) {
        const bool done = r < rounds;
        Seat(ps[static_cast<size_t>(2 * t)], r, t + 1, r % 2 ? 0 : 1, done ? 1 : 0, done ? 1.f : 0.f);
        Seat(ps[static_cast<size_t>(2 * t + 1)], r, t + 1, r % 2 ? 1 : 0, done ? 2 : 0, 0);
      }
    referee.iType = 14;
    referee.name = "张裁判";
    chief.iType = 15;
    chief.name = "李编排";
    referee.next = &chief;
    c.dm.pSysParameter->CommissionHead = &referee;
    c.dm.pSysParameter->CommissionTail = &chief;
  }
  // The commission list is made of members of this struct, not heap nodes. Members are destroyed
  // in reverse order of declaration, so both are gone before `c` is; clearing head and tail first
  // keeps the competition from being torn down with pointers to dead objects.
  ~Round() { c.dm.pSysParameter->CommissionHead = c.dm.pSysParameter->CommissionTail = nullptr; }
};

// Members are constructed in the order they are declared, so `app` has to stay above `d`: Qt
// refuses to build a widget before a QApplication exists. The constructor sets the data source,
// round and mode before OnInitDialog(), and the destructor closes the dialog with done(), so a
// test that looks at stored options puts the dialog in a block of its own and checks after the
// block.
struct Dlg {
  QApplication& app = App();  // before the dialog
  CReportBoutDlg d;
  Dlg(CMainDataSever& dm, int round, int mode) {
    d.m_pDataSever = &dm;
    d.m_nBout = round;
    d.m_nMode = mode;
    d.OnInitDialog();
  }
  ~Dlg() { d.done(0); }
  QCheckBox* Check(int id) { return d.findChild<QCheckBox*>(QString("check%1").arg(id)); }
  QLineEdit* Edit(int id) { return d.findChild<QLineEdit*>(QString("edit%1").arg(id)); }
  QPushButton* Button(int id) { return d.findChild<QPushButton*>(QString("button%1").arg(id)); }
  // Tries the control name prefixes in turn, and the first widget with that number decides.
  // isHidden() is asked instead of isVisible(), because the latter is also false for a child whose
  // parent window is not on screen. A number that no control carries counts as not shown.
  bool Shown(int id) {
    for (const char* k : {"check", "radio", "edit", "button", "static", "combo", "spin"})
      if (auto* w = d.findChild<QWidget*>(QString("%1%2").arg(k).arg(id))) return !w->isHidden();
    return false;
  }
  std::string Param(const std::string& n) {
    rpt::Ref<rpt::Parameter> p = d.m_pReport->ParameterByName(n);
    return p ? p->AsString() : "<none>";
  }
  std::string Template() const { return fs::path(d.m_sTemplatePath).filename().string(); }
  std::vector<std::string> Headings() {
    std::vector<std::string> out;
    for (const auto& c : d.m_pReport->GetDetailGrid()->columns) out.push_back(c->title);
    return out;
  }
};

// A competition file with two groups, opened in `db`, the first group current.
struct StoredFile {
  CDateBise db;
  Competition& comp;
  int group1 = 0, group2 = 0;
  explicit StoredFile(Competition& c) : comp(c) {
    me::fixture::Spec spec;
    spec.groups = 2;
    std::vector<int> ids;
    // The callback only records the id of each group as it is built. The vector is read through
    // at(), so a file with fewer than two groups throws here instead of giving the tests a wrong
    // id.
    spec.perGroup = [&ids](CDateBise&, int, int id) {
      ids.push_back(id);
      return true;
    };
    // A fatal ASSERT returns from the function it is in and cannot be used in a constructor, hence
    // the EXPECT.
    EXPECT_TRUE(me::fixture::BuildCompetition(db, pf::test::MakeTempDir("bout") + "/选项.kvex", spec));
    group1 = ids.at(0);
    group2 = ids.at(1);
    c.dm.pDateBise = &db;
    c.g->id = group1;
  }
  // `db` dies with this object while the competition lives on, so the pointer to it is withdrawn.
  // Declare the file after the competition and before the dialog: the dialog then closes first,
  // while it can still store its options.
  ~StoredFile() { comp.dm.pDateBise = nullptr; }
  int Rows(int group) {
    DbValue v;
    db.QueryValue("SELECT COUNT(*) FROM [ReportPam] WHERE [Group]=? AND [name]='ReportBout'", {group}, v);
    return v.AsInt();
  }
};

TEST(ReportBoutDlg, DefaultsAndOptionsStoredPerGroup) {
  Round round;
  CMainDataSever& dm = round.c.dm;
  StoredFile file(round.c);
  {
    Dlg dlg(dm, 3, 0);
    for (int id : {1019, 1052, 1062, 1470, 1202}) EXPECT_TRUE(dlg.Check(id)->isChecked()) << id;
    for (int id : {1020, 1039, 1035, 1051, 1258, 1040, 1366, 1493}) EXPECT_FALSE(dlg.Check(id)->isChecked()) << id;
    EXPECT_EQ(dlg.Edit(1067)->text(), "100");
    EXPECT_EQ(dlg.Edit(1068)->text(), "0");
    EXPECT_EQ(dlg.d.findChild<QComboBox*>("combo1091")->currentText(), "12");
    EXPECT_TRUE(dlg.d.findChild<QRadioButton*>("radio1071")->isChecked());
    // setChecked() and setText() change the controls without a click. The new values need no
    // refresh to be stored: the row and value checks below run once the dialog has closed.
    dlg.Check(1020)->setChecked(true);
    dlg.Edit(1067)->setText("61");
    dlg.d.findChild<QRadioButton*>("radio1087")->setChecked(true);
  }
  EXPECT_EQ(file.Rows(file.group1), 14);
  EXPECT_EQ(file.Rows(file.group2), 0);
  const struct {
    const char *key, *value;
  } stored[] = {{"bSex", "1"}, {"ColumConHelght", "61"}, {"bSignture", "2"}, {"bTroop", "1"}, {"FoutSize", "4"},
                {"RowsPerPag", "0"}, {"bReferee", "0"}};
  // The "?" default shows up only when a key has no stored value, so a missing row cannot pass for
  // an option stored as "0". The radio button 1087 arrives as bSignture "2", and the untouched
  // font size as index 4, the entry that reads 12.
  for (const auto& s : stored) EXPECT_EQ(dm.GetReportPam("ReportBout", s.key, "?", file.group1), s.value) << s.key;

  // The other group keeps its own (default) options; the first its stored ones.
  round.c.g->id = file.group2;
  {
    Dlg dlg(dm, 3, 0);
    EXPECT_FALSE(dlg.Check(1020)->isChecked());
    EXPECT_EQ(dlg.Edit(1067)->text(), "100");
  }
  round.c.g->id = file.group1;
  Dlg dlg(dm, 3, 0);
  EXPECT_TRUE(dlg.Check(1020)->isChecked());
  EXPECT_EQ(dlg.Edit(1067)->text(), "61");
  EXPECT_TRUE(dlg.d.findChild<QRadioButton*>("radio1087")->isChecked());
}

TEST(ReportBoutDlg, ScoreCardModeHidesTheOptionsAndStoresThemUnchanged) {
  Round round;
  StoredFile file(round.c);
  round.c.dm.SetReportPam("ReportBout", "bSex", "1");
  round.c.dm.SetReportPam("ReportBout", "ColumConHelght", "80");
  {
    // Two options are stored before the dialog opens in score card mode, where their controls are
    // hidden. Closing must write back what was loaded and not the defaults: bSex stays "1" and the
    // row height 80 instead of 100. The 14 rows counted at the end show that this mode stores the
    // whole set too.
    Dlg dlg(round.c.dm, 3, 1);
    for (int id : {1019, 1020, 1040, 1067, 1091, 1202, 1470, 1493, 1071, 1366}) EXPECT_FALSE(dlg.Shown(id)) << id;
    EXPECT_TRUE(dlg.Shown(1033));
    EXPECT_TRUE(dlg.Shown(1077));
    EXPECT_EQ(dlg.Template(), "对局计分卡.grf");
  }
  EXPECT_EQ(round.c.dm.GetReportPam("ReportBout", "bSex", "?", 0), "1");
  EXPECT_EQ(round.c.dm.GetReportPam("ReportBout", "ColumConHelght", "?", 0), "80");
  EXPECT_EQ(file.Rows(file.group1), 14);
}

// With system 0 the last round is the one after those played, 5 + 1 = 6, although 9 are planned.
// With system 2 it is the planned number, 9, although only 2 are played.
TEST(ReportBoutDlg, RoundLimitsByPairingSystem) {
  const struct {
    short bpType, done, planned;
    int last;
  } cases[] = {{0, 5, 9, 6}, {2, 2, 9, 9}};
  for (const auto& k : cases) {
    Round round(1, k.bpType);
    round.c.g->doneBout = k.done;
    round.c.g->Bout = k.planned;
    Dlg dlg(round.c.dm, 1, 1);
    EXPECT_EQ(dlg.d.LastRound(), k.last);
    dlg.Button(1092)->click();
    EXPECT_EQ(dlg.d.m_nBout, 1);
    // Twelve steps are more than either case needs (5 from round 1 to 6, 8 from round 1 to 9), so
    // the surplus clicks prove that the round stops at the limit, just as the click on 1092 above
    // proves that it does not fall below 1.
    for (int i = 0; i < 12; ++i) dlg.Button(1093)->click();
    EXPECT_EQ(dlg.d.m_nBout, k.last);
    EXPECT_EQ(dlg.d.findChild<QLabel*>("static1094")->text().toStdString(), pf::Format("%d/%d", k.last, k.last));
  }
}

TEST(ReportBoutDlg, WhichOptionsRebuildAtOnceAndRoundStepsReloadTheRoundOptions) {
  Round round;
  Dlg dlg(round.c.dm, 3, 0);
  // Holding a copy keeps the old event object alive, so a new one cannot be allocated at the same
  // address. A differing pointer therefore proves a rebuild and an equal one proves there was
  // none.
  auto sink = dlg.d.m_pReportEvent;
  dlg.Check(1040)->click();  // remarks wait for refresh
  dlg.Check(1493)->click();  // so do referees
  EXPECT_EQ(dlg.d.m_pReportEvent, sink);
  dlg.Check(1020)->click();  // sex rebuilds at once
  EXPECT_NE(dlg.d.m_pReportEvent, sink);
  sink = dlg.d.m_pReportEvent;
  dlg.Check(1202)->click();
  EXPECT_NE(dlg.d.m_pReportEvent, sink);
  dlg.Button(1014)->click();
  const Strings h = dlg.Headings();
  EXPECT_NE(std::find(h.begin(), h.end(), "备注"), h.end());
  EXPECT_EQ(h.back(), "裁判");
  // A rebuild has to disconnect the previous event object. If it stayed connected, both would
  // answer the report's events.
  EXPECT_EQ(dlg.d.m_pReport->ConnectedSinks(), 1u);

  // The round's options are read again by a round step, not by refresh.
  round.c.dm.BoutPam.Bout = 99;
  // 99 is a value that no round has, so it survives for as long as the options are not read again.
  // The refresh leaves it, while the step back from round 3 replaces it with 2.
  dlg.Button(1014)->click();
  EXPECT_EQ(round.c.dm.BoutPam.Bout, 99);
  dlg.Button(1092)->click();
  EXPECT_EQ(round.c.dm.BoutPam.Bout, 2);
  EXPECT_EQ(dlg.d.m_pReport->ConnectedSinks(), 1u);
}

TEST(ReportBoutDlg, PairingSheetTemplateParametersAndFileName) {
  Round round;
  Dlg dlg(round.c.dm, 3, 0);
  EXPECT_EQ(dlg.Template(), "台数编排表.grf");
  EXPECT_EQ(dlg.Param("标题"), "全国象棋赛");
  EXPECT_EQ(dlg.Param("组别"), "男子组");
  EXPECT_EQ(dlg.Param("裁判"), "张裁判");
  EXPECT_EQ(dlg.Param("编排长"), "李编排");
  EXPECT_EQ(dlg.Param("轮次"), "3");
  EXPECT_EQ(dlg.Param("http"), "");
  EXPECT_EQ(dlg.d.m_pReportEvent->m_sExportName, round.c.dm.ReportSavePath + "/全国象棋赛男子组(第3轮)对阵表");
  EXPECT_EQ(dlg.d.m_pReport->GetDetailGrid()->GetRecordset()->RecordCount(), 4u);
  EXPECT_FALSE(dlg.Shown(1202));  // individual Swiss: no personal points

  // Print options: font index 4 is 12 points; row height 61 gives 0.61.
  const rpt::DetailGrid& g = *dlg.d.m_pReport->GetDetailGrid();
  EXPECT_DOUBLE_EQ(g.contentSection.fontSize, 12);
  dlg.Edit(1067)->setText("61");
  dlg.Button(1014)->click();
  EXPECT_DOUBLE_EQ(dlg.d.m_pReport->GetDetailGrid()->contentSection.height, 0.61);
  // The heading row is twice as high as a content row: 2 x 0.61 = 1.22.
  EXPECT_DOUBLE_EQ(dlg.d.m_pReport->GetDetailGrid()->titleSection.height, 1.22);
  // A row height out of range is refused with the range message.
  pf::test::Ui()->Clear();
  // The message list was cleared just before, so the text found can only come from this refresh.
  // The allowed heights are 1 to 500; on 0 the report keeps the 0.61 of the last accepted value.
  dlg.Edit(1067)->setText("0");
  dlg.Button(1014)->click();
  EXPECT_EQ(pf::test::Ui()->LastText(), pf::Format(pf::LoadStr(64400).c_str(), 1, 500));
  EXPECT_DOUBLE_EQ(dlg.d.m_pReport->GetDetailGrid()->contentSection.height, 0.61);
}

TEST(ReportBoutDlg, TeamTemplatesFollowTheTeamKindAndPersonalPoints) {
  Round round;
  round.c.g->ToopType = 1;
  round.c.g->iThs = 2;
  {
    Dlg dlg(round.c.dm, 3, 0);
    EXPECT_EQ(dlg.Template(), "台数编排表(定台)1.grf");
    EXPECT_TRUE(dlg.Shown(1202));
    // The box for personal points starts checked, so this click clears it, and the template
    // changes without a refresh. For team kind 2 further down, the same box makes no difference to
    // the template.
    dlg.Check(1202)->click();
    EXPECT_EQ(dlg.Template(), "台数编排表(定台).grf");
  }
  round.c.g->ToopType = 2;
  Dlg dlg(round.c.dm, 3, 0);
  EXPECT_EQ(dlg.Template(), "台数编排表(扑克).grf");
  dlg.Check(1202)->setChecked(false);
  dlg.Button(1014)->click();
  EXPECT_EQ(dlg.Template(), "台数编排表(扑克).grf");
}

TEST(ReportBoutDlg, PlatformLinksAndSchedule) {
  Round round;
  auto* three = new BoutMess{1, 3, "5月1日;9:00;11:30"};
  auto* one = new BoutMess{1, 2, "上午"};
  round.c.g->MessList.push_back(three);
  round.c.g->MessList.push_back(one);
  {
    Dlg dlg(round.c.dm, 3, 0);
    EXPECT_EQ(dlg.Param("ButMess"), "");  // schedule off
    // Schedule entries are looked up by their round, the second field, and not by position: round
    // 3 is listed before round 2. A text in three parts becomes date, start and end,
    // "5月1日;9:00;11:30" giving "5月1日 9:00-11:30"; a text without semicolons is printed as it is.
    dlg.Check(1366)->click();
    EXPECT_EQ(dlg.Param("ButMess"), "5月1日 9:00-11:30");
    dlg.Button(1092)->click();
    EXPECT_EQ(dlg.Param("ButMess"), "上午");
    dlg.Button(1092)->click();
    EXPECT_EQ(dlg.Param("ButMess"), "");  // round 1 has no entry
  }
  {
    Dlg cards(round.c.dm, 3, 1);
    auto* e = dynamic_cast<CReportEventBoutDzbCard*>(cards.d.m_pReportEvent.get());
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->m_nPlatformGroupId, 0);
    EXPECT_EQ(e->m_nPlatformEventId, 0);
  }
  WritePrivateProfileString("Report", "MobileSite", "https://m.site.test/", CMainDataSever::SettingsFile());
  round.c.g->Match.event_group_id = 31;
  round.c.dm.pSysParameter->event_id = 12;
  Dlg dlg(round.c.dm, 3, 0);
  // The site was written with a trailing slash, yet the link has a single one at the joint. It
  // carries the event id 12; the group id 31 goes to the score cards only.
  EXPECT_EQ(dlg.Param("http"), "https://m.site.test/eventFeatures/eventDetail-12.html");
  Dlg cards(round.c.dm, 3, 1);
  auto* e = dynamic_cast<CReportEventBoutDzbCard*>(cards.d.m_pReportEvent.get());
  EXPECT_EQ(e->m_nPlatformGroupId, 31);
  EXPECT_EQ(e->m_nPlatformEventId, 12);
}

TEST(ReportBoutDlg, RoundRobinGetsTheTableSheetWithoutRoundButtons) {
  Round round(5, 1);
  round.c.g->Bout = 5;
  Dlg dlg(round.c.dm, 2, 0);
  EXPECT_EQ(dlg.Template(), "台数编排表循环赛.grf");
  EXPECT_EQ(dlg.Param("轮次"), "<none>");  // the template has no round
  EXPECT_EQ(dlg.d.m_pReportEvent->m_sExportName, round.c.dm.ReportSavePath + "/全国象棋赛男子组(对阵表)");
  for (int id : {1092, 1093, 1094, 1202}) EXPECT_FALSE(dlg.Shown(id)) << id;
  // The table sheet lists the whole tournament at once, 5 rounds x 4 tables = 20 rows, although
  // the dialog was opened at round 2. That is why the round buttons and the round in the file name
  // are absent.
  EXPECT_EQ(dlg.d.m_pReport->GetDetailGrid()->GetRecordset()->RecordCount(), 20u);
}

TEST(ReportBoutDlg, ScoreCardsOfTeamsAreFittedToThePage) {
  TeamMatch match;
  Dlg dlg(match.c.dm, 1, 1);
  EXPECT_EQ(dlg.Template(), "对局计分卡(定台).grf");
  // Five cards of 5.8 take 29 of the page height, which leaves almost nothing for margins: 0.07 at
  // the top and 0 at the bottom. The individual cards below are not fitted, so their count stays 0
  // and both margins stay at 1.5. The four records are the boards of table 5, the only table whose
  // teams have members.
  EXPECT_DOUBLE_EQ(dlg.d.m_dCardHeight, 5.8);
  EXPECT_EQ(dlg.d.m_nCardsPerPage, 5);
  EXPECT_NEAR(dlg.d.m_pReport->Page().topMargin, 0.07, 1e-9);
  EXPECT_DOUBLE_EQ(dlg.d.m_pReport->Page().bottomMargin, 0);
  EXPECT_EQ(dlg.d.m_pReport->GetDetailGrid()->GetRecordset()->RecordCount(), 4u);

  Round individual;
  Dlg cards(individual.c.dm, 3, 1);
  EXPECT_EQ(cards.d.m_nCardsPerPage, 0);
  EXPECT_DOUBLE_EQ(cards.d.m_pReport->Page().topMargin, 1.5);
  EXPECT_DOUBLE_EQ(cards.d.m_pReport->Page().bottomMargin, 1.5);
}

TEST(ReportBoutDlg, EachSheetExportsAPdfThatReadsBack) {
  fs::create_directories(GetDocumentsDir() + "/out");
  const struct {
    short bpType;
    int mode;
    const char* word;
  } cases[] = {{0, 0, "对阵表"}, {0, 1, "对局计分卡"}, {1, 0, "对阵表"}};
  for (const auto& k : cases) {
    Round round(3, k.bpType);
    round.c.g->Bout = 3;
    Dlg dlg(round.c.dm, 3, k.mode);
    // The name passed in is not used: the file is called after m_sExportName plus ".pdf".
    ASSERT_TRUE(dlg.d.m_pReport->ExportDirect(rpt::kExportPdf, "ignored"));
    ASSERT_EQ(dlg.d.m_pReport->LastExportFiles().size(), 1u);
    const std::string pdf = dlg.d.m_pReport->LastExportFiles()[0];
    EXPECT_EQ(pdf, dlg.d.m_pReportEvent->m_sExportName + ".pdf");
    const std::string text = PdfText(pdf);
    EXPECT_NE(text.find("全国象棋赛"), std::string::npos) << text;
    EXPECT_NE(text.find(k.word), std::string::npos) << text;
    // Player 7 sits at table 4, the last one, so finding the name shows that the sheet was printed
    // to its end.
    EXPECT_NE(text.find("选手7"), std::string::npos) << text;
  }
}

TEST(ReportBoutDlg, HelpTopicAndLibraryPageFollowTheModeAndTheTeamKind) {
  WritePrivateProfileString("Report", "TemplateLibrary", "https://lib.test", CMainDataSever::SettingsFile());
  std::vector<std::string> urls;
  rp::TemplateLibraryHooks hooks;
  // Records the address asked for and reports failure, so nothing is fetched and one click leaves
  // exactly one address. Mode 0 has no library page, and there the button must leave the list
  // empty.
  hooks.FilseDownload = [&urls](const std::string& url, const std::string&) {
    urls.push_back(url);
    return false;  // the library stops at the failed page
  };
  rp::TemplateLibraryHooks old = rp::SetTemplateLibraryHooks(hooks);
  unsigned long topic = 0;
  auto oldHelp = EditHooks().openHelp;
  EditHooks().openHelp = [&topic](const std::string&, unsigned long id) { topic = id; };
  const struct {
    short toopType;
    int mode;
    unsigned long topic;
    const char* page;  // nullptr: the library does nothing
  } cases[] = {{0, 0, 400000007, nullptr}, {0, 1, 400000005, "djjfk.html"}, {1, 1, 400000005, "djjfktd.html"},
               {2, 1, 400000005, "djjfkpk.html"}};
  for (const auto& k : cases) {
    Round round;
    round.c.g->ToopType = k.toopType;
    round.c.g->iThs = 2;
    Dlg dlg(round.c.dm, 3, k.mode);
    urls.clear();
    dlg.Button(1129)->click();
    EXPECT_EQ(topic, k.topic);
    dlg.Button(1077)->click();
    if (k.page) {
      ASSERT_EQ(urls.size(), 1u);
      const std::string base = rp::TemplateLibraryBase();
      EXPECT_EQ(urls[0], base + k.page);
    } else {
      EXPECT_TRUE(urls.empty());
    }
  }
  // Both hooks are global and their lambdas refer to locals of this test, so the previous ones are
  // put back before those locals go out of scope.
  EditHooks().openHelp = oldHelp;
  rp::SetTemplateLibraryHooks(old);
}

TEST(ReportBoutDlg, RefereesComeFromTheRoundsArrangements) {
  Round round;
  StoredFile file(round.c);
  round.c.dm.PlayerInSum = 8;
  for (int table : {1, 2, 4}) {
    RefereeArrange a;
    // The third entry is for table 3 in round 2. The sheet shows round 3, so the cell of table 3
    // must stay empty; a lookup by table alone would print 裁判4 there.
    a.Bout = table == 4 ? 2 : 3;  // table 4 of another round
    a.Seat = table == 4 ? 3 : table;
    a.Referee = "裁判" + std::to_string(table);
    ASSERT_TRUE(round.c.dm.updatArrange(&a));
  }
  Dlg dlg(round.c.dm, 3, 0);
  dlg.Check(1493)->click();
  dlg.Button(1014)->click();
  Strings names;
  rpt::Recordset& rs = *dlg.d.m_pReport->GetDetailGrid()->GetRecordset();
  for (size_t i = 0; i < rs.RecordCount(); ++i) {
    rs.SetCurrentRecord(static_cast<long>(i));
    names.push_back(rs.FieldByName("sReferee")->DisplayText());
  }
  EXPECT_EQ(names, (Strings{"裁判1", "裁判2", "", ""}));
}

}  // namespace
