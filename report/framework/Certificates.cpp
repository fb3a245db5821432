// Honour certificates: the placed entrants in place order, filtered by unit,
// with the place in Chinese numerals or a grade title.
#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>

#include "matchedit/DataViwe.h"
#include "matchedit/MainDataSever.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/profile.h"
#include "platform/strings.h"
#include "platform/ui.h"
#include "report/Certificates.h"
#include "report/WebFile.h"
#include "report/helpers.h"

using rp::SetText;

namespace {
// String table ids. The individual, team and member ids also go to rp::DataPath, which turns them
// into the path of the matching template.
constexpr int kStrIndividual = 171, kStrTeam = 172, kStrMembers = 173, kStrExport = 174, kStrPlace = 204,
              kStrFields = 205, kStrSexTitles = 206, kStrSexBands = 201, kStrPersonal = 272, kStrAllUnits = 286;
constexpr int kStrCaption = 64847, kStrByUnit = 64848, kStrGradeTitles = 64849, kStrTeamStyle = 64850,
              kStrMemberStyle = 64851, kStrAll = 64876, kStrFirst = 64875, kStrGrade = 64889, kStrNote = 64807,
              kStrRange = 64400, kStrUnplaced = 71136;
constexpr unsigned long kHelpId = 400000011;
constexpr const char* kSection = "ReportLyzsDlg";

QString S(int id) { return QString::fromStdString(pf::LoadStr(id)); }

// Compares the whole string and never looks inside it: "--" can become the personal text, while
// "A--B" comes back unchanged.
std::string Replace(std::string s, const std::string& from, const std::string& to) {
  return s == from ? to : s;
}

}  // namespace

// ---------------------------------------------------------------------------
// Event object

void CReportEventlyzs::OnReportInitialize() {
  // The order of the names in the string decides which report field each pointer gets. The resize
  // gives a shorter string empty names, so that the six indexes below stay in range.
  std::vector<std::string> names;
  SplitString(names, pf::LoadStr(kStrFields), ';');
  names.resize(6);
  m_pName = LookUpField(names[0].c_str());
  m_pRank = LookUpField(names[1].c_str());
  m_pTeam = LookUpField(names[2].c_str());
  m_pCategory = LookUpField(names[3].c_str());
  m_pRemark = LookUpField(names[4].c_str());
  m_pIDNumber = LookUpField(names[5].c_str());
  // A template without the ID number field gets one added as text, so the number is still in the
  // records.
  if (!m_pIDNumber && m_pReport) m_pIDNumber = m_pReport->GetDetailGrid()->GetRecordset()->AddField(names[5], rpt::kText);
}

// Used twice: OnReportFetchRecord prints these entrants, and the dialog's ShowCertificates
// searches them for place 0 to decide on its note. The unit filter is not applied here.
std::vector<player*> CReportEventlyzs::PlacedEntrants() const {
  // Place 0 (no standings yet), then RankStart ... RankStart + m_PlayerSum - 1:
  // every place a group of m_PlayerSum entrants can hold, whatever its first
  // place number is.
  const long long first = m_RankStart, last = static_cast<long long>(m_RankStart) + m_PlayerSum - 1;
  // A limit of 0 means no limit, and grade mode ignores it. The limit counts from the group's
  // first place: with RankStart 11, 30 entrants and a limit of 10, places 11 to 20 are kept.
  const long long lastPrinted =
      !m_bGrade && m_iRanking > 0 ? std::min<long long>(last, first + m_iRanking - 1) : last;
  std::vector<player*> out;
  for (player* p = m_pPlayerHead; p; p = p->next)
    if (p->compositor == 0 || (p->compositor >= first && p->compositor <= lastPrinted)) out.push_back(p);
  // Entrants without a place sort first, as 0. The stable sort leaves entrants who share a place
  // in their list order.
  std::stable_sort(out.begin(), out.end(), [](const player* a, const player* b) { return a->compositor < b->compositor; });
  return out;
}

// Writes one record per certificate: the entrants from PlacedEntrants pass the unit filter, get a
// place text or grade title, and are then written either themselves or through their members.
void CReportEventlyzs::OnReportFetchRecord() {
  if (!m_pReport) return;
  // Without any grade bands no title can be found, so grade mode produces no records.
  if (m_bGrade && !m_pGradeHead) return;
  rpt::Ref<rpt::Recordset> rs = m_pReport->GetDetailGrid()->GetRecordset();
  std::vector<std::string> sexTitles, sexBands;
  SplitString(sexTitles, pf::LoadStr(kStrSexTitles), ',');
  SplitString(sexBands, pf::LoadStr(kStrSexBands), ',');
  sexTitles.resize(2);
  sexBands.resize(2);
  const std::string personal = pf::LoadStr(kStrPersonal);

  for (player* e : PlacedEntrants()) {
    // An entrant whose unit is the personal text is compared as "--". ShowCertificates turns the
    // combo's personal entry into "--" as well, so both spellings match one filter.
    const std::string unit = Replace(e->troop, personal, "--");
    if (!m_sTeamFilter.empty() && m_sTeamFilter != unit) continue;
    std::string place;
    if (m_bGrade) {
      // Grade bands of the sex category are stored as "男"/"女", the texts
      // the category list offers; the certificate prints "男子"/"女子".
      std::string category;
      // The category stays empty when the group is not divided, and GradeTitle is then called
      // without one.
      if (m_bSeparate) {
        switch (m_ifbjb) {
          case 1: category = Replace(e->troop, "--", personal); break;
          case 2: category = e->Native; break;
          case 3: category = e->RRating; break;
          default: category = sexBands[e->sex != 0 ? 0 : 1]; break;
        }
      }
      // The value to be graded and the start of its scale depend on the grade type: the place
      // counted from 1, the score from m_GradeBegin, or a percentage from 100. An unknown type has
      // no value and so yields no title.
      float value = 0, start = 0;
      bool has = true;
      switch (m_GradeType) {
        case 0: value = static_cast<float>(e->compositor); start = 1; break;
        case 1: value = e->integral; start = m_GradeBegin; break;
        case 2:
          // The percentage counts DeuCSum by half: with Bou 7, vicCSum 4 and DeuCSum 2 it is (1 +
          // 4) / 7 * 100, about 71.4. An entrant with Bou 0 has no percentage, which also avoids
          // the division by zero.
          has = e->Bou > 0;
          if (has) value = static_cast<float>((e->DeuCSum * 0.5 + e->vicCSum) / e->Bou * 100);
          start = 100;
          break;
        default: has = false; break;
      }
      if (has)
        place = GradeTitle(m_pGradeHead, value, start, m_GradeType != 0, e, m_pRatingHead, m_eventType, m_pRatingMin,
                           category);
      // In grade mode an entrant without a title gets no certificate, whereas in place mode one
      // without a place is still printed with the place blank.
      if (place.empty()) continue;
    } else {
      // An entrant not yet placed has no place to print ("第名" is none).
      if (e->compositor > 0)
        place = pf::Format(pf::LoadStr(kStrPlace).c_str(), FormatChineseNumber(e->compositor).c_str());
    }
    if (m_bMemberCards) {
      // Each member gets a record of his own with the personal details from his player entry, but
      // with the place or title worked out for the team. Links without a player are skipped, and a
      // team with no members yields no record.
      for (diskplaer* m = e->MemberHead; m; m = m->next) {
        player* p = m->pPlayer;
        if (!p) continue;
        rs->Append();
        SetText(m_pName, p->name);
        SetText(m_pTeam, p->troop);
        SetText(m_pRemark, p->Native);
        SetText(m_pIDNumber, p->IDNumber);
        SetText(m_pRank, place);
        rs->Post();
      }
      continue;
    }
    rs->Append();
    SetText(m_pName, e->name);
    SetText(m_pTeam, e->troop);
    SetText(m_pRemark, e->Native);
    SetText(m_pIDNumber, e->IDNumber);
    // The category is printed only for divided groups, from the same attribute that divides them.
    // A non-zero sex takes the first title, zero the second.
    if (m_bSeparate) {
      switch (m_ifbjb) {
        case 1: SetText(m_pCategory, e->troop); break;
        case 2: SetText(m_pCategory, e->Native); break;
        case 3: SetText(m_pCategory, e->RRating); break;
        case 4: SetText(m_pCategory, e->IDNumber); break;
        default: SetText(m_pCategory, sexTitles[e->sex != 0 ? 0 : 1]); break;
      }
    }
    SetText(m_pRank, place);
    rs->Post();
  }
}

// ---------------------------------------------------------------------------
// Dialog

CReportLyzsDlg::CReportLyzsDlg(QWidget* parent) : CReportDlgBase(kStrIndividual, kHelpId, parent) {
  setObjectName("CReportLyzsDlg");
  setWindowTitle(S(kStrCaption));
  const std::string ini = CMainDataSever::SettingsFile();
  m_bTroop = GetPrivateProfileInt(kSection, "bTroop", 0, ini) > 0 ? 1 : 0;
  // 0 prints all places, 1 the first m_iRanking places and 2 the grade titles; UpdateData writes
  // the same values back.
  m_RankingSel = GetPrivateProfileInt(kSection, "RankingSel", 0, ini);
  m_iRanking = static_cast<unsigned>(GetPrivateProfileInt(kSection, "iRanking", 10, ini));
  m_iStyle = GetPrivateProfileInt(kSection, "iStyle", 0, ini);

  auto named = [](auto* w, const char* name) {
    w->setObjectName(name);
    return w;
  };
  chkTroop_ = named(new QCheckBox(S(kStrByUnit), this), "check1092");
  units_ = named(new QComboBox(this), "combo1022");
  radAll_ = named(new QRadioButton(S(kStrAll), this), "radio1090");
  radFirst_ = named(new QRadioButton(S(kStrFirst), this), "radio1091");
  radGrade_ = named(new QRadioButton(S(kStrGradeTitles), this), "radio1108");
  editRanking_ = named(new QLineEdit(this), "edit1030");
  radTeam_ = named(new QRadioButton(S(kStrTeamStyle), this), "radio1083");
  radMember_ = named(new QRadioButton(S(kStrMemberStyle), this), "radio1084");
  btnGrade_ = named(new QPushButton(S(kStrGrade), this), "button1032");
  // Keeps the Enter key, pressed in the number box for instance, from opening the grade settings.
  btnGrade_->setAutoDefault(false);
  // The two radio groups.
  auto* ranking = new QButtonGroup(this);
  // Radio buttons with one parent exclude each other by default. Without two separate groups,
  // choosing a style would clear the ranking choice.
  for (QRadioButton* r : {radAll_, radFirst_, radGrade_}) ranking->addButton(r);
  auto* style = new QButtonGroup(this);
  for (QRadioButton* r : {radTeam_, radMember_}) style->addButton(r);
  auto* note = named(new QLabel(S(kStrNote), this), "static1085");
  for (QWidget* w : std::initializer_list<QWidget*>{chkTroop_, units_, radAll_, radFirst_, editRanking_, radGrade_,
                                                    radTeam_, radMember_, btnGrade_})
    OptionRow()->addWidget(w);
  FinishLayout(note);
  // The clicked signal is not sent by setChecked, so OnInitDialog can set these buttons without
  // causing a refresh for each.
  for (QAbstractButton* b :
       std::initializer_list<QAbstractButton*>{radTeam_, radMember_, radAll_, radFirst_, radGrade_, chkTroop_})
    connect(b, &QAbstractButton::clicked, this, [this] { OnRefresh(); });
  connect(btnGrade_, &QPushButton::clicked, this, [this] { OnGradeSettings(); });
  if (auto* library = findChild<QPushButton*>("button1077")) {
    // Drops the button's existing connections to this dialog, so that a click runs only the
    // handler below. That one is needed because page and template depend on the group and the
    // chosen style.
    disconnect(library, nullptr, this, nullptr);
    connect(library, &QPushButton::clicked, this, [this] {
      const auto [page, stringId] = LibraryPage();
      if (rp::DownloadTemplateFromLibrary(rp::DataPath(stringId), page)) OnRefresh();
    });
  }
}

// Done while this class is still whole: once the base destructor runs, virtual calls no longer
// reach its overrides.
CReportLyzsDlg::~CReportLyzsDlg() { OnDestroy(); }

// With no current group the answer is false, so the dialog then behaves as for an individual
// event.
bool CReportLyzsDlg::TeamGroup() const {
  const fGroup* g = CurrentGroup();
  return g && g->ToopType > 0;
}

// The string id must follow the same choice as the template path in ShowCertificates: the download
// is stored under that path and loaded from there on the refresh.
std::pair<std::string, int> CReportLyzsDlg::LibraryPage() const {
  if (!TeamGroup()) return {"lyzs.html", kStrIndividual};
  return m_iStyle == 1 ? std::pair{"lyzstdgr.html", kStrMembers} : std::pair{"lyzstd.html", kStrTeam};
}

// Fits the saved options to the group and fills the controls before the base class takes over,
// since UpdateData later reads the options back from the controls.
bool CReportLyzsDlg::OnInitDialog() {
  if (m_iStyle < 0) m_iStyle = 0;
  if (!TeamGroup()) {
    radTeam_->setVisible(false);
    radMember_->setVisible(false);
    if (m_iStyle > 0) m_iStyle = 0;
    units_->clear();
    // The position matters to ShowCertificates: index 0 means no filter, and every later entry
    // filters by its text.
    units_->addItem(S(kStrAllUnits));
    units_->addItem(S(kStrPersonal));
    if (m_pDataSever)
      for (player* t = m_pDataSever->TroopHead; t; t = t->next) units_->addItem(QString::fromStdString(t->name));
    units_->setCurrentIndex(0);
  } else {
    chkTroop_->setVisible(false);
    units_->setVisible(false);
    // A team group has only the styles 0 and 1; any other saved value falls back to the team
    // style.
    if (m_iStyle > 1) m_iStyle = 0;
  }
  chkTroop_->setChecked(m_bTroop);
  (m_RankingSel == 2 ? radGrade_ : m_RankingSel == 1 ? radFirst_ : radAll_)->setChecked(true);
  editRanking_->setText(QString::number(m_iRanking));
  (m_iStyle == 1 ? radMember_ : radTeam_)->setChecked(true);
  return CReportDlgBase::OnInitDialog();
}

// Takes the options from the controls. The number must be 1 to 100 even when the first-places
// choice is off: " 12 " is accepted, while an empty box, "abc" and "101" bring the message and
// false. The switches have been taken by then, but m_iRanking keeps its former value.
bool CReportLyzsDlg::UpdateData() {
  m_bTroop = chkTroop_->isChecked() ? 1 : 0;
  m_RankingSel = radGrade_->isChecked() ? 2 : radFirst_->isChecked() ? 1 : 0;
  m_iStyle = radMember_->isChecked() ? 1 : 0;
  bool ok = false;
  const int v = editRanking_->text().trimmed().toInt(&ok);
  if (!ok || v < 1 || v > 100) {
    ui::MessageBox(pf::Format(pf::LoadStr(kStrRange).c_str(), 1, 100), "", MB_OK | MB_ICONWARNING);
    editRanking_->setFocus();
    editRanking_->selectAll();
    return false;
  }
  m_iRanking = static_cast<unsigned>(v);
  return true;
}

// Loads the template for the group and style, fills its parameters, then hands a new event object
// the data and options it needs to fetch the records. The event refers to the data server's own
// lists, so these must stay in place while it runs.
void CReportLyzsDlg::ShowCertificates() {
  fGroup* g = CurrentGroup();
  const bool team = TeamGroup();
  m_sTemplatePath = rp::DataPath(!team ? kStrIndividual : m_iStyle == 1 ? kStrMembers : kStrTeam);
  LoadTemplate();
  std::vector<std::string> names = ParameterNames();
  // Indexes up to 6 are used below, so a template with fewer parameters is padded with empty
  // names.
  names.resize(std::max<size_t>(names.size(), 7));
  SysParameter* sys = m_pDataSever ? m_pDataSever->pSysParameter : nullptr;
  SetParameter(names[0], CompetitionTitle());
  SetParameter(names[1], g ? g->name : std::string());
  SetParameter(names[5], m_pDataSever && sys ? m_pDataSever->GetPartnerStr(10) : std::string());
  LoadLogo();
  SetParameter(names[6], g ? g->time : std::string());

  auto e = std::make_shared<CReportEventlyzs>();
  e->m_bMemberCards = m_iStyle == 1 ? 1 : 0;
  e->m_sExportName = ExportName(kStrExport);
  if (g && m_pDataSever) {
    e->m_RankStart = g->RankStart;
    if (!team) {
      e->m_pPlayerHead = m_pDataSever->PlayerHead;
      e->m_PlayerSum = m_pDataSever->PlayerSum;
      // Set only for individual groups, so certificates of a team group carry no category.
      e->m_bSeparate = g->bSex;
      e->m_ifbjb = g->ifbjb;
    } else {
      e->m_pPlayerHead = m_pDataSever->TroopHead;
      e->m_PlayerSum = m_pDataSever->TroopSum;
    }
    // Only the first-places choice passes the number on; 0 makes PlacedEntrants keep every place.
    e->m_iRanking = m_RankingSel == 1 ? static_cast<int>(m_iRanking) : 0;
    e->m_bGrade = m_RankingSel == 2 ? 1 : 0;
    if (e->m_bGrade) {
      e->m_GradeType = g->Match.GradeType;
      e->m_GradeBegin = g->Match.GradeBegin;
      e->m_pGradeHead = m_pDataSever->GradeHead;
    }
    e->m_pRatingHead = m_pDataSever->RatingHead;
    e->m_eventType = g->Match.eventType;
    e->m_pRatingMin = sys ? &sys->RatingMins : nullptr;
    if (!team) {
      const int unit = units_->currentIndex();
      if (unit > 0) {
        // Puts the personal entry into the form the fetch compares with; names of units pass
        // unchanged.
        e->m_sTeamFilter = Replace(units_->currentText().toStdString(), pf::LoadStr(kStrPersonal), "--");
      } else if (m_bTroop && m_pReport) {
        std::vector<std::string> fields;
        SplitString(fields, pf::LoadStr(kStrFields), ';');
        // With all units shown, the records are sorted by the unit field, the third name in the
        // list. A chosen unit needs no such sorting.
        if (fields.size() > 2) m_pReport->GetDetailGrid()->GetRecordset()->SetSortFields(fields[2]);
      }
    }
  }
  // Certificates of entrants whose places are not computed yet leave the
  // place blank: the window says so.
  bool unplaced = false;
  if (!e->m_bGrade)
    for (const player* p : e->PlacedEntrants()) unplaced = unplaced || p->compositor == 0;
  ShowNote(unplaced ? pf::LoadStr(kStrUnplaced) : std::string());
  ConnectAndStart(e);
}

// The addresses of the list's head and tail are passed, so the grade window can change the list
// itself, including its first entry. ShowCertificates reads the head again each time it builds.
void CReportLyzsDlg::OnGradeSettings() {
  fGroup* g = CurrentGroup();
  if (!m_pDataSever || !g) return;
  std::vector<std::string> categories;
  m_pDataSever->GetIFbjbStr(categories, g);
  SysParameter* sys = m_pDataSever->pSysParameter;
  DataViwe().ShowGrade(&m_pDataSever->GradeHead, &m_pDataSever->GradeTail, m_pDataSever->pDateBise, g,
                       m_pDataSever->RatingHead, g->Match.eventType, &categories, sys ? &sys->RatingMins : nullptr);
}

// The settings file is shared, so it is loaded first and only this section's keys are replaced
// before it is saved. The keys must match those the constructor reads.
void CReportLyzsDlg::SaveOptions() {
  const std::string file = CMainDataSever::SettingsFile();
  pf::ProfileFile ini;
  ini.Load(file);
  ini.Set(kSection, "bTroop", m_bTroop ? "1" : "0");
  ini.Set(kSection, "RankingSel", pf::Format("%d", m_RankingSel));
  ini.Set(kSection, "iRanking", pf::Format("%u", m_iRanking));
  ini.Set(kSection, "iStyle", pf::Format("%d", m_iStyle));
  ini.Save(file);
}
