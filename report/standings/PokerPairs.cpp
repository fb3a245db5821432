// The card-game pairs sheets: the ranking sheet with each pair's totals, and
// the results sheet with one column per game holding each pair's match-point
// share on that game, regrouped from the tables' game rows.
#include <algorithm>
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
constexpr int kStrExport = 178;
constexpr const char* kResultsTemplate = "grf/扑克双人赛(成绩表).grf";
constexpr const char* kRankingTemplate = "grf/扑克双人赛(名次表).grf";

fGroup* Current(CMainDataSever* dm) {
  return dm && dm->pSysParameter ? dm->pSysParameter->pCurGroup : nullptr;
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
  grid->RemoveAllColumns();
  grid->RemoveAllTitleGroups();
  m_PropoFields.clear();

  auto add = [&](const std::string& name, const std::string& title, double width) {
    rp::standings::CenterColumn(*grid->AddColumn(name, title, name, width));
  };
  add("number", "编号", 0.82);
  add("name", "名称", 3.0);
  if (m_bResults && g && m_pDataSever) {
    const int games = (g->Match.pkScore + 1) * (g->doneBout + 1);
    for (int i = 0; i < games; ++i) {
      const std::string name = pf::Format("Propo_%d", i);
      rpt::Ref<rpt::Field> f = rs->FieldByName(name);
      if (!f) f = rs->AddField(name, rpt::kNumber);
      f->SetFormat("0.#");
      m_PropoFields.push_back(f);
      add(name, m_pDataSever->Pk_pjToChr(i + 1), 0.85);
    }
  }
  add("Score", "得分", 0.85);
  if (g && g->bPtf && !g->sPtfFormat.empty()) {
    std::vector<std::string> titles;
    SplitString(titles, pf::LoadStr(rp::standings::kStrCriteria), ';');
    auto title = [&](size_t i) { return i < titles.size() ? titles[i] : std::string(); };
    for (const std::string& item : rp::standings::CriterionItems(g->sPtfFormat)) {
      const int code = rp::standings::LeadingNumber(item);
      if (code == 38 && !grid->ColumnByName("MpScore")) add("MpScore", title(38), 0.85);
      if (code == 6 && !grid->ColumnByName("Warningsum")) add("Warningsum", title(6), 0.85);
    }
  }
  add("compositor", "排名", 0.82);
}

void CReportPkXLEvent::Totals(player* p) const {
  // A template without one of its own fields cannot show the sheet.
  if (m_pFieldNumber) m_pFieldNumber->SetAsInteger(p->number);
  if (m_pFieldName) m_pFieldName->SetAsString(p->name);
  if (m_pFieldTroop) m_pFieldTroop->SetAsString(p->troop);
  if (m_pFieldScore) m_pFieldScore->SetAsFloat(p->summation);
  if (m_pFieldMpScore) m_pFieldMpScore->SetAsString(pf::Format("%g", static_cast<double>(p->dszjf)));
  if (m_pFieldWarningsum) m_pFieldWarningsum->SetAsString(pf::Format("%d", p->sumwarning));
  if (m_pFieldCompositor) m_pFieldCompositor->SetAsInteger(p->compositor);
}

void CReportPkXLEvent::OnReportFetchRecord() {
  if (!m_pReport || !m_pDataSever) return;
  rpt::Ref<rpt::Recordset> rs = m_pReport->GetDetailGrid()->GetRecordset();
  if (!m_bResults) {
    for (player* p = m_pDataSever->TroopHead; p; p = p->next) {
      rs->Append();
      Totals(p);
      rs->Post();
    }
    return;
  }
  fGroup* g = Current(m_pDataSever);
  if (!g) return;
  const int perBlock = g->Match.pkScore + 1;
  const int tables = (m_pDataSever->TroopSum + 1) / 2;

  using Side = rp::standings::TableSide;
  rp::standings::TableSides seats = rp::standings::SeatedSides(m_pDataSever->TroopHead, g->doneBout + 1, tables);

  // Games in order of first appearance, each with every table's result.
  struct Result {
    Side side[2];
    const RivalScore* s[2] = {nullptr, nullptr};
  };
  std::vector<std::pair<int, std::vector<Result>>> games;
  for (int round = 1; round <= g->doneBout + 1; ++round)
    for (int table = 1; table <= tables; ++table) {
      auto it = seats.find({round, table});
      if (it == seats.end()) continue;
      const std::array<Side, 2>& sides = it->second;
      for (int side = 0; side < 2; ++side)
        if (sides[side].r) m_pDataSever->LoadRivalScore(sides[side].r, static_cast<unsigned short>(perBlock));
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
        const int number = first + k;
        auto at = std::find_if(games.begin(), games.end(), [&](const auto& e) { return e.first == number; });
        if (at == games.end()) at = games.insert(games.end(), {number, {}});
        at->second.push_back(res);
      }
    }

  // Regrouped by pair, pairs in order of first appearance.
  std::vector<PairGames> pairs;
  for (const auto& [number, results] : games)
    for (const Result& res : results)
      for (int side = 0; side < 2; ++side) {
        player* p = res.side[side].p;
        if (!p) continue;
        auto at = std::find_if(pairs.begin(), pairs.end(), [&](const PairGames& x) { return x.pPlayer == p; });
        if (at == pairs.end()) at = pairs.insert(pairs.end(), PairGames{p, {}});
        at->items.push_back({number, res.s[side]});
      }

  for (const PairGames& pair : pairs) {
    rs->Append();
    Totals(pair.pPlayer);
    // Each game stands under its own number's column, so a game nobody
    // played leaves its column empty instead of shifting the later ones.
    for (const auto& [number, score] : pair.items) {
      const size_t column = static_cast<size_t>(number - 1);
      if (score && number >= 1 && column < m_PropoFields.size() && m_PropoFields[column])
        m_PropoFields[column]->SetAsFloat(score->score2);
    }
    rs->Post();
  }
  // The game rows were read for this sheet only.
  for (auto& [key, sides] : seats)
    for (Side& s : sides)
      if (s.r) s.r->ClearGames();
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
  m_sTemplatePath = pf::JoinPath(GetDocumentsDir(), m_bResults ? kResultsTemplate : kRankingTemplate);
  if (!m_pReport || !m_pDataSever || !g) return;
  LoadTemplate();
  SetStandingsHeader(*g, g->name);
  SetLinkAndLogo(g, false);

  auto e = std::make_shared<CReportPkXLEvent>();
  e->m_sExportName = ExportName(kStrExport);
  e->m_pDataSever = m_pDataSever;
  e->m_bResults = m_bResults;
  StartWithGridLook(e);
}
