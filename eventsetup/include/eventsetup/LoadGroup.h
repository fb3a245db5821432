#pragma once
// The group import dialog: lists the groups of another competition file with
// check boxes and copies the ticked ones into the open file on a worker
// thread, one transaction per group, appending each to the data manager's
// group list. The chosen file is opened for reading only and never changed.
// A file that belongs to a platform account opens only after that account's
// login has been confirmed by the platform.
#include <QDialog>
#include <atomic>
#include <string>
#include <thread>

#include "datastore/DateBise.h"
#include "eventsetup/export.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;
struct fGroup;

namespace es {

class ES_API CLoadGroup : public QDialog {
  Q_OBJECT

 public:
  CLoadGroup(const std::string& path, CDateBise* target, fGroup** groupHead, fGroup** groupTail,
             QWidget* parent = nullptr);
  ~CLoadGroup() override;

  // The account check, then the dialog: 0 when the check refused (the dialog
  // is not shown), else the dialog's result (1 once the import has run).
  int DoModal();
  // True when the file has no platform account or its account's login was
  // confirmed.
  bool CheckAccount();
  QTreeWidget* List() const { return list_; }

  void OnOK();

 signals:
  // The status text as the import goes on ("正在导入%d/%d").
  void statusChanged(const QString& text);

 protected:
  void reject() override;
  void closeEvent(QCloseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void FillGroupList();
  void ImportWorker(std::vector<int> ids);

  std::string sourcePath_;
  CDateBise sourceDb_;
  CDateBise* targetDb_;
  fGroup** head_;
  fGroup** tail_;
  QTreeWidget* list_;
  QProgressBar* progress_;
  QLabel* status_;
  QPushButton* ok_;
  QPushButton* cancel_;
  std::atomic<bool> running_{false};
  std::thread worker_;
};

}  // namespace es
