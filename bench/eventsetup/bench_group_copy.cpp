// Importing a group of 2,000 entrants with 9 rounds played from another
// competition file: its rows, entrants and rounds in one transaction; and the
// same group published, with clock presets, 40 boards, report options and a
// referee record for each of its 1,000 tables in every round.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_support.h"
#include "datastore/DateBise.h"
#include "eventsetup/GroupCopy.h"
#include "matchedit/fixture.h"
#include "matchedit/records.h"
#include "matchedit/rounds.h"

namespace {

// The three lists hold raw pointers, so their objects are deleted first, while the group that
// holds the lists still exists. A null group is accepted and nothing happens.
void FreeGroup(fGroup* g) {
  if (!g) return;
  for (BoutUpPoints* u : g->UpPointsList) delete u;
  for (BoutMess* m : g->MessList) delete m;
  for (Chessclock_sd_Basics* c : g->Match.ClockList) delete c;
  delete g;
}

// Rows shaped as the group editor, the board link, the report dialogs and
// the referee terminals store them.
bool AddSideRows(CDateBise& db, int groupId) {
  // One parameter set serves each statement that has a single placeholder for the group id; the
  // others run without parameters.
  const DbParams g{groupId};
  // The && chain stops at the first statement that fails, and its order matters. The clock presets
  // are linked to the group while Chessclock_sd holds only the first three rows; the 40 board
  // clocks come later. Board b then takes clock b.id+3, so with ids counted from 1, board 1 gets
  // clock 4 and board 40 gets clock 43. The 77 set here is the same number the arrange rows carry
  // in their Group column: 1,000 tables times 9 rounds, 9,000 rows.
  return db.ExecuteSql("UPDATE GroupParameter SET event_group_id=77 WHERE [Group]=?", g) &&
         db.ExecuteSql("INSERT INTO Chessclock_sd([type],[time_left],[steps],[sec],[count]) VALUES (3,3600,40,30,3),"
                       "(3,3600,40,30,3),(1,1800,0,30,1)") &&
         db.ExecuteSql("INSERT INTO Chessclock_Group([Group_id],[interval],[order],[Chessclock_sd]) SELECT ?, "
                       "id, id=2, id FROM Chessclock_sd",
                       g) &&
         db.ExecuteSql("WITH RECURSIVE k(n) AS (SELECT 1 UNION ALL SELECT n+1 FROM k WHERE n<40) INSERT INTO "
                       "Echessboard([type],[device_id],[dev_IP],[Group],[seat_num],[seat_num1],[dateTime]) SELECT 1, "
                       "'B'||n, '10.0.0.'||n, ?, n, 0, '2026-12-24 09:00:00' FROM k",
                       g) &&
         db.ExecuteSql("INSERT INTO Chessclock_sd([type],[time_left],[steps],[sec],[count]) SELECT 3,3600,40,30,3 "
                       "FROM Echessboard") &&
         db.ExecuteSql("INSERT INTO Chessclock_Echessboard([Echessboard_id],[interval],[order],[Chessclock_sd]) "
                       "SELECT b.id, 1, 0, b.id+3 FROM Echessboard b") &&
         db.ExecuteSql("WITH RECURSIVE k(n) AS (SELECT 1 UNION ALL SELECT n+1 FROM k WHERE n<20) INSERT INTO "
                       "ReportPam([Group],[name],[pName],[pValue]) SELECT ?, 'ReportBout', 'opt'||n, n FROM k",
                       g) &&
         db.ExecuteSql("WITH RECURSIVE t(n) AS (SELECT 1 UNION ALL SELECT n+1 FROM t WHERE n<1000), r(b) AS (SELECT "
                       "1 UNION ALL SELECT b+1 FROM r WHERE b<9) INSERT INTO arrange([Group],[Bout],[Seat],[Seat1],"
                       "[p1],[p2],[result],[Referee],[tel],[update],[device_id],[chess_id],[exchange]) SELECT 77, b, "
                       "n, 0, 1, 0, 1, '裁判', '139', '2026-12-24 10:00:00', '', 'c'||n, 0 FROM t, r") &&
         db.ExecuteSql("INSERT INTO RefereeImag([ArrangeId],[isDel],[sWebpath]) SELECT id, 0, 'https://img/'||id "
                       "FROM arrange WHERE Bout=9") &&
         db.ExecuteSql("INSERT INTO ChessRecognition([ArrangeId],[sWebpath],[sgf],[goMatrix],[goCount]) SELECT id, "
                       "'https://img/b'||id, '(;GM[1])', '0,1', '黑胜' FROM arrange WHERE Bout=9 AND Seat<=100");
}

void BM_CopyGroup(benchmark::State& state) {
  const bool side = state.range(0) != 0;
  const std::string dir = ScratchDir();
  CDateBise source;
  me::fixture::Spec spec;
  me::fixture::GroupSpec g;
  g.Bout = 9;
  g.doneBout = 8;
  spec.groupList = {g};
  // An empty result from AddEntrants makes the callback return false, and the side rows are then
  // not attempted. They are added only after the entrants, and only when the argument is 1.
  spec.perGroup = [side](CDateBise& db, int, int groupId) {
    me::fixture::EntrantsSpec e;
    e.players = 2000;
    e.rounds = 9;
    return !me::fixture::AddEntrants(db, groupId, e).empty() && (!side || AddSideRows(db, groupId));
  };
  // The source is built once, before the timed loop, and every iteration copies from it. The
  // UPDATE needs no WHERE because the spec lists a single group.
  if (!me::fixture::BuildCompetition(source, dir + "/copy-source.kvex", spec) ||
      !source.ExecuteSql("UPDATE [Group] SET datFormat=1")) {
    state.SkipWithError("fixture");
    return;
  }
  DbValue id;
  source.QueryValue("SELECT id FROM [Group]", {}, id);
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    CDateBise target;
    me::fixture::Spec empty;
    // The counter gives each iteration its own target file, so no copy lands in a competition
    // already filled by the one before.
    const bool ok = me::fixture::BuildCompetition(target, dir + "/copy-target" + std::to_string(n++) + ".kvex", empty);
    state.ResumeTiming();
    if (!ok) {
      state.SkipWithError("target");
      return;
    }
    CGroupCopy copy(source, target);
    fGroup* made = copy.CopyGroup(id.AsInt());
    if (!made) {
      state.SkipWithError("copy failed");
      return;
    }
    benchmark::DoNotOptimize(made);
    state.PauseTiming();
    FreeGroup(made);
    // Closed here while the timer is paused; the locals themselves are destroyed at the end of the
    // loop body, after timing has resumed.
    target.CloseMDB(true);
    state.ResumeTiming();
  }
}
// Argument 0 copies entrants and rounds alone, 1 adds the side rows. Three fixed iterations give
// the targets the numbers 0 to 2.
BENCHMARK(BM_CopyGroup)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
