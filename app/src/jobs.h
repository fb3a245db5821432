#pragma once
// The main program's long jobs. Each runs on the job manager's worker while
// the wait dialog blocks the UI; they reach windows only by queued calls.
#include <functional>

#include "competition_service.h"

class CMainFrame;

// Loads the competition whose file was just opened, sets the window title
// and asks the frame for the current group's pane.
int OpenCompetitionJob(CompetitionService& svc, CMainFrame* frame);
// Makes the competition record's group current at its next round and asks
// the frame for that group's pane.
int SwitchGroupJob(CompetitionService& svc, CMainFrame* frame, int groupId);
int SaveAllPlayersJob(CompetitionService& svc, int mode);
int ClearRoundsJob(CompetitionService& svc);
// Recomputes the current group's standings; with `all` every round again.
int RecalcScoresJob(CompetitionService& svc, bool all);
// The same computation, `save` run after each round's standings (the job
// saves every record there; a caller storing only what moved passes none).
void SumStandings(CompetitionService& svc, bool all, const std::function<void()>& save);
