#pragma once
// The service of a program built without the data libraries: no competition
// can be opened; the program still starts and shows its start page.
#include "competition_service.h"

class NullCompetitionService : public CompetitionService {
 public:
  std::string FilePath() const override { return {}; }
  std::string FileName() const override { return {}; }
  bool OpenCandidate(const std::string& path, bool compact) override;
  void AdoptCandidate() override {}
  void InitSettings() override {}
  void LoadCompetition() override {}
  bool HasCompetition() const override { return false; }
  GroupState CurrentGroup() const override { return {}; }
  int RecordGroupId() const override { return 0; }
  void SetCurrentGroupDoneBout(int) override {}
  int CurBout() const override { return 0; }
  void SetPlayReseat(int, int) override {}
  void SetStirplayer(int, bool) override {}
  void SaveAllPlay(int) override {}
  void DelAllBoutField() override {}
  void BeginSum(EntrantList, int, int, bool) override {}
  void BeginEliminate(EntrantList) override {}
  void SumMp() override {}
  void BeginPkpfCompostMc() override {}
  void BeginSumTournamentToop(int, int) override {}
};
