// The rating calculation dialog: which of its five sheets is shown, their
// builders, the member filter and the publishing of the detailed table.
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include "matchedit/DataViwe.h"
#include "matchedit/MainDataSever.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/profile.h"
#include "platform/report/viewer.h"
#include "platform/strings.h"
#include "platform/ui.h"
#include "report/RatingReports.h"
#include "report/helpers.h"
#include "webpublish/LinkVantora.h"

namespace {
// The sheet ids double as template ids: kStrSheet goes to the dialog base in the constructor and,
// like kStrSheetFixed, kStrTables and kStrPairing, to rp::DataPath when a sheet is built.
// Renumbering one therefore changes which template is loaded.
constexpr int kStrSheet = 166, kStrSheetFixed = 167, kStrSheetExport = 168, kStrTables = 277, kStrPairing = 280,
              kStrPublished = 282, kStrPairingName = 41133;
constexpr int kStrCaption = 64852, kStrKindTable = 64853, kStrKindDetailed = 64854, kStrFilter = 64809,
              kStrPublish = 64890, kStrAlt = 64877, kStrGrid = 64878, kStrHeight = 64880, kStrNote = 64807,
              kStrRange = 64400;
constexpr unsigned long kHelpId = 400000008;
// The constructor reads this section and SaveOptions writes it, each spelling the three keys out.
// A key changed in one place only, odd spelling included, would make the saved setting unreadable.
constexpr const char* kSection = "ReportCount";
constexpr int kPokerTemplate = 70349;  // the card pairs' score form
constexpr int kStrScoreFormExport = 71061;

QString S(int id) { return QString::fromStdString(pf::LoadStr(id)); }
}  // namespace

// A negative playerId asks for the whole list, any other value for that one entrant; a tableMode
// of 2 or more asks for the pairing data table. The constructor only reads the saved options and
// builds the controls. Their states and the first sheet are left to OnInitDialog.
CReportCount::CReportCount(int playerId, short tableMode, QWidget* parent)
    : CReportDlgBase(kStrSheet, kHelpId, parent), m_nPlayerId(playerId), m_nTableMode(tableMode) {
  setObjectName("CReportCount");
  setWindowTitle(S(kStrCaption));
  const std::string ini = CMainDataSever::SettingsFile();
  m_bUseAlternateColor = GetPrivateProfileInt(kSection, "UseAlternateColor", 0, ini) > 0 ? 1 : 0;
  m_bShowGridLine = GetPrivateProfileInt(kSection, "ShowGridLine", 0, ini) > 0 ? 1 : 0;
  m_nColumConHelght = static_cast<unsigned>(GetPrivateProfileInt(kSection, "ColumConHelght", 61, ini));

  // Returns the widget with its own type, so the result can go straight into the typed member.
  auto named = [](auto* w, const char* name) {
    w->setObjectName(name);
    return w;
  };
  radKind_[0] = named(new QRadioButton(S(kStrKindTable), this), "radio1301");
  radKind_[1] = named(new QRadioButton(S(kStrKindDetailed), this), "radio1302");
  btnFilter_ = named(new QPushButton(S(kStrFilter), this), "button1064");
  btnPublish_ = named(new QPushButton(S(kStrPublish), this), "button1214");
  // In a Qt dialog the Enter key can press an auto-default button. With this off, confirming a
  // typed row height does not open the filter or publish anything.
  for (QPushButton* b : {btnFilter_, btnPublish_}) b->setAutoDefault(false);
  chkAlt_ = named(new QCheckBox(S(kStrAlt), this), "check1051");
  chkGrid_ = named(new QCheckBox(S(kStrGrid), this), "check1052");
  auto* heightLabel = named(new QLabel(S(kStrHeight), this), "static1070");
  editHeight_ = named(new QLineEdit(this), "edit1067");
  spin_ = named(new QSpinBox(this), "spin1069");
  spin_->setRange(0, 500);
  auto* note = named(new QLabel(S(kStrNote), this), "static1085");
  note->setEnabled(false);
  for (QWidget* w : std::initializer_list<QWidget*>{radKind_[0], radKind_[1], btnFilter_, btnPublish_})
    OptionRow()->addWidget(w);
  FinishLayout();
  // These two buttons are not created here, so they are looked up by object name once the layout
  // is finished; a base without them is tolerated.
  for (const char* name : {"button1033", "button1077"})
    if (auto* b = findChild<QPushButton*>(name)) b->setVisible(false);
  auto* bottom = new QHBoxLayout;
  for (QWidget* w : std::initializer_list<QWidget*>{chkAlt_, chkGrid_, heightLabel, editHeight_, spin_, note})
    bottom->addWidget(w);
  bottom->addStretch(1);
  static_cast<QBoxLayout*>(layout())->addLayout(bottom);
  // Both kind buttons start hidden. OnInitDialog shows them only for the whole list, with a table
  // mode below 2 and a group that is not of BpType 6, the one case where the kind changes the
  // sheet.
  radKind_[0]->setVisible(false);
  radKind_[1]->setVisible(false);

  // The copy runs one way, from the spin box to the edit field. UpdateData reads the edit field,
  // so a typed number counts even though the spin box does not follow it.
  connect(spin_, &QSpinBox::valueChanged, this, [this](int v) { editHeight_->setText(QString::number(v)); });
  // The signal is clicked and not toggled: setChecked does not emit it, so OnInitDialog can set
  // the boxes without starting a refresh for each.
  for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{chkAlt_, chkGrid_, radKind_[0], radKind_[1]})
    connect(b, &QAbstractButton::clicked, this, [this] { OnRefresh(); });
  connect(btnFilter_, &QPushButton::clicked, this, [this] { OnMemberFilter(); });
  connect(btnPublish_, &QPushButton::clicked, this, [this] { OnPublish(); });
}

// Called here, while the object is still a CReportCount, OnDestroy reaches this class's overrides
// in its virtual calls. From the base destructor it no longer could.
CReportCount::~CReportCount() { OnDestroy(); }

bool CReportCount::OnInitDialog() {
  if (m_nPlayerId < 0) {
    ShowMaximised();
  } else {
    btnFilter_->setVisible(false);
    btnPublish_->setVisible(false);
  }
  if (m_nTableMode > 1) {
    btnFilter_->setVisible(false);
    btnPublish_->setVisible(false);
  }
  chkAlt_->setChecked(m_bUseAlternateColor);
  chkGrid_->setChecked(m_bShowGridLine);
  editHeight_->setText(QString::number(m_nColumConHelght));
  {
    // The spin box stops at 500 while the stored height may be greater. Without the blocker its
    // change signal would overwrite the edit field: a stored 700 would show as 500 and be taken as
    // 500 by the next UpdateData.
    QSignalBlocker block(spin_);
    spin_->setValue(static_cast<int>(std::min(m_nColumConHelght, 500u)));
  }
  radKind_[m_nSheetKind == 1 ? 1 : 0]->setChecked(true);
  m_pReport.reset();
  m_pReport = rp::CreateReportObject();
  m_pViewer->Attach(nullptr);
  const fGroup* g = CurrentGroup();
  // Groups of BpType 6 have a sheet of their own, so this test comes before the table mode, here
  // as in Build. CurrentGroup may give null, and then the table mode decides.
  if (g && g->BpType == 6) {
    btnFilter_->setVisible(false);
    btnPublish_->setVisible(false);
    ShowPokerPairsSheet();
  } else if (m_nTableMode >= 2) {
    ShowPairingDataTable();
  } else {
    if (m_nPlayerId < 0) {
      radKind_[0]->setVisible(true);
      radKind_[1]->setVisible(true);
    }
    // The selection marks are set in the data server's own player list, overwriting the earlier
    // ones: everybody for the whole list, otherwise just the matching id. Opened for player 17,
    // the loop leaves bSele at 1 for id 17 and at 0 for the others.
    if (m_pDataSever)
      for (player* p = m_pDataSever->PlayerHead; p; p = p->next)
        p->bSele = m_nPlayerId < 0 || p->id == m_nPlayerId ? 1 : 0;
    if (m_nSheetKind == 0 && m_nPlayerId < 0)
      ShowStatisticsTable();
    else
      ShowRatingSheet();
  }
  return true;
}

bool CReportCount::UpdateData() {
  m_bUseAlternateColor = chkAlt_->isChecked() ? 1 : 0;
  m_bShowGridLine = chkGrid_->isChecked() ? 1 : 0;
  m_nSheetKind = radKind_[1]->isChecked() ? 1 : 0;
  bool ok = false;
  // With 700 the message appears and 700 is used. With 0, a negative number or text that is no
  // number the message appears too, but the previous height stays, because only a number above
  // zero is stored below.
  const int v = editHeight_->text().trimmed().toInt(&ok);
  // Out of range: the standard message, and the value entered is used all
  // the same.
  if (!ok || v < 1 || v > 500)
    ui::MessageBox(pf::Format(pf::LoadStr(kStrRange).c_str(), 1, 500), "", MB_OK | MB_ICONWARNING);
  if (ok && v > 0) m_nColumConHelght = static_cast<unsigned>(v);
  return true;
}

// The order of the tests matters. BpType 6 wins over the table mode, and the table mode over the
// kind chosen. For one entrant both whole-list tables are passed over, so the rating sheet is
// shown whatever the kind; the detailed table also needs an eventType of 1.
void CReportCount::Build() {
  const fGroup* g = CurrentGroup();
  if (g && g->BpType == 6)
    ShowPokerPairsSheet();
  else if (m_nTableMode >= 2)
    ShowPairingDataTable();
  else if (m_nSheetKind == 0 && m_nPlayerId < 0)
    ShowStatisticsTable();
  else if (g && g->Match.eventType == 1 && m_nPlayerId < 0)
    ShowDetailedTable();
  else
    ShowRatingSheet();
}

// The last step of each sheet builder. Without a report the sink is only kept and nothing starts.
// Otherwise the grid's look is set first, so that it is in place when ConnectAndStart sets the
// report going.
void CReportCount::Appearance(std::shared_ptr<CGridppReportEventImpl> sink) {
  if (!m_pReport) {
    m_pReportEvent = std::move(sink);
    return;
  }
  GridLook(m_bUseAlternateColor, m_bShowGridLine, m_nLineWidth, 0, m_nColumConHelght);
  ConnectAndStart(std::move(sink));
}

// Gives folder/TitleGroup(Name). Title and group name are cleaned one by one because they may hold
// characters a file name cannot; the folder keeps its separators. Without a group that part is
// empty.
std::string CReportCount::TableExportName() const {
  const fGroup* g = CurrentGroup();
  return pf::Format("%s/%s%s(%s)", ExportFolder().c_str(),
                    SanitizeFileName(CompetitionTitle()).c_str(), SanitizeFileName(g ? g->name : "").c_str(),
                    ParameterName(10).c_str());
}

void CReportCount::ShowRatingSheet() {
  fGroup* g = CurrentGroup();
  m_sTemplatePath = rp::DataPath(m_nTableMode > 0 ? kStrSheetFixed : kStrSheet);
  LoadTemplate();
  auto e = std::make_shared<CReportEventCount>();
  e->m_sExportName = ExportName(kStrSheetExport);
  if (g && m_pDataSever) {
    // A group of BpType 5 is listed by its players even when ToopType is above zero. This flag
    // picks the list and also the board count, which stays 0 for players. With no group or data
    // server the sink keeps its defaults and is still started.
    const bool teams = g->ToopType > 0 && g->BpType != 5;
    e->m_pPlayHead = teams ? m_pDataSever->TroopHead : m_pDataSever->PlayerHead;
    e->m_pTroopHead = m_pDataSever->TroopHead;
    e->m_nRounds = g->Bout;
    e->m_bDecrement = g->bDecrement ? 1 : 0;
    e->m_bDecrement1 = g->bDecrement1 ? 1 : 0;
    e->m_nRatingType = g->Match.RatingType;
    e->m_nBoards = teams ? g->iThs : 0;
    e->m_nTeamType = g->BpType == 5 ? 5 : m_nTableMode;
    // Going through unsigned char keeps the low eight bits, so the sink receives a value from 0 to
    // 255 and never a negative one.
    e->m_nEventType = static_cast<unsigned char>(g->Match.eventType);
    e->m_pGroup = g;
    e->m_pDpForm = m_pDataSever->DpFormHead;
  }
  Appearance(e);
}

// Shared by the statistics and the detailed table. The title can only be set once the template is
// loaded, since it is written into that template's parameters.
void CReportCount::LoadTablesTemplate() {
  m_sTemplatePath = rp::DataPath(kStrTables);
  LoadTemplate();
  SetTitleAndSubtitle(10);
}

void CReportCount::ShowStatisticsTable() {
  fGroup* g = CurrentGroup();
  LoadTablesTemplate();
  auto e = std::make_shared<CReportEventCountTeb>();
  e->m_sExportName = TableExportName();
  if (g && m_pDataSever) {
    e->m_pPlayHead = m_pDataSever->PlayerHead;
    e->m_nEventType = static_cast<unsigned char>(g->Match.eventType);
    e->m_nBoards = g->iThs;
  }
  Appearance(e);
}

void CReportCount::ShowDetailedTable() {
  fGroup* g = CurrentGroup();
  LoadTablesTemplate();
  auto e = std::make_shared<CReportEventCountDetailedTeb>();
  e->m_sExportName = TableExportName();
  if (g && m_pDataSever) {
    // The list follows ToopType alone here, teams when it is above zero. ShowStatisticsTable, in
    // contrast, takes the players in either case.
    e->m_pPlayHead = g->ToopType > 0 ? m_pDataSever->TroopHead : m_pDataSever->PlayerHead;
    e->m_nDoneBout = g->doneBout;
    e->m_nEventType = static_cast<unsigned char>(g->Match.eventType);
    e->m_nTeamType = g->ToopType;
    e->m_nBoards = g->iThs;
    e->m_pDpForm = m_pDataSever->DpFormHead;
  }
  Appearance(e);
}

void CReportCount::ShowPairingDataTable() {
  fGroup* g = CurrentGroup();
  m_sTemplatePath = rp::DataPath(kStrPairing);
  LoadTemplate();
  const std::vector<std::string> names = ParameterNames();
  // The parameters are addressed by position, the highest used being 4, so a template with fewer
  // than five names is left untouched. Position 4 gets the number of the next round as an integer:
  // with three rounds done it shows 4.
  if (names.size() > 4) {
    SetParameter(names[0], CompetitionTitle());
    SetParameter(names[1], g ? g->name : std::string());
    if (m_pReport && g)
      if (rpt::Ref<rpt::Parameter> p = rp::TemplateParameter(*m_pReport, names[4])) p->SetAsInteger(g->doneBout + 1);
  }
  auto e = std::make_shared<CReportlayout>();
  e->m_sExportName = pf::Format("%s/%s%s(%s)", ExportFolder().c_str(),
                                SanitizeFileName(CompetitionTitle()).c_str(),
                                SanitizeFileName(g ? g->name : "").c_str(), pf::LoadStr(kStrPairingName).c_str());
  if (g && m_pDataSever) {
    e->m_nDoneBout = g->doneBout;
    e->m_pPlayHead = g->ToopType > 0 && g->BpType != 5 ? m_pDataSever->TroopHead : m_pDataSever->PlayerHead;
  }
  Appearance(e);
}

void CReportCount::ShowPokerPairsSheet() {
  fGroup* g = CurrentGroup();
  m_sTemplatePath = rp::DataPath(kPokerTemplate);
  LoadTemplate();
  if (g && m_pDataSever) SetStandingsHeader(*g, g->name);
  SetParameter("http", EventDetailLink(g));
  auto e = std::make_shared<CReportPkXLScoreForm>();
  // Its own name: saved beside the results sheet under the names proposed,
  // neither file takes the other's place.
  e->m_sExportName = ExportName(kStrScoreFormExport);
  e->m_pDataSever = m_pDataSever;
  Appearance(e);
  // Set after Appearance, so these two flags stand whatever GridLook, which runs inside it, has
  // put in the content section.
  if (m_pReport) {
    m_pReport->GetDetailGrid()->contentSection.flags[9] = 1;
    m_pReport->GetDetailGrid()->contentSection.flags[10] = 4;
  }
}

// A result of zero or less from the selection dialog leaves the sheet as it is; only a positive
// one has it rebuilt.
void CReportCount::OnMemberFilter() {
  if (m_pDataSever && DataViwe().ShowTroopSele(m_pDataSever->PlayerHead, 1) > 0) OnRefresh();
}

void CReportCount::OnPublish() {
  fGroup* g = CurrentGroup();
  if (!m_pDataSever || !g) return;
  CLinkVantora link(m_pDataSever, true);
  // Zero is the success value. For another result this method shows no message.
  if (link.upCountDetailedTeb(g) == 0) ui::MessageBox(pf::LoadStr(kStrPublished), "", MB_OK | MB_ICONINFORMATION);
}

void CReportCount::SaveOptions() {
  const std::string file = CMainDataSever::SettingsFile();
  pf::ProfileFile ini;
  // The file is loaded before the three keys are set, so that saving it keeps what other sections
  // hold. The kind of sheet is not among the options saved.
  ini.Load(file);
  ini.Set(kSection, "UseAlternateColor", m_bUseAlternateColor ? "1" : "0");
  ini.Set(kSection, "ShowGridLine", m_bShowGridLine ? "1" : "0");
  ini.Set(kSection, "ColumConHelght", pf::Format("%u", m_nColumConHelght));
  ini.Save(file);
}
