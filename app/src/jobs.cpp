#include "jobs.h"

#include <QMetaObject>
#include <algorithm>
#include <chrono>
#include <thread>

#include "main_frame.h"

int OpenCompetitionJob(CompetitionService& svc, CMainFrame* frame) {
  svc.LoadCompetition();
  const QString title = frame->TitleFor(QString::fromStdString(svc.FileName()));
  const GroupState g = svc.CurrentGroup();
  QMetaObject::invokeMethod(frame, [frame, title] { frame->setWindowTitle(title); },
                            Qt::QueuedConnection);
  if (g.present) frame->PostSwitchPane(0, g.BpType);
  return 0;
}

int SwitchGroupJob(CompetitionService& svc, CMainFrame* frame, int groupId) {
  // The view has already let go of the old group's records (RunSwitchGroup):
  // they are freed below, on this thread. The group is read as the open
  // reads its group; refused, the previous one stays current, and its pane
  // is shown again.
  svc.SwitchToGroup(groupId);
  const GroupState g = svc.CurrentGroup();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  if (g.present) frame->PostSwitchPane(0, g.BpType);
  return 0;
}

int SaveAllPlayersJob(CompetitionService& svc, int mode) {
  svc.SaveAllPlay(mode);
  return 0;
}

int ClearRoundsJob(CompetitionService& svc) {
  svc.DelAllBoutField();
  return 0;
}

int RecalcScoresJob(CompetitionService& svc, bool all) {
  SumStandings(svc, all, [&svc] { svc.SaveAllPlay(0); });
  return 0;
}

void SumStandings(CompetitionService& svc, bool all, const std::function<void()>& save) {
  const GroupState g = svc.CurrentGroup();
  if (!g.present) return;
  auto saved = [&save] {
    if (save) save();
  };
  const bool team = g.ToopType > 0;

  if (g.BpType == 3 || g.BpType == 4) {
    // At the round the event has reached, as every stored result takes
    // them; that round also gives every round record its running points.
    const int shown = svc.CurBout();
    const int latest = g.doneBout + 1;
    if (latest >= 1) svc.SetStirplayer(latest, false);
    svc.BeginEliminate(g.ToopType <= 0 ? EntrantList::Players : EntrantList::Teams);
    saved();
    if (latest >= 1 && shown != latest) svc.SetStirplayer(shown, false);
    return;
  }
  // The standings over `rounds` rounds at the current round, by the group's
  // system; `final` for the pass whose card-game item scoring is stored.
  auto standings = [&](int rounds, bool final) {
    if (g.BpType == 6) {
      svc.SumMp(final);
      svc.BeginPkpfCompostMc();
    } else if (!team) {
      svc.BeginSum(EntrantList::Players, svc.CurBout(), rounds, false);
    } else if (g.BpType == 5) {
      svc.BeginSumTournamentToop(svc.CurBout(), rounds);
    } else {
      svc.BeginSum(EntrantList::Teams, svc.CurBout(), rounds, true);
    }
  };
  // A round paired without a result yet adds nothing: its empty records
  // would add each entrant's own points to his progressive score.
  const int counted = g.doneBout < 0 ? 0 : std::min(svc.StandingsRounds(), g.doneBout + 1);
  const int n = g.doneBout;
  if (all) {
    // Each round's records take the places after that round: its rounds
    // closed before it, it current, only the results up to it counted.
    for (int i = 0; i < counted; ++i) {
      svc.SetCurrentGroupDoneBout(i);
      svc.SetStirplayer(i + 1, false);
      standings(i + 1, i + 1 == counted);
      saved();
    }
    if (n >= 0) svc.SetCurrentGroupDoneBout(n);
    // The round in progress is current again, its places as the last round
    // counted left them.
    if (counted >= 1 && counted < n + 1) svc.SetStirplayer(n + 1, false);
    return;
  }
  // At the round in progress whichever round is shown: the places go into
  // its records, not into those of a round shown before it. A round paired
  // after the last one with results counts nothing and keeps what it holds:
  // the standings are those of the last round counted, taken at that round,
  // as the pass of every round takes them.
  const int shown = svc.CurBout();
  const int latest = n + 1;
  const bool before = counted >= 1 && counted < latest;
  const int at = before ? counted : latest;
  if (before) svc.SetCurrentGroupDoneBout(counted - 1);
  const bool move = at >= 1 && (before || shown != at);
  if (move) svc.SetStirplayer(at, false);
  standings(counted, true);
  saved();
  if (before) svc.SetCurrentGroupDoneBout(n);
  if (move) svc.SetStirplayer(shown, false);
}
