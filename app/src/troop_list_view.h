#pragma once
// The team roster: the teams of a team group as top rows of a tree, each
// with its members as child rows, before and around the creation of the
// match.
#include <QAbstractItemModel>
#include <functional>
#include <string>
#include <vector>

#include <QPointer>

#include "find_dialog.h"
#include "panes.h"
#include "roster_bar.h"

class CMainDataSever;
class QPushButton;
class QTreeView;
struct fGroup;
struct player;

constexpr int kTroopListColumns = 35;

// The team-record list as a two-level tree; texts are made when asked.
class CTroopListModel : public QAbstractItemModel {
  Q_OBJECT
 public:
  explicit CTroopListModel(QObject* parent = nullptr);
  void SetGroup(const fGroup* g) { group_ = g; }
  // Replaces the rows by the teams from `teams` and their member chains.
  void Fill(player* teams);
  int TeamCount() const { return static_cast<int>(rows_.size()); }
  player* Team(int row) const;
  player* Member(int team, int row) const;
  int MemberCount(int team) const;
  // The record of a row (team or member), the team of a row.
  player* Record(const QModelIndex& i) const;
  player* TeamOf(const QModelIndex& i) const;
  bool IsTeamRow(const QModelIndex& i) const { return i.isValid() && i.internalId() == 0; }
  QModelIndex IndexOf(const player* record) const;

  // The text of a team row (`team` null) or of a member row (`team` its
  // team, `position` its place in the team from 1).
  static std::string CellText(const player* p, const player* team, int position, int column, const fGroup* g);
  // The 35 captions of string 62515; caption 12 by the group's kind.
  static std::vector<std::string> Captions(const fGroup* g);
  static const int kWidths[kTroopListColumns];

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation o, int role) const override;

 private:
  struct Row {
    player* team;
    std::vector<player*> members;
  };
  std::vector<Row> rows_;
  const fGroup* group_ = nullptr;
  std::vector<std::string> captions_;
};

// Member order: the taking order of a draw where the j-th pick is the
// (r + 1)-th member not yet taken, r = random(m - j).
void ShuffleMembers(player* team, const std::function<int(int)>& random);
// Stable order of the members by their record id, smallest first.
void SortMembersByEntry(player* team);

class CTroopListView : public CPaneView {
  Q_OBJECT
 public:
  explicit CTroopListView(QWidget* parent = nullptr);
  ~CTroopListView() override;


  void OnInitialUpdate() override;
  void FillTree();
  void RefreshButtons();
  void UpdateStatusPanes();
  // Places an entrant under the team its unit names (created when missing).
  void AddMemberRow(player* entrant);

  // Commands.
  void OnAdd();
  void OnAddMember();
  // "添加团队": the team wizard's team and members, stored and shown.
  void OnAddTeam();
  // Pairs made from a drawn order of the players, two at a time: the
  // existing team records are reused first, new ones made after them; when
  // none was made the unused ones are deleted. An odd last player stays out.
  void FormPairs(const std::vector<player*>& order);
  // "批量导入": entrants from another competition or a workbook; their
  // units become teams.
  void OnImport();
  void OnDelete();
  void OnEdit();
  void OnComputerNumbering();
  // "等级同步": ratings and titles of every member from the platform.
  void OnLevelSync();
  // "报名下载": the platform's entries merged into their teams.
  void OnDownloadEntries();
  // Member order: random (true) or by entry; asks first.
  void OnMemberOrder(bool random);
  void OnCreateMatch();
  // Searches forward from where the last search stopped; true when found.
  bool FindNext(const std::string& text, bool wholeWord, bool matchCase);

  CTroopListModel* Model() const { return model_; }
  QTreeView* Tree() const { return tree_; }
  CFindDialog* FindDialog() const { return findDialog_; }
  player* Selected() const;
  void Select(const player* record);

  // The editors (the data-view dialogs by default): 1 on OK.
  // The member editor is told whether the unit may be changed and whether
  // a new one may be typed (otherwise it is picked from the teams).
  using PlayEdit = std::function<int(player* p, int unitEditable, int unitTypedFreely)>;
  using RoopEdit = std::function<int(player* team, int numberEditable, int& orderChanged)>;
  void SetPlayEdit(PlayEdit e) { playEdit_ = std::move(e); }
  void SetRoopEdit(RoopEdit e) { roopEdit_ = std::move(e); }
  // The random source of the member draw (pf::RandomInt by default).
  void SetRandom(std::function<int(int)> r) { random_ = std::move(r); }
  // The team wizard (CNewTroopDlg by default): 1 on OK with the team's
  // values in `team` and its new members chained from `members`.
  using TeamWizard = std::function<int(player& team, int& ranking, player*& members)>;
  void SetTeamWizard(TeamWizard w) { teamWizard_ = std::move(w); }

 public slots:
  void OnRefreshView(int lParam = 0) override;
  void OnReloadView() override;
  void OnFindInView() override;

 private:
  int runPlayEdit(player* p, int unitEditable, int unitTypedFreely);
  int runRoopEdit(player* team, int numberEditable, int& orderChanged);
  void expandTeams();

  CTroopListModel* model_;
  QTreeView* tree_;
  bool initialised_ = false;
  PlayEdit playEdit_;
  RoopEdit roopEdit_;
  std::function<int(int)> random_;
  TeamWizard teamWizard_;
  QPointer<CFindDialog> findDialog_;
  // Where the next search starts: team row and member position (-1 the
  // team's members from the first, then the team's own row).
  int findTeam_ = -1;
  int findMember_ = 0;
  // What the last added member had, offered for the next one.
  std::string unit_ = "--", remark_;
  int sex_ = 1;
  RosterBar bar_;
};

// Registers the team roster as the view of PaneKind::TroopList.
void RegisterTroopListView();
