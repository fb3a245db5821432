#pragma once
// CStartFormView: the right pane while no competition is loaded and whenever
// the user asks to change the competition. It lists the competition files of
// the data folder (or, once the platform's store is in, the cloud backups)
// and from that list opens, creates, copies in, restores and deletes
// competitions. Two pages beside it show the platform's content page and the
// tutorial shipped with the program.
#include <string>

#include "eventsetup/CompeteFileActions.h"
#include "eventsetup/CompeteFiles.h"
#include "eventsetup/SelectionHooks.h"
#include "panes.h"

class CompeteFileModel;
class CXPGroupBox;
class QPushButton;
class QRadioButton;
class QTextBrowser;
class QTreeView;
class QUrl;

class CStartFormView : public CPaneView {
  Q_OBJECT
 public:
  explicit CStartFormView(QWidget* parent = nullptr);

  void OnInitialUpdate() override;
  es::CompeteFileList& Files() { return files_; }
  int ListMode() const { return m_nListMode; }
  bool ScanFinished() const { return scanFinished_; }

  void StartScan();
  void ShowCloudList();
  bool FetchCloudPage();
  void UpdateButtons();
  void OpenSelectedFile();
  void NewCompetition();
  bool ImportFile();
  bool RestoreCloudFile();
  void DeleteSelected();
  void OpenDataFolder();
  void OnColumnClick(int column);
  void SetListMode(int mode);
  int SelectedRow() const;
  void SelectRow(int row);
  // A link of a page: "app:open:<target>" opens the target with the shell.
  void OnPageLink(const QUrl& url);

 private:
  std::string openPath() const;

  es::CompeteFileList files_;
  CompeteFileModel* model_ = nullptr;
  QTreeView* list_ = nullptr;
  QRadioButton* local_ = nullptr;
  QRadioButton* cloud_ = nullptr;
  QPushButton* open_ = nullptr;
  QPushButton* new_ = nullptr;
  QPushButton* import_ = nullptr;
  QPushButton* delete_ = nullptr;
  QTextBrowser* content_ = nullptr;
  QTextBrowser* tutorial_ = nullptr;
  int m_nListMode = 0;
  bool scanFinished_ = false;
  bool initialised_ = false;
  es::CloudPaging paging_;
};
