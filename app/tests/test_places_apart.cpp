// A correction of an earlier round on the points-system round view stores
// the places of every later round: taken side by side, the file holds in
// every column of every entrant row and round record what the rounds taken
// one after another store, for the group's ranking methods and rules for
// unplayed rounds, with the corrected round on show or the latest one.
#include <gtest/gtest.h>

#include <QTabBar>
#include <map>
#include <string>
#include <vector>

#include "bars_support.h"
#include "bout_sele_view.h"
#include "datastore/DateBise.h"
#include "matchedit/MainDataSever.h"
#include "platform/format.h"
#include "stored_rows.h"

namespace {

using bars::Settle;

using md::StoredOf;
using md::StoredRows;

struct Ranking {
  const char* codes;
  BYTE fide = 0;      // opponents' points of unplayed rounds
  BYTE decrType = 0;  // the round-by-round decrement's basis
  bool bySex = false;
};

class PlacesApartTest : public bars::BarsTest {
 protected:
  // A group of 41 (a bye each round) with six rounds played, round 6 in
  // progress with its results; `shown` on show, a game of round 2 turned
  // round and stored, the rounds taken side by side or one after another.
  // The file's rows after the store, and before it.
  std::pair<StoredRows, StoredRows> Corrected(const Ranking& r, int shown, bool apart, int file) {
    const std::string path = pf::JoinPath(dat, "apart" + std::to_string(file) + (apart ? "a" : "b") + ".kvex");
    EXPECT_TRUE(bars::MakePointsFile(path, 41, 6, 9));
    CDateBise db;
    EXPECT_EQ(db.OpenMDB(path), 1);
    CMainDataSever dm;
    dm.SetDateBise(&db);
    StoredRows before, after;
    {
      CBoutSeleView v;
      v.SetDataManager(&dm);
      v.OnInitialUpdate();
      fGroup* g = dm.pSysParameter->pCurGroup;
      g->bPtf = 1;
      g->sPtfFormat = r.codes;
      g->fide = r.fide;
      g->bDecrType = r.decrType;
      g->bSex = r.bySex;
      int i = 0;
      for (player* p = dm.PlayerHead; p; p = p->next) p->sex = ++i % 3 ? 1 : 0;
      TakeRoundsSideBySide(apart);
      v.Tabs()->setCurrentIndex(shown - 1);
      Settle(5);
      EXPECT_EQ(dm.CurBout, shown);
      // The places of every round as this ranking gives them first.
      v.StoreStandings(1);
      before = StoredOf(db, g->id, false);
      // The first table of round 2 with a winner.
      int seat = 0;
      for (player* p = dm.PlayerHead; p && !seat; p = p->next)
        if (const Rival* x = p->FindRival(2); x && x->Seat > 0 && x->rival == 0 && x->result == RESULT_WIN)
          seat = x->Seat;
      EXPECT_GT(seat, 0);
      EXPECT_TRUE(v.StoreResults([&] {
        for (player* p = dm.PlayerHead; p; p = p->next) {
          Rival* x = p->FindRival(2);
          if (!x || x->Seat != seat) continue;
          const bool won = x->result == RESULT_WIN;
          x->result = won ? RESULT_LOSS : RESULT_WIN;
          x->score = x->result == RESULT_WIN ? g->victory : x->result == RESULT_LOSS ? g->fail : x->score;
        }
        v.StoreStandings(2);
      }));
      after = StoredOf(db, g->id, false);
      TakeRoundsSideBySide(true);
    }
    dm.Deldata();
    db.CloseMDB(true);
    return {after, before};
  }
};

TEST_F(PlacesApartTest, ACorrectionStoresWhatTheRoundsTakenOneAfterAnotherStore) {
  const std::vector<Ranking> rankings = {
      {"1;"}, {"1;", 2}, {"2;19;", 1}, {"7;3;9;"}, {"5;17;"}, {"20;28;", 2, 0, true}, {"21;", 0, 1}, {"21;", 0, 2},
      {"26;"},
  };
  int file = 0;
  for (const Ranking& r : rankings)
    for (int shown : {2, 6}) {
      SCOPED_TRACE(pf::Format("codes %s unplayed %d decrement %d shown %d", r.codes, r.fide, r.decrType, shown));
      ++file;
      const auto [apart, apartBefore] = Corrected(r, shown, true, file);
      const auto [inTurn, inTurnBefore] = Corrected(r, shown, false, file);
      ASSERT_FALSE(apart.empty());
      EXPECT_EQ(apartBefore, inTurnBefore);
      ASSERT_EQ(apart.size(), inTurn.size());
      EXPECT_EQ(md::DifferingRows(inTurn, apart), 0);
      // The correction moved places of the later rounds.
      EXPECT_GT(md::MovedRoundRecords(inTurnBefore, inTurn), 4);
    }
}

}  // namespace
