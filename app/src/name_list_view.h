#pragma once
// The individual roster: the entry list of the current group before (and,
// for the few edits still allowed, after) the match is created.
#include <QAbstractTableModel>
#include <functional>
#include <string>
#include <vector>

#include <QPointer>

#include "controls.h"
#include "find_dialog.h"
#include "panes.h"
#include "roster_bar.h"

class CMainDataSever;
class CDateBise;
class QMenu;
class QPushButton;
class QTableView;
struct fGroup;
struct player;

constexpr int kNameListColumns = 37;

// The player list as a table; texts are made when the view asks.
class CNameListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit CNameListModel(QObject* parent = nullptr);
  void SetGroup(const fGroup* g) { group_ = g; }
  // Replaces the rows by the list from `head` in list order.
  void Fill(player* head);
  int AddRow(player* p);
  void RemoveRow(int row);
  void Redraw();
  player* At(int row) const { return row >= 0 && row < int(rows_.size()) ? rows_[row] : nullptr; }
  const std::vector<player*>& Rows() const { return rows_; }
  // Stable sort of the rows by a column.
  void Sort(int column, bool ascending);

  static std::string CellText(const player* p, int column, const fGroup* g);
  // Ascending comparison of two entrants by a column: <0, 0, >0.
  static int CompareRows(const player* a, const player* b, int column, const fGroup* g);
  // The captions: string 62494 or 62495, cut to the columns.
  static std::vector<std::string> Captions(const fGroup* g);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation o, int role) const override;

 private:
  std::vector<player*> rows_;
  const fGroup* group_ = nullptr;
  std::vector<std::string> captions_;
};

// Copies entrants into another group as new rows of its entry list, numbered
// after its last entrant, all in one transaction: true when every copy was
// stored (the target's count then grows by their number), false when none
// was.
bool CopyEntrantsToGroup(CDateBise& db, fGroup& target, const std::vector<player*>& entrants);

class CNameListView : public CPaneView {
  Q_OBJECT
 public:
  explicit CNameListView(QWidget* parent = nullptr);
  ~CNameListView() override;

  // The data manager, when not the frame's (tests).

  void OnInitialUpdate() override;
  void FillList();
  int AddRow(player* p);
  void RefreshButtons();
  void UpdateStatusPanes();

  // Commands.
  void OnAdd();
  void OnEdit();
  void OnDelete();
  // "批量导入": entrants from another competition or a workbook.
  void OnBatchImport();
  void OnComputerDraw();
  // "等级同步": ratings and titles of every entrant from the platform.
  void OnLevelSync();
  // "报名下载": the platform's entries merged into the group.
  void OnDownloadEntries();
  void OnQuickNumbering();
  void OnCreateMatch();
  // The i-th group of the "分配到它组" list.
  void OnMoveToGroup(int index);
  // The groups offered to receive entrants: others not ended, in list order.
  std::vector<fGroup*> TargetGroups() const;
  // The list's right-click menu (object name "namelistMenu"), built for the
  // current selection; null when it does not open.
  QMenu* BuildContextMenu();
  void SelectAll();
  void InvertSelection();
  // Header click.
  void OnSortColumn(int column);
  void SortBy(int column, bool ascending);

  CNameListModel* Model() const { return model_; }
  QTableView* List() const { return list_; }
  const CHeaderEx& Header() const { return header_; }
  // Selected rows, ascending.
  std::vector<int> SelectedRows() const;

  // Find (Ctrl+F, "查找(&F)"): the modeless find dialog from the selected
  // row; each search goes down from the last row found and round from the
  // top once, selecting the row it finds (none when nothing matches).
  void OnFindInView() override;
  bool FindNext(const std::string& text, bool wholeWord, bool matchCase);
  // The first matching row after `start` (-1: from the top), round once; -1
  // when none.
  int FindRow(int start, const std::string& text, bool wholeWord, bool matchCase) const;
  CFindDialog* FindDialog() const { return findDialog_; }

  // The member editor (DataViwe::ShowPlayEdit by default): 1 on OK.
  using PlayEdit = std::function<int(player* p, int numberEditable)>;
  void SetPlayEdit(PlayEdit edit) { playEdit_ = std::move(edit); }

 public slots:
  void OnRefreshView(int lParam = 0) override;
  void OnReloadView() override;

 private:
  int runPlayEdit(player* p, int numberEditable);
  void afterNumbering();
  void showDistributeMenu();

  CNameListModel* model_;
  QTableView* list_;
  CHeaderEx header_;
  bool initialised_ = false;
  PlayEdit playEdit_;
  RosterBar bar_;
  QPointer<CFindDialog> findDialog_;
  int findStart_ = -1;
};

// Registers the roster as the view of PaneKind::NameList.
void RegisterNameListView();
