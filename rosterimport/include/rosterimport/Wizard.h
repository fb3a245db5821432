#pragma once
// The import wizard's sheet and pages, and the small dialogs of the roster
// import. Widgets carry object names so that they can be driven headless.
#include <QDialog>
#include <QWizard>
#include <QWizardPage>
#include <atomic>
#include <memory>

#include "rosterimport/ImportEntry.h"
#include "rosterimport/RosterSource.h"
#include "rosterimport/RosterWriter.h"
#include "rosterimport/SheetImport.h"
#include "rosterimport/Workbook.h"

class CMainDataSever;
class JCThreadManager;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableView;
class QTableWidget;

namespace ri {
class EntrantModel;
class SheetRowModel;
}  // namespace ri

class CRosterImport_Step1;
class CRosterImport_Step2;
class CRosterImport_Step3;
class CRosterImport_Step4;
class CRosterImport_Step5;

class RI_API CRosterImport_Sheet : public QWizard {
  Q_OBJECT
 public:
  enum PageId { Source = 0, Entrants = 1, Files = 2, Sheet = 3, Writing = 4 };
  CRosterImport_Sheet(CMainDataSever* data, const std::string& connectionString, QWidget* parent = nullptr);
  ~CRosterImport_Sheet() override;

  ImportList Entries;  // the import list the pages hand on
  CMainDataSever* pDataSever;
  std::string ConnectionString;
  ri::RosterSource source;  // the entrant page's source

  CRosterImport_Step1* Step1() const { return step1_; }
  CRosterImport_Step2* Step2() const { return step2_; }
  CRosterImport_Step3* Step3() const { return step3_; }
  CRosterImport_Step4* Step4() const { return step4_; }
  CRosterImport_Step5* Step5() const { return step5_; }
  // Opens the source, reporting a failure with string 25 and the path.
  bool OpenSource(const std::string& path);

  void reject() override;

 private:
  CRosterImport_Step1* step1_;
  CRosterImport_Step2* step2_;
  CRosterImport_Step3* step3_;
  CRosterImport_Step4* step4_;
  CRosterImport_Step5* step5_;
};

// The source page.
class RI_API CRosterImport_Step1 : public QWizardPage {
  Q_OBJECT
 public:
  explicit CRosterImport_Step1(CRosterImport_Sheet* sheet);
  bool validatePage() override;
  int nextId() const override { return next_; }

 private:
  CRosterImport_Sheet* sheet_;
  QListWidget* list_;
  int next_ = CRosterImport_Sheet::Entrants;
};

// The entrant page: groups and entrants of the source.
class RI_API CRosterImport_Step2 : public QWizardPage {
  Q_OBJECT
 public:
  explicit CRosterImport_Step2(CRosterImport_Sheet* sheet);
  void initializePage() override;
  bool validatePage() override;
  int nextId() const override { return CRosterImport_Sheet::Writing; }
  void LoadGroup(int index);
  void SortBy(int column);
  ri::EntrantModel* Model() const { return model_; }

 private:
  CRosterImport_Sheet* sheet_;
  QListWidget* groups_;
  QTableView* list_;
  QCheckBox* all_;
  ri::EntrantModel* model_;
  std::vector<ri::SourceGroup> groupRows_;
  int sortColumn_ = -1;
  bool ascending_ = true;
};

// The file page: competition files of the data folder's "dat".
class RI_API CRosterImport_Step3 : public QWizardPage {
  Q_OBJECT
 public:
  explicit CRosterImport_Step3(CRosterImport_Sheet* sheet);
  void initializePage() override;
  bool validatePage() override;
  int nextId() const override { return CRosterImport_Sheet::Entrants; }

 private:
  CRosterImport_Sheet* sheet_;
  QListWidget* list_;
};

// The spreadsheet page.
class RI_API CRosterImport_Step4 : public QWizardPage {
  Q_OBJECT
 public:
  explicit CRosterImport_Step4(CRosterImport_Sheet* sheet);
  ~CRosterImport_Step4() override;
  void initializePage() override;
  void cleanupPage() override;
  bool validatePage() override;
  bool isComplete() const override { return book_ != nullptr; }
  int nextId() const override { return CRosterImport_Sheet::Writing; }

  std::string workbookPath;
  bool CreateSpreadsheetApp() { return true; }
  // Opens `workbookPath`; a workbook that cannot be read is reported.
  bool OpenBook();
  void LoadSheetRows(int index);
  // Lists every row of the sheet, after fewer were chosen.
  void ListAllRows();
  ri::SheetRowModel* Model() const { return model_; }
  const ri::SheetMapping& Mapping() const { return map_; }

 private:
  void ReadMapping();
  void OnMultiName();
  void ShowLeftOut();
  CRosterImport_Sheet* sheet_;
  std::unique_ptr<ri::Workbook> book_;
  ri::SheetMapping map_;
  QListWidget* sheets_;
  QTableView* list_;
  QCheckBox* all_;
  QCheckBox* multi_;
  QLineEdit* separator_;
  QCheckBox* checks_[ri::kFieldCount] = {};
  QSpinBox* columns_[ri::kFieldCount] = {};
  ri::SheetRowModel* model_;
  QLabel* leftOut_;             // how many rows the list leaves out
  QLabel* unticked_;            // how many rows ticking all left unticked, and why
  QPushButton* listAll_;
  int sheetRows_ = 0;           // the sheet's rows, listed or not
  int listed_ = -1;
  // The sheet the open already selected, read without selecting it again.
  int selected_ = -1;
};

// The writing page.
class RI_API CRosterImport_Step5 : public QWizardPage {
  Q_OBJECT
 public:
  explicit CRosterImport_Step5(CRosterImport_Sheet* sheet);
  ~CRosterImport_Step5() override;
  void initializePage() override;
  bool isComplete() const override { return state_ == 2; }
  int RunState() const { return state_; }
  // Waits for the worker (tests and the sheet's end).
  void Join();

 private:
  CRosterImport_Sheet* sheet_;
  QLabel* status_;
  QProgressBar* progress_;
  QTableWidget* failed_;
  std::unique_ptr<JCThreadManager> jobs_;  // runs the writing
  std::atomic<int> state_{-1};
  std::unique_ptr<ri::RosterWriter> writer_;
  ImportList list_;  // the worker's while it runs
};

// Asks for the real row count of a worksheet with very many used rows.
class RI_API CSetExcelRow : public QDialog {
  Q_OBJECT
 public:
  CSetExcelRow(int detected, QWidget* parent = nullptr);
  int rows = 1000;
  void accept() override;

 private:
  int detected_;
  QLineEdit* edit_;
};

// Late entry: how many placeholder entrants to add.
class RI_API CAddPlay : public QDialog {
  Q_OBJECT
 public:
  CAddPlay(std::shared_ptr<DbConnection> connection, unsigned groupId, int round, QWidget* parent = nullptr);
  void accept() override;

 private:
  std::shared_ptr<DbConnection> conn_;
  unsigned group_;
  int round_;
  QLineEdit* edit_;
};
