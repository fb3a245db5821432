#pragma once
// The entry-list download wizard: the platform's groups of the event (page
// "107"), then the entrants of the chosen group (page "10021"), those the
// roster already holds drawn green. Finish hands back new player records for
// the ticked entrants.
#include <QAbstractTableModel>
#include <QWizardPage>
#include <string>
#include <vector>

#include "webpublish/DownNames.h"
#include "webpublish/WizardSheet.h"
#include "webpublish/export.h"

class CMainDataSever;
class QLabel;
class QTreeView;

// The rows of the group list: name and entry count.
class WP_API CWebGroupModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  using QAbstractTableModel::QAbstractTableModel;
  int rowCount(const QModelIndex& = {}) const override { return int(rows.size()); }
  int columnCount(const QModelIndex& = {}) const override { return 2; }
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation o, int role) const override;
  void Reset(std::vector<WebGroupEntry> list);

  std::vector<WebGroupEntry> rows;
};

// The rows of the entrant list with their tick boxes (column 0).
class WP_API CWebEntrantModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  CWebEntrantModel(std::vector<int> pieces, QObject* parent);
  int rowCount(const QModelIndex& = {}) const override { return int(rows.size()); }
  int columnCount(const QModelIndex& = {}) const override { return int(headers_.size()); }
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation o, int role) const override;
  void Reset(std::vector<WebEntrant> list);
  // Ticks every row, or with `onlyNew` exactly the rows not in the roster.
  void TickAll(bool onlyNew);

  std::vector<WebEntrant> rows;
  std::vector<bool> ticked;

 private:
  std::vector<QString> headers_;
};

// The wizard's two pages. The data-editing dialogs have a CNameList of their
// own; these stay apart in their namespace.
namespace downname {

class CNameList;

class WP_API CGroupList : public QWizardPage {
  Q_OBJECT
 public:
  explicit CGroupList(QWidget* parent = nullptr);
  void initializePage() override;
  bool validatePage() override;

  int m_eventId = 0;
  std::string* m_pWebPasswd = nullptr;
  std::string* m_pWebLoginName = nullptr;
  std::string* m_pGroupGuid = nullptr;
  CWebRequest* m_pWebRequest = nullptr;
  CNameList* m_pNames = nullptr;

 private:
  CWebGroupModel model_;
  QTreeView* list_ = nullptr;
  bool initialised_ = false;
};

class WP_API CNameList : public QWizardPage {
  Q_OBJECT
 public:
  explicit CNameList(QWidget* parent = nullptr);
  void initializePage() override;
  bool validatePage() override;
  CWebEntrantModel* Model() { return &model_; }

  std::string m_heading;
  std::string m_groupName;
  int m_groupId = 0;
  std::string* m_pWebPasswd = nullptr;
  std::string* m_pWebLoginName = nullptr;
  player* m_pRoster = nullptr;
  player** m_ppNewPlayers = nullptr;
  CWebRequest* m_pWebRequest = nullptr;

 private:
  CWebEntrantModel model_;
  QTreeView* list_ = nullptr;
  QLabel* heading_ = nullptr;
  QLabel* count_ = nullptr;
};

}  // namespace downname

class WP_API CDownNameSheet : public CWizardSheet {
  Q_OBJECT
 public:
  CDownNameSheet(CWebRequest* request, std::string* loginName, std::string* passwordDigest, int eventId,
                 player** newPlayers, player* roster, std::string& groupGuid, const QString& caption,
                 QWidget* parent = nullptr);
  CDownNameSheet(CWebRequest* request, std::string* loginName, std::string* passwordDigest, int eventId,
                 player** newPlayers, player* roster, std::string& groupGuid, unsigned captionId,
                 QWidget* parent = nullptr);

  // Owned by the wizard.
  downname::CGroupList* m_GroupList = nullptr;
  downname::CNameList* m_NameList = nullptr;
};

// The wizard on the data manager's request object and login, for the
// competition's platform event. `roster` is the list the new entrants are
// checked against (players or teams with their members). IDWIZFINISH with
// the chain of new records (the caller's) in `newPlayers` and the chosen
// group's identifier in `groupGuid`; IDCANCEL otherwise.
WP_API int RunDownNameSheet(CMainDataSever& dm, player* roster, const std::string& caption, player** newPlayers,
                            std::string& groupGuid, QWidget* parent = nullptr);
