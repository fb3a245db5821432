#pragma once
// The new-competition wizard: seven pages over one working record, and Save,
// which turns the record into a new competition file with its first group.
#include <QWidget>
#include <QWizard>
#include <functional>
#include <string>

#include "datastore/DateBise.h"
#include "eventsetup/GroupBlocks.h"
#include "eventsetup/GroupPages.h"
#include "eventsetup/GroupPagesWizard.h"
#include "eventsetup/PageHosts.h"
#include "eventsetup/PageState.h"
#include "eventsetup/Step2.h"
#include "eventsetup/Step3.h"
#include "eventsetup/export.h"
#include "matchedit/listex.h"

class CMainDataSever;
struct BoutUpPoints;

namespace es {
class PageBinder;
}

// Basic information: name, folder, organisers and committee, scale, contact,
// and the stored rule set copied into the group blocks when the page is left.
class ES_API CNew_Step1 : public QWidget {
  Q_OBJECT

 public:
  explicit CNew_Step1(QWidget* parent = nullptr);
  void SetSheet(es::WizardSheet* sheet) { sheet_ = sheet; }
  void SetRecord(NewCompeteData* data) { data_ = data; }
  void SetDataManager(CMainDataSever* dm) { dm_ = dm; }

  // Shows the block and reads the rule-set list.
  void OnInitDialog();
  void OnSetActive();
  // True: move on. False: the page stays (a check failed, or no rule set).
  bool OnWizardNext();
  es::PageState& State() { return state_; }

 private:
  bool ApplyRuleSet();

  es::PageState state_;
  es::PageBinder* binder_ = nullptr;
  es::WizardSheet* sheet_ = nullptr;
  NewCompeteData* data_ = nullptr;
  CMainDataSever* dm_ = nullptr;
};

class ES_API CNewCompete_Sheet : public es::GroupPagesWizard {
  Q_OBJECT

 public:
  CNewCompete_Sheet(CMainDataSever* dm, int captionId, QWidget* parent = nullptr, int firstPage = 0);
  CNewCompete_Sheet(CMainDataSever* dm, const std::string& caption, QWidget* parent = nullptr,
                    int firstPage = 0);
  ~CNewCompete_Sheet() override;

  // Creates the competition file; true with FilePath() holding its full path.
  bool Save();
  // Writes the names of one text as partner rows (committee 0) or committee
  // rows of kind `kind`.
  bool SaveEventType(const std::string& text, unsigned char committee, unsigned char kind);

  const std::string& FilePath() const { return filePath_; }
  const std::string& DataFolder() const { return dataFolder_; }
  NewCompeteData& Data() { return data_; }
  CListEx<BoutUpPoints*>& UpPoints() { return upPoints_; }

  // es::WizardSheet
  es::WizardKind Kind() const override { return es::WizardKind::NewCompetition; }
  void ApplyRuleSet(const es::RuleSetValues& values) override;
  void Finish() override {}

  // The page Next leads to from `index` with `flags`; -1 for Finish.
  static int NextPage(int index, int flags);

 private:
  void upData();
  void Activate(int id);
  bool Validate(int id) override;
  bool Fail();

  CMainDataSever* dm_;
  NewCompeteData data_;
  CListEx<BoutUpPoints*> upPoints_{10};
  std::string dataFolder_;
  std::string filePath_;
  CDateBise db_;

  CNew_Step1* step1_ = nullptr;
  int firstPage_ = 0;
};

namespace es {
// Registers the wizard as the program's "new competition" command.
ES_API void RegisterNewCompetitionWizard();
}  // namespace es
