// The results text the results-table dialog publishes: the inside of a JSON
// object with the header strings "T" and the rows "D". A row's cells are
// separated by ';', so every competition text in a cell is escaped for JSON
// and has its own ';' written full-width.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "matchedit/MainDataSever.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/markup.h"
#include "platform/strings.h"
#include "report/ReportMainDlg.h"
#include "report/StandingsEvents.h"
#include "report/helpers.h"

using namespace rp::standings;

namespace {

// Carries what the helpers share while one text is built. It keeps `o` by reference, so the
// caller's options must outlive it.
struct Ctx {
  CMainDataSever* dm;
  fGroup* g;
  const rp::PublishOptions& o;
  // N holds the criterion names, where a name's index is its code in CriterionCell; W holds the
  // words for column titles and table names, picked by index through At.
  std::vector<std::string> N, W;
  bool separate = false;
  // May be null, in which case Remark still writes the titles but collects no records.
  CListEx<Rank_Level*>* levels;
};

// An index past the end gives an empty string, so a word list shorter than expected leaves a blank
// title instead of reading out of bounds.
std::string At(const std::vector<std::string>& v, size_t i) { return i < v.size() ? v[i] : std::string(); }
std::string Esc(const std::string& s) { return CellSafe(JsonEscape(s)); }

// The criterion names of a list, as the data manager names them.
std::vector<std::string> Names(CMainDataSever* dm, int on, const std::string& list) {
  std::vector<std::string> names;
  // With the criteria switched off the list is empty, and both the header and the rows then go
  // without criterion columns.
  if (!on) return names;
  SplitString(names, dm->ptfToStr(list), ';');
  return names;
}

// The cell of one criterion; false for a name without a cell (编号, MP总分),
// which gets no header column either.
bool CriterionCell(const Ctx& c, const player* p, const std::string& name, std::string& out) {
  // The name is turned back into its index in N. A name that is not in N keeps -1 and falls to the
  // default case, as do codes without a case, such as 16 and 38.
  int code = -1;
  for (size_t i = 0; i < c.N.size(); ++i)
    if (c.N[i] == name) code = static_cast<int>(i);
  // Both formatters append the separator, and the cases that build their own text do the same, so
  // a cell can be added to a row as it is.
  auto g = [](double v) { return G(v) + ";"; };
  auto d = [](long long v) { return pf::Format("%lld;", v); };
  switch (code) {
    case 0: out = g(p->integral); return true;
    case 1: out = g(p->SmallMark); return true;
    case 2: out = g(p->average); return true;
    case 3: out = d(p->victory); return true;
    case 4: out = g(p->Cumulative); return true;
    case 5: out = d(static_cast<long long>(p->IRatingSum)); return true;
    case 6: out = d(p->sumwarning); return true;
    case 7: out = p->Zvic > 0 ? g(p->Zvic) : ";"; return true;
    case 8: out = d(p->BackBou); return true;
    case 9: out = d(p->vicSum); return true;
    case 10: out = d(p->vicCSum); return true;
    case 11: case 24: out = g(p->zjf); return true;
    case 12: out = g(p->Auxiliary); return true;
    case 13: out = d(p->Bou); return true;
    case 14: out = g(p->CycleSum); return true;
    case 15: out = g(p->headjf); return true;
    case 17: out = g(p->Ra); return true;
    case 18: out = g(p->VictorySum); return true;
    // A round number below 1 means there is nothing to show. Otherwise round and value share one
    // cell: round 3 with value 2.5 gives "3-2.5;".
    case 19: out = p->MinDsfBou < 1 ? ";" : pf::Format("%d-%g;", p->MinDsfBou, (double)p->MinDsf); return true;
    case 20: out = g(p->MaxDsf); return true;
    case 21:
      out = p->DecreasingBou < 1 ? ";" : pf::Format("%d-%g;", p->DecreasingBou, (double)p->sumIntegral);
      return true;
    case 22: out = d(p->Dqhs); return true;
    case 23: out = d(p->ConVic); return true;
    case 25: out = p->qianjfsum < 1 ? ";" : pf::Format("%d-%g;", p->qianjfsum, (double)p->qianjf); return true;
    case 26:
      // A ready-made text wins over the numbers; without one, qiands 2 and qiandsMc 5 give "2-5;",
      // and qiands below 1 leaves the cell blank.
      out = !p->qiandsStr.empty() ? p->qiandsStr + ";"
            : p->qiands < 1       ? ";"
                                  : pf::Format("%d-%d;", p->qiands, p->qiandsMc);
      return true;
    case 27: out = g(p->FailSum); return true;
    case 28: out = p->VVictorySum == 0 ? ";" : g(p->VVictorySum); return true;
    case 29: out = p->FFailSum == 0 ? ";" : g(p->FFailSum); return true;
    // Winrate is a fraction: 0.625 prints as "62.50%;".
    case 30: out = pf::Format("%.2f%%;", p->Winrate * 100.0); return true;
    case 31:
      // Takes the first record's score and integral off the total; an entrant without records has
      // nothing taken off.
      out = g(p->Cumulative - (p->RivalHead ? p->RivalHead->score + p->RivalHead->integral : 0.0f));
      return true;
    case 32: out = d(p->warning); return true;
    case 33: out = g(p->MaxDszf); return true;
    case 34:
      // Games won, as the report column counts them.
      out = p->Bou < 1 ? "0;" : pf::Format("%ld%%;", std::lround((p->DeuSum * 0.5 + p->vicSum) / p->Bou * 100));
      return true;
    case 35: out = p->Berger > 0 ? g(p->Berger) : " ;"; return true;
    case 36: out = g(p->dszjf); return true;
    case 37: out = g(p->stts); return true;
    case 39: out = d(p->AbSeriesSum); return true;
    case 40: out = g(p->average_1); return true;
    case 41: out = g(p->average_2); return true;
    default: return false;
  }
}

// Header items of the criteria with their two title replacements.
void CriterionHeader(const Ctx& c, const std::vector<std::string>& names, int& f, int r, std::string& h) {
  std::string dummy;
  // The probe's figures are irrelevant: whether a criterion has a cell depends on its name alone.
  // Asking CriterionCell here makes the header skip exactly the names the rows skip, which keeps
  // titles and cells aligned.
  player probe;
  for (const std::string& name : names) {
    if (!CriterionCell(c, &probe, name, dummy)) continue;
    std::string title = name;
    if (name == At(c.W, 8)) {
      // A qiandsType other than 0, 1 or 2 keeps the criterion's own name as title.
      const int q = c.g->Match.qiandsType;
      if (q == 0) title = At(c.W, 9);
      else if (q == 1) title = At(c.W, 20);
      else if (q == 2) title = At(c.W, 10);
    } else if (name == At(c.W, 11)) {
      title = DecrMethodName(c.g->bDecrType, c.g->bDecrMethod);
    }
    // F is the column's position and R the number of header rows it spans. `f` is the caller's
    // counter, so the columns that follow continue from where the criteria end.
    h += pf::Format("%s,F=%d,R=%d;", title.c_str(), f++, r);
  }
}

// Must be given the same list of names as CriterionHeader, in the same order, since cells are
// matched to titles by position alone.
void CriterionCells(const Ctx& c, const player* p, const std::vector<std::string>& names, std::string& row) {
  std::string cell;
  for (const std::string& name : names)
    if (CriterionCell(c, p, name, cell)) row += cell;
}

std::string SexText(const player* p) { return pf::LoadStr(p->sex != 0 ? 143 : 141); }

// An ifbjb value outside 0 to 4 gives an empty key, which puts all entrants in one group.
std::string Category(const Ctx& c, const player* p) {
  switch (c.g->ifbjb) {
    case 0: return SexText(p);
    case 1: return p->troop;
    case 2: return p->Native;
    case 3: return p->RRating;
    case 4: return p->IDNumber;
    default: return {};
  }
}

// Rows of one category after another, in order of first appearance; within a
// category by `less` (stable).
template <class Less>
std::vector<std::pair<std::string, std::vector<player*>>> Groups(const Ctx& c, const std::vector<player*>& list,
                                                                 Less less) {
  // A vector searched in sequence, because a map would order the categories by key and lose the
  // order of first appearance.
  std::vector<std::pair<std::string, std::vector<player*>>> out;
  for (player* p : list) {
    // Without separation the key is empty for all, so the result is one group holding the whole
    // list.
    const std::string key = c.separate ? Category(c, p) : std::string();
    auto it = std::find_if(out.begin(), out.end(), [&](const auto& e) { return e.first == key; });
    if (it == out.end()) {
      out.push_back({key, {}});
      // push_back may move the elements, so the iterator has to be taken again before it is used.
      it = out.end() - 1;
    }
    it->second.push_back(p);
  }
  for (auto& e : out) std::stable_sort(e.second.begin(), e.second.end(), less);
  return out;
}

bool Shown(const Ctx& c, const player* p) {
  if (p->compositor == kNotRanked) return false;
  // A limit of 0 means no limit, and iRanking counts only when RankingSel is at least 1. With a
  // limit of 8, an entrant placed 9th is left out.
  const unsigned limit = c.o.RankingSel >= 1 ? c.o.iRanking : 0;
  return limit == 0 || p->compositor <= static_cast<int>(limit);
}

// The remark cell and the level title earned.
void Remark(const Ctx& c, player* p, std::string& row) {
  // Adds not even a separator here, because the headers have a remark column only when bGrade is
  // set.
  if (!c.o.bGrade) return;
  // The category handed to GradeTitle along with the figures; it stays empty when categories are
  // not separated.
  std::string set;
  if (c.separate) {
    switch (c.g->ifbjb) {
      case 1: set = p->troop == "--" ? pf::LoadStr(kStrPersonal) : p->troop; break;
      case 2: set = p->Native; break;
      case 3: set = p->RRating; break;
      default: set = SexText(p);
    }
  }
  const fGroupMatch& m = c.g->Match;
  // GradeType decides which figure earns the title: the place, the integral or the percentage won,
  // each with its own bound.
  float value = 0, bound = 0;
  bool has = true;
  if (m.GradeType == 0) {
    value = static_cast<float>(p->compositor);
    bound = 1;
  } else if (m.GradeType == 1) {
    value = p->integral;
    bound = m.GradeBegin;
  } else if (m.GradeType == 2 && p->vicCSum + p->DeuCSum + p->FaiCSum > 0) {
    // DeuCSum counts half: vicCSum 3, DeuCSum 1 and FaiCSum 1 give 3.5 / 5, a value of 70. The
    // condition above keeps an entrant without games from dividing by zero.
    value = static_cast<float>((p->DeuCSum * 0.5 + p->vicCSum) / (p->vicCSum + p->DeuCSum + p->FaiCSum) * 100);
    bound = 100;
  } else {
    has = false;
  }
  // The row so far ends in the place without a separator, so this one opens the remark cell. It is
  // written before the early return so that the cell exists even when it stays blank.
  row += ";";
  if (!has) return;
  SysParameter* sys = c.dm->pSysParameter;
  const std::string title = GradeTitle(c.dm->GradeHead, value, bound, m.GradeType != 0, p, c.dm->RatingHead,
                                       m.eventType, sys ? &sys->RatingMins : nullptr, set);
  row += title;
  std::string id = p->IDNumber;
  // An ID of nothing but spaces finds no other character, so the erase runs to the end and leaves
  // it empty. The trimmed copy only decides whether there is an ID; the record below stores the ID
  // as it stands.
  id.erase(0, id.find_first_not_of(' '));
  if (id.empty() || !c.levels || title.empty()) return;
  const int category = GetRatingCategory(m.eventType);
  // The title is looked up by name within the event's rating category, and the loop stops at the
  // first match, so one entrant adds at most one record.
  for (rating_ini* r = c.dm->RatingHead; r; r = r->next) {
    if (r->Name != title || r->Category != category) continue;
    // The record is allocated here and not freed in this code; it stays with the list the caller
    // passed in.
    c.levels->AddTail(new Rank_Level{p->webLoginID, p->IDNumber, p->name, r->ID, m.event_group_id});
    break;
  }
}

// Puts quotes around the strings without escaping them, so competition text in the rows must have
// gone through Esc before it gets here. No rows gives an empty "D" array.
std::string Text(const std::vector<std::string>& headers, const std::vector<std::string>& rows) {
  std::string s = "\"T\":[";
  for (size_t i = 0; i < headers.size(); ++i) s += (i ? ",\"" : "\"") + headers[i] + "\"";
  s += "],\"D\":[";
  for (size_t i = 0; i < rows.size(); ++i) s += (i ? ",\"" : "\"") + rows[i] + "\"";
  return s + "]";
}

Ctx MakeCtx(CMainDataSever* dm, fGroup* g, const rp::PublishOptions& o, CListEx<Rank_Level*>* levels) {
  // The initialiser goes by position and must follow the order of the fields in Ctx.
  Ctx c{dm, g, o, {}, {}, false, levels};
  SplitString(c.N, pf::LoadStr(kStrCriteria), ';');
  SplitString(c.W, pf::LoadStr(kStrWords), ';');
  // Categories apply only when ToopType is 0; the team tables stay in one piece.
  c.separate = g->bSex && g->ToopType == 0;
  return c;
}

std::vector<player*> ListOf(player* head) {
  std::vector<player*> v;
  for (player* p = head; p; p = p->next) v.push_back(p);
  return v;
}

}  // namespace

namespace rp {

// Builds the table of everyone against everyone: headers first, then one row per shown entrant
// with its cells in the same column order. Without a current group it returns an empty text and
// leaves tableName as it was.
std::string BuildCrossTableText(CMainDataSever* dm, const PublishOptions& o, std::string& tableName,
                                CListEx<Rank_Level*>* levels) {
  fGroup* g = dm && dm->pSysParameter ? dm->pSysParameter->pCurGroup : nullptr;
  if (!g) return {};
  const Ctx c = MakeCtx(dm, g, o, levels);
  const bool teamTable = g->ToopType == 1 && g->BpType != 5;
  const std::vector<player*> list = ListOf(teamTable ? dm->TroopHead : dm->PlayerHead);
  const int n = static_cast<int>(list.size());
  // An odd field gets one more column for the byes: 7 entrants take 8 game columns.
  const int cols = n % 2 ? n + 1 : n;
  const std::vector<std::string> criteria = Names(dm, g->bPtf, g->sPtfFormat);

  // The next free column position. A category column takes position 0, so the others then start at
  // 1.
  int f = c.separate ? 1 : 0;
  std::string h1 = c.separate ? At(c.W, 0) + ",F=0,M;" : std::string();
  auto item = [&](size_t w) { h1 += pf::Format("%s,F=%d,R=2;", At(c.W, w).c_str(), f++); };
  item(1);
  item(teamTable ? 2 : 3);
  if (!teamTable && o.bTroop) item(4);
  // One title spans all the game columns; their own titles stand in the second header row, built
  // below from position `s`.
  h1 += pf::Format("%s,C=%d;", At(c.W, 5).c_str(), cols);
  const int s = f;
  f += cols;
  item(g->bGmcType ? 7 : 6);
  CriterionHeader(c, criteria, f, 2, h1);
  h1 += pf::Format("%s,F=%d,R=2", At(c.W, 12).c_str(), f);
  if (o.bGrade) h1 += pf::Format(";%s,F=%d,R=2", At(c.W, 13).c_str(), f + 1);
  std::string h2;
  // With number, name and troop in front, `s` is 3: entrant 1 stands at F=3 and, in a field of 5,
  // the bye column at F=8.
  for (int i = 1; i <= n; ++i) h2 += pf::Format(i > 1 ? ";%d,F=%d" : "%d,F=%d", i, s + i - 1);
  if (n % 2) h2 += pf::Format(";%s,F=%d", At(c.W, 14).c_str(), s + n);

  OpponentIndex games(teamTable ? dm->TroopHead : dm->PlayerHead);
  std::unordered_map<const player*, size_t> column;  // each entrant's place in the list
  for (size_t j = 0; j < list.size(); ++j) column.emplace(list[j], j);
  auto cell = [&](double sum, int balance, bool any) {
    // Without this an entrant pair that never met would look like one whose games added up to 0.
    if (!any) return std::string(";");
    if (!g->jusum) return G(sum) + ";";
    // With jusum set the cell shows the outcome of all games between the two, not the sum: two
    // wins and a loss leave a balance of 1 and print victory_c.
    return G(balance > 0 ? g->victory_c : balance < 0 ? g->fail_c : g->deuce_c) + ";";
  };
  std::vector<std::string> rows;
  auto byNumber = [](const player* a, const player* b) { return a->number < b->number; };
  // Sorting and grouping move rows only; the game columns keep the order of `list`, through
  // `column`.
  for (auto& [category, members] : Groups(c, list, byNumber)) {
    for (player* p : members) {
      // An entrant left out here loses its row but keeps its column, since the header counts the
      // whole list.
      if (!Shown(c, p)) continue;
      std::string row;
      if (c.separate) row += (category.empty() ? std::string("null") : Esc(category)) + ";";
      row += pf::Format("%d;%s&pId:%d;", p->number, Esc(p->name).c_str(), p->webLoginID);
      if (!teamTable && o.bTroop) row += Esc(p->troop) + ";";
      // Games against each entrant of the list; the byes.
      std::vector<double> sum(list.size(), 0);
      std::vector<int> balance(list.size(), 0);
      std::vector<bool> any(list.size(), false);
      double byeSum = 0;
      int byeBalance = 0;
      bool bye = false;
      for (Rival* r = p->RivalHead; r; r = r->next) {
        // A record without a seat has no opponent to look up and is treated below as a possible
        // bye. An opponent found but absent from `list` is counted in neither place.
        player* opp = r->Seat >= 1 ? games.Find(p, r) : nullptr;
        const auto at = opp ? column.find(opp) : column.end();
        if (opp && at != column.end()) {
          if (r->result == 0) continue;
          const size_t j = at->second;
          sum[j] += r->score;
          balance[j] += r->result == 1 ? 1 : r->result == 2 ? -1 : 0;
          any[j] = true;
        } else if (!opp && r->result != RESULT_NONE && r->result != RESULT_OUT) {
          // Only a bye that was played; the rounds to come are laid out too.
          byeSum += r->score;
          byeBalance += r->result == 1 ? 1 : r->result == 2 ? -1 : 0;
          bye = true;
        }
      }
      // The entrant's own column is filled with "--" so that the cells after it stay under their
      // titles.
      for (size_t j = 0; j < list.size(); ++j)
        row += list[j] == p ? std::string("--;") : cell(sum[j], balance[j], any[j]);
      if (n % 2) row += cell(byeSum, byeBalance, bye);
      // Has to follow the same bGmcType choice as the title above the column.
      row += G(g->bGmcType ? p->integral : p->summation) + ";";
      CriterionCells(c, p, criteria, row);
      row += pf::Format("%d", p->compositor);
      Remark(c, p, row);
      rows.push_back(std::move(row));
    }
  }
  tableName = At(c.W, 15);
  return Text({h1, h2}, rows);
}

// Builds one of four ranking texts from the same steps: pick the kind, write its headers, then
// write each row in the order the headers were added.
std::string BuildStandingsText(CMainDataSever* dm, const PublishOptions& o, std::string& tableName,
                               CListEx<Rank_Level*>* levels) {
  fGroup* g = dm && dm->pSysParameter ? dm->pSysParameter->pCurGroup : nullptr;
  if (!g) return {};
  const Ctx c = MakeCtx(dm, g, o, levels);
  enum { kPlayers, kTeamResults, kMembers, kTeamRanking } kind;
  // The order of the tests matters: for team events `results` wins over `memberRanking`, so the
  // member and team rankings never carry round columns.
  if (g->ToopType < 1 || g->BpType == 5) kind = kPlayers;
  else if (o.results) kind = kTeamResults;
  else if (o.memberRanking == 1) kind = kMembers;
  else kind = kTeamRanking;
  const bool players = kind == kPlayers || kind == kMembers;
  player* head = players ? dm->PlayerHead : dm->TroopHead;
  const std::vector<player*> list = ListOf(head);
  const std::vector<std::string> criteria =
      kind == kMembers ? Names(dm, g->bPtf1, g->sPtfFormat1) : Names(dm, g->bPtf, g->sPtfFormat);
  const bool points = kind == kMembers ? g->bGmcType1 != 0 : g->bGmcType != 0;
  // Round results need a second header row, because each round splits into two columns; the other
  // titles then span both rows.
  const int r = o.results ? 2 : 1;

  int f = c.separate ? 1 : 0;
  std::string h1 = c.separate ? At(c.W, 0) + ",F=0,M;" : std::string();
  auto item = [&](size_t w, int span) { h1 += pf::Format("%s,F=%d,R=%d;", At(c.W, w).c_str(), f++, span); };
  item(12, r);
  switch (kind) {
    case kPlayers:
      item(1, r), item(3, r);
      if (o.bSex) item(19, r);
      if (o.bTroop) item(4, r);
      break;
    case kTeamResults:
      item(1, 2), item(2, r);
      if (o.bSex) item(19, r);
      break;
    case kMembers:
      item(4, 1), item(3, r);
      if (o.bSex) item(19, r);
      break;
    case kTeamRanking: item(1, 1), item(2, r); break;
  }
  std::string h2;
  if (o.results) {
    for (int i = 1; i <= g->Bout; ++i) {
      h1 += pf::Format(pf::LoadStr(kStrPublishRound).c_str(), i);
      // Each round takes two positions: with `f` at 4, round 1 stands at 4 and 5 and round 2 at 6
      // and 7.
      h2 += pf::Format(i > 1 ? ";%s,F=%d;%s,F=%d" : "%s,F=%d;%s,F=%d", At(c.W, 16).c_str(), f, At(c.W, 7).c_str(),
                       f + 1);
      f += 2;
    }
  }
  item(points ? 7 : 6, r);
  CriterionHeader(c, criteria, f, r, h1);
  h1 += pf::Format("%s,F=%d,R=%d", At(c.W, 12).c_str(), f, r);
  if (o.bGrade) h1 += pf::Format(";%s,F=%d,R=%d", At(c.W, 13).c_str(), f + 1, r);

  // Built from the same head as the rows, so players are matched with players and teams with
  // teams.
  OpponentIndex games(head);
  std::vector<const Rival*> byRound;
  std::vector<OpponentIndex::Seated> opponents;
  std::vector<std::string> rows;
  auto byPlace = [](const player* a, const player* b) { return a->compositor < b->compositor; };
  for (auto& [category, members] : Groups(c, list, byPlace)) {
    for (player* p : members) {
      if (!Shown(c, p)) continue;
      std::string row;
      if (c.separate) row += (category.empty() ? std::string("NULL") : Esc(category)) + ";";
      row += pf::Format("%d;", p->compositor);
      const std::string sex = o.bSex ? SexText(p) + ";" : std::string();
      switch (kind) {
        case kPlayers:
          row += pf::Format("%d;%s&pId:%d;", p->number, Esc(p->name).c_str(), p->webLoginID) + sex;
          if (o.bTroop) row += Esc(p->troop) + ";";
          break;
        case kTeamResults:
          row += pf::Format("%d;%s&pId:%d;", p->number, Esc(p->name).c_str(), p->webLoginID) + sex;
          break;
        case kMembers:
          row += pf::Format("%s;%s&pId:%d;", Esc(p->troop).c_str(), Esc(p->name).c_str(), p->webLoginID) + sex;
          break;
        case kTeamRanking:
          if (p->iType == 1 && g->ToopType == 2) {
            // The cell is markup (its names joined by line breaks); entity
            // references would end in the cell separator, so a name's own
            // angle brackets go in their full-width forms and never make a tag.
            row += pf::Format("%d;", p->number) + Esc(pf::FullWidthBrackets(p->name));
            // The break tags are added outside Esc, which is applied to each name alone, so they
            // reach the text as markup.
            for (diskplaer* d = p->MemberHead; d; d = d->next)
              if (d->pPlayer) row += "<br/>" + Esc(pf::FullWidthBrackets(d->pPlayer->name));
            row += ";";
          } else {
            row += pf::Format("%d;%s&pId:%d;", p->number, Esc(p->name).c_str(), p->webLoginID);
          }
          break;
      }
      if (o.results) {
        // Each round's record from one walk of the entrant's list (the first
        // record of a round counts, as a search by round finds it).
        const size_t rounds = static_cast<size_t>(std::max(0, int(g->Bout))) + 1;
        // Slot 0 stays unused so that a round number is its own index. Both vectors are reset for
        // each entrant, or a round without a record would show the previous entrant's.
        byRound.assign(rounds, nullptr);
        opponents.assign(rounds, OpponentIndex::Seated{});
        for (const Rival* r = p->RivalHead; r; r = r->next)
          if (r->Bout >= 1 && r->Bout <= g->Bout && !byRound[static_cast<size_t>(r->Bout)])
            byRound[static_cast<size_t>(r->Bout)] = r;
        games.ForEachOpponent(p, [&](const Rival* r, const OpponentIndex::Seated& opp) {
          // Comparing the record itself, not just its round, keeps the opponent and the score
          // taken from the same record when a round has more than one.
          if (r->Bout >= 1 && r->Bout <= g->Bout && byRound[static_cast<size_t>(r->Bout)] == r)
            opponents[static_cast<size_t>(r->Bout)] = opp;
        });
        for (int i = 1; i <= g->Bout; ++i) {
          // Rounds after doneBout + 1 stay blank even if already laid out, except when BpType is
          // 3: with doneBout 4, rounds 1 to 5 are shown.
          const Rival* rv = i <= g->doneBout + 1 || g->BpType == 3 ? byRound[static_cast<size_t>(i)] : nullptr;
          if (!rv || rv->Seat < 1) {
            // Two blank cells, one for each of the round's columns, keep the later rounds in
            // place.
            row += ";;";
            continue;
          }
          const OpponentIndex::Seated& opp = opponents[static_cast<size_t>(i)];
          // The opponent's number, with a star in front when the record's order is 0; a seated
          // record without an opponent gets a blank cell.
          row += opp.p ? pf::Format("%s%d;", rv->order == 0 ? "*" : "", opp.number) : std::string(";");
          // Result 0 leaves the score blank and result 6 prints a dash; other results print score
          // and integral added together.
          row += rv->result == 0 ? std::string(";") : rv->result == 6 ? std::string("-;") : G(rv->score + rv->integral) + ";";
        }
      }
      row += G(points ? p->integral : p->summation) + ";";
      CriterionCells(c, p, criteria, row);
      row += pf::Format("%d", p->compositor);
      Remark(c, p, row);
      rows.push_back(std::move(row));
    }
  }
  tableName = At(c.W, kind == kMembers ? 17 : o.results ? 15 : 18);
  // The second header row exists only with round results, so the single-row kinds must not pass an
  // empty one.
  return Text(o.results ? std::vector<std::string>{h1, h2} : std::vector<std::string>{h1}, rows);
}

}  // namespace rp
