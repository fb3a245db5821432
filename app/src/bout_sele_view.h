#pragma once
// The points-system round view: one tab per round, the round board of the
// selected round inside the tab area, and the round control panel CReportView
// in a horizontal pager below. The panel creates, re-pairs and deletes rounds,
// withdraws and readmits entrants and ends or resumes the match; the view
// keeps the tabs, the board and the referee records of the shown round in
// step with the data manager. Controls are named by their ids.
#include <QPointer>
#include <functional>

#include "matchedit/RoundResults.h"
#include "matchedit/listex.h"
#include "panes.h"
#include "preset_rules.h"

class CBoutSeleView;
class CIntegralView;
class ResultStore;
class CMainDataSever;
class QComboBox;
class QPushButton;
class QScrollArea;
class QTabBar;
struct fGroup;
struct player;
struct PointsPairing;
struct RefereeArrange;

// What the panel opens in other libraries' dialogs; each defaults to the
// real dialog, tests script them.
struct RoundPanelHooks {
  // DataViwe::ShowSeleRevocationList: the number of entrants ticked.
  std::function<int(player* list, short team, unsigned char mode)> revocationList;
  // DataViwe::ShowArtificalBp: 1 on OK.
  std::function<int(fGroup* group, player* list)> manualPairing;
  // The results-entry dialog on the shown round: true on OK.
  std::function<bool(CMainDataSever* dm, fGroup* group, int round, CListEx<RefereeArrange*>* referees,
                     QWidget* parent)>
      quickScoring;
  // Saves every record (the wait dialog's job); unset: the frame's job.
  std::function<void(int mode)> saveAll;
};

class CReportView : public QWidget {
  Q_OBJECT
 public:
  explicit CReportView(QWidget* parent = nullptr);

  unsigned char m_nShownRound = 255;
  CIntegralView* m_pBoard = nullptr;
  QPointer<CBoutSeleView> m_hHostWnd;
  CListEx<RefereeArrange*>* m_pRefereeList = nullptr;

  RoundPanelHooks& Hooks() { return hooks_; }

  int SetRound(unsigned char round);
  void OnNewRound();
  // The new round in two halves around the scheme dialog: the checks, the
  // standings and the save (false: stop), then backup, round, pairing, save
  // and the new tab.
  bool BeginNewRound();
  void MakeRound(int algorithm, PresetList& presets);
  void OnRearrange();
  void OnWithdraw();
  void OnRejoin();
  void OnAddMember();
  void OnQuickScoring();
  void OnManualPairing();
  void OnEndMatch();
  void OnDeleteLast();
  void OnDoubleClickChanged(int index);
  // Pairs the shown round again over `list`.
  void RearrangeRound(player* list);

  // The group is a team group (ToopType 1 or 2), a multi-game individual
  // group, or either (team mode of the double-click combo).
  static bool TeamGroup(const fGroup* g);
  static bool MultiGame(const fGroup* g);

 private:
  CMainDataSever* dm() const;
  fGroup* group() const;
  player* entrants() const;
  void saveAll(int mode);
  // Runs the chosen pairer with the fall-back question; true when done.
  bool pair(int algorithm, PresetList& presets, bool firstRoundOld);
  // The old pairer, and what its stop leaves for the organiser to check.
  bool pairOld(const PointsPairing& a);
  void orderTeams();
  QPushButton* button(int id, const std::string& text);

  RoundPanelHooks hooks_;
  QPushButton* rearrange_;
  QPushButton* newRound_;
  QPushButton* deleteLast_;
  QPushButton* rejoin_;
  QPushButton* addMember_;
  QPushButton* endMatch_;
  QPushButton* quick_;
  QPushButton* help_;
  QPushButton* withdraw_;
  QPushButton* manual_;
  QComboBox* clicks_;
};

class CBoutSeleView : public CPaneView {
  Q_OBJECT
 public:
  explicit CBoutSeleView(QWidget* parent = nullptr);
  ~CBoutSeleView() override;

  // The data manager, when not the frame's (tests).
  player* Entrants() const;

  void OnInitialUpdate() override;
  void RecalcLayout();
  // The height of the panel's band for a width.
  static int BandHeight(int width) { return width >= 468 ? 67 : 87; }
  void ReloadRounds();
  void ReloadRefereeList();
  void UpdateStatusCounts();
  void OnTabChanged(int index);
  void OnRoundCreated();
  void OnDeleteLastRound();
  // A result of any round was stored or cleared: the standings are computed
  // again over every result stored and saved, so that the roster, the file
  // and every sheet show them.
  void OnResultsChanged();
  // The same with the places of every round from `from` on taken again (the
  // rounds before the shown one included).
  void StoreStandings(int from);
  void OnAddMember();
  void OnAddTeam();
  void OnAddPlayer();
  // Saves every record in the frame's wait dialog (or directly without one).
  void SaveAll(int mode);
  // Runs a results action so that it and the standings after it are stored
  // as one (ResultStore); false when the file refused it.
  bool StoreResults(const std::function<void()>& act);

  QTabBar* Tabs() const { return tabs_; }
  CReportView* Panel() const { return m_panel; }
  CIntegralView* Board() const { return m_board; }
  QScrollArea* Pager() const { return m_pager; }
  CListEx<RefereeArrange*>& RefereeList() { return m_refereeList; }

  // The member editor for a new player (DataViwe::ShowPlayEdit by default).
  using PlayEdit = std::function<int(player* p)>;
  void SetPlayEdit(PlayEdit edit) { playEdit_ = std::move(edit); }

 public slots:
  void OnRefreshView(int lParam = 0) override;
  void OnReloadView() override;
  void OnFindInView() override;

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void clearReferees();
  void selectTab(int index);
  // Says so when an entrant just added has the round's bye.
  void TellLateBye(const player* p);

  QTabBar* tabs_;
  CReportView* m_panel;
  QScrollArea* m_pager;
  CIntegralView* m_board = nullptr;
  int m_bInitialised = 0;
  CListEx<RefereeArrange*> m_refereeList{10};
  PlayEdit playEdit_;
  ResultStore* store_ = nullptr;  // the results action under way
};

// The referee records of `round` of a group, read from the file into `list`:
// one per board for individual listings, one per sub-board for team matches.
void LoadRoundReferees(CMainDataSever* dm, fGroup* g, int round, CListEx<RefereeArrange*>& list);
// The three entrant counters of the frame's status bar, for teams or players.
void ShowStatusCounts(CMainFrame* f, CMainDataSever* dm, bool teams);
// Runs `run` with the group's round in progress (`doneBout` + 1, given to
// it) made current, then makes the shown round current again.
void WithLatestRoundCurrent(CMainDataSever* dm, fGroup* g, const std::function<void(int)>& run);
// With round `latest` current, takes the standings after each round from
// `from` (the round whose results changed) to the last counted round before
// `latest` again, each with that round current (`run` gets it), so that the
// places its records hold follow the change; then makes `latest` current
// again. Nothing is written.
void PlacesFromRound(CMainDataSever* dm, fGroup* g, int from, int latest, int counted,
                     const std::function<void(int)>& run);
// Whether a stored change on the points-system rounds, or on a team match's
// rounds, takes the places of the later rounds side by side
// (CScoreSum::PlacesOfRounds, PlacesOfTeamRounds) wherever that gives what
// PlacesFromRound gives: on unless switched off, as the tests that compare
// the two do.
void TakeRoundsSideBySide(bool on);
bool RoundsSideBySide();
// The rounds the standings are recomputed over: those the sheets count
// (RoundsCounted), and round 1 while none is.
int StandingsRounds(CMainDataSever* dm, const fGroup* g);
// The desk menu's sheets of one entrant at the round on show: the
// calculation sheet, or the name card when `nameCard`.
void PrintDeskSheet(CMainDataSever* dm, int id, bool nameCard);

// A results action (a board command, the results grid) and the standings
// that follow it, stored as one: the entrants' rows are taken before the
// action, and whatever the action stores and every row the standings move
// reach the file in one transaction, or none of it does.
class ResultStore {
 public:
  // Runs `act` in a store of `dm`'s file kept in `owner`'s `slot` while it
  // runs, or, when the owner has one under way already, in that one (an
  // action inside another joins it). When the store fails, `reload` reads
  // the group again from the file, so that what is shown is what the file
  // holds. The slot is left alone once the owner is gone.
  // True when the store reached the file (or there was no file, or it joined
  // one under way).
  static bool Run(CMainDataSever* dm, QObject* owner, ResultStore*& slot, const std::function<void()>& act,
                  const std::function<void()>& reload);
  // Writes the rows moved since the store opened (the standings just worked
  // out); a failure fails the store.
  void SaveChanged(CMainDataSever* dm);
  // Writes the places of round `round` that moved since the store opened,
  // ahead of SaveChanged; a failure fails the store.
  void StorePlaces(CMainDataSever* dm, int round);
  // Compares the entrants' rows ahead of SaveChanged, once nothing changes
  // them any more before it; it may run on another thread while StorePlaces
  // writes.
  void CompareEntrants(CMainDataSever* dm);
  // A write of the action failed (reported): nothing of the store reaches
  // the file.
  void Fail() { failed_ = true; }
  const me::SavedRows& Rows() const { return rows_; }

 private:
  me::SavedRows rows_;
  bool failed_ = false;
};

// Reads the group's round counter and records again from the file and makes
// the shown round (or the last one the file has) current: what memory holds
// after a store the file refused. When the records cannot be read either,
// memory holds none of them (nothing half read can be shown or written
// back), the organiser is told, and false comes back.
bool ReloadFromFile(CMainDataSever* dm, fGroup* g, CIntegralView* board);

// Registers the view as the pane of PaneKind::BoutSele.
void RegisterBoutSeleView();
