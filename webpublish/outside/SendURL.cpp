// The results records of the xiangqi site ("GBK2.00") and the amateur-games
// site ("UTF1.03"), their tables, and the posts that send them.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "matchedit/MainDataSever.h"
#include "matchedit/levels.h"
#include "outside_common.h"
#include "platform/format.h"
#include "platform/strings.h"
#include "webpublish/OutsideSites.h"

using pf::Format;
using wpo::Clean;
using wpo::G;

namespace {

// The inputs shared by the parts of one record. The pointers are borrowed from the caller, and the
// two sums go to wpo::ListOf with their lists.
struct Ctx {
  SysParameter* sys;
  fGroup* g;
  player* players;
  player* teams;
  unsigned short playerSum;
  unsigned short teamSum;
};

// An empty return leaves the item out of the record altogether. That happens for an unlisted type,
// and for type 4 in the amateur-games record, whose caller passes false.
std::string PairingItem(int bpType, bool withDoubleKnockout) {
  switch (bpType) {
    case 0: return "{编排制度=积分编排}";
    case 1: return "{编排制度=单循环}";
    case 2: return "{编排制度=双循环}";
    case 3: return "{编排制度=单败淘汰}";
    case 4: return withDoubleKnockout ? "{编排制度=双败淘汰}" : "";
    case 5: return "{编排制度=团体对抗}";
    default: return "";
  }
}

// Tie-break value of the xiangqi record; false for a name it does not know.
bool DpValue(const std::string& n, const player* p, std::string& o) {
  // Each recognised name appends exactly one cell with its comma, and an empty cell where the
  // value counts as absent: Zvic 0 gives just ",". Skipping the comma would shift the cells after
  // it. On false nothing has been appended.
  auto g = [&](double v) { o += G(v) + ","; };
  auto d = [&](long v) { o += Format("%d,", int(v)); };
  if (n == "个人积分") g(p->integral);
  else if (n == "对手分") g(p->SmallMark);
  else if (n == "中间对手分") g(p->average);
  else if (n == "后手胜局数") d(p->victory);
  else if (n == "累进分") g(p->Cumulative);
  else if (n == "对手等级分") d(long(p->IRatingSum));
  else if (n == "犯规次数") d(p->sumwarning);
  else if (n == "直胜") p->Zvic > 0 ? g(p->Zvic) : void(o += ",");
  else if (n == "后手局数") d(p->BackBou);
  else if (n == "胜局数") d(p->vicSum);
  else if (n == "胜场数") d(p->vicCSum);
  else if (n == "总局分" || n == "总级分") g(p->zjf);
  else if (n == "辅助分") g(p->Auxiliary);
  else if (n == "参赛局数") d(p->Bou);
  else if (n == "小分") g(p->CycleSum);
  else if (n == "首台局分") g(p->headjf);
  else if (n == "对手平均等级分") g(p->Ra);
  else if (n == "胜对手分") g(p->VictorySum);
  else if (n == "递减最低对手分")
    o += p->MinDsfBou > 0 ? Format("%d-%s,", p->MinDsfBou, G(p->MinDsf).c_str()) : ",";
  else if (n == "最高对手分") g(p->MaxDsf);
  else if (n == "逐轮递减法")
    o += p->DecreasingBou > 0 ? Format("%d-%s,", p->DecreasingBou, G(p->sumIntegral).c_str()) : ",";
  else if (n == "对局时后手") d(p->Dqhs);
  else if (n == "连胜") d(p->ConVic);
  else if (n == "逐台局分")
    o += p->qianjfsum > 0 ? Format("%d-%s,", p->qianjfsum, G(p->qianjf).c_str()) : ",";
  else if (n == "强对手") {
    // The ready text wins over the number pair. Its own commas become blanks, since a comma would
    // split the cell in two. Without the text, qiands 2 and qiandsMc 5 give "2-5,".
    if (!p->qiandsStr.empty()) o += wpo::ReplaceAll(p->qiandsStr, ",", " ") + ",";
    else o += p->qiands > 0 ? Format("%d-%d,", p->qiands, p->qiandsMc) : ",";
  } else if (n == "负对手分") g(p->FailSum);
  else if (n == "胜局胜对手分") p->VVictorySum != 0 ? g(p->VVictorySum) : void(o += ",");
  else if (n == "负局负对手分") p->FFailSum != 0 ? g(p->FFailSum) : void(o += ",");
  else if (n == "首台胜率") o += Format("%.2f%%,", double(p->Winrate) * 100);
  else if (n == "去首累进分") {
    // Takes the share of the first Rival record out of the cumulative score: 12 with a first
    // record of score 1 and integral 2 gives 9. An entrant without records loses nothing.
    const Rival* r = p->RivalHead;
    g(p->Cumulative - (r ? r->score + r->integral : 0.0f));
  } else if (n == "总级数") d(p->warning);
  else if (n == "最高对手总得分") g(p->MaxDszf);
  else if (n == "胜率") {
    // The share of games won: wins (first and second side) and half the draws.
    o += p->Bou > 0 ? Format("%d%%,", int((p->DeuSum * 0.5 + p->vicSum) / p->Bou * 100)) : ",";
  } else if (n == "伯格分") p->Berger > 0 ? g(p->Berger) : void(o += ",");
  else if (n == "对手总局分") g(p->dszjf);
  else if (n == "团队截断法") g(p->stts);
  else if (n == "中间分1型") g(p->average_1);
  else if (n == "中间分2型") g(p->average_2);
  else return false;
  return true;
}

// Tie-break value of the amateur-games record's ranking rows.
bool UtfValue(const std::string& n, const player* p, std::string& o) {
  // Unlike DpValue, values here have one fixed decimal or are whole numbers, and there are no
  // empty cells: a Zvic of 0 is written as "0,". Several spellings of a name lead to the same
  // value.
  auto f = [&](double v) { o += Format("%.1f,", v); };
  auto d = [&](long v) { o += Format("%d,", int(v)); };
  if (n == "个人积分") f(p->integral);
  else if (n == "对手积分之和" || n == "对手分之和" || n == "对手分") f(p->SmallMark);
  else if (n == "对手平均等级分") f(p->Ra);
  else if (n == "循环小分" || n == "小分") f(p->CycleSum);
  else if (n == "胜对手分") f(p->VictorySum);
  else if (n == "负对手分") f(p->FailSum);
  else if (n == "中间对手分") f(p->average);
  else if (n == "胜场数") d(p->vicCSum);
  else if (n == "总局分") f(p->zjf);
  else if (n == "胜局数") d(p->vicSum);
  else if (n == "直胜") d(long(p->Zvic));
  else if (n == "后手胜局数") d(p->victory);
  else if (n == "后手局数") d(p->BackBou);
  else if (n == "累进分") f(p->Cumulative);
  else if (n == "对手等级分") d(long(p->IRatingSum));
  else if (n == "犯规次数") d(p->sumwarning);
  else if (n == "辅助分") f(p->Auxiliary);
  else if (n == "减最低对手分") f(p->MinDsf);
  else if (n == "最高对手分") f(p->MaxDsf);
  else if (n == "逐轮递减法") f(p->sumIntegral);
  else if (n == "对局时后手") d(p->Dqhs);
  else if (n == "连胜") d(p->ConVic);
  else return false;
  return true;
}

// Column title and value of the round-robin cross table; false (no column)
// for a name it does not show.
bool CrossValue(const std::string& n, const player* p, std::string* title, std::string* o) {
  // The value is built in v and handed out only at the end, so a name that returns false leaves
  // both outputs untouched. Passing a null player asks for the title alone.
  std::string v;
  auto g = [&](double x) { v = G(x) + ","; };
  auto d = [&](long x) { v = Format("%d,", int(x)); };
  std::string t = n;
  // This name is tested before the null check because its title differs from the name; without a
  // player the value is a harmless 0 that the title call does not collect.
  if (n == "个人积分") { t = "积分"; g(p ? p->integral : 0); }
  else if (!p) {
    // With no player to read, this list decides whether the name has a column. It must hold the
    // same names as the branches below: a name added in one place only would give a title without
    // cells, or cells without a title.
    static const char* const kKnown[] = {"对手分", "对手平均等级分", "小分", "胜对手分", "负对手分", "中间对手分",
                                         "中间分1型", "中间分2型", "胜场数", "总局分", "胜局数", "后手胜局数",
                                         "后手局数", "累进分", "对手等级分", "犯规次数", "辅助分", "直胜",
                                         "最高对手分", "逐轮递减法", "对局时后手", "连胜"};
    if (std::find(std::begin(kKnown), std::end(kKnown), n) == std::end(kKnown)) return false;
  } else if (n == "对手分") g(p->SmallMark);
  else if (n == "对手平均等级分") g(p->Ra);
  else if (n == "小分") g(p->CycleSum);
  else if (n == "胜对手分") g(p->VictorySum);
  else if (n == "负对手分") g(p->FailSum);
  else if (n == "中间对手分") g(p->average);
  else if (n == "中间分1型") g(p->average_1);
  else if (n == "中间分2型") g(p->average_2);
  else if (n == "胜场数") d(p->vicCSum);
  else if (n == "总局分") g(p->zjf);
  else if (n == "胜局数") d(p->vicSum);
  else if (n == "后手胜局数") d(p->victory);
  else if (n == "后手局数") d(p->BackBou);
  else if (n == "累进分") g(p->Cumulative);
  else if (n == "对手等级分") d(long(p->IRatingSum));
  else if (n == "犯规次数") d(p->sumwarning);
  else if (n == "辅助分") g(p->Auxiliary);
  else if (n == "直胜") v = p->Zvic > 0 ? Format("%d,", int(p->Zvic)) : ",";
  else if (n == "最高对手分") g(p->MaxDsf);
  else if (n == "逐轮递减法")
    v = p->DecreasingBou > 0 ? Format("%d-%s,", p->DecreasingBou, G(p->sumIntegral).c_str()) : ",";
  else if (n == "对局时后手") d(p->Dqhs);
  else if (n == "连胜") d(p->ConVic);
  else return false;
  if (title) *title = t;
  if (o) *o += v;
  return true;
}

// The first member of a team with a record of the round on board `board`.
std::pair<player*, Rival*> OnBoard(const std::vector<player*>& members, int round, int board) {
  // A member without a record of the round, or seated on another board, is passed over; the pair
  // of nulls tells the caller that the team has nobody there.
  for (player* m : members) {
    Rival* r = m->FindRival(round);
    if (r && r->Seat == board) return {m, r};
  }
  return {nullptr, nullptr};
}

}  // namespace

CSendURL::~CSendURL() = default;
CSendYywqURL::~CSendYywqURL() = default;

// The names come back as one text of the form "a;b;", which the record parts and tables then split
// or rewrite. Without a data manager the levels function does the translation.
std::string CSendURL::PtfNames(const std::string& numbers) const {
  return data_ ? data_->ptfToStr(numbers) : levels::PtfNumbersToNames(numbers);
}

// ---------------------------------------------------------------- record

namespace {

// Writes the parts of one record for either site as runs of "{key=value}" items. The parts keep no
// state between calls, so the two record functions simply join them in the order the record needs;
// utf selects every difference between the formats.
struct RecordBuilder {
  const CSendURL* self;
  Ctx c;
  bool utf;  // the amateur-games version
  std::string names;  // the group's tie-break names, "a;b;"

  // Decides whether entrants and pairings are listed by team. A team group with BpType 5 is listed
  // by its players in the xiangqi record but still by its teams in the amateur-games one.
  bool TeamMode() const { return c.g->ToopType == 1 && (utf || c.g->BpType != 5); }

  std::string Header(const std::string& eventId, const std::string& groupId) const {
    return Format("{Soft=Tavrix比赛编排软件}{Ver=%s}{赛事ID=%s}{组别ID=%s}{比赛名称=%s}{主办单位=%s}",
                  utf ? "UTF1.03" : "GBK2.00", eventId.c_str(), groupId.c_str(), Clean(c.sys->title).c_str(),
                  Clean(JoinUnitNames(c.sys, 10, UnitList::Partner)).c_str());
  }

  std::string Facts() const {
    const fGroup* g = c.g;
    std::string o = Format("{承办单位=%s}{协办单位=%s}{赞助单位=%s}{比赛仲裁=}",
                           Clean(JoinUnitNames(c.sys, 11, UnitList::Partner)).c_str(),
                           Clean(JoinUnitNames(c.sys, 12, UnitList::Partner)).c_str(),
                           Clean(JoinUnitNames(c.sys, 13, UnitList::Partner)).c_str());
    // The amateur-games record takes the group's own place; the other joins four event-wide fields
    // with '|', so an empty field still leaves its separator.
    const std::string place = utf ? Clean(g->add)
                                  : Clean(c.sys->province_Txt + "|" + c.sys->city_Txt + "|" + c.sys->county_Txt +
                                          "|" + c.sys->add);
    o += Format("{比赛组别=%s}{比赛类型=%s}{开始日期=%s}{结束日期=%s}{比赛地点=%s}{裁判长=%s}{编排长=%s}{比赛轮次=%d}"
                "{每轮局数=%d}",
                Clean(g->name).c_str(), g->ToopType != 0 ? "团体赛" : "个人赛", wpo::DateText(g->StartTime).c_str(),
                wpo::DateText(g->EndTime).c_str(), place.c_str(),
                Clean(JoinUnitNames(c.sys, 14, UnitList::Committee)).c_str(),
                Clean(JoinUnitNames(c.sys, 15, UnitList::Committee)).c_str(), g->Bout,
                g->ToopType == 1 ? g->iThs : 1);
    o += PairingItem(g->BpType, !utf);
    switch (g->bXhIco) {
      case 0: o += "{先后方式=黑白}"; break;
      case 1: o += "{先后方式=红黑}"; break;
      case 2: o += "{先后方式=白黑}"; break;
      case 3: o += "{先后方式=无}"; break;
      default: break;
    }
    // Without bBoutNull a bye is stated as worth 0. Otherwise the item names the rule that sets
    // its score; kind 3 carries the number itself, so an fBoutNulldat of 1 gives "指定分1.0 ".
    if (!g->bBoutNull) {
      o += "{轮空补分=0}";
    } else {
      std::string kind;
      switch (g->bBoutNullType) {
        case 0: kind = "已赛轮数-当前轮+1"; break;
        case 1: kind = "已赛轮数-当前轮"; break;
        case 2: kind = "最低积分"; break;
        case 3: kind = Format("指定分%.1f ", g->fBoutNulldat); break;
        case 4: kind = "辅助分"; break;
        default: break;
      }
      o += "{轮空补分=" + kind + "}";
    }
    // Win, draw and loss values for the first side, then for the second. With 2, 1 and 0 on both
    // sides this reads "先胜2.0和1.0负0.0后胜2.0和1.0负0.0".
    const std::string game = Format("先胜%.1f和%.1f负%.1f后胜%.1f和%.1f负%.1f", g->victory, g->deuce, g->fail,
                                    g->victory_h, g->deuce_h, g->fail_h);
    // Both branches end with a ranking item left open; the criteria built next fill it and add its
    // closing brace.
    if (g->ToopType == 0) {
      o += "{个人局分=" + game + "}{个人排名=";
    } else {
      // Match points have a single set of values, so the same three fill the first-side and
      // second-side halves.
      o += "{个人局分=" + game + "}" +
           Format("{团体场分=先胜%.1f和%.1f负%.1f后胜%.1f和%.1f负%.1f}{团体排名=", g->victory_c, g->deuce_c, g->fail_c,
                  g->victory_c, g->deuce_c, g->fail_c);
    }
    // The main criterion comes first and brings its own ';', so the text is never empty when
    // pop_back runs. With names "a;b;" the list grows to "积分;a;b;", loses the last ';' and is
    // written with full-width commas as "积分，a，b".
    std::string crit = g->bGmcType == 1 ? "积分;" : "总得分;";
    if (g->bPtf) crit += wpo::ReplaceDecrement(names, g->bDecrType, g->bDecrMethod, !utf);
    crit.pop_back();
    o += wpo::ReplaceAll(crit, ";", "，") + "}";
    // Both numbers are capped at 2 before they are written: 3 and 1 are sent as 2 and 1.
    const int maximal = std::min<int>(g->iMaximal, 2), minimum = std::min<int>(g->iMinimum, 2);
    // This one item collects many settings as comma-separated "name=value" pairs; the last pair
    // carries the closing brace, so a new pair has to go before it.
    if (!utf) {
      o += "{高级设置=" + Format("排名起始=%d,", g->RankStart);
      o += Format("逐轮递减后=%s,", g->bDecreWay == 0 ? "分大者靠前" : "分小者靠前");
      o += std::string("强对手分计算方式=") +
           (g->Match.qiandsType == 0   ? "上轮最高名次"
            : g->Match.qiandsType == 1 ? "此方法前最高名次"
                                       : "依次比较所胜对手排最高的") +
           ",";
      o += Format("全胜的总得分加分=%s,", g->bVictory ? "ok" : "no");
      o += Format("负数为零=%s,", g->Match.bNegative ? "ok" : "no");
      o += std::string("对手分补偿=") + (g->fide == 0 ? "无" : g->fide == 1 ? "fide" : "svon") + ",";
      o += Format("对手弃权为无效轮=%s,", g->bDecrement ? "ok" : "no");
      const bool ind = g->ToopType == 0;
      // Individual and team groups keep separate penalty settings, so all three values must come
      // from the same set.
      const int kf = ind ? g->warning_kf : g->warning_kf1;
      const int type = ind ? g->warning_type : g->warning_type1;
      const double dat = ind ? g->warning_dat : g->warning_dat1;
      // The penalty pair is written only when the penalty is switched on. The type names the score
      // it is taken from, and the amount follows with one decimal, as in "犯规扣分=对手分0.5,".
      if (kf) {
        o += "犯规扣分=";
        o += type == 0 ? "对手分" : type == 1 ? "累进分" : type == 2 ? "总局分" : "";
        o += Format("%.1f,", dat);
      }
      o += Format("中间分=%d:%d,", maximal, minimum);
      o += Format("编号排名方式=%s}", g->bNumberPm == 0 ? "小号靠前" : "大号靠前");
    }
    o += Format("{队员总分=%d,%d,%d}", g->bChampion ? 1 : 0, g->iThsType ? 1 : 0, g->iThs);
    // The amateur-games record has no advanced-settings item, so the two capped numbers travel in
    // an item of their own.
    if (utf) o += Format("{中间分=%d,%d}", maximal, minimum);
    o += Format("{总得分=%s}", g->bSumScore == 0 ? "积分+对手分/0.5*最高分-轮次" : "积分+累进分/0.5*最高分-轮次");
    return o;
  }

  std::string Extra(const player* p) const {
    // These fields exist only in the amateur-games record. The leading comma lets them continue an
    // item that is still open, and the xiangqi record gets an empty text.
    if (!utf) return {};
    return Format(",%s,%.2f,%s", Clean(p->TEL).c_str(), p->DR, Clean(p->IDNumber).c_str());
  }

  std::string Entrants() const {
    std::string o;
    // The two formats differ only in the rating: a whole number for the amateur-games site, %g for
    // the other. The closing brace is missing on purpose, because Extra may still add fields
    // before it.
    const char* fmt = utf ? "{%s=%d,%s,%s,%d,%.1f,%d,%.1f,%.1f,%d" : "{%s=%d,%s,%s,%g,%.1f,%d,%.1f,%.1f,%d";
    auto item = [&](const char* key, int num, const std::string& name, const std::string& unit, float rating, float k,
                    int warn, float aux, const player* p) {
      // Two calls are needed because the argument's type must match the conversion: %d takes an
      // int and %g a double.
      if (utf)
        o += Format(fmt, key, num, name.c_str(), unit.c_str(), int(rating), k, warn, aux, p->integral, p->compositor);
      else
        o += Format(fmt, key, num, name.c_str(), unit.c_str(), double(rating), k, warn, aux, p->integral,
                    p->compositor);
      o += Extra(p) + "}";
    };
    if (TeamMode()) {
      const auto teams = wpo::ListOf(c.teams, c.teamSum);
      // Members are numbered through all teams, not by their own number: with two teams of four,
      // the second team's members get 5 to 8.
      int member = 1;
      std::string members;
      for (player* t : teams) {
        item("团体棋手", t->number, Clean(t->name), "团体", t->IRating, t->K, t->sumwarning, t->Auxiliary, t);
        for (player* m : wpo::MembersOf(t)) {
          // For the amateur-games record the text so far is set aside, so that item writes the
          // member into an empty o; it then moves to members and o is restored. Teams A and B thus
          // come out as A, B, a1, a2, b1, b2, while the xiangqi record keeps A, a1, a2, B, b1, b2.
          std::string saved;
          if (utf) saved.swap(o);
          // A member is written with 0 warnings and the team's auxiliary score; its points and
          // place are its own.
          item("个人棋手", member++, Clean(m->name), Clean(m->troop), m->IRating, m->K, 0, t->Auxiliary, m);
          if (utf) {
            members += o;
            o.swap(saved);
          }
        }
      }
      // Empty for the xiangqi record, whose members were already written behind their team.
      o += members;
    } else {
      for (player* p : wpo::ListOf(c.players, c.playerSum))
        item("个人棋手", p->number, Clean(p->name), Clean(p->troop), p->IRating, p->K, p->sumwarning, p->Auxiliary, p);
    }
    return o;
  }

  std::string Pairings() const {
    const fGroup* g = c.g;
    const bool team = TeamMode();
    const auto entrants = team ? wpo::ListOf(c.teams, c.teamSum) : wpo::ListOf(c.players, c.playerSum);
    // Score-based pairing lists the finished rounds and the one after them, so doneBout 3 gives
    // rounds 1 to 4. Other types, whose BpType is above 0, go through all rounds of the group.
    const int last = g->BpType <= 0 ? g->doneBout + 1 : g->Bout;
    // Stands in the unit field of an absent side. It follows the group type rather than TeamMode,
    // so the two can differ for a BpType 5 group.
    const char* word = g->ToopType == 1 ? "团体" : "NO";
    std::string o, boards;
    // Numbers the players of the board items in the order they are written, across all rounds. An
    // absent player is written as 0 and uses up no number.
    int side = 1;
    for (int round = 1; round <= last; ++round) {
      const auto tables = wpo::TablesOf(entrants, round);
      for (size_t t = 1; t < tables.size(); ++t) {
        const wpo::TableSides& s = tables[t];
        // Tables count from 1, and the first one with neither side ends the round.
        if (!s.a && !s.b) break;
        float sumA = 0, sumB = 0;
        if (team) {
          const auto ma = wpo::MembersOf(s.a), mb = wpo::MembersOf(s.b);
          for (int b = 1; b <= g->iThs; ++b) {
            player *p1 = nullptr, *p2 = nullptr;
            Rival *r1 = nullptr, *r2 = nullptr;
            for (int k = 0; k < 2; ++k) {
              // Each team offers one player for the board. The score goes to the team's sum
              // whichever side the player has, because the sums belong to the teams and not to the
              // columns.
              auto [m, r] = OnBoard(k == 0 ? ma : mb, round, b);
              if (!m) continue;
              (k == 0 ? sumA : sumB) += r->score;
              // The record's order decides the column: 0 goes left, anything else right. The first
              // team's player can therefore stand on the right on some boards.
              if (r->order == 0 && !p1) p1 = m, r1 = r;
              else if (r->order != 0 && !p2) p2 = m, r2 = r;
            }
            // A board on which no player was placed gives no item.
            if (!p1 && !p2) continue;
            // Boards are numbered through the whole round: with 4 boards a match, board 2 of table
            // 3 becomes 2 * 4 + 2 = 10.
            const int board = int(t - 1) * g->iThs + b;
            boards += "{个人对阵=";
            if (p1)
              boards += Format("%d,%d,%d,%s,%s,%.1f,%d,", round, board, side++, Clean(p1->name).c_str(),
                               Clean(p1->troop).c_str(), r1->score, r1->result);
            else
              boards += Format("%d,%d,0,NO,NO,0.0,0,", round, board);
            // The right side is written as a mirror image: result, score, unit, name, number. An
            // absent side still fills all five fields, so the item keeps its length.
            if (p2)
              boards += Format("%d,%.1f,%s,%s,%d}", r2->result, r2->score, Clean(p2->troop).c_str(),
                               Clean(p2->name).c_str(), side++);
            else
              boards += "0,0.0,NO,NO,0}";
          }
        }
        o += team ? "{团体对阵=" : "{个人对阵=";
        // In team mode the score is the sum of the board scores gathered above, while the result
        // comes from the team's own record.
        if (s.a)
          o += Format("%d,%d,%d,%s,%s,%.1f,%d,", round, int(t), s.a->number, Clean(s.a->name).c_str(),
                      team ? "团体" : Clean(s.a->troop).c_str(), team ? sumA : s.ra->score, s.ra->result);
        else
          o += Format("%d,%d,0,NO,%s,0.0,0,", round, int(t), word);
        if (s.b)
          o += Format("%d,%.1f,%s,%s,%d}", s.rb->result, team ? sumB : s.rb->score,
                      team ? "团体" : Clean(s.b->troop).c_str(), Clean(s.b->name).c_str(), s.b->number);
        else
          o += Format("0,0.0,%s,NO,0}", word);
      }
    }
    // The board items follow all table items of all rounds. They are filled in team mode only, so
    // nothing is added for a BpType 5 group of the xiangqi record.
    if (g->ToopType == 1) o += boards;
    return o;
  }

  std::string Ranking() const {
    const fGroup* g = c.g;
    // Unlike the entrants and pairings, the ranking goes by the group type alone: a team group
    // ranks its teams even where TeamMode is false.
    const bool team = g->ToopType == 1;
    const auto list = team ? wpo::ListOf(c.teams, c.teamSum) : wpo::ListOf(c.players, c.playerSum);
    const unsigned count = team ? c.teamSum : c.playerSum;
    const auto tb = wpo::WalkNames(names);
    std::string o;
    for (player* p : wpo::RankPasses(list, 0, int(count) + 1)) {
      o += Format("{%s排行=%d,%d,%s,%s,", team ? "团体" : "个人", p->compositor, p->number, Clean(p->name).c_str(),
                  team ? "团体" : Clean(p->troop).c_str());
      double main;
      // The value shown must be the one the group is ranked by: points for bGmcType 1, else the
      // total score. A BpType 5 group of the xiangqi record shows zjf in place of the points.
      if (g->bGmcType == 1) main = (!utf && g->BpType == 5) ? p->zjf : p->integral;
      else main = p->summation;
      o += Format("%.1f,", main);
      if (g->bPtf)
        for (const std::string& n : tb) utf ? UtfValue(n, p, o) : DpValue(n, p, o);
      // Teams report their match counts and individuals their game counts. A negative number of
      // losses is written as 0.
      const int wins = team ? p->vicCSum : p->vicSum, draws = team ? p->DeuCSum : p->DeuSum;
      const int losses = std::max(team ? p->FaiCSum : p->FaiSum, 0);
      o += Format("%d,%d,%d,%d}", p->Bou, wins, draws, losses);
    }
    return o;
  }
};

}  // namespace

std::string CSendURL::DpRecord(SysParameter* sys, player* players, player* teams, unsigned short playerSum,
                               unsigned short teamSum, const std::string& eventId, const std::string& groupId,
                               int hideTeams) {
  // Without a current group there is nothing to report, and the empty text is returned. The table
  // functions called further down read the group unchecked and rely on this test.
  if (!sys || !sys->pCurGroup) return {};
  RecordBuilder b{this, {sys, sys->pCurGroup, players, teams, playerSum, teamSum}, false,
                  PtfNames(sys->pCurGroup->sPtfFormat)};
  const fGroup* g = sys->pCurGroup;
  std::string o;
  o.reserve(2048);
  o += b.Header(eventId, groupId);
  if (hideTeams) o += "{隐藏团体=no}";
  o += b.Facts() + b.Entrants() + b.Pairings() + b.Ranking();
  // An individual group with BsType 1 also ranks teams from its players' results, so that table is
  // added before the score table.
  if (g->ToopType == 0 && g->BsType == 1) o += DtToopCjbDp(sys, players, teams, playerSum, teamSum);
  // These three types get a table with one column per round; the others get the cross table of
  // everyone against everyone.
  if (g->BpType == 0 || g->BpType == 3 || g->BpType == 5)
    o += jfbpzcjb(sys, players, teams, playerSum, teamSum, hideTeams);
  else
    o += xhbpzcjb(sys, players, teams, playerSum, teamSum);
  return o;
}

std::string CSendURL::NewyywqRecord(SysParameter* sys, player* players, player* teams, unsigned short playerSum,
                                    unsigned short teamSum, const std::string& eventId, const std::string& groupId) {
  // The same guard as in DpRecord, needed for the same reason: the tables do not test the group
  // themselves.
  if (!sys || !sys->pCurGroup) return {};
  RecordBuilder b{this, {sys, sys->pCurGroup, players, teams, playerSum, teamSum}, true,
                  PtfNames(sys->pCurGroup->sPtfFormat)};
  const fGroup* g = sys->pCurGroup;
  std::string o;
  o.reserve(2048);
  o += b.Header(eventId, groupId) + b.Facts() + b.Entrants() + b.Pairings() + b.Ranking();
  // The team ranking goes out here for BsType 5 as well, whatever the group type.
  if ((g->ToopType == 0 && g->BsType == 1) || g->BsType == 5)
    o += DtToopCjbDp(sys, players, teams, playerSum, teamSum);
  // BpType 5 takes the cross table in this record, unlike in DpRecord, and the unit column is
  // always kept because hideTeams is passed as 0.
  if (g->BpType == 0 || g->BpType == 3)
    o += jfbpzcjb(sys, players, teams, playerSum, teamSum, 0);
  else
    o += xhbpzcjb(sys, players, teams, playerSum, teamSum);
  return o;
}

// ---------------------------------------------------------------- tables

std::string CSendURL::jfbpzcjb(SysParameter* sys, player* players, player* teams, unsigned short playerSum,
                               unsigned short teamSum, int hideTeams) {
  const fGroup* g = sys->pCurGroup;
  const bool team = g->ToopType == 1 && g->BpType != 5;
  // A team group with BpType 5 is tabled by its individual players, and for them the group's
  // second set of tie-breaks applies, both the switch and the names.
  const bool second = g->ToopType == 1 && g->BpType == 5;
  const int ptf = second ? g->bPtf1 : g->bPtf;
  const std::string names = PtfNames(second ? g->sPtfFormat1 : g->sPtfFormat);
  const auto list = team ? wpo::ListOf(teams, teamSum) : wpo::ListOf(players, playerSum);
  const unsigned count = team ? teamSum : playerSum;
  const bool sexCol = !team && g->bSex;

  // The header row fixes the columns, and each condition on it returns in the data rows below; the
  // two must change together. For 3 rounds it holds "第1轮,第2轮,第3轮,".
  std::string o = Format("{总成绩表=表头,%d,", g->Bout);
  o += team ? "编号,名称," : hideTeams ? "编号,姓名," : "编号,姓名,单位,";
  if (sexCol) o += "性别,";
  for (int r = 1; r <= g->Bout; ++r) o += Format("第%d轮,", r);
  if (g->bGmcType == 0) o += "总得分,";
  if (ptf) o += wpo::ReplaceAll(wpo::ReplaceDecrement(names, g->bDecrType, g->bDecrMethod, true), ";", ",");
  o += "名次}";

  const wpo::SeatIndex idx(list);
  const auto tb = wpo::WalkNames(names);
  // For a knockout the limit handed to RoundCells comes from all rounds, otherwise from the
  // finished ones: with 9 rounds and 5 finished it is 10 or 6.
  const int limit = g->BpType == 3 ? g->Bout + 1 : g->doneBout + 1;
  for (player* p : wpo::RankPasses(list, g->RankStart - 1, int(count) + 1)) {
    o += "{总成绩表=数据,";
    // Follows the header's choice: teams and hidden units have two leading cells, the rest have
    // three.
    if (team || hideTeams) o += Format("%d,%s,", p->number, Clean(p->name).c_str());
    else o += Format("%d,%s,%s,", p->number, Clean(p->name).c_str(), Clean(p->troop).c_str());
    if (sexCol) o += p->sex ? "男," : "女,";
    o += wpo::RoundCells(g, idx, p, limit);
    if (g->bGmcType == 0) o += Format("%.2f,", p->summation);
    if (ptf && !names.empty())
      for (const std::string& n : tb)
        if (!DpValue(n, p, o)) o += ",";  // the header has a column for every name
    o += Format("%d}", p->compositor);
  }
  return o;
}

std::string CSendURL::xhbpzcjb(SysParameter* sys, player* players, player* teams, unsigned short playerSum,
                               unsigned short teamSum) {
  // The group is read without a test, so callers must have made sure that it exists.
  const fGroup* g = sys->pCurGroup;
  const bool ind = g->ToopType == 0;
  const auto list = ind ? wpo::ListOf(players, playerSum) : wpo::ListOf(teams, teamSum);
  const std::string names = PtfNames(g->sPtfFormat);
  const auto tb = wpo::WalkNames(names);

  // The 0 stands where the round-by-round table gives its number of rounds.
  std::string o = "{总成绩表=表头,0,";
  if (ind) o += g->bSex ? "编号,姓名,单位,性别," : "编号,姓名,单位,";
  else o += "编号,名称,";
  // One object supplies both the titles and the cells, built from the same list that yields the
  // rows, so columns and rows refer to the same entrants.
  const wpo::CrossColumns columns(list);
  o += columns.Titles(g);
  if (g->bPtf)
    for (const std::string& n : tb) {
      std::string title;
      // A name CrossValue does not show gets no title here and no cell in the rows, so the columns
      // still match. The round-by-round table keeps such a column and leaves its cells empty.
      if (CrossValue(n, nullptr, &title, nullptr)) o += title + ",";
    }
  o += "名次}";

  // Rows keep the order of the list and carry the place in their last cell, whereas the
  // round-by-round table takes its rows from RankPasses.
  for (player* row : list) {
    o += "{总成绩表=数据,";
    if (ind) {
      o += Format("%d,%s,%s,", row->number, Clean(row->name).c_str(), Clean(row->troop).c_str());
      if (g->bSex) o += row->sex ? "男," : "女,";
    } else {
      o += Format("%d,%s,", row->number, Clean(row->name).c_str());
    }
    o += columns.Cells(g, row, true);
    if (g->bPtf && !names.empty())
      for (const std::string& n : tb) CrossValue(n, row, nullptr, &o);
    o += Format("%d}", row->compositor);
  }
  return o;
}

std::string CSendURL::DtToopCjbDp(SysParameter* sys, player* players, player* teams, unsigned short playerSum,
                                  unsigned short teamSum) {
  const fGroup* g = sys->pCurGroup;
  const int method = g->bTmcType;
  const auto groups = wpo::RankTeams(g, wpo::ListOf(players, playerSum), wpo::ListOf(teams, teamSum));
  // Counts the places of a team, with the extra ones added when iTheSele is set, and shows four at
  // most: 3 plus 2 gives 5, cut to 4.
  const int n = std::min(g->iThs + (g->iTheSele ? g->iThs1 : 0), 4);
  std::string o = "{团体排名=";
  o += method == 0 ? "总得分之和," : method == 1 ? "名次总和," : method == 2 ? "积分之和," : "";
  for (int i = 1; i <= n; ++i) o += Format("队员[%d],", i);
  o += "人数}";
  std::string items;
  // p numbers the rows one by one, while before counts the teams of the groups already written.
  int p = 0, before = 0;
  for (const auto& gr : groups) {
    // Teams of one group share a place, and the next group skips the places used up: groups of 1,
    // 2 and 1 teams get places 1, 2, 2 and 4, on rows 1 to 4.
    const int d = before + 1;
    for (const wpo::TeamRow& r : gr) {
      ++p;
      const std::string name = Clean(r.team->name);
      o += "{团体排行=";
      // With method 1 the total is a sum of places and is written as a whole number; the other
      // methods sum scores and keep two decimals.
      o += method == 1 ? Format("%d,%d,%s,团体,%d,", d, p, name.c_str(), int(r.total))
                       : Format("%d,%d,%s,团体,%.2f,", d, p, name.c_str(), r.total);
      int firsts = 0;
      for (size_t i = 0; i < r.members.size(); ++i) {
        const player* m = r.members[i];
        // Counted before the column limit is tested, and the loop runs on past the limit, so that
        // first places of members without a column are included.
        if (method == 1 && m->compositor == 1) ++firsts;
        if (int(i) >= n) continue;
        o += method == 1 ? Format("%d[%s],", m->compositor, Clean(m->name).c_str())
                         : Format("%.2f[%s],", m->summation, Clean(m->name).c_str());
      }
      // Gives the full number of members, which can exceed the columns shown. First places are
      // reported for method 1 only.
      o += Format("%d,%d,999,999,999}", int(r.members.size()), method == 1 ? firsts : 0);
      // A second item per team is collected during the same pass and joined on at the end, so that
      // the ranking rows stay together directly behind their header.
      items += method == 1 ? Format("{团体棋手=%d,%s,团体,0,%d,%d}", p, name.c_str(), int(r.total), d)
                           : Format("{团体棋手=%d,%s,团体,0,%.2f,%d}", p, name.c_str(), r.total, d);
    }
    before += int(gr.size());
  }
  return o + items;
}

// ---------------------------------------------------------------- posts

int CSendURL::SendDpURL(SysParameter* sys, player* players, player* teams, unsigned short playerSum,
                        unsigned short teamSum, int test, int hideTeams) {
  static const wpo::SitePost kSite{"XiangqiSite", "/hldcg/post.asp", "请稍后,正在向东萍网发布赛事信息.", true, false};
  // The record is built inside the callback because the event and group numbers reach it as
  // arguments from SendRecord. The lambda captures by reference and uses this function's
  // parameters, so it must not outlive the call.
  return wpo::SendRecord(kSite, sys, test != 0, [&](const std::string& eventId, const std::string& groupId) {
    return DpRecord(sys, players, teams, playerSum, teamSum, eventId, groupId, hideTeams);
  });
}

int CSendURL::SendNewyywqURL(SysParameter* sys, player* players, player* teams, unsigned short playerSum,
                             unsigned short teamSum, int test) {
  // The same path as SendDpURL with this site's settings and record builder; there is no hideTeams
  // choice, because this record always names the units.
  static const wpo::SitePost kSite{"AmateurSite", "/kvpr.php", "请稍后,正在向业余网发布赛事信息.", false, true};
  return wpo::SendRecord(kSite, sys, test != 0, [&](const std::string& eventId, const std::string& groupId) {
    return NewyywqRecord(sys, players, teams, playerSum, teamSum, eventId, groupId);
  });
}
