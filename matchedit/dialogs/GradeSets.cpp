/*
 * Keeps an editable copy of a group's grade bands, sorted into sets by name, and writes it back in
 * one transaction. The constructor clones the caller's list; edits act on the clones and are noted
 * in changed, and a deletion only marks its item. Callers address a band by its row among the
 * unmarked items of the current set, which Shown and BandAt translate into an item. A band stores
 * only its end bound, so its start comes from the band before it or, for the first one by points,
 * from the set's begin. Apply updates the database first, then the clones and the caller's list.
 */
#include "GradeSets.h"

#include <algorithm>

#include "datastore/DateBise.h"
#include "platform/format.h"
#include "platform/strings.h"

std::string GradeBandTitle(const stuctGrade& g) {
  if (g.increment == 0) return g.title;
  // The minus sign comes with the number, so only a positive step needs a sign added: 2 gives "+2"
  // and -1 gives "-1" after string 244.
  return pf::Format("%s%s%d", pf::LoadStr(244).c_str(), g.increment > 0 ? "+" : "", g.increment);
}

// The shown start is one unit past the end of the band before. With ends 80 and 60 the second band
// reads "79.99~60" by points and "(79~60)%" by win rate; by placing, ends 3 and 8 give "4~8".
// begin matters only for the first band by points.
std::string GradeBandRange(int type, const stuctGrade& g, const stuctGrade* before, float begin) {
  const double bound = g.compositor;
  switch (type) {
    case CGradeSets::kByPoints:
      return before ? pf::Format("%g~%g", before->compositor - 0.01, bound)
                    : pf::Format("%g~%g", static_cast<double>(begin), bound);
    case CGradeSets::kByWinRate:
      return before ? pf::Format("(%g~%g)%%", before->compositor - 1.0, bound)
                    : pf::Format("(100~%g)%%", bound);
    default:
      return before ? pf::Format("%g~%g", before->compositor + 1.0, bound)
                    : pf::Format("1~%g", bound);
  }
}

CGradeSets::CGradeSets(stuctGrade* head, fGroup* group, const std::vector<std::string>* setNames)
    : group_(group) {
  type = group ? group->Match.GradeType : 0;
  const float gradeBegin = group ? group->Match.GradeBegin : 0;
  std::vector<std::unique_ptr<stuctGrade>> all;
  for (stuctGrade* g = head; g; g = g->next) {
    auto copy = std::make_unique<stuctGrade>(*g);
    // The cloned links still point into the caller's list, so they are cleared.
    copy->prev = copy->next = nullptr;
    all.push_back(std::move(copy));
  }
  std::vector<std::string> names;
  if (setNames && !setNames->empty()) names = *setNames;
  else names.push_back(std::string());
  const bool named = setNames && !setNames->empty();
  for (const std::string& name : names) {
    Programme p;
    p.name = name;
    // A band moves into the first set whose name matches and leaves a null pointer behind, so no
    // later set can take it again.
    for (auto& b : all)
      if (b && b->ifbjb == name) p.items.push_back(Item{std::move(b), false});
    p.begin = (!named || !p.items.empty()) ? gradeBegin : 0;
    sets.push_back(std::move(p));
  }
  // Bands that match no set are never shown; they are held here so that Apply can delete their
  // rows.
  for (auto& b : all)
    if (b) hidden_.push_back(std::move(b));
}

std::vector<int> CGradeSets::Shown() const {
  std::vector<int> out;
  if (current < 0 || current >= static_cast<int>(sets.size())) return out;
  const auto& items = sets[current].items;
  // The result maps rows to items: with the second of three items deleted it is {0, 2}, so row 1
  // means item 2.
  for (size_t i = 0; i < items.size(); ++i)
    if (!items[i].deleted) out.push_back(static_cast<int>(i));
  return out;
}

stuctGrade* CGradeSets::BandAt(int row) {
  const auto shown = Shown();
  if (row < 0 || row >= static_cast<int>(shown.size())) return nullptr;
  return Current().items[shown[row]].band.get();
}

stuctGrade* CGradeSets::BandBefore(int row) { return row > 0 ? BandAt(row - 1) : nullptr; }

std::string CGradeSets::CellText(int row, int col) {
  stuctGrade* g = BandAt(row);
  if (!g) return std::string();
  switch (col) {
    case 0: return pf::Format("%d", g->Ordinal);
    case 1: return GradeBandTitle(*g);
    default: return GradeBandRange(type, *g, BandBefore(row), Current().begin);
  }
}

bool CGradeSets::AnyBands() const {
  for (const auto& p : sets)
    for (const auto& it : p.items)
      if (!it.deleted) return true;
  return false;
}

void CGradeSets::SetType(int t) {
  // The items are marked rather than erased because Apply still needs their ids to delete the
  // rows.
  for (auto& p : sets)
    for (auto& it : p.items) it.deleted = true;
  type = t;
  changed = true;
}

CGradeSets::Limits CGradeSets::AddLimits() {
  Limits l;
  const auto shown = Shown();
  stuctGrade* last = shown.empty() ? nullptr : BandAt(static_cast<int>(shown.size()) - 1);
  // A new band goes on where the last shown one ends. Placings count upwards, so after 8 the next
  // starts at 9; points and win rates count down, so after 60 points the next starts at 59.99,
  // which is also the highest value allowed.
  if (last) {
    const float b = last->compositor;
    if (type == kByPlacing) l = {b + 1, 500, b + 1, 200};
    else if (type == kByPoints) l = {0, b - 0.01f, b - 0.01f, 0};
    else l = {0, b - 1, b - 1, 0};
  } else {
    if (type == kByPlacing) l = {1, 500, 1, 200};
    else if (type == kByPoints) l = {0, 100, 20, 0};
    else l = {0, 100, 100, 0};
  }
  return l;
}

CGradeSets::Limits CGradeSets::ChangeLimits(int row) {
  Limits l;
  stuctGrade* before = BandBefore(row);
  stuctGrade* band = BandAt(row);
  if (before) {
    const float b = before->compositor;
    if (type == kByPlacing) l = {b + 1, 200, b + 1, 0};
    else if (type == kByPoints) l = {0, b - 0.01f, b - 0.01f, 0};
    else l = {0, b - 1, b - 1, 0};
  } else {
    if (type == kByPlacing) l = {1, 200, 1, 0};
    else if (type == kByPoints) l = {0, 200, Current().begin, 0};
    else l = {0, 100, 100, 0};
  }
  // The end offered is the band's own bound, in place of the 0 set above.
  l.end = band ? band->compositor : 0;
  return l;
}

void CGradeSets::Add(const std::string& title, short increment, float start, float end) {
  auto g = std::make_unique<stuctGrade>();
  // An id of 0 means the file has no row for this band yet, so Apply inserts it.
  g->id = 0;
  g->ifbjb = Current().name;
  g->title = title;
  g->Ordinal = static_cast<short>(Shown().size());
  g->increment = increment;
  g->compositor = end;
  // This has to be tested before the push below, while the set still counts as empty.
  if (type == kByPoints && Shown().empty()) Current().begin = start;
  Current().items.push_back(Item{std::move(g), false});
  changed = true;
}

// Compares field by field, so an OK without edits does not set changed. A new start counts only
// for the first row by points.
bool CGradeSets::Change(int row, const std::string& title, short increment, float start, float end) {
  stuctGrade* g = BandAt(row);
  if (!g) return false;
  bool any = false;
  if (g->title != title) g->title = title, any = true;
  if (g->compositor != end) g->compositor = end, any = true;
  if (g->increment != increment) g->increment = increment, any = true;
  if (type == kByPoints && row == 0 && Current().begin != start) Current().begin = start, any = true;
  changed |= any;
  return any;
}

void CGradeSets::Delete(int row) {
  const auto shown = Shown();
  if (row < 0 || row >= static_cast<int>(shown.size())) return;
  Current().items[shown[row]].deleted = true;
  changed = true;
}

// Each failure returns before Commit and before the memory is updated, so the clones, the changed
// flag and the caller's list stay as they were.
bool CGradeSets::Apply(CDateBise& db, stuctGrade** head, stuctGrade** tail) {
  CDbTransaction tx(db);
  if (!tx.Active()) return false;
  const int groupId = group_ ? group_->id : 0;
  // New ids and places, given to the bands only once the file holds them.
  struct Kept {
    stuctGrade* band;
    int id;
    short ordinal;
  };
  std::vector<Kept> kept;
  for (auto& p : sets) {
    // Places count from 0 in each set and skip deleted items, which closes gaps: if the second of
    // three bands is deleted, the third gets place 1.
    short ordinal = 0;
    for (auto& it : p.items) {
      stuctGrade* g = it.band.get();
      if (it.deleted) {
        // A band added and deleted between two Apply calls has id 0 and no row to delete.
        if (g->id && !db.ExecuteSql("DELETE FROM [Grade] WHERE [id]=?", {g->id})) return false;
        continue;
      }
      int id = g->id;
      if (id) {
        if (!db.ExecuteSql("UPDATE [Grade] SET [title]=?,[ifbjb]=?,[Ordinal]=?,[compositor]=?,"
                           "[increment]=?  WHERE((id=?))",
                           {g->title, p.name, int(ordinal), g->compositor, int(g->increment), id}))
          return false;
      } else {
        if (!db.ExecuteSql("insert into [Grade]([Group],[title],[ifbjb],[Ordinal],[compositor],"
                           "[increment]) values (?,?,?,?,?,?)",
                           {groupId, g->title, p.name, int(ordinal), g->compositor, int(g->increment)}))
          return false;
        id = static_cast<int>(db.LastInsertId());
      }
      kept.push_back({g, id, ordinal});
      ++ordinal;
    }
  }
  // The group has one GradeBegin for all its sets, so the highest begin among sets with bands
  // wins: 90 and 100 give 100. Sets without bands do not count; if none has any, -999 is written.
  float begin = -999;
  if (type == kByPoints) {
    for (auto& p : sets)
      if (std::any_of(p.items.begin(), p.items.end(), [](const Item& i) { return !i.deleted; }))
        begin = std::max(begin, p.begin);
    if (!db.ExecuteSql("UPDATE [GroupParameter] SET [GradeBegin]=?, [GradeType]=?  WHERE(([Group]=?))",
                       {begin, type, groupId}))
      return false;
  } else if (!db.ExecuteSql("UPDATE [GroupParameter] SET [GradeType]=?  WHERE(([Group]=?))",
                            {type, groupId})) {
    return false;
  }
  for (auto& h : hidden_)
    if (h->id && !db.ExecuteSql("DELETE FROM [Grade] WHERE [id]=?", {h->id})) return false;
  if (!tx.Commit()) return false;

  // The file holds the sets: now the memory follows.
  for (Kept& k : kept) {
    k.band->id = k.id;
    k.band->Ordinal = k.ordinal;
  }
  // The caller's list is freed and rebuilt from fresh clones in set order. The sets keep their own
  // bands, so editing can go on after Apply without touching that list.
  levels::FreeGrades(*head, *tail);
  for (auto& p : sets) {
    std::erase_if(p.items, [](const Item& i) { return i.deleted; });
    const bool hasBands = !p.items.empty();
    if (type == kByPoints && hasBands) p.begin = begin;
    for (auto& it : p.items) {
      it.band->ifbjb = p.name;
      auto* copy = new stuctGrade(*it.band);
      copy->prev = copy->next = nullptr;
      LinkTail(*head, *tail, copy);
    }
  }
  hidden_.clear();
  if (group_) {
    group_->Match.GradeType = static_cast<unsigned char>(type);
    // As in the UPDATE above, the other types leave the group's GradeBegin alone.
    if (type == kByPoints) group_->Match.GradeBegin = begin;
  }
  changed = false;
  return true;
}
