#include "jobs.h"

#include <QMetaObject>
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
  const GroupState g = svc.CurrentGroup();
  if (!g.present) return 0;
  const bool team = g.ToopType > 0;
  const EntrantList main = team ? EntrantList::Teams : EntrantList::Players;

  if (g.BpType == 3 || g.BpType == 4) {
    svc.BeginEliminate(g.ToopType <= 0 ? EntrantList::Players : EntrantList::Teams);
    svc.SaveAllPlay(0);
    return 0;
  }
  if (g.BpType == 6) {
    svc.SumMp();
    svc.BeginPkpfCompostMc();
    svc.SaveAllPlay(0);
    return 0;
  }
  if (all && g.BpType != 5) {
    const int n = g.doneBout;
    for (int i = 0; i <= n; ++i) {
      svc.SetCurrentGroupDoneBout(i);
      svc.SetStirplayer(i + 1, false);
      svc.BeginSum(main, svc.CurBout(), i + 1, team);
      svc.SaveAllPlay(0);
    }
    if (n >= 0) svc.SetCurrentGroupDoneBout(n);
    return 0;
  }
  if (!team) {
    svc.BeginSum(EntrantList::Players, svc.CurBout(), g.doneBout + 1, false);
  } else if (g.BpType == 5) {
    svc.BeginSumTournamentToop(svc.CurBout(), g.doneBout + 1);
  } else {
    svc.BeginSum(EntrantList::Teams, svc.CurBout(), g.doneBout + 1, true);
  }
  svc.SaveAllPlay(0);
  return 0;
}
