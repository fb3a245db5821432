#pragma once
// The competition service over the database object, the data manager and the
// standings computation: the program's global service objects.
#include "competition_service.h"

#include <chrono>
#include <memory>

#include "datastore/DateBise.h"
#include "eventsetup/SelectionHooks.h"
#include "matchedit/MainDataSever.h"

class LibraryService : public CompetitionService {
 public:
  LibraryService();
  ~LibraryService() override;

  CDateBise* Database() override { return db_.get(); }
  CMainDataSever* DataManager() override { return &dm_; }

  std::string FilePath() const override { return db_->FileName.empty() ? std::string() : db_->FilePath; }
  std::string FileName() const override { return db_->FileName; }
  bool OpenCandidate(const std::string& path, bool compact) override;
  void CheckAhead(const std::string& path) override;
  void AdoptCandidate() override;
  void InitSettings() override;
  void LoadCompetition() override;
  bool HasCompetition() const override;
  GroupState CurrentGroup() const override;
  int RecordGroupId() const override;
  void SetCurrentGroupDoneBout(int doneBout) override;
  int CurBout() const override;
  int StandingsRounds() const override;
  void SetPlayReseat(int groupId, int round) override;
  bool SwitchToGroup(int groupId) override;
  void SetStirplayer(int round, bool flag) override;
  void SaveAllPlay(int mode) override;
  void DelAllBoutField() override;
  void BeginSum(EntrantList main, int curBout, int round, bool withMembers) override;
  void BeginEliminate(EntrantList list) override;
  void SumMp(bool store) override;
  void BeginPkpfCompostMc() override;
  void BeginSumTournamentToop(int curBout, int round) override;

 private:
  fGroup* group() const;

  // In the order the program builds them; the data manager goes first at the
  // end, while the file it points at is still open.
  std::unique_ptr<CDateBise> db_;
  CMainDataSever dm_;
  // A file being opened beside the current one, and the one it replaced
  // (kept open until the data manager has let go of it).
  std::unique_ptr<CDateBise> candidate_;
  std::unique_ptr<CDateBise> retired_;
  // What is left of the open's one bound on waiting for other programs after
  // the candidate's check and open, for the read of the competition.
  std::chrono::milliseconds openWaitLeft_{0};
  bool openBounded_ = false;
  // The platform's backup store, registered while this service lives.
  std::shared_ptr<es::CloudBackupStore> cloudStore_;
};
