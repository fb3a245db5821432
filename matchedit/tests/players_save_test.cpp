// Saving and deleting entrants: the save modes, the stored team text, exact
// numbers, the all-or-nothing save of a whole group, photos and deleting with
// renumbering.
#include <sqlite3.h>

#include <clocale>
#include <map>
#include <set>

#include "players_test_util.h"
#include "matchedit/RoundResults.h"
#include "platform/format.h"
#include "platform/strings.h"

using namespace players_test;
using me::fixture::EntrantsSpec;
using me::fixture::GroupSpec;

namespace {

class PlayersSave : public Competition {};

TEST_F(PlayersSave, SaveModes) {
  Build(GroupSpec{}, EntrantsSpec{.players = 3, .rounds = 1});
  Open();
  EXPECT_EQ(m.SavePlay(nullptr, 0), 0);

  // Mode 1 gives a new record its row and id but links and counts nothing.
  auto* loose = new player;
  loose->name = "散";
  loose->number = 9;
  ASSERT_EQ(m.SavePlay(loose, 1), 1);
  EXPECT_GT(loose->id, 0);
  EXPECT_EQ(loose->MYGUID.size(), 36u);
  EXPECT_EQ(m.PlayerSum, 3);
  EXPECT_EQ(m.PlayerTail, ByNumber(3));
  EXPECT_EQ(Count("SELECT [Group] FROM achievement WHERE id=?", {loose->id}), groupId);
  delete loose;

  // Mode 0 links a new record at the tail and counts it.
  auto* added = new player;
  added->number = 4;
  ASSERT_EQ(m.SavePlay(added, 0), 1);
  EXPECT_EQ(m.PlayerTail, added);
  EXPECT_EQ(m.PlayerSum, 4);
  EXPECT_EQ(Group()->playNum, 4);
  EXPECT_EQ(added->EntryOrder, 4);

  // Mode 2 stores only the current round; the row keeps its old name.
  player* one = ByNumber(1);
  one->name = "改名";
  one->CurRival->score = 0.5f;
  one->CurRival->result = 3;
  ASSERT_EQ(m.SavePlay(one, 2), 1);
  EXPECT_EQ(Query("SELECT name FROM achievement WHERE id=?", {one->id}).AsString(), "选手1");
  EXPECT_EQ(Query("SELECT score FROM Rival WHERE playid=? AND Bout=?", {one->id, int(one->CurRival->Bout)})
                .AsDouble(),
            0.5);
  // Mode 2 without a current round only writes a changed photo.
  player* two = ByNumber(2);
  two->CurRival = nullptr;
  EXPECT_EQ(m.SavePlay(two, 2), 1);
}

TEST_F(PlayersSave, StoredTeamTextAndCutStandingsText) {
  Build(GroupSpec{}, EntrantsSpec{.players = 1});
  Open();
  player* p = ByNumber(1);
  p->troop = pf::LoadStr(272);
  p->qiandsStr = std::string(60, 'x') + std::string(41, 'y');  // 101 characters
  ASSERT_EQ(m.SavePlay(p, 0), 1);
  EXPECT_EQ(Query("SELECT troop FROM achievement WHERE id=?", {p->id}).AsString(), "--");
  EXPECT_EQ(p->qiandsStr.size(), 99u);
  EXPECT_EQ(Query("SELECT qiandsStr FROM achievement WHERE id=?", {p->id}).AsString().size(), 99u);
  p->qiandsStr = std::string(100, 'z');
  ASSERT_EQ(m.SavePlay(p, 0), 1);
  EXPECT_EQ(p->qiandsStr.size(), 100u) << "exactly 100 characters are kept whole";

  // In a team group the text stays as it is.
  Group()->ToopType = 1;
  ASSERT_EQ(m.SavePlay(p, 1), 1);
  EXPECT_EQ(Query("SELECT troop FROM achievement WHERE id=?", {p->id}).AsString(), pf::LoadStr(272));
}

TEST_F(PlayersSave, NumbersComeBackExactly) {
  Build(GroupSpec{}, EntrantsSpec{.players = 2, .rounds = 2});
  Open();
  player* p = ByNumber(1);
  p->IRating = 1734.56789f;
  p->Berger = 0.1f;
  p->SmallMark = -12345.678f;
  p->RivalHead->score = 0.3f;
  p->RivalHead->integral = 1e-7f;
  p->RivalHead->jf = 98765.43f;
  ASSERT_EQ(m.SavePlay(p, 0), 1);
  ASSERT_EQ(m.SaveRival(p, p->RivalHead), 1);
  m.LoadPlayrs();
  p = ByNumber(1);
  EXPECT_EQ(p->IRating, 1734.56789f);
  EXPECT_EQ(p->Berger, 0.1f);
  EXPECT_EQ(p->SmallMark, -12345.678f);
  EXPECT_EQ(p->RivalHead->score, 0.3f);
  EXPECT_EQ(p->RivalHead->integral, 1e-7f);
  EXPECT_EQ(p->RivalHead->jf, 98765.43f);
}

TEST_F(PlayersSave, NumbersDoNotFollowTheProcessLocale) {
  Build(GroupSpec{.BpType = 2, .doneBout = 1}, EntrantsSpec{.players = 2, .rounds = 1});
  Open();
  player* p = ByNumber(1);
  p->Auxiliary = 2.75f;
  p->XhAssistant[1].integral = 3.5f;
  p->CurRival->score = 0.5f;
  const int bout = p->CurRival->Bout;
  // A locale whose decimal separator is a comma, as the program gets from
  // the environment on many desktops.
  const std::string old = setlocale(LC_NUMERIC, nullptr);
  setlocale(LC_NUMERIC, "de_DE.utf8");
  const int saved = m.SavePlay(p, 0);
  setlocale(LC_NUMERIC, old.c_str());
  ASSERT_EQ(saved, 1);
  m.LoadPlayrs();
  p = ByNumber(1);
  EXPECT_EQ(p->Auxiliary, 2.75f);
  EXPECT_EQ(p->XhAssistant[1].integral, 3.5f);
  ASSERT_NE(p->FindRival(bout), nullptr);
  EXPECT_EQ(p->FindRival(bout)->score, 0.5f);
}

TEST_F(PlayersSave, SaveAllPlayIsAllOrNothing) {
  Build(GroupSpec{.doneBout = 2}, EntrantsSpec{.players = 8, .rounds = 2});
  Open();
  const std::string before = Query("SELECT group_concat(integral || ':' || name, ';') FROM "
                                   "(SELECT integral, name FROM achievement ORDER BY id)").AsString();
  const std::string rivalsBefore =
      Query("SELECT group_concat(score, ';') FROM (SELECT score FROM Rival ORDER BY id)").AsString();
  // A statement that fails in the middle of the save (the sixth entrant).
  ASSERT_TRUE(db.ExecuteSql("CREATE TRIGGER fail_mid BEFORE UPDATE ON achievement WHEN NEW.number = 6 "
                            "BEGIN SELECT RAISE(ABORT, 'injected failure'); END"));
  for (player* p = m.PlayerHead; p; p = p->next) {
    p->integral = 99.5f;
    p->name = "已改";
    if (p->CurRival) p->CurRival->score = 7.0f;
  }
  ByNumber(2)->photo.Assign("abc", 3);
  ByNumber(2)->photo.bFlag = 1;
  pf::test::Ui()->Clear();
  EXPECT_EQ(m.SaveAllPlay(0), 0);
  EXPECT_GE(pf::test::Ui()->Count(), 1u) << "the failing statement is shown";
  EXPECT_EQ(Query("SELECT group_concat(integral || ':' || name, ';') FROM "
                  "(SELECT integral, name FROM achievement ORDER BY id)").AsString(),
            before);
  EXPECT_EQ(Query("SELECT group_concat(score, ';') FROM (SELECT score FROM Rival ORDER BY id)").AsString(),
            rivalsBefore);
  EXPECT_EQ(ByNumber(2)->photo.bFlag, 1) << "the photo is still to be written";
  EXPECT_TRUE(Query("SELECT photo FROM achievement WHERE number=2").IsNull());

  // Without the fault everything is written, the photo with it.
  ASSERT_TRUE(db.ExecuteSql("DROP TRIGGER fail_mid"));
  EXPECT_EQ(m.SaveAllPlay(0), 1);
  EXPECT_EQ(Count("SELECT count(*) FROM achievement WHERE integral=99.5 AND name='已改'"), 8);
  EXPECT_EQ(Count("SELECT count(*) FROM Rival WHERE score=7 AND Bout=3"), 8);
  EXPECT_EQ(Query("SELECT photo FROM achievement WHERE number=2").AsBlob().size(), 3u);
  EXPECT_EQ(ByNumber(2)->photo.bFlag, 0);
}

// The rows tests and benchmarks build hold what the program itself writes:
// saving them straight after the open writes every column back unchanged,
// the entrants' rows and the round records of every round.
class FixtureRows : public PlayersSave {
 protected:
  // Each column of `table` with its quoted values over all rows in id order.
  std::vector<std::pair<std::string, std::string>> Columns(const std::string& table) {
    std::vector<std::pair<std::string, std::string>> out;
    DbRecordset rs;
    db.ExctSql("SELECT name FROM pragma_table_info(?)", {table}, rs);
    for (; !rs.IsEOF(); rs.MoveNext()) out.emplace_back(rs.GetString("name"), "");
    for (auto& [name, values] : out)
      values = Query("SELECT group_concat(v, ';') FROM (SELECT quote([" + name + "]) v FROM " + table +
                     " ORDER BY id)")
                   .AsString();
    return out;
  }
  // Saves every entrant's row, then every round's records with that round
  // current, and finds each column as it was.
  void SaveChangesNothing(int rounds) {
    const auto entrants = Columns("achievement"), records = Columns("Rival");
    ASSERT_GT(entrants.size(), 80u);
    ASSERT_EQ(m.SaveAllPlay(1), 1);
    for (int r = 1; r <= rounds; ++r) {
      m.SetStirplayer(r, false);
      ASSERT_EQ(m.SaveAllPlay(2), 1) << "round " << r;
    }
    EXPECT_EQ(Columns("achievement"), entrants);
    EXPECT_EQ(Columns("Rival"), records);
  }
};

TEST_F(FixtureRows, DrawnRounds) {
  Build(GroupSpec{.doneBout = 1}, EntrantsSpec{.players = 6, .teams = 2, .rounds = 2});
  Open();
  SaveChangesNothing(2);

  // And a new entrant saved by the program holds the same kinds of value in
  // every column as a built one.
  auto* added = new player;
  added->name = "新";
  added->number = 7;
  ASSERT_EQ(m.SavePlay(added, 0), 1);
  for (const auto& [c, values] : Columns("achievement"))
    EXPECT_EQ(Query("SELECT typeof([" + c + "]) FROM achievement WHERE id=?", {added->id}).AsString(),
              Query("SELECT typeof([" + c + "]) FROM achievement WHERE number=1").AsString())
        << c;
}

// Rounds played in memory: a bye, a forfeit, a float, a withdrawal and a
// round half entered.
TEST_F(FixtureRows, PlayedRounds) {
  std::vector<std::unique_ptr<player>> field;
  player *head = nullptr, *tail = nullptr;
  for (int n = 1; n <= 5; ++n) {
    field.push_back(std::make_unique<player>());
    player* p = field.back().get();
    p->number = n;
    p->name = "棋手" + std::to_string(n);
    p->troop = "队" + std::to_string(n % 2);
    p->IRating = static_cast<float>(2000 - 100 * n);
    LinkTail(head, tail, p);
  }
  struct Record {
    int number, bout, seat, rival, order, result, warning, move;
    float before, score;
    int place;
  };
  const std::vector<Record> played = {
      {1, 1, 1, 0, 0, RESULT_WIN, 0, 0, 0, 2, 1}, {2, 1, 1, 0, 1, RESULT_LOSS, 0, 0, 0, 0, 5},
      {3, 1, 2, 0, 0, RESULT_DRAW, 0, 0, 0, 1, 3}, {4, 1, 2, 0, 1, RESULT_DRAW, 0, 0, 0, 1, 4},
      {5, 1, 3, 1, 0, RESULT_WIN, 0, 0, 0, 2, 2},
      {1, 2, 1, 2, 0, RESULT_WIN, 0, 0, 2, 2, 1}, {3, 2, 1, 0, 1, RESULT_FORFEITED, 2, 1, 1, 0, 4},
      {5, 2, 2, 0, 0, RESULT_WIN, 0, 0, 2, 2, 2}, {2, 2, 2, 0, 1, RESULT_LOSS, 0, 2, 0, 0, 5},
      {4, 2, 3, 1, 0, RESULT_WIN, 0, 0, 1, 2, 3},
      {1, 3, 1, 0, 0, RESULT_NONE, 0, 0, 4, 0, 0}, {5, 3, 1, 0, 1, RESULT_NONE, 0, 0, 4, 0, 0},
      {4, 3, 2, 0, 0, RESULT_WIN, 0, 0, 3, 2, 0}, {2, 3, 2, 0, 1, RESULT_LOSS, 0, 0, 0, 0, 0},
      {3, 3, 0, 0, 0, RESULT_OUT, 0, 0, 1, 0, 0},
  };
  // The records come round by round, as each entrant's chain keeps them.
  for (const Record& x : played) {
    auto* r = new Rival;
    r->Bout = static_cast<short>(x.bout);
    r->Seat = x.seat;
    r->rival = static_cast<unsigned short>(x.rival);
    r->order = static_cast<short>(x.order);
    r->result = static_cast<unsigned char>(x.result);
    r->warning = static_cast<unsigned char>(x.warning);
    r->move = static_cast<unsigned char>(x.move);
    r->integral = x.before;
    r->score = x.score;
    r->compositor = x.place;
    field[static_cast<size_t>(x.number - 1)]->AppendRival(r);
  }
  Build(GroupSpec{.Bout = 5, .doneBout = 2}, EntrantsSpec{.players = 0}, [&](CDateBise& d, int gid) {
    ids = me::fixture::AddPlayedEntrants(d, gid, head);
    return ids.size() == 5;
  });
  Open();
  ASSERT_EQ(m.PlayerSum, 5);
  EXPECT_EQ(ByNumber(3)->RivalTail->result, RESULT_OUT);
  EXPECT_EQ(ByNumber(3)->RivalHead->next->warning, 2);
  EXPECT_EQ(Query("SELECT IRating FROM achievement WHERE number=2").AsDouble(), 1800.0);
  EXPECT_EQ(Count("SELECT compositor FROM Rival WHERE Bout=2 AND playid=?", {ids[2]}), 4) << "a round's place";
  SaveChangesNothing(3);
}

TEST_F(PlayersSave, ARoundThatCannotBeStored) {
  Build(GroupSpec{.doneBout = 1}, EntrantsSpec{.players = 4, .rounds = 1});
  Open();
  ASSERT_TRUE(db.ExecuteSql("CREATE TRIGGER no_round BEFORE UPDATE ON Rival WHEN NEW.score = 4 "
                            "BEGIN SELECT RAISE(ABORT, 'injected failure'); END"));
  player* p = ByNumber(3);
  p->name = "新名";
  p->CurRival->score = 4.0f;
  // Alone, the entrant's row is saved all the same.
  EXPECT_EQ(m.SavePlay(p, 0), 1);
  EXPECT_EQ(Query("SELECT name FROM achievement WHERE id=?", {p->id}).AsString(), "新名");

  // In a save of the whole group it fails the group: nothing is written.
  for (player* q = m.PlayerHead; q; q = q->next) q->summation = 12.5f;
  EXPECT_EQ(m.SaveAllPlay(0), 0);
  EXPECT_EQ(Count("SELECT count(*) FROM achievement WHERE summation=12.5"), 0);
}

TEST_F(PlayersSave, EmptyPhotoMarkedChangedIsWrittenEmpty) {
  Build(GroupSpec{}, EntrantsSpec{.players = 1, .photoBytes = 10});
  Open();
  player* p = ByNumber(1);
  p->photo.Clear();
  p->photo.bFlag = 1;
  ASSERT_EQ(m.SavePlay(p, 3), 1);
  const DbValue v = Query("SELECT photo FROM achievement WHERE id=?", {p->id});
  EXPECT_EQ(v.type(), DbValue::Blob);
  EXPECT_TRUE(v.AsBlob().empty());
}

TEST_F(PlayersSave, DeleteWithRenumbering) {
  Build(GroupSpec{}, EntrantsSpec{.players = 8});
  Open();
  const int id5 = ByNumber(5)->id;
  ASSERT_EQ(m.DelePlay(ByNumber(5), 1), 1);
  EXPECT_EQ(Numbers(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(m.PlayerSum, 7);
  EXPECT_EQ(m.PlayerTail, ByNumber(7));
  EXPECT_EQ(Count("SELECT count(*) FROM achievement WHERE id=?", {id5}), 0);
  EXPECT_EQ(Query("SELECT group_concat(number, ',') FROM (SELECT number FROM achievement ORDER BY number)")
                .AsString(),
            "1,2,3,4,5,6,7");
  EXPECT_EQ(ByNumber(7)->EntryOrder, 6);

  // An entrant the platform knows is only marked deleted and not loaded again.
  player* known = ByNumber(1);
  known->webLoginID = 77;
  const int knownId = known->id;
  ASSERT_EQ(m.DelePlay(known, 0), 1);
  EXPECT_EQ(Count("SELECT isDel FROM achievement WHERE id=?", {knownId}), -1);
  m.LoadPlayrs();
  EXPECT_EQ(m.PlayerSum, 6);
  EXPECT_EQ(m.PlayerHead->number, 2) << "without renumbering the rows keep their numbers";
}

TEST_F(PlayersSave, FailedDeleteChangesNothing) {
  Build(GroupSpec{}, EntrantsSpec{.players = 4});
  Open();
  ASSERT_TRUE(db.ExecuteSql("CREATE TRIGGER no_renumber BEFORE UPDATE OF number ON achievement "
                            "BEGIN SELECT RAISE(ABORT, 'injected failure'); END"));
  EXPECT_EQ(m.DelePlay(ByNumber(2), 1), 0);
  EXPECT_EQ(Numbers(), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(Count("SELECT count(*) FROM achievement"), 4);
}

TEST_F(PlayersSave, DeletingAMemberTakesItOutOfItsTeam) {
  GroupSpec g;
  g.ToopType = 1;
  Build(g, EntrantsSpec{.players = 4, .teams = 2, .teamRecords = true});
  Open();
  ASSERT_EQ(m.TroopSum, 2);
  player* gone = ByNumber(3);  // the second member of team 1
  ASSERT_EQ(m.DelePlay(gone, 1), 1);
  for (player* t = m.TroopHead; t; t = t->next)
    for (diskplaer* d = t->MemberHead; d; d = d->next) {
      ASSERT_NE(d->pPlayer, gone) << "no link may name the freed record";
      if (!d->next) {
        EXPECT_EQ(t->MemberTail, d);
      }
    }
  // The team's chain is walked by a whole save and by the next round.
  EXPECT_EQ(m.SaveAllPlay(0), 1);
  m.SetStirplayer(1, false);
  EXPECT_EQ(m.PlayerSum, 3);
}

TEST_F(PlayersSave, DeletingATeamRowKeptInThePlayerList) {
  // An individual group whose names were rewritten loads its team rows as
  // ordinary entrants of the player list.
  Build(GroupSpec{}, EntrantsSpec{.players = 3}, [](CDateBise& d, int gid) {
    return d.ExecuteSql("UPDATE [Group] SET datFormat=2 WHERE id=?", {gid}) &&
           d.ExecuteSql("UPDATE achievement SET iType=1 WHERE number=1");
  });
  Open();
  player* team = ByNumber(1);
  ASSERT_NE(team, nullptr);
  ASSERT_EQ(m.PlayerHead, team);
  ASSERT_EQ(m.DelePlay(team, 1), 1);
  EXPECT_EQ(Numbers(), (std::vector<int>{1, 2}));
  EXPECT_EQ(m.PlayerSum, 2);
  EXPECT_EQ(m.PlayerHead->prev, nullptr);
  EXPECT_EQ(Query("SELECT group_concat(number, ',') FROM (SELECT number FROM achievement ORDER BY number)")
                .AsString(),
            "1,2");
}

TEST_F(PlayersSave, FindPlayeNumberSkipsTheGivenRecord) {
  Build(GroupSpec{}, EntrantsSpec{.players = 3});
  Open();
  player* two = ByNumber(2);
  EXPECT_EQ(m.FindPlayeNumber(2, two->id), nullptr);
  EXPECT_EQ(m.FindPlayeNumber(2, 0), two);
  player* three = ByNumber(3);
  three->number = 2;
  EXPECT_EQ(m.FindPlayeNumber(2, two->id), three) << "the other holder of the number";
}

}  // namespace

// A store writes exactly the entrants' rows and round records a change
// moved, whether the take is made and compared in one part or, for a large
// group, in several side by side: afterwards the file holds what a save of
// the whole group writes.
class ChangedRows : public Competition, public ::testing::WithParamInterface<int> {
 protected:
  // Every row of a query, each value named.
  std::vector<std::string> Table(const char* sql) {
    std::vector<std::string> out;
    DbRecordset rs;
    EXPECT_TRUE(db.ExctSql(sql, {}, rs));
    for (bool ok = rs.MoveFirst(); ok && !rs.IsEOF(); ok = rs.MoveNext()) {
      std::string row;
      for (int i = 0; i < rs.FieldCount(); ++i) {
        const DbValue v = rs.Value(i);
        row += rs.FieldName(i) + "=" + (v.IsNull() ? std::string("NULL") : v.AsString()) + ";";
      }
      out.push_back(row);
    }
    return out;
  }
  // The field of the parameter's size, seven rounds planned and four done,
  // its rows as the program writes them (the fixture leaves some texts
  // null where a save writes them empty).
  void OpenSaved() {
    const int players = GetParam();
    Build(GroupSpec{.Bout = 7, .doneBout = 4},
          EntrantsSpec{.players = players, .teams = players / 8, .rounds = 5});
    Open();
    ASSERT_EQ(m.PlayerSum, players);
    ASSERT_EQ(m.SaveAllPlay(1), 1);
  }
};

TEST_P(ChangedRows, OnlyWhatMovedIsWrittenAndNothingIsMissed) {
  const int players = GetParam();
  ASSERT_NO_FATAL_FAILURE(OpenSaved());
  me::SavedRows rows;
  rows.Take(m);
  // Changes spread over the whole list, so that every part of the take
  // has some: places, a text, a real number, the subtotals' text, a
  // round's result and another's score.
  std::set<const player*> moved;
  int n = 0, roundsMoved = 0;
  for (player* p = m.PlayerHead; p; p = p->next, ++n) {
    if (n % 7 == 3) {
      p->compositor = static_cast<short>(p->compositor + 1);
      moved.insert(p);
    }
    if (n == players - 2) {
      p->name = "改过的名字";
      moved.insert(p);
    }
    if (n == players / 2) {
      p->Cumulative += 0.5f;
      moved.insert(p);
    }
    if (n == players / 3) {
      p->XhAssistant[1].vicSum = 3;
      moved.insert(p);
    }
    if (n == 5 || n == players - 5) {
      p->RivalHead->result = p->RivalHead->result == RESULT_WIN ? RESULT_LOSS : RESULT_WIN;
      p->CurRival->score += 1.0f;
      roundsMoved += 2;
    }
  }
  {
    CDbTransaction tx(db);
    ASSERT_EQ(rows.SaveChanged(m), 1);
    ASSERT_TRUE(tx.Commit());
  }
  EXPECT_EQ(rows.EntrantRowsWritten(), int(moved.size()));
  EXPECT_EQ(rows.RoundRowsWritten(), roundsMoved);
  const auto entrants = Table("SELECT * FROM achievement ORDER BY id");
  const auto rounds = Table("SELECT * FROM Rival ORDER BY id");
  ASSERT_EQ(m.SaveAllPlay(1), 1);
  EXPECT_EQ(entrants, Table("SELECT * FROM achievement ORDER BY id"));
  EXPECT_EQ(rounds, Table("SELECT * FROM Rival ORDER BY id"));
  EXPECT_EQ(Count("SELECT count(*) FROM achievement WHERE name='改过的名字'"), 1);
}

// A round record the file refuses, written after every entrant's row,
// fails the save: rolled back, the file holds what it held.
TEST_P(ChangedRows, ARefusedRoundRecordFailsTheWholeSave) {
  ASSERT_NO_FATAL_FAILURE(OpenSaved());
  me::SavedRows rows;
  rows.Take(m);
  // Places moved all over the list, rounds and entrants alike; the first
  // round record of the last entrant is refused.
  int n = 0;
  for (player* p = m.PlayerHead; p; p = p->next, ++n)
    if (n % 3 == 0) {
      p->compositor = static_cast<short>(p->compositor + 1);
      for (Rival* r = p->RivalHead; r; r = r->next) r->compositor += 1;
    }
  player* last = m.PlayerHead;
  while (last->next) last = last->next;
  last->RivalHead->compositor += 1;
  ASSERT_TRUE(db.ExecuteSql("CREATE TRIGGER refuse BEFORE UPDATE ON Rival WHEN old.id=" +
                            std::to_string(last->RivalHead->id) +
                            " BEGIN SELECT RAISE(ABORT, 'injected failure'); END"));
  const auto entrants = Table("SELECT * FROM achievement ORDER BY id");
  const auto rounds = Table("SELECT * FROM Rival ORDER BY id");
  {
    CDbTransaction tx(db);
    EXPECT_EQ(rows.SaveChanged(m), 0);
  }
  EXPECT_EQ(entrants, Table("SELECT * FROM achievement ORDER BY id"));
  EXPECT_EQ(rounds, Table("SELECT * FROM Rival ORDER BY id"));
}

// The places of some rounds stored ahead of the rest, as a correction
// stores each later round's as soon as it is ranked: every moved row is
// written once, a record with more than its place moved waits for the rest
// of the save, an entrant gone since the take is never touched, and the file
// ends as a whole save leaves it. A refused place fails the whole save.
TEST_P(ChangedRows, PlacesStoredAheadAreWrittenOnceWithTheRestAfter) {
  const int players = GetParam();
  ASSERT_NO_FATAL_FAILURE(OpenSaved());
  const std::string mark = pf::Format("upBout_%d", groupId);
  for (const bool ahead : {false, true})
  for (const bool refused : {false, true}) {
    SCOPED_TRACE(refused ? "a place refused" : "every place stored");
    SCOPED_TRACE(ahead ? "the entrants compared ahead" : "the entrants compared by the save");
    ASSERT_TRUE(m.SetWebTB(mark, 9));
    me::SavedRows rows;
    rows.Take(m);
    // Places of rounds 2 and 3 moved for every other entrant; one of them
    // has its round-2 points moved too.
    std::set<int> moved;  // round records' ids
    int n = 0, mixed = 0;
    for (player* p = m.PlayerHead; p; p = p->next, ++n) {
      // Every third entrant's own place moves too.
      if (n % 3 == 0) p->compositor += 1;
      if (n % 2 == 0)
        for (Rival* r = p->RivalHead; r; r = r->next)
          if (r->Bout == 2 || r->Bout == 3) {
            r->compositor += 1;
            moved.insert(r->id);
            if (n == 4 && r->Bout == 2) {
              r->integral += 1.0f;
              mixed = r->id;
            }
          }
    }
    // Gone since the take: the third entrant of the list, moved places and
    // all (its rows go with it, the entrants after it are numbered anew).
    player* gone = m.PlayerHead->next->next;
    for (Rival* r = gone->RivalHead; r; r = r->next) moved.erase(r->id);
    ASSERT_EQ(m.DelePlay(gone, 1), 1);
    int refusedId = 0;
    if (refused) {
      for (player* p = m.PlayerHead; p && !refusedId; p = p->next)
        if (p->next == nullptr)
          for (Rival* r = p->RivalHead; r; r = r->next)
            if (moved.count(r->id) && r->Bout == 3) refusedId = r->id;
      if (!refusedId) refusedId = *moved.rbegin();
      ASSERT_TRUE(db.ExecuteSql("CREATE TRIGGER refuse BEFORE UPDATE ON Rival WHEN old.id=" +
                                std::to_string(refusedId) + " BEGIN SELECT RAISE(ABORT, 'injected failure'); END"));
    }
    const auto entrantsBefore = Table("SELECT * FROM achievement ORDER BY id");
    const auto roundsBefore = Table("SELECT * FROM Rival ORDER BY id");
    std::map<sqlite3_int64, int> updates;
    sqlite3_update_hook(
        db.pConn->Handle(),
        [](void* to, int op, const char*, const char* table, sqlite3_int64 row) {
          if (op == SQLITE_UPDATE && std::string(table) == "Rival") ++(*static_cast<std::map<sqlite3_int64, int>*>(to))[row];
        },
        &updates);
    bool stored;
    {
      CDbTransaction tx(db);
      stored = rows.StorePlaces(m, 0) == 1;
      if (ahead) rows.CompareEntrants(m);
      stored = stored && rows.StorePlaces(m, 3) == 1 && rows.StorePlaces(m, 2) == 1 && rows.SaveChanged(m) == 1 &&
               tx.Commit();
    }
    sqlite3_update_hook(db.pConn->Handle(), nullptr, nullptr);
    if (refused) {
      EXPECT_FALSE(stored);
      EXPECT_EQ(m.GetWebTB(mark), 9) << "the republish mark goes with its rows";
      EXPECT_EQ(entrantsBefore, Table("SELECT * FROM achievement ORDER BY id"));
      EXPECT_EQ(roundsBefore, Table("SELECT * FROM Rival ORDER BY id"));
      ASSERT_TRUE(db.ExecuteSql("DROP TRIGGER refuse"));
      // Memory holds the change: the next save writes it.
      ASSERT_EQ(m.SaveAllPlay(1), 1);
      continue;
    }
    ASSERT_TRUE(stored);
    // Round 3 stored first, then round 2: the mark is the lowest of them.
    EXPECT_EQ(m.GetWebTB(mark), 2);
    std::set<int> written;
    int twice = 0;
    for (const auto& [id, times] : updates) {
      written.insert(static_cast<int>(id));
      if (times > 1) ++twice;
    }
    EXPECT_EQ(written, moved);
    EXPECT_EQ(twice, 0) << "a record written ahead is not written again";
    EXPECT_GT(mixed, 0);
    EXPECT_EQ(rows.RoundRowsWritten(), int(moved.size()));
    EXPECT_GE(rows.EntrantRowsWritten(), (players - 1) / 3);
    const auto entrants = Table("SELECT * FROM achievement ORDER BY id");
    const auto rounds = Table("SELECT * FROM Rival ORDER BY id");
    ASSERT_EQ(m.SaveAllPlay(1), 1);
    EXPECT_EQ(entrants, Table("SELECT * FROM achievement ORDER BY id"));
    EXPECT_EQ(rounds, Table("SELECT * FROM Rival ORDER BY id"));
  }
}

// The entrants compared ahead of the save (while places are stored) are
// written by it as a save that compares them itself writes them: only the
// rows that moved, and each with the values it holds.
TEST_P(ChangedRows, EntrantsComparedAheadAreWrittenAsTheSaveFindsThem) {
  ASSERT_NO_FATAL_FAILURE(OpenSaved());
  for (const bool ahead : {false, true}) {
    SCOPED_TRACE(ahead ? "compared ahead" : "compared by the save");
    me::SavedRows rows;
    rows.Take(m);
    int n = 0, moved = 0;
    for (player* p = m.PlayerHead; p; p = p->next, ++n)
      if (n % 7 == 3) {
        p->compositor += ahead ? 2 : 1;
        p->summation += 0.5f;
        ++moved;
      }
    {
      CDbTransaction tx(db);
      if (ahead) rows.CompareEntrants(m);
      ASSERT_EQ(rows.SaveChanged(m), 1);
      ASSERT_TRUE(tx.Commit());
    }
    EXPECT_EQ(rows.EntrantRowsWritten(), moved);
    EXPECT_EQ(rows.RoundRowsWritten(), 0);
    const auto entrants = Table("SELECT * FROM achievement ORDER BY id");
    ASSERT_EQ(m.SaveAllPlay(1), 1);
    EXPECT_EQ(entrants, Table("SELECT * FROM achievement ORDER BY id"));
  }
}

INSTANTIATE_TEST_SUITE_P(OneAndManyParts, ChangedRows, ::testing::Values(40, 1500));
