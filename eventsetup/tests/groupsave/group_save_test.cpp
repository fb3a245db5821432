// Saving a group's settings through a scripted group editor: the two rows,
// the publish marker, the rescore request, clock presets, boards, and a
// failed save that leaves file and memory alone.
#include "eventsetup/GroupEditing.h"
#include "eventsetup/SysSet.h"
#include "groupsave_support.h"
#include "matchedit/webtb.h"

namespace {

using gstest::Int;
using gstest::Query;
using gstest::Text;

// Keeps only the calendar date and drops the time of day, because the record's match and
// registration dates are plain year, month and day.
YmdDate Ymd(const SYSTEMTIME& t) { return {t.wYear, t.wMonth, t.wDay}; }

// What the group editor shows for a group before the user changes anything.
void LoadFromGroup(const fGroup& g, GroupEditRecord& rec) {
  rec.name = g.name;
  Step6Data& s6 = rec.data.step6;
  s6.add = g.add;
  s6.time = g.time;
  // Two pairs of dates share the same field names: the group's own StartTime and EndTime are the
  // match dates, while those inside g.Match are the registration dates. Swapping them would make
  // an untouched record look edited.
  s6.matchStart = Ymd(g.StartTime);
  s6.matchEnd = Ymd(g.EndTime);
  s6.regStart = Ymd(g.Match.StartTime);
  s6.regEnd = Ymd(g.Match.EndTime);
  MatchMethodRecord& m = rec.data.match;
  m.Bout = g.Bout;
  m.BpType = g.BpType;
  m.ToopType = g.ToopType;
  m.victory = g.victory, m.deuce = g.deuce, m.fail = g.fail;
  m.victory_h = g.victory_h, m.deuce_h = g.deuce_h, m.fail_h = g.fail_h;
  m.victory_c = g.victory_c, m.deuce_c = g.deuce_c, m.fail_c = g.fail_c;
  // Unlike the scoring fields above, CoachNo and pkScore are read from the nested Match record.
  m.CoachNo = g.Match.CoachNo;
  m.pkScore = g.Match.pkScore;
}

// Installs an editor that loads the group, lets `edit` change the record and
// answers `answer`.
void ScriptEditor(std::function<void(GroupEditRecord&)> edit, int answer = 1) {
  // The hook outlives this call, so `edit` and `answer` are captured by value.
  es::SetGroupEditorHook([edit, answer](fGroup* g, CMainDataSever*, GroupEditRecord& rec) {
    // Loading comes before the edit, so the record differs from the group only where a test
    // changes it. A blank record would look like an edit of name, dates and points at once.
    LoadFromGroup(*g, rec);
    // Calling an empty std::function throws, so a null `edit` means the user confirms without
    // changing a loaded field.
    if (edit) edit(rec);
    return answer;
  });
}

// Adds the scripted editor's cleanup and shortcuts for saving g1 and reading its row back. Tests
// that check how SetGoup treats the caller's rescore argument call it directly instead of through
// Save.
class GroupSave : public gstest::Competition {
 protected:
  // The hook stays installed between tests and may hold references to locals of the finished one,
  // so it is replaced by an empty function.
  void TearDown() override { es::SetGroupEditorHook({}); }
  int Save(int* rescore = nullptr) {
    // Starts at -1, which is neither of the two answers 0 and 1, so a save that never sets the
    // request shows up.
    int r = -1;
    const int saved = CSysSet().SetGoup(g1, &m, r, ev);
    if (rescore) *rescore = r;
    return saved;
  }
  int GroupInt(const std::string& column) {
    // A column name can't be bound as a parameter, so it is joined into the SQL in brackets; the
    // id is bound.
    return Int(db, "SELECT [" + column + "] FROM [Group] WHERE id=?", {g1->id});
  }
};

// The first call runs with no hook installed and the second with an editor that answers 0. Both
// must return 0 and leave the rescore argument at 7, even though the second editor has already
// renamed its record.
TEST_F(GroupSave, WithoutEditorOrCancelledNothingIsWritten) {
  int rescore = 7;
  EXPECT_EQ(CSysSet().SetGoup(g1, &m, rescore, ev), 0);
  ScriptEditor([](GroupEditRecord& r) { r.name = "改"; }, 0);
  EXPECT_EQ(CSysSet().SetGoup(g1, &m, rescore, ev), 0);
  EXPECT_EQ(rescore, 7);
  EXPECT_EQ(g1->name, "甲组");
  EXPECT_EQ(Text(db, "SELECT name FROM [Group] WHERE id=?", {g1->id}), "甲组");
}

// Both sources of the team counts are filled with different values, so the result shows which was
// used: kind 1 takes 2 and 4 from the match record, kind 0 takes 1 and 3 from step4. The bSex flag
// set in the ranking record survives only for kind 0.
TEST_F(GroupSave, TeamKindDecidesSexRankingAndTeamCounts) {
  const struct {
    short toopType;
    int wantTmc, wantThs;
  } cases[] = {{1, 2, 4}, {0, 1, 3}};
  // Both passes save the same group without reloading it, so the second must replace what the
  // first stored.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.toopType);
    ScriptEditor([&](GroupEditRecord& r) {
      r.data.match.ToopType = c.toopType;
      r.data.ranking.bSex = 1;
      r.data.match.bTmcType = 2;
      r.data.match.iThs = 4;
      r.data.step4.bTmcType = 1;
      r.data.step4.iThs = 3;
    });
    ASSERT_EQ(Save(), 1);
    EXPECT_EQ(GroupInt("bSex") != 0, c.toopType == 0);
    EXPECT_EQ(g1->bSex != 0, c.toopType == 0);
    EXPECT_EQ(GroupInt("bTmcType"), c.wantTmc);
    EXPECT_EQ(GroupInt("iThs"), c.wantThs);
    EXPECT_EQ(g1->iThs, c.wantThs);
  }
}

// A changed win score alone asks for no rescore; the ticked box does. In kind 2, pkScore going
// from 0 to 5 also asks for one, though the box is clear.
TEST_F(GroupSave, RescoreRequestComparesWithTheGroupBeforeTheSave) {
  const struct {
    const char* name;
    short toopType;
    float victory;
    unsigned char pkScore;
    int reScoreAll;
    int want;
  } cases[] = {
      {"win points changed, box clear", 0, 3.0f, 0, 0, 0},
      {"box ticked", 0, 2.0f, 0, 1, 1},
      {"card form changed in a card-game team group", 2, 2.0f, 5, 0, 1},
      {"nothing changed in a card-game team group", 2, 2.0f, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs the same starting point, because a save writes its values into the group.
    // Without the reset, the last case could compare its pkScore of 0 with the 5 saved by the case
    // before it.
    g1->victory = 2.0f;
    g1->Match.pkScore = 0;
    ScriptEditor([&](GroupEditRecord& r) {
      r.data.match.ToopType = c.toopType;
      r.data.match.victory = c.victory;
      r.data.match.pkScore = c.pkScore;
      r.data.match.bReScoreAll = c.reScoreAll;
    });
    int rescore = -1;
    ASSERT_EQ(Save(&rescore), 1);
    EXPECT_EQ(rescore, c.want);
    EXPECT_FLOAT_EQ(g1->victory, c.victory);
  }
}

// A marker of 1 that is still 1 after the save was left alone; 0 means the save cleared it. The
// day formula gives a different day that exists in every month: 15 becomes 16, 28 becomes 1 and 31
// becomes 4.
TEST_F(GroupSave, PublishMarkerFollowsNameVenueAndDatesNotTheDateText) {
  const std::string marker = "upGroup_" + std::to_string(g1->id);
  auto value = [&] { return Int(db, "SELECT iValue FROM WebTb WHERE name=?", {marker}); };
  const struct {
    const char* name;
    std::function<void(GroupEditRecord&)> edit;
    int want;
  } cases[] = {
      {"date text only", [](GroupEditRecord& r) { r.data.step6.time = "三月'四日"; }, 1},
      {"renamed", [](GroupEditRecord& r) { r.name = "O'Neil组"; }, 0},
      {"registration end moved", [](GroupEditRecord& r) { r.data.step6.regEnd.day = r.data.step6.regEnd.day % 28 + 1; }, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Set again for each case, since a marker cleared by an earlier save would hide whether this
    // one clears it.
    ASSERT_TRUE(me::SetWebTB(db, marker, 1));
    // The editor reloads the group as the previous case left it, so each save differs from memory
    // only by its own edit.
    ScriptEditor(c.edit);
    ASSERT_EQ(Save(), 1);
    EXPECT_EQ(value(), c.want);
  }
  // Quotes are stored as typed.
  EXPECT_EQ(Text(db, "SELECT name FROM [Group] WHERE id=?", {g1->id}), "O'Neil组");
  // This text was typed in the first case and has to survive the two later saves.
  EXPECT_EQ(Text(db, "SELECT [time] FROM [Group] WHERE id=?", {g1->id}), "三月'四日");
}

// The editor loads the group's own address, yet the competition's address and city must win. With
// kind 1 the minimum rating comes from ranking2, so 1812.5 is stored and not 1500.
TEST_F(GroupSave, RegionAndAddressComeFromTheCompetition) {
  ev->add = "体育馆";
  ev->city_Txt = "杭州";
  ev->city_id = 3301;
  ScriptEditor([](GroupEditRecord& r) {
    r.data.match.ToopType = 1;
    r.data.ranking.MinIRating = 1500;
    r.data.ranking2.MinIRating = 1812.5f;
  });
  ASSERT_EQ(Save(), 1);
  EXPECT_EQ(Text(db, "SELECT [add] FROM [Group] WHERE id=?", {g1->id}), "体育馆");
  EXPECT_EQ(Int(db, "SELECT city_id FROM GroupParameter WHERE [Group]=?", {g1->id}), 3301);
  // 1812.5 has an exact binary form, so the value passes from float to double unchanged and can be
  // compared for equality.
  EXPECT_EQ(Query(db, "SELECT MinIRating FROM GroupParameter WHERE [Group]=?", {g1->id}).AsDouble(0), 1812.5);
  EXPECT_EQ(g1->add, "体育馆");
  EXPECT_EQ(g1->Match.city_Txt, "杭州");
  EXPECT_FLOAT_EQ(g1->Match.MinIRating, 1812.5f);
}

TEST_F(GroupSave, PresetsAreNumberedAndARemovedOneLeavesTheFile) {
  ScriptEditor([](GroupEditRecord& r) {
    for (int i = 0; i < 3; ++i) {
      auto* c = new Chessclock_sd_Basics;
      c->order = static_cast<BYTE>(i == 1);
      c->time_left = 600 * (i + 1);
      r.clocks.Clocks.AddTail(c);
    }
  });
  ASSERT_EQ(Save(), 1);
  ASSERT_EQ(g1->Match.ClockList.size(), 3u);
  const Chessclock_sd_Basics* second = *std::next(g1->Match.ClockList.begin());
  // Both ids are copied out now because the next save takes this preset off the list, after which
  // `second` must not be read.
  const int secondLink = second->id, secondSd = second->Chessclock_sd_id;
  ASSERT_NE(secondLink, 0);

  // The editor works on copies: removing the second marks the copy only.
  ScriptEditor([](GroupEditRecord& r) { (*std::next(r.clocks.Clocks.begin()))->bDel = 1; });
  ASSERT_EQ(Save(), 1);
  // Removing a preset has to delete both its link row in Chessclock_Group and its settings row in
  // Chessclock_sd.
  EXPECT_EQ(Int(db, "SELECT count(*) FROM Chessclock_Group WHERE Group_id=?", {g1->id}), 2);
  EXPECT_EQ(Int(db, "SELECT count(*) FROM Chessclock_Group WHERE id=?", {secondLink}), 0);
  EXPECT_EQ(Int(db, "SELECT count(*) FROM Chessclock_sd WHERE id=?", {secondSd}), 0);
  // The numbering closes up after the removal: the preset added third now has interval 2.
  EXPECT_EQ(Text(db, "SELECT group_concat(i) FROM (SELECT [interval] AS i FROM Chessclock_Group "
                     "WHERE Group_id=? ORDER BY id)",
                 {g1->id}),
            "1,2");
  // Reading the times in interval order shows which presets stayed: 600 and 1800 from the first
  // and third, without the second's 1200.
  EXPECT_EQ(Text(db, "SELECT group_concat(s.time_left) FROM (SELECT c.time_left FROM Chessclock_Group g JOIN "
                     "Chessclock_sd c ON c.id=g.Chessclock_sd WHERE g.Group_id=? ORDER BY g.[interval]) s",
                 {g1->id}),
            "600,1800");
  ASSERT_EQ(g1->Match.ClockList.size(), 2u);
  EXPECT_EQ(g1->Match.ClockList.front()->interval, 1);
  EXPECT_EQ(g1->Match.ClockList.back()->interval, 2);
}

TEST_F(GroupSave, BoardsFollowTheEditorsList) {
  Echessboard_data* kept = AddBoard("A", g1->id, 1);
  AddBoard("B", g1->id, 2);
  Echessboard_data* other = AddBoard("C", g2->id, 2);
  ScriptEditor([](GroupEditRecord& r) {
    // A failed ASSERT here leaves only the lambda, not the test, and the save would carry on with
    // the unchanged list.
    ASSERT_EQ(r.clocks.Boards.size(), 2u);  // this group's boards only
    r.clocks.Boards.front()->seat_num = 7;
    // The entry is deleted while the list still gives access to it; pop_back then removes the
    // dangling pointer before the save walks the list.
    delete r.clocks.Boards.back();  // "B" is no longer listed
    r.clocks.Boards.pop_back();
    auto* n = new Echessboard_data;
    n->device_id = "D'x";
    n->seat_num = 3;
    r.clocks.Boards.AddTail(n);
  });
  ASSERT_EQ(Save(), 1);
  // Row "B" is gone because the editor no longer lists it, while "C" stays because it belongs to
  // the other group and was never shown.
  EXPECT_EQ(Text(db, "SELECT group_concat(device_id) FROM (SELECT device_id FROM Echessboard ORDER BY id)"),
            "A,C,D'x");
  EXPECT_EQ(Int(db, "SELECT seat_num FROM Echessboard WHERE id=?", {kept->id}), 7);
  ASSERT_EQ(ev->Eboards.size(), 3u);
  // The existing object is updated in place, so pointers to a kept board stay valid after a save.
  EXPECT_EQ(ev->Eboards.front(), kept);
  EXPECT_EQ(kept->seat_num, 7);
  EXPECT_EQ(*std::next(ev->Eboards.begin()), other);
  const Echessboard_data* added = ev->Eboards.back();
  EXPECT_EQ(added->device_id, "D'x");
  // The editor set neither group nor id; the save fills in both, the id from the inserted row.
  EXPECT_EQ(added->Group, g1->id);
  EXPECT_EQ(added->id, Int(db, "SELECT id FROM Echessboard WHERE device_id=?", {std::string("D'x")}));
}

// The editor changes something in each area, so a partial save would show in the name, points,
// presets, byes or boards.
TEST_F(GroupSave, AFailingRowLeavesFileAndGroupUnchanged) {
  AddBoard("A", g1->id, 1);
  auto* bye = new BoutUpPoints;
  bye->Bout = 1;
  bye->UpPoints = 1.0f;
  g1->UpPointsList.AddTail(bye);
  // ABORT undoes only the failing statement, so rows written earlier in the same save disappear
  // only if the whole save is rolled back.
  ASSERT_TRUE(db.ExecuteSql("CREATE TRIGGER refuse BEFORE UPDATE ON GroupParameter BEGIN SELECT RAISE(ABORT,'no'); END"));
  ScriptEditor([](GroupEditRecord& r) {
    r.name = "新名";
    r.data.match.victory = 3.0f;
    r.upPoints.RemoveAll();  // the bye dialog's new entries
    auto* p = new BoutUpPoints;
    p->Bout = 1;
    p->UpPoints = 0.5f;
    r.upPoints.AddTail(p);
    r.clocks.Clocks.AddTail(new Chessclock_sd_Basics);
    r.clocks.Boards.front()->seat_num = 9;
  });
  int rescore = 5;
  EXPECT_EQ(CSysSet().SetGoup(g1, &m, rescore, ev), 0);
  EXPECT_EQ(rescore, 5);
  // The message shown to the user has to contain the statement that failed.
  EXPECT_NE(pf::test::Ui()->LastText().find("UPDATE [GroupParameter]"), std::string::npos);
  EXPECT_EQ(Text(db, "SELECT name FROM [Group] WHERE id=?", {g1->id}), "甲组");
  EXPECT_EQ(Int(db, "SELECT count(*) FROM Chessclock_Group"), 0);
  // The old bye was added in memory only, so the file must hold no row for it or for its
  // replacement.
  EXPECT_EQ(Int(db, "SELECT count(*) FROM BoutParameter WHERE [Group]=?", {g1->id}), 0);
  EXPECT_EQ(Int(db, "SELECT seat_num FROM Echessboard"), 1);
  EXPECT_EQ(g1->name, "甲组");
  EXPECT_FLOAT_EQ(g1->victory, 2.0f);
  ASSERT_EQ(g1->UpPointsList.size(), 1u);
  // Compares pointers: the group must still hold the original entry, not an equal copy.
  EXPECT_EQ(g1->UpPointsList.front(), bye);
  EXPECT_FLOAT_EQ(bye->UpPoints, 1.0f);
  EXPECT_TRUE(g1->Match.ClockList.empty());
  EXPECT_EQ(ev->Eboards.front()->seat_num, 1);
}

// The list is replaced, not extended: one old entry and two new ones leave two. The last is round
// 2 with 0.5 * 2 = 1.0 points.
TEST_F(GroupSave, ByePointsMoveIntoTheGroupAndAreStored) {
  auto* old = new BoutUpPoints;
  old->Bout = 1;
  old->UpPoints = 1.0f;
  g1->UpPointsList.AddTail(old);
  ScriptEditor([](GroupEditRecord& r) {
    for (int round = 1; round <= 2; ++round) {
      auto* p = new BoutUpPoints;
      p->Bout = static_cast<unsigned char>(round);
      p->UpPoints = 0.5f * round;
      r.upPoints.AddTail(p);
    }
  });
  ASSERT_EQ(Save(), 1);
  ASSERT_EQ(g1->UpPointsList.size(), 2u);
  EXPECT_FLOAT_EQ(g1->UpPointsList.back()->UpPoints, 1.0f);
  // A missing row reads as -1, which matches neither expected value, 0.5 or 1.0.
  for (int round = 1; round <= 2; ++round)
    EXPECT_DOUBLE_EQ(Query(db, "SELECT UpPoints FROM BoutParameter WHERE [Group]=? AND Bout=?", {g1->id, round})
                         .AsDouble(-1),
                     0.5 * round);
}

}  // namespace
