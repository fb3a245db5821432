#include "bout_sele_view.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTabBar>
#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "matchedit/HelpWindow.h"
#include "datastore/DateBise.h"
#include "engine/ScoreSum.h"
#include "eventsetup/ResultsInput.h"
#include "eventsetup/SelectionHooks.h"
#include "helpers.h"
#include "library_engines.h"
#include "main_frame.h"
#include "matchedit/DataViwe.h"
#include "matchedit/MainDataSever.h"
#include "matchedit/teams.h"
#include "matchedit/webtb.h"
#include "pairboard/ArrangPlay.h"
#include "pairboard/IntegralView.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/modal.h"
#include "platform/strings.h"
#include "platform/ui.h"
#include "report/NameCards.h"
#include "report/ReportDlgBase.h"
#include "report/ReportPrint.h"
#include "round_strings.h"
#include "sele_arrang_dlg.h"
#include "team_entry.h"
#include "web_dlg.h"
#include "webpublish/LinkVantora.h"

namespace {

// TakeRoundsSideBySide.
bool roundsSideBySide = true;

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Panel button ids, in the order of their texts in the string table.
constexpr int kPanelIds[] = {1069, 1070, 1071, 1072, 1076, 1106, 1129, 1150, 1277};

std::string EndedMark(const fGroup* g) { return me::EndedRoundsMark(g->id); }

}  // namespace

// ---------------------------------------------------------------------------
// The round control panel

CReportView::CReportView(QWidget* parent) : QWidget(parent) {
  setObjectName("2001");
  const std::vector<std::string> texts = StringItems(IDS_PANEL_BUTTONS);
  auto text = [&](size_t i) { return i < texts.size() ? texts[i] : std::string(); };
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(4, 4, 4, 4);
  rearrange_ = button(kPanelIds[0], text(0));
  newRound_ = button(kPanelIds[1], text(1));
  deleteLast_ = button(kPanelIds[2], text(2));
  rejoin_ = button(kPanelIds[3], text(3));
  addMember_ = button(kPanelIds[4], text(4));
  quick_ = button(kPanelIds[5], text(5));
  help_ = button(kPanelIds[6], text(6));
  withdraw_ = button(kPanelIds[7], text(7));
  manual_ = button(kPanelIds[8], text(8));
  endMatch_ = button(1088, pf::LoadStr(IDS_ROUND_END));
  for (QPushButton* b : {rearrange_, newRound_, deleteLast_, withdraw_, rejoin_, addMember_, quick_, manual_,
                         endMatch_, help_})
    row->addWidget(b);
  row->addWidget(new QLabel(Q(text(9)), this));
  clicks_ = new QComboBox(this);
  clicks_->setObjectName("1028");
  row->addWidget(clicks_);
  row->addStretch();

  connect(rearrange_, &QPushButton::clicked, this, &CReportView::OnRearrange);
  connect(newRound_, &QPushButton::clicked, this, &CReportView::OnNewRound);
  connect(deleteLast_, &QPushButton::clicked, this, &CReportView::OnDeleteLast);
  connect(rejoin_, &QPushButton::clicked, this, &CReportView::OnRejoin);
  connect(addMember_, &QPushButton::clicked, this, &CReportView::OnAddMember);
  connect(quick_, &QPushButton::clicked, this, &CReportView::OnQuickScoring);
  connect(withdraw_, &QPushButton::clicked, this, &CReportView::OnWithdraw);
  connect(manual_, &QPushButton::clicked, this, &CReportView::OnManualPairing);
  connect(endMatch_, &QPushButton::clicked, this, &CReportView::OnEndMatch);
  connect(help_, &QPushButton::clicked, this,
          [] { help::OpenProgramHelp(); });
  connect(clicks_, &QComboBox::activated, this, &CReportView::OnDoubleClickChanged);

  hooks_.revocationList = [](player* list, short team, unsigned char mode) {
    return DataViwe().ShowSeleRevocationList(list, team, mode);
  };
  hooks_.manualPairing = [](fGroup* g, player* list) { return DataViwe().ShowArtificalBp(g, list); };
  hooks_.quickScoring = [](CMainDataSever* dm, fGroup* g, int round, CListEx<RefereeArrange*>* referees,
                           QWidget* parent) {
    const bool team = TeamGroup(g);
    const std::string caption = dm->pSysParameter ? dm->pSysParameter->title : std::string();
    return ui::RunModalOver(new CResultsInput(caption, team ? dm->TroopHead : dm->PlayerHead, dm->TroopHead, g,
                                              dm->ResultShow, round, &dm->HotKey, dm, referees, parent),
                            [](CResultsInput& d) { return d.DoModal(); }, IDCANCEL) == IDOK;
  };
}

QPushButton* CReportView::button(int id, const std::string& text) {
  auto* b = new QPushButton(Q(text), this);
  b->setObjectName(QString::number(id));
  return b;
}

bool CReportView::TeamGroup(const fGroup* g) { return g && (g->ToopType == 1 || g->ToopType == 2); }

bool CReportView::MultiGame(const fGroup* g) {
  return g && g->ToopType == 0 && g->BpType < 2 && g->Match.Multibureau > 0;
}

CMainDataSever* CReportView::dm() const { return m_hHostWnd ? m_hHostWnd->Dm() : nullptr; }

fGroup* CReportView::group() const {
  CMainDataSever* m = dm();
  return m && m->pSysParameter ? m->pSysParameter->pCurGroup : nullptr;
}

player* CReportView::entrants() const {
  CMainDataSever* m = dm();
  if (!m) return nullptr;
  return TeamGroup(group()) ? m->TroopHead : m->PlayerHead;
}

void CReportView::saveAll(int mode) {
  if (hooks_.saveAll) hooks_.saveAll(mode);
  else if (m_hHostWnd) m_hHostWnd->SaveAll(mode);
}

int CReportView::SetRound(unsigned char round) {
  m_nShownRound = round;
  CMainDataSever* m = dm();
  fGroup* g = group();
  if (!m || !g) return 1;
  m->LoadBoutParameter(g->id, round, m->BoutPam);
  endMatch_->setText(Q(pf::LoadStr(g->BoutExit ? IDS_ROUND_RESUME : IDS_ROUND_END)));
  manual_->setVisible(!MultiGame(g));
  const bool locked = m->Lock != 0;
  const bool ended = g->BoutExit != 0;
  const bool earlier = int(m->CurBout) - 1 < g->doneBout;
  const bool act = !(earlier || ended || locked);
  for (QPushButton* b : {rearrange_, newRound_, rejoin_, addMember_, withdraw_, quick_, manual_}) b->setEnabled(act);
  deleteLast_->setEnabled(g->doneBout != 0 && !ended && !locked);
  endMatch_->setEnabled(!locked);
  clicks_->setEnabled(!locked);

  QSignalBlocker block(clicks_);
  clicks_->clear();
  if (TeamGroup(g) || MultiGame(g)) {
    for (const std::string& s : StringItems(IDS_ROUND_TEAM_CLICKS)) clicks_->addItem(Q(s));
    if (m->MoustTwo < 2) m->MoustTwo = 2;
    clicks_->setCurrentIndex(m->MoustTwo - 2 < clicks_->count() ? m->MoustTwo - 2 : 0);
  } else {
    for (const std::string& s : StringItems(IDS_ROUND_CLICKS)) clicks_->addItem(Q(s));
    clicks_->setCurrentIndex(m->MoustTwo >= 0 && m->MoustTwo < clicks_->count() ? m->MoustTwo : 0);
  }
  return 1;
}

void CReportView::OnDoubleClickChanged(int index) {
  CMainDataSever* m = dm();
  if (!m || index < 0) return;
  const fGroup* g = group();
  m->MoustTwo = index + (TeamGroup(g) || MultiGame(g) ? 2 : 0);
}

void CReportView::OnDeleteLast() {
  if (m_hHostWnd) m_hHostWnd->OnDeleteLastRound();
}

void CReportView::orderTeams() {
  CMainDataSever* m = dm();
  if (!TeamGroup(group())) return;
  for (player* t = m->TroopHead; t; t = t->next) m->SetChildXh(t, false);
}

bool CReportView::pair(int algorithm, PresetList& presets, bool firstRoundOld) {
  CMainDataSever* m = dm();
  PointsPairing a;
  a.dm = m;
  a.group = group();
  a.list = entrants();
  a.presets = &presets.list;
  a.round = m->CurBout;
  PointsPairers& pairers = GetPointsPairers();
  if (algorithm == 0) {
    // The old pairer is offered for the new one's stop, with its reason: the
    // organiser's abort, or repeats the new pairer could not show to be the
    // fewest possible.
    const bool aborted = pairers.PairNew(a);
    const PairEnd end = pairers.LastEnd();
    std::string ask;
    if (aborted)
      ask = pf::LoadStr(IDS_ASK_OLD_PAIRER);
    else if (end.stop == PairStop::Unresolved)
      ask = pf::Format(pf::LoadStr(IDS_ASK_OLD_PAIRER_UNRESOLVED).c_str(), end.repeats, end.secondByes);
    else
      return true;
    if (ui::MessageBox(ask, "", MB_YESNO | MB_ICONQUESTION) != IDYES) return true;
    return pairOld(a);
  }
  if (firstRoundOld) return pairers.PairFirst(a);
  return pairOld(a);
}

bool CReportView::pairOld(const PointsPairing& a) {
  PointsPairers& pairers = GetPointsPairers();
  const bool done = pairers.PairOld(a);
  // No pairer is left to offer: the organiser learns why the round may need
  // a hand and what it holds.
  const PairEnd end = pairers.LastEnd();
  if (end.stop == PairStop::Aborted)
    ui::MessageBox(pf::Format(pf::LoadStr(IDS_OLD_PAIRER_ABORTED).c_str(), end.repeats, end.secondByes), "",
                   MB_OK | MB_ICONWARNING);
  else if (end.stop == PairStop::Unresolved)
    ui::MessageBox(pf::Format(pf::LoadStr(IDS_OLD_PAIRER_UNRESOLVED).c_str(), end.repeats, end.secondByes), "",
                   MB_OK | MB_ICONWARNING);
  return done;
}

bool CReportView::BeginNewRound() {
  CMainDataSever* m = dm();
  fGroup* g = group();
  if (!m || !g || !m_pBoard) return false;
  if (m->CurBout < g->doneBout + 1) return false;
  // A stray Enter must not pair a round nobody planned.
  if (g->Bout < g->doneBout + 2 &&
      ui::MessageBox(pf::Format(pf::LoadStr(IDS_ROUND_PAST_PLANNED).c_str(), int(g->Bout)), "",
                     MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2) != IDOK)
    return false;
  if (!m_pBoard->AttorneyDisk()) return false;
  const bool team = TeamGroup(g);
  CScoreSum(m).BeginSum(entrants(), m_nShownRound, static_cast<BYTE>(g->doneBout + 1), g, m->DpFormHead,
                        team ? m->PlayerHead : nullptr);
  saveAll(0);
  return true;
}

void CReportView::MakeRound(int algorithm, PresetList& presets) {
  CMainDataSever* m = dm();
  m_pBoard->DeletcDeskImage();
  if (m->pDateBise) m->pDateBise->Output(1);
  if (!m->AddBoutField(algorithm == 1)) {
    // The file could not take the round (reported); memory holds the rounds
    // it held before.
    m_pBoard->SetPlayReseat(m);
    return;
  }
  m->SetStirplayer(m->CurBout + 1, false);
  const bool done = pair(algorithm, presets, false);
  if (done) orderTeams();
  // A round the old pairer could not complete stays as it was left, shown so
  // that it can be paired again or deleted.
  saveAll(0);
  if (m_hHostWnd) m_hHostWnd->OnRoundCreated();
  fGroup* g = group();
  if (done && g && g->Match.event_group_id != 0 && !g->BoutExit)
    OfferGroupPublish(m, g, pf::LoadStr(IDS_ASK_PUBLISH_ROUND), "", true, this);
}

void CReportView::OnNewRound() {
  if (!BeginNewRound()) return;
  // The rules live until the command ends, whatever the pairer took out of
  // the list it was given.
  PresetList presets;
  CSeleArrangDlg dlg(dm(), group(), entrants(), &presets, 1, this);
  if (dlg.DoModal() != IDOK) return;
  MakeRound(dlg.m_nAlgorithm, presets);
}

void CReportView::OnRearrange() {
  CMainDataSever* m = dm();
  fGroup* g = group();
  if (!m || !g || m_nShownRound < g->doneBout + 1) return;
  // Pairing the round again counts the earlier rounds as a new round does.
  if (m_pBoard && !m_pBoard->AttorneyRounds()) return;
  RearrangeRound(entrants());
}

void CReportView::RearrangeRound(player* list) {
  CMainDataSever* m = dm();
  fGroup* g = group();
  if (!m || !g) return;
  PresetList presets;
  CSeleArrangDlg dlg(m, g, list, &presets, 0, this);
  if (dlg.DoModal() != IDOK) return;
  if (!pair(dlg.m_nAlgorithm, presets, m_nShownRound <= 1)) return;
  if (MultiGame(g) && m->pDateBise) {
    for (player* p = list; p; p = p->next)
      if (p->CurRival)
        m->pDateBise->ExecuteSql(
            "UPDATE [RivalScore] SET [order]=0,[result]=0,[score]=0,[score1]=0,[score2]=0 WHERE((RivalId=?))",
            {p->CurRival->id});
  }
  if (m_pBoard) m_pBoard->DeletcDeskImage();
  orderTeams();
  saveAll(0);
  m->SetPlayReseat(g->id, m_nShownRound);
  if (m_pBoard) m_pBoard->SetPlayReseat(m);
  // Pairing again clears the round's results: the totals lose them at once.
  if (m_hHostWnd) m_hHostWnd->OnResultsChanged();
  if (m_hHostWnd) m_hHostWnd->UpdateStatusCounts();
}

void CReportView::OnWithdraw() {
  CMainDataSever* m = dm();
  fGroup* g = group();
  if (!m || !g || m_nShownRound < g->doneBout + 1) return;
  if (m_pBoard && !m_pBoard->AttorneyRounds()) return;
  if (hooks_.revocationList(entrants(), TeamGroup(g) ? 1 : 0, 1)) RearrangeRound(entrants());
}

void CReportView::OnRejoin() {
  CMainDataSever* m = dm();
  fGroup* g = group();
  if (!m || !g || m_nShownRound < g->doneBout + 1) return;
  const bool team = TeamGroup(g);
  const int n = hooks_.revocationList(entrants(), team ? 1 : 0, 2);
  if (!n) return;
  for (player* p = entrants(); p; p = p->next) {
    Rival* x = p->CurRival;
    if (!x || x->result == RESULT_OUT || x->Seat != 0) continue;
    p->bCompos = 0;
    if (m_pBoard) m_pBoard->AddPlay(p, 1);
  }
  if (team) {
    m->TroopInSum = static_cast<short>(m->TroopInSum + n);
    m->TroopOutSum = static_cast<short>(m->TroopOutSum - n);
  } else {
    m->PlayerInSum = static_cast<short>(m->PlayerInSum + n);
    m->PlayerOutSum = static_cast<short>(m->PlayerOutSum - n);
  }
  if (m_hHostWnd) m_hHostWnd->UpdateStatusCounts();
}

void CReportView::OnAddMember() {
  CMainDataSever* m = dm();
  if (!m) return;
  if (m->pSysParameter && m->pSysParameter->platform_id > 0) {
    ui::MessageBox(pf::LoadStr(IDS_ROUND_ONLINE_NO_ADD));
    return;
  }
  if (m_hHostWnd) m_hHostWnd->OnAddMember();
}

namespace {

// What a desk shows of one seat's record of the round on show.
struct SeatShown {
  const Rival* r = nullptr;
  float integral = 0.0f;
  float score = 0.0f;
  unsigned char result = 0;
  unsigned char warning = 0;
  unsigned char move = 0;
  bool operator==(const SeatShown&) const = default;
};

struct DeskShown {
  DeskItem* desk = nullptr;
  std::vector<SeatShown> seats;
};

SeatShown ShownOf(const player* p) {
  SeatShown s;
  if (!p || !p->CurRival) return s;
  const Rival* r = p->CurRival;
  s = SeatShown{r, r->integral, r->score, r->result, r->warning, r->move};
  return s;
}

std::vector<DeskShown> DesksShown(CArrangPlay& board) {
  std::vector<DeskShown> out;
  for (DeskItem* d = board.first; d; d = d->d.next) {
    DeskShown& k = out.emplace_back();
    k.desk = d;
    for (int i = 0; i < d->SeatCount(); ++i) k.seats.push_back(ShownOf(d->SeatPlayer(i)));
  }
  return out;
}

// Composes again the desks whose seats show other values than they did
// before, and puts the board's visible desks on screen. A board whose desks
// were built anew meanwhile is taken whole.
void RedrawMoved(CIntegralView& view, const std::vector<DeskShown>& before) {
  CArrangPlay& board = view.Renderer();
  size_t i = 0;
  bool same = true;
  for (DeskItem* d = board.first; d && same; d = d->d.next, ++i) same = i < before.size() && before[i].desk == d;
  if (!same || i != before.size()) {
    board.RedrawAll();
  } else {
    for (const DeskShown& k : before) {
      bool moved = int(k.seats.size()) != k.desk->SeatCount();
      for (int s = 0; s < int(k.seats.size()) && !moved; ++s) moved = !(k.seats[s] == ShownOf(k.desk->SeatPlayer(s)));
      if (moved) CArrangPlay::ForgetDesk(k.desk);
    }
  }
  board.RenderDeskLayer();
  view.viewport()->update();
}

}  // namespace

void CReportView::OnQuickScoring() {
  CMainDataSever* m = dm();
  fGroup* g = group();
  if (!m || !g || !hooks_.quickScoring) return;
  auto enter = [&] {
    // The grid enters results at the tables as they stand: the desks stay,
    // and only those whose seats' records it or the standings moved are
    // composed again.
    const std::vector<DeskShown> before = m_pBoard ? DesksShown(m_pBoard->Renderer()) : std::vector<DeskShown>();
    if (!hooks_.quickScoring(m, g, m_nShownRound, m_pRefereeList, this)) return;
    // The results the grid stored and the standings after them are written
    // together, once.
    if (m_hHostWnd) m_hHostWnd->OnResultsChanged();
    if (m_pBoard) RedrawMoved(*m_pBoard, before);
  };
  if (m_hHostWnd) m_hHostWnd->StoreResults(enter);
  else enter();
}

void CReportView::OnManualPairing() {
  CMainDataSever* m = dm();
  fGroup* g = group();
  if (!m || !g) return;
  bool paired = false;
  auto pairByHand = [&] {
    if (hooks_.manualPairing(g, entrants()) != 1) return;
    paired = true;
    if (m_pBoard) m_pBoard->DeletcDeskImage();
    orderTeams();
    // The new pairing replaces the round's results: its records and the
    // standings without those results reach the file together.
    if (m_hHostWnd) m_hHostWnd->OnResultsChanged();
    else saveAll(2);
  };
  if (m_hHostWnd) m_hHostWnd->StoreResults(pairByHand);
  else pairByHand();
  if (!paired) return;
  if (m_pBoard) m_pBoard->SetPlayReseat(m);
  if (m_hHostWnd) m_hHostWnd->UpdateStatusCounts();
}

void CReportView::OnEndMatch() {
  CMainDataSever* m = dm();
  fGroup* g = group();
  if (!m || !g) return;
  CDateBise* db = m->pDateBise;
  if (!g->BoutExit) {
    if (m_pBoard && !m_pBoard->AttorneyDisk()) return;
    if (g->doneBout + 1 < g->Bout) {
      if (ui::MessageBox(pf::Format(pf::LoadStr(IDS_ROUND_END_EARLY).c_str(), int(g->Bout)), "",
                         MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return;
      const short planned = g->Bout;
      g->Bout = static_cast<short>(g->doneBout + 1);
      if (db && !db->ExecuteSql("UPDATE [Group] SET [Bout]=?,[doneBout]=? WHERE((id=?)) ",
                                {int(g->Bout), int(g->doneBout), g->id})) {
        // The file keeps its planned rounds; so does memory.
        g->Bout = planned;
        return;
      }
    }
    if (m_hHostWnd && m_hHostWnd->Frame()) m_hHostWnd->Frame()->OnRunRecalc(0);
    else CScoreSum(m).BeginSum(entrants(), m->CurBout, static_cast<BYTE>(g->doneBout + 1), g, m->DpFormHead,
                               TeamGroup(g) ? m->PlayerHead : nullptr);
    if (g->Match.event_group_id != 0) {
      // The platform hears of the end whatever it answers; the results go
      // up only when the organiser says so.
      CLinkVantora(m, true).ZodidMatchFinish(g);
      OfferGroupPublish(m, g, pf::LoadStr(IDS_ROUND_END_PUBLISH), pf::LoadStr(IDS_CLOUD_PUBLISH_CAPTION), false,
                        this);
    }
  }
  const int was = g->BoutExit;
  g->BoutExit = was ? 0 : -1;
  if (db) {
    // Resuming remembers the rounds the match ended with, so that deleting
    // the rounds played after it brings the end back; ending forgets them.
    const std::string mark = EndedMark(g);
    const int remembered = was ? g->doneBout + 1 : 0;
    CDbTransaction tx(*db);
    const bool ok = tx.Active() &&
                    db->ExecuteSql("UPDATE [Group] SET [BoutExit]=? WHERE((id=?))", {g->BoutExit, g->id}) &&
                    (m->GetWebTB(mark) == remembered || me::SetWebTB(*db, mark, remembered)) && tx.Commit() == 1;
    if (!ok) g->BoutExit = was;
  }
  SetRound(m->CurBout);
  update();
}

// ---------------------------------------------------------------------------
// The round view

CBoutSeleView::CBoutSeleView(QWidget* parent) : CPaneView(PaneKind::BoutSele, parent) {
  tabs_ = new QTabBar(this);
  tabs_->setObjectName("1000");
  tabs_->setExpanding(false);
  m_pager = new QScrollArea(this);
  m_pager->setObjectName("1004");
  m_pager->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_pager->setWidgetResizable(true);
  m_pager->setFrameShape(QFrame::NoFrame);
  m_panel = new CReportView;
  m_pager->setWidget(m_panel);
  m_panel->m_hHostWnd = this;
  m_panel->m_pRefereeList = &m_refereeList;
  connect(tabs_, &QTabBar::currentChanged, this, &CBoutSeleView::OnTabChanged);
}

CBoutSeleView::~CBoutSeleView() {
  clearReferees();
  // The copies of the entrants kept for the next correction are as large
  // as the group: they go with the view.
  CScoreSum::LetGoOfRoundCopies();
}

player* CBoutSeleView::Entrants() const {
  CMainDataSever* dm = Dm();
  if (!dm) return nullptr;
  return CReportView::TeamGroup(Group()) ? dm->TroopHead : dm->PlayerHead;
}

void CBoutSeleView::OnInitialUpdate() {
  if (m_bInitialised) return;
  m_bInitialised = 1;
  m_board = new CIntegralView(this);
  m_board->setObjectName("1224");
  m_board->m_hNotifyWnd = this;
  m_board->m_pRefereeList = &m_refereeList;
  connect(m_board, &CIntegralView::printRatingSheet, this, [this](int id) { PrintDeskSheet(Dm(), id, false); });
  connect(m_board, &CIntegralView::printNameCard, this, [this](int id) { PrintDeskSheet(Dm(), id, true); });
  connect(m_board, &CIntegralView::resultsChanged, this, &CBoutSeleView::OnResultsChanged);
  m_board->m_resultScope = [this](const std::function<void()>& command) { StoreResults(command); };
  m_board->show();
  RecalcLayout();
  ReloadRounds();
  m_panel->m_pBoard = m_board;
}

void CBoutSeleView::resizeEvent(QResizeEvent* e) {
  CPaneView::resizeEvent(e);
  RecalcLayout();
}

void CBoutSeleView::RecalcLayout() {
  if (!m_bInitialised) return;
  const int w = width(), h = height();
  const int band = BandHeight(w);
  const int header = tabs_->count() ? tabs_->tabRect(0).height() : tabs_->sizeHint().height();
  tabs_->setGeometry(0, 0, w, header);
  if (m_board) m_board->setGeometry(3, header + 3, std::max(0, w - 6), std::max(0, h - band - header - 6));
  m_pager->setGeometry(0, h - band, w, band);
}

void CBoutSeleView::selectTab(int index) {
  QSignalBlocker block(tabs_);
  tabs_->setCurrentIndex(index);
}

void CBoutSeleView::ReloadRounds() {
  CMainDataSever* dm = Dm();
  fGroup* g = Group();
  {
    QSignalBlocker block(tabs_);
    while (tabs_->count()) tabs_->removeTab(0);
    tabs_->addTab(Q(pf::LoadStr(IDS_ROUND_FIRST_TAB)));
    const int done = g ? g->doneBout : 0;
    for (int i = 1; i <= done; ++i) tabs_->addTab(Q(pf::Format(pf::LoadStr(IDS_ROUND_TAB).c_str(), i + 1)));
    tabs_->setCurrentIndex(tabs_->count() - 1);
  }
  if (!dm || !g) return;
  dm->SetStirplayer(g->doneBout + 1, false);
  ReloadRefereeList();
  m_panel->SetRound(static_cast<unsigned char>(g->doneBout + 1));
  if (m_board) m_board->SetPlayReseat(dm);
  UpdateStatusCounts();
  RecalcLayout();
}

void CBoutSeleView::clearReferees() {
  for (RefereeArrange* r : m_refereeList) delete r;
  m_refereeList.RemoveAll();
}

void CBoutSeleView::ReloadRefereeList() {
  clearReferees();
  LoadRoundReferees(Dm(), Group(), tabs_->currentIndex() + 1, m_refereeList);
}

void CBoutSeleView::UpdateStatusCounts() {
  CMainDataSever* dm = Dm();
  if (dm) ShowStatusCounts(Frame(), dm, CReportView::TeamGroup(Group()));
}

void LoadRoundReferees(CMainDataSever* dm, fGroup* g, int round, CListEx<RefereeArrange*>& list) {
  if (!dm || !g) return;
  const long platformGroup = g->Match.event_group_id;
  // Every table (and board) of the round, read in one go.
  std::vector<std::pair<int, int>> boards;
  if (g->ToopType <= 0 || g->BpType == 5 || g->ToopType == 2) {
    const int tables = (dm->PlayerInSum + 1) / 2;
    for (int b = 1; b <= tables; ++b) boards.emplace_back(b, 0);
  } else {
    const int matches = (dm->TroopInSum + 1) / 2;
    const int subs = std::max<int>(1, g->iThs) + 1;
    for (int b = 1; b <= matches; ++b)
      for (int s = 1; s <= subs; ++s) boards.emplace_back(b, s);
  }
  for (RefereeArrange* r : dm->ReadArranges(platformGroup, round, boards)) list.AddTail(r);
}

void ShowStatusCounts(CMainFrame* f, CMainDataSever* dm, bool teams) {
  if (!dm || !f) return;
  if (teams) {
    f->SetStatusCounter(0, Q(pf::Format(pf::LoadStr(IDS_STATUS_TEAMS).c_str(), int(dm->TroopSum))));
    f->SetStatusCounter(1, Q(pf::Format(pf::LoadStr(IDS_STATUS_TEAMS_OUT).c_str(), int(dm->TroopOutSum))));
    f->SetStatusCounter(2, Q(pf::Format(pf::LoadStr(IDS_STATUS_TEAMS_IN).c_str(), int(dm->TroopInSum))));
  } else {
    f->SetStatusCounter(0, Q(pf::Format(pf::LoadStr(62560).c_str(), int(dm->PlayerSum))));
    f->SetStatusCounter(1, Q(pf::Format(pf::LoadStr(62561).c_str(), int(dm->PlayerOutSum))));
    f->SetStatusCounter(2, Q(pf::Format(pf::LoadStr(62562).c_str(), int(dm->PlayerInSum))));
  }
}

void CBoutSeleView::OnTabChanged(int index) {
  CMainDataSever* dm = Dm();
  if (!dm || index < 0) return;
  dm->SetStirplayer(index + 1, false);
  ReloadRefereeList();
  m_panel->SetRound(static_cast<unsigned char>(index + 1));
  if (m_board) m_board->SetPlayReseat(dm);
  UpdateStatusCounts();
}

void CBoutSeleView::OnRoundCreated() {
  CMainDataSever* dm = Dm();
  fGroup* g = Group();
  if (!dm || !g) return;
  {
    QSignalBlocker block(tabs_);
    tabs_->insertTab(g->doneBout, Q(pf::Format(pf::LoadStr(IDS_ROUND_TAB).c_str(), g->doneBout + 1)));
    tabs_->setCurrentIndex(g->doneBout);
  }
  dm->SetStirplayer(g->doneBout + 1, false);
  m_panel->SetRound(static_cast<unsigned char>(g->doneBout + 1));
  if (m_board) m_board->SetPlayReseat(dm);
  UpdateStatusCounts();
  ReloadRefereeList();
}

void CBoutSeleView::OnDeleteLastRound() {
  CMainDataSever* dm = Dm();
  fGroup* g = Group();
  if (!dm || !g || g->doneBout <= 0) return;
  // The question names what goes with the round, as the organiser counts
  // it (tables, or matches of teams; a round sat out is no result), and
  // keeps it by default.
  const int last = g->doneBout + 1;
  const bool team = CReportView::TeamGroup(g);
  std::set<int> entered;
  for (player* p = Entrants(); p; p = p->next)
    for (Rival* r = p->RivalHead; r; r = r->next)
      if (r->Bout == last && r->Seat > 0 && r->result != RESULT_NONE && r->result != RESULT_OUT)
        entered.insert(r->Seat);
  const std::string goes =
      entered.empty() ? pf::Format(pf::LoadStr(IDS_ROUND_DELETE_NOTHING_ENTERED).c_str(), last)
                      : pf::Format(pf::LoadStr(team ? IDS_ROUND_DELETE_GOES_MATCHES : IDS_ROUND_DELETE_GOES).c_str(),
                                   last, int(entered.size()));
  // The only round played since an ended match was resumed takes the
  // resumption with it: the match is ended again with the rounds it had.
  const int endedWith = dm->GetWebTB(EndedMark(g));
  const bool backToEnd = endedWith > 0 && !g->BoutExit && last - 1 == endedWith;
  // A round of those the match ended with going too leaves nothing to come
  // back to.
  const bool forgetEnd = endedWith > 0 && last - 1 < endedWith;
  std::string ask = pf::LoadStr(IDS_ROUND_DELETE_LAST) + goes;
  if (backToEnd) ask += pf::Format(pf::LoadStr(IDS_ROUND_DELETE_BACK_TO_END).c_str(), endedWith);
  if (ui::MessageBox(ask, "", MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2) != IDOK) return;
  if (dm->pDateBise) dm->pDateBise->Output(1);
  const bool lastShown = tabs_->currentIndex() == tabs_->count() - 1;
  // The round before becomes current before the last one's records go.
  if (lastShown) dm->SetStirplayer(last - 1, false);
  // The round's rows, the end brought back and the standings without the
  // round are stored as one.
  const short planned = g->Bout;
  const int exitWas = g->BoutExit;
  bool deleted = false;
  const bool stored = StoreResults([&] {
    deleted = dm->DeleBout() != 0;
    if (!deleted) return;
    if (backToEnd) {
      g->Bout = static_cast<short>(endedWith);
      g->BoutExit = -1;
      CDateBise* db = dm->pDateBise;
      if (db && !(db->ExecuteSql("UPDATE [Group] SET [Bout]=?,[BoutExit]=? WHERE((id=?))",
                                 {int(g->Bout), g->BoutExit, g->id}) &&
                  me::SetWebTB(*db, EndedMark(g), 0)) &&
          store_)
        store_->Fail();
    } else if (forgetEnd && dm->pDateBise && !me::SetWebTB(*dm->pDateBise, EndedMark(g), 0) && store_) {
      store_->Fail();
    }
    OnResultsChanged();
  });
  if (!stored) {
    // Memory was read again from the file, which keeps the round.
    g->Bout = planned;
    g->BoutExit = exitWas;
    ReloadRounds();
    return;
  }
  if (!deleted) {
    if (lastShown) dm->SetStirplayer(last, false);
    return;
  }
  {
    QSignalBlocker block(tabs_);
    tabs_->removeTab(tabs_->count() - 1);
  }
  if (lastShown) {
    if (m_board) m_board->SetPlayReseat(dm);
    UpdateStatusCounts();
    selectTab(tabs_->count() - 1);
    m_panel->SetRound(static_cast<unsigned char>(tabs_->count()));
  } else if (backToEnd) {
    m_panel->SetRound(static_cast<unsigned char>(tabs_->currentIndex() + 1));
  }
  ReloadRefereeList();
}

void CBoutSeleView::OnResultsChanged() { StoreStandings(0); }

void CBoutSeleView::StoreStandings(int from) {
  CMainDataSever* dm = Dm();
  fGroup* g = Group();
  if (!dm || !g || g->doneBout < 0) return;
  if (!store_) {
    StoreResults([this, from] { StoreStandings(from); });
    return;
  }
  const bool team = CReportView::TeamGroup(g);
  // A round just paired counts nothing yet: its empty rows would add to the
  // running totals and the games counted of every entrant.
  const int counted = StandingsRounds(dm, g);
  const int shown = dm->CurBout;
  WithLatestRoundCurrent(dm, g, [&](int latest) {
    // The rounds taken one after another share one set of round tables:
    // making a round current moves the records' values, which each round
    // takes again, and seldom adds a record (the tables are then built anew).
    CScoreSum sum(dm);
    sum.KeepRoundTables();
    const int first = from > 0 ? std::min<int>(from, shown) : shown;
    // Each later round's places depend only on the results up to it: they
    // are taken side by side where that gives the same places. The records'
    // running points are those of the results now in either case.
    auto standings = [&] {
      sum.BeginSum(Entrants(), static_cast<BYTE>(latest), static_cast<BYTE>(counted), g, dm->DpFormHead,
                   team ? dm->PlayerHead : nullptr);
    };
    // The standings of the round in progress are taken beside them, and
    // the entrants' rows compared once they are: each later round's places
    // are stored meanwhile, as soon as that round is ranked.
    const bool apart = !team && roundsSideBySide && first >= 1 && first < latest && first <= counted && [&] {
      if (shown == latest) dm->SetStirplayer(latest, false);
      return CScoreSum::PlacesOfRounds(
          Entrants(), first, std::min(latest - 1, counted), g, dm->DpFormHead,
          [&] {
            standings();
            store_->CompareEntrants(dm);
          },
          [&](int round) { store_->StorePlaces(dm, round); });
    }();
    if (!apart) {
      PlacesFromRound(dm, g, first, latest, counted, [&](int k) {
        sum.BeginSum(Entrants(), static_cast<BYTE>(k), static_cast<BYTE>(k), g, dm->DpFormHead,
                     team ? dm->PlayerHead : nullptr);
      });
      standings();
    }
    store_->SaveChanged(dm);
  });
  UpdateStatusCounts();
  if (m_board) m_board->viewport()->update();
}

bool CBoutSeleView::StoreResults(const std::function<void()>& act) {
  QPointer<CBoutSeleView> self(this);
  return ResultStore::Run(Dm(), this, store_, act, [self] {
    if (!self) return;
    CMainDataSever* dm = self->Dm();
    if (!dm) return;
    ReloadFromFile(dm, self->Group(), self->m_board);
    // The rounds as the file holds them (a deleted round comes back).
    if (self->tabs_->count() != self->Group()->doneBout + 1) self->ReloadRounds();
    self->UpdateStatusCounts();
  });
}

bool ReloadFromFile(CMainDataSever* dm, fGroup* g, CIntegralView* board) {
  if (!dm || !g) return true;
  // The board lets go of the records before they are read again.
  if (board) board->DeletcDeskImage();
  if (dm->pDateBise) {
    DbValue done;
    if (dm->pDateBise->QueryValue("SELECT [doneBout] FROM [Group] WHERE id=?", {g->id}, done) && !done.IsNull())
      g->doneBout = static_cast<short>(done.AsInt(g->doneBout));
  }
  const int shown = std::min<int>(dm->CurBout, g->doneBout + 1);
  if (!dm->LoadPlayrs()) {
    // Whatever was read is dropped: making a round current could store
    // records of sitting out for entrants whose rounds were not read.
    dm->DelePlayrs();
    dm->SetStirplayer(0, false);
    if (board) board->SetPlayReseat(dm);
    ui::MessageBox(pf::Format(pf::LoadStr(IDS_ROUND_RELOAD_FAILED).c_str(),
                              dm->pDateBise ? dm->pDateBise->FilePath.c_str() : ""),
                   "", MB_OK | MB_ICONERROR);
    return false;
  }
  dm->SetStirplayer(shown, false);
  if (board) board->SetPlayReseat(dm);
  return true;
}

bool ResultStore::Run(CMainDataSever* dm, QObject* owner, ResultStore*& slot, const std::function<void()>& act,
                      const std::function<void()>& reload) {
  // An action inside one under way joins it.
  if (slot) {
    act();
    return true;
  }
  QPointer<QObject> alive(owner);
  if (!dm || !dm->pDateBise) {
    // No file to store in: the action still runs as one, so that what it
    // starts inside joins it instead of opening another.
    ResultStore none;
    slot = &none;
    act();
    if (alive) slot = nullptr;
    return true;
  }
  // The take's buffers serve the next store too: taking thousands of rows
  // into fresh memory before every result costs more than the take itself.
  static me::SavedRows spare;
  ResultStore store;
  store.rows_ = std::move(spare);
  store.rows_.Take(*dm);
  bool ok;
  {
    CDbWriteGroup one(*dm->pDateBise);
    slot = &store;
    act();
    if (alive) slot = nullptr;
    ok = !store.failed_ && one.Commit() == 1;
  }
  spare = std::move(store.rows_);
  spare.Release();
  if (!ok && reload) reload();
  return ok;
}

void ResultStore::SaveChanged(CMainDataSever* dm) {
  if (failed_ || !dm) return;
  if (!rows_.SaveChanged(*dm)) failed_ = true;
}

void ResultStore::CompareEntrants(CMainDataSever* dm) {
  // failed_ is not read here: StorePlaces may be setting it on the storing
  // thread meanwhile.
  if (dm) rows_.CompareEntrants(*dm);
}

void ResultStore::StorePlaces(CMainDataSever* dm, int round) {
  if (failed_ || !dm) return;
  if (!rows_.StorePlaces(*dm, round)) failed_ = true;
}

void WithLatestRoundCurrent(CMainDataSever* dm, fGroup* g, const std::function<void(int)>& run) {
  // The standings are taken at the round in progress whichever round is on
  // show: ranks and totals are written into its rows, and the rows of the
  // rounds before it take the corrected points they start from.
  const int shown = dm->CurBout;
  const int latest = g->doneBout + 1;
  if (shown != latest) dm->SetStirplayer(latest, false);
  run(latest);
  if (shown != latest) dm->SetStirplayer(shown, false);
}

void TakeRoundsSideBySide(bool on) { roundsSideBySide = on; }

bool RoundsSideBySide() { return roundsSideBySide; }

void PlacesFromRound(CMainDataSever* dm, fGroup* g, int from, int latest, int counted,
                     const std::function<void(int)>& run) {
  // Each round is taken as the recalculation of every round takes it: its
  // rounds closed before it, it current, only its own results and those
  // before them counted.
  const int last = std::min(latest - 1, counted);
  if (from < 1 || from > last) return;
  const short done = g->doneBout;
  for (int k = from; k <= last; ++k) {
    g->doneBout = static_cast<short>(k - 1);
    dm->SetStirplayer(k, false);
    run(k);
  }
  g->doneBout = done;
  dm->SetStirplayer(latest, false);
}

int StandingsRounds(CMainDataSever* dm, const fGroup* g) {
  // Before round 1 has a result the totals are still those of round 1.
  return std::max(1, RoundsCounted(dm, *g));
}

void CBoutSeleView::SaveAll(int mode) {
  if (m_panel->Hooks().saveAll) {
    m_panel->Hooks().saveAll(mode);
    return;
  }
  if (CMainFrame* f = Frame()) f->OnRunSaveAll(mode);
  else if (CMainDataSever* dm = Dm()) dm->SaveAllPlay(static_cast<unsigned char>(mode));
}

void CBoutSeleView::OnAddMember() {
  const fGroup* g = Group();
  if (!g) return;
  if (g->ToopType <= 0) OnAddPlayer();
  else OnAddTeam();
}

void CBoutSeleView::OnAddTeam() {
  CMainDataSever* dm = Dm();
  fGroup* g = Group();
  if (!dm || !g) return;
  WizardTeam wizard;
  if (!RunTeamWizard(dm, g, nullptr, wizard)) return;
  // Each new record plays from the round in progress: its record of it.
  auto inRound = [dm](player* p) {
    auto* x = new Rival;
    x->Bout = dm->CurBout;
    p->AppendRival(x);
    p->CurRival = x;
  };
  player* team = NewTeamRecord(dm, wizard);
  inRound(team);
  // The team, its members, their seats, the rounds they missed (sat out)
  // and the standings of every round are stored as one: a member the file
  // refuses fails the whole team.
  bool saved = false, seated = false;
  const bool stored = StoreResults([&] {
    if (!dm->SavePlay(team, 0)) {
      if (store_) store_->Fail();
      return;
    }
    saved = true;
    player* members = wizard.members;
    wizard.members = nullptr;
    if (!StoreTeamMembers(dm, team, members, inRound)) {
      if (store_) store_->Fail();
      return;
    }
    seated = m_board && m_board->AddPlay(team, 1);
    if (seated) StoreStandings(1);
  });
  if (!saved) {
    delete team;
    player* noTail = nullptr;
    FreeChain(wizard.members, noTail);
    return;
  }
  // A refused store read the group again from the file.
  if (!stored || !seated) return;
  UpdateStatusCounts();
  TellLateBye(team);
}

void CBoutSeleView::TellLateBye(const player* p) {
  // A latecomer on a table of his own has the round's bye: the organiser
  // hears it now, not when the round cannot be closed.
  const Rival* r = p ? p->CurRival : nullptr;
  if (!r || r->rival != 1 || r->Seat <= 0) return;
  const std::string who = pf::Format("%d.%s", p->number, p->name.c_str());
  ui::MessageBox(pf::Format(pf::LoadStr(IDS_ROUND_LATE_BYE).c_str(), who.c_str(), r->Seat), "",
                 MB_OK | MB_ICONINFORMATION);
}

void CBoutSeleView::OnAddPlayer() {
  CMainDataSever* dm = Dm();
  fGroup* g = Group();
  if (!dm || !g) return;
  auto* p = new player;
  p->id = -1;
  p->number = dm->PlayerSum + 1;
  p->troop = "--";
  p->Group = dm->CurGroupID;
  const int ok = playEdit_ ? playEdit_(p)
                           : DataViwe().ShowPlayEdit(p, dm->TroopHead, dm->PlayerHead, dm->LevelHead, dm->RatingHead,
                                                     g->Match.eventType, dm->pSysParameter ? dm->pSysParameter->type : 0,
                                                     g->ToopType, g->BpType, 1, 1, g->doneBout < 0);
  if (ok != 1) {
    delete p;
    return;
  }
  auto* x = new Rival;
  x->Bout = dm->CurBout;
  x->Seat = -1;
  p->AppendRival(x);
  p->CurRival = x;
  // His seat, the rounds he missed (sat out) and the standings of every
  // round are stored as one: no sheet shows him without a place or a round.
  bool seated = false;
  const bool stored = StoreResults([&] {
    if (!m_board || !m_board->AddPlay(p, 1)) return;
    seated = true;
    // The board stored the record; the player list owns it from now on, as
    // after any other insertion of an entrant.
    bool listed = false;
    for (player* q = dm->PlayerHead; q && !listed; q = q->next) listed = q == p;
    if (!listed) {
      LinkTail(dm->PlayerHead, dm->PlayerTail, p);
      ++dm->PlayerSum;
      ++dm->PlayerInSum;
      ++g->playNum;
    }
    dm->AddRoop(g->ToopType, p->troop, &dm->TroopHead, &dm->TroopTail, nullptr);
    StoreStandings(1);
  });
  if (!seated) {
    delete p;
    return;
  }
  // A refused store read the group again from the file.
  if (!stored) return;
  UpdateStatusCounts();
  TellLateBye(p);
}

void PrintDeskSheet(CMainDataSever* dm, int id, bool nameCard) {
  if (!dm) return;
  if (nameCard) {
    // The cards of the desk's entrants: everybody the shown round seats at
    // the table of the entrant pointed at.
    CReportNameCarDlg dlg(id, false);
    dlg.m_pDataSever = dm;
    for (player* list : {dm->PlayerHead, dm->TroopHead}) {
      int table = 0;
      for (player* p = list; p && !table; p = p->next)
        if (p->id == id && p->CurRival && p->CurRival->Seat > 0) table = p->CurRival->Seat;
      if (!table) continue;
      for (player* p = list; p; p = p->next)
        if (p->CurRival && p->CurRival->Seat == table) dlg.m_entrantIds.push_back(p->id);
      break;
    }
    dlg.DoModal();
    return;
  }
  CReportPrint print;
  print.m_pDataSever = dm;
  print.m_nBout = dm->CurBout;
  print.ReportCount(id, 0);
}

void CBoutSeleView::OnRefreshView(int lParam) {
  CPaneView::OnRefreshView(lParam);
  CMainDataSever* dm = Dm();
  if (lParam == 1) {
    if (m_board) m_board->RefreshAllShow();
  } else if (lParam == 2) {
    if (m_board && dm) m_board->SetPlayReseat(dm);
  } else {
    ReloadRounds();
  }
}

void CBoutSeleView::OnReloadView() {
  CPaneView::OnReloadView();
  {
    QSignalBlocker block(tabs_);
    while (tabs_->count()) tabs_->removeTab(0);
    tabs_->addTab(Q(pf::LoadStr(IDS_ROUND_FIRST_TAB)));
  }
  clearReferees();
  if (m_board) m_board->DeletcDeskImage();
}

void CBoutSeleView::OnFindInView() {
  CPaneView::OnFindInView();
  if (m_board) m_board->OnFind();
}

void RegisterBoutSeleView() {
  RegisterPaneFactory(PaneKind::BoutSele, [](QWidget* parent) -> CPaneView* { return new CBoutSeleView(parent); });
}
