// Late entry into a paired round of a first-format group.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <fstream>

#include "rosterimport/RosterImport.h"
#include "rosterimport/Wizard.h"

#include "datastore/DateBise.h"
#include "matchedit/fixture.h"
#include "platform/folders.h"
#include "rosterimport/LateEntry.h"
#include "test_support.h"

using namespace ri;

namespace {

// A group of the first format whose round 1 seats `seated` entrants in pairs
// (the last alone when odd), with `extra` unseated rows, after `others` rows
// of another group with high ids.
class LateEntryTest : public ::testing::Test {
 protected:
  // The ASSERT_ macros leave the function they stand in with a plain return, so Make has to be
  // void and hands its results over in the members.
  void Make(int seated, int extra = 0) {
    pf::test::Ui()->Clear();
    path = pf::JoinPath(pf::test::MakeTempDir("late"), "late.kvex");
    me::fixture::Spec spec;
    spec.groups = 2;
    ASSERT_TRUE(me::fixture::BuildCompetition(db, path, spec));
    DbValue v;
    db.QueryValue("SELECT min(id) FROM [Group]", {}, v);
    group = v.AsInt();
    ASSERT_TRUE(db.ExecuteSql("UPDATE [Group] SET datFormat=0 WHERE id=?", {group}));
    for (const char* col : {"Seat1 SMALLINT", "rival1 INTEGER", "order1 BIT"})
      ASSERT_TRUE(db.ExecuteSql(std::string("ALTER TABLE achievement ADD ") + col));
    // Id 900 lies above the ids of the group under test. New ids counted from that group's own
    // rows would start at 107 after seven seated, not at 901.
    ASSERT_TRUE(db.ExecuteSql("INSERT INTO achievement(id,[Group],number,name) VALUES(900,?,1,'别组')", {group + 1}));
    for (int i = 0; i < seated; ++i) {
      const int id = 100 + i;
      const bool alone = i == seated - 1 && seated % 2;
      // Even i pairs with the next id, odd i with the one before. With seated = 7, ids 100 and 101
      // name each other, and i = 6 (id 106) is alone on seat 4 with rival 0.
      const int rival = alone ? 0 : (i % 2 ? id - 1 : id + 1);
      // Numbers start at 50, far from the row count, so a test can tell which of the two new
      // numbers follow. order1 is -1 for the first of a pair or a lone entrant, and 0 for the
      // second.
      ASSERT_TRUE(db.ExecuteSql("INSERT INTO achievement(id,[Group],number,name,Seat1,rival1,order1) VALUES(?,?,?,?,?,?,?)",
                                {id, group, 50 + i, "p" + std::to_string(i), i / 2 + 1, rival, i % 2 ? 0 : -1}));
    }
    for (int i = 0; i < extra; ++i)
      ASSERT_TRUE(db.ExecuteSql("INSERT INTO achievement(id,[Group],number,name) VALUES(?,?,?,'x')",
                                {200 + i, group, 80 + i}));
  }
  struct Row {
    long long id;
    int number, seat;
    long long rival;
    int order;
    std::string name;
  };
  // Late entrants are told from Make's rows by the troop '--', which no insert in Make writes.
  std::vector<Row> Added() {
    std::vector<Row> out;
    DbRecordset rs;
    db.ExctSql("SELECT * FROM achievement WHERE troop='--' ORDER BY id", rs);
    for (bool m = rs.MoveFirst(); m && !rs.IsEOF(); m = rs.MoveNext())
      out.push_back({rs.GetInt64("id"), rs.GetInt("number"), rs.GetInt("Seat1"), rs.GetInt64("rival1"),
                     rs.GetInt("order1"), rs.GetString("name")});
    return out;
  }
  long long RivalOf(long long id) {
    DbValue v;
    db.QueryValue("SELECT rival1 FROM achievement WHERE id=?", {id}, v);
    return v.AsInt64();
  }
  CDateBise db;
  std::string path;
  int group = 0;
};

}  // namespace

TEST_F(LateEntryTest, ThreeAfterSevenWithABye) {
  Make(7);
  ASSERT_EQ(AddLateEntrants(db, group, 1, 3), 1);
  auto rows = Added();
  ASSERT_EQ(rows.size(), 3u);
  // Ids after the whole table's highest (900, another group's row).
  EXPECT_EQ(rows[0].id, 901);
  // The first newcomer fills the empty place opposite 106. Since 106 holds order -1, the newcomer
  // gets 0, and the link has to be written on both rows.
  EXPECT_EQ(rows[0].seat, 4);
  EXPECT_EQ(rows[0].order, 0);
  EXPECT_EQ(rows[0].rival, 106);
  EXPECT_EQ(RivalOf(106), 901);
  EXPECT_EQ(rows[1].seat, 5);
  EXPECT_EQ(rows[1].order, -1);
  EXPECT_EQ(rows[1].rival, 903);
  EXPECT_EQ(rows[2].seat, 5);
  EXPECT_EQ(rows[2].order, 0);
  EXPECT_EQ(rows[2].rival, 902);
  // Numbers and names continue from the group's row count.
  EXPECT_EQ(rows[0].number, 8);
  EXPECT_EQ(rows[0].name, "选手8");
}

TEST_F(LateEntryTest, OneAfterEightAndNumbersFromTheRowCount) {
  // Four full seats leave nobody waiting, so the newcomer opens seat 5 alone. The two unseated
  // rows count towards number 11 but not towards the seat.
  Make(8, 2);
  ASSERT_EQ(AddLateEntrants(db, group, 1, 1), 1);
  auto rows = Added();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].seat, 5);
  EXPECT_EQ(rows[0].order, -1);
  EXPECT_EQ(rows[0].rival, 0);
  EXPECT_EQ(rows[0].number, 11);  // ten rows, whatever their numbers
  EXPECT_EQ(rows[0].name, "选手11");
}

TEST_F(LateEntryTest, RefusalsAndFailuresLeaveTheFileUnchanged) {
  Make(7);
  for (int count : {0, 501}) {
    pf::test::Ui()->Clear();
    EXPECT_EQ(AddLateEntrants(db, group, 1, count), 0) << count;
    EXPECT_EQ(pf::test::Ui()->Count(), 1u);
  }
  // A failure halfway: nothing of the run stays, not even the partner's link.
  ASSERT_TRUE(db.ExecuteSql("CREATE TRIGGER refuse BEFORE INSERT ON achievement WHEN NEW.name='选手9' "
                            "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
  // Seven rows make the newcomers 8, 9 and 10, so the trigger lets the first insert through and
  // stops the second. Undoing only the failing insert would leave entrant 8 behind.
  EXPECT_EQ(AddLateEntrants(db, group, 1, 3), 0);
  EXPECT_TRUE(Added().empty());
  EXPECT_EQ(RivalOf(106), 0);
  // A round without its columns, and a group of a later format.
  EXPECT_EQ(AddLateEntrants(db, group, 2, 1), 0);
  ASSERT_TRUE(db.ExecuteSql("UPDATE [Group] SET datFormat=1 WHERE id=?", {group}));
  pf::test::Ui()->Clear();
  EXPECT_EQ(AddLateEntrants(db, group, 1, 1), 0);
  EXPECT_EQ(pf::test::Ui()->LastText(), "该组的数据格式不支持批量添加人数");
  EXPECT_TRUE(Added().empty());
}

TEST_F(LateEntryTest, DialogAddsOnOkAndNothingOnCancel) {
  Make(8);
  struct Case {
    std::vector<const char*> typed;  // each typed and confirmed in turn; then Cancel
    int result, added;
  } cases[] = {{{"0", "2"}, 1, 2}, {{"abc"}, 0, 0}};
  // Both cases write to the same file, so each compares the growth since the last one, not the
  // total.
  int before = 0;
  for (const Case& c : cases) {
    // The timer fires once events are handled, which happens while ShowAddPlay has the dialog
    // open. Set after that call, it would come too late to press anything.
    QTimer::singleShot(0, [&] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* d = qobject_cast<CAddPlay*>(w);
        if (!d || !d->isVisible()) continue;
        EXPECT_EQ(d->windowTitle(), "批量添加人数");
        // A refused text must leave the dialog open: "0" is followed by "2" in the same field, and
        // the second OK ends it with result 1. "abc" leaves it open too, so Cancel gives 0.
        for (const char* t : c.typed) {
          d->findChild<QLineEdit*>("countEdit")->setText(t);
          d->findChild<QPushButton*>("okButton")->click();
        }
        if (d->isVisible()) d->findChild<QPushButton*>("cancelButton")->click();
      }
    });
    CRosterImportxd x;
    EXPECT_EQ(x.ShowAddPlay(db.GetConn(), group, 1), c.result);
    const int now = static_cast<int>(Added().size());
    EXPECT_EQ(now - before, c.added);
    before = now;
  }
}
