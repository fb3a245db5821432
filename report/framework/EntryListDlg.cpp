// The entry-list dialog: its options kept in "qorl.ini", the single-group list
// or, with "多组", the list of the marked groups.
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "matchedit/DataViwe.h"
#include "matchedit/MainDataSever.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/profile.h"
#include "platform/report/viewer.h"
#include "platform/strings.h"
#include "platform/ui.h"
#include "report/EntryLists.h"
#include "report/ReportMainDlg.h"
#include "report/helpers.h"

namespace {
constexpr int kStrTemplate = 188, kStrExport = 187, kStrMultiTemplate = 277;
constexpr int kStrCaption = 64840, kStrCheckCaptions = 64841, kStrDblClickNote = 64842;
constexpr int kStrAll = 64876, kStrFirst = 64875, kStrAlt = 64877, kStrGrid = 64878, kStrHeight = 64880,
              kStrMulti = 64887, kStrGroups = 64888, kStrNote = 64807, kStrRange = 64400;
constexpr unsigned long kHelpId = 400000004;
constexpr const char* kSection = "ReportNameListDlg";

QString S(int id) { return QString::fromStdString(pf::LoadStr(id)); }

// The column switches with their check boxes and keys, in the order of the
// captions string.
struct SwitchSpec {
  // Used only for the object name of the check box, such as "check1036".
  int id;
  const char* key;
  // The member pointer lets one loop load, show, read back or save all the switches, through
  // m_Columns.*member.
  int EntryListColumns::*member;
};
// The position links each entry to check_[i] and to the caption with the same index, so a new
// switch needs its caption at the same place and the count of 23 raised in the loops too. The team
// switch must stay first, because OnInitDialog hides check_[0].
const SwitchSpec kSwitches[23] = {
    {1036, "troop", &EntryListColumns::troop},          {1037, "sex", &EntryListColumns::sex},
    {1038, "bSeeds", &EntryListColumns::bSeeds},        {1053, "bTel", &EntryListColumns::bTel},
    {1039, "IDNumber", &EntryListColumns::IDNumber},    {1040, "Native", &EntryListColumns::Native},
    {1041, "IRating", &EntryListColumns::IRating},      {1055, "bK", &EntryListColumns::bK},
    {1042, "Level", &EntryListColumns::Level},          {1043, "IRatingSum", &EntryListColumns::IRatingSum},
    {1044, "warningsum", &EntryListColumns::warningsum}, {1065, "Auxil", &EntryListColumns::Auxil},
    {1045, "Integral", &EntryListColumns::Integral},    {1046, "Cumulative", &EntryListColumns::Cumulative},
    {1047, "SmallMark", &EntryListColumns::SmallMark},  {1048, "summation", &EntryListColumns::summation},
    {1063, "VicJsum", &EntryListColumns::VicJsum},      {1088, "EffectiveBou", &EntryListColumns::EffectiveBou},
    {1089, "Vicpercent", &EntryListColumns::Vicpercent}, {1049, "victory", &EntryListColumns::victory},
    {1050, "compositor", &EntryListColumns::compositor}, {1056, "bDR", &EntryListColumns::bDR},
    {1057, "bIRatingNew", &EntryListColumns::bIRatingNew},
};
}  // namespace

CReportNameListDlg::CReportNameListDlg(QWidget* parent) : CReportDlgBase(kStrTemplate, kHelpId, parent) {
  setObjectName("CReportNameListDlg");
  setWindowTitle(S(kStrCaption));
  const std::string ini = CMainDataSever::SettingsFile();
  // A default-constructed set supplies the value for each key absent from the settings file. Any
  // stored number above 0 counts as on.
  const EntryListColumns defaults;
  for (const SwitchSpec& s : kSwitches)
    m_Columns.*s.member = GetPrivateProfileInt(kSection, s.key, defaults.*s.member, ini) > 0 ? 1 : 0;
  m_RankingSel = GetPrivateProfileInt(kSection, "RankingSel", 0, ini);
  m_iRanking = GetPrivateProfileInt(kSection, "iRanking", 10, ini);
  m_UseAlternateColor = GetPrivateProfileInt(kSection, "UseAlternateColor", 0, ini) > 0 ? 1 : 0;
  m_ShowGridLine = GetPrivateProfileInt(kSection, "ShowGridLine", 1, ini) > 0 ? 1 : 0;
  m_ColumConHelght = GetPrivateProfileInt(kSection, "ColumConHelght", 61, ini);

  std::vector<std::string> captions;
  SplitString(captions, pf::LoadStr(kStrCheckCaptions), ';');
  // A captions string with fewer parts leaves the remaining boxes without text instead of reading
  // past the end.
  captions.resize(23);
  auto* checks = new QGridLayout;
  for (int i = 0; i < 23; ++i) {
    check_[i] = new QCheckBox(QString::fromStdString(captions[i]), this);
    check_[i]->setObjectName(QString("check%1").arg(kSwitches[i].id));
    // Twelve boxes to a row: index 11 ends the first row, 12 starts the second and 22 lands in its
    // eleventh column.
    checks->addWidget(check_[i], i / 12, i % 12);
  }
  auto named = [this](auto* w, const QString& name) {
    w->setObjectName(name);
    return w;
  };
  radAll_ = named(new QRadioButton(S(kStrAll), this), "radio1090");
  radFirst_ = named(new QRadioButton(S(kStrFirst), this), "radio1091");
  editRanking_ = named(new QLineEdit(this), "edit1030");
  chkMulti_ = named(new QCheckBox(S(kStrMulti), this), "check1094");
  auto* groups = named(new QPushButton(S(kStrGroups), this), "button1027");
  groups->setAutoDefault(false);
  btnGroups_ = groups;
  chkAlt_ = named(new QCheckBox(S(kStrAlt), this), "check1051");
  chkGrid_ = named(new QCheckBox(S(kStrGrid), this), "check1052");
  auto* heightLabel = named(new QLabel(S(kStrHeight), this), "static1070");
  editHeight_ = named(new QLineEdit(this), "edit1067");
  spin_ = named(new QSpinBox(this), "spin1069");
  spin_->setRange(0, 500);
  spin_->setSingleStep(1);
  auto* dblNote = named(new QLabel(S(kStrDblClickNote), this), "static1054");
  auto* note = named(new QLabel(S(kStrNote), this), "static1085");
  note->setEnabled(false);

  for (QWidget* w : std::initializer_list<QWidget*>{radAll_, radFirst_, editRanking_, chkMulti_, btnGroups_})
    OptionRow()->addWidget(w);
  FinishLayout(note);
  // The entry list has no template designer and no template library.
  for (const char* name : {"button1033", "button1077"})
    if (auto* b = findChild<QPushButton*>(name)) b->setVisible(false);
  // The cast is unchecked and relies on the dialog's layout being a box layout by now, so it has
  // to come after FinishLayout. The switches go above everything already there and the second
  // option row below it.
  auto* top = static_cast<QBoxLayout*>(layout());
  top->insertLayout(0, checks);
  auto* bottom = new QHBoxLayout;
  for (QWidget* w : std::initializer_list<QWidget*>{chkGrid_, chkAlt_, dblNote, heightLabel, editHeight_, spin_})
    bottom->addWidget(w);
  bottom->addStretch(1);
  top->addLayout(bottom);
  // Shown by OnMultiGroup once the list of several groups is switched on.
  btnGroups_->setVisible(false);

  // The link goes one way: the spin box writes into the height box, but typing there does not move
  // the spin box. UpdateData reads only the height box.
  connect(spin_, &QSpinBox::valueChanged, this, [this](int v) { editHeight_->setText(QString::number(v)); });
  connect(chkAlt_, &QAbstractButton::clicked, this, [this] { OnRefresh(); });
  connect(chkGrid_, &QAbstractButton::clicked, this, [this] { OnRefresh(); });
  connect(chkMulti_, &QAbstractButton::clicked, this, [this] { OnMultiGroup(); });
  connect(groups, &QPushButton::clicked, this, [this] { OnChooseGroups(); });
  connect(m_pViewer, &rpt::ReportViewer::DblClick, this, [this] { OnViewerDblClick(); });
}

CReportNameListDlg::~CReportNameListDlg() { OnDestroy(); }

bool CReportNameListDlg::OnInitDialog() {
  // The list of several groups is never remembered: each opening starts with the single group, and
  // SaveOptions leaves the switch out.
  m_bMultiGroup = 0;
  FillControls();
  const fGroup* g = CurrentGroup();
  // A team group other than a team match always shows its team column.
  check_[0]->setVisible(!(g && g->ToopType > 0 && g->BpType != 5));
  return CReportDlgBase::OnInitDialog();
}

// Copies the members into the controls, the reverse of UpdateData.
void CReportNameListDlg::FillControls() {
  for (int i = 0; i < 23; ++i) check_[i]->setChecked(m_Columns.*kSwitches[i].member);
  (m_RankingSel >= 1 ? radFirst_ : radAll_)->setChecked(true);
  editRanking_->setText(QString::number(m_iRanking));
  chkAlt_->setChecked(m_UseAlternateColor);
  chkGrid_->setChecked(m_ShowGridLine);
  chkMulti_->setChecked(m_bMultiGroup);
  editHeight_->setText(QString::number(m_ColumConHelght));
  // Without the block, setValue would write the spin box's value into the height box. A stored
  // height of 600 would be cut to 500 there and replace the text just set.
  QSignalBlocker block(spin_);
  spin_->setValue(m_ColumConHelght);
}

// Brings the members up to date with the controls; Build and the methods it calls look only at the
// members. It returns true even after a refused number, so the list is still built.
bool CReportNameListDlg::UpdateData() {
  for (int i = 0; i < 23; ++i) m_Columns.*kSwitches[i].member = check_[i]->isChecked() ? 1 : 0;
  m_RankingSel = radFirst_->isChecked() ? 1 : 0;
  m_UseAlternateColor = chkAlt_->isChecked() ? 1 : 0;
  m_ShowGridLine = chkGrid_->isChecked() ? 1 : 0;
  m_bMultiGroup = chkMulti_->isChecked() ? 1 : 0;
  // A value out of its range is refused with the standard message and the
  // list is built with the one taken before.
  auto number = [](QLineEdit* e, int lo, int hi, int& out) {
    bool ok = false;
    const int v = e->text().trimmed().toInt(&ok);
    if (ok && v >= lo && v <= hi) {
      out = v;
      return;
    }
    ui::MessageBox(pf::Format(pf::LoadStr(kStrRange).c_str(), lo, hi), "", MB_OK | MB_ICONWARNING);
  };
  // Each number is checked by itself, so one refused value does not stop the other from being
  // taken. With a height of 61 before, typing 0 brings the message and leaves 61 in force, while
  // the box keeps the typed text.
  number(editRanking_, 1, 100, m_iRanking);
  number(editHeight_, 1, 500, m_ColumConHelght);
  return true;
}

void CReportNameListDlg::Build() {
  if (m_bMultiGroup)
    ShowMultiGroupList();
  else
    ShowEntryList();
}

// The common end of both lists: applies the grid's look and starts the report with the given event
// object. Without a loaded report the object is only stored and nothing is started.
void CReportNameListDlg::StartList(std::shared_ptr<CGridppReportEventImpl> sink) {
  if (!m_pReport) {
    m_pReportEvent = std::move(sink);
    return;
  }
  GridLook(m_UseAlternateColor, m_ShowGridLine, 1, 0, m_ColumConHelght);
  // The reference is used again after the start, so ConnectAndStart must leave this report and its
  // grid in place.
  rpt::DetailGrid& grid = *m_pReport->GetDetailGrid();
  ConnectAndStart(std::move(sink));
  // Written after the start, so these values replace whatever the flags held by then.
  grid.contentSection.flags[9] = 1;
  grid.contentSection.flags[10] = 4;
}

// Builds the list of the current group. With no group or no data server the event gets no entrants
// and the list is still started.
void CReportNameListDlg::ShowEntryList() {
  m_sTemplatePath = rp::DataPath(kStrTemplate);
  LoadTemplate();
  const fGroup* g = CurrentGroup();
  const std::vector<std::string> names = ParameterNames();
  // A template with fewer than two parameters gets neither the title nor the group name.
  if (names.size() > 1) {
    SetParameter(names[0], CompetitionTitle());
    SetParameter(names[1], g ? g->name : std::string());
  }
  LoadLogo();
  auto e = std::make_shared<CReportEventNameList>();
  e->m_sExportName = ExportName(kStrExport);
  // With "all" chosen the event gets 0 instead of the number, which stays in m_iRanking for the
  // next time.
  e->m_iRanking = m_RankingSel < 1 ? 0 : m_iRanking;
  e->m_Columns = m_Columns;
  if (g && m_pDataSever) {
    // BpType 5 takes the team list whatever ToopType says. For example, ToopType 1 with BpType 5
    // gives the team list in mode 5 with the team column as the user set it; ToopType 1 with
    // BpType 1 gives the team list in mode 1 with that column forced on; ToopType 0 with BpType 1
    // gives the players in mode 0.
    const bool teams = g->ToopType > 0 || g->BpType == 5;
    e->m_pPlayerHead = teams ? m_pDataSever->TroopHead : m_pDataSever->PlayerHead;
    // Only the event's copy is changed, so the user's own setting is what gets saved.
    if (g->ToopType > 0 && g->BpType != 5) e->m_Columns.troop = 1;
    e->m_bSex = g->bSex;
    e->m_ifbjb = g->ifbjb;
    e->m_nMode = g->BpType == 5 ? 5 : g->ToopType;
    e->m_bCardPairs = g->BpType == 6;
  }
  StartList(e);
}

// Unlike ShowEntryList, this passes the head of the whole group list and the data server instead
// of one group's entrants, and the columns go over just as the user set them.
void CReportNameListDlg::ShowMultiGroupList() {
  m_sTemplatePath = rp::DataPath(kStrMultiTemplate);
  LoadTemplate();
  SetTitleAndSubtitle(9);
  LoadLogo();
  auto e = std::make_shared<CReportNameAll>();
  e->m_sExportName = ExportName(kStrExport, false);
  e->m_pGroupHead = m_pDataSever ? m_pDataSever->GroupHead : nullptr;
  e->m_pDataSever = m_pDataSever;
  e->m_Columns = m_Columns;
  e->m_iRanking = m_RankingSel < 1 ? 0 : m_iRanking;
  StartList(e);
}

void CReportNameListDlg::OnMultiGroup() {
  OnRefresh();
  // m_bMultiGroup is taken from the check box in UpdateData, so it is read only after the refresh.
  btnGroups_->setVisible(m_bMultiGroup != 0);
}

void CReportNameListDlg::OnChooseGroups() {
  if (!m_pDataSever) return;
  // The list is rebuilt only when the group window returns a value above 0.
  if (DataViwe().ShowGroupSele(m_pDataSever->GroupHead, m_pDataSever->pDateBise, 2) > 0) OnRefresh();
}

// Passes the "id" of the record at hand, with the group's ToopType, to the calculation sheet hook.
// Nothing happens when the list has no such field, no group is current or no hook is set.
void CReportNameListDlg::OnViewerDblClick() {
  if (!m_pReport || !m_pDataSever) return;
  rpt::Ref<rpt::Field> id = m_pReport->FieldByName("id");
  const fGroup* g = CurrentGroup();
  const auto& hook = rp::GetStandingsHooks().calculationSheet;
  if (!id || !g || !hook) return;
  hook(m_pDataSever, static_cast<int>(id->AsInteger()), g->ToopType);
}

// Loads the shared settings file first, so that the entries of other dialogs are still there when
// it is written back. The switch keys come from kSwitches, the table the constructor reads them
// with.
void CReportNameListDlg::SaveOptions() {
  const std::string file = CMainDataSever::SettingsFile();
  pf::ProfileFile ini;
  ini.Load(file);
  for (const SwitchSpec& s : kSwitches) ini.Set(kSection, s.key, m_Columns.*s.member ? "1" : "0");
  ini.Set(kSection, "RankingSel", pf::Format("%d", m_RankingSel));
  ini.Set(kSection, "iRanking", pf::Format("%d", m_iRanking));
  ini.Set(kSection, "UseAlternateColor", m_UseAlternateColor ? "1" : "0");
  ini.Set(kSection, "ShowGridLine", m_ShowGridLine ? "1" : "0");
  ini.Set(kSection, "ColumConHelght", pf::Format("%d", m_ColumConHelght));
  ini.Save(file);
}
