#pragma once
// The level-title report wizard: the groups to report (page "10023", each
// item HTML with a tick box), then the candidates of the ticked groups (page
// "10024") whose Next sends the titles; after a run without a negative
// answer it offers Back and Finish. The single-dialog form is CUpLevelDlg.
#include <QAbstractListModel>
#include <QAbstractTableModel>
#include <QDialog>
#include <QStyledItemDelegate>
#include <QWizardPage>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "webpublish/UpLevel.h"
#include "webpublish/WizardSheet.h"
#include "webpublish/export.h"

class CMainDataSever;
class CWebRequest;
class QCheckBox;
class QLabel;
class QListView;
class QPushButton;
class QTreeView;

// Where the report's platform acts come from (the platform client by
// default); tests put their own in.
using LevelPlatformFactory = std::function<std::unique_ptr<LevelPlatform>(CMainDataSever*)>;
WP_API void SetLevelPlatformFactory(LevelPlatformFactory f);
WP_API std::unique_ptr<LevelPlatform> MakeLevelPlatform(CMainDataSever* dm);

// How the grade bands of a group are edited (the data-editing dialogs'
// grade dialog): 2 when rows changed.
using GradeEditor = std::function<int(stuctGrade** head, stuctGrade** tail, fGroup* group, CMainDataSever* dm,
                                      const std::vector<std::string>& categories)>;
WP_API void SetGradeEditor(GradeEditor f);

// One listed group.
struct LevelGroupItem {
  fGroup* group = nullptr;
  stuctGrade* head = nullptr;
  stuctGrade* tail = nullptr;
  bool owned = false;  // bands loaded for the list (freed with it)
  bool ticked = false;
};

// The HTML of a group's item.
WP_API std::string LevelGroupItemHtml(const LevelGroupItem& item);

// Renders an item's HTML beside its tick box.
class WP_API CHtmlItemDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class WP_API CLevelGroupModel : public QAbstractListModel {
  Q_OBJECT
 public:
  using QAbstractListModel::QAbstractListModel;
  int rowCount(const QModelIndex& = {}) const override { return int(items.size()); }
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  void Refresh(int row);
  void BeginReset() { beginResetModel(); }
  void EndReset() { endResetModel(); }

  std::vector<LevelGroupItem> items;
  // The group names alone, without the item HTML.
  bool namesOnly = false;
  // Told of a tick box the user changed (row, ticked); answers whether the
  // change stands.
  std::function<bool(int, bool)> onTick;
};

// The candidate rows (columns 组别 姓名 证件号 单位 成绩 称号 局数 状态).
class WP_API CLevelRowModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  CLevelRowModel(CUpLevelList* list, bool shortForm, QObject* parent);
  int rowCount(const QModelIndex& = {}) const override;
  int columnCount(const QModelIndex& = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation o, int role) const override;
  void Reload();
  void RowChanged(int row);

 private:
  CUpLevelList* list_;
  bool short_;
};

class WP_API CUpLevelGroupSele : public QWizardPage {
  Q_OBJECT
 public:
  explicit CUpLevelGroupSele(QWidget* parent = nullptr);
  ~CUpLevelGroupSele() override;
  void initializePage() override;
  bool validatePage() override;
  CLevelGroupModel* Model() { return &model_; }

  void OnAllSele(bool on);
  void OnGradeSet();

  CMainDataSever* m_pDataSever = nullptr;
  class CUpLevelPlay* m_pPlay = nullptr;
  int m_type = 0;
  int m_players = 0;
  int m_ticked = 0;

 private:
  void FreeItems();
  bool OnTick(int row, bool ticked);

  CLevelGroupModel model_;
  QListView* list_ = nullptr;
  QPushButton* grades_ = nullptr;
  QCheckBox* all_ = nullptr;
};

class WP_API CUpLevelPlay : public QWizardPage {
  Q_OBJECT
 public:
  explicit CUpLevelPlay(QWidget* parent = nullptr);
  ~CUpLevelPlay() override;
  void initializePage() override;
  bool validatePage() override;
  int nextId() const override;
  CUpLevelList& List() { return list_; }

  // Brings the fee state up to date; false when the platform could not tell.
  bool SyncFees();
  void OnButton1311();
  // The upload and the report page (Next).
  void OnNext();

  CMainDataSever* m_pDataSever = nullptr;
  CUpLevelGroupSele* m_pGroups = nullptr;
  // How a fee order's payment is shown (the QR dialog by default).
  std::function<bool(const FeeOrder&)> pay;

 private:
  void UpdateButton();

  CUpLevelList list_;
  CLevelRowModel model_;
  QTreeView* view_ = nullptr;
  QLabel* count_ = nullptr;
  QLabel* hint_ = nullptr;
  QPushButton* button1311_ = nullptr;
};

class WP_API CUpLevelSheet : public CWizardSheet {
  Q_OBJECT
 public:
  CUpLevelSheet(CWebRequest* request, CMainDataSever* dm, unsigned captionId, QWidget* parent = nullptr,
                int firstPage = 0);
  CUpLevelSheet(CWebRequest* request, CMainDataSever* dm, const QString& caption, QWidget* parent = nullptr,
                int firstPage = 0);

  CUpLevelGroupSele* m_GroupSele = nullptr;
  CUpLevelPlay* m_Play = nullptr;
};

// The single dialog (template 205): groups with tick boxes, the players of
// the ticked groups within their rank bands, "上报" sends them.
class WP_API CUpLevelDlg : public QDialog {
  Q_OBJECT
 public:
  CUpLevelDlg(CMainDataSever* dm, QWidget* parent = nullptr);
  ~CUpLevelDlg() override;
  CUpLevelList& List() { return list_; }
  // Ticks or unticks a group row (as its tick box does).
  void SetGroupTicked(int row, bool on);
  void OnOK();
  void OnGradeSet();

 private:
  int ShowList(fGroup* group, const stuctGrade* head);
  void RemoveGroup(fGroup* group);
  void UpdateCount();

  CMainDataSever* m_pDataSever = nullptr;
  CUpLevelList list_;
  CLevelRowModel names_;
  CLevelGroupModel groups_;
  QTreeView* nameView_ = nullptr;
  QListView* groupView_ = nullptr;
  QLabel* count_ = nullptr;
};

// The wizard of the cloud menu's level-title report on the data manager (the
// menu refuses a competition that is not an association event first); its
// result is of no further use to the caller.
WP_API void RunUpLevelSheet(CMainDataSever& dm, QWidget* parent = nullptr);
