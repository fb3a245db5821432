#pragma once
// The team-ranking, automatic-withdrawal and time-and-place pages of a group.
// Each is one widget used twice: as a wizard page (CNew_Step4/5/6) and as a
// tab (CStep4/5/6) of the group editor and the rule-set designer. Both forms
// edit the host's block through FillFromRecord and StoreToRecord; controls
// carry their template ids as object names ("ctl1039").
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "eventsetup/GroupBlocks.h"
#include "eventsetup/PageHosts.h"
#include "eventsetup/PageState.h"
#include "eventsetup/Regions.h"
#include "eventsetup/export.h"

class QDateEdit;
class QComboBox;

namespace es {
class PageBinder;
}

// ---- team ranking ----
class ES_API CTeamRankPage : public QWidget {
  Q_OBJECT

 public:
  void SetRecord(Step4Data* record) { record_ = record; }
  // Labels for a team (type below 2) or a club ranking (2 and above).
  void SetTeamLabels(int type);
  int LabelType() const { return labelType_; }
  // What the settings button 1203 runs, with the pointer the host gives; the
  // button is greyed while no hook is set.
  void SetGroupCountsHook(std::function<void(void*)> hook, void* arg = nullptr);

  void FillFromRecord();
  bool StoreToRecord();
  es::PageState& State() { return state_; }

 protected:
  explicit CTeamRankPage(QWidget* parent);
  void OnCountBasis();
  void OnGroupSum();

  es::PageState state_;
  es::PageBinder* binder_ = nullptr;
  Step4Data* record_ = nullptr;
  int labelType_ = 0;
  std::function<void(void*)> hook_;
  void* hookArg_ = nullptr;
};

class ES_API CStep4 : public CTeamRankPage {
  Q_OBJECT
 public:
  explicit CStep4(QWidget* parent = nullptr);
};

class ES_API CNew_Step4 : public CTeamRankPage {
  Q_OBJECT
 public:
  explicit CNew_Step4(QWidget* parent = nullptr);
  // The sheet and its match-method record (for the label type).
  void SetSheet(es::WizardSheet* sheet, const MatchMethodRecord* match) {
    sheet_ = sheet;
    match_ = match;
  }
  void OnSetActive();
  bool OnWizardNext();
  bool OnWizardFinish();
  // The page Back leads to.
  int OnWizardBack() const;

 private:
  es::WizardSheet* sheet_ = nullptr;
  const MatchMethodRecord* match_ = nullptr;
};

// ---- automatic withdrawal ----
class ES_API CWithdrawalPage : public QWidget {
  Q_OBJECT

 public:
  void SetRecord(Step5Data* record) { record_ = record; }
  void FillFromRecord();
  // False (the block unchanged) when a value is refused.
  bool StoreToRecord();
  es::PageState& State() { return state_; }

 protected:
  explicit CWithdrawalPage(QWidget* parent);
  void OnPointsTerm();
  void OnPlaceTerm();

  es::PageState state_;
  es::PageBinder* binder_ = nullptr;
  Step5Data* record_ = nullptr;
};

class ES_API CStep5 : public CWithdrawalPage {
  Q_OBJECT
 public:
  explicit CStep5(QWidget* parent = nullptr);
};

class ES_API CNew_Step5 : public CWithdrawalPage {
  Q_OBJECT
 public:
  explicit CNew_Step5(QWidget* parent = nullptr);
  void SetSheet(es::WizardSheet* sheet, int index) {
    sheet_ = sheet;
    index_ = index;
  }
  void OnSetActive();
  // The page Next leads to; -1 to stay.
  int OnWizardNext();
  bool OnWizardFinish();

 private:
  es::WizardSheet* sheet_ = nullptr;
  int index_ = -1;
};

// ---- time and place ----
class ES_API CTimePlacePage : public QWidget {
  Q_OBJECT

 public:
  void SetRecord(Step6Data* record) { record_ = record; }
  // 1 competition mode (regions and address), 0 group mode.
  void SetMode(int mode) { mode_ = mode; }
  int Mode() const { return mode_; }
  void FillFromRecord();
  // False with its message when a check fails; the block keeps its values.
  bool StoreToRecord();
  const std::string& GroupName() const { return groupName_; }
  es::PageState& State() { return state_; }

  // The report date text for a match from `a` to `b`.
  static std::string DateText(const YmdDate& a, const YmdDate& b);

 protected:
  CTimePlacePage(bool wizard, QWidget* parent);
  void FillRegion(int ctl, const char* kind, int parentId, int wantedId);
  void OnProvince();
  void OnCity();
  void OnMatchDates();

  es::PageState state_;
  es::PageBinder* binder_ = nullptr;
  Step6Data* record_ = nullptr;
  int mode_ = 1;
  bool wizard_ = false;
  bool filling_ = false;
  std::string groupName_;
  CLoadRegional regions_;
  std::vector<int> ids_[3];  // item data of the three region lists
  QDateEdit* dates_[4] = {};  // match start, end; registration start, end
  QComboBox* groupBox_ = nullptr;
};

class ES_API CStep6 : public CTimePlacePage {
  Q_OBJECT
 public:
  explicit CStep6(QWidget* parent = nullptr);
};

class ES_API CNew_Step6 : public CTimePlacePage {
  Q_OBJECT
 public:
  explicit CNew_Step6(QWidget* parent = nullptr);
  void SetSheet(es::WizardSheet* sheet) { sheet_ = sheet; }
  void OnSetActive();
  bool OnWizardNext();

 private:
  es::WizardSheet* sheet_ = nullptr;
};
