// Referee-terminal results: applying records to the grid rows, the audit
// dialog and the detail page's data.
#include <gtest/gtest.h>
#include <json/json.h>

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTreeWidget>
#include <memory>

#include "eventsetup/RefereeSync.h"
#include "matchedit/teams.h"
#include "results_support.h"
#include "test_support.h"

using restest::Entrants;

namespace {

struct Records {
  std::vector<std::unique_ptr<RefereeArrange>> owned;
  std::vector<RefereeArrange*> list;
  RefereeArrange* Add(int seat, int seat1, int result, const std::string& referee = "裁一") {
    auto a = std::make_unique<RefereeArrange>();
    a->Bout = 1;
    a->Seat = seat;
    a->Seat1 = seat1;
    a->result = static_cast<short>(result);
    a->Referee = referee;
    a->update = "2025-05-05 10:00";
    list.push_back(a.get());
    owned.push_back(std::move(a));
    return list.back();
  }
};

// Two teams of `boards` members at each of `tables` tables, three boards per match.
struct Teams {
  Entrants teams, members;
  fGroup g;
  Teams(int tables, int boards) {
    g.ToopType = 1;
    g.iThs = 3;
    for (int t = 1; t <= tables; ++t) {
      player* a = teams.Add(t * 2 - 1, "队" + std::to_string(t) + "甲", t, 0, 0, 0, "A" + std::to_string(t));
      player* b = teams.Add(t * 2, "队" + std::to_string(t) + "乙", t, 1, 0, 0, "B" + std::to_string(t));
      a->iType = b->iType = 1;
      for (int k = 1; k <= boards; ++k) {
        // The home side moves first on odd boards.
        a->AppendMember(members.Add(t * 100 + k, "a", k, k % 2 ? 0 : 1, 0, 0, a->troop));
        b->AppendMember(members.Add(t * 100 + 50 + k, "b", k, k % 2 ? 1 : 0, 0, 0, b->troop));
      }
    }
  }
};

}  // namespace

TEST(RefereeSync, IndividualTablesTakeTheRefereeOrConflict) {
  Entrants e;
  fGroup g;
  g.victory = 2;
  for (int t = 1; t <= 3; ++t) {
    e.Add(t * 2 - 1, "先", t, 0);
    e.Add(t * 2, "后", t, 1);
  }
  ResultsInputRows rows(e.head, nullptr, &g, 0, nullptr, nullptr);
  rows.AddData();
  ASSERT_EQ(rows.Rows().size(), 3u);
  rows.ApplyResult(1, 2);  // table 2 already a draw
  rows.ApplyResult(2, 0);  // table 3 already a first-side win
  Records r;
  r.Add(1, 0, 4);  // no result yet: "-+" becomes a first-side forfeit
  r.Add(2, 0, 3);  // equal: no conflict
  r.Add(3, 0, 2);  // differs: conflict
  r.Add(9, 0, 1);  // no such table
  r.Add(1, 0, 7);  // no such code
  std::vector<RefereeArrange*> conflicts;
  es::SetAutoDn(rows, r.list, &conflicts);
  EXPECT_EQ(rows.Rows()[0].code, TABLE_FIRST_FORFEITS);
  EXPECT_EQ(rows.Rows()[0].pReferee, r.list[0]);
  EXPECT_EQ(rows.Rows()[1].code, TABLE_DRAW);
  EXPECT_EQ(rows.Rows()[2].code, TABLE_FIRST_WINS);
  ASSERT_EQ(conflicts.size(), 1u);
  EXPECT_EQ(conflicts[0], r.list[2]);
  // Without a conflict list the referee's result is taken.
  es::SetAutoDn(rows, conflicts, nullptr);
  EXPECT_EQ(rows.Rows()[2].code, TABLE_FIRST_LOSES);
}

TEST(RefereeSync, TeamBoardsAreFoundByTableAndBoardAndMirrored) {
  // Three counted members but only two boards at each table: the record of
  // table 2 board 1 must not land on another game.
  Teams t(2, 2);
  ResultsInputRows rows(t.teams.head, nullptr, &t.g, 0, nullptr, nullptr);
  rows.AddData();
  ASSERT_EQ(rows.Rows().size(), 6u);
  Records r;
  r.Add(2, 1, 1);  // board 1: the home player moves first, straight
  r.Add(1, 2, 1);  // board 2: the home player moves second, "胜" is a loss
  r.Add(1, 3, 1);  // no third board
  es::SetAutoDn(rows, r.list, nullptr);
  EXPECT_EQ(es::RefereeRow(rows, 2, 1), 4);
  EXPECT_EQ(rows.Rows()[4].code, TABLE_FIRST_WINS);
  EXPECT_EQ(rows.Rows()[2].code, TABLE_FIRST_LOSES);
  EXPECT_EQ(rows.Rows()[1].code, 0);
  EXPECT_EQ(rows.Rows()[5].code, 0);
  // Group-wide second-side home teams mirror every board.
  t.g.bXhIco = 3;
  EXPECT_EQ(es::RefereeGridCode(rows, 1, 4), TABLE_SECOND_FORFEITS);
  EXPECT_EQ(es::RefereeGridCode(rows, 1, 6), TABLE_BOTH_FORFEIT);
}

TEST(RefereeSync, CardRecordsOfBoardsOrUnknownLevelsAreIgnored) {
  Entrants e;
  fGroup g;
  g.ToopType = 2;
  g.BpType = 6;
  CMainDataSever dm;
  restest::SmallCardTable(dm);
  e.Add(1, "甲", 1, 0)->iType = 1;
  e.Add(2, "乙", 1, 1)->iType = 1;
  ResultsInputRows rows(e.head, nullptr, &g, 0, &dm, nullptr);
  rows.AddData();
  Records r;
  r.Add(1, 1, 13 << 8 | 5);   // a board of a team match
  r.Add(1, 0, 17 << 8 | 5);   // level 17 does not exist
  r.Add(1, 0, 13 << 8 | 5);   // first side at "A", second at "6"
  es::SetAutoDn(rows, {r.list[0], r.list[1]}, nullptr);
  EXPECT_EQ(rows.Rows()[0].code, 0);
  es::SetAutoDn(rows, {r.list[2]}, nullptr);
  EXPECT_EQ(rows.Rows()[0].code, 13 << 8 | 5);
  EXPECT_EQ(rows.Rows()[0].pReferee, r.list[2]);
  EXPECT_GT(rows.Rows()[0].firstTotal, 0.0f);  // points recomputed
  EXPECT_EQ(es::RefereeResultText(&g, *r.list[2]), "A:6");
}

TEST(RefereeSync, AuditDialogTextsTicksAndCancel) {
  fGroup g;
  Records r;
  r.Add(2, 1, 1);
  r.Add(3, 0, 6, "王");
  struct Case {
    bool tickAll;
    bool cancel;
    size_t chosen;
    const char* message;
  } cases[] = {{false, false, 0, "没有选取同步项"}, {true, false, 2, ""}, {true, true, 0, ""}};
  for (const Case& c : cases) {
    std::vector<RefereeArrange*> conflicts = r.list;
    CFereeValeSeleDlg dlg(&g, &conflicts, nullptr);
    EXPECT_TRUE(conflicts.empty());
    QTreeWidget* list = dlg.List();
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->topLevelItem(0)->text(0).toStdString(), "2-1台");
    EXPECT_EQ(list->topLevelItem(1)->text(0).toStdString(), "3台");
    EXPECT_EQ(list->topLevelItem(1)->text(1).toStdString(), "双弃");
    EXPECT_EQ(list->topLevelItem(1)->text(2).toStdString(), "王");
    if (c.tickAll) dlg.findChild<QCheckBox*>("3027")->setChecked(true);
    pf::test::Ui()->Clear();
    dlg.findChild<QPushButton*>(c.cancel ? "2" : "1")->click();
    EXPECT_EQ(conflicts.size(), c.chosen);
    EXPECT_EQ(pf::test::Ui()->LastText(), c.message);
    EXPECT_EQ(dlg.result() == QDialog::Accepted, c.chosen > 0);
  }
}

TEST(RefereeSync, DetailDataOfBothSidesAndTheRecord) {
  fGroup g;
  Entrants e;
  player* first = e.Add(7, "张三", 1, 0);
  first->CurRival->integral = 2.5f;
  Records r;
  RefereeArrange* a = r.Add(1, 0, 0);
  Json::Value v;
  Json::Reader reader;
  ASSERT_TRUE(reader.parse(es::RefereeDetailJson(&g, a, first, nullptr), v));
  EXPECT_EQ(v["Rplaye"]["number"].asInt(), 7);
  EXPECT_EQ(v["Rplaye"]["name"].asString(), "张三");
  EXPECT_DOUBLE_EQ(v["Rplaye"]["integral"].asDouble(), 2.5);
  EXPECT_TRUE(v.isMember("Lplaye"));
  EXPECT_TRUE(v["Lplaye"].isNull());
  EXPECT_FALSE(v["Refree"].isMember("result"));
  EXPECT_FALSE(v["Refree"].isMember("photo"));
  a->result = 1;
  a->Recognition.sWebpath = "https://x/board.png";
  auto* photo = new RefereeImagPath;
  photo->sWebpath = "https://x/1.jpg";
  a->Images.AddTail(photo);
  ASSERT_TRUE(reader.parse(CRefreeMessDlg(&g, a, first, nullptr).Loaddata(), v));
  EXPECT_EQ(v["Refree"]["result"].asString(), "胜");
  ASSERT_EQ(v["Refree"]["photo"].size(), 2u);
  EXPECT_EQ(v["Refree"]["photo"][0].asString(), "https://x/board.png");
  EXPECT_TRUE(reader.parse(es::RefereeDetailJson(&g, nullptr, nullptr, nullptr), v));
  EXPECT_TRUE(v["Refree"].isNull());
}
