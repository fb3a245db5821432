#include <algorithm>
#include <map>
#include <set>

#include "datastore/Connection.h"
#include "datastore/DateBise.h"
#include "engine/ScoreSum.h"
#include "matchedit/MainDataSever.h"
#include "matchedit/RoundResults.h"
#include "matchedit/player.h"
#include "matchedit/records.h"
#include "matchedit/teams.h"
#include "pairboard/EliminateEditDoc.h"
#include "pairboard/KnockoutResults.h"
#include "platform/format.h"
#include "platform/strings.h"
#include "platform/ui.h"

namespace {
// The bracket menu's names of its result commands.
enum : int { kStrSetWinner = 72118, kStrEnterResults = 72119 };
}  // namespace

int CEliminateEditDoc::AutoInpuBout(bool update) {
  int answer = 0, last = 0;
  for (const RoundsDat& r : m_RoundsList) {
    for (CDiskBox* d : RoundMatches(r)) {
      if (d->bHidden) continue;
      last = r.round + 1;
      if (d->Result < 0) {
        answer = r.round + 1;
        break;
      }
    }
    if (answer) break;
  }
  // Without a readable bracket there is nothing to count the rounds from.
  if (!update || unreadable_) return answer;
  if (answer == 0) answer = last ? last : 1;
  fGroup* g = Group();
  CDateBise* db = m_pDataSever ? m_pDataSever->pDateBise : nullptr;
  const int rounds = static_cast<int>(m_RoundsList.size());
  if (g && db && (g->Bout != rounds || g->doneBout != answer - 1)) {
    // Memory follows the file: a refused update leaves both as they were.
    if (db->ExecuteSql("UPDATE [Group] SET [Bout]=?,[doneBout]=? WHERE((id=?))", {rounds, answer - 1, g->id})) {
      g->Bout = static_cast<decltype(g->Bout)>(rounds);
      g->doneBout = static_cast<decltype(g->doneBout)>(answer - 1);
    }
  }
  return answer;
}

void CEliminateEditDoc::CreateBout() {
  if (m_pDataSever) SeatRound(m_pDataSever->CurBout);
}

void CEliminateEditDoc::SeatRound(int round) {
  if (!m_pDataSever) return;
  for (const RoundsDat& r : m_RoundsList) {
    if (r.round + 1 != round) continue;
    for (CDiskBox* d : RoundMatches(r))
      for (int s = 0; s < 2; ++s) {
        player* p = d->players[s];
        if (!p) continue;
        Rival* rv = d->GetRival(p);
        if (d->bHidden) rv->result = 1;
        rv->Seat = d->on;
        rv->order = static_cast<short>(s);
        // Within a change of results the change writes the record.
        if (!m_Slot.deferRows) m_pDataSever->SaveRival(p, rv);
      }
  }
}

void CEliminateEditDoc::SumRanking() {
  fGroup* g = Group();
  CDateBise* db = m_pDataSever ? m_pDataSever->pDateBise : nullptr;
  if (!g) return;
  for (player* p = EntrantList(); p; p = p->next) {
    int place = 0, lastRound = 0;
    for (Rival* r = p->RivalHead; r; r = r->next) {
      if (r->Bout > lastRound && r->Bout <= g->Bout) {
        if (r->compositor > 0) place = r->compositor;
        lastRound = r->Bout;
      }
    }
    if (place != p->compositor) {
      p->compositor = place;
      // Within a change of results the change writes the record.
      if (db && !m_Slot.deferRows)
        db->ExecuteSql("UPDATE [achievement] SET [compositor]=? WHERE((id=?))", {place, p->id});
    }
  }
}

void CEliminateEditDoc::delRaList() {
  for (RefereeArrange* r : m_RaList) delete r;
  m_RaList.clear();
}

bool CEliminateEditDoc::readRaList(int round) {
  delRaList();
  fGroup* g = Group();
  const RoundsDat* rd = nullptr;
  for (const RoundsDat& r : m_RoundsList)
    if (r.round == round - 1) rd = &r;
  if (!rd || !g || !m_pDataSever) return false;
  const bool individual = g->ToopType < 1 || g->ToopType == 2 || g->BpType == 5;
  int table = 1;
  for (CDiskBox* d : RoundMatches(*rd)) {
    if (d->bHidden) continue;
    const int last = individual ? 0 : g->iThs + 1;
    for (int board = individual ? 0 : 1; board <= last; ++board) {
      auto* ra = new RefereeArrange;
      if (m_pDataSever->ReadArrange(ra, g->Match.event_group_id, round, table, board))
        m_RaList.AddTail(ra);
      else
        delete ra;
    }
    ++table;
  }
  return true;
}

void CEliminateEditDoc::Resultsinput(int round) {
  if (!m_pDataSever || !Group() || unreadable_) return;
  if (round > 0) {
    const RoundsDat* rd = nullptr;
    for (const RoundsDat& r : m_RoundsList)
      if (r.round == round - 1) rd = &r;
    bool paired = rd != nullptr;
    if (rd)
      for (CDiskBox* d : RoundMatches(*rd))
        if (!d->bHidden && d->on && (!d->players[0] || !d->players[1])) paired = false;
    if (!paired) {
      ui::MessageBox(pf::LoadStr(298));
      return;
    }
  }
  const bool reached = round <= 0;
  // The records as they are before the dialog: what the dialog and the
  // change move is written at the change's end, and a match that keeps its
  // result gets back the round's records of its entrants and of their
  // members' boards, as the dialog found them.
  me::SavedRows taken;
  auto putBack = [&](player* e) {
    if (Rival* r = taken.PutBackRound(e, round)) m_pDataSever->SaveRival(e, r);
  };
  // Making the round current, the dialog's results, the answer to the
  // question and what follows are one change: the file never holds the
  // results without the bracket, nor the round's sat-out records of a
  // change that keeps nothing.
  StoreChange(&taken, [&] {
    // The round the event has reached brings the group's round counters in
    // step with the bracket, as part of the change too.
    fGroup* g = Group();
    const auto bout = g->Bout;
    const auto done = g->doneBout;
    if (reached) round = AutoInpuBout(true);
    bracket::CurrentForChange current(m_pDataSever, round);
    // A change that keeps nothing leaves memory as it found it.
    auto keepNothing = [&] {
      g->Bout = bout;
      g->doneBout = done;
      current.Undo();
      discard_ = true;
    };
    readRaList(round);
    taken.Take(*m_pDataSever);
    if (!resultsDialog || !resultsDialog(*this, round)) {
      // Nothing entered: nothing is written either.
      keepNothing();
      return;
    }
    std::vector<std::pair<CDiskBox*, int>> results;
    for (const RoundsDat& r : m_RoundsList) {
      if (r.round != round - 1) continue;
      for (CDiskBox* d : RoundMatches(r)) {
        if (d->bHidden || !d->on) continue;
        player* first = FindPlayer(static_cast<short>(round), d->on, 0);
        player* second = FindPlayer(static_cast<short>(round), d->on, 1);
        if (!first || !second) continue;
        const int a = d->GetRival(first)->result, b = d->GetRival(second)->result;
        const int code = MatchCode(a, b);
        if (code >= 0) {
          results.emplace_back(d, code);
        } else if (a != RESULT_NONE || b != RESULT_NONE) {
          // The two records do not make a result of the match (one side
          // given alone, a draw): the grid's half goes back, and the match
          // keeps what it had.
          putBack(first);
          putBack(second);
        }
      }
    }
    // A match whose entered result changes, or whose change takes back
    // later matches, is kept unless the organiser says otherwise.
    std::vector<std::pair<CDiskBox*, int>> reaching;
    for (const auto& [d, code] : results)
      if (!d->LaterPlayed(code).empty() || (d->Result >= 0 && d->Result != code)) reaching.emplace_back(d, code);
    const bool takeBack = AskLaterPlayed(reaching, kStrEnterResults);
    bool changed = false;
    for (const auto& [d, code] : results) {
      if (!takeBack && std::find(reaching.begin(), reaching.end(), std::make_pair(d, code)) != reaching.end()) {
        // The match keeps its result: its players' records, and their
        // members' boards, hold again what they held before the dialog,
        // which may have stored them already.
        for (player* p : d->players) {
          if (!p) continue;
          putBack(p);
          for (diskplaer* m = p->MemberHead; m; m = m->next)
            if (m->pPlayer) putBack(m->pPlayer);
        }
        d->SaveRivals(true);
        continue;
      }
      // A match given the result it holds changes nothing.
      if (d->Result == code) continue;
      d->SetResult(code, false);
      changed = true;
    }
    if (changed) {
      OnSaveDat(0);
      SumRanking();
    } else if (!takeBack) {
      // Every match kept its result: the file keeps every byte, whatever
      // the dialog had stored of the round, and memory the round as taken.
      for (player* e = EntrantList(); e; e = e->next) {
        taken.PutBackRound(e, round);
        for (diskplaer* m = e->MemberHead; m; m = m->next)
          if (m->pPlayer) taken.PutBackRound(m->pPlayer, round);
      }
      keepNothing();
    }
  });
}

bool CEliminateEditDoc::StoreChange(me::SavedRows* taken, const std::function<void()>& change) {
  return bracket::StoreKnockoutChange(
      m_pDataSever, taken,
      [&] {
        m_Slot.deferRows = true;
        change();
        m_Slot.deferRows = false;
        const bool keep = !discard_;
        discard_ = false;
        return keep;
      },
      [&] {
        // The file holds the bracket as it was: so do the entrants, the
        // group's counters and the bracket shown.
        CDateBise* db = m_pDataSever->pDateBise;
        m_pDataSever->LoadPlayrs();
        if (fGroup* g = Group()) {
          DbValue bout, done;
          if (db->QueryValue("SELECT [Bout] FROM [Group] WHERE id=?", {g->id}, bout) && !bout.IsNull())
            g->Bout = static_cast<decltype(g->Bout)>(bout.AsInt(g->Bout));
          if (db->QueryValue("SELECT [doneBout] FROM [Group] WHERE id=?", {g->id}, done) && !done.IsNull())
            g->doneBout = static_cast<decltype(g->doneBout)>(done.AsInt(g->doneBout));
        }
        LoadData();
      });
}

void CEliminateEditDoc::SumStandings() { bracket::SumKnockoutStandings(m_pDataSever); }

bracket::EnteredMatch CEliminateEditDoc::Entered(const CDiskBox* d) {
  bracket::EnteredMatch m;
  m.round = d->Rounds + 1;
  m.table = d->on;
  m.entrants[0] = d->players[0];
  m.entrants[1] = d->players[1];
  m.SetCode(d->bHidden ? -1 : d->Result);
  return m;
}

bool CEliminateEditDoc::AskLaterPlayed(const std::vector<std::pair<CDiskBox*, int>>& changed, int command) {
  // The results entered before that the change replaces or takes back,
  // each match once.
  std::vector<bracket::EnteredMatch> lost;
  std::vector<bracket::PlayedOn> playedOn;
  std::set<const CDiskBox*> named;
  auto name = [&](const CDiskBox* d) {
    if (!d->bHidden && d->Result >= 0 && named.insert(d).second) lost.push_back(Entered(d));
  };
  for (const auto& [d, code] : changed) {
    if (d->Result != code) name(d);
    const std::vector<CDiskBox*> played = d->LaterPlayed(code);
    bracket::PlayedOn on{d->Rounds + 1, d->on, {}};
    for (const CDiskBox* x : played) {
      name(x);
      on.later.emplace_back(x->Rounds + 1, x->on);
    }
    playedOn.push_back(on);
  }
  return bracket::AskEnteredResults(lost, playedOn, pf::LoadStr(command));
}

void CEliminateEditDoc::SetWinner(int slot) {
  if (unreadable_) return;
  auto* d = dynamic_cast<CDiskBox*>(m_pSeleBox);
  if (!d || d->bHidden || !d->players[0] || !d->players[1] || d->Result == slot) return;
  if (!AskLaterPlayed({{d, slot}}, kStrSetWinner)) return;
  StoreChange(nullptr, [&] {
    d->SetResult(slot, false);
    OnSaveDat(0);
    SumRanking();
  });
}

int CEliminateEditDoc::HeadRouUpdatPlay(CDiskBox* match, int slot, player* newPlayer, player* oldPlayer) {
  CDiskBox* found = nullptr;
  int j = 0;
  if (!m_RoundsList.empty() && m_RoundsList.front().round == 0)
    for (CDiskBox* d : RoundMatches(m_RoundsList.front())) {
      for (int s = 0; s < 2 && !found; ++s)
        if (newPlayer && d->players[s] == newPlayer) {
          found = d;
          j = s;
        }
      if (found) break;
    }
  const bool allowed =
      found && match && (found->Result < 0 || (found->bHidden && found->pWinTo && found->pWinTo->Result < 0));
  if (!allowed) {
    ui::MessageBox(pf::Format(pf::LoadStr(304).c_str(), newPlayer ? newPlayer->name.c_str() : ""));
    return 0;
  }
  match->SetPlayer(newPlayer, slot, false);
  found->SetPlayer(oldPlayer, j, false);
  OnSaveDat(0);
  return 1;
}

void CEliminateEditDoc::SetHeadRouPlayEdit() {
  if (m_RoundsList.empty()) return;
  for (CDiskBox* d : RoundMatches(m_RoundsList.front())) {
    CDiskBox* m = d->bHidden ? d->pWinTo : d;
    if (m && m->Result < 0) m->SetSlotEdit(true);
  }
}

void CEliminateEditDoc::OnEndOff() {
  fGroup* g = Group();
  if (!g || !m_pDataSever || unreadable_) return;
  if (!m_bEndOff) {
    const int d = AutoInpuBout(false);
    if (d > 0) {
      if (ui::MessageBox(pf::Format(pf::LoadStr(303).c_str(), d), "", MB_OKCANCEL | MB_ICONQUESTION) == IDOK)
        Resultsinput(d);
      return;
    }
    SumStandings();
    m_pDataSever->SaveAllPlay(0);
    m_pSeleBox = nullptr;
  }
  const int ended = m_bEndOff ? 0 : -1;
  CDateBise* db = m_pDataSever->pDateBise;
  if (db && !db->ExecuteSql("UPDATE [Group] SET [BoutExit]=? WHERE((id=?))", {ended, g->id})) return;
  m_bEndOff = !m_bEndOff;
  g->BoutExit = static_cast<decltype(g->BoutExit)>(ended);
}
