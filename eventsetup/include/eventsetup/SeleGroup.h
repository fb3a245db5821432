#pragma once
// The group manager: the open competition's groups as a list of rich rows
// with an icon per game kind, from which the organiser opens a group, adds
// one through the new-group wizard, deletes and reorders groups. Each change
// reaches the file and the data manager's list at once; Cancel undoes none.
#include <QDialog>

#include "eventsetup/export.h"

class CMainDataSever;
class QLabel;
class QListView;
class QStandardItemModel;
struct fGroup;

// In the settings library's namespace: the data-editing library has a group
// chooser of the same name.
namespace es {

class ES_API CSeleGroup : public QDialog {
  Q_OBJECT

 public:
  explicit CSeleGroup(CMainDataSever* data, QWidget* parent = nullptr);
  ~CSeleGroup() override;

  // The group chosen to be opened after OK; null for the open group or
  // Cancel.
  fGroup* Result() const { return result_; }
  QListView* List() const { return list_; }

  void OnOK();
  void OnListActivate();
  void OnAddGroup();
  void OnDeleteGroup();
  // Groups of another competition file, through the import dialog.
  void OnImportGroups();
  void OnMoveUp();
  void OnMoveDown();

 protected:
  void done(int result) override;

 private:
  int AddGroupItem(fGroup* g);
  fGroup* Selected() const;
  int SelectedRow() const;
  void Select(int row);
  void SwapRows(int a, int b);
  void ShowTotal();

  CMainDataSever* data_;
  int openId_ = 0;
  fGroup* result_ = nullptr;
  bool orderChanged_ = false;
  QListView* list_;
  QStandardItemModel* model_;
  QLabel* total_;
};

}  // namespace es
