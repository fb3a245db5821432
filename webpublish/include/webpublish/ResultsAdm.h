#pragma once
// The results tables published to the platform: CResultsAdm lists the
// tables of the groups or of the event and deletes the ones ticked;
// CResultsNameEdit names a table before the publish sequence sends it.
#include <QDialog>
#include <string>

#include "webpublish/export.h"

class CMainDataSever;
class QLineEdit;
class QPushButton;
class QTreeWidget;
struct fGroup;

class WP_API CResultsNameEdit : public QDialog {
  Q_OBJECT
 public:
  explicit CResultsNameEdit(QWidget* parent = nullptr);
  // 1 on OK (the name is then in `name`), else 0.
  int DoModal();

  std::string name;  // at most 200 characters

 private:
  QLineEdit* edit_ = nullptr;
};

class WP_API CResultsAdm : public QDialog {
  Q_OBJECT
 public:
  // One listed table, owned by its row.
  struct CItemInfo {
    int bEvent = 0;      // 1 a table of the event, 0 of a group
    int platformId = 0;  // the event's event_id or the group's event_group_id
    int tableId = 0;     // the platform's number of the table
    std::string name;       // as shown: "group-title" for a group table
    std::string published;  // the platform's creation time
  };

  CResultsAdm(CMainDataSever* dm, int bEvent, bool bAll, QWidget* parent = nullptr);
  ~CResultsAdm() override;
  int DoModal();

  // Loads one group's tables (the event's with `event` set) into the list:
  // false when the login was cancelled or the platform failed.
  bool getGroupRlist(fGroup* group, int event);
  // Deletes one table on the platform.
  bool del_groupR(int tableId, bool event);
  void AddItem(CItemInfo* info);
  // Frees every row.
  void DelData();
  // The delete button: the ticked rows, bottom-up.
  void OnDel();
  // The first show's load (all groups and the event, or one of them).
  void Load();

  CMainDataSever* pDataSever = nullptr;
  bool bAll = false;
  int bEvent = 0;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  QTreeWidget* list_ = nullptr;
  bool loaded_ = false;
};
