#pragma once
// The two small ranking dialogs the settings facade opens without the whole
// group editor: the recalculation dialog (the group's ranking, and its
// members' ranking for a fixed-board team, with "every round") and the
// team-calculation dialog (the team-ranking page for one group or for the
// whole competition). Both edit only the record the facade hands them.
#include <QDialog>

#include "eventsetup/GroupEditing.h"
#include "eventsetup/TabbedPages.h"
#include "eventsetup/export.h"

class QCheckBox;
class QTabWidget;
class CStep3;
class CStep4;

class ES_API CSetResults : public QDialog {
  Q_OBJECT

 public:
  enum Control : int { kTabs = 1007, kAllRounds = 1172, kHelp = 1129, kOk = 1, kCancel = 2 };
  enum Page : int { kRankingPage = 1, kMemberRankingPage };

  explicit CSetResults(RecalcRecord& record, QWidget* parent = nullptr);
  ~CSetResults() override;

  es::TabbedPages& Tabs() { return tabs_; }
  // A fixed-board team (not a Howell group) also ranks its members.
  bool HasMemberRanking() const { return rec_.ToopType == 1 && rec_.BpType != 6; }
  void accept() override;

 private:
  RecalcRecord& rec_;
  QTabWidget* tabWidget_ = nullptr;
  es::TabbedPages tabs_{nullptr};
  QCheckBox* allRounds_ = nullptr;
  CStep3* ranking_ = nullptr;
  CStep3* members_ = nullptr;
};

class ES_API CSetTroopResults : public QDialog {
  Q_OBJECT

 public:
  enum Control : int { kPlaceholder = 1071, kHelp = 1129, kOk = 1, kCancel = 2 };

  explicit CSetTroopResults(TeamRankingRecord& record, QWidget* parent = nullptr);
  ~CSetTroopResults() override;
  CStep4* Page() const { return page_; }
  void accept() override;

 private:
  TeamRankingRecord& rec_;
  CStep4* page_ = nullptr;
};

namespace es {
// Makes the two dialogs the ones the settings facade runs.
ES_API void RegisterRankingDialogs();
}  // namespace es
