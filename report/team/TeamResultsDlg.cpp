// The team results dialog: scope, form, certificate kind, place limit, row
// height and column switches; options per group in ReportPam "ReportTdcjb".
#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <string>
#include <unordered_map>

#include "matchedit/DataViwe.h"
#include "datastore/DateBise.h"
#include "matchedit/MainDataSever.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/report/viewer.h"
#include "platform/strings.h"
#include "platform/ui.h"
#include "report/TeamResults.h"
#include "report/helpers.h"

namespace {
// The table and certificate ids select templates through rp::DataPath. The three export ids name
// format strings, which ShowTeamResults fills with folder, competition title and group name in
// that order; a translated text must keep these places.
constexpr int kStrTable = 190, kStrTableExport = 191, kStrPersonExport = 192, kStrTeamExport = 193,
              kStrTeamCert = 172, kStrPersonCert = 173, kStrParamNames = 159, kStrTableNames = 290,
              kStrClubButton = 278, kStrRange = 64400;
constexpr unsigned long kHelpId = 400000012;
constexpr const char* kReport = "ReportTdcjb";
// Keys of the column switches, in the order of the check boxes 1020, 1074,
// 1075, 1073, 1035, 1072.
constexpr const char* kSwitchKeys[6] = {"bSex", "bSumScore", "bIdNunmber", "bIntegral", "bLeveli", "bRanKing"};
// Keys, ids and the six-element arrays of member switches in SetUpOptions, UpdateData and
// SaveOptions are matched by index alone. A switch added or moved in one must be added or moved in
// all, or a box would set another one's option.
constexpr int kSwitchIds[6] = {1020, 1074, 1075, 1073, 1035, 1072};
// The dialog's texts.
constexpr int kStrCaption = 70632, kStrCounting = 70633, kStrCurrentGroup = 70634, kStrMultiGroup = 70635,
              kStrChooseGroups = 64888, kStrMembers = 70636, kStrAllPlaces = 64876, kStrFirstPlaces = 64875,
              kStrFormTable = 70637, kStrFormCert = 70638, kStrTeam = 64850, kStrPerson = 64851, kStrHeight = 64880,
              kStrPublish = 64890, kStrList = 64891, kStrSwitchTexts = 70639;

QString S(int id) { return QString::fromStdString(pf::LoadStr(id)); }

// "各队人数不等..." : teams of unequal size are not compared by every member.
constexpr int kStrUnequalTeams = 71961;

// Whether the teams of the entrants in `list` (by their team name; an
// entrant of no team stays out) have different numbers of them.
bool UnequalTeams(const player* list) {
  // Counted by team name. The name "--" and the text of string 272 are left out along with an
  // empty name.
  std::unordered_map<std::string, int> size;
  for (const player* p = list; p; p = p->next)
    if (!p->troop.empty() && p->troop != "--" && p->troop != pf::LoadStr(272)) ++size[p->troop];
  // Comparing each count with the one before is enough, in whatever order the map yields them:
  // counts of 4, 4 and 5 differ at one neighbouring pair at least. No team, or a single one, gives
  // false.
  int first = -1;
  for (const auto& [team, n] : size) {
    if (first >= 0 && n != first) return true;
    first = n;
  }
  return false;
}

// A handler kept as a static inside its function is built on the first call, so it can be set
// during another file's start-up too. Returning a reference lets SetPublishHandler replace it in
// place; the two functions below work alike.
rp::team::PublishHandler& Publisher() {
  static rp::team::PublishHandler h;
  return h;
}
rp::team::ResultsListHandler& ResultsList() {
  static rp::team::ResultsListHandler h;
  return h;
}
rp::team::CountingMethodHandler& CountingMethod() {
  static rp::team::CountingMethodHandler h;
  return h;
}

// Reads the number at the start of a stored option and ignores what follows: " 61x" gives 61. Text
// without leading digits, the empty string included, gives 0, which SetUpOptions takes as a switch
// turned off.
int LeadingInt(const std::string& s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  bool neg = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
  long long v = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9' && v < 1000000000; ++i) v = v * 10 + (s[i] - '0');
  return static_cast<int>(neg ? -v : v);
}

std::string NthItem(int stringId, size_t i, char sep) {
  std::vector<std::string> items;
  SplitString(items, pf::LoadStr(stringId), sep);
  return i < items.size() ? items[i] : std::string();
}
}  // namespace

namespace rp::team {
// The setters hand back the previous handler, so a caller can put it back later. An empty handler
// is allowed: SetUpOptions then disables the matching button.
PublishHandler SetPublishHandler(PublishHandler h) { return std::exchange(Publisher(), std::move(h)); }
ResultsListHandler SetResultsListHandler(ResultsListHandler h) { return std::exchange(ResultsList(), std::move(h)); }
CountingMethodHandler SetCountingMethodHandler(CountingMethodHandler h) {
  return std::exchange(CountingMethod(), std::move(h));
}
}  // namespace rp::team

CReportTdcjb::CReportTdcjb(QWidget* parent) : CReportDlgBase(kStrTable, kHelpId, parent) {
  setWindowTitle(S(kStrCaption));
  setObjectName("CReportTdcjb");
  // The helpers add each control to the option row as they create it, so the order of the calls
  // below is the order in the row.
  auto button = [this](int id, int text) {
    auto* b = new QPushButton(S(text), this);
    b->setObjectName(QString("button%1").arg(id));
    OptionRow()->addWidget(b);
    return b;
  };
  // Each radio button joins an explicit group. Qt treats ungrouped radio buttons of one parent as
  // a single exclusive set, and choosing the scope would then clear the form, the place filter and
  // the certificate kind.
  auto radio = [this](int id, int text, QButtonGroup* group) {
    auto* r = new QRadioButton(S(text), this);
    r->setObjectName(QString("radio%1").arg(id));
    group->addButton(r);
    OptionRow()->addWidget(r);
    return r;
  };
  btnCount_ = button(1024, kStrCounting);
  auto* scope = new QButtonGroup(this);
  radioCurrent_ = radio(1090, kStrCurrentGroup, scope);
  radioMulti_ = radio(1091, kStrMultiGroup, scope);
  btnGroups_ = button(1027, kStrChooseGroups);
  btnMembers_ = button(1028, kStrMembers);
  auto* filter = new QButtonGroup(this);
  radioAll_ = radio(1128, kStrAllPlaces, filter);
  radioTop_ = radio(1030, kStrFirstPlaces, filter);
  editTop_ = new QLineEdit(this);
  editTop_->setObjectName("edit1031");
  OptionRow()->addWidget(editTop_);
  auto* form = new QButtonGroup(this);
  radioTable_ = radio(1060, kStrFormTable, form);
  radioCert_ = radio(1061, kStrFormCert, form);
  auto* kind = new QButtonGroup(this);
  radioTeam_ = radio(1083, kStrTeam, kind);
  radioPerson_ = radio(1084, kStrPerson, kind);
  labelHeight_ = new QLabel(S(kStrHeight), this);
  labelHeight_->setObjectName("static1070");
  OptionRow()->addWidget(labelHeight_);
  editHeight_ = new QLineEdit(this);
  editHeight_->setObjectName("edit1067");
  OptionRow()->addWidget(editHeight_);
  spin_ = new QSpinBox(this);
  spin_->setObjectName("spin1069");
  spin_->setRange(0, 500);
  OptionRow()->addWidget(spin_);
  std::vector<std::string> switchTexts;
  SplitString(switchTexts, pf::LoadStr(kStrSwitchTexts), ';');
  // Makes sure that the loop finds six texts. If the string holds fewer, the remaining boxes have
  // no label instead of an index past the end.
  switchTexts.resize(6);
  for (int i = 0; i < 6; ++i) {
    checks_[i] = new QCheckBox(QString::fromStdString(switchTexts[static_cast<size_t>(i)]), this);
    checks_[i]->setObjectName(QString("check%1").arg(kSwitchIds[i]));
    OptionRow()->addWidget(checks_[i]);
  }
  btnPublish_ = button(1214, kStrPublish);
  btnList_ = button(1215, kStrList);
  FinishLayout();
  // These two are not made here and are found by name after the layout is finished. Either may be
  // null, which is why ApplyFormVisibility tests its widgets before using them.
  btnDesign_ = findChild<QPushButton*>("button1033");
  btnLibrary_ = findChild<QPushButton*>("button1077");

  connect(spin_, &QSpinBox::valueChanged, this, [this](int v) { editHeight_->setText(QString::number(v)); });
  // Changing the scope only switches the group button. The sheet stays until something refreshes
  // it, so the groups can be chosen first.
  connect(radioCurrent_, &QRadioButton::clicked, this, [this] { btnGroups_->setEnabled(false); });
  connect(radioMulti_, &QRadioButton::clicked, this, [this] { btnGroups_->setEnabled(true); });
  // UpdateData has to come first, since ApplyFormVisibility goes by m_nForm, which is set there.
  // If a number is refused, the controls and the sheet stay as they were although the radio button
  // has already moved.
  auto formChange = [this] {
    if (!UpdateData()) return;
    ApplyFormVisibility();
    OnRefresh();
  };
  connect(radioTable_, &QRadioButton::clicked, this, formChange);
  connect(radioCert_, &QRadioButton::clicked, this, formChange);
  connect(radioTeam_, &QRadioButton::clicked, this, [this] { OnRefresh(); });
  connect(radioPerson_, &QRadioButton::clicked, this, [this] { OnRefresh(); });
  connect(btnPublish_, &QPushButton::clicked, this, [this] { BuildPublishText(); });
  connect(btnList_, &QPushButton::clicked, this, [this] { OnResultsList(); });
  connect(btnCount_, &QPushButton::clicked, this, [this] { OnChangeCountingMethod(); });
  connect(btnMembers_, &QPushButton::clicked, this, [this] { OnChooseMembers(); });
  connect(btnGroups_, &QPushButton::clicked, this, [this] { OnChooseGroups(); });
}

// SaveOptions frees the lists as well. The second call covers a close on which it was not reached,
// and listsFreed_ makes it harmless otherwise.
CReportTdcjb::~CReportTdcjb() {
  OnDestroy();
  FreeLists();
}

short CReportTdcjb::ToopType() const {
  const fGroup* g = CurrentGroup();
  return g ? g->ToopType : 0;
}

// Runs once in the dialog's life. The flag is set only when there is a data server, because the
// lists are released through it. The heads are passed by address, so the calls can reset them.
void CReportTdcjb::FreeLists() {
  if (listsFreed_ || !m_pDataSever) return;
  listsFreed_ = true;
  if (m_pAllHead) m_pDataSever->DelePlayerAll(&m_pAllHead, &m_pAllTail);
  if (m_pClubHead) m_pDataSever->DeleAllRoop(&m_pClubHead, &m_pClubTail);
}

// Loads the entrants of all chosen groups on first need and keeps them for later sheets. It must
// run before TeamSetupFor in the multi-group scope, because that function receives the head by
// value and would otherwise get null.
void CReportTdcjb::EnsureAllGroups() {
  if (!m_pAllHead && m_pDataSever) m_pDataSever->LoadPlayerAll(&m_pAllHead, &m_pAllTail, ToopType() > 0 ? 1 : 0);
}

void CReportTdcjb::ApplyFormVisibility() {
  // Row height and column switches belong to the table; the design and library buttons and the
  // team or person choice belong to the certificates. For ToopType 2 the switches stay hidden in
  // the table too, matching SetUpOptions, which turns them off.
  const bool table = m_nForm == 0;
  for (QWidget* w : {static_cast<QWidget*>(btnDesign_), static_cast<QWidget*>(btnLibrary_),
                     static_cast<QWidget*>(radioTeam_), static_cast<QWidget*>(radioPerson_)})
    if (w) w->setVisible(!table);
  labelHeight_->setVisible(table);
  editHeight_->setVisible(table);
  spin_->setVisible(table);
  for (QCheckBox* c : checks_) c->setVisible(table && ToopType() != 2);
}

void CReportTdcjb::SetUpOptions() {
  radioCurrent_->setChecked(true);
  btnGroups_->setEnabled(false);
  if (ToopType() > 0) btnMembers_->setText(QString::fromStdString(pf::LoadStr(kStrClubButton)));
  // The handlers are looked at here only, so one installed later does not enable its button until
  // this method runs again.
  btnPublish_->setEnabled(static_cast<bool>(Publisher()));
  btnList_->setEnabled(static_cast<bool>(ResultsList()));
  btnCount_->setEnabled(static_cast<bool>(CountingMethod()));
  m_nForm = 0;
  m_nScope = 0;
  if (m_pDataSever) {
    // The height is stored in hundredths: the default "61" becomes a row height of 0.61 in
    // ShowTeamResults.
    m_nColumConHelght = static_cast<unsigned>(LeadingInt(m_pDataSever->GetReportPam(kReport, "ColumConHelght", "61", 0)));
    bool* sw[6] = {&m_bSex, &m_bSumScore, &m_bIDNumber, &m_bIntegral, &m_bLeveli, &m_bRanKing};
    for (int i = 0; i < 6; ++i) *sw[i] = LeadingInt(m_pDataSever->GetReportPam(kReport, kSwitchKeys[i], "0", 0)) > 0;
    if (ToopType() == 2) {
      // The club list is built from the teams' troop names. An earlier list is released first, so
      // that running this method again does not add the same names to it a second time.
      if (m_pClubHead) m_pDataSever->DeleAllRoop(&m_pClubHead, &m_pClubTail);
      for (player* t = m_pDataSever->TroopHead; t; t = t->next)
        m_pDataSever->AddRoop(0, t->troop, &m_pClubHead, &m_pClubTail, nullptr);
      for (bool* b : sw) *b = false;
    }
  }
  radioTable_->setChecked(true);
  radioTeam_->setChecked(m_nCertKind == 0);
  radioPerson_->setChecked(m_nCertKind == 1);
  radioAll_->setChecked(m_nPlaceFilter == 0);
  radioTop_->setChecked(m_nPlaceFilter == 1);
  editTop_->setText(QString::number(m_nTopCount));
  editHeight_->setText(QString::number(m_nColumConHelght));
  // The signal is not blocked here, so the spin box may rewrite the edit field set just before. A
  // stored height of 700 makes the spin box take 500, and the field then shows 500 as well.
  spin_->setValue(static_cast<int>(std::min(m_nColumConHelght, 500u)));
  const bool sw[6] = {m_bSex, m_bSumScore, m_bIDNumber, m_bIntegral, m_bLeveli, m_bRanKing};
  for (int i = 0; i < 6; ++i) checks_[i]->setChecked(sw[i]);
  ApplyFormVisibility();
  // Every member added up ranks teams of unequal size by their size: the
  // organiser hears it before reading the sheet.
  const fGroup* g = CurrentGroup();
  // The notice applies only when iThsType is 0. Teams are compared for ToopType 2, single entrants
  // for ToopType 0; for another ToopType the sizes are not checked.
  if (g && m_pDataSever && g->iThsType == 0 && (g->ToopType == 0 || g->ToopType == 2) &&
      UnequalTeams(g->ToopType == 2 ? m_pDataSever->TroopHead : m_pDataSever->PlayerHead))
    ui::MessageBox(pf::LoadStr(kStrUnequalTeams), windowTitle().toStdString(), MB_OK | MB_ICONINFORMATION);
}

bool CReportTdcjb::UpdateData() {
  // A number out of range stops the transfer at its control; what was taken
  // before it stays.
  auto number = [](QLineEdit* e, int lo, int hi, unsigned int& out) {
    bool ok = false;
    const int v = e->text().trimmed().toInt(&ok);
    if (!ok || v < lo || v > hi) {
      ui::MessageBox(pf::Format(pf::LoadStr(kStrRange).c_str(), lo, hi), "", MB_OK | MB_ICONWARNING);
      e->setFocus();
      return false;
    }
    out = static_cast<unsigned>(v);
    return true;
  };
  // The place limit is checked first and even when all places are shown, so an unusable number
  // there keeps every other option from being taken.
  if (!number(editTop_, 1, 100, m_nTopCount)) return false;
  m_nPlaceFilter = radioTop_->isChecked() ? 1 : 0;
  m_nForm = radioCert_->isChecked() ? 1 : 0;
  m_nScope = radioMulti_->isChecked() ? 1 : 0;
  m_nCertKind = radioPerson_->isChecked() ? 1 : 0;
  // With a limit of 8 and a height of 900, the limit, place filter, form, scope and certificate
  // kind are already stored when this returns false, while the height and the six switches keep
  // their earlier values.
  if (!number(editHeight_, 1, 500, m_nColumConHelght)) return false;
  bool* sw[6] = {&m_bSex, &m_bSumScore, &m_bIDNumber, &m_bIntegral, &m_bLeveli, &m_bRanKing};
  for (int i = 0; i < 6; ++i) *sw[i] = checks_[i]->isChecked();
  return true;
}

void CReportTdcjb::ShowTeamResults() {
  const std::vector<std::string> names = ParameterNames();
  // Parameters are addressed by position in the template's list; a position it lacks gives an
  // empty name instead of reading past the end.
  auto name = [&](size_t i) { return i < names.size() ? names[i] : std::string(); };
  const fGroup* g = CurrentGroup();
  const bool multi = m_nScope == 1, table = m_nForm == 0;
  m_sTemplatePath = rp::DataPath(table ? kStrTable : m_nCertKind == 0 ? kStrTeamCert : kStrPersonCert);
  LoadTemplate();
  const std::string blank = " ";
  SetParameter(name(0), CompetitionTitle());
  SetParameter(name(1), multi ? blank : g ? g->name : std::string());
  // The condition groups as (multi && table): only the table for several groups leaves the time
  // blank. A certificate for several groups still carries the time of the current group.
  SetParameter(name(6), multi && table ? blank : g ? g->time : std::string());
  if (table) {
    SetParameter(name(7), multi ? blank : g ? g->add : std::string());
    if (m_pDataSever) {
      SetParameter(name(2), m_pDataSever->GetCommissionStr(14));
      SetParameter(name(3), m_pDataSever->GetCommissionStr(15));
    }
  } else if (m_pDataSever) {
    // The partners come as one text separated by commas. Each comma becomes a line break, so "A,B"
    // is printed on two lines of the certificate.
    std::string org = m_pDataSever->GetPartnerStr(10);
    for (char& c : org)
      if (c == ',') c = '\n';
    SetParameter(name(5), org);
  }
  if (m_pReport) {
    // Old pictures are removed even when there is no logo, so none is left over from before. The
    // byte count is passed along because image data may contain zero bytes, at which a plain C
    // string would end.
    m_pReport->ClearPictures();
    const SysParameter* sp = m_pDataSever ? m_pDataSever->pSysParameter : nullptr;
    if (sp && sp->Logo.pData && sp->Logo.nSize > 0)
      m_pReport->AddPictureFromBytes(std::string(reinterpret_cast<const char*>(sp->Logo.pData), sp->Logo.nSize));
  }

  if (multi) EnsureAllGroups();
  auto sink = std::make_shared<CReportEventTdcj>();
  // Only the base part of the sink is assigned. The sheet switches are among its members, so they
  // have to be set after this line or the assignment would reset them. A place limit of 0 stands
  // for all places.
  static_cast<CTeamStandingSetup&>(*sink) =
      TeamSetupFor(m_pDataSever, multi ? 1 : 0, m_pAllHead, m_pClubHead, m_nPlaceFilter == 1 ? static_cast<int>(m_nTopCount) : 0);
  const int exportId = table ? kStrTableExport : m_nCertKind == 0 ? kStrTeamExport : kStrPersonExport;
  // The cleaned names are temporaries. Their c_str() pointers stay valid only until the end of
  // this statement, so the call must not be split into separate pointer variables.
  sink->m_sExportName = pf::Format(pf::LoadStr(exportId).c_str(),
                                   ExportFolder().c_str(),
                                   SanitizeFileName(CompetitionTitle()).c_str(),
                                   multi ? "" : SanitizeFileName(g ? g->name : std::string()).c_str());
  sink->m_bCertificate = table ? 0 : 1;
  sink->m_nCertKind = static_cast<short>(m_nCertKind);
  sink->m_bSex = m_bSex;
  sink->m_bSumScore = m_bSumScore;
  sink->m_bIDNumber = m_bIDNumber;
  sink->m_bIntegral = m_bIntegral;
  sink->m_bLeveli = m_bLeveli;
  sink->m_bRanKing = m_bRanKing;
  // The height must be in the grid before the start, because OnReportInitialize takes it from
  // there as the upper bound for fitting the rows. Dividing by 100.0 keeps the fraction: 61 gives
  // 0.61, not 0.
  if (table && m_pReport) m_pReport->GetDetailGrid()->contentSection.height = m_nColumConHelght / 100.0;
  ConnectAndStart(sink);
}

void CReportTdcjb::BuildPublishText() {
  const bool multi = m_nScope == 1;
  if (multi) EnsureAllGroups();
  // The same setup as for the sheet, made from the members and not from the controls: the text
  // follows the options last taken by UpdateData. The handler also receives a title, item 0 for
  // several groups and item 1 for one.
  CTeamStandingSetup s =
      TeamSetupFor(m_pDataSever, multi ? 1 : 0, m_pAllHead, m_pClubHead, m_nPlaceFilter == 1 ? static_cast<int>(m_nTopCount) : 0);
  s.m_bSex = m_bSex;
  s.m_bSumScore = m_bSumScore;
  s.m_bIDNumber = m_bIDNumber;
  s.m_bIntegral = m_bIntegral;
  s.m_bLeveli = m_bLeveli;
  s.m_bRanKing = m_bRanKing;
  const std::string text = BuildTeamPublishText(s, ToopType());
  if (Publisher()) Publisher()(text, NthItem(kStrTableNames, multi ? 0 : 1, ';'), multi ? 1 : 0);
}

void CReportTdcjb::OnResultsList() {
  if (!UpdateData()) return;
  if (ResultsList()) ResultsList()(m_nScope == 1 ? 1 : 0);
}

void CReportTdcjb::OnChangeCountingMethod() {
  // The scope is read straight from the radio button, so the choice counts even before the next
  // UpdateData. The sheet is rebuilt only if the handler reports a change with a nonzero result.
  if (CountingMethod() && CountingMethod()(m_pDataSever, radioMulti_->isChecked() ? 1 : 0) != 0) OnRefresh();
}

void CReportTdcjb::OnChooseMembers() {
  if (!m_pDataSever) return;
  DataViwe view;
  // With several groups the flags concern entrants outside the open group, so they are written to
  // the database by id. With one group the data server's own list is edited and saved through
  // SaveAllPlay.
  if (radioMulti_->isChecked()) {
    EnsureAllGroups();
    if (view.ShowTroopSele(m_pAllHead, 0) <= 0) return;
    // Every flag written or none; the open group's entrants take the flags
    // once the file has them.
    if (CDateBise* db = m_pDataSever->pDateBise) {
      CDbTransaction tx(*db);
      bool ok = tx.Active();
      // The loop ends at the first statement that fails, and the method then returns without a
      // commit and without touching the open group's list. A set flag is stored as -1, a cleared
      // one as 0.
      for (player* a = m_pAllHead; a && ok; a = a->next)
        ok = db->ExecuteSql("UPDATE achievement SET bTroop=? WHERE id=?", {a->bTroop ? -1 : 0, a->id}) != 0;
      if (!ok || !tx.Commit()) return;
    }
    // The list of all groups and the open group's list are separate records of the same people,
    // matched here by id. Entrants missing from the first list keep their flag.
    std::unordered_map<int, const player*> chosen;
    for (const player* a = m_pAllHead; a; a = a->next) chosen[a->id] = a;
    for (player* p = m_pDataSever->PlayerHead; p; p = p->next)
      if (auto it = chosen.find(p->id); it != chosen.end()) p->bTroop = it->second->bTroop;
  } else {
    player* head = ToopType() > 0 ? m_pDataSever->TroopHead : m_pDataSever->PlayerHead;
    if (view.ShowTroopSele(head, 0) > 0) m_pDataSever->SaveAllPlay(0);
  }
}

void CReportTdcjb::OnChooseGroups() {
  if (!m_pDataSever) return;
  DataViwe view;
  // A new choice of groups makes the loaded entrants out of date. They are dropped here and read
  // again by EnsureAllGroups when a sheet, a text or the member choice next needs them.
  if (view.ShowGroupSele(m_pDataSever->GroupHead, m_pDataSever->pDateBise, ToopType() > 0 ? 1 : 0) > 0 && m_pAllHead)
    m_pDataSever->DelePlayerAll(&m_pAllHead, &m_pAllTail);
}

void CReportTdcjb::SaveOptions() {
  if (!m_pDataSever) return;
  const bool club = ToopType() == 2;
  std::vector<std::pair<std::string, std::string>> options{{"ColumConHelght", pf::Format("%u", m_nColumConHelght)}};
  const bool sw[6] = {m_bSex, m_bSumScore, m_bIDNumber, m_bIntegral, m_bLeveli, m_bRanKing};
  // For ToopType 2 all six switches are written as "0", whatever the members hold, in keeping with
  // the hidden boxes.
  for (int i = 0; i < 6; ++i) options.emplace_back(kSwitchKeys[i], sw[i] && !club ? "1" : "0");
  m_pDataSever->SetReportPams(kReport, options);
  // Must stay last: listsFreed_ is set from here on, so a list loaded later in this dialog would
  // not be released by FreeLists.
  FreeLists();
}
