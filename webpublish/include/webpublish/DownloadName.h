#pragma once
// CDownloadName: the one-dialog download of the current group's entry list
// from the pairing-software interface ("groupEntryName"), with tick boxes,
// the entrants the roster already holds marked "[*]", and new player records
// for the ticked ones.
#include <QDialog>
#include <string>
#include <vector>

#include "webpublish/export.h"

class CMainDataSever;
class QLabel;
class QTreeView;
struct player;

class WP_API CDownloadName : public QDialog {
  Q_OBJECT
 public:
  // One downloaded entrant.
  struct CItemInfo {
    int id = 0;  // "idCardID"
    bool inRoster = false;
    std::string team;
    std::string name;
    unsigned char sex = 0;  // 0 male, other values female
    std::string createTime;
    std::string tel;
    std::string idCard;
    std::string birthday;
    std::string img;  // kept, not shown or imported
  };

  CDownloadName(CMainDataSever* dataSever, player** newPlayers, player* roster, QWidget* parent = nullptr);
  ~CDownloadName() override;

  // IDOK after "开始导入" over a list with rows (the chain of new records,
  // the caller's, in the output); IDCANCEL otherwise.
  int DoModal();

  const std::vector<CItemInfo>& Items() const;
  // Column text of a row, as the list shows it.
  QString CellText(int row, int column) const;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void GetDat();
  void OnOK();
  void OnAllsellBut();
  void OnNewseleBut();

  class Model;
  Model* model_ = nullptr;
  CMainDataSever* m_pDataSever = nullptr;
  player** m_ppNewPlayers = nullptr;
  player* m_pRoster = nullptr;
  QTreeView* list_ = nullptr;
  QLabel* count_ = nullptr;
  bool loaded_ = false;
};
