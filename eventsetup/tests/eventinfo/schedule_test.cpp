// The round schedule page on a real competition file.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QTableWidget>

#include "datastore/DateBise.h"
#include "eventsetup/ConteTimeSet.h"
#include "eventsetup/PageState.h"
#include "eventsetup/SysSet.h"
#include "matchedit/MainDataSever.h"
#include "matchedit/fixture.h"
#include "matchedit/records.h"
#include "matchedit/rounds.h"
#include "test_support.h"

namespace {

// Reads through a second, read-only connection, so it sees what the page has committed and not
// what is still pending. Each row's first column is followed by "|", so two rows give "a|b|"; NULL
// reads as empty text.
std::string Query(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* st = nullptr;
  std::string out;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK)
    while (sqlite3_step(st) == SQLITE_ROW) {
      const unsigned char* t = sqlite3_column_text(st, 0);
      out += std::string(t ? reinterpret_cast<const char*>(t) : "") + "|";
    }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return out;
}

// A competition file with three groups, the groups' records chained as the
// data manager keeps them.
struct Competition {
  std::string path;
  CDateBise db;
  CMainDataSever dm;
  // These records are built by hand and not loaded by the data manager. Their ids are taken from
  // the file, so that stored rounds refer to existing groups.
  fGroup g[3];

  Competition() : path(pf::test::MakeTempDir("sched") + "/sched.kvex") {
    me::fixture::Spec spec;
    spec.groupList = {{"甲组"}, {"乙组"}, {"丙组"}};
    EXPECT_TRUE(me::fixture::BuildCompetition(db, path, spec));
    dm.pDateBise = &db;
    const std::string ids = Query(path, "SELECT id FROM [Group] ORDER BY id");
    for (int i = 0; i < 3; ++i) {
      g[i].name = spec.groupList[static_cast<size_t>(i)].name;
      g[i].StartTime.wYear = 2025;
      g[i].StartTime.wMonth = 5;
      g[i].StartTime.wDay = 5;
      g[i].Bout = 3;
      // The links between neighbours are how the page under test can reach the other groups when
      // it offers them for copying.
      if (i > 0) {
        g[i].prev = &g[i - 1];
        g[i - 1].next = &g[i];
      }
    }
    size_t p = 0;
    for (int i = 0; i < 3; ++i) {
      // Each id ends with a "|", the last one too, so with three groups the search succeeds each
      // time. For "1|2|3|" the start moves from 0 to 2 to 4.
      size_t q = ids.find('|', p);
      g[i].id = std::stoi(ids.substr(p, q - p));
      p = q + 1;
    }
  }
  ~Competition() {
    for (fGroup& x : g) {
      // The list holds plain pointers, so the records are deleted before the list is emptied. This
      // also covers the ones the page stored during a test.
      for (BoutMess* m : x.MessList) delete m;
      x.MessList.RemoveAll();
    }
  }
  void Store(fGroup& x, const std::vector<std::string>& texts) {
    for (BoutMess* m : x.MessList) delete m;
    x.MessList.RemoveAll();
    for (const std::string& t : texts) {
      auto* m = new BoutMess;
      m->Mess = t;
      x.MessList.AddTail(m);
    }
  }
};

std::vector<std::string> Rows(CConteTimeSet& page) {
  std::vector<std::string> out;
  QTableWidget* t = page.List();
  for (int r = 0; r < t->rowCount(); ++r)
    out.push_back(t->item(r, 1)->text().toStdString() + " " + t->item(r, 2)->text().toStdString() + "-" +
                  t->item(r, 3)->text().toStdString());
  return out;
}

void SetRow(CConteTimeSet& page, int row, const std::string& date, const std::string& start, const std::string& end) {
  page.List()->item(row, 1)->setText(QString::fromStdString(date));
  page.List()->item(row, 2)->setText(QString::fromStdString(start));
  page.List()->item(row, 3)->setText(QString::fromStdString(end));
}

}  // namespace

TEST(RoundSchedule, RowsFromStoredAndComputedTimes) {
  // Missing times are computed: the first round starts at 09:00 on the group's date, a round lasts
  // 30 minutes, and the next begins 30 minutes after the previous end. After 23:50 that gives
  // 00:20-00:50 on the following day. A bad part is replaced alone: month 13 falls back to the
  // group's date but keeps 10:00-11:00, and an end of 10:75 becomes start plus 30 minutes. A text
  // without three parts is ignored as a whole.
  struct Case {
    const char* what;
    std::vector<std::string> stored;
    short bout, count;
    std::vector<std::string> want;
  } cases[] = {
      {"nothing stored", {}, 3, -1,
       {"2025-05-05 09:00-09:30", "2025-05-05 10:00-10:30", "2025-05-05 11:00-11:30"}},
      {"past midnight", {"2025-05-05;23:00;23:50"}, 2, -1,
       {"2025-05-05 23:00-23:50", "2025-05-06 00:20-00:50"}},
      {"month 13", {"2025-13-01;10:00;11:00"}, 1, -1, {"2025-05-05 10:00-11:00"}},
      {"no such day", {"2025-02-30;10:00;11:00", "x"}, 2, -1,
       {"2025-05-05 10:00-11:00", "2025-05-05 11:30-12:00"}},
      {"hour 25", {"2025-05-07;25:00;11:00"}, 1, -1, {"2025-05-07 09:00-11:00"}},
      {"minute 75", {"2025-05-07;10:00;10:75"}, 1, -1, {"2025-05-07 10:00-10:30"}},
      {"two parts", {"2025-05-07;10:00"}, 1, -1, {"2025-05-05 09:00-09:30"}},
      {"more rows than stored", {"2025-05-07;13:00;14:00"}, 1, 2,
       {"2025-05-07 13:00-14:00", "2025-05-07 14:30-15:00"}},
      {"no rounds", {}, 0, -1, {}},
  };
  for (const Case& c : cases) {
    Competition comp;
    comp.Store(comp.g[0], c.stored);
    comp.g[0].Bout = c.bout;
    CConteTimeSet page(&comp.g[0], false, &comp.dm);
    // Must be set before OnSetActive builds the rows. With -1 the group's Bout gives the number of
    // rows; 2 gives two rows although Bout is 1.
    page.BoutCount = c.count;
    page.OnSetActive();
    EXPECT_EQ(Rows(page), c.want) << c.what;
  }
}

TEST(RoundSchedule, ChecksBetweenAndWithinRounds) {
  // Equal times are judged differently: a round may start exactly when the previous one ends, but
  // its own end must be later than its start, so 10:00-10:00 is refused. `selected` is the row the
  // page must highlight, and is not checked when the input passes.
  struct Case {
    const char* r2start;
    const char* r2end;
    const char* r1end;
    const char* message;
    int selected;
  } cases[] = {
      {"10:00", "10:30", "09:30", "", -1},
      {"09:30", "10:30", "09:30", "", -1},  // starting right at the previous end passes
      {"09:29", "10:30", "09:30", "第2轮的开始时间不能早于第1轮结束时间", 1},
      {"10:00", "10:00", "09:30", "第2轮的结束时间不能早于开始时间", 1},
      {"10:00", "10:30", "09:00", "第1轮的结束时间不能早于开始时间", 0},
  };
  for (const Case& c : cases) {
    Competition comp;
    comp.g[0].Bout = 2;
    CConteTimeSet page(&comp.g[0], false, nullptr);
    page.OnSetActive();
    SetRow(page, 0, "2025-05-05", "09:00", c.r1end);
    SetRow(page, 1, "2025-05-05", c.r2start, c.r2end);
    pf::test::Ui()->Clear();
    const bool pass = *c.message == '\0';
    EXPECT_EQ(page.OnApply(), pass ? 1 : 0) << c.r2start;
    if (pass) {
      EXPECT_EQ(pf::test::Ui()->Count(), 0u);
      ASSERT_EQ(comp.g[0].MessList.size(), 2u);  // without a data manager only memory changes
      EXPECT_EQ(comp.g[0].MessList.back()->Mess, std::string("2025-05-05;") + c.r2start + ";" + c.r2end);
    } else {
      EXPECT_EQ(pf::test::Ui()->LastText(), c.message);
      EXPECT_EQ(page.List()->currentRow(), c.selected);
      // A refusal comes before anything is stored, so round 1 is not kept even when round 2 alone
      // is wrong.
      EXPECT_TRUE(comp.g[0].MessList.empty());
    }
  }
}

TEST(RoundSchedule, ApplyStoresEveryRoundOrNone) {
  Competition comp;
  fGroup& g = comp.g[0];
  comp.Store(g, {"2025-05-05;09:00;11:30"});
  CConteTimeSet page(&g, false, &comp.dm);
  page.OnSetActive();
  ASSERT_EQ(page.OnApply(), 1);
  const std::string sql = "SELECT Mess FROM BoutParameter WHERE [Group]=" + std::to_string(g.id) + " ORDER BY Bout";
  // One text was stored for three rounds; the others are computed from its end, 11:30 plus 30
  // minutes giving 12:00. Apply writes the computed rows as well.
  EXPECT_EQ(Query(comp.path, sql), "2025-05-05;09:00;11:30|2025-05-05;12:00;12:30|2025-05-05;13:00;13:30|");
  ASSERT_EQ(g.MessList.size(), 3u);
  EXPECT_EQ(g.MessList.front()->Group, g.id);
  EXPECT_EQ(g.MessList.back()->Bout, 3);

  // Round 3 cannot be stored: neither the file nor the group's list changes.
  ASSERT_TRUE(comp.db.ExecuteSql("CREATE TRIGGER refuse_three BEFORE UPDATE ON BoutParameter "
                                 "WHEN NEW.Bout=3 BEGIN SELECT RAISE(ABORT, 'refused'); END"));
  const std::string before = Query(comp.path, sql);
  const BoutMess* first = g.MessList.front();
  SetRow(page, 0, "2025-05-05", "08:00", "08:30");
  // Round 1 is changed together with the refused round 3, so a save that stopped halfway would
  // show up as a changed first row.
  SetRow(page, 2, "2025-05-06", "08:00", "08:30");
  EXPECT_EQ(page.OnApply(), 0);
  EXPECT_EQ(Query(comp.path, sql), before);
  // The same pointer means the list was not rebuilt, so the records from the first Apply are still
  // in use.
  EXPECT_EQ(g.MessList.front(), first);
  EXPECT_EQ(g.MessList.front()->Mess, "2025-05-05;09:00;11:30");
}

TEST(RoundSchedule, CopyFromAnotherGroup) {
  Competition comp;
  comp.g[2].Bout = 5;
  // Five texts meet a page with three rows, so three are copied. The third has an impossible date:
  // its row keeps 2025-05-05 and takes just the times 12:00-13:00.
  comp.Store(comp.g[2], {"2025-06-01;08:00;09:00", "2025-06-01;10:00;11:00", "2025-02-30;12:00;13:00",
                         "2025-06-02;08:00;09:00", "2025-06-02;10:00;11:00"});
  comp.Store(comp.g[0], {"2025-07-01;08:00;09:00", "short"});
  std::vector<std::string> offered;
  int answer = 1;
  // The hook stands in for the popup menu and returns a zero-based position: 1 picks 丙组, the
  // second group offered, and 0 picks 甲组. The page's own group is not on the list.
  es::SetPopupMenuHook([&](const std::vector<std::string>& items) {
    offered = items;
    return answer;
  });
  CConteTimeSet page(&comp.g[1], false, &comp.dm);
  page.OnSetActive();
  page.findChild<QPushButton*>(QString::fromStdString(es::ControlName(CConteTimeSet::kCopy)))->click();
  EXPECT_EQ(offered, (std::vector<std::string>{"甲组", "丙组"}));
  EXPECT_EQ(pf::test::Ui()->LastText(), "复制 丙组 3条数据");  // no more than the rows
  EXPECT_EQ(Rows(page), (std::vector<std::string>{"2025-06-01 08:00-09:00", "2025-06-01 10:00-11:00",
                                                  "2025-05-05 12:00-13:00"}));
  EXPECT_TRUE(page.Modified());
  EXPECT_TRUE(comp.g[1].MessList.empty());  // nothing stored until Apply

  answer = 0;  // stops at the first text without its three parts
  page.OnTbothetGroup();
  EXPECT_EQ(pf::test::Ui()->LastText(), "复制 甲组 1条数据");
  // The hook refers to local variables of this test, so it has to be removed before they go out of
  // scope.
  es::SetPopupMenuHook(nullptr);

  // A group without neighbours has nothing to copy from, so the button must be disabled.
  fGroup alone;
  alone.Bout = 1;
  CConteTimeSet single(&alone, false, &comp.dm);
  EXPECT_FALSE(single.findChild<QPushButton*>(QString::fromStdString(es::ControlName(CConteTimeSet::kCopy)))
                   ->isEnabled());
}

TEST(RoundSchedule, FacadeSheetStoresOnOk) {
  Competition comp;
  fGroup& g = comp.g[1];
  g.Bout = 2;
  bool seen = false;
  // Queued before the blocking call below, the function runs inside the sheet's event loop, once
  // the sheet is the active modal widget.
  QTimer::singleShot(0, [&] {
    QWidget* sheet = QApplication::activeModalWidget();
    ASSERT_NE(sheet, nullptr);
    seen = sheet->windowTitle().toStdString() == "设置赛程";
    auto* apply = sheet->findChild<QPushButton*>("ctl12321");
    // Nothing has been edited, so Apply is disabled; OK must store the two computed rounds all the
    // same.
    EXPECT_FALSE(apply->isEnabled());
    sheet->findChild<QPushButton*>("ctl1")->click();
  });
  CSysSet facade;
  EXPECT_EQ(facade.SetContesttime(&g, &comp.dm, false), 1);
  EXPECT_TRUE(seen);
  EXPECT_EQ(Query(comp.path, "SELECT Mess FROM BoutParameter WHERE [Group]=" + std::to_string(g.id) + " ORDER BY Bout"),
            "2025-05-05;09:00;09:30|2025-05-05;10:00;10:30|");
  EXPECT_EQ(g.MessList.size(), 2u);
}
