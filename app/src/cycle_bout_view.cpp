/*
 * Runs a match one round at a time and keeps its standings in step with the results.
 * OnInitialUpdate creates the board and sets the flag that holds back clicks and refreshes until
 * then; Refresh shows the round after doneBout. Stepping forward from the open round goes through
 * CloseRound, which moves the counter, computes and saves in one transaction, or restores the old
 * state. Changed results take another path: storeResults wraps the action, and OnResultsChanged
 * recomputes places from the shown round before saving. Both paths describe a computation with
 * StandingsOf and, unless a hook takes it, execute it in RunStandings.
 */
#include "cycle_bout_view.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <algorithm>
#include <optional>

#include "matchedit/HelpWindow.h"
#include "bout_sele_view.h"
#include "datastore/DateBise.h"
#include "engine/ScoreSum.h"
#include "engine/ScoreSumPkpf.h"
#include "eventsetup/ResultsInput.h"
#include "eventsetup/SelectionHooks.h"
#include "main_frame.h"
#include "matchedit/MainDataSever.h"
#include "matchedit/teams.h"
#include "pairboard/IntegralView.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/modal.h"
#include "platform/strings.h"
#include "round_strings.h"
#include "webpublish/LinkVantora.h"

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

enum : int {
  IDS_MATCH_OVER = 41,
  IDS_CYCLE_PREV = 66700,
  IDS_CYCLE_NEXT = 66701,
  IDS_CYCLE_QUICK = 66702,
  IDS_CYCLE_HELP = 66703,
  IDS_CYCLE_CLICKS_LABEL = 66704,
  IDS_CYCLE_ROUND_LABEL = 66705,
};

// Height of the button band above the board.
constexpr int kBand = 70;

}  // namespace

// Builds the controls at fixed positions but no board, so m_board stays null until
// OnInitialUpdate. Code that can run earlier, such as a resize, has to test it.
CCycleBoutSeleBiew::CCycleBoutSeleBiew(QWidget* parent) : CPaneView(PaneKind::CycleBoutSele, parent) {
  auto button = [this](int id, int text, int x, int w) {
    auto* b = new QPushButton(Q(pf::LoadStr(text)), this);
    b->setObjectName(QString::number(id));
    b->setGeometry(x, 8, w, 26);
    return b;
  };
  prev_ = button(1092, IDS_CYCLE_PREV, 8, 80);
  label_ = new QLabel(this);
  label_->setObjectName("1094");
  label_->setAlignment(Qt::AlignCenter);
  label_->setGeometry(92, 8, 60, 26);
  next_ = button(1093, IDS_CYCLE_NEXT, 156, 80);
  quick_ = button(1106, IDS_CYCLE_QUICK, 250, 80);
  help_ = button(1129, IDS_CYCLE_HELP, 334, 60);
  auto* clicksLabel = new QLabel(Q(pf::LoadStr(IDS_CYCLE_CLICKS_LABEL)), this);
  clicksLabel->setGeometry(8, 40, 140, 24);
  clicks_ = new QComboBox(this);
  clicks_->setObjectName("1028");
  clicks_->setGeometry(150, 40, 120, 24);
  frame_ = new QFrame(this);
  frame_->setObjectName("1000");
  frame_->setFrameShape(QFrame::StyledPanel);

  connect(prev_, &QPushButton::clicked, this, [this] {
    if (m_bInitialised) OnPrevRound();
  });
  connect(next_, &QPushButton::clicked, this, [this] {
    if (m_bInitialised) OnNextRound();
  });
  connect(quick_, &QPushButton::clicked, this, [this] {
    if (m_bInitialised) OnQuickScoring();
  });
  connect(help_, &QPushButton::clicked, this,
          [] { help::OpenProgramHelp(); });
  // QComboBox emits activated for a user's choice and not for setCurrentIndex, so selecting an
  // entry in Refresh does not come back here.
  connect(clicks_, &QComboBox::activated, this, [this](int i) {
    if (m_bInitialised) OnDoubleClickChanged(i);
  });

  // Only this hook gets a default. The standings and saveAll hooks stay empty, and an empty one
  // makes CloseRound use RunStandings and SaveAllPlay.
  hooks_.quickScoring = [](CMainDataSever* dm, fGroup* g, player* list, int round,
                           CListEx<RefereeArrange*>* referees, QWidget* parent) {
    const std::string caption = dm->pSysParameter ? dm->pSysParameter->title : std::string();
    return ui::RunModalOver(
               new CResultsInput(caption, list, dm->TroopHead, g, dm->ResultShow, round, &dm->HotKey, dm, referees,
                                 parent),
               [](CResultsInput& d) { return d.DoModal(); }, IDCANCEL) == IDOK;
  };
}

CCycleBoutSeleBiew::~CCycleBoutSeleBiew() {
  clearReferees();
  // The copies of the teams kept for the next correction go with the view.
  CScoreSum::LetGoOfRoundCopies();
}

bool CCycleBoutSeleBiew::TeamRounds(const fGroup* g) { return g && g->ToopType == 1 && g->BpType != 5; }

// With ToopType 0 and BpType 1, a Multibureau of 2 gives the team list and 0 the individual one. A
// null group counts as individual.
bool CCycleBoutSeleBiew::TeamClicks(const fGroup* g) {
  return TeamRounds(g) || (g && g->ToopType == 0 && g->BpType < 2 && g->Match.Multibureau > 0);
}

// The list owns its entries, so they are deleted before the pointers are dropped. The board holds
// the address of this same list, which is why it is emptied and refilled rather than replaced.
void CCycleBoutSeleBiew::clearReferees() {
  for (RefereeArrange* r : m_refereeList) delete r;
  m_refereeList.RemoveAll();
}

// A second call does nothing. The flag has to be set before Refresh, which returns at once while
// it is 0.
void CCycleBoutSeleBiew::OnInitialUpdate() {
  if (m_bInitialised) return;
  m_bInitialised = 1;
  m_board = new CIntegralView(frame_);
  m_board->setObjectName("1084");
  m_board->m_pRefereeList = &m_refereeList;
  m_board->m_hNotifyWnd = this;
  connect(m_board, &CIntegralView::resultsChanged, this, &CCycleBoutSeleBiew::OnResultsChanged);
  // The desk menu's sheets print here as on the points system's board: a
  // menu item that did nothing would pass for a sheet that failed.
  connect(m_board, &CIntegralView::printRatingSheet, this, [this](int id) { PrintDeskSheet(Dm(), id, false); });
  connect(m_board, &CIntegralView::printNameCard, this, [this](int id) { PrintDeskSheet(Dm(), id, true); });
  // The board runs its result commands through this wrapper, so the standings that follow a change
  // belong to the same store action.
  m_board->m_resultScope = [this](const std::function<void()>& command) { storeResults(command); };
  m_board->show();
  layoutFrame();
  Refresh();
  UpdateNextText();
}

void CCycleBoutSeleBiew::resizeEvent(QResizeEvent* e) {
  CPaneView::resizeEvent(e);
  layoutFrame();
}

// The board takes the space below the button band. In a view 50 pixels high, 50 - 70 would be
// negative, so the height is held at 0.
void CCycleBoutSeleBiew::layoutFrame() {
  frame_->setGeometry(0, kBand, width(), std::max(0, height() - kBand));
  if (m_board) m_board->setGeometry(frame_->contentsRect());
}

void CCycleBoutSeleBiew::showLabel() {
  const fGroup* g = Group();
  label_->setText(Q(pf::Format(pf::LoadStr(IDS_CYCLE_ROUND_LABEL).c_str(), int(m_nShownRound), g ? int(g->Bout) : 0)));
}

// With Bout 7, rounds 1 to 6 show the plain next text. Round 7 offers to end the match while
// BoutExit is 0, and to resume it otherwise.
void CCycleBoutSeleBiew::UpdateNextText() {
  const fGroup* g = Group();
  if (!g) return;
  int id = IDS_CYCLE_NEXT;
  if (m_nShownRound >= g->Bout) id = g->BoutExit ? int(IDS_ROUND_RESUME) : int(IDS_MATCH_OVER);
  next_->setText(Q(pf::LoadStr(id)));
}

// Returns to the open round whatever round was on show: doneBout 3 shows round 4. The text of the
// next button is not set here, so callers follow up with UpdateNextText where it may change.
void CCycleBoutSeleBiew::Refresh() {
  CMainDataSever* dm = Dm();
  fGroup* g = Group();
  if (!m_bInitialised || !dm || !g) return;
  m_nShownRound = static_cast<unsigned char>(g->doneBout + 1);
  showLabel();
  dm->SetStirplayer(m_nShownRound, false);

  clearReferees();
  LoadRoundReferees(dm, g, m_nShownRound, m_refereeList);
  ShowStatusCounts(Frame(), dm, TeamRounds(g));

  updateQuick();

  const bool team = TeamClicks(g);
  const std::string list = pf::LoadStr(team ? IDS_ROUND_TEAM_CLICKS : IDS_ROUND_CLICKS);
  // The entries are rebuilt only when the loaded text differs from the last one, as when the group
  // changes between team and individual clicks.
  if (list != clickList_) {
    QSignalBlocker block(clicks_);
    clicks_->clear();
    for (const std::string& s : StringItems(team ? IDS_ROUND_TEAM_CLICKS : IDS_ROUND_CLICKS)) clicks_->addItem(Q(s));
    clickList_ = list;
  }
  {
    QSignalBlocker block(clicks_);
    // Team entries start at the value 2, so MoustTwo 3 selects index 1 and a value below 2 is
    // raised to 2. A value beyond the list selects the first entry but is itself left unchanged.
    if (team) {
      if (dm->MoustTwo < 2) dm->MoustTwo = 2;
      clicks_->setCurrentIndex(dm->MoustTwo - 2 < clicks_->count() ? dm->MoustTwo - 2 : 0);
    } else {
      clicks_->setCurrentIndex(dm->MoustTwo >= 0 && dm->MoustTwo < clicks_->count() ? dm->MoustTwo : 0);
    }
  }
  if (m_board) m_board->SetPlayReseat(dm);
}

// Reads CurBout rather than the shown round, so it is called after SetStirplayer. With doneBout 3,
// CurBout 3 gives 2 < 3 and disables entry, while CurBout 4 gives 3 < 3 and leaves it open.
void CCycleBoutSeleBiew::updateQuick() {
  CMainDataSever* dm = Dm();
  const fGroup* g = Group();
  if (!dm || !g) return;
  // Results of a closed round are not entered here.
  const bool earlier = int(dm->CurBout) - 1 < g->doneBout;
  quick_->setEnabled(!(earlier || g->BoutExit || dm->Lock));
  quick_->setVisible(g->BpType != 6);
}

// Stepping back is display only: doneBout stays, and nothing is computed or saved. It stops at
// round 1.
void CCycleBoutSeleBiew::OnPrevRound() {
  CMainDataSever* dm = Dm();
  if (!dm || m_nShownRound <= 1) return;
  --m_nShownRound;
  showLabel();
  dm->SetStirplayer(m_nShownRound, false);
  if (m_board) m_board->SetPlayReseat(dm);
  updateQuick();
  UpdateNextText();
}

// The round numbers are narrowed to bytes, so they must stay within 255. A card game does not use
// them: it scores its items first, then ranks the teams.
void CCycleBoutSeleBiew::RunStandings(CMainDataSever* dm, const CycleStandings& s, CScoreSum* shared) {
  const auto cur = static_cast<BYTE>(s.curBout);
  const auto rounds = static_cast<BYTE>(s.sumBout);
  // Filled only when no shared engine is passed; a shared one keeps its state for the caller's
  // next round.
  std::optional<CScoreSum> own;
  CScoreSum& sum = shared ? *shared : own.emplace(dm);
  switch (s.kind) {
    case CycleStandings::CardGameTeams:
      CScoreSumPkpf(dm).SumMp(!s.earlier);
      sum.BeginPkpfCompostMc(s.list, s.group, dm->DpFormHead);
      break;
    case CycleStandings::TeamMatch:
      sum.BeginSumTournamentToop(s.list, cur, rounds, s.group, dm->DpFormHead, s.members);
      break;
    default:
      sum.BeginSum(s.list, cur, rounds, s.group, dm->DpFormHead, s.members);
  }
}

// BpType 6 is tested first and wins over ToopType. BpType 5 means a team match only when ToopType
// is above 0; with 0 the group is ranked as individuals. Individuals take the current round from
// shownRound, but teams take it from dm->CurBout, so the right round must be current before this
// is called for them.
CycleStandings CCycleBoutSeleBiew::StandingsOf(CMainDataSever* dm, fGroup* g, int n, int shownRound) {
  CycleStandings s;
  s.group = g;
  s.sumBout = n;
  if (g->BpType == 6) {
    s.kind = CycleStandings::CardGameTeams;
    s.list = dm->TroopHead;
  } else if (g->ToopType <= 0) {
    s.kind = CycleStandings::Individuals;
    s.list = dm->PlayerHead;
    s.curBout = shownRound;
  } else {
    s.kind = g->BpType == 5 ? CycleStandings::TeamMatch : CycleStandings::Teams;
    s.list = dm->TroopHead;
    s.curBout = dm->CurBout;
    s.members = dm->PlayerHead;
  }
  return s;
}

void CCycleBoutSeleBiew::saveAll(int mode) {
  if (hooks_.saveAll) hooks_.saveAll(mode);
  else if (CMainFrame* f = Frame()) f->OnRunSaveAll(mode);
  else if (CMainDataSever* dm = Dm()) dm->SaveAllPlay(static_cast<unsigned char>(mode));
}

bool CCycleBoutSeleBiew::CloseRound(CMainDataSever* dm, fGroup* g, int shownRound, bool last,
                                    const CycleRoundHooks& hooks) {
  if (!dm || !g) return false;
  auto standings = [&](int n) {
    const CycleStandings s = StandingsOf(dm, g, n, shownRound);
    if (hooks.standings) hooks.standings(s);
    else RunStandings(dm, s);
  };
  // Kept so that a failed close can put both counters back.
  const short done = g->doneBout, planned = g->Bout;
  CDateBise* db = dm->pDateBise;
  // The round counter, the standings, ratings and places computed for it and
  // every record go in one transaction: a program killed half way leaves the
  // round open with the standings before it, never closed without them.
  std::optional<CDbTransaction> tx;
  if (db) {
    tx.emplace(*db);
    // Returns before anything in memory has changed, so there is nothing to restore.
    if (!tx->Active()) return false;
  }
  if (last) {
    // Ending does not raise doneBout. With doneBout 6, Bout becomes 7 and round 7 remains the open
    // one, so a resumed match can take results there and be ended again.
    g->Bout = static_cast<short>(g->doneBout + 1);
  } else {
    if (TeamRounds(g)) dm->CyAddBoutToopField();
    ++g->doneBout;
  }
  // The round just opened counts nothing yet: its empty records would add
  // each entrant's points to his progressive score once more.
  standings(StandingsRounds(dm, g));
  // Each step from here runs only if the one before it succeeded. Without a database the update
  // counts as done and the save alone decides.
  bool ok = !db || db->ExecuteSql("UPDATE [Group] SET [Bout]=?,[doneBout]=? WHERE((id=?)) ",
                                  {int(g->Bout), int(g->doneBout), g->id});
  if (ok && !last) {
    dm->SetStirplayer(shownRound + 1, false);
    if (TeamRounds(g))
      for (player* t = dm->TroopHead; t; t = t->next) dm->SetChildXh(t, false);
  }
  // The save comes after the next round is made current, and the commit after the save, so a
  // refused record undoes the counter too.
  if (ok) ok = hooks.saveAll ? hooks.saveAll(0) : dm->SaveAllPlay(0) == 1;
  if (ok && tx) ok = tx->Commit() == 1;
  if (ok) return true;
  // The file keeps the round open; so does memory, with its standings.
  if (tx) tx->Rollback();
  // The counters and the current round go back before the standings are recomputed, because
  // StandingsRounds and StandingsOf read them.
  g->doneBout = done;
  g->Bout = planned;
  if (!last) dm->SetStirplayer(shownRound, false);
  standings(StandingsRounds(dm, g));
  return false;
}

// With Bout 7 and doneBout 3, pressing on round 2 just shows round 3, while on round 4 it closes
// that round first and then shows 5. On round 7 the button toggles the end of the match instead.
void CCycleBoutSeleBiew::OnNextRound() {
  CMainDataSever* dm = Dm();
  fGroup* g = Group();
  if (!dm || !g) return;
  CDateBise* db = dm->pDateBise;
  if (m_nShownRound < g->Bout) {
    if (m_nShownRound > g->doneBout) {
      // A refusal here leaves the round open with nothing written.
      if (m_board && !m_board->AttorneyDisk()) return;
      if (db) db->Output(1);
      // CloseRound has restored the records by now; the board is filled again from them and the
      // shown round stays.
      if (!CloseRound(dm, g, m_nShownRound, false, hooks_)) {
        if (m_board) m_board->SetPlayReseat(dm);
        return;
      }
    }
    ++m_nShownRound;
    showLabel();
    dm->SetStirplayer(m_nShownRound, false);
    if (m_board) m_board->SetPlayReseat(dm);
    updateQuick();
    UpdateNextText();
    return;
  }

  const bool latest = m_nShownRound > g->doneBout;
  // Resuming skips this, as BoutExit is then nonzero.
  if (!g->BoutExit && latest) {
    if (m_board && !m_board->AttorneyDisk()) return;
    if (!CloseRound(dm, g, m_nShownRound, true, hooks_)) return;
  }
  // Has to come before the flag is flipped, since BoutExit 0 is what tells ending from resuming.
  if (!g->BoutExit && g->Match.event_group_id != 0) CLinkVantora(dm, true).ZodidMatchFinish(g);
  const int was = g->BoutExit;
  g->BoutExit = was ? 0 : -1;
  // If the file refuses the flag, memory takes the old value back and the button keeps its text.
  // Without a database the flip is kept in memory alone.
  if (db && !db->ExecuteSql("UPDATE [Group] SET [BoutExit]=? WHERE((id=?))", {int(g->BoutExit), g->id})) {
    g->BoutExit = was;
    return;
  }
  UpdateNextText();
  Refresh();
  update();
}

// Individuals and team matches (BpType 5) are entered from the player list, other groups from the
// team list. Cancelling the dialog leaves without recomputing the standings.
void CCycleBoutSeleBiew::OnQuickScoring() {
  CMainDataSever* dm = Dm();
  fGroup* g = Group();
  if (!dm || !g || !hooks_.quickScoring) return;
  player* list = (g->ToopType <= 0 || g->BpType == 5) ? dm->PlayerHead : dm->TroopHead;
  storeResults([&] {
    if (!hooks_.quickScoring(dm, g, list, m_nShownRound, &m_refereeList, nullptr)) return;
    if (m_board) m_board->SetPlayReseat(dm);
    // The results the grid stored and the standings after them are written
    // together, once.
    OnResultsChanged();
  });
}

void CCycleBoutSeleBiew::OnResultsChanged() {
  CMainDataSever* dm = Dm();
  fGroup* g = Group();
  if (!dm || !g || g->doneBout < 0) return;
  // Called outside a store action, it starts one and runs again inside it. Within quick scoring
  // the action is already under way, so no second one is opened.
  if (!store_) {
    storeResults([this] { OnResultsChanged(); });
    return;
  }
  const int counted = StandingsRounds(dm, g);
  // Read before WithLatestRoundCurrent changes the current round; places are recomputed from this
  // round on.
  const int shown = dm->CurBout;
  WithLatestRoundCurrent(dm, g, [&](int latest) {
    // The rounds taken one after another share their round tables.
    CScoreSum sum(dm);
    sum.KeepRoundTables();
    auto run = [&](const CycleStandings& s) {
      if (hooks_.standings) hooks_.standings(s);
      else RunStandings(dm, s, &sum);
    };
    // A team match's later rounds are taken side by side where that gives
    // the places the rounds taken one after another give, the standings
    // over every round beside them (the round on show is then an earlier
    // one: making the latest current took the change into the records'
    // running points); each round's places are stored as soon as it is
    // ranked.
    const int last = std::min(latest - 1, counted);
    const CycleStandings now = StandingsOf(dm, g, counted, latest);
    // The engine is asked only if all the tests before it hold. When it returns false, the rounds
    // are taken one after another below.
    const bool apart = !hooks_.standings && RoundsSideBySide() && now.kind == CycleStandings::TeamMatch &&
                       shown >= 1 && shown <= last &&
                       CScoreSum::PlacesOfTeamRounds(dm->TroopHead, dm->PlayerHead, shown, last, g, dm->DpFormHead,
                                                     [&] { run(now); },
                                                     [&](int round) { store_->StorePlaces(dm, round); });
    if (!apart) {
      PlacesFromRound(dm, g, shown, latest, counted, [&](int k) {
        CycleStandings s = StandingsOf(dm, g, k, k);
        s.earlier = true;
        run(s);
      });
      // Runs after the earlier rounds, so that the records end with the standings over every
      // counted round.
      run(StandingsOf(dm, g, counted, latest));
    }
    store_->SaveChanged(dm);
  });
  if (m_board) m_board->viewport()->update();
}

// The view may be destroyed while the action runs, for instance during a dialog. The QPointer then
// turns null and the callback does nothing; otherwise it reloads the data before Refresh reads it.
void CCycleBoutSeleBiew::storeResults(const std::function<void()>& act) {
  QPointer<CCycleBoutSeleBiew> self(this);
  ResultStore::Run(Dm(), this, store_, act, [self] {
    if (!self) return;
    CMainDataSever* dm = self->Dm();
    if (!dm) return;
    ReloadFromFile(dm, self->Group(), self->m_board);
    self->Refresh();
  });
}

// Reverses the offset used in Refresh: index 1 stores 3 for team clicks and 1 for individual ones.
void CCycleBoutSeleBiew::OnDoubleClickChanged(int index) {
  CMainDataSever* dm = Dm();
  if (!dm || index < 0) return;
  dm->MoustTwo = index + (TeamClicks(Group()) ? 2 : 0);
}

// Refresh may jump to another round, so the next button's text is set again after it.
void CCycleBoutSeleBiew::OnRefreshView(int lParam) {
  CPaneView::OnRefreshView(lParam);
  if (!m_bInitialised) return;
  Refresh();
  UpdateNextText();
}

void CCycleBoutSeleBiew::OnReloadView() {
  CPaneView::OnReloadView();
  if (m_bInitialised && m_board) m_board->DeletcDeskImage();
}

void CCycleBoutSeleBiew::OnFindInView() {
  CPaneView::OnFindInView();
  if (m_bInitialised && m_board) m_board->OnFind();
}

// Creates no view itself; the factory makes a new one per call, owned by the parent widget it is
// given.
void RegisterCycleBoutSeleView() {
  RegisterPaneFactory(PaneKind::CycleBoutSele,
                      [](QWidget* parent) -> CPaneView* { return new CCycleBoutSeleBiew(parent); });
}
