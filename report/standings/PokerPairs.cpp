// The card-game pairs sheets: the ranking sheet with each pair's totals, and
// the results sheet with one column per game holding each pair's match-point
// share on that game, regrouped from the tables' game rows.
#include <algorithm>
#include <array>
#include <map>

#include "matchedit/MainDataSever.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/strings.h"
#include "report/ReportMainDlg.h"
#include "report/StandingsEvents.h"
#include "report/StandingsMulti.h"
#include "report/helpers.h"

namespace {
constexpr int kStrResultsExport = 178, kStrRankingExport = 179, kStrClub = 278, kStrBye = 70360;
constexpr int kResultsTemplate = 70347, kRankingTemplate = 70348;

fGroup* Current(CMainDataSever* dm) {
  return dm && dm->pSysParameter ? dm->pSysParameter->pCurGroup : nullptr;
}

using Side = rp::standings::TableSide;

// One table's result on one game: both sides and their game rows.
struct Result {
  Side side[2];
  const RivalScore* s[2] = {nullptr, nullptr};
};

// The games of rounds 1 .. doneBout + 1, in order of first appearance, each
// with every table's result. The game rows are read into the round rows in
// `seats` for as long as this lives.
struct PlayedGames {
  rp::standings::TableSides seats;
  std::vector<std::pair<int, std::vector<Result>>> games;
  // The round each game was played in, and the pairs seated alone at a
  // table of a round (an odd field's sit-out).
  std::map<int, int> roundOf;
  std::vector<std::pair<int, const player*>> alone;

  PlayedGames(CMainDataSever& dm, const fGroup& g) {
    const int perBlock = g.Match.pkScore + 1;
    const int tables = (dm.TroopSum + 1) / 2;
    seats = rp::standings::SeatedSides(dm.TroopHead, g.doneBout + 1, tables);
    for (int round = 1; round <= g.doneBout + 1; ++round)
      for (int table = 1; table <= tables; ++table) {
        auto it = seats.find({round, table});
        if (it == seats.end()) continue;
        const std::array<Side, 2>& sides = it->second;
        // The sitting-out pair of an odd field played nothing there.
        if (!sides[0].r || !sides[1].r) {
          for (const Side& one : sides)
            if (one.r && one.p) alone.push_back({round, one.p});
          continue;
        }
        for (int side = 0; side < 2; ++side)
          if (sides[side].r) dm.LoadRivalScore(sides[side].r, static_cast<unsigned short>(perBlock));
        int block = sides[0].r ? sides[0].r->warning : 0;
        if (block == 0 && sides[1].r) block = sides[1].r->warning;
        const int first = perBlock * (block - 1) + 1;
        CListEx<RivalScore*>::iterator next[2];
        for (int side = 0; side < 2; ++side)
          if (sides[side].r) next[side] = sides[side].r->Games.begin();
        for (int k = 0; k < perBlock; ++k) {
          Result res;
          for (int side = 0; side < 2; ++side) {
            res.side[side] = sides[side];
            Rival* r = sides[side].r;
            if (r && next[side] != r->Games.end()) res.s[side] = *next[side]++;
          }
          if (!res.s[0] && !res.s[1]) continue;
          // A deal the scorer skips has no share on this sheet either.
          if (rp::standings::DealUndecided(*sides[0].r, *sides[1].r, res.s[0], res.s[1])) continue;
          const int number = first + k;
          auto at = std::find_if(games.begin(), games.end(), [&](const auto& e) { return e.first == number; });
          if (at == games.end()) at = games.insert(games.end(), {number, {}});
          at->second.push_back(res);
          roundOf.emplace(number, round);
        }
      }
  }
  PlayedGames(const PlayedGames&) = delete;
  PlayedGames& operator=(const PlayedGames&) = delete;
  // The game rows were read for this sheet only.
  ~PlayedGames() {
    for (auto& [key, sides] : seats)
      for (Side& s : sides)
        if (s.r) s.r->ClearGames();
  }

  // The numbers of the games played, in ascending order.
  std::vector<int> Numbers() const {
    std::vector<int> out;
    for (const auto& [number, results] : games) out.push_back(number);
    std::sort(out.begin(), out.end());
    return out;
  }
};

// Pairs by place; pairs without one follow in the list's order.
void ByPlace(std::vector<player*>& pairs) {
  std::stable_sort(pairs.begin(), pairs.end(), [](const player* a, const player* b) {
    const bool ra = a->compositor > 0, rb = b->compositor > 0;
    if (ra != rb) return ra;
    return ra && a->compositor < b->compositor;
  });
}

}  // namespace

void CReportPkXLEvent::OnReportInitialize() {
  if (!m_pReport) return;
  fGroup* g = Current(m_pDataSever);
  rpt::Ref<rpt::DetailGrid> grid = m_pReport->GetDetailGrid();
  rpt::Ref<rpt::Recordset> rs = grid->GetRecordset();
  grid->RemoveAllGroups();
  m_pFieldNumber = rs->FieldByName("number");
  m_pFieldName = rs->FieldByName("name");
  m_pFieldTroop = rs->FieldByName("troop");
  m_pFieldScore = rs->FieldByName("Score");
  m_pFieldCompositor = rs->FieldByName("compositor");
  m_pFieldMpScore = rs->FieldByName("MpScore");
  if (!m_pFieldMpScore) m_pFieldMpScore = rs->AddField("MpScore", rpt::kText);
  m_pFieldWarningsum = rs->FieldByName("Warningsum");
  if (!m_pFieldWarningsum) m_pFieldWarningsum = rs->AddField("Warningsum", rpt::kText);
  m_pFieldMembers = rs->FieldByName("Members");
  if (!m_pFieldMembers) m_pFieldMembers = rs->AddField("Members", rpt::kText);
  // Totals print as they are ranked by, with two decimals at most.
  if (m_pFieldScore) m_pFieldScore->SetFormat("0.##");
  grid->RemoveAllColumns();
  grid->RemoveAllTitleGroups();
  m_PropoFields.clear();

  auto add = [&](const std::string& name, const std::string& title, double width) {
    rp::standings::CenterColumn(*grid->AddColumn(name, title, name, width));
  };
  std::vector<std::string> words;
  SplitString(words, pf::LoadStr(rp::standings::kStrTitles), ';');
  auto word = [&](size_t i) { return i < words.size() ? words[i] : std::string(); };
  // The columns before and after the games, then the games in the width
  // the page leaves them: a grid wider than the page would be narrowed as a
  // whole, and the totals shrunk past reading.
  struct Col {
    std::string name, title;
    double width;
  };
  std::vector<Col> head{{"number", word(0), 0.82}, {"name", word(36), 3.0}};
  if (m_bTroop) head.push_back({"troop", pf::LoadStr(kStrClub), 2.2});
  if (m_bTbdz) head.push_back({"Members", word(1), 3.0});
  std::vector<Col> tail{{"Score", word(39), 1.3}};
  if (g && g->bPtf && !g->sPtfFormat.empty()) {
    std::vector<std::string> titles;
    SplitString(titles, pf::LoadStr(rp::standings::kStrCriteria), ';');
    auto title = [&](size_t i) { return i < titles.size() ? titles[i] : std::string(); };
    auto has = [&](const char* n) {
      return std::any_of(tail.begin(), tail.end(), [&](const Col& c) { return c.name == n; });
    };
    for (const std::string& item : rp::standings::CriterionItems(g->sPtfFormat)) {
      const int code = rp::standings::LeadingNumber(item);
      if (code == 38 && !has("MpScore")) tail.push_back({"MpScore", title(38), 1.3});
      if (code == 6 && !has("Warningsum")) tail.push_back({"Warningsum", title(6), 1.0});
    }
  }
  tail.push_back({"compositor", pf::LoadStr(rp::standings::kStrPlace), 0.82});
  for (const Col& c : head) add(c.name, c.title, c.width);
  m_PropoGames.clear();
  if (m_bResults && g && m_pDataSever) {
    // One column per game played so far, titled with its number: a rotating
    // movement numbers the games of a round by the sets its tables play, so
    // the numbers run past the count of games played and leave gaps.
    const std::vector<int> numbers = PlayedGames(*m_pDataSever, *g).Numbers();
    const rpt::PageSetup& page = m_pReport->Page();
    double fixed = 0;
    for (const std::vector<Col>* part : {&head, &tail})
      for (const Col& c : *part) fixed += c.width;
    const double room = page.PageWidth() - page.leftMargin - page.rightMargin - fixed;
    const double width =
        numbers.empty() ? 0.85 : std::clamp(room / static_cast<double>(numbers.size()), 0.6, 0.85);
    for (size_t i = 0; i < numbers.size(); ++i) {
      const std::string name = pf::Format("Propo_%d", static_cast<int>(i));
      rpt::Ref<rpt::Field> f = rs->FieldByName(name);
      if (!f) f = rs->AddField(name, rpt::kNumber);
      f->SetFormat("0.#");
      m_PropoFields.push_back(f);
      m_PropoGames.push_back(numbers[i]);
      add(name, std::to_string(numbers[i]), width);
    }
  }
  for (const Col& c : tail) add(c.name, c.title, c.width);
}

void CReportPkXLEvent::Totals(player* p) const {
  // A template without one of its own fields cannot show the sheet.
  if (m_pFieldNumber) m_pFieldNumber->SetAsInteger(p->number);
  if (m_pFieldName) m_pFieldName->SetAsString(p->name);
  if (m_pFieldTroop) m_pFieldTroop->SetAsString(p->troop);
  // A pair that has played no deal yet has no percentage to show.
  if (m_pFieldScore && HasCardPercentage(*p)) m_pFieldScore->SetAsFloat(p->summation);
  if (m_pFieldMpScore) m_pFieldMpScore->SetAsString(pf::Format("%g", static_cast<double>(p->dszjf)));
  if (m_pFieldWarningsum) m_pFieldWarningsum->SetAsString(pf::Format("%d", p->sumwarning));
  if (m_pFieldCompositor) m_pFieldCompositor->SetAsInteger(p->compositor);
  if (m_pFieldMembers) {
    std::string names;
    for (const diskplaer* d = p->MemberHead; d; d = d->next)
      if (d->pPlayer) names += (names.empty() ? "" : " ") + d->pPlayer->name;
    m_pFieldMembers->SetAsString(names);
  }
}

void CReportPkXLEvent::OnReportFetchRecord() {
  if (!m_pReport || !m_pDataSever) return;
  rpt::Ref<rpt::Recordset> rs = m_pReport->GetDetailGrid()->GetRecordset();
  if (!m_bResults) {
    std::vector<player*> byPlace;
    for (player* p = m_pDataSever->TroopHead; p; p = p->next) byPlace.push_back(p);
    ByPlace(byPlace);
    for (player* p : byPlace) {
      rs->Append();
      Totals(p);
      rs->Post();
    }
    return;
  }
  fGroup* g = Current(m_pDataSever);
  if (!g) return;
  const PlayedGames played(*m_pDataSever, *g);

  // Regrouped by pair, pairs in order of first appearance.
  std::vector<PairGames> pairs;
  for (const auto& [number, results] : played.games)
    for (const Result& res : results)
      for (int side = 0; side < 2; ++side) {
        player* p = res.side[side].p;
        if (!p) continue;
        auto at = std::find_if(pairs.begin(), pairs.end(), [&](const PairGames& x) { return x.pPlayer == p; });
        if (at == pairs.end()) at = pairs.insert(pairs.end(), PairGames{p, {}});
        at->items.push_back({number, res.s[side]});
      }

  // Every pair is listed, as the ranking sheet lists them: one that has
  // met no game yet (sat out, or its table not played) with blank figures.
  for (player* p = m_pDataSever->TroopHead; p; p = p->next)
    if (std::none_of(pairs.begin(), pairs.end(), [&](const PairGames& x) { return x.pPlayer == p; }))
      pairs.push_back(PairGames{p, {}});
  // Listed by place, as the ranking sheet lists them.
  std::vector<player*> order;
  for (const PairGames& pair : pairs) order.push_back(pair.pPlayer);
  ByPlace(order);
  std::stable_sort(pairs.begin(), pairs.end(), [&](const PairGames& a, const PairGames& b) {
    return std::find(order.begin(), order.end(), a.pPlayer) < std::find(order.begin(), order.end(), b.pPlayer);
  });

  std::map<int, size_t> column;
  for (size_t i = 0; i < m_PropoGames.size() && i < m_PropoFields.size(); ++i) column[m_PropoGames[i]] = i;
  // A round's first game column, where a pair that sat the round out is
  // marked 轮空.
  std::map<int, size_t> roundColumn;
  for (const auto& [number, round] : played.roundOf)
    if (auto at = column.find(number); at != column.end())
      if (auto r = roundColumn.find(round); r == roundColumn.end() || m_PropoGames[r->second] > number)
        roundColumn[round] = at->second;
  // The movement seats an odd field's sit-out pair alone at a table.
  auto satOut = [&](const player* p, int round) {
    return std::any_of(played.alone.begin(), played.alone.end(),
                       [&](const auto& a) { return a.first == round && a.second == p; });
  };
  const std::string bye = pf::LoadStr(kStrBye);
  for (const PairGames& pair : pairs) {
    rs->Append();
    Totals(pair.pPlayer);
    for (const auto& [round, at] : roundColumn)
      if (m_PropoFields[at] && satOut(pair.pPlayer, round)) m_PropoFields[at]->SetAsString(bye);
    // Each game stands under its own number's column; a game the pair did
    // not play leaves its column empty.
    for (const auto& [number, score] : pair.items) {
      auto at = column.find(number);
      if (score && at != column.end() && m_PropoFields[at->second])
        m_PropoFields[at->second]->SetAsFloat(score->score2);
    }
    rs->Post();
  }
}

void CReportPkXLEvent::OnExportBegin(rpt::ExportOption& option) {
  ExportBeginShared(option);
  if (!m_pReport) return;
  if (rpt::Ref<rpt::Section> header = m_pReport->SectionByName("ReportHeader1"))
    header->SetVisible(option.kind == rpt::kExportOdt || option.kind == rpt::kExportPdf ||
                       option.kind == rpt::kExportPng);
}

void CReportPkXLEvent::OnExportEnd(rpt::ExportOption&) { ExportEndShared(); }

void CReportMainDlg::ShowPokerPairs() {
  fGroup* g = CurrentGroup();
  m_sTemplatePath = rp::DataPath(m_bResults ? kResultsTemplate : kRankingTemplate);
  if (!m_pReport || !m_pDataSever || !g) return;
  LoadTemplate();
  // Titled by the rounds the sheet counts, and saying so while a table of
  // them lacks its deals.
  SetStandingsHeader(*g, g->name);
  SetLinkAndLogo(g, false);

  auto e = std::make_shared<CReportPkXLEvent>();
  e->m_sExportName = ExportName(m_bResults ? kStrResultsExport : kStrRankingExport);
  e->m_pDataSever = m_pDataSever;
  e->m_bResults = m_bResults;
  e->m_bTroop = m_bTroop;
  e->m_bTbdz = m_bResults ? m_bTbdz : 0;
  StartWithGridLook(e);
}
