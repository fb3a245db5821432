/*
 * Shows the results or the ranking of the current group in a report viewer, with controls for
 * columns, limits and look, and hands the same standings as text to a publishing hook. Values pass
 * through the members: ReadOptions loads them from the data server, FillControls puts them into
 * the controls, Exchange takes them back and SaveOptions stores them. Build picks the kind of
 * table, and ShowStandings copies group settings and options into an event object that writes the
 * report. Publishing, the results manager and the calculation sheet are reached through one shared
 * set of hooks.
 */
#include "report/ReportMainDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include "matchedit/DataViwe.h"
#include "matchedit/EditHooks.h"
#include "matchedit/MainDataSever.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/report/viewer.h"
#include "platform/strings.h"
#include "platform/ui.h"
#include "report/RatingReports.h"
#include "report/StandingsEvents.h"
#include "report/WebFile.h"
#include "report/helpers.h"

namespace {
// These are ids of string resources, not the texts; the template and export ids lead to file names
// through DataPath and ExportName.
constexpr int kStrRankingCaption = 175, kStrResultsTemplate = 176, kStrRankingTemplate = 177,
              kStrResultsExport = 178, kStrRankingExport = 179, kStrRankingAllTemplate = 223, kStrBoard = 283;
constexpr int kStrCaption = 64870, kStrRange = 64400, kStrNote = 64807;
constexpr unsigned long kHelpResults = 400000010, kHelpRanking = 400000009;
constexpr const char* kReport = "ReportMainDlg";

// The stored options: key, default.
struct Option {
  const char* key;
  const char* def;
};
// The order is fixed: ReadOptions and SaveOptions address entries by index, and the first seven
// must match the switches array. Insert an entry in one place only and values end up under the
// wrong key.
constexpr Option kOptions[] = {{"AllBout", "0"},     {"bTroop", "1"},        {"bSex", "0"},
                               {"bTel", "0"},        {"IDNumber", "0"},      {"bGrade", "0"},
                               {"bLeveli", "0"},     {"iRanking", "10"},     {"RankingSel", "0"},
                               {"UseAlternateColor", "0"}, {"ShowGridLine", "1"}, {"ColumConHelght", "100"},
                               {"iStyle", "0"},      {"bTbdz", "1"}};

QString S(int id) { return QString::fromStdString(pf::LoadStr(id)); }
}  // namespace

namespace rp {
// The set is created on first use and returned by reference, so a change made through it is seen
// by all later callers. Only calculationSheet is assigned here.
StandingsHooks& GetStandingsHooks() {
  // The calculation sheet is this library's own dialog.
  static StandingsHooks h = [] {
    StandingsHooks d;
    d.calculationSheet = [](CMainDataSever* dm, int entrantId, short mode) {
      CReportCount dlg(entrantId, mode);
      // The dialog needs its data server before DoModal, which returns only once the sheet is
      // closed.
      dlg.m_pDataSever = dm;
      dlg.DoModal();
    };
    return d;
  }();
  return h;
}
// Replaces the whole set and returns the previous one, so a caller can put it back later. A new
// set without calculationSheet also removes the default sheet.
StandingsHooks SetStandingsHooks(StandingsHooks h) {
  StandingsHooks old = std::move(GetStandingsHooks());
  GetStandingsHooks() = std::move(h);
  return old;
}
}  // namespace rp

// The base class gets the results template and help topic in both modes; ShowStandings and
// OnMainHelp choose the right ones later, when m_bResults is known to them.
CReportMainDlg::CReportMainDlg(unsigned char memberRanking, QWidget* parent)
    : CReportDlgBase(kStrResultsTemplate, kHelpResults, parent), m_bMemberRanking(memberRanking) {
  setObjectName("CReportMainDlg");
  setWindowTitle(S(kStrCaption));
  // The number goes into the object name, which is how findChild locates controls, as done below
  // for the base class's buttons.
  auto check = [this](int id, int text) {
    auto* c = new QCheckBox(S(text), this);
    c->setObjectName(QString("check%1").arg(id));
    return c;
  };
  chkTroop_ = check(1092, 64871);
  chkSex_ = check(1020, 64872);
  chkGrade_ = check(1034, 64873);
  chkLeveli_ = check(1035, 64874);
  chkAlt_ = check(1051, 64877);
  chkGrid_ = check(1052, 64878);
  chkId_ = check(1039, 64879);
  chkTbdz_ = check(1062, 64884);
  chkAll_ = check(1172, 64885);
  chkTel_ = check(1053, 64886);
  chkMulti_ = check(1094, 64887);
  radAll_ = new QRadioButton(S(64876), this);
  radAll_->setObjectName("radio1090");
  radFirst_ = new QRadioButton(S(64875), this);
  radFirst_->setObjectName("radio1091");
  editRanking_ = new QLineEdit(this);
  editRanking_->setObjectName("edit1030");
  auto* heightLabel = new QLabel(S(64880), this);
  heightLabel->setObjectName("static1070");
  editHeight_ = new QLineEdit(this);
  editHeight_->setObjectName("edit1067");
  spin_ = new QSpinBox(this);
  spin_->setObjectName("spin1069");
  styleLabel_ = new QLabel(S(64881), this);
  styleLabel_->setObjectName("static1059");
  style_ = new QComboBox(this);
  style_->setObjectName("combo1058");
  style_->addItem(S(64882));
  style_->addItem(S(64883));
  auto button = [this](int id, int text) {
    auto* b = new QPushButton(S(text), this);
    b->setObjectName(QString("button%1").arg(id));
    // In a Qt dialog an auto-default button can be pressed by Enter, so typing a number and
    // confirming it could otherwise start one of these actions.
    b->setAutoDefault(false);
    return b;
  };
  btnGroups_ = button(1027, 64888);
  btnGrade_ = button(1032, 64889);
  btnPublish_ = button(1214, 64890);
  btnPublishSet_ = button(1215, 64891);

  for (QWidget* w : std::initializer_list<QWidget*>{chkAll_, radAll_, radFirst_, editRanking_, chkTroop_, chkSex_,
                                                    chkTel_, chkId_, chkLeveli_, chkGrade_, chkTbdz_, chkMulti_,
                                                    btnGroups_, btnGrade_, btnPublish_, btnPublishSet_})
    OptionRow()->addWidget(w);
  auto* note = new QLabel(S(kStrNote), this);
  note->setObjectName("static1085");
  FinishLayout(note);
  auto* bottom = new QHBoxLayout;
  for (QWidget* w : std::initializer_list<QWidget*>{chkGrid_, chkAlt_, styleLabel_, style_, heightLabel, editHeight_,
                                                    spin_})
    bottom->addWidget(w);
  bottom->addStretch(1);
  // The cast is unchecked, so FinishLayout has to have installed a box layout before this point.
  static_cast<QBoxLayout*>(layout())->addLayout(bottom);
  // Both start hidden: OnInitDialog reveals the member switch for team results, and OnMultiGroup
  // reveals the group button.
  chkTbdz_->setVisible(false);
  btnGroups_->setVisible(false);
  // The link runs one way. Exchange reads the edit field and not the spinner, so typing a height
  // leaves the spinner where it was.
  connect(spin_, &QSpinBox::valueChanged, this, [this](int v) { editHeight_->setText(QString::number(v)); });

  // Connected to clicked and not toggled: setChecked in FillControls then changes the boxes
  // without starting a rebuild for each.
  for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{chkAll_, chkAlt_, chkGrid_, radAll_, radFirst_,
                                                                    chkTroop_, chkSex_, chkTel_, chkId_, chkLeveli_,
                                                                    chkGrade_})
    connect(b, &QAbstractButton::clicked, this, [this] { OnOptionChanged(); });
  // The member and multi-group boxes have handlers of their own because they also show and hide
  // other controls.
  connect(chkTbdz_, &QAbstractButton::clicked, this, [this] { OnShowMembers(); });
  connect(chkMulti_, &QAbstractButton::clicked, this, [this] { OnMultiGroup(); });
  connect(btnGroups_, &QPushButton::clicked, this, [this] { OnChooseGroups(); });
  connect(btnGrade_, &QPushButton::clicked, this, [this] { OnGradeSettings(); });
  connect(btnPublish_, &QPushButton::clicked, this, [this] { OnPublish(); });
  connect(btnPublishSet_, &QPushButton::clicked, this, [this] { OnPublishSettings(); });
  connect(m_pViewer, &rpt::ReportViewer::DblClick, this, [this] { OnViewerDblClick(); });
  if (auto* help = findChild<QPushButton*>("button1129")) {
    // Drops whatever the base class connected from this button to the dialog; otherwise one click
    // would run both help handlers.
    disconnect(help, nullptr, this, nullptr);
    connect(help, &QPushButton::clicked, this, [this] { OnMainHelp(); });
  }
  // The template library replaces the template of the table on show.
  if (auto* library = findChild<QPushButton*>("button1077")) {
    disconnect(library, nullptr, this, nullptr);
    connect(library, &QPushButton::clicked, this, [this] {
      // The table is rebuilt only if the download reports success, and it uses the path that
      // ShowStandings last stored.
      if (rp::DownloadTemplateFromLibrary(m_sTemplatePath)) OnRefresh();
    });
  }
}

// OnDestroy runs here while this class's part of the object still exists, so virtual calls it
// makes can reach the overrides above the base class. From the base destructor they could not.
CReportMainDlg::~CReportMainDlg() { OnDestroy(); }

// Gives null both when no event is set and when the current event is of another kind, so callers
// have to test the result.
CStandingsEvent* CReportMainDlg::CurrentEvent() const { return dynamic_cast<CStandingsEvent*>(m_pReportEvent.get()); }

// The counterpart of Exchange. An option added to one has to be added to the other, or the control
// and its member drift apart.
void CReportMainDlg::FillControls() {
  chkTroop_->setChecked(m_bTroop);
  chkSex_->setChecked(m_bSex);
  chkGrade_->setChecked(m_bGrade);
  chkLeveli_->setChecked(m_bLeveli);
  editRanking_->setText(QString::number(m_iRanking));
  (m_RankingSel >= 1 ? radFirst_ : radAll_)->setChecked(true);
  chkAlt_->setChecked(m_UseAlternateColor);
  chkGrid_->setChecked(m_ShowGridLine);
  chkId_->setChecked(m_IDNumber);
  editHeight_->setText(QString::number(m_ColumConHelght));
  style_->setCurrentIndex(m_iStyle == 1 ? 1 : 0);
  chkTbdz_->setChecked(m_bTbdz);
  chkAll_->setChecked(m_AllBout);
  chkTel_->setChecked(m_bTel);
  chkMulti_->setChecked(m_bMultiGroup);
}

// Copies the controls into the members. With quiet off, the first refused number shows a message,
// takes the focus and ends the copy, so members further down keep their old values. With quiet on,
// a refused number is skipped, the rest is still taken, and the result is false.
bool CReportMainDlg::Exchange(bool quiet) {
  auto number = [&](QLineEdit* e, unsigned int lo, unsigned int hi, unsigned int& out) {
    bool ok = false;
    const long v = e->text().trimmed().toLong(&ok);
    // The limits are cast to long so that a typed -1 compares as negative. Empty or non-numeric
    // text fails on ok. In each refused case out is untouched: 150 in a field limited to 100
    // leaves the earlier value standing.
    if (ok && v >= static_cast<long>(lo) && v <= static_cast<long>(hi)) {
      out = static_cast<unsigned>(v);
      return true;
    }
    if (!quiet) {
      ui::MessageBox(pf::Format(pf::LoadStr(kStrRange).c_str(), lo, hi), "", MB_OK | MB_ICONWARNING);
      e->setFocus();
      e->selectAll();
    }
    return false;
  };
  m_bTroop = chkTroop_->isChecked();
  m_bSex = chkSex_->isChecked();
  m_bGrade = chkGrade_->isChecked();
  m_bLeveli = chkLeveli_->isChecked();
  bool ok = number(editRanking_, 1, 100, m_iRanking);
  if (!ok && !quiet) return false;
  m_RankingSel = radFirst_->isChecked() ? 1 : 0;
  m_UseAlternateColor = chkAlt_->isChecked();
  m_ShowGridLine = chkGrid_->isChecked();
  m_IDNumber = chkId_->isChecked();
  if (!number(editHeight_, 1, 500, m_ColumConHelght)) {
    ok = false;
    if (!quiet) return false;
  }
  // A combo box without a selection reports -1, which is taken as the first style.
  m_iStyle = style_->currentIndex() < 0 ? 0 : style_->currentIndex();
  m_bTbdz = chkTbdz_->isChecked();
  m_AllBout = chkAll_->isChecked();
  m_bTel = chkTel_->isChecked();
  m_bMultiGroup = chkMulti_->isChecked();
  return ok;
}

bool CReportMainDlg::UpdateData() {
  // A refused value keeps the user in its control; the rebuild goes on with
  // what was taken so far.
  Exchange(false);
  return true;
}

// Without a data server the members keep what they had. Text that is not a number reads as 0
// through atol, which turns a switch off.
void CReportMainDlg::ReadOptions() {
  if (!m_pDataSever) return;
  auto get = [this](const Option& o) {
    return std::atol(m_pDataSever->GetReportPam(kReport, o.key, o.def, 0).c_str());
  };
  // The pointers follow the first seven entries of kOptions one for one; any stored value above 0
  // becomes 1.
  int* switches[] = {&m_AllBout, &m_bTroop, &m_bSex, &m_bTel, &m_IDNumber, &m_bGrade, &m_bLeveli};
  for (int i = 0; i < 7; ++i) *switches[i] = get(kOptions[i]) > 0 ? 1 : 0;
  m_iRanking = static_cast<unsigned>(get(kOptions[7]));
  m_RankingSel = static_cast<int>(get(kOptions[8]));
  m_UseAlternateColor = get(kOptions[9]) > 0;
  m_ShowGridLine = get(kOptions[10]) > 0;
  m_ColumConHelght = static_cast<unsigned>(get(kOptions[11]));
  m_iStyle = static_cast<int>(get(kOptions[12]));
  m_bTbdz = get(kOptions[13]) > 0;
}

void CReportMainDlg::SaveOptions() {
  // Closing takes what the controls hold, also the options that only act at
  // the next rebuild.
  if (!inited_ || !m_pDataSever) return;
  // The quiet form shows no message while the dialog closes, and a number out of range leaves the
  // last accepted one to be saved.
  Exchange(true);
  // Same order as kOptions, entry by entry. The multi-group switch is not among them, so it is not
  // remembered between sessions.
  const std::string values[] = {
      m_AllBout ? "1" : "0",      m_bTroop ? "1" : "0",   m_bSex ? "1" : "0",
      m_bTel ? "1" : "0",         m_IDNumber ? "1" : "0", m_bGrade ? "1" : "0",
      m_bLeveli ? "1" : "0",      pf::Format("%u", m_iRanking), pf::Format("%d", m_RankingSel),
      m_UseAlternateColor ? "1" : "0", m_ShowGridLine ? "1" : "0", pf::Format("%u", m_ColumConHelght),
      pf::Format("%d", m_iStyle), m_bTbdz ? "1" : "0"};
  std::vector<std::pair<std::string, std::string>> options;
  for (size_t i = 0; i < 14; ++i) options.emplace_back(kOptions[i].key, values[i]);
  m_pDataSever->SetReportPams(kReport, options);
}

// The order matters: controls get the initial members, a report object is made, stored options are
// read and shown, visibility is fitted to the group, and only then is the first table built.
bool CReportMainDlg::OnInitDialog() {
  ShowMaximised();
  inited_ = true;
  FillControls();
  spin_->setRange(0, 500);
  spin_->setSingleStep(1);
  spin_->setValue(static_cast<int>(m_ColumConHelght));
  m_pReport.reset();
  m_pReport = rp::CreateReportObject();
  // Detaches the viewer until a table is started, so it does not go on showing the earlier report.
  m_pViewer->Attach(nullptr);
  if (m_bResults)
    chkAll_->setVisible(false);
  else
    setWindowTitle(S(kStrRankingCaption));
  ReadOptions();
  // Filled a second time because ReadOptions has just changed the members; the controls would
  // otherwise show the initial values, and the next Exchange would take those back.
  FillControls();
  {
    // Without the blocker the spinner's signal would write into the edit field. The spinner clamps
    // to 0 to 500, while the field should keep the stored height as read.
    const QSignalBlocker block(spin_);
    spin_->setValue(static_cast<int>(m_ColumConHelght));
  }
  if (m_bResults) chkMulti_->setVisible(false);
  const fGroup* g = CurrentGroup();
  const short bp = g ? g->BpType : 0, toop = g ? g->ToopType : 0;
  // The style choice is offered only for the results of a type 0 group.
  if (!m_bResults || bp != 0) {
    styleLabel_->setVisible(false);
    style_->setVisible(false);
  }
  if (bp == 5) {
    m_bTroop = 1;
    chkTroop_->setText(S(rp::standings::kStrClub));
  }
  // In team standings the troop box speaks of the club. Results get the switch for listing
  // members, and the personal columns follow it; the other tables have no member lines, so those
  // boxes go.
  if (toop > 0 && m_bMemberRanking == 0) {
    chkTroop_->setText(S(rp::standings::kStrClub));
    if (m_bResults && bp != 5) {
      chkTbdz_->setVisible(true);
      ApplyMemberVisibility();
    } else {
      for (QWidget* w : std::initializer_list<QWidget*>{chkTel_, chkSex_, chkId_, chkLeveli_}) w->setVisible(false);
    }
  }
  // The hooks are checked once, at opening. One installed while the dialog is up does not enable
  // its button.
  const bool publishable = static_cast<bool>(rp::GetStandingsHooks().publish);
  btnPublish_->setEnabled(publishable);
  btnPublishSet_->setEnabled(static_cast<bool>(rp::GetStandingsHooks().resultsManager));
  if (bp == 6)
    ShowPokerPairs();
  else
    ShowStandings();
  return true;
}

// Sex, ID number and level describe single members, so these boxes are of use only while members
// are listed.
void CReportMainDlg::ApplyMemberVisibility() {
  for (QWidget* w : std::initializer_list<QWidget*>{chkSex_, chkId_, chkLeveli_}) w->setVisible(m_bTbdz != 0);
}

// Takes the new state and adjusts the boxes but does not rebuild; the table changes at the next
// refresh.
void CReportMainDlg::OnShowMembers() {
  Exchange(true);
  ApplyMemberVisibility();
}

// Type 6 is tested first, so such a group gets its pairs table even with the multi-group box
// ticked.
void CReportMainDlg::Build() {
  const fGroup* g = CurrentGroup();
  if (g && g->BpType == 6)
    ShowPokerPairs();
  else if (m_bMultiGroup)
    ShowComprehensive();
  else
    ShowStandings();
}

void CReportMainDlg::ShowStandings() {
  fGroup* g = CurrentGroup();
  // The path is set before the early return, so it is valid for the template library button even
  // when there is no group to show.
  m_sTemplatePath = rp::DataPath(m_bResults ? kStrResultsTemplate : m_AllBout ? kStrRankingAllTemplate
                                                                                : kStrRankingTemplate);
  if (!m_pReport || !g || !m_pDataSever) return;
  LoadTemplate();
  // A member ranking limited to one board, with TPT above 0, puts the board number into the
  // heading beside the group name.
  SetStandingsHeader(*g, g->Match.TPT > 0 && m_bMemberRanking == 1
                             ? pf::Format(pf::LoadStr(kStrBoard).c_str(), g->name.c_str(), (int)g->Match.TPT)
                             : g->name);
  SetLinkAndLogo(g, true);
  SysParameter* sys = m_pDataSever->pSysParameter;

  // The two cases cannot both hold, since knockout means types 3 and 4 and cross means the results
  // of types 1 and 2.
  const bool knockout = g->BpType == 3 || g->BpType == 4;
  const bool cross = m_bResults && (g->BpType == 1 || g->BpType == 2);
  std::shared_ptr<CStandingsEvent> e;
  if (cross)
    e = std::make_shared<CReportEventXhs>();
  else if (m_bResults)
    e = std::make_shared<CReportEvent1>();
  else
    e = std::make_shared<CReportEventRank>();
  const bool rank = !m_bResults;
  const bool member = rank && m_bMemberRanking;
  e->m_sExportName = ExportName(rank ? kStrRankingExport : kStrResultsExport);
  // A ranking event gets no data server and has to work from the list heads and settings assigned
  // below; a new need there means passing another member.
  e->m_pDataSever = rank ? nullptr : m_pDataSever;
  e->m_Bout = g->Bout;
  // A knockout counts all its rounds as done, while other groups stop at the last round reported.
  e->m_doneBout = !cross && knockout ? g->Bout : RoundsReported(*g);
  e->m_BpType = g->BpType;
  // A member ranking has settings of its own, the fields ending in 1, and is tested first. A
  // knockout otherwise uses measure 1 and no criteria, whatever the group stores.
  e->m_bGmcType = member ? g->bGmcType1 : !cross && knockout ? 1 : g->bGmcType;
  e->m_bPtf = member ? g->bPtf1 : !cross && knockout ? 0 : g->bPtf;
  e->m_sPtfFormat = member ? g->sPtfFormat1 : g->sPtfFormat;
  e->m_bSumScore = member ? g->bSumScore1 : g->bSumScore;
  e->m_bSeparateRanking = member ? g->bSex1 : g->bSex;
  if (!cross) e->m_ifbjb = member ? g->ifbjb1 : g->ifbjb;
  const bool teams = g->ToopType >= 1 && !member;
  // Teams and persons are separate lists. The head and the count must come from the same one, or
  // the walk and its length disagree.
  e->m_pPlayerHead = teams ? m_pDataSever->TroopHead : m_pDataSever->PlayerHead;
  e->m_PlayerSum = teams ? m_pDataSever->TroopSum : m_pDataSever->PlayerSum;
  if (m_bResults && !cross) e->m_pOtherHead = teams ? m_pDataSever->PlayerHead : m_pDataSever->TroopHead;
  if (rank) e->m_pTroopHead = m_pDataSever->TroopHead;
  // Zero stands for no limit; the number in the edit field counts only while the first-places
  // button is chosen.
  e->m_iRanking = m_RankingSel >= 1 ? static_cast<int>(m_iRanking) : 0;
  e->m_bTroop = m_bTroop;
  e->m_bSex = m_bSex;
  e->m_bTel = m_bTel;
  e->m_IDNumber = m_IDNumber;
  e->m_bGrade = m_bGrade;
  e->m_bLeveli = m_bLeveli;
  e->m_bResults = m_bResults;
  e->m_bTbdz = !cross && !rank && g->BpType == 5 ? 1 : m_bTbdz;
  e->m_iStyle = m_iStyle;
  e->m_AllBout = m_AllBout;
  e->m_bMemberRanking = m_bMemberRanking;
  // These are pointers into the data server's lists, not copies, so the lists must stay in place
  // while the event uses them.
  e->m_pRatingHead = m_pDataSever->RatingHead;
  e->m_pGradeHead = m_pDataSever->GradeHead;
  e->m_pGradeTail = m_pDataSever->GradeTail;
  e->m_pRatingMin = sys ? &sys->RatingMins : nullptr;
  e->m_eventType = g->Match.eventType;
  e->m_GradeType = g->Match.GradeType;
  e->m_GradeBegin = g->Match.GradeBegin;
  e->m_qiandsType = g->Match.qiandsType;
  // Value 3 is made up here for individual results of types 0 and 1 with several games per round;
  // the group itself still holds 0.
  e->m_ToopType = !rank && g->BpType < 2 && g->ToopType == 0 && g->Match.Multibureau != 0 ? 3 : g->ToopType;
  e->m_bXhIco = g->bXhIco;
  e->m_warning_kf = g->warning_kf;
  e->m_RankStart = g->RankStart;
  if (cross) {
    e->m_jusum = g->jusum;
    e->m_victory_c = g->victory_c;
    e->m_deuce_c = g->deuce_c;
    e->m_fail_c = g->fail_c;
  }
  e->m_sDecrMethod = rp::standings::DecrMethodName(g->bDecrType, g->bDecrMethod);

  // The column titles take two rows' height, three where the members stand
  // under their team, shared by the title rows the table has: the results
  // and the all-rounds ranking put the round titles over their columns.
  const double h = m_ColumConHelght / 100.0;
  // At height 100, team results with members get 3 / 2 = 1.5 per title row, other results 2 / 2 =
  // 1, and a ranking without rounds the full 2.
  const double titleArea = g->ToopType > 0 && g->BpType != 5 && m_bTbdz && m_bResults ? 3 * h : 2 * h;
  m_pReport->GetDetailGrid()->titleSection.height = titleArea / (m_bResults || m_AllBout ? 2 : 1);
  StartWithGridLook(e);
}

void CReportMainDlg::SetLinkAndLogo(const fGroup* g, bool logo) {
  SetParameter("http", EventDetailLink(g));
  if (logo) LoadLogo();
}

void CReportMainDlg::StartWithGridLook(std::shared_ptr<CGridppReportEventImpl> e) {
  // The look is set before the start, so the event already runs with it. The event is then moved
  // away and must not be used afterwards.
  GridLook(m_UseAlternateColor, m_ShowGridLine, m_iLineWidth, m_iGridSetting, m_ColumConHelght);
  ConnectAndStart(std::move(e));
  if (!m_pReport) return;
  rpt::Ref<rpt::DetailGrid> grid = m_pReport->GetDetailGrid();
  grid->contentSection.flags[9] = 1;
  grid->contentSection.flags[10] = 4;
}

void CReportMainDlg::OnMultiGroup() {
  // The refresh comes first because m_bMultiGroup is tested below and nothing in this method reads
  // the box; tested earlier, it would show the state before the click.
  OnRefresh();
  const fGroup* g = CurrentGroup();
  const short toop = g ? g->ToopType : 0;
  const std::initializer_list<QWidget*> single = {chkSex_, chkTel_, chkId_, chkLeveli_,
                                                  chkGrade_, btnGrade_, btnPublish_, btnPublishSet_};
  if (m_bMultiGroup) {
    chkAll_->setVisible(false);
    if (toop > 0) chkTroop_->setVisible(false);
    for (QWidget* w : single) w->setVisible(false);
    btnGroups_->setVisible(true);
  } else {
    chkAll_->setVisible(true);
    chkTroop_->setVisible(true);
    if (toop == 0) {
      for (QWidget* w : single) w->setVisible(true);
      btnGroups_->setVisible(false);
    }
  }
}

void CReportMainDlg::OnChooseGroups() {
  if (!m_pDataSever) return;
  // A result of 0 or less from the selection leaves the current table standing.
  if (DataViwe().ShowGroupSele(m_pDataSever->GroupHead, m_pDataSever->pDateBise, 2) > 0) OnRefresh();
}

void CReportMainDlg::OnGradeSettings() {
  fGroup* g = CurrentGroup();
  if (!m_pDataSever || !g) return;
  std::vector<std::string> sets;
  m_pDataSever->GetIFbjbStr(sets, g);
  SysParameter* sys = m_pDataSever->pSysParameter;
  // The grade list goes in by the address of its head and tail, so the dialog can replace either.
  // The refresh afterwards gives the event the current pointers.
  DataViwe().ShowGrade(&m_pDataSever->GradeHead, &m_pDataSever->GradeTail, m_pDataSever->pDateBise, g,
                       m_pDataSever->RatingHead, g->Match.eventType, &sets, sys ? &sys->RatingMins : nullptr);
  OnRefresh();
}

void CReportMainDlg::OnPublish() {
  const fGroup* g = CurrentGroup();
  // The same test as cross in ShowStandings, so the published text has the same form as the table
  // on screen.
  if (m_bResults && g && (g->BpType == 1 || g->BpType == 2))
    BuildCrossTablePublishText();
  else
    BuildStandingsPublishText();
}

bool CReportMainDlg::BuildCrossTablePublishText() { return Publish(true); }
bool CReportMainDlg::BuildStandingsPublishText() { return Publish(false); }

// The text is built anew from the data server and the options, not read from the report. Without
// data or a publish hook nothing happens, and the result is still true.
bool CReportMainDlg::Publish(bool cross) {
  const rp::StandingsHooks& hooks = rp::GetStandingsHooks();
  if (!m_pDataSever || !hooks.publish) return true;
  rp::PublishOptions o;
  o.results = m_bResults != 0;
  o.memberRanking = m_bMemberRanking;
  o.bTroop = m_bTroop;
  o.bSex = m_bSex;
  o.bGrade = m_bGrade;
  // The switch and the limit travel separately here, whereas ShowStandings folds them into one
  // number.
  o.RankingSel = m_RankingSel;
  o.iRanking = m_iRanking;
  std::string tableName;
  CListEx<Rank_Level*> levels;
  const std::string text = cross ? rp::BuildCrossTableText(m_pDataSever, o, tableName, &levels)
                                 : rp::BuildStandingsText(m_pDataSever, o, tableName, &levels);
  // The levels belong to this method and are deleted right after the call, so the hook must not
  // keep the pointers. An empty list is passed as null.
  hooks.publish(m_pDataSever, text, tableName, levels.empty() ? nullptr : &levels);
  for (Rank_Level* l : levels) delete l;
  return true;
}

void CReportMainDlg::OnPublishSettings() {
  if (m_pDataSever && rp::GetStandingsHooks().resultsManager) rp::GetStandingsHooks().resultsManager(m_pDataSever);
}

void CReportMainDlg::OnViewerDblClick() {
  const fGroup* g = CurrentGroup();
  // Comprehensive and type 6 tables are excluded, as their lines do not stand for one entrant of
  // the current group.
  if (m_bMultiGroup || !g || g->BpType == 6 || !m_pReport) return;
  rpt::Ref<rpt::Field> id = m_pReport->FieldByName("id");
  if (!id || !rp::GetStandingsHooks().calculationSheet) return;
  // The id comes from the report's current record, where the ranking puts the entrant's own id and
  // not its number or place.
  rp::GetStandingsHooks().calculationSheet(m_pDataSever, static_cast<int>(id->AsInteger()), g->ToopType);
}

void CReportMainDlg::OnMainHelp() {
  auto& hooks = EditHooks();
  // Results and ranking open different topics of the same help file; without a help hook the
  // button does nothing.
  if (hooks.openHelp)
    hooks.openHelp(pf::JoinPath(GetProgramDir(), "kvexpr.chm"), m_bResults ? kHelpResults : kHelpRanking);
}
