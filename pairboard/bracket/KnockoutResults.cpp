#include "pairboard/KnockoutResults.h"

#include <map>
#include <unordered_set>

#include "datastore/Connection.h"
#include "datastore/DateBise.h"
#include "engine/ScoreSum.h"
#include "matchedit/MainDataSever.h"
#include "matchedit/RoundResults.h"
#include "matchedit/listex.h"
#include "matchedit/player.h"
#include "matchedit/records.h"
#include "platform/format.h"
#include "platform/strings.h"
#include "platform/ui.h"

namespace bracket {

namespace {
// The word of a round result in the question; 0 for none.
int ResultWord(int result) {
  switch (result) {
    case RESULT_WIN: return 64604;
    case RESULT_LOSS: return 64605;
    case RESULT_DRAW: return 64606;
    case RESULT_WITHDRAWN: return 64611;
    case RESULT_FORFEITED: return 64610;
    default: return 0;
  }
}
}  // namespace

void EnteredMatch::SetCode(int code) {
  static const int kSides[5][2] = {{RESULT_WIN, RESULT_LOSS},
                                   {RESULT_LOSS, RESULT_WIN},
                                   {RESULT_FORFEITED, RESULT_WIN},
                                   {RESULT_WIN, RESULT_FORFEITED},
                                   {RESULT_FORFEITED, RESULT_FORFEITED}};
  for (int s = 0; s < 2; ++s) results[s] = code >= 0 && code <= 4 ? kSides[code][s] : RESULT_NONE;
}

std::string EnteredResultsText(const std::vector<EnteredMatch>& lost, const std::vector<PlayedOn>& playedOn,
                               const std::string& command, const std::string& closing) {
  // Round by round, in the order the matches come.
  std::map<int, std::string> rounds;
  for (const EnteredMatch& m : lost) {
    for (int s = 0; s < 2; ++s)
      if (const player* p = m.entrants[s]; p && ResultWord(m.results[s]))
        rounds[m.round] += pf::Format(pf::LoadStr(72111).c_str(), m.table, pf::Format("%d", p->number).c_str(),
                                      p->name.c_str(), pf::LoadStr(ResultWord(m.results[s])).c_str()) +
                           "\n";
  }
  std::string text;
  for (const auto& [round, lines] : rounds)
    text += pf::Format(pf::LoadStr(72110).c_str(), command.c_str(), round, lines.c_str()) + "\n";
  bool later = false;
  for (const PlayedOn& m : playedOn) {
    if (m.later.empty()) continue;
    later = true;
    std::string names;
    for (const auto& [round, table] : m.later) {
      if (!names.empty()) names += pf::LoadStr(71853);
      names += pf::Format(pf::LoadStr(71852).c_str(), round, table);
    }
    text += pf::Format(pf::LoadStr(71851).c_str(), m.round, m.table, names.c_str()) + "\n";
  }
  if (text.empty()) return text;
  return text + (closing.empty() ? pf::LoadStr(later ? 71854 : 72112) : closing);
}

bool AskEnteredResults(const std::vector<EnteredMatch>& lost, const std::vector<PlayedOn>& playedOn,
                       const std::string& command, const std::string& closing) {
  const std::string text = EnteredResultsText(lost, playedOn, command, closing);
  if (text.empty()) return true;
  return ui::MessageBox(text, command, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

void SumKnockoutStandings(CMainDataSever* dm) {
  fGroup* g = dm && dm->pSysParameter ? dm->pSysParameter->pCurGroup : nullptr;
  if (!g || g->doneBout < 0) return;
  // Taken at the round the event has reached whichever round is shown, as
  // the recalculation takes them: a total depends on whether the current
  // round has its result.
  const int shown = dm->CurBout;
  const int latest = g->doneBout + 1;
  if (shown != latest) dm->SetStirplayer(latest, false);
  dm->SetRoundIntegrals();
  CScoreSum(dm).BeginEliminate(g->ToopType > 0 ? dm->TroopHead : dm->PlayerHead, g, dm->DpFormHead);
  if (shown != latest) dm->SetStirplayer(shown, false);
}

namespace {
// Makes round `round` current; the records that gives entrants who had none
// of it.
std::vector<std::pair<player*, Rival*>> MakeCurrent(CMainDataSever& dm, int round) {
  auto each = [&](const auto& f) {
    for (player* list : {dm.PlayerHead, dm.TroopHead})
      for (player* p = list; p; p = p->next)
        for (Rival* r = p->RivalHead; r; r = r->next)
          if (r->Bout == round) f(p, r);
  };
  std::unordered_set<const Rival*> had;
  each([&](player*, Rival* r) { had.insert(r); });
  dm.SetStirplayer(round, false);
  std::vector<std::pair<player*, Rival*>> made;
  each([&](player* p, Rival* r) {
    if (!had.count(r)) made.emplace_back(p, r);
  });
  return made;
}
}  // namespace

CurrentForChange::CurrentForChange(CMainDataSever* dm, int round)
    : dm_(dm), round_(round), before_(dm ? dm->CurBout : 0) {
  if (dm_) made_ = MakeCurrent(*dm_, round_);
}

void CurrentForChange::Undo() {
  if (!dm_) return;
  // Records left in memory are unstored: the change's transaction rolls
  // back what was written of them, and the next change that is saved stores
  // them, as after an open.
  auto unstored = [](const std::vector<std::pair<player*, Rival*>>& records) {
    for (const auto& [p, r] : records) r->id = 0;
  };
  if (before_ == round_) {
    unstored(made_);
  } else {
    for (const auto& [p, r] : made_) {
      if (p->CurRival == r) p->CurRival = nullptr;
      Unlink(p->RivalHead, p->RivalTail, r);
      delete r;
    }
    unstored(MakeCurrent(*dm_, before_));
  }
  made_.clear();
}

bool StoreKnockoutChange(CMainDataSever* dm, me::SavedRows* taken, const std::function<bool()>& change,
                         const std::function<void()>& reload) {
  CDateBise* db = dm ? dm->pDateBise : nullptr;
  const std::shared_ptr<DbConnection> conn = db ? db->pConn : nullptr;
  if (!conn || !conn->IsOpen()) {
    // A change that keeps nothing has put memory back: its totals stand.
    if (change()) SumKnockoutStandings(dm);
    return true;
  }
  me::SavedRows own;
  if (!taken) {
    own.Take(*dm);
    taken = &own;
  }
  bool ok;
  {
    CDbWriteGroup one(*db);
    conn->StartFailureLog();
    // Nothing kept: the group rolls back.
    if (!change()) return true;
    // The totals go with the results that make them, as in every system.
    SumKnockoutStandings(dm);
    ok = conn->FailuresLogged() == 0 && taken->SaveChanged(*dm) == 1 && conn->FailuresLogged() == 0;
    ok = ok && one.Commit() == 1;
  }
  if (!ok && reload) reload();
  return ok;
}

}  // namespace bracket
