/*
 * Runs the dialog that prints one round of a competition group as a pairing sheet, a table sheet
 * or score cards. Stored options go into the members, from there into the controls, and come back
 * through UpdateData before they are saved. Build picks the builder from m_nMode and the current
 * group; the builder loads a template, fills its parameters, copies the options into an event
 * object and hands that to ConnectAndStart. Stepping to another round goes through StepTo, which
 * must reload the round data in the shared BoutPam before building, because the builders read the
 * order setting from there.
 */
#include "report/ReportBoutDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "matchedit/EditHooks.h"
#include "matchedit/MainDataSever.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/report/viewer.h"
#include "platform/strings.h"
#include "platform/ui.h"
#include "report/WebFile.h"
#include "report/helpers.h"
#include "sheet_util.h"

namespace {

// Reading and saving both use this name, so a change here cuts the dialog off from the options
// already stored.
constexpr const char* kReport = "ReportBout";
constexpr int kStrCaption = 64970, kStrNote = 64807, kStrRange = 64400, kStrClub = 278;
constexpr unsigned long kHelpPairing = 400000007, kHelpCards = 400000005;

// Check boxes: id, text.
constexpr struct {
  // The id becomes the object name ("check1019") through which Check and Show find the box, and
  // the position in the table decides its place in the grid.
  int id, text;
} kChecks[] = {{1019, 64971}, {1020, 64972}, {1039, 64973}, {1035, 64974}, {1051, 64975},
               {1052, 64976}, {1062, 64977}, {1202, 64984}, {1258, 64986}, {1040, 64987},
               {1366, 64988}, {1470, 64989}, {1493, 64990}};
// Check boxes and radio buttons whose click refreshes the sheet.
constexpr int kRefreshOnClick[] = {1258, 1019, 1020, 1039, 1035, 1202, 1051, 1052, 1366, 1470};
// Runs parallel to kRadioText. The index, not the id, is the button's number in signature_ and so
// the value kept in m_nSignture.
constexpr int kRadios[] = {1071, 1086, 1087, 1210};
constexpr int kRadioText[] = {64979, 64980, 64981, 64982};

QString Text(int id) { return QString::fromStdString(pf::LoadStr(id)); }
// Options are kept as ints; zero and negative values both count as off.
bool On(int v) { return v > 0; }

}  // namespace

// The controls are made first and wired afterwards, because the wiring finds the check boxes by
// object name. The stored values come in later, through SetUpOptions.
CReportBoutDlg::CReportBoutDlg(QWidget* parent) : CReportDlgBase(157, kHelpPairing, parent) {
  setObjectName("CReportBoutDlg");
  setWindowTitle(Text(kStrCaption));
  auto* box = new QWidget(this);
  auto* grid = new QGridLayout(box);
  grid->setContentsMargins(0, 0, 0, 0);
  int col = 0;
  for (const auto& c : kChecks) {
    auto* cb = new QCheckBox(Text(c.text), box);
    cb->setObjectName(QString("check%1").arg(c.id));
    // Nine boxes to a row: the tenth entry, 1040, has index 9 and lands in row 1, column 0.
    grid->addWidget(cb, col / 9, col % 9);
    ++col;
  }
  signature_ = new QButtonGroup(this);
  for (int i = 0; i < 4; ++i) {
    auto* rb = new QRadioButton(Text(kRadioText[i]), box);
    rb->setObjectName(QString("radio%1").arg(kRadios[i]));
    signature_->addButton(rb, i);
    grid->addWidget(rb, 2, i);
  }
  auto label = [box](int id, int text) {
    auto* l = new QLabel(Text(text), box);
    l->setObjectName(QString("static%1").arg(id));
    return l;
  };
  auto edit = [box](int id) {
    auto* e = new QLineEdit(box);
    e->setObjectName(QString("edit%1").arg(id));
    e->setMaximumWidth(60);
    return e;
  };
  // The link runs one way. Text typed into the edit does not move the spin, and UpdateData reads
  // the edit, so the edit holds the value that counts.
  auto spin = [box](int id, QLineEdit* buddy) {
    auto* s = new QSpinBox(box);
    s->setObjectName(QString("spin%1").arg(id));
    s->setSingleStep(1);
    // The spin writes its value into the edit beside it.
    QObject::connect(s, &QSpinBox::valueChanged, buddy, [buddy](int v) { buddy->setText(QString::number(v)); });
    return s;
  };
  editHeight_ = edit(1067);
  spinHeight_ = spin(1069, editHeight_);
  editRows_ = edit(1068);
  spinRows_ = spin(1073, editRows_);
  fontSize_ = new QComboBox(box);
  fontSize_->setObjectName("combo1091");
  // Index 0 stands for 8 points. m_nFoutSize stores the index, and ApplyPrintOptions adds the 8
  // back, so index 4 prints at 12 points.
  for (int pt = 8; pt <= 18; ++pt) fontSize_->addItem(QString::number(pt));
  grid->addWidget(label(1070, 64978), 2, 4);
  grid->addWidget(editHeight_, 2, 5);
  grid->addWidget(spinHeight_, 2, 6);
  grid->addWidget(label(1090, 64983), 3, 0);
  grid->addWidget(fontSize_, 3, 1);
  grid->addWidget(label(1072, 64985), 3, 2);
  grid->addWidget(editRows_, 3, 3);
  grid->addWidget(spinRows_, 3, 4);
  OptionRow()->addWidget(box);

  auto* prev = new QPushButton(Text(64991), this);
  prev->setObjectName("button1092");
  auto* next = new QPushButton(Text(64992), this);
  next->setObjectName("button1093");
  roundLabel_ = new QLabel(this);
  roundLabel_->setObjectName("static1094");
  // In a QDialog, Enter can click an auto-default button; this keeps it from changing the round
  // while a number is being typed.
  for (QPushButton* b : {prev, next}) b->setAutoDefault(false);
  OptionRow()->addWidget(prev);
  OptionRow()->addWidget(roundLabel_);
  OptionRow()->addWidget(next);
  FinishLayout(label(1085, kStrNote));

  connect(prev, &QPushButton::clicked, this, [this] { OnPrevRound(); });
  connect(next, &QPushButton::clicked, this, [this] { OnNextRound(); });
  // clicked fires for the user's clicks but not for setChecked, so OptionsToControls can fill the
  // boxes without starting a rebuild for each one. Every id in the list must also be in kChecks,
  // or the lookup gives null.
  for (int id : kRefreshOnClick) connect(Check(id), &QCheckBox::clicked, this, [this] { OnRefresh(); });
  connect(signature_, &QButtonGroup::idClicked, this, [this](int) { OnRefresh(); });
  // This box has its own handler, which shows or hides the boxes that depend on it and does not
  // itself rebuild the sheet.
  connect(Check(1062), &QCheckBox::clicked, this, [this] { OnShowMembers(); });
  // Help and the template library depend on the mode.
  if (auto* help = findChild<QPushButton*>("button1129")) {
    // Drops whatever was connected to the button before; otherwise one click would run both the
    // earlier handler and the one below.
    help->disconnect();
    connect(help, &QPushButton::clicked, this, [this] { OnBoutHelp(); });
  }
  if (auto* lib = findChild<QPushButton*>("button1077")) {
    lib->disconnect();
    connect(lib, &QPushButton::clicked, this, [this] { OnBoutTemplateLibrary(); });
  }
  // Both buttons start hidden; SetUpOptions decides about them again when m_nMode is not 0.
  Show(1033, false);
  Show(1077, false);
}

// While this body runs, the members, the child controls and this class's overrides still exist.
// Once the base destructor takes over, the members and overrides are gone.
CReportBoutDlg::~CReportBoutDlg() { OnDestroy(); }

// Gives null for an id without a box. Callers in this class use the result unchecked, so pass only
// ids from kChecks.
QCheckBox* CReportBoutDlg::Check(int id) const { return findChild<QCheckBox*>(QString("check%1").arg(id)); }

// Tries each name prefix in turn and stops at the first hit, so an id must not be shared between
// two kinds of control. An unknown id is ignored.
void CReportBoutDlg::Show(int id, bool on) {
  for (const char* kind : {"check", "radio", "edit", "spin", "static", "combo", "button"})
    if (auto* w = findChild<QWidget*>(QString("%1%2").arg(kind).arg(id))) {
      // Hidden until the dialog is shown; keep the state readable by tests.
      w->setVisible(on);
      w->setProperty("shown", on);
      return;
    }
}

// ---------------------------------------------------------------------------
// Options

void CReportBoutDlg::ReadStoredOptions() {
  // Without a data server the members keep the values they have. The remark, schedule and personal
  // score options are not among the stored ones, so they too stay as they are.
  if (!m_pDataSever) return;
  // atoi turns text that is not a number into 0, which switches a flag off instead of falling back
  // to its default.
  auto get = [this](const char* key, const char* def) {
    return std::atoi(m_pDataSever->GetReportPam(kReport, key, def, 0).c_str());
  };
  m_bReferee = get("bReferee", "0");
  m_bNumber = get("bNumber", "1");
  m_bTbdz = get("bTbdz", "1");
  m_bTroop = get("bTroop", "1");
  m_bSex = get("bSex", "0");
  m_bIDNumber = get("IDNumber", "0");
  m_bLeveli = get("bLeveli", "0");
  m_nSignture = get("bSignture", "0");
  m_bUseAlternateColor = get("UseAlternateColor", "0");
  m_bShowGridLine = get("ShowGridLine", "1");
  // Row height in hundredths: 100 becomes a height of 1.0 in ApplyPrintOptions.
  m_nColumConHelght = static_cast<unsigned>(get("ColumConHelght", "100"));
  m_nFoutSize = get("FoutSize", "4");
  m_nRowsPerPag = static_cast<unsigned>(get("RowsPerPag", "0"));
  m_bSanguage = get("Sanguage", "0");
}

void CReportBoutDlg::OptionsToControls() {
  const std::pair<int, int> checks[] = {{1019, m_bTroop}, {1020, m_bSex}, {1039, m_bIDNumber},
                                        {1035, m_bLeveli}, {1051, m_bUseAlternateColor},
                                        {1052, m_bShowGridLine}, {1062, m_bTbdz}, {1202, m_bPersonalScore},
                                        {1258, m_bSanguage}, {1040, m_bRemark}, {1366, m_bSchedule},
                                        {1470, m_bNumber}, {1493, m_bReferee}};
  for (auto [id, v] : checks) Check(id)->setChecked(On(v));
  // The range has to come before the value. A new QSpinBox ends at 99 and clamps, so a stored 100
  // would turn into 99.
  spinHeight_->setRange(0, 500);
  spinHeight_->setValue(static_cast<int>(m_nColumConHelght));
  spinRows_->setRange(0, 100);
  spinRows_->setValue(static_cast<int>(m_nRowsPerPag));
  // Written directly as well, because valueChanged fires only on a change: a stored 0 equals the
  // spin's initial value and would leave the edit empty.
  editHeight_->setText(QString::number(m_nColumConHelght));
  editRows_->setText(QString::number(m_nRowsPerPag));
  // A stored number outside 0 to 3 falls back to the first button; likewise a font index outside 0
  // to 10 falls back to 4 below.
  if (QAbstractButton* b = signature_->button(m_nSignture >= 0 && m_nSignture <= 3 ? m_nSignture : 0))
    b->setChecked(true);
  fontSize_->setCurrentIndex(m_nFoutSize >= 0 && m_nFoutSize <= 10 ? m_nFoutSize : 4);
}

// Returns true even after a refusal, so the result does not say whether all options were taken.
// The order of the reads matters: a refused height leaves signature, font, personal score, rows
// and language untouched, while refused rows leave only the language.
bool CReportBoutDlg::UpdateData() {
  auto check = [this](int id) { return Check(id)->isChecked() ? 1 : 0; };
  // Read in the exchange order; a value out of range is refused with the
  // standard message and the options after it stay as they were. The
  // rebuild goes on with what was accepted.
  auto number = [this](QLineEdit* e, unsigned lo, unsigned hi, unsigned& out) {
    bool ok = false;
    const int v = e->text().trimmed().toInt(&ok);
    if (!ok || v < static_cast<int>(lo) || v > static_cast<int>(hi)) {
      ui::MessageBox(pf::Format(pf::LoadStr(kStrRange).c_str(), int(lo), int(hi)), "", MB_OK | MB_ICONWARNING);
      e->setFocus();
      e->selectAll();
      return false;
    }
    out = static_cast<unsigned>(v);
    return true;
  };
  m_bReferee = check(1493);
  m_bNumber = check(1470);
  m_bSchedule = check(1366);
  m_bTroop = check(1019);
  m_bSex = check(1020);
  m_bRemark = check(1040);
  m_bLeveli = check(1035);
  m_bUseAlternateColor = check(1051);
  m_bShowGridLine = check(1052);
  m_bIDNumber = check(1039);
  m_bTbdz = check(1062);
  if (!number(editHeight_, 1, 500, m_nColumConHelght)) return true;
  // checkedId is -1 when no button is checked; that is stored as 0.
  m_nSignture = std::max(0, signature_->checkedId());
  m_nFoutSize = fontSize_->currentIndex();
  m_bPersonalScore = check(1202);
  if (!number(editRows_, 0, 100, m_nRowsPerPag)) return true;
  m_bSanguage = check(1258);
  return true;
}

// Reads the controls first, so the range message can appear while saving, and an option that was
// refused is saved with its previous value. The keys must match those in ReadStoredOptions.
void CReportBoutDlg::SaveOptions() {
  UpdateData();
  if (!m_pDataSever) return;
  std::vector<std::pair<std::string, std::string>> options;
  auto set = [&options](const char* key, long long v) { options.emplace_back(key, std::to_string(v)); };
  set("bTbdz", On(m_bTbdz));
  set("bTroop", On(m_bTroop));
  set("bSex", On(m_bSex));
  set("IDNumber", On(m_bIDNumber));
  set("bLeveli", On(m_bLeveli));
  set("bSignture", m_nSignture);
  set("UseAlternateColor", On(m_bUseAlternateColor));
  set("ShowGridLine", On(m_bShowGridLine));
  set("ColumConHelght", m_nColumConHelght);
  set("FoutSize", m_nFoutSize);
  set("RowsPerPag", m_nRowsPerPag);
  set("Sanguage", On(m_bSanguage));
  set("bNumber", On(m_bNumber));
  set("bReferee", On(m_bReferee));
  m_pDataSever->SetReportPams(kReport, options);
}

// ---------------------------------------------------------------------------
// Opening

bool CReportBoutDlg::OnInitDialog() { return CReportDlgBase::OnInitDialog(); }

// The controls are filled before any are hidden, since OnShowMembers takes its decision from the
// state of box 1062. Without a current group the visibility stays as the constructor left it.
void CReportBoutDlg::SetUpOptions() {
  ReadStoredOptions();
  OptionsToControls();
  ReloadRound();
  const fGroup* g = CurrentGroup();
  if (!g) return;
  const int bp = g->BpType, tt = g->ToopType;
  // Box 1202 makes sense only where the sheet can list team members. For a ToopType above 0 its
  // visibility is therefore left to OnShowMembers, and box 1019 gets a different caption.
  if (m_nMode == 0) {
    if (bp == 0 || bp == 3 || bp == 4) {
      if (tt <= 0) {
        Show(1202, false);
      } else {
        Show(1062, true);
        Check(1019)->setText(Text(kStrClub));
        OnShowMembers();
      }
    } else if (bp == 1 && tt == 0 && g->Match.Multibureau > 0) {
      Show(1202, false);
    } else {
      if (tt == 0 || bp == 5) {
        // These groups get the CReportEventBoutDzbXh sheet, which is given the number of rounds
        // and no current round, so the round buttons have nothing to select.
        for (int id : {1094, 1092, 1093, 1202}) Show(id, false);
      } else {
        Show(1062, true);
        Check(1019)->setText(Text(kStrClub));
        OnShowMembers();
      }
      // ShowTableSheet forces these options for BpType 6. This has to follow OnShowMembers, which
      // may just have made some of the same boxes visible.
      if (bp == 6)
        for (int id : {1062, 1019, 1020, 1039, 1035, 1040, 1202, 1071, 1086, 1087, 1210, 1258}) Show(id, false);
    }
  } else {
    Show(1366, false);
    // For these groups, as for BpType 6, the cards use a template that OnBoutTemplateLibrary does
    // not replace (70351 and 70350), so button 1077 stays hidden.
    const bool twoGames = tt == 0 && bp < 2 && g->Match.Multibureau > 0;
    Show(1033, bp != 6);
    Show(1077, bp != 6 && !twoGames);
    for (int id : {1258, 1019, 1020, 1039, 1035, 1040, 1071, 1086, 1087, 1210, 1202, 1051, 1052, 1070, 1067, 1069,
                   1090, 1091, 1072, 1068, 1073, 1470, 1493})
      Show(id, false);
  }
}

// Fills the data server's own BoutPam, not a copy in the dialog. It uses m_nBout, so the round
// must be set before the call.
void CReportBoutDlg::ReloadRound() {
  const fGroup* g = CurrentGroup();
  if (m_pDataSever && g) m_pDataSever->LoadBoutParameter(g->id, m_nBout, m_pDataSever->BoutPam);
}

// Sets m_bTbdz straight from the box without a full UpdateData. Hiding a box leaves its check mark
// alone, so UpdateData still reads it. ToopType 2 has no personal score variant, hence the extra
// test for 1202.
void CReportBoutDlg::OnShowMembers() {
  m_bTbdz = Check(1062)->isChecked() ? 1 : 0;
  const fGroup* g = CurrentGroup();
  for (int id : {1020, 1039, 1035}) Show(id, On(m_bTbdz));
  Show(1202, On(m_bTbdz) && !(g && g->ToopType == 2));
}

// ---------------------------------------------------------------------------
// Rounds, refresh, help, template library

int CReportBoutDlg::LastRound() const {
  // For BpType 0 the limit is one past the finished rounds: with doneBout 3, round 4 can be opened
  // and round 5 cannot. Without a group the current round is the limit, so stepping forward does
  // nothing.
  const fGroup* g = CurrentGroup();
  if (!g) return m_nBout;
  return g->BpType == 0 ? g->doneBout + 1 : g->Bout;
}

void CReportBoutDlg::Build() {
  const fGroup* g = CurrentGroup();
  if (m_nMode == 1) {
    ShowScoreCards();
    return;
  }
  // Without a group both values are 0, which leads to the pairing sheet. With BpType 1 and
  // ToopType 0, a Multibureau above 0 gives the pairing sheet and 0 gives the table sheet.
  const int bp = g ? g->BpType : 0, tt = g ? g->ToopType : 0;
  if (bp == 0 || bp == 3 || bp == 4 || (bp < 2 && tt == 0 && g && g->Match.Multibureau > 0)) ShowPairingSheet();
  else ShowTableSheet();
}

// The viewer is stopped and the old event released before Build attaches a new one. ReloadRound
// comes in between so that the builder sees the order setting of the new round.
void CReportBoutDlg::StepTo(int round) {
  m_nBout = round;
  m_pViewer->Stop();
  ReleaseReportEvent(m_pReportEvent, m_pReport.get());
  ReloadRound();
  Build();
}

void CReportBoutDlg::OnPrevRound() {
  // Rounds count from 1.
  if (m_nBout > 1) StepTo(m_nBout - 1);
}

void CReportBoutDlg::OnNextRound() {
  if (m_nBout < LastRound()) StepTo(m_nBout + 1);
}

void CReportBoutDlg::OnBoutHelp() {
  auto& hooks = EditHooks();
  // The hook may be unset, in which case the button does nothing.
  if (hooks.openHelp)
    hooks.openHelp(pf::JoinPath(GetProgramDir(), "kvexpr.chm"), m_nMode == 0 ? kHelpPairing : kHelpCards);
}

// The file to replace must be the one ShowScoreCards will load for the same group, so keep the two
// choices in step: 62546 for ToopType 2, 162 for ToopType 1 unless BpType is 5, otherwise 161. The
// sheet is rebuilt only if the download succeeds.
void CReportBoutDlg::OnBoutTemplateLibrary() {
  if (m_nMode != 1) return;
  const fGroup* g = CurrentGroup();
  const int tt = g ? g->ToopType : 0, bp = g ? g->BpType : 0;
  std::string page = "djjfk.html";
  int target = 161;
  if (tt == 2) page = "djjfkpk.html", target = 62546;
  else if (tt == 1 && bp != 5) page = "djjfktd.html", target = 162;
  if (rp::DownloadTemplateFromLibrary(rp::DataPath(target), page)) OnRefresh();
}

// ---------------------------------------------------------------------------
// Builder steps

void CReportBoutDlg::SetRoundLabel() { roundLabel_->setText(QString("%1/%2").arg(m_nBout).arg(LastRound())); }

// The string resource must take folder, title, group name and round, in that order. Only title and
// group name are sanitized; the folder is a path and needs its separators.
std::string CReportBoutDlg::SheetName(int stringId, int round) const {
  const fGroup* g = CurrentGroup();
  const std::string folder = ExportFolder();
  return pf::Format(pf::LoadStr(stringId).c_str(), folder.c_str(), SanitizeFileName(CompetitionTitle()).c_str(),
                    SanitizeFileName(g ? g->name : std::string()).c_str(), round);
}

// Needs the template already loaded. With committee false it stops after title, group name, round
// and pictures.
void CReportBoutDlg::SetCommonParameters(bool committee, int round) {
  if (!m_pReport) return;
  const std::vector<std::string> names = ParameterNames();
  fGroup* g = CurrentGroup();
  auto param = [this](const std::string& name) { return rp::TemplateParameter(*m_pReport, name); };
  // The template's parameters are addressed by position: title, group name, two commission
  // entries, round. A template with four or fewer gets none of them, and a round of 0 leaves the
  // fifth as the template has it.
  if (names.size() > 4) {
    SetParameter(names[0], CompetitionTitle());
    SetParameter(names[1], g ? g->name : std::string());
    if (committee && m_pDataSever) {
      SetParameter(names[2], m_pDataSever->GetCommissionStr(14));
      SetParameter(names[3], m_pDataSever->GetCommissionStr(15));
    }
    if (round > 0)
      if (rpt::Ref<rpt::Parameter> p = param(names[4])) p->SetAsInteger(round);
  }
  LoadPictures();
  if (!committee || !g) return;
  const int eventId = m_pDataSever && m_pDataSever->pSysParameter ? m_pDataSever->pSysParameter->event_id : 0;
  // Set to empty text for a group without a platform id, so nothing from the template shows in its
  // place.
  SetParameter("http", g->Match.event_group_id != 0
                           ? rp::MobileSiteBase() + pf::Format("eventFeatures/eventDetail-%d.html", eventId)
                           : std::string());
  if (On(m_bSchedule)) {
    for (const BoutMess* m : g->MessList) {
      // The first entry for the round decides; the loop ends there even if its text is empty.
      if (m->Bout != m_nBout) continue;
      if (!m->Mess.empty()) {
        std::vector<std::string> parts;
        SplitString(parts, m->Mess, ';');
        // The parts are separated by semicolons: "A;B;C" prints as "A B-C" and "A;B" as "A B".
        std::string text = sheet::At(parts, 0);
        if (parts.size() > 1) text += " " + parts[1];
        if (parts.size() > 2) text += "-" + parts[2];
        SetParameter("ButMess", text);
      }
      break;
    }
  }
}

// Clears first so that repeated calls do not pile up pictures. Uses m_pReport unchecked;
// SetCommonParameters has tested it by then.
void CReportBoutDlg::LoadPictures() {
  m_pReport->ClearPictures();
  const SysParameter* sp = m_pDataSever ? m_pDataSever->pSysParameter : nullptr;
  // The string is built with an explicit length, since image data may contain zero bytes.
  if (sp && sp->Logo.nSize > 0)
    m_pReport->AddPictureFromBytes(std::string(reinterpret_cast<const char*>(sp->Logo.pData), sp->Logo.nSize));
}

// Writes into the grid of the loaded report, so it has to come after LoadTemplate and before
// ConnectAndStart.
void CReportBoutDlg::ApplyPrintOptions(bool tableSheet) {
  if (!m_pReport) return;
  const fGroup* g = CurrentGroup();
  const int tt = g ? g->ToopType : 0, bp = g ? g->BpType : 0, xh = g ? g->bXhIco : 0;
  rpt::DetailGrid& grid = *m_pReport->GetDetailGrid();
  grid.contentSection.alternatingColor = On(m_bUseAlternateColor) ? 0xFFC8C8 : 0xFFFFFF;
  // Line settings kept with the grid: column and row lines shown, grid line
  // width, column and row line widths.
  grid.contentSection.flags[1] = On(m_bShowGridLine);
  grid.contentSection.flags[2] = On(m_bShowGridLine);
  grid.contentSection.flags[3] = On(m_bShowGridLine) ? m_nLineWidth + 1 : 0;
  grid.contentSection.flags[4] = m_nLineWidth;
  grid.contentSection.flags[5] = m_nLineWidth;
  grid.contentSection.flags[6] = m_nGridStyle;
  const double row = m_nColumConHelght / 100.0;
  // Decides whether the title takes one row or two. With a row height of 1.0, a team sheet without
  // members gets a title of 1.0 and one with members 2.0.
  const bool single = tableSheet ? (tt == 0 && xh == 3) || (tt > 0 && !On(m_bTbdz))
                                 : (tt == 0 && xh == 3) || (tt > 0 && bp != 5 && !On(m_bTbdz));
  grid.titleSection.height = single ? row : 2 * row;
  grid.contentSection.height = row;
  grid.contentSection.fontSize = m_nFoutSize + 8;
  // A table sheet keeps the rows per page of its template.
  if (!tableSheet) grid.recordsPerPage = static_cast<int>(m_nRowsPerPag);
}

// Works out how many whole cards fit on a page and sets page length and margins to match. Both
// results are cleared first, so 0 cards per page means that nothing was fitted.
void CReportBoutDlg::FitCards(int rowsPerCard) {
  m_nCardsPerPage = 0;
  m_dCardHeight = 0;
  if (!m_pReport) return;
  rpt::DetailGrid& grid = *m_pReport->GetDetailGrid();
  // One card is its rows, the title and, if the grid has a group, the first group's header and
  // footer.
  double h = grid.contentSection.height * rowsPerCard + grid.titleSection.height;
  if (rpt::Ref<rpt::Group> first = grid.GroupAt(0)) h += first->header.height + first->footer.height;
  m_dCardHeight = h;
  // A card without height keeps the template's page set-up.
  if (!(h > 0)) return;
  rpt::PageSetup& page = m_pReport->Page();
  const double P = page.PageHeight();
  int n = static_cast<int>(P / h);
  // The room left over is split into two strips per card. With a page of 29.7 and cards of 9, n is
  // 3 and the strip is (29.7 - 27) / 6 = 0.45.
  double spare = 0;
  if (n < 1) n = 1;  // a card taller than the page: one per page
  else spare = (P - n * h) / (2 * n);
  // The top margin can shrink to the strip but does not grow beyond what the template set.
  if (page.topMargin < spare) spare = page.topMargin;
  m_nCardsPerPage = n;
  // Counted in records, not cards: 3 cards of 5 rows make 15. At least one row per card is
  // assumed, so a group with no boards does not give 0.
  grid.recordsPerPage = n * std::max(1, rowsPerCard);
  page.topMargin = spare;
  // n was counted without taking off margins, so a bottom margin would use up room the cards need.
  page.bottomMargin = 0;
}

// ---------------------------------------------------------------------------
// The three builders

void CReportBoutDlg::ShowPairingSheet() {
  SetRoundLabel();
  const fGroup* g = CurrentGroup();
  const int tt = g ? g->ToopType : 0, bp = g ? g->BpType : 0;
  int tpl = 157;
  // Individual groups and BpType 5 use 157. Among teams, ToopType 2 takes 279 whatever the score
  // option says; the others choose between 62552 and 158 by it.
  if (!(tt <= 0 || bp == 5)) tpl = tt == 2 ? 279 : On(m_bPersonalScore) ? 62552 : 158;
  m_sTemplatePath = rp::DataPath(tpl);
  LoadTemplate();
  SetCommonParameters(true, m_nBout);

  auto e = std::make_shared<CReportEventBoutDzb>();
  e->m_pDataSever = m_pDataSever;
  e->m_sExportName = SheetName(160, m_nBout);
  e->m_bTbdz = m_bTbdz, e->m_bTroop = m_bTroop, e->m_bSex = m_bSex, e->m_bLeveli = m_bLeveli;
  e->m_bRemark = m_bRemark, e->m_bIDNumber = m_bIDNumber, e->m_bNumber = m_bNumber, e->m_bReferee = m_bReferee;
  e->m_nSignture = static_cast<unsigned char>(m_nSignture);
  e->m_nMaxRzs = m_pDataSever ? m_pDataSever->MaxRzs : 0;
  e->m_nXhIco = bp >= 3 ? 4 : (g ? g->bXhIco : 0);
  e->m_bBilingual = On(m_bSanguage) ? 1 : 0;
  const int order = m_pDataSever ? m_pDataSever->BoutPam.order : 0;
  // The setting that counts depends on the round: 8 for the first round, 3 for later ones.
  e->m_bOrderRule = (m_nBout == 1 && order == 8) || (m_nBout > 1 && order == 3);
  const bool teams = tt > 0 && bp != 5;
  if (m_pDataSever) {
    // In a team event the teams are the main entries and the players their members; otherwise the
    // two lists swap roles.
    e->m_pPlayHead = teams ? m_pDataSever->TroopHead : m_pDataSever->PlayerHead;
    e->m_pMemberHead = teams ? m_pDataSever->PlayerHead : m_pDataSever->TroopHead;
    e->m_nResultShow = m_pDataSever->ResultShow;
    e->m_nNumberShow = m_pDataSever->NumberShow;
  }
  e->m_bPersonalScore = teams && tt != 2 && On(m_bPersonalScore) ? 1 : 0;
  e->m_nBout = m_nBout;
  e->m_nTeamType = bp == 5 ? 5 : tt;
  e->m_nBoards = tt == 2 ? 2 : (g ? g->iThs : 0);
  ApplyPrintOptions(false);
  ConnectAndStart(e);
}

// The cards do not go through ApplyPrintOptions, so colours, lines and font come from the
// template.
void CReportBoutDlg::ShowScoreCards() {
  SetRoundLabel();
  const fGroup* g = CurrentGroup();
  const int tt = g ? g->ToopType : 0, bp = g ? g->BpType : 0;
  // BpType 6 wins over the team type: ToopType 2 with BpType 6 gets 70350, not 62546.
  if (tt == 2 && bp != 6) m_sTemplatePath = rp::DataPath(62546);
  else if (bp == 6) m_sTemplatePath = rp::DataPath(70350);
  else if (tt == 1 && bp != 5) m_sTemplatePath = rp::DataPath(162);
  else if (bp < 2 && tt == 0 && g && g->Match.Multibureau > 0)
    m_sTemplatePath = rp::DataPath(70351);
  else m_sTemplatePath = rp::DataPath(161);
  LoadTemplate();
  SetCommonParameters(false, m_nBout);

  auto e = std::make_shared<CReportEventBoutDzbCard>();
  e->m_sExportName = SheetName(163, m_nBout);
  // BpType 6 counts as a team event here even when ToopType is 0.
  const bool teams = (tt > 0 && bp != 5) || bp == 6;
  if (m_pDataSever) {
    e->m_pPlayHead = teams ? m_pDataSever->TroopHead : m_pDataSever->PlayerHead;
    e->m_pMemberHead = teams ? m_pDataSever->PlayerHead : m_pDataSever->TroopHead;
    e->m_nMaxRzs = m_pDataSever->MaxRzs;
  }
  e->m_pDataSever = m_pDataSever;
  e->m_nBout = m_nBout;
  e->m_pGroup = CurrentGroup();
  e->m_nTeamType = bp == 5 ? 5 : tt;
  e->m_nBoards = tt == 2 && bp != 6 ? 2 : (g ? g->iThs : 0);
  e->m_nXhIco = g ? g->bXhIco : 0;
  if (g && g->Match.event_group_id != 0) {
    e->m_nPlatformGroupId = g->Match.event_group_id;
    e->m_nPlatformEventId = m_pDataSever && m_pDataSever->pSysParameter ? m_pDataSever->pSysParameter->event_id : 0;
  }
  // FitCards is skipped for individual cards, so values from an earlier build have to be cleared
  // here.
  m_nCardsPerPage = 0;
  m_dCardHeight = 0;
  // For BpType 6 a card has one row more than pkScore: a score of 4 gives 5 rows.
  if (teams && g) FitCards(bp == 6 ? g->Match.pkScore + 1 : g->iThs);
  ConnectAndStart(e);
}

void CReportBoutDlg::ShowTableSheet() {
  SetRoundLabel();
  const fGroup* g = CurrentGroup();
  const int tt = g ? g->ToopType : 0, bp = g ? g->BpType : 0;
  if (bp == 6) {
    // Changes the members but not the check boxes, so the next UpdateData reads the boxes' own
    // values back. Setting m_bTbdz here also makes the members test below true for any ToopType
    // above 0.
    m_bTbdz = 1;
    m_bTroop = m_bSex = m_bIDNumber = m_bLeveli = m_bRemark = m_bPersonalScore = m_nSignture = m_bSanguage = 0;
  }
  const bool members = tt > 0 && bp != 5 && On(m_bTbdz);
  if (members && bp != 6)
    m_sTemplatePath = rp::DataPath(tt == 2 ? 279 : On(m_bPersonalScore) ? 62552 : 158);
  else if (bp == 6)
    m_sTemplatePath = rp::DataPath(70352);
  else
    m_sTemplatePath = rp::DataPath(164);
  LoadTemplate();
  // Without members the sheet is not tied to one round, and 0 keeps the round parameter from being
  // set.
  SetCommonParameters(true, members ? m_nBout : 0);

  const int order = m_pDataSever ? m_pDataSever->BoutPam.order : 0;
  if (members) {
    auto e = std::make_shared<CReportEventBoutDzb>();
    e->m_pDataSever = m_pDataSever;
    e->m_sExportName = SheetName(160, m_nBout);
    e->m_bTbdz = m_bTbdz, e->m_bTroop = m_bTroop, e->m_bSex = m_bSex, e->m_bLeveli = m_bLeveli;
    e->m_bRemark = m_bRemark, e->m_bIDNumber = m_bIDNumber, e->m_bNumber = m_bNumber;
    e->m_bReferee = m_bReferee;
    e->m_nSignture = static_cast<unsigned char>(m_nSignture);
    e->m_nMaxRzs = m_pDataSever ? m_pDataSever->MaxRzs : 0;
    e->m_nXhIco = g ? g->bXhIco : 0;
    e->m_bBilingual = On(m_bSanguage) ? 1 : 0;
    // Unlike the pairing sheet, later rounds also accept order setting 4 here.
    e->m_bOrderRule = (m_nBout == 1 && order == 8) || (m_nBout > 1 && (order == 3 || order == 4));
    if (m_pDataSever) {
      e->m_pPlayHead = m_pDataSever->TroopHead;
      e->m_pMemberHead = m_pDataSever->PlayerHead;
      e->m_nResultShow = m_pDataSever->ResultShow;
      e->m_nNumberShow = m_pDataSever->NumberShow;
    }
    e->m_bPersonalScore = tt != 2 && bp != 6 && On(m_bPersonalScore) ? 1 : 0;
    e->m_nBout = m_nBout;
    // BpType 6 is passed on as team type 2 with two boards, whatever the group's own ToopType is.
    e->m_nTeamType = bp == 6 ? 2 : tt;
    e->m_nBoards = tt == 2 || bp == 6 ? 2 : (g ? g->iThs : 0);
    ApplyPrintOptions(true);
    ConnectAndStart(e);
    return;
  }
  auto e = std::make_shared<CReportEventBoutDzbXh>();
  e->m_sExportName = SheetName(165, 0);
  const bool teamRows = tt > 0 && bp != 5;
  e->m_bTeamRows = teamRows ? 1 : 0;
  if (teamRows) {
    // Personal details do not apply to rows that stand for teams. They are cleared on the event
    // object only, so the user's choices in the dialog survive.
    e->m_bTroop = e->m_bSex = e->m_bLeveli = e->m_bRemark = 0;
    e->m_nSignture = 0;
  } else {
    e->m_bTroop = m_bTroop, e->m_bSex = m_bSex, e->m_bLeveli = m_bLeveli, e->m_bRemark = m_bRemark;
    e->m_nSignture = static_cast<unsigned char>(m_nSignture);
  }
  if (m_pDataSever) {
    e->m_pPlayHead = teamRows ? m_pDataSever->TroopHead : m_pDataSever->PlayerHead;
    e->m_pMemberHead = teamRows ? m_pDataSever->PlayerHead : m_pDataSever->TroopHead;
    e->m_nResultShow = m_pDataSever->ResultShow;
    e->m_nNumberShow = m_pDataSever->NumberShow;
    e->m_nMaxRzs = m_pDataSever->MaxRzs;
  }
  e->m_bIDNumber = m_bIDNumber, e->m_bNumber = m_bNumber, e->m_bReferee = m_bReferee;
  e->m_nTeamType = bp == 5 ? 5 : 0;
  // This sheet gets the group's total number of rounds where the member sheet gets the current
  // one.
  e->m_nRounds = g ? g->Bout : 0;
  e->m_nXhIco = g ? g->bXhIco : 0;
  ApplyPrintOptions(true);
  ConnectAndStart(e);
}
