// The match creation's engines: round robin, knockout, the fixed team
// schedule, Howell movements and both ways of numbering, each the engine
// library's own.
#include "library_engines.h"

#include "engine/ArrangSumDw.h"
#include "engine/ArrangedCycle.h"
#include "engine/ArrangedSUM.h"
#include "engine/ArrangedSumJf.h"
#include "engine/ArrangedEliminate.h"
#include "engine/ArrangedHowell.h"
#include "engine/ArrangedTournament.h"
#include "engine/CodeSum.h"
#include "engine/SdCode.h"
#include "matchedit/MainDataSever.h"

namespace {

// Engines whose work spans several rounds live in members, while the knockout and numbering
// engines are made afresh for each call. The tournament and Howell round calls return false until
// their prepare call has created the engine.
class LibraryEngines : public MatchEngines {
 public:
  ~LibraryEngines() override { CycleEnd(); }

  // Each round robin round is laid out from the previous one, which the
  // engine keeps until the schedule ends.
  bool HasCycle() const override { return true; }
  bool CycleRound(player* list, int round, int byeLast) override {
    // Round 1 opens a new schedule, so desks left over from an unfinished one are dropped and the
    // engine gets a null previous round.
    if (round == 1) CycleEnd();
    CArrangedCycle::tdesks* next = cycle_.PardonArrang(list, previous_, round, 1, byeLast);
    // On failure `previous_` still holds the round before, which a later CycleEnd releases.
    if (!next) return false;
    // The old desks go only after the new round is laid out, because they are its input: round 3
    // is built from round 2, then round 2 is released.
    CArrangedCycle::DelehDesk(previous_);
    previous_ = next;
    return true;
  }
  void CycleEnd() override {
    CArrangedCycle::DelehDesk(previous_);
    // Cleared so that the destructor or the next round 1 does not release the same desks twice.
    previous_ = nullptr;
  }

  bool HasEliminate() const override { return true; }
  bool Eliminate(player* list) override { return CArrangedEliminate().PardonArrang(list) != 0; }

  // The schedule object lives across the rounds: its built-in rotation
  // remembers which teams have met.
  bool HasTournament() const override { return true; }
  bool TournamentPrepare(player* list, std::string& sTrxh, int& rounds) override {
    // A fresh object for each schedule, so the meetings remembered from an earlier one do not
    // carry over.
    tournament_ = std::make_unique<CArrangedTournament>(list);
    if (!tournament_->PardonArrang(sTrxh)) return false;
    // Written only on success; after a refusal the caller's `rounds` is as it was.
    rounds = tournament_->nRounds;
    return true;
  }
  bool TournamentRound(int round) override { return tournament_ && tournament_->Start(round); }

  bool HasHowell() const override { return true; }
  int HowellPrepare(player* teams, int dealing, std::string& sTrxh) override {
    howell_ = std::make_unique<CArrangedHowell>(teams);
    return howell_->PardonArrang(dealing, sTrxh);
  }
  bool HowellRound(int round) override { return howell_ && howell_->lookupStart(round); }

  // The individual roster numbers its players; no teams are formed.
  bool HasComputerDraw() const override { return true; }
  int ComputerDraw(player* list, int curBout, int bpType, int toopType) override {
    CCodeSum code;
    const int done = code.PardonCode(list, curBout, static_cast<short>(bpType), static_cast<short>(toopType), nullptr);
    // The engine's list is released here explicitly, after the result has been taken.
    if (code.pCodeHead) code.delePlarGroup();
    return done;
  }
  int ComputerDrawTeams(player* teams, int curBout, int bpType, int toopType, player* players,
                        std::vector<player*>& order, int& mode) override {
    CCodeSum code;
    const int done = code.PardonCode(teams, curBout, static_cast<short>(bpType), static_cast<short>(toopType), players);
    mode = code.CodeMethod;
    // `order` is emptied first and then follows the engine's list from its head, so it stays empty
    // when there is no list. The walk must come before delePlarGroup, which releases that list.
    order.clear();
    for (Codeplayer* c = code.pCodeHead; c; c = c->next) order.push_back(c->pPlayer);
    if (code.pCodeHead) code.delePlarGroup();
    return done;
  }
  bool HasQuickNumbering() const override { return true; }
  int QuickNumbering(player* list) override { return CSdCode().PardonCode(list); }

 private:
  CArrangedCycle cycle_;
  // The desks of the last round laid out, owned by this object; null before the first round and
  // after CycleEnd.
  CArrangedCycle::tdesks* previous_ = nullptr;
  std::unique_ptr<CArrangedTournament> tournament_;
  std::unique_ptr<CArrangedHowell> howell_;
};

}  // namespace

std::unique_ptr<MatchEngines> CreateLibraryEngines() { return std::make_unique<LibraryEngines>(); }

// ---- the points-system pairers of the round panel ----

PointsPairers::~PointsPairers() = default;

namespace {
PairEnd EndOf(const CArrangedPairer& p) { return {p.Ended(), p.RepeatsLeft(), p.SecondByesLeft()}; }
}  // namespace

// The pairer lives only for this call, so its end state is copied into `last_` before it goes. The
// answer comes from Stopped() after the run, while PairOld returns what CreateDisk itself gives.
bool PointsPairers::PairNew(const PointsPairing& a) {
  CArrangSumDw pairer(a.list, &a.dm->BoutPam, a.group, a.dm->RatingHead, a.presets, &a.dm->ProgressCtrl);
  pairer.CreateDisk();
  last_ = EndOf(pairer);
  return pairer.Stopped();
}

bool PointsPairers::PairOld(const PointsPairing& a) {
  CArrangedSumJf pairer(a.list, &a.dm->BoutPam, a.group, a.dm->RatingHead, a.presets, &a.dm->ProgressCtrl);
  const bool done = pairer.CreateDisk();
  last_ = EndOf(pairer);
  return done;
}

// Passes the group's and the round's settings one by one instead of handing over the whole
// records, and leaves `last_` untouched. Only a result of exactly 1 counts as success.
bool PointsPairers::PairFirst(const PointsPairing& a) {
  const fGroup* g = a.group;
  const BoutParameter& b = a.dm->BoutPam;
  CArrangedSUM pairer(g->bNullDn, g->bOnly, a.dm->RatingHead);
  pairer.pProgress = &a.dm->ProgressCtrl;
  return pairer.PardonArrang(a.list, a.dm->DiskSides, a.round, b.evite, b.move, b.order, b.priority, b.tcNull,
                             g->bTowXh, g->Bout, g->bArrangeLj != 0, g->bArrangeLy, g->Match.xhBalance) == 1;
}

namespace {
// The static inside the function is created on first use, and returning a reference lets the
// setter and the getter work on the same pointer.
std::unique_ptr<PointsPairers>& pointsPairers() {
  static std::unique_ptr<PointsPairers> p;
  return p;
}
}  // namespace

// The pairers held before are destroyed here, so a reference taken earlier from GetPointsPairers
// must not be used afterwards. Passing null makes the next GetPointsPairers create the default
// ones.
void SetPointsPairers(std::unique_ptr<PointsPairers> pairers) { pointsPairers() = std::move(pairers); }

PointsPairers& GetPointsPairers() {
  if (!pointsPairers()) pointsPairers() = std::make_unique<PointsPairers>();
  return *pointsPairers();
}
