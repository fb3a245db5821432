#pragma once
// CSeleCompete: the modal chooser of the competition file to open. Two tabs,
// the local files of the data folder's "dat" folder and the backups kept on
// the platform's cloud store; from it a competition is also created, copied
// in, deleted (to the trash) or restored. After OK, ResultPath() is the
// chosen file's full path; after Cancel it is empty.
#include <QDialog>
#include <memory>
#include <string>

#include "eventsetup/CompeteFileActions.h"
#include "eventsetup/CompeteFiles.h"
#include "eventsetup/SelectionHooks.h"

class CMainDataSever;
class CompeteFileModel;
class QPushButton;
class QTabBar;
class QTextBrowser;
class QTreeView;

class ES_API CSeleCompete : public QDialog {
  Q_OBJECT
 public:
  // Object names of the controls, by their ids.
  static constexpr const char* kTab = "ctl1389";
  static constexpr const char* kList = "ctl1000";
  static constexpr const char* kOk = "ctl1";
  static constexpr const char* kCancel = "ctl2";
  static constexpr const char* kNew = "ctl1003";
  static constexpr const char* kImport = "ctl1004";
  static constexpr const char* kDelete = "ctl1005";
  static constexpr const char* kDataFolder = "ctl1312";
  static constexpr const char* kHelp = "ctl1129";
  static constexpr const char* kAdvert = "ctl2000";

  explicit CSeleCompete(CMainDataSever* dm, QWidget* parent = nullptr);
  ~CSeleCompete() override;

  const std::string& ResultPath() const { return resultPath_; }
  // 0 local, 1 cloud.
  int ShownTab() const { return tab_; }
  es::CompeteFileList& Files() { return files_; }

  void ScanLocalFiles();
  void ShowCloudList();
  void StartCloudList();
  bool LoadCloudPage();
  bool AddFileRow(const std::string& fileName);
  void UpdateButtons();
  void FreeRows();

  void OnNewCompete();
  void OnImportOrDownload();
  bool ImportFile();
  bool RestoreCloudFile();
  void OnDeleteFile();
  bool RecycleFile(const std::string& path);
  bool DeleteCloudFile(const std::string& title, const std::string& fileName);
  void OnOpenDataFolder();
  void OnHelp();
  void OnColumnClick(int column);
  void OnTabChange(int index);
  void OnListEndScroll();
  // The list's sort comparison.
  static int CompareRows(const CompeteFileRow& a, const CompeteFileRow& b, const es::CompeteFileList& sort) {
    return es::CompareCompeteRows(a, b, sort.SortColumn(), sort.SortAscending(), false);
  }
  // The selected row, or -1.
  int SelectedRow() const;
  void SelectRow(int row);

 public slots:
  void accept() override;

 private:
  std::string openPath() const;

  CMainDataSever* dm_;
  std::string resultPath_;
  es::CompeteFileList files_;
  CompeteFileModel* model_ = nullptr;
  QTabBar* tabs_ = nullptr;
  QTreeView* list_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* new_ = nullptr;
  QPushButton* import_ = nullptr;
  QPushButton* delete_ = nullptr;
  QTextBrowser* advert_ = nullptr;
  int tab_ = 0;
  es::CloudPaging paging_;
};

// Runs the chooser; the chosen file's full path, or an empty text.
ES_API std::string RunCompetitionChooser(CMainDataSever* dm, QWidget* parent = nullptr);
