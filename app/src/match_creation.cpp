/*
 * Turns a group's entry list into stored rounds, or deletes the rounds of a started group.
 * CreateIndividual and CreateTeam check the roster, have the runSheet callback fill a
 * CreateGameChoice and pass it to StoreAndPair, which stores the system, pairs, saves and adds the
 * starting standings as one write group. Tournament and Howell skip that sheet: they store a
 * schedule and run fixedRounds. Pairing itself sits behind MatchEngines, held in one program-wide
 * slot. A round has to be added and made current before an engine fills it, and it is saved after
 * that.
 */
#include "match_creation.h"

#include <algorithm>

#include "datastore/Connection.h"
#include "datastore/DateBise.h"
#include "engine/ArrangedSUM.h"
#include "jobs.h"
#include "matchedit/MainDataSever.h"
#include "platform/format.h"
#include "platform/strings.h"
#include "platform/ui.h"

namespace {
// A function-local static is built on first use, whatever the start-up order of other files. The
// slot is never null, because SetMatchEngines puts a base object where it is given nullptr, so
// GetMatchEngines can dereference it unchecked.
std::unique_ptr<MatchEngines>& enginesSlot() {
  static std::unique_ptr<MatchEngines> e = std::make_unique<MatchEngines>();
  return e;
}
}  // namespace

// The reference dies when SetMatchEngines replaces the object. A CMatchCreator keeps it as eng_,
// so the engines must not be exchanged while one is working.
MatchEngines& GetMatchEngines() { return *enginesSlot(); }
void SetMatchEngines(std::unique_ptr<MatchEngines> engines) {
  enginesSlot() = engines ? std::move(engines) : std::make_unique<MatchEngines>();
}

MatchEngines::~MatchEngines() = default;

// The pairer is built anew for every call from the group's flags and the rating list, and its
// result goes back unchanged. PairSystem treats 0 as not paired.
int MatchEngines::PairFirstRound(CMainDataSever& dm, fGroup& g, player* list, const CreateGameChoice& c,
                                 int round) {
  CArrangedSUM sum(g.bNullDn, g.bOnly, dm.RatingHead);
  sum.DeskSides = dm.DiskSides;
  return sum.PardonArrang(list, dm.DiskSides, round, c.evite, 0, c.firstSide, c.principle, 0, g.bTowXh,
                          g.Bout, g.bArrangeLj ? 1 : 0, g.bArrangeLy, g.Match.xhBalance);
}
// The base answers for engines that have not joined: false or 0 makes RoundRobin, PairSystem,
// Tournament or Howell stop as it would for a pairing that failed.
bool MatchEngines::CycleRound(player*, int, int) { return false; }
bool MatchEngines::Eliminate(player*) { return false; }
bool MatchEngines::TournamentPrepare(player*, std::string&, int&) { return false; }
bool MatchEngines::TournamentRound(int) { return false; }
int MatchEngines::HowellPrepare(player*, int, std::string&) { return 0; }
bool MatchEngines::HowellRound(int) { return false; }
int MatchEngines::ComputerDraw(player*, int, int, int) { return 0; }
int MatchEngines::ComputerDrawTeams(player* teams, int curBout, int bpType, int toopType, player*,
                                    std::vector<player*>& order, int& mode) {
  // Both outputs are reset first, so a caller that reuses its variables cannot read the order or
  // mode of an earlier draw.
  order.clear();
  mode = 0;
  return ComputerDraw(teams, curBout, bpType, toopType);
}
int MatchEngines::QuickNumbering(player*) { return 0; }

// Single and double forms share one engine, hence the paired cases. System 0 needs no extra
// engine, and an unknown number is refused.
bool MatchEngines::Offers(int system) const {
  switch (system) {
    case 0: return true;
    case 1:
    case 2: return HasCycle();
    case 3:
    case 4: return HasEliminate();
    case 5: return HasTournament();
    case 6: return HasHowell();
    default: return false;
  }
}

// For 6 entrants size doubles 1, 2, 4, 8, which gives k = 3, and d is 5. For 0 or 1 entrants the
// loop does not run, so size stays 1 and k stays 0.
CreateGameCounts CreateGameCounts::For(int entrants, bool teamGroup) {
  CreateGameCounts c;
  c.entrants = entrants;
  while (c.size < entrants) {
    c.size *= 2;
    ++c.k;
  }
  // With an odd count one entrant sits out each round, so 7 entrants need 7 rounds, while 8 also
  // need 7.
  c.d = entrants % 2 ? entrants : entrants - 1;
  // d is always odd, so the double cycle ends at 14 entrants (2 * 13 = 26; 15 entrants give 30).
  // The single cycle ends at 30 entrants, where d is 29.
  c.doubleOffered = 2 * c.d <= 28;
  c.singleOffered = c.d < 30;
  c.knockoutOffered = !teamGroup && entrants <= 64;
  return c;
}

// Both knockouts, and any unlisted number, get k. The -1 says that the points system has no
// computed count, and StoreSystem then leaves the group's Bout alone.
int CreateGameCounts::RoundsFor(int system) const {
  switch (system) {
    case 0: return -1;
    case 1: return d;
    case 2: return 2 * d;
    default: return k;
  }
}

// The order of the tests matters, since a refused double cycle is tested again as a single one.
// With 20 entrants d is 19, so 2 becomes 1 and stays there; with 40 entrants d is 39, so 2 becomes
// 1 and then 0.
int CreateGameCounts::Fallback(int system) const {
  if (system == 2 && !doubleOffered) system = 1;
  if (system == 1 && !singleOffered) system = 0;
  if ((system == 3 || system == 4) && !knockoutOffered) system = 0;
  return system;
}

CMatchCreator::CMatchCreator(CMainDataSever& dm, fGroup& group, MatchEngines& engines)
    : dm_(dm), g_(group), eng_(engines) {}

void CMatchCreator::notify() {
  if (created) created(g_.BpType);
}

bool CMatchCreator::storeStandings() {
  // Round 1 counts while no round has a result: the entrants start from the
  // places and totals the recalculation of every round gives them then, as
  // after any other change to that round. A bracket stores its own.
  if (!service || service->DataManager() != &dm_ || g_.BpType == 3 || g_.BpType == 4) return true;
  bool ok = true;
  // SaveAllPlay stands before ok in the expression, so it runs on every callback even after a
  // failure, and one failure keeps the result false.
  SumStandings(*service, true, [&] { ok = dm_.SaveAllPlay(0) != 0 && ok; });
  return ok;
}

int CMatchCreator::Clear() {
  if (ui::MessageBox(pf::LoadStr(62566), pf::LoadStr(62567), MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
    return 0;
  // The backup comes before the deletion, and a refused one keeps every round. Without a database
  // there is nothing to back up and the rounds in memory go at once.
  if (dm_.pDateBise && !dm_.pDateBise->Output(1)) return 0;
  dm_.DelAllBoutField();
  return 1;
}

// The group record changes first because the statements bind their values from it; the old values
// are kept to undo that on failure. Without a database the change in memory alone counts as
// success.
bool CMatchCreator::StoreSystem(const CreateGameChoice& c, bool team) {
  if (dm_.pDateBise && !dm_.pDateBise->Output(1)) return false;
  const short oldType = g_.BpType, oldBout = g_.Bout;
  const unsigned char oldTow = g_.Match.TowOrder, oldMulti = g_.Match.Multibureau;
  g_.BpType = static_cast<short>(c.system);
  // The points system arrives with rounds -1, which must not overwrite the number of rounds set
  // for the group.
  if (c.system != 0) g_.Bout = static_cast<short>(c.rounds);
  g_.Match.TowOrder = static_cast<unsigned char>(c.secondSide);
  // The same team test picks the statement below, so Multibureau is written just where it may have
  // changed here.
  if (!team && g_.BpType > 1) g_.Match.Multibureau = 0;
  bool ok = true;
  if (CDateBise* db = dm_.pDateBise) {
    // Both rows change together or not at all.
    CDbTransaction tx(*db);
    // Without an active transaction neither statement is sent, and ok being false leads to the
    // restore below.
    ok = tx.Active() &&
         db->ExecuteSql("UPDATE [Group] SET [BpType]=?,[Bout]=? WHERE((id=?))",
                        {static_cast<int>(g_.BpType), static_cast<int>(g_.Bout), g_.id}) != 0;
    if (ok) {
      if (team)
        ok = db->ExecuteSql("UPDATE [GroupParameter] SET [TowOrder]=? WHERE(([Group]=?))",
                            {static_cast<int>(g_.Match.TowOrder), g_.id}) != 0;
      else
        ok = db->ExecuteSql("UPDATE [GroupParameter] SET [TowOrder]=?,[Multibureau]=? WHERE(([Group]=?))",
                            {static_cast<int>(g_.Match.TowOrder), static_cast<int>(g_.Match.Multibureau),
                             g_.id}) != 0;
    }
    if (ok) ok = tx.Commit() != 0;
  }
  if (!ok) {
    g_.BpType = oldType;
    g_.Bout = oldBout;
    g_.Match.TowOrder = oldTow;
    g_.Match.Multibureau = oldMulti;
    return false;
  }
  dm_.CurBout = 0;
  return true;
}

// Memory is set before the statement and put back if it is refused, so the two agree on either
// result. Tournament and Howell call this before their first round is added.
bool CMatchCreator::StoreSchedule(int rounds, const std::string& sTrxh) {
  const short oldBout = g_.Bout;
  const std::string oldText = g_.sTrxh;
  g_.Bout = static_cast<short>(rounds);
  g_.sTrxh = sTrxh;
  if (dm_.pDateBise &&
      !dm_.pDateBise->ExecuteSql("UPDATE [Group] SET [Bout]=?,[sTrxh]=? WHERE((id=?))",
                                 {rounds, sTrxh, g_.id})) {
    g_.Bout = oldBout;
    g_.sTrxh = oldText;
    return false;
  }
  return true;
}

// Called after the engine has paired and before SaveAllPlay, so what SetChildXh does to the teams
// is in place when the round is saved.
void CMatchCreator::teamOrders(bool team) {
  if (!team) return;
  for (player* t = dm_.TroopHead; t; t = t->next) dm_.SetChildXh(t, 0);
}

// A reversed double cycle is paired for its first half and mirrored for the rest: 6 entrants with
// 10 rounds have 1 to 5 paired by the engine and 6 to 10 derived. A repeated cycle sends all 10 to
// the engine.
int CMatchCreator::RoundRobin(player* list, const CreateGameChoice& c, bool team) {
  int n = c.rounds;
  const bool reversed = c.system == 2 && c.secondCycle == 0;
  if (reversed) n /= 2;
  int ok = 1;
  for (int r = 1; r <= n && ok; ++r) {
    // Set before anything can fail, so the message in StoreAndPair names the round that stopped
    // the run.
    failedRound_ = r;
    if (!dm_.AddBoutField(false)) {
      ok = 0;
      break;
    }
    dm_.SetStirplayer(r, false);
    if (!eng_.CycleRound(list, r, c.byeLast)) {
      ui::MessageBox(pf::LoadStr(260), "", MB_OK | MB_ICONWARNING);
      ok = 0;
      break;
    }
    teamOrders(team);
    ok = dm_.SaveAllPlay(0);
  }
  // Reached after a break as well, so the engine can drop its tables on failure too. The mirrored
  // half reads the stored Rival records and needs no engine.
  eng_.CycleEnd();
  if (!reversed) return ok;
  for (int r = n + 1; r <= 2 * n && ok; ++r) {
    // Counts back through the first half: with n = 5, round 6 copies round 5, round 7 copies round
    // 4 and round 10 copies round 1.
    const int source = 2 * n + 1 - r;
    failedRound_ = r;
    if (!dm_.AddBoutField(false)) return 0;
    dm_.SetStirplayer(r, false);
    for (player* p = list; p; p = p->next) {
      const Rival* s = p->FindRival(source);
      Rival* x = p->FindRival(r);
      if (!s || !x) continue;
      x->Seat = s->Seat;
      // The sides swap: 1 becomes 0, and any other value becomes 1.
      x->order = s->order != 1 ? 1 : 0;
      // The entrant alone at the bye table keeps its bye.
      x->rival = s->rival;
      // A mirrored round takes over the pairing but no result, so the fields of a played game
      // start at zero.
      x->integral = 0;
      x->result = 0;
      x->warning = 0;
      x->score = 0;
      x->move = 0;
    }
    teamOrders(team);
    ok = dm_.SaveAllPlay(0);
  }
  return ok;
}

int CMatchCreator::StoreAndPair(const CreateGameChoice& c, bool team) {
  CDateBise* db = dm_.pDateBise;
  if (!db) {
    // Without a database there is no write group to roll back, so this path stores, pairs and
    // reports directly.
    if (!StoreSystem(c, team) || !PairSystem(c, team)) return 0;
    notify();
    return 1;
  }
  // What a pairing that fails part way takes back in memory.
  const short oldType = g_.BpType, oldBout = g_.Bout, oldDone = g_.doneBout;
  const unsigned char oldTow = g_.Match.TowOrder, oldMulti = g_.Match.Multibureau;
  const int oldCur = dm_.CurBout;
  const std::shared_ptr<DbConnection> conn = db->pConn;
  // The failure count also catches refused writes whose return value the pairing steps do not look
  // at, so such a match is not committed.
  if (conn) conn->StartFailureLog();
  failedRound_ = 0;
  bool ok;
  {
    // The inner scope ends the write group before the message and before LoadPlayrs reads the
    // entrants again.
    CDbWriteGroup one(*db);
    ok = StoreSystem(c, team);
    if (ok) ok = PairSystem(c, team) == 1 && storeStandings() && (!conn || conn->FailuresLogged() == 0);
    ok = ok && one.Commit() == 1;
  }
  if (ok) {
    notify();
    return 1;
  }
  // The file holds the group as before: so does memory, and the organiser
  // is told that no match was made. The entrants are read again after the
  // message, while the roster still shows the records it holds; the roster
  // then shows them afresh.
  g_.BpType = oldType;
  g_.Bout = oldBout;
  g_.doneBout = oldDone;
  g_.Match.TowOrder = oldTow;
  g_.Match.Multibureau = oldMulti;
  // RoundRobin is the one path that sets failedRound_; the other systems leave it 0, and the
  // message then names round 1.
  ui::MessageBox(pf::Format(pf::LoadStr(71874).c_str(), std::max(failedRound_, 1)), "", MB_OK | MB_ICONWARNING);
  dm_.LoadPlayrs();
  // The round is restored after LoadPlayrs, so that SetStirplayer works on the entrants just read.
  dm_.CurBout = oldCur;
  dm_.SetStirplayer(oldCur, false);
  return 0;
}

// The points system and the knockouts store one round with its parameters, since later pairings
// depend on results. The default case takes the round robins, whose rounds are all stored now.
int CMatchCreator::PairSystem(const CreateGameChoice& c, bool team) {
  player* list = team ? dm_.TroopHead : dm_.PlayerHead;
  switch (c.system) {
    case 0: {
      if (!dm_.AddBoutField(false)) return 0;
      // Read after AddBoutField, so the number takes in whatever that call did to doneBout.
      const int round = g_.doneBout + 1;
      dm_.SetStirplayer(round, !team && c.ratingToPoints != 0);
      if (!eng_.PairFirstRound(dm_, g_, list, c, round)) return 0;
      teamOrders(team);
      if (!dm_.SaveAllPlay(0)) return 0;
      BoutParameter& b = dm_.BoutPam;
      b.evite = static_cast<unsigned char>(c.evite);
      b.move = g_.Match.eventType == 1 ? 1 : 0;
      b.tcNull = g_.bXhIco == 2 ? 1 : 0;
      b.priority = static_cast<unsigned char>(c.principle);
      b.order = c.firstSide;
      // A refused write is found by the caller's count of failures.
      dm_.SaveBoutParameter(g_.id, round, b);
      return 1;
    }
    case 3:
    case 4: {
      if (!dm_.AddBoutField(false)) return 0;
      dm_.SetStirplayer(1, false);
      if (!eng_.Eliminate(list)) return 0;
      if (!dm_.SaveAllPlay(0)) return 0;
      BoutParameter& b = dm_.BoutPam;
      // The round record has no fields of its own for a bracket: evite carries the number of
      // knockout rounds and order the bracket size, 3 and 8 for 6 entrants.
      b.evite = static_cast<unsigned char>(c.knockRounds);
      b.priority = 1;
      b.order = c.bracket;
      b.beginBout = 1;
      // A refused write is found by the caller's count of failures.
      dm_.SaveBoutParameter(g_.id, 1, b);
      return 1;
    }
    default:
      return RoundRobin(list, c, team);
  }
}

// The rounds of a fixed schedule, one after the other: a round the engine
// cannot pair ends the run, the rounds stored before it remain.
int CMatchCreator::fixedRounds(int count, const std::function<bool(int)>& pairRound) {
  for (int i = 1; i <= count; ++i) {
    if (!dm_.AddBoutField(false)) return 0;
    dm_.SetStirplayer(i, false);
    if (!pairRound(i)) {
      ui::MessageBox(pf::LoadStr(260), "", MB_OK | MB_ICONWARNING);
      return 0;
    }
    if (!dm_.SaveAllPlay(0)) return 0;
  }
  return 1;
}

int CMatchCreator::Tournament() {
  std::string text = g_.sTrxh;
  int rounds = 0;
  // The group's present sTrxh goes in and the engine may rewrite it; the resulting text is stored
  // with the round count before any round is paired.
  if (!eng_.TournamentPrepare(dm_.PlayerHead, text, rounds)) return 0;
  if (!StoreSchedule(rounds, text)) return 0;
  if (!fixedRounds(rounds, [this](int i) { return eng_.TournamentRound(i); }) || !storeStandings()) return 0;
  notify();
  return 1;
}

// An unset or cancelled dialog returns 0 with nothing changed. A schedule of 0 rounds stores
// nothing and also returns 0, yet it still reaches notify.
int CMatchCreator::Howell() {
  int dealing = 0, boards = g_.Match.pkScore;
  if (!runHowell || !runHowell(dealing, boards)) return 0;
  std::string text = g_.sTrxh;
  const int count = eng_.HowellPrepare(dm_.TroopHead, dealing, text);
  int ok = 0;
  if (count > 0) {
    if (!StoreSchedule(count, text)) return 0;
    // boards started as the group's own pkScore, so the row is written just when the dialog
    // changed it.
    if (boards != g_.Match.pkScore) {
      const unsigned char old = g_.Match.pkScore;
      g_.Match.pkScore = static_cast<unsigned char>(boards);
      if (dm_.pDateBise && !dm_.pDateBise->ExecuteSql(
                               "UPDATE [GroupParameter] SET [pkScore]=? WHERE(([Group]=?))", {boards, g_.id})) {
        g_.Match.pkScore = old;
        return 0;
      }
    }
    if (!fixedRounds(count, [this](int i) { return eng_.HowellRound(i); }) || !storeStandings()) return 0;
    ok = 1;
  }
  // Without rounds the roster stays: the frame keeps it for a group that has
  // not started.
  notify();
  return ok;
}

// An unset runSheet counts as a cancelled sheet. The sheet receives the group's present system and
// TowOrder as its starting values.
int CMatchCreator::CreateIndividual() {
  if (dm_.PlayerSum < 4) {
    ui::MessageBox(pf::LoadStr(62482));
    return 0;
  }
  if (g_.BpType == 5) return Tournament();
  CreateGameChoice c;
  if (!runSheet || !runSheet(c, dm_.PlayerSum, g_.BpType, g_.Match.TowOrder, false)) return 0;
  return StoreAndPair(c, false);
}

// Types 6 and 5 go to their schedules before the roster checks. For the others a team with too few
// members is reported before the number of teams is looked at.
int CMatchCreator::CreateTeam() {
  if (g_.BpType == 6) return Howell();
  if (g_.BpType == 5) return Tournament();
  // With ToopType 2 a team needs 2 members; otherwise iThs decides, so with iThs 4 a team of 3
  // stops the creation.
  const int need = g_.ToopType == 2 ? 2 : g_.iThs;
  for (player* t = dm_.TroopHead; t; t = t->next) {
    int members = 0;
    for (diskplaer* m = t->MemberHead; m; m = m->next) ++members;
    if (members < need) {
      if (selectTeam) selectTeam(t);
      ui::MessageBox(pf::Format(pf::LoadStr(62484).c_str(), t->name.c_str(), need));
      return 0;
    }
  }
  if (dm_.TroopSum < 4) {
    ui::MessageBox(pf::LoadStr(62483));
    return 0;
  }
  CreateGameChoice c;
  if (!runSheet || !runSheet(c, dm_.TroopSum, g_.BpType, g_.Match.TowOrder, true)) return 0;
  return StoreAndPair(c, true);
}
