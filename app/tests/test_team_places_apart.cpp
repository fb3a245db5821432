// A correction of an earlier round of a team match on the round view of the
// fixed-schedule systems stores the places of every later round: taken side
// by side, the file holds in every column of every team, member and round
// record what the rounds taken one after another store, for the members'
// ranking methods; a small field is taken one round after another.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bars_support.h"
#include "bout_sele_view.h"
#include "cycle_bout_view.h"
#include "datastore/DateBise.h"
#include "engine/ScoreSum.h"
#include "matchedit/MainDataSever.h"
#include "platform/format.h"
#include "platform/parallel.h"
#include "stored_rows.h"

namespace {

using md::StoredOf;
using md::StoredRows;

struct Case {
  int members;
  const char* memberCodes;  // the members' tie-breaks; empty: none
  const char* teamCodes;    // the teams' tie-breaks; empty: none
};

class TeamPlacesApartTest : public bars::BarsTest {
 protected:
  // A team match of `c.members` members in teams of eight, 7 rounds with
  // results, 6 closed and round 7 current; round 3 on show, a game of it
  // turned round and stored, the later rounds taken side by side or one
  // after another.
  // The file's rows after the store, and before it.
  std::pair<StoredRows, StoredRows> Corrected(const Case& c, const std::string& built, bool apart) {
    const std::string path = built + (apart ? "a" : "b");
    std::filesystem::copy_file(built, path, std::filesystem::copy_options::overwrite_existing);
    CDateBise db;
    EXPECT_EQ(db.OpenMDB(path), 1);
    CMainDataSever dm;
    dm.SetDateBise(&db);
    StoredRows before, after;
    {
      CCycleBoutSeleBiew v;
      v.SetDataManager(&dm);
      v.Hooks().saveAll = [&dm](int mode) { return dm.SaveAllPlay(static_cast<unsigned char>(mode)) == 1; };
      v.OnInitialUpdate();
      fGroup* g = dm.pSysParameter->pCurGroup;
      g->bPtf1 = *c.memberCodes != 0;
      g->sPtfFormat1 = c.memberCodes;
      g->bPtf = *c.teamCodes != 0;
      g->sPtfFormat = c.teamCodes;
      TakeRoundsSideBySide(apart);
      for (int guard = 0; guard < 10 && v.ShownRound() > 3; ++guard) v.OnPrevRound();
      EXPECT_EQ(v.ShownRound(), 3);
      EXPECT_EQ(dm.CurBout, 3);
      // The places of every round as this ranking gives them, taken in
      // turn on both files.
      TakeRoundsSideBySide(false);
      v.OnResultsChanged();
      TakeRoundsSideBySide(apart);
      before = StoredOf(db, g->id, false);
      // The first table of round 3 with a winner.
      int seat = 0;
      for (player* p = dm.PlayerHead; p && !seat; p = p->next)
        if (const Rival* x = p->FindRival(3); x && x->Seat > 0 && x->rival == 0 && x->result == RESULT_WIN)
          seat = x->Seat;
      EXPECT_GT(seat, 0);
      for (player* p = dm.PlayerHead; p; p = p->next) {
        Rival* x = p->FindRival(3);
        if (!x || x->Seat != seat) continue;
        const bool won = x->result == RESULT_WIN;
        x->result = won ? RESULT_LOSS : RESULT_WIN;
        x->score = won ? g->fail : g->victory;
      }
      v.OnResultsChanged();
      after = StoredOf(db, g->id, false);
      if (apart) {
        // The rounds were taken side by side indeed, but in a small field.
        dm.SetStirplayer(dm.CurBout, false);
        EXPECT_EQ(CScoreSum::PlacesOfTeamRounds(dm.TroopHead, dm.PlayerHead, 3, 6, g, dm.DpFormHead),
                  c.members >= 500);
      }
      TakeRoundsSideBySide(true);
    }
    dm.Deldata();
    db.CloseMDB(true);
    return {after, before};
  }
};

TEST_F(TeamPlacesApartTest, ACorrectionStoresWhatTheRoundsTakenOneAfterAnotherStore) {
  const std::vector<Case> cases = {
      {520, "", ""}, {520, "7;3;9;", "1;2;"}, {520, "5;17;", "11;"}, {80, "1;", "7;"},
  };
  // Every part on this thread: the kept workers would outlive the tests
  // (the rounds on several threads are the engine's tests' to check).
  pf::SetMaxParts(1);
  int file = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(pf::Format("members %d codes %s / %s", c.members, c.memberCodes, c.teamCodes));
    me::fixture::GroupSpec g;
    g.BpType = 5;
    g.ToopType = 1;
    g.Bout = 7;
    g.doneBout = 6;
    me::fixture::EntrantsSpec e;
    e.players = c.members;
    e.teams = c.members / 8;
    e.teamRecords = true;
    e.rounds = 7;
    const std::string built = pf::JoinPath(dat, "teamapart" + std::to_string(++file) + ".kvex");
    ASSERT_TRUE(bars::MakeGroupFile(built, g, e));
    const auto [apart, apartBefore] = Corrected(c, built, true);
    const auto [inTurn, inTurnBefore] = Corrected(c, built, false);
    ASSERT_FALSE(apart.empty());
    EXPECT_EQ(apartBefore, inTurnBefore);
    ASSERT_EQ(apart.size(), inTurn.size());
    EXPECT_EQ(md::DifferingRows(inTurn, apart), 0);
    // The correction moved places of the later rounds.
    EXPECT_GT(md::MovedRoundRecords(inTurnBefore, inTurn), 4);
  }
  pf::SetMaxParts(0);
}

}  // namespace
