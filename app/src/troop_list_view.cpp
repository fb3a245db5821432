/*
 * Shows a group's teams and their members as a two-level tree and carries out the roster commands
 * on it. The model holds a flat copy of the data manager's team list and member chains, as plain
 * pointers to its records. Commands change the records, store them through SavePlay or DelePlay
 * and then call FillTree, which copies the lists afresh and resets the tree. The reset loses the
 * current row, so commands that should keep one call Select afterwards. A doneBout of 0 or more
 * means the match has started, which narrows what may be edited.
 */
#include "troop_list_view.h"

#include <QCursor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <optional>

#include "datastore/DateBise.h"
#include "entry_download.h"
#include "entry_sync.h"
#include "find_dialog.h"
#include "helpers.h"
#include "main_frame.h"
#include "match_creation.h"
#include "matchedit/DataViwe.h"
#include "matchedit/MainDataSever.h"
#include "platform/format.h"
#include "platform/random.h"
#include "platform/strings.h"
#include "platform/ui.h"
#include "roster_bar.h"
#include "roster_dialogs.h"
#include "team_entry.h"
#include "rosterimport/RosterImport.h"

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

std::string G(float v) { return pf::FormatG(v); }
std::string F2(float v) { return pf::FormatFixed(v, 2); }
std::string D(int v) { return pf::Format("%d", v); }

// Values shown alike on team and member rows, from column 13 on.
bool SharedCell(const player* p, int c, std::string& out) {
  // Columns 9 and 10 are shared as well. For a column not listed, out is left alone and false
  // tells CellText to show a blank.
  switch (c) {
    case 9: out = D(p->sumwarning); return true;
    case 10: out = G(p->Auxiliary); return true;
    case 13: out = G(p->Cumulative); return true;
    case 14: out = G(p->SmallMark); return true;
    case 15: out = G(p->CycleSum); return true;
    case 16: out = G(p->VictorySum); return true;
    case 17: out = G(p->DeuceSum); return true;
    case 18: out = G(p->FailSum); return true;
    case 19: out = F2(p->summation); return true;
    case 21: out = D(p->vicSum); return true;
    case 22: out = D(p->BackBou); return true;
    case 23: out = D(p->victory); return true;
    case 24: out = D(p->compositor); return true;
    default: return false;
  }
}

// Works on a copy, so callers can rebuild the chain or delete members while they walk the result.
// Links without a player are skipped.
std::vector<player*> MembersOf(const player* team) {
  std::vector<player*> out;
  for (diskplaer* d = team->MemberHead; d; d = d->next)
    if (d->pPlayer) out.push_back(d->pPlayer);
  return out;
}

// Clearing drops the old chain, so the order must have been copied with MembersOf beforehand.
void SetMembers(player* team, const std::vector<player*>& members) {
  team->ClearMembers();
  for (player* m : members) team->AppendMember(m);
}

// Rebuilds the chain without the member. When the member is not in this team it returns false and
// leaves the chain untouched.
bool Unlink(player* team, const player* member) {
  std::vector<player*> ms = MembersOf(team);
  const auto it = std::find(ms.begin(), ms.end(), member);
  if (it == ms.end()) return false;
  ms.erase(it);
  SetMembers(team, ms);
  return true;
}

}  // namespace

// ---- the model ----

const int CTroopListModel::kWidths[kTroopListColumns] = {200, 40, 200, 45, 40, 80, 80, 80, 40, 40, 40, 40,
                                                         40,  55, 50,  75, 75, 75, 75, 55, 55, 55, 70, 80,
                                                         40,  60, 60,  60, 60, 60, 60, 60, 60, 60, 50};

CTroopListModel::CTroopListModel(QObject* parent) : QAbstractItemModel(parent) {}

std::vector<std::string> CTroopListModel::Captions(const fGroup* g) {
  // The captions come from one semicolon-separated string. Resizing to 37 pads a short one with
  // blanks, so that the copy below and the read of entry 35 stay in range. Entry 35 is the other
  // caption for column 12, used when ToopType is 2.
  std::vector<std::string> all;
  SplitBySemicolon(pf::LoadStr(62515), all);
  all.resize(37);
  std::vector<std::string> out(all.begin(), all.begin() + kTroopListColumns);
  if (g && g->ToopType == 2) out[12] = all[35];
  return out;
}

// The rows keep raw record pointers, so this must run again after records are deleted, moved or
// reloaded, before the view reads a row. SetGroup has to come first, because the captions depend
// on the group.
void CTroopListModel::Fill(player* teams) {
  beginResetModel();
  rows_.clear();
  for (player* t = teams; t; t = t->next) rows_.push_back({t, MembersOf(t)});
  captions_ = Captions(group_);
  endResetModel();
}

// Gives null for a row outside the copy, which Record and TeamOf pass on to their callers.
player* CTroopListModel::Team(int row) const {
  return row >= 0 && row < int(rows_.size()) ? rows_[row].team : nullptr;
}

int CTroopListModel::MemberCount(int team) const {
  return team >= 0 && team < int(rows_.size()) ? int(rows_[team].members.size()) : 0;
}

player* CTroopListModel::Member(int team, int row) const {
  return row >= 0 && row < MemberCount(team) ? rows_[team].members[row] : nullptr;
}

// An index carries its level in internalId: 0 for a team row, the team's row plus 1 for a member.
// For example, id 2 with row 0 is the first member of the team in row 1.
player* CTroopListModel::Record(const QModelIndex& i) const {
  if (!i.isValid()) return nullptr;
  if (i.internalId() == 0) return Team(i.row());
  return Member(int(i.internalId()) - 1, i.row());
}

// For a team row this is the team itself, for a member row the team above it.
player* CTroopListModel::TeamOf(const QModelIndex& i) const {
  if (!i.isValid()) return nullptr;
  return Team(i.internalId() == 0 ? i.row() : int(i.internalId()) - 1);
}

// Compares addresses, not names or numbers, so a record that has been reloaded since the last Fill
// is not found. The result is an invalid index then, and otherwise one in column 0.
QModelIndex CTroopListModel::IndexOf(const player* record) const {
  for (size_t t = 0; t < rows_.size(); ++t) {
    if (rows_[t].team == record) return index(int(t), 0);
    const auto& ms = rows_[t].members;
    const auto it = std::find(ms.begin(), ms.end(), record);
    if (it != ms.end()) return createIndex(int(it - ms.begin()), 0, quintptr(t + 1));
  }
  return {};
}

// A null team means that p is itself a team; otherwise p is a member and position its place in the
// team, from 1. With BpType 5 teams are lettered by adding 64 to the number: team 3 shows "C" and
// its second member "C2".
std::string CTroopListModel::CellText(const player* p, const player* team, int position, int c, const fGroup* g) {
  const bool letters = g && g->BpType == 5;
  std::string shared;
  if (!team) {
    switch (c) {
      // A seeded team gets a star and the member count follows the name, so a seeded "North" with
      // four members reads "*North[4]".
      case 0: return pf::Format("%s%s[%d]", p->bSeeds ? "*" : "", p->name.c_str(), int(MembersOf(p).size()));
      case 1: return letters ? std::string(1, char(p->number + 64)) : D(p->number);
      case 2: return p->troop;
      case 3: return p->bCompos ? pf::LoadStr(254) : (p->CompH ? pf::LoadStr(256) : std::string());
      // The standings are recomputed with every result, so the team's
      // points already hold its current round: the total the sheets print.
      case 11: return G(p->integral);
      case 12: return G(p->zjf);
      case 20: return D(p->vicCSum);
      // A card pair that has played no deal yet has no percentage.
      case 19:
        if (g && g->BpType == 6 && !HasCardPercentage(*p)) return std::string();
        break;
      default: break;
    }
    return SharedCell(p, c, shared) ? shared : std::string();
  }
  switch (c) {
    case 0: return p->name;
    case 1: return letters ? pf::Format("%c%d", char(team->number + 64), position) : std::string();
    case 3: return p->bCompos ? "×" : std::string();
    case 4: return pf::LoadStr(p->sex ? 143 : 141);
    case 5: return p->TEL;
    case 6: return p->IDNumber;
    case 7: return p->RRating;
    case 8: return p->Native;
    // A member's integral stands in column 12, while a team has its integral in column 11 and zjf
    // here.
    case 12: return G(p->integral);
    case 25: return G(p->IRating);
    case 26: return g && g->Match.eventType == 1 ? std::string() : F2(p->K);
    case 27: return F2(p->Ra);
    case 28: return F2(p->Dp);
    case 29: return F2(p->DpH);
    case 30: return F2(p->DpL);
    case 31: return F2(p->We);
    case 32: return F2(p->WeC);
    case 33: return F2(p->DR);
    case 34: return D(p->EffectiveBou);
    default: break;
  }
  return SharedCell(p, c, shared) ? shared : std::string();
}

// The parent's row goes into the id as row plus 1, which keeps 0 free for team rows. A member as
// parent is refused, so the tree ends at two levels.
QModelIndex CTroopListModel::index(int row, int column, const QModelIndex& parent) const {
  if (column < 0 || column >= kTroopListColumns || row < 0) return {};
  if (!parent.isValid()) return row < int(rows_.size()) ? createIndex(row, column, quintptr(0)) : QModelIndex();
  if (parent.internalId() != 0 || row >= MemberCount(parent.row())) return {};
  return createIndex(row, column, quintptr(parent.row() + 1));
}

// Undoes the id made in index: a member with id 4 has the team in row 3 as parent. The parent is
// given in column 0, the one column under which rowCount reports children.
QModelIndex CTroopListModel::parent(const QModelIndex& child) const {
  if (!child.isValid() || child.internalId() == 0) return {};
  return createIndex(int(child.internalId()) - 1, 0, quintptr(0));
}

int CTroopListModel::rowCount(const QModelIndex& parent) const {
  if (!parent.isValid()) return int(rows_.size());
  return parent.internalId() == 0 && parent.column() == 0 ? MemberCount(parent.row()) : 0;
}

int CTroopListModel::columnCount(const QModelIndex&) const { return kTroopListColumns; }

// Member rows count from 0 but positions from 1, hence the added 1.
QVariant CTroopListModel::data(const QModelIndex& i, int role) const {
  const player* p = Record(i);
  if (!p || role != Qt::DisplayRole) return {};
  if (i.internalId() == 0) return Q(CellText(p, nullptr, 0, i.column(), group_));
  return Q(CellText(p, TeamOf(i), i.row() + 1, i.column(), group_));
}

QVariant CTroopListModel::headerData(int section, Qt::Orientation o, int role) const {
  // Before the first Fill there may be no captions yet, and the base class then supplies its
  // default header.
  if (o != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= int(captions_.size()))
    return QAbstractItemModel::headerData(section, o, role);
  return Q(captions_[section]);
}

// ---- member order ----

void ShuffleMembers(player* team, const std::function<int(int)>& random) {
  // Draws members one by one out of those left, so nobody is taken twice. With A B C D and the
  // draws 2, 0, 1, 0 the order becomes C, A, D, B.
  std::vector<player*> left = MembersOf(team), taken;
  const int m = static_cast<int>(left.size());
  for (int j = 0; j < m; ++j) {
    int r = random ? random(m - j) : 0;
    // A draw outside the remaining members falls back to the first of them. Without a random
    // function each draw is 0, which keeps the order as it was.
    if (r < 0 || r >= m - j) r = 0;
    taken.push_back(left[r]);
    left.erase(left.begin() + r);
  }
  SetMembers(team, taken);
}

void SortMembersByEntry(player* team) {
  std::vector<player*> ms = MembersOf(team);
  // Members with equal ids keep their present order, because the sort is stable.
  std::stable_sort(ms.begin(), ms.end(), [](const player* a, const player* b) { return a->id < b->id; });
  SetMembers(team, ms);
}

// ---- the view ----

CTroopListView::CTroopListView(QWidget* parent) : CPaneView(PaneKind::TroopList, parent) {
  setObjectName("CTroopListView");
  model_ = new CTroopListModel(this);
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  bar_ = AddRosterBar(this, lay, 64449, false);
  tree_ = new QTreeView(this);
  tree_->setObjectName("troopTree");
  tree_->setModel(model_);
  tree_->setUniformRowHeights(true);
  tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tree_->setSelectionBehavior(QAbstractItemView::SelectRows);
  tree_->setSelectionMode(QAbstractItemView::SingleSelection);
  lay->addWidget(tree_);
  // A double click has no greyed button in front of it, so it tests for itself whether the roster
  // may be edited.
  connect(tree_, &QTreeView::doubleClicked, this, [this] {
    if (RosterEditable(Group(), Dm())) OnEdit();
  });
  connect(bar_.add, &QPushButton::clicked, this, &CTroopListView::OnAdd);
  connect(bar_.import, &QPushButton::clicked, this, &CTroopListView::OnImport);
  connect(bar_.remove, &QPushButton::clicked, this, &CTroopListView::OnDelete);
  connect(bar_.edit, &QPushButton::clicked, this, &CTroopListView::OnEdit);
  connect(bar_.computerDraw, &QPushButton::clicked, this, &CTroopListView::OnComputerNumbering);
  connect(bar_.levelSync, &QPushButton::clicked, this, &CTroopListView::OnLevelSync);
  connect(bar_.download, &QPushButton::clicked, this, &CTroopListView::OnDownloadEntries);
  connect(bar_.createMatch, &QPushButton::clicked, this, &CTroopListView::OnCreateMatch);
  connect(bar_.manualDraw, &QPushButton::clicked, this, [this] {
    CMainDataSever* dm = Dm();
    // The callback stores the teams after the hand numbering has changed them, then redraws the
    // tree with the new numbers.
    ShowHandNumberingMenu(this, dm, dm ? dm->TroopHead : nullptr, [this, dm] {
      for (player* t = dm->TroopHead; t; t = t->next) dm->SavePlay(t, 0);
      FillTree();
    });
  });
}

CTroopListView::~CTroopListView() = default;

void CTroopListView::OnInitialUpdate() {
  // A repeated call must not reset the column widths the user has since changed.
  if (initialised_) return;
  initialised_ = true;
  FillTree();
  for (int c = 0; c < kTroopListColumns; ++c) tree_->setColumnWidth(c, CTroopListModel::kWidths[c]);
  RefreshButtons();
}

void CTroopListView::expandTeams() {
  const fGroup* g = Group();
  // Refilling resets the model and collapses the tree, so team tournaments are opened again after
  // each fill.
  if (g && g->BpType == 5) tree_->expandAll();
}

void CTroopListView::FillTree() {
  CMainDataSever* dm = Dm();
  // The group goes in before the records, since Fill picks the captions by it.
  model_->SetGroup(Group());
  model_->Fill(dm ? dm->TroopHead : nullptr);
  expandTeams();
  UpdateStatusPanes();
}

// Works in three passes: what depends on the match having started, then the cut-off for a closed
// or locked group, then the buttons an open group allows. A later pass overrides an earlier one,
// so their order matters.
void CTroopListView::RefreshButtons() {
  const fGroup* g = Group();
  CMainDataSever* dm = Dm();
  const bool started = g && g->doneBout >= 0;
  bar_.computerDraw->setVisible(true);
  bar_.manualDraw->setVisible(!(g && g->BpType == 5));
  for (QPushButton* b : {bar_.remove, bar_.computerDraw, bar_.manualDraw}) b->setEnabled(!started);
  // One button both creates and clears the match, as OnCreateMatch does, so its text follows the
  // state.
  bar_.createMatch->setText(Q(pf::LoadStr(started ? 62568 : 62569)));
  // Greys the buttons set above as well, and returns before the lines below could enable them
  // again.
  if (!g || !dm || g->BoutExit || dm->Lock) {
    for (QPushButton* b : {bar_.add, bar_.import, bar_.download, bar_.edit, bar_.remove, bar_.computerDraw,
                           bar_.manualDraw, bar_.createMatch})
      b->setEnabled(false);
    bar_.levelSync->setEnabled(false);
    return;
  }
  // Once started, newcomers can still be added except in a team tournament (BpType 5).
  bar_.add->setEnabled(!started || g->BpType != 5);
  bar_.edit->setEnabled(true);
  bar_.createMatch->setEnabled(true);
  bar_.import->setEnabled(!started);
  bar_.download->setEnabled(!started);
  bar_.levelSync->setEnabled(true);
  // Computer numbering of teams needs the numbering engine; a team
  // tournament's button offers the member order instead.
  if (!started && g->BpType != 5) bar_.computerDraw->setEnabled(GetMatchEngines().HasComputerDraw());
}

// Each loaded string is itself the format and is given a single integer, so an edited resource
// must keep to one integer placeholder.
void CTroopListView::UpdateStatusPanes() {
  CMainDataSever* dm = Dm();
  CMainFrame* f = Frame();
  if (!dm || !f) return;
  f->SetStatusCounter(0, Q(pf::Format(pf::LoadStr(62560).c_str(), int(dm->PlayerSum))));
  f->SetStatusCounter(1, Q(pf::Format(pf::LoadStr(59145).c_str(), int(dm->TroopSum))));
  f->SetStatusCounter(2, Q(pf::Format(pf::LoadStr(62562).c_str(), int(dm->PlayerInSum))));
}

player* CTroopListView::Selected() const { return model_->Record(tree_->currentIndex()); }

// The team is expanded first so that a member's row is visible when it becomes current. A record
// that is not in the model leaves the selection as it is.
void CTroopListView::Select(const player* record) {
  const QModelIndex i = model_->IndexOf(record);
  if (!i.isValid()) return;
  if (i.parent().isValid()) tree_->expand(i.parent());
  tree_->setCurrentIndex(i);
}

// playEdit_, when set, takes the place of the dialog. Callers treat 1 as accepted and anything
// else as cancelled, and must have checked the data manager and group first. A team tournament
// passes 1 as the team kind, whatever ToopType holds.
int CTroopListView::runPlayEdit(player* p, int unitEditable, int unitTypedFreely) {
  if (playEdit_) return playEdit_(p, unitEditable, unitTypedFreely);
  CMainDataSever* dm = Dm();
  fGroup* g = Group();
  return DataViwe().ShowPlayEdit(p, dm->TroopHead, dm->PlayerHead, dm->LevelHead, dm->RatingHead,
                                 g->Match.eventType, dm->pSysParameter->type,
                                 g->BpType == 5 ? 1 : g->ToopType, g->BpType, unitEditable, unitTypedFreely, 1);
}

// Follows the same rule as runPlayEdit: 1 means accepted. orderChanged reports back whether the
// members were put in another order.
int CTroopListView::runRoopEdit(player* team, int numberEditable, int& orderChanged) {
  if (roopEdit_) return roopEdit_(team, numberEditable, orderChanged);
  return DataViwe().ShowRoopEdit(team, Group()->BpType, numberEditable, orderChanged);
}

void CTroopListView::OnAdd() {
  CMainDataSever* dm = Dm();
  fGroup* g = Group();
  if (!dm || !g) return;
  if (dm->pSysParameter->platform_id >= 1) {
    ui::MessageBox(pf::LoadStr(257));
    return;
  }
  // After the start the menu is skipped unless BpType is 0, so elsewhere a new entrant has to join
  // an existing team.
  if (g->doneBout >= 0 && g->BpType != 0) {
    OnAddMember();
    return;
  }
  QMenu menu(this);
  menu.setObjectName("addMenu");
  menu.addAction(Q(pf::LoadStr(70940)), this, &CTroopListView::OnAddTeam);
  menu.addAction(Q(pf::LoadStr(70941)), this, &CTroopListView::OnAddMember);
  menu.exec(QCursor::pos());
}

void CTroopListView::OnAddMember() {
  CMainDataSever* dm = Dm();
  fGroup* g = Group();
  if (!dm || !g) return;
  if (dm->pSysParameter->platform_id >= 1) {
    ui::MessageBox(pf::LoadStr(257));
    return;
  }
  // Before the match the dialog comes back after each stored member until it is cancelled. Unit,
  // remark and sex carry over from the last entry, which saves typing for a whole team.
  for (;;) {
    auto p = std::make_unique<player>();
    p->id = -1;
    p->iType = 0;
    // Proposes the next number: with 12 players, 13.
    p->number = dm->PlayerSum + 1;
    p->troop = unit_;
    p->bTroop = 1;
    p->Native = remark_;
    p->sex = sex_;
    p->TEL = " ";
    p->IRating = 0;
    p->K = 25.0f;
    p->RRating.clear();
    const bool started = g->doneBout >= 0;
    // Once the match exists a newcomer joins one of the teams there are.
    if (runPlayEdit(p.get(), 1, started ? 0 : 1) != 1) return;
    unit_ = p->troop;
    remark_ = p->Native;
    sex_ = p->sex;
    if (started) {
      // Sits out the shown round.
      auto* r = new Rival;
      r->Bout = dm->CurBout;
      r->Seat = -1;
      r->result = RESULT_OUT;
      // The same record goes into the chain and becomes the current one, so both refer to one
      // object.
      p->AppendRival(r);
      p->CurRival = r;
    }
    // Until the save succeeds the unique_ptr owns the entrant and frees it on the early return.
    // The plain pointer is kept because p is empty after the release.
    player* raw = p.get();
    if (!dm->SavePlay(raw, 0)) return;  // the data manager reported it
    p.release();                        // the player list owns it now
    AddMemberRow(raw);
    UpdateStatusPanes();
    if (started) return;
  }
}

// Expects an entrant that is stored but not yet in a member chain; a caller moving a member must
// unlink it first. AddRoop may leave the team null, and the team is then looked up by the
// entrant's unit name.
void CTroopListView::AddMemberRow(player* entrant) {
  CMainDataSever* dm = Dm();
  fGroup* g = Group();
  if (!dm || !g || !entrant) return;
  player* team = nullptr;
  dm->AddRoop(g->ToopType, entrant->troop, &dm->TroopHead, &dm->TroopTail, &team);
  if (!team)
    for (player* t = dm->TroopHead; t && !team; t = t->next)
      if (t->name == entrant->troop) team = t;
  if (!team) return;  // no row until the tree is filled again
  team->AppendMember(entrant);
  FillTree();
  Select(entrant);
}

void CTroopListView::OnImport() {
  CMainDataSever* dm = Dm();
  if (!dm || !Group() || !dm->pDateBise) return;
  if (dm->pSysParameter->platform_id >= 1) {
    ui::MessageBox(pf::LoadStr(257));
    return;
  }
  CRosterImportxd import;
  // A false result leaves the lists and the tree as they were.
  if (!import.StartDlx(dm, dm->pDateBise->FilePath, dm->pDateBise->GetConn())) return;
  // The records were written to the file: the lists are read again.
  dm->LoadPlayrs();
  FillTree();
  RefreshButtons();
}

void CTroopListView::OnDelete() {
  CMainDataSever* dm = Dm();
  const QModelIndex cur = tree_->currentIndex();
  player* p = model_->Record(cur);
  if (!dm || !p) return;
  if (model_->IsTeamRow(cur)) {
    // Copied before the loop, since each deletion alters the team's chain.
    const std::vector<player*> members = MembersOf(p);
    const std::string text =
        pf::Format(pf::LoadStr(62518).c_str(), p->number, p->name.c_str(), int(members.size()));
    if (ui::MessageBox(text, pf::LoadStr(62519), MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return;
    for (player* m : members)
      if (!dm->DelePlay(m, 1)) break;  // reported; what is left stays
    // The chain is read again, so the team goes only when nobody is left in it. If the second of
    // three members is refused, the first is gone and the team stays with two.
    if (MembersOf(p).empty()) dm->DelePlay(p, 1);
  } else {
    const std::string text = pf::Format(pf::LoadStr(62517).c_str(), p->name.c_str(), p->troop.c_str());
    if (ui::MessageBox(text, pf::LoadStr(62503), MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return;
    dm->DelePlay(p, 1);  // also takes it out of its team's member chain
  }
  FillTree();
}

void CTroopListView::OnEdit() {
  CMainDataSever* dm = Dm();
  fGroup* g = Group();
  const QModelIndex cur = tree_->currentIndex();
  player* p = model_->Record(cur);
  if (!dm || !g || !p) return;
  if (model_->IsTeamRow(cur)) {
    // The dialog writes straight into the record, so the old number and name are kept for
    // comparing, swapping and restoring.
    const int oldNumber = p->number;
    const std::string oldName = p->name;
    int orderChanged = 0;
    if (runRoopEdit(p, g->doneBout < 0 ? 1 : 0, orderChanged) != 1) return;
    // Numbers stay unique by swapping: if team 2 becomes 5, the team that was 5 becomes 2. A
    // number nobody holds is accepted within 1 to TroopSum; with 8 teams, 9 is turned back to the
    // old number.
    if (p->number != oldNumber) {
      player* other = nullptr;
      for (player* t = dm->TroopHead; t && !other; t = t->next)
        if (t != p && t->number == p->number) other = t;
      if (other) {
        other->number = oldNumber;
        dm->SavePlay(other, 0);
      } else if (p->number < 1 || p->number > dm->TroopSum) {
        // Only 1 to the team count are team numbers.
        p->number = oldNumber;
      }
    }
    // Members find their team by name, so two teams must not share one. On a clash the old name
    // returns before any member is touched, while a number swap made above stays.
    if (p->name != oldName) {
      for (player* t = dm->TroopHead; t; t = t->next)
        if (t != p && t->name == p->name) {
          p->name = oldName;
          dm->SavePlay(p, 0);
          FillTree();
          Select(p);
          ui::MessageBox(pf::LoadStr(62516));
          return;
        }
    }
    // Members store the team's name in troop, so a rename has to be written to each of them too.
    if (p->name != oldName || orderChanged)
      for (player* m : MembersOf(p)) {
        m->troop = p->name;
        dm->SavePlay(m, 0);
      }
    dm->SavePlay(p, 0);
    FillTree();
    Select(p);
    return;
  }
  player* team = model_->TeamOf(cur);
  const int oldNumber = p->number;
  const std::string oldUnit = p->troop;
  // A member changes team only before the match, and never in a team
  // tournament.
  if (runPlayEdit(p, g->BpType == 5 || g->doneBout >= 0 ? 0 : 1, 1) != 1) return;
  // Swaps as for teams, but a number that no other player holds is turned back to the old one, so
  // the set of numbers stays the same.
  if (p->number != oldNumber) {
    if (player* other = dm->FindPlayeNumber(p->number, p->id)) {
      other->number = oldNumber;
      dm->SavePlay(other, 0);
    } else {
      p->number = oldNumber;
    }
  }
  // The member leaves the old chain before AddMemberRow appends it to the new one; otherwise it
  // would stand in both teams. AddMemberRow also refills and selects, hence the return.
  if (p->troop != oldUnit) {
    if (team) Unlink(team, p);
    dm->SavePlay(p, 0);
    AddMemberRow(p);
    return;
  }
  dm->SavePlay(p, 0);
  FillTree();
  Select(p);
}

void CTroopListView::OnComputerNumbering() {
  CMainDataSever* dm = Dm();
  fGroup* g = Group();
  if (!dm || !g) return;
  // A team tournament orders members within their teams, which needs no numbering engine.
  if (g->BpType == 5) {
    QMenu menu(this);
    menu.setObjectName("memberDrawMenu");
    menu.addAction(Q(pf::LoadStr(70942)), this, [this] { OnMemberOrder(true); });
    menu.addAction(Q(pf::LoadStr(70943)), this, [this] { OnMemberOrder(false); });
    menu.exec(QCursor::pos());
    return;
  }
  std::vector<player*> order;
  int mode = 0;
  if (!GetMatchEngines().ComputerDrawTeams(dm->TroopHead, dm->CurBout, g->BpType, g->ToopType, dm->PlayerHead,
                                           order, mode))
    return;
  // The engine reports the chosen mode. Mode 2 builds pairs from the drawn players where teams are
  // pairs; in other cases the teams are stored as the engine left them.
  if (mode == 2 && (g->ToopType == 2 || g->BpType == 6)) {
    FormPairs(order);
  } else {
    for (player* t = dm->TroopHead; t; t = t->next) dm->SavePlay(t, 0);
  }
  FillTree();
  RefreshButtons();
}

void CTroopListView::FormPairs(const std::vector<player*>& order) {
  CMainDataSever* dm = Dm();
  if (!dm) return;
  // Existing team records are reused from the head of the list, new ones are made when they run
  // out, and surplus ones are deleted. Ten players make 5 pairs: with 3 teams 2 are created, with
  // 8 teams 3 are deleted.
  player* reuse = dm->TroopHead;
  bool created = false;
  // Takes neighbours in drawn order: 0 with 1, 2 with 3. The last player of an odd list is not
  // paired.
  for (size_t i = 0; i + 1 < order.size(); i += 2) {
    player* a = order[i];
    player* b = order[i + 1];
    const std::string name = a->name + "," + b->name;
    player* team = reuse;
    if (team) {
      // Moves on before the record is changed. Once it is null it stays null, so a team created
      // below is never picked up for reuse.
      reuse = reuse->next;
      team->ClearMembers();
      team->name = name;
      team->troop = "--";
      dm->SavePlay(team, 1);
    } else {
      team = new player;
      team->id = -1;
      team->Group = dm->CurGroupID;
      team->MYGUID = CDateBise::newGUID();
      team->number = ++dm->TroopSum;
      team->name = name;
      team->iType = 1;
      team->troop = "--";
      team->bTroop = 1;
      // The new team is linked and counted here by hand, unlike in OnAddTeam, where the first save
      // does both.
      LinkTail(dm->TroopHead, dm->TroopTail, team);
      dm->SavePlay(team, 1);
      created = true;
    }
    for (player* m : {a, b}) {
      // The pair's name must match the team's name exactly, because members are tied to their team
      // through it.
      m->troop = name;
      dm->SavePlay(m, 0);
      team->AppendMember(m);
    }
  }
  if (!created) {
    while (reuse) {
      // The next pointer is read first, as the record may be gone after the deletion.
      player* next = reuse->next;
      dm->DelePlay(reuse, 1);
      reuse = next;
    }
  }
}

// Collects the team in the wizard, builds its record, then stores team and members as one unit.
// Nothing is created if the wizard is cancelled.
void CTroopListView::OnAddTeam() {
  CMainDataSever* dm = Dm();
  fGroup* g = Group();
  if (!dm || !g) return;
  WizardTeam wizard;
  if (teamWizard_) {
    player values;
    if (teamWizard_(values, wizard.ranking, wizard.members) != 1) return;
    wizard.number = values.number;
    wizard.name = values.name;
    wizard.troop = values.troop;
    wizard.sumwarning = values.sumwarning;
    wizard.bSeeds = values.bSeeds;
  } else if (!RunTeamWizard(dm, g, this, wizard)) {
    return;
  }
  const bool started = g->doneBout >= 0;
  // A match in progress gives a newcomer a sitting-out record of the round.
  auto sittingOut = [&](player* p) {
    if (!started) return;
    auto* x = new Rival;
    x->Bout = dm->CurBout;
    x->Seat = 0;
    x->result = 5;
    p->AppendRival(x);
    p->CurRival = x;
  };
  player* team = NewTeamRecord(dm, wizard);
  // Must come before the save, and the same step is handed to StoreTeamMembers for the members.
  sittingOut(team);
  // The team and its members go in one transaction: a member the file
  // refuses leaves none of them stored.
  std::optional<CDbWriteGroup> one;
  if (dm->pDateBise) one.emplace(*dm->pDateBise);
  // A new record's first save puts it in its list and counts it.
  if (!dm->SavePlay(team, 0)) {
    // A refused team never got into the list, so it is freed here together with the wizard's
    // members, which no list owns yet.
    delete team;
    player* noTail = nullptr;
    FreeChain(wizard.members, noTail);
    return;
  }
  bool ok = StoreTeamMembers(dm, team, wizard.members, sittingOut);
  // The commit is not tried once a member has failed. Without a database there is no group to
  // commit and the stored members alone decide.
  ok = ok && (!one || one->Commit() == 1);
  if (!ok) {
    // The write group must end before the reload, or the lists could be read with rows that are
    // about to be dropped.
    one.reset();
    // Refused (and said): the roster shows the teams the file still holds.
    dm->LoadPlayrs();
    FillTree();
    UpdateStatusPanes();
    return;
  }
  FillTree();
  Select(team);
  UpdateStatusPanes();
}

void CTroopListView::OnDownloadEntries() {
  CMainDataSever* dm = Dm();
  if (!dm || !Group()) return;
  // The callback gives a downloaded entrant its row and its place in a team.
  RunEntryDownload(dm, true, this, [this](player* p) { AddMemberRow(p); });
  // Overwritten members changed in place: every row is written again.
  FillTree();
}

void CTroopListView::OnLevelSync() {
  CMainDataSever* dm = Dm();
  if (!dm || !Group()) return;
  RunLevelSync(dm, true, this);
  FillTree();
}

void CTroopListView::OnMemberOrder(bool random) {
  CMainDataSever* dm = Dm();
  if (!dm) return;
  std::vector<std::string> parts;
  SplitBySemicolon(pf::LoadStr(random ? 275 : 276), parts);
  // Makes sure there is both a text and a title, even if the string holds just one part.
  parts.resize(2);
  if (ui::MessageBox(parts[0], parts[1], MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  // The count runs on across teams: with teams of 4 and 3 the members get 1 to 4 and 5 to 7. The
  // chain is read after the reordering, so the numbers follow the new order.
  int number = 0;
  for (player* t = dm->TroopHead; t; t = t->next) {
    if (random)
      ShuffleMembers(t, random_ ? random_ : std::function<int(int)>(pf::RandomInt));
    else
      SortMembersByEntry(t);
    for (player* m : MembersOf(t)) {
      m->number = ++number;
      dm->SavePlay(m, 0);
    }
  }
  FillTree();
}

void CTroopListView::OnCreateMatch() {
  CMainDataSever* dm = Dm();
  fGroup* g = Group();
  if (!dm || !g) return;
  CMatchCreator creator(*dm, *g, GetMatchEngines());
  // With a match present the button clears it, and the tree is refilled only if that was done.
  if (g->doneBout >= 0) {
    if (creator.Clear()) FillTree();
    RefreshButtons();
    return;
  }
  // The creator's callbacks have to be in place before CreateTeam runs. They may refer to this
  // view and the local pointers because the creator lives no longer than this call.
  creator.runSheet = [this, dm, g](CreateGameChoice& c, int n, int bp, int tow, bool team) {
    return RunCreateGameSheet(c, n, bp, tow, team, this, dm, g);
  };
  creator.runHowell = [this](int& dealing, int& boardsIndex) {
    return CCreatePkGameSele::Run(dealing, boardsIndex, this);
  };
  creator.selectTeam = [this](player* t) { Select(t); };
  if (CMainFrame* f = Frame()) creator.service = &f->Service();
  creator.created = [this](int bpType) {
    if (CMainFrame* f = Frame()) f->OnMatchCreated(bpType);
  };
  creator.CreateTeam();
  FillTree();
  RefreshButtons();
}

// The place to go on from is kept as a team row and a member row, where member -1 stands for the
// team's own row. A hit on team 2 stores (2, 0), one on its member row 3 stores (2, 4). Only
// columns 0 to 5 are searched.
bool CTroopListView::FindNext(const std::string& text, bool wholeWord, bool matchCase) {
  const fGroup* g = Group();
  auto matches = [&](const player* p, const player* team, int pos) {
    for (int c = 0; c < 6; ++c)
      if (FindCellMatches(CTroopListModel::CellText(p, team, pos, c, g), text, wholeWord, matchCase)) return true;
    return false;
  };
  if (findTeam_ < 0) {
    // At first from the selected row, or the first team.
    const QModelIndex cur = tree_->currentIndex();
    findTeam_ = 0;
    findMember_ = -1;
    if (cur.isValid()) {
      findTeam_ = cur.parent().isValid() ? cur.parent().row() : cur.row();
      findMember_ = cur.parent().isValid() ? cur.row() : -1;
    }
  }
  for (int t = findTeam_; t < model_->TeamCount(); ++t) {
    player* team = model_->Team(t);
    // The stored member row applies to the first team alone; later teams start at their own row.
    // If it already equals the member count, the loop ends at once and the next team follows.
    for (int m = t == findTeam_ ? findMember_ : -1; m < model_->MemberCount(t); ++m) {
      if (m < 0) {
        if (!matches(team, nullptr, 0)) continue;
        Select(team);
        findTeam_ = t;
        findMember_ = 0;
        return true;
      }
      player* member = model_->Member(t, m);
      if (!matches(member, team, m + 1)) continue;
      Select(member);
      findTeam_ = t;
      findMember_ = m + 1;
      return true;
    }
  }
  tree_->setFocus();
  // After a miss the next search starts at the first team, not at the selected row.
  findTeam_ = 0;
  findMember_ = -1;
  return false;
}

void CTroopListView::OnFindInView() {
  CPaneView::OnFindInView();
  // A dialog that is already open is brought to the front instead of opening a second one.
  if (findDialog_) {
    findDialog_->raise();
    return;
  }
  findDialog_ = new CFindDialog(
      [this](const std::string& text, bool wholeWord, bool matchCase) { return FindNext(text, wholeWord, matchCase); },
      this);
  findDialog_->setAttribute(Qt::WA_DeleteOnClose);
  findDialog_->show();
}

void CTroopListView::OnRefreshView(int lParam) {
  CPaneView::OnRefreshView(lParam);
  // With lParam 1 just the buttons are updated, which keeps the selection and the opened teams.
  if (lParam != 1) FillTree();
  RefreshButtons();
}

void CTroopListView::OnReloadView() {
  CPaneView::OnReloadView();
  // Empties the model so that no row points at records about to be replaced. The rows return with
  // the next FillTree.
  model_->SetGroup(nullptr);
  model_->Fill(nullptr);
}

// Has to be called before a pane of this kind is asked for.
void RegisterTroopListView() {
  RegisterPaneFactory(PaneKind::TroopList,
                      [](QWidget* parent) -> CPaneView* { return new CTroopListView(parent); });
}
