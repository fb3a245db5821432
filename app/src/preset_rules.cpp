/*
 * Holds the rules for pairing one round as a tree in memory and carries them between table
 * DefineArr and the pairer. Load and AddWithdrawn fill the tree, Add and DeleteSelected edit it on
 * the user's word, and Save stores it and passes the rules on. Load must run before AddWithdrawn,
 * which strikes out the loaded rules of entrants who leave. Nodes stay sorted by kind and a node
 * left without rules is removed, so the selection, a pair of plain indices, is set anew whenever
 * the tree changes.
 */
#include "preset_rules.h"

#include <algorithm>

#include "datastore/DateBise.h"
#include "helpers.h"
#include "matchedit/MainDataSever.h"
#include "platform/format.h"
#include "platform/strings.h"
#include "platform/ui.h"
#include "round_strings.h"

namespace {

constexpr int kUnranked = 32767;

// A null entrant matches nothing, so two rules that both lack a second entrant do not meet through
// it.
bool Names(const Prefabricate& r, const player* p) { return p && (r.pFirst == p || r.pSecond == p); }

bool SamePair(const Prefabricate& a, const Prefabricate& b) {
  return (a.pFirst == b.pFirst && a.pSecond == b.pSecond) || (a.pFirst == b.pSecond && a.pSecond == b.pFirst);
}

// Whether a rule of another kind stands against the new one.
bool Conflicts(const Prefabricate& have, const Prefabricate& add) {
  switch (add.type) {
    case Prefabricate::Forced:
    case Prefabricate::Forbidden:
      // Kinds run from 1, with forced and forbidden as 1 and 2, so a sum of 3 means one of each,
      // whichever came first.
      if (have.type + add.type == 3) return SamePair(have, add);  // forced against forbidden
      return have.type == Prefabricate::PreferredBye && (have.pFirst == add.pFirst || have.pFirst == add.pSecond);
    case Prefabricate::PreferredBye:
      // A forbidden pairing can stand beside a bye, since the entrant with the bye meets nobody.
      return have.type == Prefabricate::Forced && Names(have, add.pFirst);
    case Prefabricate::Withdrawn:
      if (have.type == Prefabricate::Forced || have.type == Prefabricate::Forbidden) return Names(have, add.pFirst);
      return have.type == Prefabricate::PreferredBye && have.pFirst == add.pFirst;
    default:
      return false;
  }
}

// Whether a rule of the same kind repeats the new one.
bool Repeats(const Prefabricate& have, const Prefabricate& add) {
  switch (add.type) {
    // An entrant can be forced into one pairing only, so sharing either name is enough: A-C
    // repeats A-B.
    case Prefabricate::Forced: return Names(have, add.pFirst) || Names(have, add.pSecond);
    case Prefabricate::Forbidden: return SamePair(have, add);
    // There is one preferred bye, so an existing one is a repeat whoever it names.
    case Prefabricate::PreferredBye: return true;
    default: return false;
  }
}

}  // namespace

CPresetRules::CPresetRules(CMainDataSever* dm, fGroup* group, player* list, bool newRound)
    : dm_(dm), group_(group), list_(list), newRound_(newRound) {}

CPresetRules::~CPresetRules() = default;

// With CurBout 4 this gives 5 for a new round and 4 for a repeated pairing. Load reads CurBout but
// Save writes this round, so preparing a new round leaves the stored rules of the current one as
// they were.
int CPresetRules::PairedRound() const {
  const int cur = dm_ ? dm_->CurBout : 0;
  return newRound_ ? cur + 1 : cur;
}

int CPresetRules::RuleCount() const {
  int n = 0;
  for (const Node& node : nodes_) n += static_cast<int>(node.rules.size());
  return n;
}

const PresetRule* CPresetRules::SelectedRule() const {
  // Select stores indices unchecked, so both are tested here; rule -1, a whole node, gives null.
  if (sel_.node < 0 || sel_.node >= int(nodes_.size()) || sel_.rule < 0) return nullptr;
  const Node& n = nodes_[sel_.node];
  return sel_.rule < int(n.rules.size()) ? n.rules[sel_.rule].get() : nullptr;
}

std::string CPresetRules::KindTitle(int kind) {
  const std::vector<std::string> titles = StringItems(IDS_PRESET_KINDS);
  return kind >= 1 && kind <= int(titles.size()) ? titles[kind - 1] : std::string();
}

std::string CPresetRules::Text(const PresetRule& r) {
  const player* a = r.pFirst;
  const player* b = r.pSecond;
  if (!a) return {};
  switch (r.type) {
    case Prefabricate::Forced:
    case Prefabricate::Forbidden:
      if (!b) return {};
      return pf::Format(pf::LoadStr(r.type == Prefabricate::Forced ? IDS_PRESET_FORCED : IDS_PRESET_FORBIDDEN).c_str(),
                        a->name.c_str(), a->number, b->name.c_str(), b->number);
    case Prefabricate::PreferredBye:
      return pf::Format(pf::LoadStr(IDS_PRESET_BYE).c_str(), a->name.c_str(), a->number);
    case Prefabricate::Withdrawn:
      if (a->bCompos)
        return pf::Format(pf::LoadStr(IDS_PRESET_OUT_UNRANKED).c_str(), a->name.c_str(), a->number,
                          double(a->integral));
      return pf::Format(pf::LoadStr(IDS_PRESET_OUT).c_str(), a->name.c_str(), a->number, double(a->integral),
                        a->compositor);
    default:
      return {};
  }
}

int CPresetRules::nodeOf(int kind) const {
  for (size_t i = 0; i < nodes_.size(); ++i)
    if (nodes_[i].kind == kind) return static_cast<int>(i);
  return -1;
}

// The rule is taken by value, so a refused one is freed on return and the caller has nothing left
// to retry with.
bool CPresetRules::Insert(std::unique_ptr<PresetRule> r) {
  if (!r || r->type < 1 || r->type > 4 || !r->pFirst) return false;
  if ((r->type == Prefabricate::Forced || r->type == Prefabricate::Forbidden) && !r->pSecond) return false;
  int n = nodeOf(r->type);
  if (n < 0) {
    // Group nodes keep the order of the kinds, whichever came first.
    auto at = std::find_if(nodes_.begin(), nodes_.end(), [&](const Node& x) { return x.kind > r->type; });
    Node node;
    node.kind = r->type;
    // The insertion invalidates `at`, so the index comes from the returned iterator. With nodes of
    // kinds 1 and 4, a new kind 2 lands at index 1 and kind 4 moves to 2.
    const auto made = nodes_.insert(at, std::move(node));
    n = static_cast<int>(made - nodes_.begin());
  }
  nodes_[n].rules.push_back(std::move(r));
  sel_ = {n, static_cast<int>(nodes_[n].rules.size()) - 1};
  return true;
}

// Other kinds are checked before the rule's own, so the user is never asked about a replacement
// that a conflict would then refuse.
CPresetRules::AddResult CPresetRules::Add(std::unique_ptr<PresetRule> r) {
  if (!r || r->type < 1 || r->type > 4 || !r->pFirst) return AddResult::Refused;
  const std::string text = Text(*r);
  for (size_t i = 0; i < nodes_.size(); ++i) {
    if (nodes_[i].kind == r->type) continue;
    for (size_t k = 0; k < nodes_[i].rules.size(); ++k) {
      const PresetRule& have = *nodes_[i].rules[k];
      if (!Conflicts(have, *r)) continue;
      ui::MessageBox(pf::Format(pf::LoadStr(IDS_PRESET_OVERLAP).c_str(), Text(have).c_str(), text.c_str()),
                     pf::LoadStr(IDS_PRESET_OVERLAP_CAPTION), MB_OK | MB_ICONERROR);
      // Selects the rule that stands in the way, so that the user can find or delete it.
      sel_ = {static_cast<int>(i), static_cast<int>(k)};
      return AddResult::Refused;
    }
  }
  const int n = nodeOf(r->type);
  if (n >= 0) {
    std::vector<int> matches;
    for (size_t k = 0; k < nodes_[n].rules.size(); ++k)
      if (Repeats(*nodes_[n].rules[k], *r)) matches.push_back(static_cast<int>(k));
    // A single repeat can be swapped in place, which keeps its position in the tree. The
    // assignment frees the old rule, so pointers to it from SelectedRule end here.
    if (matches.size() == 1) {
      auto& slot = nodes_[n].rules[matches[0]];
      const int answer =
          ui::MessageBox(pf::Format(pf::LoadStr(IDS_PRESET_REPLACE).c_str(), Text(*slot).c_str(), text.c_str()),
                         pf::LoadStr(IDS_PRESET_REPEAT_CAPTION), MB_YESNO | MB_ICONQUESTION);
      if (answer != IDYES) return AddResult::Declined;
      slot = std::move(r);
      sel_ = {n, matches[0]};
      return AddResult::Replaced;
    }
    // With A-B and C-D forced, a new A-C repeats both. Replacing one would leave the other in
    // force, so the rule is refused.
    if (matches.size() > 1) {
      std::string have;
      for (size_t k = 0; k < matches.size(); ++k) {
        if (k) have += "\n";
        have += Text(*nodes_[n].rules[matches[k]]);
      }
      ui::MessageBox(pf::Format(pf::LoadStr(IDS_PRESET_OVERLAP).c_str(), have.c_str(), text.c_str()),
                     pf::LoadStr(IDS_PRESET_OVERLAP_REPEAT_CAPTION), MB_OK | MB_ICONERROR);
      return AddResult::Refused;
    }
  }
  // Insert can still refuse here: it also demands a second entrant for pairings, which the check
  // at the top does not.
  return Insert(std::move(r)) ? AddResult::Inserted : AddResult::Refused;
}

void CPresetRules::DeleteSelected() {
  if (sel_.node < 0 || sel_.node >= int(nodes_.size())) {
    ui::MessageBox(pf::LoadStr(IDS_PRESET_NOTHING_SELECTED));
    return;
  }
  Node& node = nodes_[sel_.node];
  const std::string caption = pf::LoadStr(IDS_PRESET_DELETE_CAPTION);
  if (sel_.rule < 0) {
    if (ui::MessageBox(pf::Format(pf::LoadStr(IDS_PRESET_DELETE_ALL).c_str(), KindTitle(node.kind).c_str()), caption,
                       MB_YESNO | MB_ICONQUESTION) != IDYES)
      return;
    nodes_.erase(nodes_.begin() + sel_.node);
    sel_ = {};
    return;
  }
  // An index past the end, possible through Select, deletes nothing and asks nothing.
  if (sel_.rule >= int(node.rules.size())) return;
  if (ui::MessageBox(pf::Format(pf::LoadStr(IDS_PRESET_DELETE_ONE).c_str(), Text(*node.rules[sel_.rule]).c_str()),
                     caption, MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  node.rules.erase(node.rules.begin() + sel_.rule);
  // Erasing the node ends the reference `node`, so it must not be used after this.
  if (node.rules.empty()) nodes_.erase(nodes_.begin() + sel_.node);
  sel_ = {};
}

player* CPresetRules::byNumber(int number) const {
  // Save writes 0 where a rule has no second entrant, so 0 means nobody and is not searched for.
  if (number == 0) return nullptr;
  for (player* p = list_; p; p = p->next)
    if (p->number == number) return p;
  return nullptr;
}

// Creates the table on first need, so a competition file without it can still be loaded from and
// saved to.
bool CPresetRules::ensureTable() {
  CDateBise* db = dm_ ? dm_->pDateBise : nullptr;
  if (!db) return false;
  if (db->FindFromName("DefineArr")) return true;
  return db->ExecuteSql(
             "Create TABLE DefineArr([id]  AUTOINCREMENT,[Group] INTEGER not null default 0,[Bout] BYTE,"
             "[play_id] INTEGER not null default 0,[Play_Dsid] INTEGER not null default 0,[state] BYTE not null "
             "default 0,[SeatH] BIT not null default true,[CompH] BIT not null default true,primary key (id));") != 0;
}

// Adds to what the tree already holds, so a second call without Discard would double the rules.
bool CPresetRules::Load() {
  if (!group_ || !ensureTable()) return false;
  DbRecordset rs;
  if (!dm_->pDateBise->ExctSql("SELECT * FROM [DefineArr] WHERE(([Group]=?) AND ([Bout]=?) AND ([state]<>0)) ORDER BY [id]",
                               {group_->id, int(dm_->CurBout)}, rs))
    return false;
  for (bool more = rs.MoveFirst(); more && !rs.IsEOF(); more = rs.MoveNext()) {
    auto r = std::make_unique<PresetRule>();
    r->pFirst = byNumber(rs.GetInt("play_id"));
    // The row's entrant is not in this list, so the rule has nobody to apply to and is passed
    // over.
    if (!r->pFirst) continue;
    r->pSecond = byNumber(rs.GetInt("Play_Dsid"));
    r->type = rs.GetInt("state");
    r->bSeatH = rs.GetInt("SeatH") != 0 ? 1 : 0;
    // Insert also drops a stored pairing whose second entrant was not found.
    Insert(std::move(r));
  }
  return true;
}

void CPresetRules::dropRulesOf(const player* p) {
  for (size_t i = 0; i < nodes_.size();) {
    Node& node = nodes_[i];
    // Withdrawn rules stay, as they are what the entrant's other rules give way to.
    if (node.kind != Prefabricate::Withdrawn)
      node.rules.erase(std::remove_if(node.rules.begin(), node.rules.end(),
                                      [&](const std::unique_ptr<PresetRule>& r) { return Names(*r, p); }),
                       node.rules.end());
    // After an erase the next node slides into index i, so i moves on only when the node stays.
    if (node.rules.empty()) nodes_.erase(nodes_.begin() + i);
    else ++i;
  }
  sel_ = {};
}

// Call once per filled tree: withdrawn rules already present are not looked for, so a second call
// would list the same entrants again.
void CPresetRules::AddWithdrawn() {
  for (player* p = list_; p; p = p->next) {
    const Rival* x = p->CurRival;
    const bool out = x && (x->result == RESULT_OUT || x->result == RESULT_WITHDRAWN);
    // A recorded result of out or withdrawn counts in both modes, while the exit rules are weighed
    // only for a new round.
    if (!out && !(newRound_ && MeetsExitRules(p))) continue;
    dropRulesOf(p);
    auto r = std::make_unique<PresetRule>();
    r->pFirst = p;
    r->type = Prefabricate::Withdrawn;
    Insert(std::move(r));
  }
}

// Worked out once and kept for the object's life, so later changes to ranks or results are not
// seen. The highest rank is the largest number, that is the last place.
int CPresetRules::HighestRank() {
  if (!highestKnown_) {
    highestKnown_ = true;
    highest_ = -1;
    for (player* p = list_; p; p = p->next)
      if (p->compositor != kUnranked && !(p->CurRival && p->CurRival->result == RESULT_OUT))
        highest_ = std::max(highest_, p->compositor);
  }
  return highest_;
}

bool CPresetRules::MeetsExitRules(const player* p) {
  const fGroup* g = group_;
  if (!g || !p || !g->AutoExit || g->BpType != 0) return false;
  // The round being prepared: with CurBout 3, n is 4, and a rule that starts at round 4 already
  // applies.
  const int n = (dm_ ? dm_->CurBout : 0) + 1;
  const Rival* x = p->CurRival;
  const bool forfeit = x && x->result == RESULT_FORFEITED;
  // The current forfeit is added to the run. With a limit of 2, a ForfeitRun of 1 and a forfeit
  // now, 1 + 1 reaches it.
  if (forfeit && g->AuExforfei > 0 && p->ForfeitRun + 1 >= g->AuExforfei) return true;
  // The total needs no forfeit in this round; a sum already at the limit is enough.
  if (g->Match.AuExforfei > 0 && p->ForfeitSum + (forfeit ? 1 : 0) >= g->Match.AuExforfei) return true;
  if (g->AuExBout > 0 && n >= g->AuExBout) {
    const float s = x ? x->integral + x->score : 0.0f;
    // The two bounds may be entered in either order.
    const float lo = std::min(g->AuExBoutScore, g->Match.AuExBoutScore);
    const float hi = std::max(g->AuExBoutScore, g->Match.AuExBoutScore);
    bool leave = false;
    switch (g->AuExBoutTerm) {
      case 0: leave = s == g->AuExBoutScore; break;
      case 1: leave = s >= g->AuExBoutScore; break;
      case 2: leave = s <= g->AuExBoutScore; break;
      // With bounds 2 and 5, scores of 1.5 and 5.5 leave while 2 and 5 stay. Equal bounds make
      // every other score leave.
      case 3: leave = lo == hi ? s != lo : (s < lo || s > hi); break;
      default: break;
    }
    if (leave) return true;
  }
  const int P = g->AuExMcBoutScore;
  // A P of 0 switches the rank rule off even when its starting round is set.
  if (g->AuExMcBout > 0 && n >= g->AuExMcBout && P != 0) {
    const int rank = p->compositor;
    const int lo = std::min(P, g->Match.AuExMcBoutScore);
    const int hi = std::max(P, g->Match.AuExMcBoutScore);
    switch (g->AuExMcBoutTerm) {
      // The last P places leave: with highest rank 40 and P 5, ranks from 40 - 5 + 1 = 36 on. The
      // unranked value would pass this comparison too, hence the first test.
      case 0: return rank != kUnranked && rank >= HighestRank() - P + 1;
      case 1: return rank <= P;
      case 2: return lo == hi ? rank != lo : (rank < lo || rank > hi);
      default: break;
    }
  }
  return false;
}

bool CPresetRules::Save(PresetList& out) {
  CDateBise* db = dm_ ? dm_->pDateBise : nullptr;
  if (!db || !group_ || !ensureTable()) return false;
  const int round = PairedRound();
  std::vector<int> rows;
  {
    DbRecordset rs;
    // Rows with state 0 are fetched as well, so that they can be used again. The block closes the
    // recordset before the writing starts.
    if (!db->ExctSql("SELECT [id] FROM [DefineArr] WHERE(([Group]=?) AND ([Bout]=?) ) ORDER BY [id]", {group_->id, round},
                     rs))
      return false;
    for (bool more = rs.MoveFirst(); more && !rs.IsEOF(); more = rs.MoveNext()) rows.push_back(rs.GetInt("id"));
  }
  // The rows of the round change together or not at all.
  CDbTransaction tx(*db);
  bool ok = tx.Active();
  size_t next = 0;
  for (const Node& node : nodes_) {
    for (const auto& r : node.rules) {
      // Leaves only the inner loop, but `ok` stays false, so the remaining nodes write nothing
      // either.
      if (!ok) break;
      // Not stored, because AddWithdrawn derives these afresh from results and exit rules.
      if (r->type == Prefabricate::Withdrawn) continue;
      const int second = r->pSecond ? r->pSecond->number : 0;
      const int seat = r->bSeatH ? -1 : 0;
      // Existing rows are overwritten before new ones are added. With 3 rows, 5 rules give 3
      // updates and 2 inserts, while 2 rules give 2 updates and the third row gets state 0 below.
      if (next < rows.size()) {
        if (r->pSecond)
          ok = db->ExecuteSql("UPDATE [DefineArr] SET [play_id]=?,[Play_Dsid]=?,[state]=?,[SeatH]=? WHERE id=?",
                              {r->pFirst->number, second, r->type, seat, rows[next]}) != 0;
        else
          ok = db->ExecuteSql("UPDATE [DefineArr] SET [play_id]=?,[state]=?,[SeatH]=? WHERE id=?",
                              {r->pFirst->number, r->type, seat, rows[next]}) != 0;
        ++next;
      } else {
        ok = db->ExecuteSql("INSERT INTO [DefineArr]([Group],[Bout],[play_id],[Play_Dsid],[state],[SeatH]) "
                            "VALUES(?,?,?,?,?,?)",
                            {group_->id, round, r->pFirst->number, second, r->type, seat}) != 0;
      }
    }
  }
  for (; ok && next < rows.size(); ++next)
    ok = db->ExecuteSql("UPDATE [DefineArr] SET [state]=0 WHERE id=?", {rows[next]}) != 0;
  // The tree is emptied only past this point, so after a failure the caller can still show the
  // rules or save again.
  if (!ok || !tx.Commit()) return false;

  out.Clear();
  for (Node& node : nodes_)
    for (auto& r : node.rules) {
      // The raw pointer is taken before the move; the move leaves the rule at its address, so the
      // list entry stays valid while `owned` keeps it. Withdrawn rules are handed over too.
      out.list.AddTail(r.get());
      out.owned.push_back(std::move(r));
    }
  nodes_.clear();
  sel_ = {};
  return true;
}

// Pointers obtained through SelectedRule or Nodes are dead after this.
void CPresetRules::Discard() {
  nodes_.clear();
  sel_ = {};
}
