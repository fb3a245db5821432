// The vocabulary of standings fields shared by the results, ranking and
// cross tables: criterion items, field binding, value rules and grade titles.
#include <algorithm>
#include <cstdlib>

#include "matchedit/MainDataSever.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/strings.h"
#include "report/EntryLists.h"
#include "report/StandingsEvents.h"
#include "report/helpers.h"

namespace rp::standings {

std::vector<std::string> CriterionItems(const std::string& list) {
  std::vector<std::string> items;
  size_t start = 0;
  while (start < list.size()) {
    size_t semi = list.find(';', start);
    if (semi == std::string::npos) {
      items.push_back(list.substr(start));
      break;
    }
    items.push_back(list.substr(start, semi - start));
    start = semi + 1;
  }
  return items;
}

int LeadingNumber(const std::string& item) {
  int v = 0;
  for (char c : item) {
    if (c < '0' || c > '9') break;
    v = v * 10 + (c - '0');
    if (v > 100000) break;
  }
  return v;
}

bool ItemSelects(const std::string& item, const std::vector<std::string>& titles, int code) {
  if (code >= 0 && static_cast<size_t>(code) < titles.size() && item == titles[static_cast<size_t>(code)]) return true;
  return LeadingNumber(item) == code;
}

bool OccursAfterStart(const std::string& list, const std::string& needle) {
  if (needle.empty()) return false;
  size_t at = list.find(needle, 1);
  return at != std::string::npos && at >= 1;
}

std::string DecrMethodName(int bDecrType, int bDecrMethod) {
  std::vector<std::string> names;
  SplitString(names, pf::LoadStr(kStrDecrMethods), ',');
  size_t i = bDecrType == 1 ? 0 : bDecrType == 2 ? 4 : bDecrType == 3 ? 6 : 2;
  if (bDecrMethod) ++i;
  return i < names.size() ? names[i] : std::string();
}

std::string CellSafe(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == ';')
      out += "\xEF\xBC\x9B";  // full-width semicolon
    else
      out += c;
  }
  return out;
}

std::string G(double v) { return pf::Format("%g", v); }

bool ScoredBye(const Rival& r) {
  // A knockout's sit-out is stored as no game at no table (rival 0, seat 0
  // or less) with the result it was given.
  return (r.rival != 0 || r.Seat < 1) &&
         (r.result == RESULT_WIN || r.result == RESULT_DRAW || r.result == RESULT_LOSS);
}

bool DealUndecided(const Rival& a, const Rival& b, const RivalScore* x, const RivalScore* y) {
  auto open = [](const RivalScore* z) { return !z || z->result == 0; };
  return a.result == RESULT_NONE && b.result == RESULT_NONE && open(x) && open(y);
}

void CenterColumn(rpt::Column& c, bool plainTitle) {
  c.titleCell.SetTextAlign(rpt::kAlignCenter);
  c.contentCell.SetTextAlign(rpt::kAlignCenter);
  c.contentCell.SetFlag(1, 1);
  if (!plainTitle) {
    c.titleCell.SetFlag(1, 1);
    c.titleCell.SetFlag(2, 0);
    c.titleCell.SetFlag(3, 1);
  }
}

void OpponentIndex::Build(player* list) {
  seated_.clear();
  starts_.clear();
  keys_.clear();
  met_.clear();
  own_.clear();
  firstBout_ = 0, lastBout_ = -1, seats_ = 0;
  // A record without a table meets nobody.
  std::vector<Key> keys;
  for (player* p = list; p; p = p->next) {
    const size_t first = seated_.size();
    for (Rival* r = p->RivalHead; r; r = r->next)
      if (r->Seat >= 1) {
        keys.push_back({r->Bout, r->Seat});
        seated_.push_back({p, r, p->number});
      }
    if (seated_.size() > first) own_.emplace(p, std::make_pair(first, seated_.size()));
  }
  if (keys.empty()) return;
  met_.resize(seated_.size());
  for (size_t i = 0; i < seated_.size(); ++i) met_[i].r = seated_[i].r;

  // Grouped by (round, table), list order kept within a group; where each
  // grouped record came from.
  std::vector<Seated> grouped(seated_.size());
  std::vector<size_t> from(seated_.size());
  int first = keys[0].bout, last = first, seats = 1;
  for (const Key& k : keys) {
    first = std::min(first, k.bout);
    last = std::max(last, k.bout);
    seats = std::max(seats, k.seat);
  }
  const unsigned long long cells = (static_cast<unsigned long long>(last - first) + 1) * static_cast<unsigned>(seats);
  if (cells <= 4 * keys.size() + 4096) {
    // Rounds and tables numbered from 1 as a group's are: a table of every
    // round and table, the records placed by a counting sort.
    firstBout_ = first, lastBout_ = last, seats_ = seats;
    starts_.assign(static_cast<size_t>(cells) + 1, 0);
    auto cell = [&](const Key& k) {
      return static_cast<size_t>(k.bout - first) * static_cast<size_t>(seats) + static_cast<size_t>(k.seat - 1);
    };
    for (const Key& k : keys) ++starts_[cell(k) + 1];
    for (size_t i = 1; i < starts_.size(); ++i) starts_[i] += starts_[i - 1];
    std::vector<unsigned> next(starts_.begin(), starts_.end() - 1);
    for (size_t i = 0; i < keys.size(); ++i) {
      const unsigned at = next[cell(keys[i])]++;
      grouped[at] = seated_[i];
      from[at] = i;
    }
  } else {
    for (size_t i = 0; i < from.size(); ++i) from[i] = i;
    std::stable_sort(from.begin(), from.end(), [&](size_t a, size_t b) { return keys[a] < keys[b]; });
    keys_.reserve(from.size());
    for (size_t i = 0; i < from.size(); ++i) {
      grouped[i] = seated_[from[i]];
      keys_.push_back(keys[from[i]]);
    }
  }
  seated_ = std::move(grouped);

  // Each record's opponent: the group's first record, or for the first
  // record's own entrant the first record of another.
  auto meet = [&](size_t begin, size_t end) {
    if (begin == end) return;
    const Seated& head = seated_[begin];
    Seated other;
    for (size_t i = begin; i < end; ++i)
      if (seated_[i].p != head.p) {
        other = seated_[i];
        break;
      }
    for (size_t i = begin; i < end; ++i) met_[from[i]].opponent = seated_[i].p != head.p ? head : other;
  };
  if (!starts_.empty()) {
    for (size_t c = 0; c + 1 < starts_.size(); ++c) meet(starts_[c], starts_[c + 1]);
  } else {
    for (size_t begin = 0, end = 0; begin < keys_.size(); begin = end) {
      while (end < keys_.size() && keys_[end] == keys_[begin]) ++end;
      meet(begin, end);
    }
  }
}

OpponentIndex::Seated OpponentIndex::Opponent(const player* self, const Rival* r) const {
  if (r->Seat < 1) return {};
  if (auto it = own_.find(self); it != own_.end())
    for (size_t i = it->second.first; i < it->second.second; ++i)
      if (met_[i].r == r) return met_[i].opponent;
  return At(self, r->Bout, r->Seat);
}

void OpponentIndex::ForEachOpponent(const player* self,
                                    const std::function<void(const Rival*, const Seated&)>& each) const {
  if (auto it = own_.find(self); it != own_.end())
    for (size_t i = it->second.first; i < it->second.second; ++i) each(met_[i].r, met_[i].opponent);
}

std::pair<size_t, size_t> OpponentIndex::Group(int bout, int seat) const {
  if (!starts_.empty()) {
    if (bout < firstBout_ || bout > lastBout_ || seat > seats_) return {0, 0};
    const size_t cell = static_cast<size_t>(bout - firstBout_) * static_cast<size_t>(seats_) +
                        static_cast<size_t>(seat - 1);
    return {starts_[cell], starts_[cell + 1]};
  }
  const auto [from, to] = std::equal_range(keys_.begin(), keys_.end(), Key{bout, seat});
  return {static_cast<size_t>(from - keys_.begin()), static_cast<size_t>(to - keys_.begin())};
}

OpponentIndex::Seated OpponentIndex::At(const player* self, int bout, int seat) const {
  if (seat < 1) return {};
  const auto [from, to] = Group(bout, seat);
  for (size_t i = from; i < to; ++i)
    if (seated_[i].p != self) return seated_[i];
  return {};
}

TableSides SeatedSides(player* pairs, int lastRound, int tables) {
  TableSides seats;
  for (player* p = pairs; p; p = p->next) {
    std::map<std::pair<int, int>, bool> seen;
    for (Rival* r = p->RivalHead; r; r = r->next) {
      if (r->Bout < 1 || r->Bout > lastRound || r->Seat < 1 || r->Seat > tables) continue;
      if (seen[{r->Bout, r->Seat}]) continue;  // the first row of a round and table counts
      seen[{r->Bout, r->Seat}] = true;
      if (r->order == 0 || r->order == 1) seats[{r->Bout, r->Seat}][r->order] = {p, r};
    }
  }
  return seats;
}

}  // namespace rp::standings

using namespace rp::standings;

namespace {
// Fields a table adds when its template lacks them: (name, type, format in
// the ranking, results and cross tables).
struct Added {
  const char* name;
  int type;
  const char* format[3];
};
constexpr Added kAdded[] = {
    {"Integral", 3, {"0.00", "0.00", "0.00"}}, {"MaxDszf", 3, {"0.00", "0.##", "0.00"}},
    {"Berger", 3, {"0.00", "0.##", "0.00"}},   {"WinPro", 3, {"0%", "0%", "0%"}},
    {"Dszjf", 3, {"0.0", "0.#", "0.0"}},       {"stts", 3, {"0.#", "0.#", "0.#"}},
    {"zjsWarning", 1, {}},                     {"AbSeriesSum", 1, {}},
    {"Average1", 1, {}},                       {"Average2", 1, {}},
};
}  // namespace

rpt::Ref<rpt::Field> CStandingsEvent::Fld(const std::string& name) const {
  auto it = m_Fields.find(name);
  return it == m_Fields.end() ? nullptr : it->second;
}

rpt::Ref<rpt::Field> CStandingsEvent::Bind(const std::string& name, int type, const char* format) {
  rpt::Ref<rpt::Field> f = m_pReport->FieldByName(name);
  if (!f && type > 0) {
    f = Records()->AddField(name, type);
    if (format && *format) f->SetFormat(format);
  }
  m_Fields[name] = f;
  return f;
}

void CStandingsEvent::BindCatalogue(const std::vector<const char*>& names, int table) {
  for (const char* n : names) {
    const Added* add = nullptr;
    for (const Added& a : kAdded)
      if (std::string(a.name) == n) add = &a;
    bool adds = add != nullptr;
    if (std::string(n) == "TEL") adds = table != 0;
    if (std::string(n) == "QsCumulative") adds = table == 2;
    if (adds) {
      const int type = add ? add->type : 1;
      Bind(n, type, add && type == 3 ? add->format[table] : nullptr);
    } else {
      Bind(n);
    }
  }
  if (rpt::Ref<rpt::Field> s = Fld("summation")) s->SetFormat("0.00");
}

void CStandingsEvent::SetText(const char* name, const std::string& v) const {
  if (rpt::Ref<rpt::Field> f = Fld(name)) f->SetAsString(v);
}
void CStandingsEvent::SetInt(const char* name, long long v) const {
  if (rpt::Ref<rpt::Field> f = Fld(name)) f->SetAsInteger(v);
}
const std::string& CStandingsEvent::Title(const std::vector<std::string>& list, size_t i) const {
  static const std::string empty;
  return i < list.size() ? list[i] : empty;
}

void CStandingsEvent::LoadTexts(int titles) {
  SplitString(T_, pf::LoadStr(titles), ';');
  SplitString(N_, pf::LoadStr(kStrCriteria), ';');
  SplitString(W_, pf::LoadStr(kStrWords), ';');
  SplitString(sexes_, pf::LoadStr(kStrSexes), ',');
}

const char* CStandingsEvent::CategoryField() const {
  switch (m_ifbjb) {
    case 1: return "troop";
    case 2: return "Native";
    case 3: return "Level";
    case 4: return "IDNumber";
    default: return "sex";
  }
}

std::string CStandingsEvent::GradeCategory(const player* p) const {
  if (!m_bSeparateRanking) return {};
  switch (m_ifbjb) {
    case 1: return p->troop == "--" ? pf::LoadStr(kStrPersonal) : p->troop;
    case 2: return p->Native;
    case 3: return p->RRating;
    default: return SexWord(p);
  }
}

bool CStandingsEvent::GradeOf(player* p, std::string& out, bool withCategory) const {
  float value = 0, bound = 0;
  switch (m_GradeType) {
    case 0: value = static_cast<float>(p->compositor); bound = 1; break;
    case 1: value = p->integral; bound = m_GradeBegin; break;
    case 2:
      if (p->Bou < 1) return false;
      value = static_cast<float>((p->DeuCSum * 0.5 + p->vicCSum) / p->Bou * 100.0);
      bound = 100;
      break;
    default: return false;
  }
  out = GradeTitle(m_pGradeHead, value, bound, m_GradeType != 0, p, m_pRatingHead, m_eventType, m_pRatingMin,
                   withCategory ? GradeCategory(p) : std::string());
  return true;
}

void CStandingsEvent::WriteGrade(player* p, bool withCategory) const {
  std::string title;
  if (GradeOf(p, title, withCategory)) SetText("Grade", title);
}

float CStandingsEvent::Points(const player* p) const {
  if (m_BpType != 3 && m_BpType != 4) return p->integral;
  float points = 0.0f;
  for (const Rival* r = p->RivalHead; r; r = r->next)
    if (r->Bout >= 1 && r->Bout <= m_doneBout &&
        (r->result == RESULT_WIN || r->result == RESULT_DRAW || r->result == RESULT_LOSS))
      points += r->score;
  return points;
}

void CStandingsEvent::WriteValues(player* p, const ValueRules& r) const {
  const float points = Points(p);
  SetNum("SmallMark", p->SmallMark);
  SetNum("Integral", points);
  SetNum("integral", points);
  SetNum("CycleSum", p->CycleSum);
  // A card pair that has played no deal yet has no percentage to show.
  const bool noPercentage = m_BpType == 6 && !HasCardPercentage(*p);
  switch (noPercentage ? -1 : r.summation) {
    case -1: break;
    case 1:
      if (m_bGmcType == 0)
        SetNum("summation", p->summation);
      else if (m_bGmcType == 2) {
        const int games = p->vicSum + p->DeuSum + p->FaiSum;
        SetNum("summation", games < 1 ? 0.0 : (p->DeuSum * 0.5 + p->vicSum) / games);
      } else
        SetNum("summation", m_BpType == 5 ? p->zjf : points);
      break;
    case 2: SetNum("summation", m_bGmcType == 0 ? p->summation : m_BpType == 5 ? p->zjf : points); break;
    default: SetNum("summation", p->summation);
  }
  SetNum("zjf", p->zjf);
  if (!r.multiGame) SetNum("stts", p->stts);
  SetNum("Dszjf", p->dszjf);
  SetNum("VictorySum", p->VictorySum);
  SetNum("FailSum", p->FailSum);
  if (p->VVictorySum != 0) SetNum("VVictorySum", p->VVictorySum);
  if (p->FFailSum != 0) SetNum("FFailSum", p->FFailSum);
  SetNum("MaxDsf", p->MaxDsf);
  if (p->MinDsfBou >= 1) SetText("MinDsf", pf::Format("%d-%g", p->MinDsfBou, (double)p->MinDsf));
  SetNum("average", p->average);
  SetText("Average1", G(p->average_1));
  SetText("Average2", G(p->average_2));
  SetInt("VicCSum", p->vicCSum);
  SetInt("VicSum", p->vicSum);
  SetInt("victory", p->victory);
  SetInt("BackBou", p->BackBou);
  if (p->DecreasingBou >= 1) SetText("sumIntegral", pf::Format("%d-%g", p->DecreasingBou, (double)p->sumIntegral));
  SetNum("Cumulative", p->Cumulative);
  if (!(r.skipUnranked && p->compositor == kNotRanked)) SetInt("compositor", p->compositor);
  SetInt("IRatingSum", static_cast<long long>(p->IRatingSum));
  if (p->sumwarning != 0) SetInt("warning", p->sumwarning);
  if (p->Auxiliary != 0) SetText("Auxiliary", G(p->Auxiliary));
  SetInt("EffectiveBou", p->Bou);
  SetNum("headjf", p->headjf);
  if (p->Winrate != 0) SetText("Winrate", pf::Format("%.2f%%", p->Winrate * 100.0));
  if (r.raQianjf) {
    if (p->qianjfsum >= 1) SetText("qianjf", pf::Format("%d-%g", p->qianjfsum, (double)p->qianjf));
    SetNum("Ra", p->Ra);
  }
  if (!p->qiandsStr.empty())
    SetText("qiands", p->qiandsStr);
  else if (p->qiands >= 1)
    SetText("qiands", pf::Format("%d-%d", p->qiands, p->qiandsMc));
  if (!r.conVicPositive || p->ConVic >= 1) SetInt("ConVic", p->ConVic);
  if (p->Dqhs != 0) SetText("Dqhs", pf::Format("%d", p->Dqhs));
  if (!r.multiGame) {
    if (p->warning != 0) SetText("zjsWarning", pf::Format("%d", p->warning));
    if (p->AbSeriesSum != 0) SetText("AbSeriesSum", pf::Format("%d", p->AbSeriesSum));
  }
  if (!r.maxDszfNonZero || p->MaxDszf != 0) SetNum("MaxDszf", p->MaxDszf);
  if (!r.multiGame && p->RivalHead) {
    const double qs = p->Cumulative - (p->RivalHead->integral + p->RivalHead->score);
    if (r.qsCumAsText)
      SetText("QsCumulative", G(qs));
    else
      SetNum("QsCumulative", qs);
  }
  if (p->Zvic > 0)
    SetText("Zvic", G(p->Zvic));
  else if (p->Zvic < 0)
    SetText("Zvic", "0");
  if (r.winProAlways) return;  // the ranking table writes them itself
  switch (r.winPro) {
    case 1: SetNum("WinPro", p->Bou < 1 ? 0.0 : (p->DeuSum * 0.5 + p->vicSum) / p->Bou); break;
    case 2: SetNum("WinPro", p->Bou < 1 ? 0.0 : (p->DeuCSum * 0.5 + p->vicCSum) / p->Bou); break;
    default:
      if (p->Bou >= 1)
        SetNum("WinPro", p->iType < 1 ? (p->DeuSum * 0.5 + p->vicSum) / p->Bou : (p->DeuCSum * 0.5 + p->vicCSum) / p->Bou);
  }
  if (p->Berger > 0) SetNum("Berger", p->Berger);
}

// ---------------------------------------------------------------------------
// Layout helpers

rpt::Ref<rpt::Column> CStandingsEvent::AddColumn(const std::string& name, const std::string& title,
                                                 const std::string& field, double width, bool plainTitle) {
  // A criterion listed twice adds its column twice; the grid keeps column
  // names unique, so the repeat gets a numbered name.
  std::string unique = name;
  for (int i = 2; Grid()->ColumnByName(unique); ++i) unique = name + "#" + std::to_string(i);
  rpt::Ref<rpt::Column> c = Grid()->AddColumn(unique, title, field, width);
  CenterColumn(*c, plainTitle);
  return c;
}

void CStandingsEvent::AddMerge(const std::string& column, const std::string& byField) {
  rpt::Ref<rpt::Group> g = Grid()->AddGroup();
  g->byField = byField;
  g->header.height = 0;
  g->header.setting = 3;
  g->header.spanFlag = 1;
  g->header.spanColumn = column;
  g->footer.height = 0;
}

void CStandingsEvent::AddCategoryGroup() {
  rpt::Ref<rpt::Group> g = Grid()->AddGroup();
  g->header.height = 0.58;
  rpt::Ref<rpt::Control> box = g->header.AddBox(rpt::Control::FieldBox, CategoryField());
  box->left = 0.4;
  box->top = 0;
  box->width = 8.2;
  box->height = 0.58;
  box->flags[1] = 1;
  box->align = rpt::kAlignCenter;
  g->footer.height = 0;
}

void CStandingsEvent::GroupByCategory(const char* field) {
  if (rpt::Ref<rpt::Group> g = Grid()->GroupAt(0)) g->byField = field;
  Records()->SortRecords(std::string(field) + ";compositor", 1, 1);
}

// ---------------------------------------------------------------------------
// Export

void CStandingsEvent::OnExportBegin(rpt::ExportOption& option) {
  ExportBeginShared(option);
  if (!m_pReport) return;
  // The lists' form, and the report footer goes with the header.
  MultiGroupExportBegin(m_pReport.get(), option);
  const bool shown = option.kind == rpt::kExportOdt || option.kind == rpt::kExportPdf || option.kind == rpt::kExportPng;
  if (rpt::Ref<rpt::Section> footer = m_pReport->SectionByName("ReportFooter1")) footer->SetVisible(shown);
}

void CStandingsEvent::OnExportEnd(rpt::ExportOption&) {
  if (!m_pReport) return;
  for (const char* name : {"ReportHeader1", "ReportFooter1"})
    if (rpt::Ref<rpt::Section> s = m_pReport->SectionByName(name)) s->SetVisible(true);
}
