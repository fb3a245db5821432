// The results table: its layout (identity columns, one block per round,
// total, criteria, fouls, place, grade, with merges over an entrant's
// records) and its records in place order.
#include "matchedit/MainDataSever.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/strings.h"
#include "report/StandingsEvents.h"
#include "StandingsLayout.h"
#include "report/helpers.h"

using namespace rp::standings;

namespace {
// The results table's criterion columns in their test order.
constexpr Crit kResultsCriteria[] = {
    {0, -1, "Integral", 1.0, kTitleN, false},     {1, -1, "SmallMark", 1.0, kTitleN, false},
    {17, -1, "Ra", 2.0, kTitleN, false},          {20, -1, "MaxDsf", 1.0, kTitleN, false},
    {21, -1, "sumIntegral", 1.0, kTitleDecr, false}, {19, -1, "MinDsf", 1.0, kTitleN, false},
    {14, -1, "CycleSum", 1.0, kTitleN, false},    {15, -1, "headjf", 1.0, kTitleN, true},
    {30, -1, "Winrate", 1.7, kTitleN, true},      {31, -1, "QsCumulative", 1.7, kTitleN, true},
    {32, -1, "zjsWarning", 1.7, kTitleN, true},   {39, -1, "AbSeriesSum", 1.7, kTitleN, true},
    {40, -1, "Average1", 1.7, kTitleN, true},     {41, -1, "Average2", 1.7, kTitleN, true},
    {33, -1, "MaxDszf", 1.7, kTitleN, true},      {34, -1, "WinPro", 1.7, kTitleN, true},
    {35, -1, "Berger", 1.7, kTitleN, true},       {25, -1, "qianjf", 1.0, kTitleN, true},
    {26, -1, "qiands", 2.2, kTitleQiands, false}, {18, -1, "VictorySum", 1.0, kTitleN, false},
    {27, -1, "FailSum", 1.0, kTitleN, false},     {28, -1, "VVictorySum", 1.0, kTitleN, false},
    {29, -1, "FFailSum", 1.0, kTitleN, false},    {2, -1, "average", 1.0, kTitleN, false},
    {10, -1, "VicCSum", 1.0, kTitleN, false},     {11, 24, "zjf", 1.0, kTitleZjf, false},
    {36, -1, "Dszjf", 1.0, kTitleN, false},       {37, -1, "stts", 1.0, kTitleN, false},
    {13, -1, "EffectiveBou", 1.0, kTitleN, false}, {9, -1, "VicSum", 1.0, kTitleN, false},
    {3, -1, "victory", 1.0, kTitleN, false},      {8, -1, "BackBou", 1.0, kTitleBackBou, false},
    {4, -1, "Cumulative", 1.0, kTitleN, false},   {5, -1, "IRatingSum", 1.0, kTitleN, false},
    {6, -1, "warning", 1.0, kTitleFouls, false},  {12, -1, "Auxiliary", 1.0, kTitleN, false},
    {7, -1, "Zvic", 1.0, kTitleN, false},         {22, -1, "Dqhs", 1.0, kTitleN, false},
    {23, -1, "ConVic", 1.0, kTitleN, false},
};

const std::vector<const char*> kResultsFields = {
    "id", "number", "name", "troop", "sex", "TEL", "IDNumber", "Native", "Level", "IRating", "CycleSum",
    "SmallMark", "Integral", "summation", "average", "victory", "BackBou", "Cumulative", "IRatingSum", "warning",
    "Auxiliary", "compositor", "VictorySum", "FailSum", "VVictorySum", "FFailSum", "Grade", "VicSum", "VicCSum",
    "zjf", "Zvic", "EffectiveBou", "headjf", "Winrate", "qianjf", "qiands", "Ra", "MinDsf", "MaxDsf",
    "sumIntegral", "Dqhs", "ConVic", "QsCumulative", "zjsWarning", "MaxDszf", "Berger", "WinPro", "Dszjf", "stts",
    "AbSeriesSum", "Average1", "Average2", "integral"};

std::string R(const char* stem, int r) { return pf::Format("%s%d", stem, r); }
}  // namespace

std::string CriterionTitle(const Crit& c, int code, const std::vector<std::string>& T,
                           const std::vector<std::string>& N, const std::vector<std::string>& W, int qiandsType,
                           int toopType, const std::string& decr) {
  auto at = [](const std::vector<std::string>& v, int i) {
    return i >= 0 && static_cast<size_t>(i) < v.size() ? v[static_cast<size_t>(i)] : std::string();
  };
  switch (c.title) {
    case kTitleDecr: return decr;
    case kTitleQiands:
      return qiandsType == 0 ? at(W, 9) : qiandsType == 1 ? at(W, 20) : qiandsType == 2 ? at(W, 10) : at(N, 26);
    case kTitleZjf: return toopType == 2 ? at(N, 24) : at(N, 11);
    case kTitleBackBou: return at(T, 23);
    case kTitleFouls: return at(T, 12);
    case kTitleCrossFouls: return at(T, 14);
    default: return at(N, code);
  }
}

std::vector<SelectedCrit> SelectCriteria(const std::string& ptfFormat, const Crit* table, size_t count,
                                         const std::vector<std::string>& T, const std::vector<std::string>& N,
                                         const std::vector<std::string>& W, int qiandsType, int toopType,
                                         const std::string& decr) {
  std::vector<SelectedCrit> out;
  for (const std::string& item : CriterionItems(ptfFormat)) {
    for (const Crit* c = table; c != table + count; ++c) {
      int code = -1;
      if (ItemSelects(item, N, c->code)) code = c->code;
      else if (c->code2 >= 0 && ItemSelects(item, N, c->code2)) code = c->code2;
      if (code < 0) continue;
      std::string name = c->field;
      if (c->nameN) name = static_cast<size_t>(code) < N.size() ? N[static_cast<size_t>(code)] : std::string();
      out.push_back({c, code, name, CriterionTitle(*c, code, T, N, W, qiandsType, toopType, decr)});
    }
  }
  return out;
}

// ---------------------------------------------------------------------------
// Layout

void CReportEvent1::OnReportInitialize() {
  rpt::Ref<rpt::DetailGrid> grid = Grid();
  grid->fillWidth = true;  // names and clubs take the paper the round columns leave
  grid->titleSection.setting = 2;
  grid->setting = 7;
  grid->RemoveAllGroups();
  Records()->SetSortFields("");
  LoadTexts(kStrTitles);
  auto t = [this](size_t i) { return Title(T_, i); };

  BindCatalogue(kResultsFields, 1);
  if (rpt::Ref<rpt::Field> number = Fld("number")) number->SetDataType(m_BpType == 5 ? rpt::kText : rpt::kInteger);
  if (m_ToopType == 3) Bind("Bureau", rpt::kText);
  if (m_ToopType == 1 || m_ToopType == 2) Bind("Club", rpt::kText);
  if (m_bSeparateRanking) AddCategoryGroup();
  m_RivalFields.clear();
  m_IntegralFields.clear();
  m_ScoreFields.clear();
  if (m_bResults && m_Bout >= 1) {
    // One reference per planned round, however many rounds the group plans.
    for (int r = 1; r <= m_Bout; ++r) {
      m_IntegralFields.push_back(Bind(R("integral", r), rpt::kText));
      m_RivalFields.push_back(Bind(R("rival", r), rpt::kText));
      m_ScoreFields.push_back(Bind(R("score_C", r), rpt::kText));
    }
  }

  grid->RemoveAllColumns();
  grid->RemoveAllTitleGroups();
  const bool team = m_ToopType == 1 || m_ToopType == 2;
  const bool members = m_ToopType >= 1 && m_bTbdz && m_bResults;
  const bool person = m_ToopType == 0 || m_bTbdz;
  auto col = [&](bool shown, const std::string& name, const std::string& title, const char* field, double width,
                 bool merge, const char* by = "") {
    if (!shown) return;
    AddColumn(name, title, field, width);
    if (merge) AddMerge(name, by);
  };
  col(m_BpType != 5, t(0), t(0), "number", 0.77, members, "number");
  col((m_ToopType == 0 || m_ToopType == 3) && m_bTroop, t(2), t(2), "troop", 2.7, m_ToopType == 3);
  col(team && m_bTroop, "Club", pf::LoadStr(kStrClub), "Club", m_bTbdz ? 1.0 : 2.7, m_bTbdz);
  col(team, t(2), t(2), "troop", m_bTbdz ? 1.0 : 2.7, m_bTbdz);
  col(m_BpType == 5, t(0), t(0), "number", 0.77, false);
  col(person, t(1), t(1), "name", 2.0, m_ToopType == 3);
  col(m_bSex && person, t(3), t(3), "sex", 0.77, m_ToopType == 3);
  col(m_bTel && person, t(47), t(47), "TEL", 2.7, m_ToopType == 3);
  col(m_IDNumber && person, t(7), t(7), "IDNumber", 2.77, m_ToopType == 3);
  col(m_bPtf && (OccursAfterStart(m_sPtfFormat, Title(N_, 5)) || OccursAfterStart(m_sPtfFormat, Title(N_, 17))),
      t(9), t(9), "IRating", 0.77, m_ToopType == 3);
  col(m_bLeveli && person, t(11), t(11), "Level", 0.77, m_ToopType == 3);
  if (m_ToopType == 3 && Fld("Bureau")) AddColumn("Bureau", pf::LoadStr(kStrBureau), "Bureau", 1.0, true);

  // Round blocks.
  if (m_bResults) {
    const std::string tr = t(40);
    std::string tp = t(14);
    if (m_iStyle == 1 || m_BpType == 5) tp = m_ToopType == 0 || m_BpType == 5 ? t(39) : t(37);
    if (m_ToopType >= 1 && m_BpType != 5) {
      tp = m_bTbdz ? t(41) : t(37);
      if (m_ToopType == 2) tp = t(45);
    }
    std::string ts = t(37);
    if (m_ToopType >= 1 && m_BpType != 5 && m_bTbdz && m_iStyle == 0) ts = t(46);
    const bool matchCols = (members && m_BpType != 5) || m_ToopType == 2;
    for (int r = 1; r <= m_Bout; ++r) {
      col(true, R("rival", r), tr, R("rival", r).c_str(), 0.8, members && m_BpType != 5);
      col(true, R("integral", r), tp, R("integral", r).c_str(), 0.7, m_bTbdz && m_ToopType == 2);
      col(matchCols, R("score_C", r), ts, R("score_C", r).c_str(), 0.7, m_bTbdz);
    }
    for (int r = 1; r <= m_Bout; ++r) {
      rpt::Ref<rpt::ColumnTitleGroup> g =
          grid->AddTitleGroup(R("Title", r), pf::Format(pf::LoadStr(kStrRoundTitle).c_str(), r));
      g->cell.SetTextAlign(rpt::kAlignCenter);
      g->AddColumn(R("rival", r));
      g->AddColumn(R("integral", r));
      if (matchCols) g->AddColumn(R("score_C", r));
    }
  }
  if (m_iStyle == 1 || m_BpType == 5) {
    const std::string tt = m_ToopType == 0 || m_BpType == 5 ? t(14) : t(42);
    AddColumn(tt, tt, "integral", 1.0, true);
    if (members) AddMerge(tt);
  }
  col(m_bGmcType == 0, t(21), t(21), "summation", 1.5, members);
  fouls_ = false;
  if (m_bPtf && !m_sPtfFormat.empty()) AddCriterionColumns(members);
  col(m_warning_kf != 0 && !fouls_, "warning", t(12), "warning", 1.0, members);
  col(true, t(25), t(25), "compositor", 1.0, members);
  col(m_bGrade, "Grade", t(38), "Grade", 3.0, members);
}

void CReportEvent1::AddCriterionColumns(bool members) {
  for (const SelectedCrit& s : SelectCriteria(m_sPtfFormat, kResultsCriteria, std::size(kResultsCriteria), T_, N_, W_,
                                              m_qiandsType, m_ToopType, m_sDecrMethod)) {
    rpt::Ref<rpt::Column> added = AddColumn(s.name, s.title, s.crit->field, s.crit->width);
    if (members) AddMerge(added->name);
    if (s.crit->title == kTitleFouls) fouls_ = true;
  }
}

// ---------------------------------------------------------------------------
// Records

void CReportEvent1::OnReportFetchRecord() {
  players_.Build(m_pPlayerHead);
  if (m_BpType == 5) {
    others_.Build(m_pOtherHead);
    labels_.Build(m_pPlayerHead);
  }
  ForEachByPlace(m_pPlayerHead, m_RankStart - 1, m_PlayerSum, m_iRanking, [this](player* e) {
    if (m_ToopType == 3)
      FillMultiGameRows(e);
    else if (m_ToopType == 0 || !m_bTbdz)
      EntrantRecord(e);
    else {
      int k = 1;
      for (diskplaer* d = e->MemberHead; d; d = d->next)
        if (d->pPlayer) MemberRecord(e, d->pPlayer, k++);
    }
  });
  if (m_BpType == 5) {
    if (rpt::Ref<rpt::Group> g = Grid()->GroupAt(0)) g->byField = "troop";
    Records()->SortRecords("troop;compositor", 1, 1);
  } else if (m_bSeparateRanking) {
    GroupByCategory(CategoryField());
  }
}

std::string CReportEvent1::OpponentText(const player* e, const Rival* r) const {
  const OpponentIndex::Seated opp = players_.Opponent(e, r);
  if (!opp.p) return {};
  return Cat(r->order == 0 && m_bXhIco < 3 ? "*" : "", pf::Format("%d", opp.number));
}

void CReportEvent1::SetRound(std::vector<rpt::Ref<rpt::Field>>& f, int round, const std::string& v) const {
  if (round >= 1 && static_cast<size_t>(round) <= f.size()) SetText(f[static_cast<size_t>(round - 1)], v);
}

namespace {
// "+" marks points not won at a table: a bye, a game awarded, a sit-out.
const char* Sign(const Rival* r) { return r->rival != 0 || (r->Seat < 1 && ScoredBye(*r)) ? "+" : ""; }
}  // namespace

CStandingsEvent::ValueRules CReportEvent1::EntrantRules() {
  ValueRules rules;
  rules.summation = 1;
  rules.winPro = 1;
  rules.maxDszfNonZero = true;
  return rules;
}

void CReportEvent1::Identity(player* e) {
  SetInt("id", e->id);
  SetInt("number", e->number);
  SetText("name", e->name);
  SetText("TEL", e->TEL);
  if (m_ToopType == 1 || m_ToopType == 2) {
    SetText("troop", e->name);
    SetText("Club", e->troop);
  } else {
    SetText("troop", e->troop);
  }
  SetText("sex", SexWord(e));
  SetText("IDNumber", e->IDNumber);
  SetText("Level", e->RRating);
  SetText("Native", e->Native);
  SetInt("IRating", static_cast<long long>(e->IRating));
}

void CReportEvent1::EntrantRecord(player* e) {
  Records()->Append();
  Identity(e);
  if (m_doneBout >= 1) WriteValues(e, EntrantRules());
  if (m_bGrade) WriteGrade(e);
  RoundCells(e);
  Records()->Post();
}

void CReportEvent1::RoundCells(player* e) {
  double j = 0;
  for (int r = 1; r <= m_Bout; ++r) {
    const Rival* rv = e->FindRival(r);
    if (!rv) continue;
    double v;
    if (m_iStyle == 1) {
      j = rv->jf;
      v = rv->score;
    } else {
      j += rv->jf;
      v = rv->score + rv->integral;  // the running total after the round
    }
    // A bye scored without a table (a knockout's first-round sit-out) counts
    // in the total, so its round shows the points.
    if (rv->Seat < 1 && !ScoredBye(*rv)) continue;
    if (rv->Seat >= 1) SetRound(m_RivalFields, r, OpponentText(e, rv));
    if (rv->result == 0) continue;
    const std::string points = rv->result == 6 ? std::string("-") : Cat(Sign(rv), G(v));
    if (m_ToopType == 2) {
      SetRound(m_ScoreFields, r, points);
      SetRound(m_IntegralFields, r, Cat(Sign(rv), G(j)));
    } else {
      SetRound(m_IntegralFields, r, points);
    }
  }
}

void CReportEvent1::MemberRecord(player* t, player* m, int k) {
  Records()->Append();
  SetInt("id", m->id);
  if (m_BpType != 5)
    SetInt("number", t->number);
  else
    SetText("number", labels_.Label(m));
  SetText("name", m_BpType == 5 || m_ToopType == 2 ? m->name : pf::Format("%d.%s", k, m->name.c_str()));
  SetText("troop", t->name);
  SetText("Club", t->troop);
  SetText("TEL", t->TEL);
  SetText("sex", SexWord(m));
  SetText("IDNumber", m->IDNumber);
  SetText("Level", m->RRating);
  SetText("Native", m->Native);
  SetInt("IRating", static_cast<long long>(m->IRating));
  if (m_doneBout >= 1) {
    ValueRules rules;
    rules.summation = 2;
    rules.winPro = 2;
    rules.conVicPositive = true;
    rules.maxDszfNonZero = true;
    WriteValues(t, rules);
  }
  if (m_bGrade) WriteGrade(t);
  MemberRoundCells(t, m);
  Records()->Post();
}

void CReportEvent1::MemberRoundCells(player* t, player* m) {
  double s = 0;
  for (int r = 1; r <= m_Bout; ++r) {
    const Rival* q = m->FindRival(r);
    if (q && q->result != 0) SetRound(m_IntegralFields, r, q->result == 6 ? std::string("-") : Cat(Sign(q), G(q->score)));
    if (m_BpType == 5) {
      if (!q) continue;
      s = m_iStyle == 1 ? q->score : s + q->score;
      if (q->Seat < 1) continue;
      const player* opp = others_.Find(m, q);
      SetRound(m_RivalFields, r,
               opp ? Cat(q->order == 0 && m_bXhIco < 3 ? "*" : "", labels_.Label(opp))
                   : std::string());
      if (q->result != 0) SetRound(m_ScoreFields, r, q->result == 6 ? std::string("-") : Cat(Sign(q), G(s)));
      continue;
    }
    const Rival* rv = t->FindRival(r);
    if (!rv) continue;
    const double j = rv->jf;
    s = m_iStyle == 1 ? rv->score : s + rv->score;
    if (rv->Seat < 1 && !ScoredBye(*rv)) continue;
    if (rv->Seat >= 1) SetRound(m_RivalFields, r, OpponentText(t, rv));
    if (rv->result == 0) continue;
    SetRound(m_ScoreFields, r, rv->result == 6 ? std::string("-") : Cat(Sign(rv), G(s)));
    if (m_ToopType == 2) SetRound(m_IntegralFields, r, Cat(Sign(rv), G(j)));
  }
}

void CReportEvent1::FillMultiGameRows(player* e) {
  std::vector<std::pair<int, cditem>> items;
  for (int r = 1; r <= m_Bout; ++r) {
    Rival* rv = e->FindRival(r);
    if (!rv || rv->Seat < 1) continue;
    cditem item;
    item.rival = OpponentText(e, rv);
    if (rv->result == 6) {
      item.round = "-";
    } else if (rv->result != 0) {
      const double v = m_iStyle == 1 ? rv->score : rv->score + rv->integral;
      item.round = Cat(Sign(rv), G(v));
      if (m_pDataSever && m_pDataSever->pDateBise) m_pDataSever->LoadRivalScore(rv, 2);
      // Two game texts at most, whatever the store holds.
      int g = 0;
      for (RivalScore* s : rv->Games) {
        if (g == 0) item.game1 = G(s->score);
        else if (g == 1) item.game2 = G(s->score);
        if (++g == 2) break;
      }
    }
    items.emplace_back(r, std::move(item));
  }
  for (int g = 1; g <= 2; ++g) {
    Records()->Append();
    Identity(e);
    SetInt("Bureau", g);
    if (m_doneBout >= 1) WriteValues(e, EntrantRules());
    if (m_bGrade) WriteGrade(e);
    for (const auto& [r, item] : items) {
      SetRound(m_RivalFields, r, item.rival);
      SetRound(m_IntegralFields, r, g == 1 ? item.game1 : item.game2);
      SetRound(m_ScoreFields, r, item.round);
    }
    Records()->Post();
  }
}
