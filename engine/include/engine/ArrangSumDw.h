#pragma once
// CArrangSumDw: the points-system pairer for every round after the first.
// It builds score groups from the points before the round, takes them one
// at a time into a window from the top down, searches a pairing of the
// window with one of three methods (adjacent, first against last, top half
// against bottom half), and moves entrants on to the next score group
// (floats) when a window cannot be closed: it reopens tables made earlier,
// borrows the next score group, merges a small bottom remainder into the
// last table made, and when the bottom still cannot be closed it turns round
// and works up from the bottom, with a final pass that reopens the tables
// made bottom-up. A window that nothing closes any more is paired by a
// bounded search that avoids repeat meetings and second byes. It then
// orders the tables, rebalances floats and writes table number, side, bye
// kind and float mark into every entrant's current round record.
//
// The run never fails: an abort (bStop) makes every search succeed at once,
// and every entrant is still seated. The caller saves the records.
#include <memory>
#include <string>
#include <vector>

#include "engine/Pairing.h"
#include "matchedit/levels.h"
#include "matchedit/player.h"
#include "matchedit/records.h"
#include "matchedit/rounds.h"

class SUM_API CArrangSumDw : public CArrangedPairer {
 public:
  // Bits of the entrant order.
  enum SortBits {
    kFewerUp = 0x01,
    kBalanceHigh = 0x02,
    kBalanceLow = 0x04,
    kLowScore = 0x08,
    kReverse = 0x10,
    kNoScore = 0x20,
    kMoreDown = 0x40,
  };
  // Windows larger than this are paired greedily and searched only in part.
  static constexpr int kWindowCut = 10;

  CArrangSumDw(player* list, BoutParameter* round, fGroup* group, rating_ini* ratings,
               CListEx<Prefabricate*>* presets, CTextProgressCtrl* progress);
  ~CArrangSumDw() override;
  CArrangSumDw(const CArrangSumDw&) = delete;
  CArrangSumDw& operator=(const CArrangSumDw&) = delete;

  void ThreadAnimation() override;
  bool ShowsAbortHint() const override { return true; }

  BoutParameter* pBout = nullptr;
  fGroup* pGroup = nullptr;
  int sortFlags = 0;
  rating_ini* pRating = nullptr;  // kept, not used
  unsigned char bFromBottom = 0;
  unsigned char bFinalPass = 0;
  unsigned char mergeStage = 0;
  player* pPlayers = nullptr;
  CListEx<Prefabricate*>* pPreset = nullptr;
  int splitCount = 0;   // times tables were reopened
  int borrowCount = 0;  // times a further score group joined a window
  int endDisk = 0;
  long compared = 0;    // orders checked by the window searches
  long greedyTests = 0;  // pair tests of the greedy passes
  // Window entrants of the greedy passes run again after a reopening, each
  // of which sorts and walks its window: part of the round's work.
  long retryEntrants = 0;
  long reopenWork = 0;  // work of the searches of windows that reopened tables
  long longestSearch = 0;  // pair tests of the longest single window search
  int searchesSkipped = 0;  // window searches not run: the round's budget was spent
  // Failing windows that could not reopen tables because the round's caps
  // on reopening were spent: a net that the windows' own rules keep sound
  // fields from reaching.
  int reopenCapped = 0;
  // The work one round may spend, counted in pairs and orders the window
  // searches checked, pair tests of the greedy passes and the window
  // entrants of the passes run again after a reopening: this many per
  // entrant, and never less than the floor. Past it a window is not
  // searched and goes on as when no order passes (reopened, borrowed, at
  // last paired by the bounded search that avoids repeats), and a greedy
  // pass no longer starts again from its set-aside entrants.
  static constexpr long kSearchPerEntrant = 1000;
  static constexpr long kSearchFloor = 4000000;
  // Above 0 it replaces the budget; a member so that tests can spend it at
  // once.
  static long searchBudget;
  // Above 0 it replaces the round's cap on the pair tests after which the
  // greedy passes of the adjacent and first-against-last methods no longer
  // start again from their set-aside entrants; a member so that tests can
  // spend it at once.
  static long restartBudget;
  // The greedy passes run again after a reopening, each with one more first
  // pair excluded, stop past this many window entrants per entrant of the
  // round (never fewer than the floor).
  static constexpr long kRetryEntrantsPerEntrant = 32;
  static constexpr long kRetryFloor = 20000;
  // Above 0 it replaces that cap; a member so that tests can spend it at
  // once.
  static long retryBudget;
  // The searches of windows that reopened tables may spend this much work
  // per entrant in a round (never less than the floor) before a failing
  // window stops reopening; above 0, `reopenBudget` replaces it (tests).
  static constexpr long kReopenWorkPerEntrant = 100;
  static constexpr long kReopenWorkFloor = 200000;
  static long reopenBudget;
  // A greedy pass over a group of at least this many entrants that keeps
  // choosing partners takes them from orders of the group sorted once
  // instead of walking the group for every table; a member so that tests
  // can compare both ways.
  static size_t greedyIndexFrom;
  // The short cuts of large fields, all giving the pairing the plain way
  // gives: greedy passes take partners from sorted orders (above), put
  // set-aside entrants back into an ordered group by merging instead of
  // sorting it again, and take the order of the entrants they start again
  // from out of the one they sorted last where no two entrants stand alike
  // in it; a window whose colour count must rise is first searched at the
  // last count before the colour check gives way, skipping the counts on
  // the way when none passes there; the exchange search of the
  // first-against-last and halves methods searches no same-side limit below
  // the same-side tables its window's leanings force; and the bottom-up
  // tables are sorted into their ordered list by placing only the new ones.
  // A member so that tests can compare with the plain way.
  static bool shortCuts;
  std::string strIndividual;
  // The group's colour-balance-only setting as this run uses it: the
  // constructor switches it off for events other than type 1 without
  // touching the group record.
  bool xhBalance = false;

  // The allowed number of same-side tables of a window (never below 0).
  static int AllowedConflicts(int bout, int tables, int neutral, int weakPos, int weakNeg, int strongPos,
                              int strongNeg);

  // The permutation search of a window, exposed for the test that compares
  // the pruned walk with the plain enumeration. Orders are permutations of
  // the window positions 0..n-1 in lexicographic order; with an even n only
  // every second one is checked (the one whose last two positions
  // descend). An order passes when its pairs 0..tables-1 pass.
  struct PermCheck {
    virtual ~PermCheck() = default;
    // Pair k of `order`: positions 2k and 2k+1, or 2k alone when
    // `order.size()` is 2k+1 (the bye). All earlier pairs passed;
    // `conflicts` is the count of same-side pairs so far and is updated.
    virtual bool Pair(const std::vector<int>& order, int k, int& conflicts) = 0;
    // A complete order whose pairs all passed: the last word on it.
    virtual bool Complete(const std::vector<int>& order) { return true; }
    // Whether Complete reads the pairs made (each as an unordered pair), not
    // only that they passed.
    virtual bool TablesMatter() const { return false; }
  };
  // What becomes of a window of more than kWindowCut entrants once the
  // greedy pass has made `greedyTables` of its tables without closing it.
  enum class LargeWindow {
    kFail,              // nothing to build on after a reopening
    kKeepGreedyTables,  // the greedy tables alone; the rest waits
    kSearchFirstTen,    // the first kWindowCut entrants are searched
  };
  static LargeWindow LargeWindowRule(int greedyTables, bool reopened);

  static std::vector<int> PermPlain(int n, int tables, bool byeHere, PermCheck& c, long& visited);
  static std::vector<int> PermPruned(int n, int tables, bool byeHere, PermCheck& c, long& visited,
                                     const std::atomic<unsigned char>* stop = nullptr);

 private:
  struct Pass;
  friend struct Pass;
};
