// The round-robin cross table: one column (or a game and a match column) per
// entrant as opponent, the bye column of an odd group, the total, criteria,
// fouls, place and grade; an entrant takes one record per cycle, per team
// member or per game.
#include <unordered_map>

#include "StandingsLayout.h"
#include "matchedit/MainDataSever.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/strings.h"
#include "report/StandingsEvents.h"
#include "report/helpers.h"

using namespace rp::standings;

namespace {
// Builds a table of entrants against entrants. OnReportInitialize numbers the entrants in list
// order, binds one cross field per opponent plus the bye and the total, and adds the columns, the
// selected criteria and the merges. OnReportFetchRecord relies on that numbering: it indexes the
// games and sends an entrant to FillMultiGameRows, MemberRecord or EntrantRecord. These walk the
// round records, find the opponent's column through ColumnOf and write the cells with RivalCell
// and IntegralCell. The table below lists the criteria that SelectCriteria may choose from.
constexpr Crit kCrossCriteria[] = {
    {0, -1, "Integral", 1.0, kTitleN, false},     {1, -1, "SmallMark", 1.0, kTitleN, false},
    {17, -1, "Ra", 2.0, kTitleN, false},          {20, -1, "MaxDsf", 1.0, kTitleN, false},
    {21, -1, "sumIntegral", 1.0, kTitleDecr, false}, {19, -1, "MinDsf", 1.0, kTitleN, false},
    {14, -1, "CycleSum", 1.0, kTitleN, false},    {15, -1, "headjf", 1.0, kTitleN, false},
    {30, -1, "Winrate", 1.7, kTitleN, true},      {33, -1, "MaxDszf", 1.7, kTitleN, true},
    {34, -1, "WinPro", 1.7, kTitleN, true},       {35, -1, "Berger", 1.7, kTitleN, true},
    {37, -1, "stts", 1.0, kTitleN, false},        {25, -1, "qianjf", 1.0, kTitleN, false},
    {18, -1, "VictorySum", 1.0, kTitleN, false},  {27, -1, "FailSum", 1.0, kTitleN, false},
    {28, -1, "VVictorySum", 1.0, kTitleN, false}, {29, -1, "FFailSum", 1.0, kTitleN, false},
    {2, -1, "average", 1.0, kTitleN, false},      {40, -1, "Average1", 1.0, kTitleN, false},
    {41, -1, "Average2", 1.0, kTitleN, false},    {11, 24, "zjf", 1.0, kTitleZjf, false},
    {31, -1, "QsCumulative", 1.7, kTitleN, false}, {32, -1, "zjsWarning", 1.7, kTitleN, false},
    {39, -1, "AbSeriesSum", 1.7, kTitleN, false}, {36, -1, "Dszjf", 1.0, kTitleN, false},
    {13, -1, "EffectiveBou", 1.0, kTitleN, false}, {9, -1, "VicSum", 1.0, kTitleN, false},
    {3, -1, "victory", 1.0, kTitleN, false},      {8, -1, "BackBou", 1.0, kTitleN, false},
    {4, -1, "Cumulative", 1.0, kTitleN, false},   {5, -1, "IRatingSum", 1.0, kTitleN, false},
    {6, -1, "warning", 1.0, kTitleCrossFouls, false}, {12, -1, "Auxiliary", 1.0, kTitleN, false},
    {7, -1, "Zvic", 1.0, kTitleN, false},         {22, -1, "Dqhs", 1.0, kTitleN, false},
    {23, -1, "ConVic", 1.0, kTitleN, false},
};

// The fixed field names only. The rival and integral fields are bound separately, because their
// number depends on the entrants.
const std::vector<const char*> kCrossFields = {
    "id", "number", "name", "troop", "sex", "TEL", "IDNumber", "Level", "IRating", "SmallMark", "Integral",
    "summation", "CycleSum", "average", "victory", "BackBou", "Cumulative", "IRatingSum", "warning", "Auxiliary",
    "compositor", "VictorySum", "headjf", "Winrate", "qianjf", "FailSum", "VVictorySum", "FFailSum", "Grade",
    "VicCSum", "VicSum", "zjf", "Zvic", "EffectiveBou", "Ra", "MinDsf", "MaxDsf", "sumIntegral", "Dqhs", "ConVic",
    "MaxDszf", "Berger", "stts", "juchi", "WinPro", "Dszjf", "QsCumulative", "zjsWarning", "AbSeriesSum",
    "Average1", "Average2"};

// R("rival", 3) gives "rival3". Layout and records have to use the same stems and indexes.
std::string R(const char* stem, int i) { return pf::Format("%s%d", stem, i); }
}  // namespace

// The cross table's departures from the catalogue: no place for the
// unranked, the games' win share, the first-round-less total as text; Ra and
// qianjf only in member records.
CStandingsEvent::ValueRules CReportEventXhs::CrossRules(bool member, bool multiGame) {
  ValueRules rules;
  rules.skipUnranked = true;
  rules.winPro = 1;
  rules.qsCumAsText = true;
  rules.raQianjf = member;
  rules.multiGame = multiGame;
  return rules;
}

bool CReportEventXhs::InCycle(int round, int cycle) const {
  const int cycles = m_BpType == 2 ? 2 : 1;
  const int lower = cycle >= 1 ? m_Bout / cycles : 0;
  // With m_Bout 10 and two cycles, cycle 0 covers rounds 1 to 5 (10 / 2) and cycle 1 rounds 6 to
  // 10 (10 / 1). An odd 11 splits into 5 and 6 rounds. The cycle has to stay below the number of
  // cycles, or the divisor becomes zero.
  const int upper = m_Bout / (cycles - cycle);
  return lower < round && round <= upper;
}

// The star marks the side with order 0, and no mark is shown from m_bXhIco 3 on.
const char* CReportEventXhs::Mark(const Rival* r) const { return m_bXhIco < 3 && r->order == 0 ? "*" : ""; }

void CReportEventXhs::RivalCell(int j, const std::string& v) const {
  // Columns count from 1. A column outside the range is ignored, including the 0 that ColumnOf
  // returns for a stranger.
  if (j >= 1 && static_cast<size_t>(j) <= m_RivalFields.size()) SetText(m_RivalFields[static_cast<size_t>(j - 1)], v);
}
void CReportEventXhs::IntegralCell(int j, const std::string& v) const {
  // Without match columns the field list is empty and the call writes nothing.
  if (j >= 1 && static_cast<size_t>(j) <= m_IntegralFields.size())
    SetText(m_IntegralFields[static_cast<size_t>(j - 1)], v);
}

void CReportEventXhs::OnReportInitialize() {
  rpt::Ref<rpt::DetailGrid> grid = Grid();
  grid->titleSection.setting = 2;
  grid->setting = 7;
  LoadTexts(kStrCrossTitles);
  auto t = [this](size_t i) { return Title(T_, i); };
  grid->RemoveAllGroups();
  Records()->SetSortFields("number");
  BindCatalogue(kCrossFields, 2);
  // The records are sorted by the number: a template without it gets it.
  Bind("number", rpt::kInteger)->SetDataType(rpt::kInteger);
  if (m_ToopType >= 1) Bind("Club", rpt::kText);

  // Three layout switches derived once: multi_ means several records per entrant from cycles or
  // members, multi3_ adds the records per game, and pair_ asks for two columns per opponent. The
  // merges below depend on them.
  multi_ = m_BpType == 2 || (m_ToopType >= 1 && m_bTbdz);
  multi3_ = multi_ || m_ToopType == 3;
  pair_ = (m_BpType == 2 && m_jusum >= 1) || (m_ToopType >= 1 && m_bTbdz);
  // Filled here and read by the fetch, so the layout has to be built before the records.
  entrants_.clear();
  columns_.clear();
  for (player* p = m_pPlayerHead; p; p = p->next) {
    entrants_.push_back(p);
    // The size after the push gives a column number starting at 1, which leaves 0 free to mean
    // "not in the list".
    columns_.emplace(p, static_cast<int>(entrants_.size()));
  }
  n_ = static_cast<int>(entrants_.size());
  // Rounding up reserves a place for the bye: 5 entrants give 6, with the bye in rival6 and the
  // total in rival7. With 6 entrants there is no bye and the total is in rival7 as well.
  nEven_ = n_ % 2 ? n_ + 1 : n_;
  // One cross field per opponent, the bye and the total, however many
  // entrants the group holds; the ones the template lacks are added.
  m_RivalFields.clear();
  m_IntegralFields.clear();
  // For an odd group the loop runs one past the entrants and so binds the bye's fields too.
  for (int i = 1; i <= nEven_; ++i) {
    m_RivalFields.push_back(Bind(R("rival", i), rpt::kText));
    if (multi_ || m_ToopType == 3) m_IntegralFields.push_back(Bind(R("integral", i), rpt::kText));
  }
  m_RivalFields.push_back(Bind(R("rival", nEven_ + 1), rpt::kText));

  grid->RemoveAllColumns();
  grid->RemoveAllTitleGroups();
  auto col = [&](const std::string& name, const std::string& title, const std::string& field, double width,
                 bool text = false) {
    rpt::Ref<rpt::Column> c = AddColumn(name, title, field, width, !text);
    c->contentCell.SetFlag(4, 1);  // wraps its text
    if (text) c->titleCell.SetFlag(4, 1);
    // The name of the column is handed back so that criteria and merges can refer to it later.
    return c->name;
  };
  const bool team = m_ToopType == 1 || m_ToopType == 2;
  // In a team group the record's troop field carries the team's own name and Club the troop it
  // belongs to, so the team column shows "troop" here.
  const bool showClub = team && m_bTroop, showTeam = team, showTroop = (m_ToopType == 0 || m_ToopType == 3) && m_bTroop;
  const bool showName = m_ToopType == 0 || m_bTbdz;
  const bool showRating =
      m_bPtf && (OccursAfterStart(m_sPtfFormat, Title(N_, 5)) || OccursAfterStart(m_sPtfFormat, Title(N_, 17)));
  // The column tells an entrant's records apart: it holds the cycle, or the game number when
  // ToopType is 3.
  const bool showJuchi = m_BpType == 2 || m_ToopType == 3;
  // The column is named after its heading, not its field, so the merge below passes both t(0) and
  // "number".
  col(t(0), t(0), "number", 0.77);
  if (showClub) col("Club", pf::LoadStr(kStrClub), "Club", m_bTbdz ? 1.0 : 2.7, true);
  if (showTeam) col(t(1), t(1), "troop", m_bTbdz ? 1.0 : 2.7, true);
  if (showTroop) col("troop", t(1), "troop", 2.7, true);
  if (showName) col("name", t(2), "name", 2.0, true);
  if (m_bSex) col("sex", t(3), "sex", 0.77);
  if (m_bTel) col("TEL", t(17), "TEL", 2.7);
  if (m_IDNumber) col("IDNumber", t(4), "IDNumber", 2.77, true);
  if (showRating) col("IRating", t(5), "IRating", 0.77);
  if (m_bLeveli) col("Level", t(6), "Level", 0.77, true);
  if (showJuchi) col("juchi", t(7), "juchi", 1.0);

  rpt::Ref<rpt::ColumnTitleGroup> block = grid->AddTitleGroup("Title", pf::LoadStr(kStrCrossBlock));
  block->cell.SetTextAlign(rpt::kAlignCenter);
  // Puts the rival and integral cells of one opponent under a shared sub-heading. For members the
  // first is the member's own score and the second the team's; for two cycles they are the game
  // score and the match so far.
  auto pairColumns = [&](int i, const std::string& text) {
    col(R("rival", i), t(8), R("rival", i), 0.8);
    col(R("integral", i), t(9), R("integral", i), 0.8);
    rpt::Ref<rpt::ColumnTitleGroup> sub = block->AddGroup(R("Title", i), text);
    sub->cell.SetTextAlign(rpt::kAlignCenter);
    sub->AddColumn(R("rival", i));
    sub->AddColumn(R("integral", i));
  };
  for (int i = 1; i <= n_; ++i) {
    if (pair_) {
      pairColumns(i, pf::Format("%d", i));
    } else {
      // The heading shows the entrant's number, but the field follows the list position: a third
      // entrant with number 7 gets the column "7" bound to rival3.
      const std::string name = pf::Format("%d", entrants_[static_cast<size_t>(i - 1)]->number);
      col(name, name, R("rival", i), 1.0);
      block->AddColumn(name);
    }
  }
  // An odd group always leaves one entrant without an opponent, so it gets a bye column after the
  // entrants.
  if (n_ % 2) {
    if (pair_) {
      pairColumns(n_ + 1, t(10));
    } else {
      col(t(10), t(10), R("rival", n_ + 1), 1.0);
      block->AddColumn(t(10));
    }
  }
  // The total comes from the summation field, or from the last rival field, which the records fill
  // with the integral, when m_bGmcType is 1.
  const std::string total = m_bGmcType != 1 ? std::string("summation") : R("rival", nEven_ + 1);
  if (m_bGmcType != 1)
    col(total, t(13), total, 1.5);
  else
    col(total, m_jusum >= 1 ? t(11) : t(12), total, 1.0);
  std::vector<std::string> criteria;
  if (m_bPtf) {
    for (const SelectedCrit& s : SelectCriteria(m_sPtfFormat, kCrossCriteria, std::size(kCrossCriteria), T_, N_, W_,
                                                m_qiandsType, m_ToopType, m_sDecrMethod)) {
      // With fouls counted apart the fouls column follows the criteria.
      if (s.code == 6 && m_warning_kf != 0) continue;
      // The names are kept because the merges can only be added once the columns are known.
      criteria.push_back(col(s.name, s.title, s.crit->field, s.crit->width));
    }
  }
  if (m_warning_kf != 0) col("warning", t(14), "warning", 1.0);
  col(t(15), t(15), "compositor", 1.0);
  if (m_bGrade) col("Grade", t(16), "Grade", 3.0);

  // Merges: what does not change over an entrant's records prints once.
  if (multi3_) AddMerge(t(0), "number");
  if (showClub && m_bTbdz) AddMerge("Club");
  if (showClub && m_BpType == 2) AddMerge("Club");
  if (showTeam && m_bTbdz) AddMerge(t(1));
  if (showTeam && m_BpType == 2) AddMerge(t(1));
  if (showTroop && (m_BpType == 2 || m_ToopType == 3)) AddMerge("troop");
  // Identity columns repeat unchanged over two cycles of an individual group and over the games of
  // ToopType 3. Member records differ in name and sex, so they are not merged there.
  const bool identity = (m_BpType == 2 && m_ToopType == 0) || m_ToopType == 3;
  const std::pair<const char*, bool> ids[] = {{"name", showName}, {"sex", m_bSex != 0},       {"TEL", m_bTel != 0},
                                              {"IDNumber", m_IDNumber != 0}, {"IRating", showRating},
                                              {"Level", m_bLeveli != 0}};
  for (const auto& [name, shown] : ids)
    if (shown && identity) AddMerge(name);
  if (multi3_) AddMerge(total);
  // The test accepts "Ra" alone or followed by '#', not other names starting with those letters.
  // That criterion merges under multi3_, so also over records per game; the others merge only
  // under multi_.
  for (const std::string& c : criteria)
    if (c.rfind("Ra", 0) == 0 && (c.size() == 2 || c[2] == '#') ? multi3_ : multi_) AddMerge(c);
  if (m_warning_kf != 0 && multi_) AddMerge("warning");
  if (multi_) AddMerge(t(15), "compositor");
  if (m_bGrade && multi_) AddMerge("Grade", "Grade");
  if (m_ToopType >= 1 && m_bTbdz && m_BpType == 2) AddMerge("juchi", "juchi");
  if (pair_) {
    // The match text repeats over an entrant's records, so it is merged per opponent while the
    // rival cells stay separate.
    for (int i = 1; i <= n_; ++i) AddMerge(R("integral", i));
    if (n_ % 2) AddMerge(R("integral", n_ + 1));
  }
}

// ---------------------------------------------------------------------------
// Records

void CReportEventXhs::OnReportFetchRecord() {
  // The opponent lookups of all three record writers go through this index, so it comes before the
  // loop.
  games_.Build(m_pPlayerHead);
  std::vector<std::string> sexes;
  SplitString(sexes, pf::LoadStr(kStrSexes), ',');
  const int cycles = m_BpType == 2 ? 2 : 1;
  for (player* e : entrants_) {
    if (m_ToopType == 3) {
      // Writes both game records itself, so the cycle loop below is skipped.
      FillMultiGameRows(e, sexes);
      continue;
    }
    for (int y = 0; y < cycles; ++y) {
      if (m_ToopType >= 1 && m_bTbdz) {
        // The chain is built anew for each cycle and released after its members are written.
        diskplaer* chain = ChainPlayersBySeat(e, m_PlayerSum);
        // The number in front of a member's name starts again at 1 in each cycle and skips chain
        // entries without a player.
        int k = 1;
        for (diskplaer* d = chain; d; d = d->next)
          if (d->pPlayer) MemberRecord(e, d->pPlayer, k++, y);
        FreeSeatChain(chain);
      } else {
        EntrantRecord(e, y);
      }
    }
  }
}

void CReportEventXhs::Identity(player* e) {
  SetInt("id", e->id);
  SetInt("number", e->number);
  SetText("name", e->name);
  SetText("TEL", e->TEL);
  // With iType 1 or more the entrant is itself the team: its name goes to the troop field and its
  // troop to Club.
  if (e->iType >= 1) {
    SetText("troop", e->name);
    SetText("Club", e->troop);
  } else {
    SetText("troop", e->troop);
  }
  SetText("sex", SexWord(e));
  SetText("IDNumber", e->IDNumber);
  SetText("Level", e->RRating);
  SetInt("IRating", static_cast<long long>(e->IRating));
}

// The column of an entrant of the list; 0 for one outside it.
int CReportEventXhs::ColumnOf(const player* p) const {
  // Looked up by pointer, so two entrants with the same number or name still get their own
  // columns.
  const auto it = columns_.find(p);
  return it == columns_.end() ? 0 : it->second;
}

void CReportEventXhs::EntrantRecord(player* e, int y) {
  Records()->Append();
  Identity(e);
  // Before a round is done the values and the total stay empty, so no zeros are printed.
  if (m_doneBout >= 1) {
    WriteValues(e, CrossRules(false, false));
  }
  if (m_bGrade) WriteGrade(e, false);
  if (m_BpType == 2) SetText("juchi", pf::Format(pf::LoadStr(kStrCycle).c_str(), FormatChineseNumber(y + 1).c_str()));

  const bool matches = m_BpType == 2 && m_jusum >= 1;
  // Index 0 stays unused and n_ + 1 is the bye, which makes n_ + 2 entries.
  std::vector<int> balance(static_cast<size_t>(n_) + 2, 0);
  // Keeps a running balance per opponent and rewrites the cell after each game, so the last call
  // stands. A win followed by a loss goes from 1 to 0, and the cell changes from m_victory_c to
  // m_deuce_c.
  auto matchCell = [&](int j, int result) {
    int& b = balance[static_cast<size_t>(j)];
    b += result == 1 ? 1 : result == 2 ? -1 : 0;
    IntegralCell(j, G(b > 0 ? m_victory_c : b < 0 ? m_fail_c : m_deuce_c));
  };
  const int self = ColumnOf(e);
  if (self) {
    RivalCell(self, "--");
    if (m_BpType == 2) IntegralCell(self, "--");
  }
  for (Rival* r = e->RivalHead; r; r = r->next) {
    player* opp = r->Seat >= 1 ? games_.Find(e, r) : nullptr;
    const int j = opp ? ColumnOf(opp) : 0;
    // An opponent who is not in the list is skipped here; otherwise its column 0 would be taken
    // for a bye below.
    if (opp && (!j || j == self)) continue;
    if (j) {
      if (r->result == 0) continue;
      // The score belongs to this record's cycle only, while the match text counts both cycles and
      // so reads the same in both records.
      if (InCycle(r->Bout, y)) RivalCell(j, Cat(Mark(r), G(r->score)));
      if (matches) matchCell(j, r->result);
    } else if (n_ % 2) {
      // Only a bye that was played: every round is laid out in advance, and
      // a round to come has no result yet.
      if (r->result == RESULT_NONE || r->result == RESULT_OUT) continue;
      // A bye has no side to mark.
      if (InCycle(r->Bout, y)) RivalCell(n_ + 1, G(r->score));
      if (matches) matchCell(n_ + 1, r->result);
    }
  }
  // The total always sits one past the even count, the same index the layout bound for it.
  if (m_doneBout >= 1) RivalCell(nEven_ + 1, G(e->integral));
  Records()->Post();
}

void CReportEventXhs::MemberRecord(player* t, player* x, int k, int y) {
  Records()->Append();
  SetInt("id", x->id);
  // Number, troop and club are the team's, so its member records sort together and can be merged;
  // id, name, sex and level come from the member.
  SetInt("number", t->number);
  // The second member prints as "2." followed by the name.
  SetText("name", pf::Format("%d.%s", k, x->name.c_str()));
  SetText("TEL", t->TEL);
  SetText("troop", t->name);
  SetText("Club", t->troop);
  SetText("sex", SexWord(x));
  SetText("IDNumber", x->IDNumber);
  SetText("Level", x->RRating);
  SetInt("IRating", static_cast<long long>(x->IRating));
  if (m_doneBout >= 1) {
    WriteValues(t, CrossRules(true, false));
  }
  if (m_bGrade) WriteGrade(t, false);
  if (m_BpType == 2) SetText("juchi", pf::Format(pf::LoadStr(kStrCycle).c_str(), FormatChineseNumber(y + 1).c_str()));
  const int self = ColumnOf(t);
  if (self) {
    RivalCell(self, "--");
    IntegralCell(self, "--");
  }
  for (Rival* r = t->RivalHead; r; r = r->next) {
    player* opp = r->Seat >= 1 ? games_.Find(t, r) : nullptr;
    int j = opp ? ColumnOf(opp) : 0;
    // As in EntrantRecord, an opponent outside the list has to be dropped before the bye test.
    if (opp && (!j || j == self)) continue;
    if (!j) {
      // The bye, once it was played.
      if (n_ % 2 == 0 || r->result == RESULT_NONE || r->result == RESULT_OUT) continue;
      // The bye has no entry in columns_, so its column is set by hand and the code below treats
      // it like an opponent's.
      j = n_ + 1;
    } else if (r->result == 0) {
      continue;
    }
    if (!InCycle(r->Bout, y)) continue;
    IntegralCell(j, opp ? Cat(Mark(r), G(r->score)) : G(r->score));  // a bye has no side to mark
    // The member's own record is looked up by round. When there is none, or it has no result, the
    // team's score still shows and the member's cell stays blank.
    const Rival* own = x->FindRival(r->Bout);
    if (own && own->result != 0) RivalCell(j, G(own->score));
  }
  if (m_doneBout >= 1) RivalCell(nEven_ + 1, G(t->integral));
  Records()->Post();
}

void CReportEventXhs::FillMultiGameRows(player* e, const std::vector<std::string>&) {
  // One slot per entrant and none for the bye: a record without a listed opponent has column 0 and
  // is skipped.
  std::vector<cditem> items(static_cast<size_t>(n_));
  const int self = ColumnOf(e);
  if (self) {
    // The entrant's own column shows dashes in both game records and in the match text.
    cditem& own = items[static_cast<size_t>(self - 1)];
    own.game1 = own.game2 = own.match = "-";
  }
  for (Rival* r = e->RivalHead; r; r = r->next) {
    player* opp = r->Seat >= 1 ? games_.Find(e, r) : nullptr;
    const int j = opp ? ColumnOf(opp) : 0;
    if (!j || j == self || r->result == 0) continue;
    cditem& item = items[static_cast<size_t>(j - 1)];
    // A result of 6 leaves a dash as the match text and both game texts empty, without loading any
    // games.
    if (r->result == 6) {
      item.match = "-";
      continue;
    }
    // The match text is the round's own points.
    item.match = G(r->score);
    // The games are loaded before the loop that reads r->Games; without an open competition file
    // the list is used as it is.
    if (m_pDataSever && m_pDataSever->pDateBise) m_pDataSever->LoadRivalScore(r, 2);
    int g = 0;
    for (RivalScore* s : r->Games) {
      // Each game carries its own order, so the star can differ between the two texts of one
      // match.
      const std::string text = Cat(m_bXhIco < 3 && s->order == 0 ? "*" : "", G(s->score));
      if (g == 0) item.game1 = text;
      else item.game2 = text;
      if (++g == 2) break;  // two game texts at most
    }
  }
  // The texts were gathered first because both records draw on them: the first takes game1, the
  // second game2, and the match text goes into both.
  for (int g = 0; g < 2; ++g) {
    Records()->Append();
    Identity(e);
    SetText("juchi", pf::Format("%d", g + 1));
    if (m_doneBout >= 1) {
      WriteValues(e, CrossRules(false, true));
    }
    if (m_bGrade) WriteGrade(e, false);
    // Opponents without a result have empty items, so their cells are written as empty texts.
    for (int j = 1; j <= n_; ++j) {
      const cditem& item = items[static_cast<size_t>(j - 1)];
      RivalCell(j, g == 0 ? item.game1 : item.game2);
      IntegralCell(j, item.match);
    }
    // The same total goes into both records, which lets the merge on the total column print it
    // once.
    if (m_doneBout >= 1) RivalCell(nEven_ + 1, G(e->integral));
    Records()->Post();
  }
}
