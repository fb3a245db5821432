#pragma once
// The round view of the systems whose rounds are all laid out when the match
// is created (round robins, Howell movements, team tournaments from movement
// tables): one round at a time on the round board, stepped through with
// "上一轮"/"下一轮". Moving past the latest round closes it (results check,
// backup, standings, save); after the last planned round the same button
// ends or resumes the match. The view pairs nothing itself.
#include <functional>

#include "matchedit/listex.h"
#include "panes.h"

class CIntegralView;
class CScoreSum;
class ResultStore;
class CMainDataSever;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
struct fGroup;
struct player;
struct RefereeArrange;

// One standings computation as the view asks for it.
struct CycleStandings {
  enum Kind { CardGameTeams, Individuals, TeamMatch, Teams } kind = Individuals;
  player* list = nullptr;
  int curBout = 0;
  int sumBout = 0;
  fGroup* group = nullptr;
  player* members = nullptr;
  // The standings after an earlier round, taken again for the places its
  // records hold: a card game's item rows are scored for them but not
  // stored (the standings over every round that follow store them).
  bool earlier = false;
};

// What the view hands to other libraries; each defaults to the real one,
// tests observe or script them.
struct CycleRoundHooks {
  std::function<void(const CycleStandings&)> standings;
  // Saves every record: true when saved. Unset: the data manager's save,
  // run inside the round close's transaction (quick scoring's save then goes
  // through the frame's wait-dialog job).
  std::function<bool(int mode)> saveAll;
  // The results-entry dialog on the shown round: true on OK.
  std::function<bool(CMainDataSever* dm, fGroup* group, player* list, int round,
                     CListEx<RefereeArrange*>* referees, QWidget* parent)>
      quickScoring;
};

class CCycleBoutSeleBiew : public CPaneView {
  Q_OBJECT
 public:
  explicit CCycleBoutSeleBiew(QWidget* parent = nullptr);
  ~CCycleBoutSeleBiew() override;

  CycleRoundHooks& Hooks() { return hooks_; }

  void OnInitialUpdate() override;
  void Refresh() override;
  void OnPrevRound();
  void OnNextRound();
  void OnQuickScoring();
  // A result of any round was stored or cleared: the standings are computed
  // again over every result stored and saved.
  void OnResultsChanged();
  // The board's requests for the hovered entrant's calculation sheet and
  // name card.
  void OnDoubleClickChanged(int index);
  // "下一轮", or at the last planned round "比赛结束"/"继续比赛".
  void UpdateNextText();

  unsigned char ShownRound() const { return m_nShownRound; }
  CIntegralView* Board() const { return m_board; }
  CListEx<RefereeArrange*>& RefereeList() { return m_refereeList; }

  // Team records play the rounds (team kind 1 outside the team-match system).
  static bool TeamRounds(const fGroup* g);
  // The double-click list of team groups and multi-game individual groups.
  static bool TeamClicks(const fGroup* g);
  // Runs one standings computation on the engine, on `sum` when one is
  // given (standings of several rounds taken one after another share it).
  static void RunStandings(CMainDataSever* dm, const CycleStandings& s, CScoreSum* sum = nullptr);
  // The standings computation of round count `n` while round `shownRound`
  // is shown.
  static CycleStandings StandingsOf(CMainDataSever* dm, fGroup* g, int n, int shownRound);
  // Closes the latest round `shownRound` (with `last`, ends the planned
  // rounds there instead: Bout becomes doneBout + 1): the round counter, the
  // standings computed for it and every record are stored in one
  // transaction, and the next round is made current. False when the file
  // refused it: then the file and memory keep the round open, with the
  // standings they had. Needs no window.
  static bool CloseRound(CMainDataSever* dm, fGroup* g, int shownRound, bool last, const CycleRoundHooks& hooks);

 public slots:
  void OnRefreshView(int lParam = 0) override;
  void OnReloadView() override;
  void OnFindInView() override;

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void layoutFrame();
  void showLabel();
  void updateQuick();
  void saveAll(int mode);
  void clearReferees();
  // Runs a results action so that it and the standings after it are stored
  // as one (ResultStore).
  void storeResults(const std::function<void()>& act);

  QFrame* frame_;
  int m_bInitialised = 0;
  unsigned char m_nShownRound = 0;
  std::string clickList_;
  CIntegralView* m_board = nullptr;
  CListEx<RefereeArrange*> m_refereeList{10};
  ResultStore* store_ = nullptr;  // the results action under way
  QPushButton* prev_;
  QPushButton* next_;
  QLabel* label_;
  QPushButton* quick_;
  QPushButton* help_;
  QComboBox* clicks_;
  CycleRoundHooks hooks_;
};

// Registers the view as the pane of PaneKind::CycleBoutSele.
void RegisterCycleBoutSeleView();
