// Name, staff and points cards: their event objects and the dialog that
// switches between them.
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <cmath>
#include <memory>

#include "datastore/DateBise.h"
#include "matchedit/DataViwe.h"
#include "matchedit/MainDataSever.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/profile.h"
#include "platform/report/viewer.h"
#include "platform/strings.h"
#include "report/MembersSele.h"
#include "report/NameCards.h"

#include <algorithm>
#include "report/StandingsEvents.h"
#include "report/WebFile.h"
#include "report/helpers.h"

using rp::SetInt;
using rp::SetNum;
using rp::SetText;

namespace {
constexpr int kStrNameCards = 180, kStrNameCardsTeam = 181, kStrNameCardsMulti = 334, kStrPointsCaption = 182,
              kStrPoints = 183, kStrPointsTeam = 184, kStrStaff = 62554, kStrNameExport = 185,
              kStrPointsExport = 186, kStrStaffExport = 62555, kStrSides = 219, kStrBye = 70360;
constexpr int kStrCaption = 64843, kStrPhoto = 64844, kStrPlayers = 64845, kStrCommittee = 64846,
              kStrFilter = 64809, kStrMulti = 64887, kStrGroups = 64888, kStrNote = 64807;
constexpr unsigned long kHelpNames = 400000003, kHelpPoints = 400000006;
constexpr const char* kSection = "ReportNameCarDlg";

QString S(int id) { return QString::fromStdString(pf::LoadStr(id)); }

}  // namespace

// ---------------------------------------------------------------------------
// Name cards

rpt::Ref<rpt::Field> CReportEventNameCar::FieldOrText(const char* name) {
  // A field the template already has is kept; a missing one is added to the recordset as text.
  // Without a report the result can be null.
  rpt::Ref<rpt::Field> f = LookUpField(name);
  if (!f && m_pReport) f = m_pReport->GetDetailGrid()->GetRecordset()->AddField(name, rpt::kText);
  return f;
}

void CReportEventNameCar::OnReportInitialize() {
  m_pNumber = LookUpField("Number");
  // Mode 5 writes team letters followed by a position, which an integer field could not hold.
  if (m_pNumber) m_pNumber->SetDataType(m_nMode == 5 ? rpt::kText : rpt::kInteger);
  m_pName = LookUpField("Name");
  m_pTroop = LookUpField("troop");
  m_pIDNumber = LookUpField("IDNumber");
  m_pPhoto = LookUpField("photo");
  m_pMes = LookUpField("mes");
  m_pGroupName = FieldOrText("GroupName");
  m_pHttp = FieldOrText("Http");
  m_pRating = FieldOrText("Rating");
}

std::string CReportEventNameCar::PlayerLink(const std::string& guid) const {
  return rp::MobileSiteBase() +
         pf::Format("memberData/person?id=%d&eventid=%d&guid=%s", m_event_group_id, m_event_id, guid.c_str());
}

void CReportEventNameCar::SetPhoto(const unsigned char* data, size_t size) {
  // Skips the picture when the option is off, the template has no photo field or there are no
  // bytes. The string is built with an explicit length because picture data may contain zero
  // bytes.
  if (m_bPhoto && m_pPhoto && data && size > 0)
    m_pPhoto->SetAsPicture(std::string(reinterpret_cast<const char*>(data), size));
}

std::string CReportEventNameCar::MultiGroupQuery() const {
  // Ticked groups 3 and 7 give "(achievement.[Group]=3) OR (achievement.[Group]=7)". The query
  // puts one more pair of parentheses around this, or the AND conditions would bind to the last
  // group alone.
  std::string conditions;
  for (const fGroup* g = m_pGroupList; g; g = g->next) {
    if (!g->bTroop) continue;
    if (!conditions.empty()) conditions += " OR ";
    conditions += pf::Format("(achievement.[Group]=%d)", g->id);
  }
  // An empty result tells OnReportFetchRecord that no group is ticked; it then adds no records
  // instead of running a query without a group condition.
  if (conditions.empty()) return {};
  // Group ids are our own integers; nothing typed by a user enters the text.
  return "SELECT [Group].name AS GroupName, achievement.* FROM achievement INNER JOIN [Group] ON "
         "achievement.[Group] = [Group].id WHERE((" +
         conditions +
         ") AND (achievement.iType=0) AND (achievement.isDel=0)) ORDER BY achievement.troop COLLATE GBK,"
         "achievement.[Group],achievement.number";
}

void CReportEventNameCar::OnReportFetchRecord() {
  if (!m_pReport) return;
  rpt::Ref<rpt::Recordset> rs = m_pReport->GetDetailGrid()->GetRecordset();
  // A group list switches the source from the players in memory to the competition database. This
  // path does not look at bSele: the rows are chosen by the groups' bTroop marks.
  if (m_pGroupList) {
    if (!m_pDataSever || !m_pDataSever->pDateBise) return;
    const std::string sql = MultiGroupQuery();
    DbRecordset row;
    if (sql.empty() || m_pDataSever->pDateBise->ExctSql(sql, row) == 0) return;
    for (; !row.IsEOF(); row.MoveNext()) {
      rs->Append();
      auto text = [&](const rpt::Ref<rpt::Field>& f, const char* column) {
        // A null column leaves its field unset in the new record.
        if (!row.IsNull(column)) SetText(f, row.GetString(column));
      };
      text(m_pGroupName, "GroupName");
      if (!row.IsNull("number")) SetInt(m_pNumber, row.GetInt64("number"));
      text(m_pName, "name");
      text(m_pTroop, "troop");
      text(m_pIDNumber, "IDNumber");
      text(m_pMes, "Native");
      SetText(m_pHttp, PlayerLink(row.GetString("MYGUID")));
      const DbValue::Bytes& photo = row.GetBlob("photo");
      if (!photo.empty()) SetPhoto(photo.data(), photo.size());
      rs->Post();
    }
    row.Close();
    return;
  }
  for (player* t = m_pPlayerHead; t; t = t->next) {
    // Ticks are not looked at in this mode: each team in the list gets a card, even one whose
    // member names come out empty.
    if (m_nMode == 2) {
      // One card per team record with its members one per line.
      std::string names;
      for (diskplaer* m = t->MemberHead; m; m = m->next)
        if (m->pPlayer) names += (names.empty() ? "" : "\n") + m->pPlayer->name;
      rs->Append();
      SetInt(m_pNumber, t->number);
      // The team's own name goes to the troop field here, since the name field is taken by the
      // joined member names.
      SetText(m_pTroop, t->name);
      SetText(m_pMes, t->troop);
      SetText(m_pRating, t->RRating);
      SetText(m_pName, names);
      rs->Post();
    } else if (m_nMode > 0) {
      int position = 0;
      for (diskplaer* m = t->MemberHead; m; m = m->next) {
        // Counted before the tick is tested, so leaving someone out does not renumber the rest:
        // with the second of three members unticked, the cards still carry positions 1 and 3.
        ++position;
        player* p = m->pPlayer;
        if (!p || p->bSele <= 0) continue;
        rs->Append();
        if (m_nMode == 5)
          SetText(m_pNumber, TeamLetters(t->number) + std::to_string(position));
        else
          SetInt(m_pNumber, t->number);
        SetText(m_pName, p->name);
        SetText(m_pTroop, p->troop);
        SetText(m_pIDNumber, p->IDNumber);
        SetText(m_pMes, p->Native);
        // The rating comes from the team record, while the name, the ID number and the photo are
        // the member's own.
        SetText(m_pRating, t->RRating);
        SetPhoto(p->photo.pData, p->photo.nSize);
        rs->Post();
      }
    } else if (t->bSele > 0) {
      rs->Append();
      SetInt(m_pNumber, t->number);
      SetText(m_pName, t->name);
      SetText(m_pTroop, t->troop);
      SetText(m_pIDNumber, t->IDNumber);
      SetText(m_pMes, t->Native);
      SetText(m_pRating, t->RRating);
      SetText(m_pHttp, PlayerLink(t->MYGUID));
      SetPhoto(t->photo.pData, t->photo.nSize);
      rs->Post();
    }
  }
}

// ---------------------------------------------------------------------------
// Staff cards

commissionNode* BuildCommitteeList(const std::string& roles, const Event_commission* committee) {
  // roles holds "title,code" entries separated by semicolons. "Referee,3" adds a node titled
  // "Referee" for each committee entry whose iType is 3. The result follows the order of roles
  // first and of the committee second, and a code listed under two titles gives its people a card
  // for each. The caller owns the list and releases it with FreeCommitteeList.
  std::vector<std::string> entries;
  SplitString(entries, roles, ';');
  commissionNode *head = nullptr, *tail = nullptr;
  for (const std::string& entry : entries) {
    if (entry.empty()) continue;
    const size_t comma = entry.find(',');
    const std::string title = comma == std::string::npos ? std::string() : entry.substr(0, comma);
    // An entry without a comma is read as a bare code, and its nodes get an empty title.
    const int code = pf::ProfileAtoi(comma == std::string::npos ? entry : entry.substr(comma + 1));
    for (const Event_commission* c = committee; c; c = c->next) {
      if (c->iType != code) continue;
      auto* n = new commissionNode;
      n->iType = static_cast<unsigned char>(code);
      n->name = c->name;
      n->title = title;
      // Everyone starts ticked; the filter dialog can take people out later.
      n->bSele = 1;
      // The first node finds no tail and becomes the head; later ones are hung behind the tail.
      n->prev = tail;
      (tail ? tail->next : head) = n;
      tail = n;
    }
  }
  return head;
}

void FreeCommitteeList(commissionNode* head) {
  while (head) {
    // Read before the delete, as the node's memory is gone afterwards. A null head simply skips
    // the loop.
    commissionNode* next = head->next;
    delete head;
    head = next;
  }
}

void CReportcommissionCar::OnReportInitialize() {
  m_pName = LookUpField("Name");
  m_pJob = LookUpField("Job");
}

void CReportcommissionCar::OnReportFetchRecord() {
  if (!m_pReport) return;
  rpt::Ref<rpt::Recordset> rs = m_pReport->GetDetailGrid()->GetRecordset();
  for (commissionNode* n = m_pCommittee; n; n = n->next) {
    if (!n->bSele) continue;
    rs->Append();
    SetText(m_pName, n->name);
    SetText(m_pJob, n->title);
    rs->Post();
  }
}

// ---------------------------------------------------------------------------
// Points cards

void CReportEventJfCar::OnReportInitialize() {
  m_pNumber = LookUpField("number");
  m_pName = LookUpField("Name");
  m_pTroop = LookUpField("troop");
  m_pBout = LookUpField("Bout");
  m_pBNumber = LookUpField("bNumber");
  m_pXh = LookUpField("xh");
  m_pScore = LookUpField("score");
  m_pIntegral = LookUpField("integral");
  m_pBIntegral = LookUpField("bintegral");
}

void CReportEventJfCar::OnReportFetchRecord() {
  if (!m_pReport || m_Bout <= 0) return;
  rpt::Ref<rpt::Recordset> rs = m_pReport->GetDetailGrid()->GetRecordset();
  std::vector<std::string> sides;
  SplitString(sides, pf::LoadStr(kStrSides), ',');
  sides.resize(2);
  // Opponents are found by (round, table) in one pass over the list instead
  // of a walk from the head for every line.
  const rp::standings::OpponentIndex byTable(m_pPlayerHead);
  // Mode 5 prints a label worked out from the team list, so m_pTroopHead has to be set before the
  // fetch.
  auto number = [&](const rpt::Ref<rpt::Field>& f, player* p) {
    if (m_nMode == 5)
      SetText(f, PlayerNumberLabel(m_pTroopHead, p));
    else
      SetInt(f, p->number);
  };
  for (player* p = m_pPlayerHead; p; p = p->next) {
    // Ticks count in mode 0 alone; in the team modes each entry of the list gets a card.
    if (!(p->bSele > 0 || m_nMode > 0)) continue;
    for (int i = 1; i <= m_Bout; ++i) {
      // A record is added for each round, even one without a pairing, so a card has exactly m_Bout
      // lines. ShowPointsCards relies on this when it sets the records per page.
      rs->Append();
      number(m_pNumber, p);
      SetText(m_pName, p->name);
      SetText(m_pTroop, p->troop);
      SetInt(m_pBout, i);
      Rival* r = p->FindRival(i);
      player* o = r ? byTable.Find(p, r) : nullptr;
      if (o) {
        number(m_pBNumber, o);
        // This is the opponent's total from the player record, not a value belonging to this
        // round.
        SetNum(m_pBIntegral, o->integral);
        if (m_bXhIco < 3) SetText(m_pXh, sides[r->order != 0 ? 1 : 0]);
        // A game paired but not played (or a table cleared) has no score
        // and no running total yet, as the results table leaves it blank.
        if (r->result != RESULT_NONE) {
          // The round's integral does not yet include its own score, so the running total adds the
          // two: 2.5 before the round and a score of 1 print as 3.5.
          SetNum(m_pScore, r->score);
          SetNum(m_pIntegral, r->integral + r->score);
        }
      } else if (r && rp::standings::ScoredBye(*r)) {
        // A bye scores like a game: the card says so and keeps its running
        // points, marked "+" as the results table marks it.
        SetText(m_pBNumber, pf::LoadStr(kStrBye));
        SetNum(m_pScore, r->score);
        SetText(m_pIntegral, "+" + rp::standings::G(r->integral + r->score));
      }
      rs->Post();
    }
  }
}

int PointsCardsPerSheet(int rounds, double rowHeight, double titleHeight, double headerHeight, double footerHeight,
                        double topMargin, double bottomMargin, double paperLength) {
  // One card's length with both margins. For example, 7 rounds of 0.6 with title 0.6, header 1.2,
  // footer 0.5 and margins of 0.5 each make 4.2 + 0.6 + 1.2 + 0.5 + 1.0 = 7.5; paper of 29.7 gives
  // 3.96, so 3 cards.
  const double sum = rounds * rowHeight + titleHeight + headerHeight + footerHeight + topMargin + bottomMargin;
  // Written as a negation so that a NaN height is caught along with zero and negative sums. The -1
  // tells the caller to keep the template's own records per page.
  if (!(sum > 0)) return -1;
  // The small tolerance keeps an exact fit from losing a card to rounding. A result of 0 means
  // that not even one card fits.
  return static_cast<unsigned short>(static_cast<int>(std::floor(paperLength / sum + 1e-9)));
}

// ---------------------------------------------------------------------------
// Dialog

CReportNameCarDlg::CReportNameCarDlg(int playerId, bool pointsCard, QWidget* parent)
    : CReportDlgBase(pointsCard ? kStrPoints : kStrNameCards, pointsCard ? kHelpPoints : kHelpNames, parent),
      m_nPlayerId(playerId),
      m_bPointsCard(pointsCard ? 1 : 0) {
  setObjectName("CReportNameCarDlg");
  setWindowTitle(S(kStrCaption));
  // The photo option is on until a setting has been saved.
  m_bPhoto = GetPrivateProfileInt(kSection, "bPhoto", 1, CMainDataSever::SettingsFile()) > 0 ? 1 : 0;
  // Returns the widget with its own type, so it can be created, named and assigned in one
  // expression.
  auto named = [](auto* w, const char* name) {
    w->setObjectName(name);
    return w;
  };
  radPlayers_ = named(new QRadioButton(S(kStrPlayers), this), "radio1217");
  radCommittee_ = named(new QRadioButton(S(kStrCommittee), this), "radio1218");
  chkPhoto_ = named(new QCheckBox(S(kStrPhoto), this), "check1066");
  chkMulti_ = named(new QCheckBox(S(kStrMulti), this), "check1094");
  btnFilter_ = named(new QPushButton(S(kStrFilter), this), "button1064");
  btnGroups_ = named(new QPushButton(S(kStrGroups), this), "button1027");
  // Keeps Enter from pressing these buttons, as a push button in a dialog is otherwise an
  // auto-default one.
  btnFilter_->setAutoDefault(false);
  btnGroups_->setAutoDefault(false);
  btnGroups_->setEnabled(false);
  auto* note = named(new QLabel(S(kStrNote), this), "static1085");
  for (QWidget* w :
       std::initializer_list<QWidget*>{radPlayers_, radCommittee_, chkPhoto_, chkMulti_, btnGroups_, btnFilter_})
    OptionRow()->addWidget(w);
  FinishLayout(note);
  // Connected to clicked rather than toggled, because OnInitDialog sets the check states from code
  // and must not start a refresh for each of them.
  for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{radPlayers_, radCommittee_, chkPhoto_, chkMulti_})
    connect(b, &QAbstractButton::clicked, this, [this] { OnRefresh(); });
  connect(btnFilter_, &QPushButton::clicked, this, [this] { OnMemberFilter(); });
  connect(btnGroups_, &QPushButton::clicked, this, [this] { OnChooseGroups(); });
  if (auto* library = findChild<QPushButton*>("button1077")) {
    // Cuts the button's existing connections to this dialog, so that a click runs the handler
    // below and not the earlier one as well.
    disconnect(library, nullptr, this, nullptr);
    connect(library, &QPushButton::clicked, this, [this] {
      // Asked at the moment of the click, so the page and template follow the options chosen by
      // then.
      const auto [page, stringId] = LibraryPage();
      if (rp::DownloadTemplateFromLibrary(rp::DataPath(stringId), page)) OnRefresh();
    });
  }
}

CReportNameCarDlg::~CReportNameCarDlg() {
  OnDestroy();
  // The list belongs to the dialog; the staff event object merely points at its nodes. It is
  // therefore freed after OnDestroy has run.
  FreeCommitteeList(m_pCommittee);
  m_pCommittee = nullptr;
}

bool CReportNameCarDlg::TeamLayout() const {
  const fGroup* g = CurrentGroup();
  // A group with BpType 5 does not count as a team layout even when its ToopType is positive: its
  // cards are printed per person and use the individual templates.
  return g && g->ToopType > 0 && g->BpType != 5;
}

std::pair<std::string, int> CReportNameCarDlg::LibraryPage() const {
  // The order of the tests matters: points cards come before the staff source, staff before teams,
  // and teams before several groups. The template chosen must match the one the Show methods load,
  // or a download would replace a different file.
  if (m_bPointsCard) return TeamLayout() ? std::pair{"jfktd.html", kStrPointsTeam} : std::pair{"jfk.html", kStrPoints};
  if (m_nCardSource == 1) return {"wordcar.html", kStrStaff};
  if (TeamLayout()) return {"mdktd.html", kStrNameCardsTeam};
  if (m_bMultiGroup) return {"mdk_dz.html", kStrNameCardsMulti};
  return {"mdk.html", kStrNameCards};
}

bool CReportNameCarDlg::OnInitDialog() {
  // A negative id stands for the whole list: the window is maximised and the filter stays
  // available. A dialog opened for one entrant hides the filter.
  if (m_nPlayerId < 0)
    ShowMaximised();
  else
    btnFilter_->setVisible(false);
  m_pReport.reset();
  m_pReport = rp::CreateReportObject();
  m_pViewer->Attach(nullptr);
  if (m_pDataSever) {
    // A list of entrant ids takes precedence over the single id. Without one, a negative id ticks
    // everybody, and an id of 12 ticks that entrant alone. The ticks go into the shared player
    // records, where the event objects read them.
    auto chosen = [this](const player* p) {
      if (!m_entrantIds.empty()) return std::find(m_entrantIds.begin(), m_entrantIds.end(), p->id) != m_entrantIds.end();
      return m_nPlayerId < 0 || m_nPlayerId == p->id;
    };
    for (player* p = m_pDataSever->PlayerHead; p; p = p->next) p->bSele = chosen(p) ? 1 : 0;
    // A team chosen brings its members.
    for (player* t = m_pDataSever->TroopHead; t; t = t->next)
      if (chosen(t))
        for (diskplaer* m = t->MemberHead; m; m = m->next)
          if (m->pPlayer) m->pPlayer->bSele = 1;
  }
  radPlayers_->setChecked(m_nCardSource == 0);
  radCommittee_->setChecked(m_nCardSource == 1);
  chkPhoto_->setChecked(m_bPhoto);
  chkMulti_->setChecked(m_bMultiGroup);
  if (m_bPointsCard) {
    radPlayers_->setVisible(false);
    radCommittee_->setVisible(false);
    chkPhoto_->setVisible(false);
    setWindowTitle(S(kStrPointsCaption));
    const fGroup* g = CurrentGroup();
    // Chosen here because ShowPointsCards loads the template without setting a path itself.
    m_sTemplatePath = rp::DataPath(g && g->ToopType > 0 && g->BpType != 5 ? kStrPointsTeam : kStrPoints);
    ShowPointsCards();
    return true;
  }
  UpdateControls();
  Build();
  return true;
}

void CReportNameCarDlg::UpdateControls() {
  if (m_nCardSource == 1) {
    chkPhoto_->setEnabled(false);
    chkMulti_->setEnabled(false);
    btnGroups_->setEnabled(false);
    btnFilter_->setEnabled(true);
  } else if (TeamLayout()) {
    chkPhoto_->setEnabled(true);
    chkMulti_->setEnabled(false);
  } else {
    chkPhoto_->setEnabled(true);
    chkMulti_->setEnabled(true);
    // The group button and the member filter exclude each other: cards over several groups come
    // from a query that ignores the players' ticks, so filtering them would change nothing.
    btnGroups_->setEnabled(m_bMultiGroup != 0);
    btnFilter_->setEnabled(m_bMultiGroup == 0);
  }
}

bool CReportNameCarDlg::UpdateData() {
  m_bPhoto = chkPhoto_->isChecked() ? 1 : 0;
  m_nCardSource = radCommittee_->isChecked() ? 1 : 0;
  m_bMultiGroup = chkMulti_->isChecked() ? 1 : 0;
  // Called last, since it decides from the members just read from the controls.
  UpdateControls();
  return true;
}

void CReportNameCarDlg::Build() {
  if (m_bPointsCard)
    ShowPointsCards();
  else if (m_nCardSource == 1)
    ShowStaffCards();
  else
    ShowNameCards();
}

void CReportNameCarDlg::ReadCommitteeList() {
  // Built once and kept, so the ticks made in the filter survive a refresh.
  if (m_pCommittee) return;
  const std::string roles =
      GetPrivateProfileString("Event_commission", "title", "", pf::JoinPath(GetProgramDir(), "organizing.ini"), 500);
  const SysParameter* sys = m_pDataSever ? m_pDataSever->pSysParameter : nullptr;
  m_pCommittee = BuildCommitteeList(roles, sys ? sys->CommissionHead : nullptr);
}

void CReportNameCarDlg::ShowStaffCards() {
  ReadCommitteeList();
  m_sTemplatePath = rp::DataPath(kStrStaff);
  LoadTemplate();
  SetParameter("title", CompetitionTitle());
  auto e = std::make_shared<CReportcommissionCar>();
  e->m_sExportName = pf::Format(pf::LoadStr(kStrStaffExport).c_str(),
                                ExportFolder().c_str(),
                                SanitizeFileName(CompetitionTitle()).c_str());
  // Lends the dialog's list to the event object, which skips the unticked nodes when it fetches.
  e->m_pCommittee = m_pCommittee;
  ConnectAndStart(e);
}

void CReportNameCarDlg::ShowNameCards() {
  const fGroup* g = CurrentGroup();
  // The team layout wins over the several-groups option, the same order as in LibraryPage.
  m_sTemplatePath = rp::DataPath(TeamLayout() ? kStrNameCardsTeam : m_bMultiGroup ? kStrNameCardsMulti : kStrNameCards);
  LoadTemplate();
  SysParameter* sys = m_pDataSever ? m_pDataSever->pSysParameter : nullptr;
  SetParameter("title", CompetitionTitle());
  SetParameter("group", g ? g->name : std::string());
  SetParameter("add", sys ? sys->add : std::string());
  SetParameter("time", g ? g->time : std::string());
  LoadLogo();
  SetParameter("http", EventDetailLink(g));
  auto e = std::make_shared<CReportEventNameCar>();
  e->m_sExportName = ExportName(kStrNameExport);
  // Without a group or data the event object keeps its initial values.
  if (g && m_pDataSever) {
    if (g->ToopType > 0) {
      // BpType 5 overrides the group's own type: it walks the teams but prints a card per ticked
      // member, numbered with the team's letters.
      e->m_nMode = g->BpType == 5 ? 5 : g->ToopType;
      e->m_pPlayerHead = m_pDataSever->TroopHead;
    } else if (g->BpType == 5) {
      e->m_nMode = 5;
      e->m_pPlayerHead = m_pDataSever->TroopHead;
    } else {
      e->m_nMode = 0;
      e->m_pPlayerHead = m_pDataSever->PlayerHead;
      // Set for individual groups only. A non-null group list is what makes the fetch use the
      // database, and the query needs the data server as well.
      if (m_bMultiGroup) {
        e->m_pGroupList = m_pDataSever->GroupHead;
        e->m_pDataSever = m_pDataSever;
      }
    }
    e->m_event_group_id = g->Match.event_group_id;
    e->m_event_id = sys ? sys->event_id : 0;
  }
  e->m_bPhoto = m_bPhoto;
  ConnectAndStart(e);
}

void CReportNameCarDlg::ShowPointsCards() {
  const fGroup* g = CurrentGroup();
  LoadTemplate();
  SetParameter("title", CompetitionTitle());
  SetParameter("group", g ? g->name : std::string());
  SetParameter("titme", g ? g->time : std::string());
  SetParameter("add", g ? g->add : std::string());
  auto e = std::make_shared<CReportEventJfCar>();
  e->m_sExportName = ExportName(kStrPointsExport);
  if (g && m_pDataSever) {
    e->m_Bout = g->Bout;
    e->m_nMode = g->BpType == 5 ? 5 : g->ToopType;
    // Team records are used for true team groups alone; with BpType 5 the cards go to the players,
    // whatever the ToopType.
    e->m_pPlayerHead = g->ToopType < 1 || g->BpType == 5 ? m_pDataSever->PlayerHead : m_pDataSever->TroopHead;
    // Needed in mode 5 to work out the number labels of the players and their opponents.
    e->m_pTroopHead = m_pDataSever->TroopHead;
    e->m_bXhIco = g->bXhIco;
  }
  if (m_pReport) {
    rpt::DetailGrid& grid = *m_pReport->GetDetailGrid();
    // The template's first group frames a card. If it has none, header and footer count as zero
    // height.
    const rpt::Ref<rpt::Group> card = grid.GroupAt(0);
    const rpt::PageSetup& page = m_pReport->Page();
    const int perSheet = PointsCardsPerSheet(e->m_Bout, grid.contentSection.height, grid.titleSection.height,
                                             card ? card->header.height : 0, card ? card->footer.height : 0,
                                             page.topMargin, page.bottomMargin, page.PageHeight());
    // A card is its rounds' lines: the sheet holds that many lines of cards.
    // No card fits: one card per sheet.
    if (perSheet >= 0) grid.recordsPerPage = std::max(1, perSheet) * std::max(1, e->m_Bout);
  }
  ConnectAndStart(e);
}

void CReportNameCarDlg::OnMemberFilter() {
  if (m_nCardSource == 1) {
    // The filter works on entries of its own: copied out, and the choices
    // copied back on OK.
    std::vector<std::unique_ptr<CMembersSeleEntry>> entries;
    for (commissionNode* n = m_pCommittee; n; n = n->next) {
      auto x = std::make_unique<CMembersSeleEntry>();
      x->name = n->name;
      x->group = n->title;
      x->bSele = n->bSele;
      // The chain uses plain pointers while the vector owns the entries. Growing the vector moves
      // the owners but not the entries themselves, so the links stay valid.
      if (!entries.empty()) entries.back()->next = x.get();
      entries.push_back(std::move(x));
    }
    CMembersSele dlg(entries.empty() ? nullptr : entries.front().get(), this);
    if (dlg.DoModal() != QDialog::Accepted) return;
    size_t i = 0;
    // Entries and nodes were created in the same order, so the two walks pair up by position.
    for (commissionNode* n = m_pCommittee; n && i < entries.size(); n = n->next, ++i) n->bSele = entries[i]->bSele;
    OnRefresh();
    return;
  }
  if (m_pDataSever && DataViwe().ShowTroopSele(m_pDataSever->PlayerHead, 1) > 0) OnRefresh();
}

void CReportNameCarDlg::OnChooseGroups() {
  if (m_pDataSever && DataViwe().ShowGroupSele(m_pDataSever->GroupHead, m_pDataSever->pDateBise, 2) > 0)
    OnRefresh();
}

void CReportNameCarDlg::SaveOptions() {
  // Stored as a digit because the constructor reads it back as an integer. The card source and the
  // several-groups choice are not saved here.
  WritePrivateProfileString(kSection, "bPhoto", m_bPhoto ? "1" : "0", CMainDataSever::SettingsFile());
}
