// The results record of the amateur go site ("GBK1.02"), its tables and the
// post that sends it.
#include <algorithm>

#include "matchedit/levels.h"
#include "matchedit/rounds.h"
#include "outside_common.h"
#include "platform/format.h"
#include "webpublish/OutsideSites.h"

using pf::Format;
using wpo::Clean;
using wpo::G;

namespace {

std::string Names(const fGroup* g) { return levels::PtfNumbersToNames(g->sPtfFormat); }

// Entrants by compositor value: `passes` buckets from `first` on.
std::vector<std::vector<player*>> RankBuckets(const std::vector<player*>& list, int first, int passes) {
  // Clamping at zero keeps a negative count from turning into a huge vector size.
  std::vector<std::vector<player*>> b(size_t(std::max(passes, 0)));
  for (player* p : list) {
    // The bucket index is the distance from `first`: with `first` 10, a compositor of 12 lands in
    // bucket 2. Entrants outside the range are dropped, so tables built from the buckets omit
    // them. Entrants with the same compositor keep their list order.
    const long k = long(p->compositor) - first;
    if (k >= 0 && k < passes) b[size_t(k)].push_back(p);
  }
  return b;
}

// Column title and value of the go-site tables; false for a name they do
// not know. `p` null: the title only.
bool GoValue(const std::string& n, const player* p, std::string* title, std::string* o) {
  // Several ranking names may share one title, and unfilled name slots are null, which the lookup
  // has to skip. The title is also the key of the value chain further down, so a title changed
  // here must be changed there too.
  struct Entry {
    const char* names[3];
    const char* title;
  };
  static const Entry kTable[] = {
      {{"个人积分"}, "积分"},
      {{"对手积分之和", "对手分之和", "对手分"}, "对手分"},
      {{"对手平均等级分"}, "对手平均等级分"},
      {{"循环小分", "小分"}, "小分"},
      {{"胜对手分"}, "胜对手分"},
      {{"负对手分"}, "负对手分"},
      {{"中间对手分"}, "中间对手分"},
      {{"胜场数"}, "胜场数"},
      {{"总局分"}, "总局分"},
      {{"胜局数"}, "胜局数"},
      {{"后手胜局数"}, "后手胜局数"},
      {{"后手局数"}, "后手局数"},
      {{"累进分"}, "累进分"},
      {{"对手等级分"}, "对手等级分"},
      {{"犯规次数"}, "犯规次数"},
      {{"辅助分"}, "辅助分"},
      {{"直胜"}, "直胜"},
      {{"减最低对手分"}, "减最低对手分"},
      {{"最高对手分"}, "最高对手分"},
      {{"逐轮递减法"}, "逐轮递减法"},
      {{"对局时后手"}, "对局时后手"},
      {{"连胜"}, "连胜"},
  };
  const Entry* e = nullptr;
  for (const Entry& x : kTable)
    for (const char* name : x.names)
      if (name && n == name) e = &x;
  // An unknown name leaves both outputs untouched, so the caller decides whether to skip the
  // column or fill it.
  if (!e) return false;
  if (title) *title = e->title;
  // Header building stops here: with no player there is a title but no value.
  if (!p || !o) return true;
  const std::string t = e->title;
  // Values are appended with their closing comma. 直胜, 减最低对手分 and 逐轮递减法 append a bare comma when
  // their figure is too low to show, which keeps later columns in place. A MinDsfBou of 2 gives
  // "2-" followed by MinDsf.
  std::string& v = *o;
  if (t == "积分") v += G(p->integral) + ",";
  else if (t == "对手分") v += G(p->SmallMark) + ",";
  else if (t == "对手平均等级分") v += G(p->Ra) + ",";
  else if (t == "小分") v += G(p->CycleSum) + ",";
  else if (t == "胜对手分") v += G(p->VictorySum) + ",";
  else if (t == "负对手分") v += G(p->FailSum) + ",";
  else if (t == "中间对手分") v += G(p->average) + ",";
  else if (t == "胜场数") v += Format("%d,", p->vicCSum);
  else if (t == "总局分") v += G(p->zjf) + ",";
  else if (t == "胜局数") v += Format("%d,", p->vicSum);
  else if (t == "后手胜局数") v += Format("%d,", p->victory);
  else if (t == "后手局数") v += Format("%d,", p->BackBou);
  else if (t == "累进分") v += G(p->Cumulative) + ",";
  else if (t == "对手等级分") v += Format("%d,", int(p->IRatingSum));
  else if (t == "犯规次数") v += Format("%d,", p->sumwarning);
  else if (t == "辅助分") v += G(p->Auxiliary) + ",";
  else if (t == "直胜") v += p->Zvic > 0 ? Format("%d,", int(p->Zvic)) : ",";
  else if (t == "减最低对手分") v += p->MinDsfBou >= 1 ? Format("%d-%s,", p->MinDsfBou, G(p->MinDsf).c_str()) : ",";
  else if (t == "最高对手分") v += G(p->MaxDsf) + ",";
  else if (t == "逐轮递减法")
    v += p->DecreasingBou >= 1 ? Format("%d-%s,", p->DecreasingBou, G(p->sumIntegral).c_str()) : ",";
  else if (t == "对局时后手") v += Format("%d,", p->Dqhs);
  else if (t == "连胜") v += Format("%d,", p->ConVic);
  return true;
}

// Column title and value of the ranking table.
bool RankValue(const std::string& n, const player* p, std::string* title, std::string* o) {
  // The value stays empty without a player, so one chain serves both header and rows. The names
  // and titles differ from GoValue: SmallMark is headed 小分 here but 对手分 there, where 小分 means
  // CycleSum. The two chains are therefore not interchangeable.
  std::string t, v;
  if (n == "个人积分") t = "积分", v = p ? G(p->integral) + "," : "";
  else if (n == "对手积分之和" || n == "对手分之和") t = "小分", v = p ? G(p->SmallMark) + "," : "";
  else if (n == "所胜对手分") t = n, v = p ? G(p->VictorySum) + "," : "";
  else if (n == "所负对手分") t = n, v = p ? G(p->FailSum) + "," : "";
  else if (n == "中间对手分") t = n, v = p ? G(p->average) + "," : "";
  else if (n == "胜场数") t = n, v = p ? Format("%d,", p->vicCSum) : "";
  else if (n == "总局分") t = n, v = p ? G(p->zjf) + "," : "";
  else if (n == "胜局数") t = n, v = p ? Format("%d,", p->vicSum) : "";
  else if (n == "后手胜局数") t = n, v = p ? Format("%d,", p->victory) : "";
  else if (n == "后手局数") t = n, v = p ? Format("%d,", p->BackBou) : "";
  else if (n == "累进分") t = n, v = p ? G(p->Cumulative) + "," : "";
  else if (n == "对手等级分之和") t = n, v = p ? Format("%d,", int(p->IRatingSum)) : "";
  else if (n == "犯规次数") t = n, v = p ? Format("%d,", p->sumwarning) : "";
  else if (n == "辅助分") t = n, v = p ? G(p->Auxiliary) + "," : "";
  else if (n == "直胜") t = n, v = p ? Format("%d,", int(p->Zvic)) : "";
  else return false;
  if (title) *title = t;
  if (o) *o += v;
  return true;
}

// Turns the two records of a table into one cell, seen from the left side `a`. The codes are read
// as a pair, and a combination not listed gives an empty cell, so the column count holds.
std::string ResultCell(const Rival* a, const Rival* b) {
  if (!a) return ",";
  const int r1 = a->result;
  // With no opponent record the left code decides alone, and here 4 counts as a plain loss instead
  // of a forfeit.
  if (!b) {
    switch (r1) {
      case 0: return ":,";
      case 1: return "胜,";
      case 2: case 4: return "负,";
      case 3: return "平,";
      default: return ",";
    }
  }
  const int r2 = b->result;
  // Codes 4 and 6 both count as forfeits once two records exist. So 4 against 1 gives "-+", 1
  // against 6 gives "+-", and 4 against 6 gives 双弃.
  auto forfeit = [](int r) { return r == 4 || r == 6; };
  if (r1 == 1 && r2 == 2) return "胜,";
  if (r1 == 2 && r2 == 1) return "负,";
  if (r1 == 3 && r2 == 3) return "平,";
  if (r1 == 1 && r2 == 1) return "双胜,";
  if (r1 == 2 && r2 == 2) return "双负,";
  if (forfeit(r1) && forfeit(r2)) return "双弃,";
  if (forfeit(r1) && r2 == 1) return "-+,";
  if (r1 == 1 && forfeit(r2)) return "+-,";
  if (r1 == 0 && r2 == 0) return ":,";
  return ",";
}

// Gives the remark for a game from the difference in level marks. The text starts with its own
// comma because it follows the right player's number, which is written without one. A left player
// with the higher mark gets no remark.
std::string Handicap(const player* a, const player* b, int maxRzs) {
  const int m1 = wpo::LevelMark(a), m2 = wpo::LevelMark(b);
  if (m1 < m2) {
    int d = m2 - m1;
    if (d == 1) return ",让先";
    // The cap applies only when positive. Marks 3 and 7 differ by 4, giving 让4子, or 让3子 with
    // `maxRzs` 3. A difference of 1 has already returned as 让先 and is never capped.
    if (maxRzs > 0 && maxRzs < d) d = maxRzs;
    return Format(",让%d子", d);
  }
  return m1 == m2 ? ",猜先" : "";
}

// Leading cells of a table row: two for a team, five for a player. They must match the headers
// written by Record, jfbpzcjb and xhbpzcjb, which choose their columns by the same team flag.
std::string Identity(const player* p, bool team) {
  if (team) return Format("%d,%s,", p->number, Clean(p->name).c_str());
  return Format("%d,%s,%s,%s,%s,", p->number, Clean(p->name).c_str(), p->sex ? "男" : "女", Clean(p->troop).c_str(),
                Clean(wpo::LevelTitle(p)).c_str());
}

}  // namespace

// Builds the whole record as a run of {key=value} fields: event data, rules, entrants, pairings,
// ranking table and, last, the overall table from a helper. Tables repeat their key, first with 表头
// and the column names, then with 数据 for each row, so header and row code must be changed
// together.
std::string CSendYywqURL::Record(SysParameter* sys, player* players, player* teams, unsigned short playerSum,
                                 unsigned short teamSum, stuctGrade* grades, BoutParameter* bout, int maxRzs,
                                 const std::string& eventId, const std::string& groupId) {
  // The table helpers read pCurGroup without a check of their own and depend on this one. The
  // result is an empty string when there is no current group.
  if (!sys || !sys->pCurGroup) return {};
  const fGroup* g = sys->pCurGroup;
  auto unit = [&](int role) { return Clean(JoinUnitNames(sys, role, UnitList::Partner)); };
  auto committee = [&](int role) { return Clean(JoinUnitNames(sys, role, UnitList::Committee)); };
  std::string o;
  o.reserve(2048);
  o += Format("{Soft=Tavrix比赛编排软件}{Ver=GBK1.02}{赛事ID=%s}{组别ID=%s}{比赛名称=%s}{比赛规模=%d}{比赛轮次=%d}"
              "{主办单位=%s}{承办单位=%s}{协办单位=%s}{赞助单位=%s}{比赛仲裁=}{裁判长=%s}{编排长=%s}",
              eventId.c_str(), groupId.c_str(), Clean(sys->title).c_str(), int(sys->iScale), g->Bout,
              unit(10).c_str(), unit(11).c_str(), unit(12).c_str(), unit(13).c_str(), committee(14).c_str(),
              committee(15).c_str());
  // Games per round is the line-up size iThs only for ToopType 1; other groups report 1.
  o += Format("{比赛组别=%s}{比赛类型=%s}{开始日期=%s}{结束日期=%s}{比赛地点=%s}{每轮局数=%d}", Clean(g->name).c_str(),
              g->ToopType != 0 ? "团体赛" : "个人赛", wpo::DateText(g->StartTime).c_str(), wpo::DateText(g->EndTime).c_str(),
              Clean(g->add).c_str(), g->ToopType == 1 ? g->iThs : 1);
  // These BpType codes also steer the code below: 0 limits the rounds listed, 3 changes the round
  // limit in jfbpzcjb, and 5 switches to player pairings and the cross table. Other codes write no
  // field.
  switch (g->BpType) {
    case 0: o += "{编排制度=积分编排}"; break;
    case 1: o += "{编排制度=单循环}"; break;
    case 2: o += "{编排制度=双循环}"; break;
    case 3: o += "{编排制度=单败淘汰}"; break;
    case 5: o += "{编排制度=团体对抗}"; break;
    default: break;
  }
  // The finished flag wins over the round counter. A negative doneBout means not started, and
  // otherwise the round in progress is one past it: doneBout 2 reports round 3.
  if (g->BoutExit) o += "{比赛状态=比赛结束}";
  else if (g->doneBout < 0) o += "{比赛状态=未开赛}";
  else o += Format("{比赛状态=正在进行第%d轮}", g->doneBout + 1);

  // Rules.
  std::string rules;
  if (g->bBoutNull) {
    rules += "轮空补分方式:";
    // Only type 3 carries a figure, the fixed score from fBoutNulldat; the others are named by
    // their method alone.
    switch (g->bBoutNullType) {
      case 0: rules += "已赛轮数-当前轮+1"; break;
      case 1: rules += "已赛轮数-当前轮"; break;
      case 2: rules += "最低积分"; break;
      case 3: rules += "指定分" + G(g->fBoutNulldat) + " "; break;
      case 4: rules += "辅助分"; break;
      default: break;
    }
    rules += "<br/>";
  }
  // Argument order is win, draw, loss for the first hand, then the same three for the second hand.
  // The team line passes its match points twice, since they do not depend on who moves first.
  auto six = [](float a, float b, float c, float d, float e, float f) {
    return "先胜" + G(a) + ",先和" + G(b) + ",先负" + G(c) + ",后胜" + G(d) + ",后和" + G(e) + ",后负" + G(f);
  };
  rules += "个人局分:" + six(g->victory, g->deuce, g->fail, g->victory_h, g->deuce_h, g->fail_h) + "<br/>";
  if (g->ToopType == 0) {
    rules += "个人排名方法:";
  } else {
    rules += "团体场分:" + six(g->victory_c, g->deuce_c, g->fail_c, g->victory_c, g->deuce_c, g->fail_c) +
             "<br/>团体排名方法:";
  }
  const std::string names = Names(g);
  // The list is joined with semicolons, its last character is cut, and the rest become commas:
  // "积分;对手分;" ends as "积分,对手分". The cut needs the name list to end in a semicolon, while an empty
  // list leaves the one from the first criterion.
  std::string crit = g->bGmcType == 1 ? "积分;" : "总得分;";
  if (g->bPtf) crit += names;
  crit.pop_back();
  rules += wpo::ReplaceAll(crit, ";", ",");
  if (g->bDecrement)
    rules += std::string("<br/>如无法区分名次则从") + (g->bDecrMethod == 0 ? "首轮开始逐轮递减" : "尾轮开始逐轮递减") +
             (g->bDecrType == 0 ? "小分(对手分)" : "大分(积分)");
  rules += "<br/>";
  // An individual group with BsType 1 also ranks teams, so its rules get a second part. The same
  // condition appends the DtToopCjbDp table near the end, and the two should stay in step.
  if (g->ToopType == 0 && g->BsType == 1) {
    rules += "团体排名方法:";
    if (g->bTmcType == 1) {
      rules += "按名次之和计算";
      if (g->bChampion) rules += ",个人冠军名次分为0";
    } else {
      rules += "按总得分之和计算";
    }
    // This text describes what RankTeams does with iThsType: 1 leaves out teams with too few
    // members, while other non-zero values count whoever is there. With iTheSele the required
    // number is iThs plus iThs1, so 3 and 1 announce 4.
    if (g->iThsType > 0) {
      rules += Format(",团体入选人数%d人", g->iTheSele ? g->iThs + g->iThs1 : g->iThs);
      rules += g->iThsType == 1 ? ",大于人数时累加最高的,小于人数时不计入" : ",大于人数时累加最高的,小于人数时累加所有的";
    }
    if (g->bTdPtf) rules += ",名次相同时,比较最好的直至区分";
  }
  o += "{比赛规程=" + rules + "}";

  // Entrants.
  const auto teamList = wpo::ListOf(teams, teamSum);
  const auto playerList = wpo::ListOf(players, playerSum);
  // Only ToopType 1 lists teams, and its players then follow team by team without numbers. Other
  // groups list the players directly with their numbers.
  if (g->ToopType == 1) {
    o += "{参赛团队=表头,编号,名称}";
    for (player* t : teamList) o += Format("{参赛团队=数据,%d,%s}", t->number, Clean(t->name).c_str());
    o += "{参赛名单=表头,姓名,单位,段级位,备注}";
    for (player* t : teamList)
      for (player* m : wpo::MembersOf(t))
        o += Format("{参赛名单=数据,%s,%s,%s,%s}", Clean(m->name).c_str(), Clean(m->troop).c_str(),
                    Clean(wpo::LevelTitle(m)).c_str(), Clean(m->Native).c_str());
  } else {
    o += "{参赛名单=表头,编号,姓名,单位,段级位,备注}";
    for (player* p : playerList)
      o += Format("{参赛名单=数据,%d,%s,%s,%s,%s}", p->number, Clean(p->name).c_str(), Clean(p->troop).c_str(),
                  Clean(wpo::LevelTitle(p)).c_str(), Clean(p->Native).c_str());
  }

  // Pairings.
  const bool team = g->ToopType == 1 && g->BpType != 5;
  const bool remark = bout && ((bout->Bout == 1 && bout->order == 8) || (bout->Bout > 1 && bout->order == 3));
  const auto& entrants = team ? teamList : playerList;
  // For BpType 0 or below the list runs through the round in progress: doneBout 2 gives rounds 1
  // to 3, and -1 gives none. Other systems list the full number of rounds.
  const int last = g->BpType <= 0 ? g->doneBout + 1 : g->Bout;
  for (int round = 1; round <= last; ++round) {
    if (team) o += Format("{第%d轮对阵=表头,台次,编号,名称,积分,成绩,积分,名称,编号}", round);
    else if (remark)
      o += Format("{第%d轮对阵=表头,台次,编号,姓名,单位,段级位,积分,成绩,积分,段级位,单位,姓名,编号,备注}", round);
    else
      o += Format("{第%d轮对阵=表头,台次,编号,姓名,单位,段级位,积分,成绩,积分,段级位,单位,姓名,编号}", round);
    const auto tables = wpo::TablesOf(entrants, round);
    // Tables count from 1, so slot 0 is skipped. The first table with both sides empty ends the
    // round, which means table numbers must have no gaps.
    for (size_t t = 1; t < tables.size(); ++t) {
      const wpo::TableSides& s = tables[t];
      if (!s.a && !s.b) break;
      o += Format("{第%d轮对阵=数据,%d台,", round, int(t));
      // The side's record is read for its points without a check, so an entrant from TablesOf has
      // to come with its record.
      if (s.a) {
        if (team) o += Format("%d,%s,%s,", s.a->number, Clean(s.a->name).c_str(), G(s.ra->integral).c_str());
        else
          o += Format("%d,%s,%s,%s,%s,", s.a->number, Clean(s.a->name).c_str(), Clean(s.a->troop).c_str(),
                      Clean(wpo::LevelTitle(s.a)).c_str(), G(s.ra->integral).c_str());
      } else {
        o += team ? Format("%d,No,No,No,", int(t)) : Format("%d,No,No,No,No,No,", int(t));
      }
      o += ResultCell(s.ra, s.rb);
      if (s.b) {
        if (team) o += Format("%s,%s,%d", G(s.rb->integral).c_str(), Clean(s.b->name).c_str(), s.b->number);
        else
          o += Format("%s,%s,%s,%s,%d", G(s.rb->integral).c_str(), Clean(wpo::LevelTitle(s.b)).c_str(),
                      Clean(s.b->troop).c_str(), Clean(s.b->name).c_str(), s.b->number);
        if (g->ToopType == 0 && remark) o += Handicap(s.a, s.b, maxRzs);
        o += "}";
      } else {
        o += team ? "No,No,No}" : "No,No,No,No,No,}";
      }
      if (team) {
        const auto ma = wpo::MembersOf(s.a), mb = wpo::MembersOf(s.b);
        // Finds the players of each board through their own records for this round. The column
        // follows the record's order, 0 on the left and otherwise on the right, and not the team,
        // so the left player may belong to the right-hand team.
        for (int b = 1; b <= g->iThs; ++b) {
          player *p1 = nullptr, *p2 = nullptr;
          Rival *r1 = nullptr, *r2 = nullptr;
          for (const auto* members : {&ma, &mb})
            for (player* m : *members) {
              Rival* r = m->FindRival(round);
              if (!r || r->Seat != b) continue;
              if (r->order == 0 && !p1) p1 = m, r1 = r;
              else if (r->order != 0 && !p2) p2 = m, r2 = r;
              // One matching member settles the board for that team, so the search moves on to the
              // other team.
              break;
            }
          // A board with nobody seated gets no row. Otherwise table 3, board 2 is labelled 3-2台,
          // with number and points left blank and the missing player's name empty.
          if (!p1 && !p2) continue;
          o += Format("{第%d轮对阵=数据,%d-%d台,", round, int(t), b);
          o += p1 ? Format(",%s,,", Clean(p1->name).c_str()) : ",,,";
          o += ResultCell(r1, r2);
          o += p2 ? Format(",%s,,}", Clean(p2->name).c_str()) : ",,,}";
        }
      }
    }
  }

  // Ranking table. A team-match group ranks its team records, in the team
  // row form, like any team group.
  const bool rankTeams = g->ToopType == 1;
  const auto tb = wpo::WalkNames(names);
  o += rankTeams ? "{名次表=表头,编号,名称," : "{名次表=表头,编号,姓名,性别,单位,段级位,";
  o += g->bGmcType == 1 ? "积分," : "总得分,";
  if (g->bPtf)
    for (const std::string& n : tb) {
      std::string title;
      // Names unknown to RankValue get no header, and the row loop below adds nothing for them
      // either, so the columns stay aligned.
      if (RankValue(n, nullptr, &title, nullptr)) o += title + ",";
    }
  o += "名次,备注}";
  {
    const unsigned count = rankTeams ? teamSum : playerSum;
    // One bucket more than the number of entrants covers compositor values 0 to count, so the
    // bucket index is the place itself.
    const auto buckets = RankBuckets(rankTeams ? teamList : playerList, 0, int(count) + 1);
    const stuctGrade* band = grades;
    for (int k = 0; k <= int(count); ++k) {
      for (player* p : buckets[size_t(k)]) {
        o += "{名次表=数据," + Identity(p, rankTeams);
        o += g->bGmcType == 1 ? G(p->integral) + "," : Format("%.2f,", p->summation);
        if (g->bPtf)
          for (const std::string& n : tb) RankValue(n, p, nullptr, &o);
        o += Format("%d,", p->compositor);
        if (band) o += Clean(band->title);
        o += "}";
      }
      // Each band's compositor is the last place it covers, so the list must be in ascending
      // order. A band ending at 3 is left after place 3, because 3 < 4, and place 4 gets the next
      // title. Past the last band the remark stays blank.
      if (band && band->compositor < k + 1) band = band->next;
    }
  }

  if (g->ToopType == 0 && g->BsType == 1) o += DtToopCjbDp(sys, players, teams, playerSum, teamSum);
  if (g->BpType == 5) o += xhbpzcjb(sys, players, teams, playerSum, teamSum, grades);
  else o += jfbpzcjb(sys, players, teams, playerSum, teamSum, grades);
  return o;
}

// Overall table with one cell per round, its rows in order of place. Record uses it for every
// system except BpType 5.
std::string CSendYywqURL::jfbpzcjb(SysParameter* sys, player* players, player* teams, unsigned short playerSum,
                                   unsigned short teamSum, stuctGrade* grades) {
  const fGroup* g = sys->pCurGroup;
  const bool team = g->ToopType == 1 && g->BpType != 5;
  const auto list = team ? wpo::ListOf(teams, teamSum) : wpo::ListOf(players, playerSum);
  const unsigned count = team ? teamSum : playerSum;
  const std::string names = Names(g);
  const auto tb = wpo::WalkNames(names);
  std::string o = Format("{总成绩表=表头,%d,", g->Bout);
  o += team ? "编号,名称," : "编号,姓名,性别,单位,段级位,";
  for (int r = 1; r <= g->Bout; ++r) o += Format("第%d轮,", r);
  if (g->bGmcType == 0) o += "总得分,";
  if (g->bPtf) o += wpo::ReplaceAll(wpo::ReplaceDecrement(names, g->bDecrType, g->bDecrMethod, false), ";", ",");
  o += "名次,备注}";

  const wpo::SeatIndex idx(list);
  // A knockout group always passes one past its full number of rounds; others pass one past
  // doneBout. With Bout 5 and doneBout 2 that is 6 against 3.
  const int limit = g->BpType == 3 ? g->Bout + 1 : g->doneBout + 1;
  const stuctGrade* band = grades;
  // Places may start above 1. With RankStart 11 `first` is 10, and bucket k holds compositor 10 +
  // k, so bucket 1 is the group's first place. The band test below adds `first` back for the same
  // reason.
  const int first = g->RankStart - 1;
  const auto buckets = RankBuckets(list, first, int(count) + 1);
  for (size_t k = 0; k < buckets.size(); ++k) {
    for (player* p : buckets[k]) {
      o += "{总成绩表=数据," + Identity(p, team);
      o += wpo::RoundCells(g, idx, p, limit);
      if (g->bGmcType == 0) o += Format("%.2f,", p->summation);
      if (g->bPtf && !names.empty())
        for (const std::string& n : tb)
          if (!GoValue(n, p, nullptr, &o)) o += ",";  // the header has a column for every name
      o += Format("%d,", p->compositor);
      if (band) o += Clean(band->title);
      o += "}";
    }
    if (band && band->compositor < first + int(k) + 1) band = band->next;
  }
  return o;
}

// Overall table as a cross table: CrossColumns is built from the same list as the rows, so rows
// stay in list order and are not sorted by place.
std::string CSendYywqURL::xhbpzcjb(SysParameter* sys, player* players, player* teams, unsigned short playerSum,
                                   unsigned short teamSum, stuctGrade* grades) {
  const fGroup* g = sys->pCurGroup;
  const bool ind = g->ToopType == 0;
  const auto list = ind ? wpo::ListOf(players, playerSum) : wpo::ListOf(teams, teamSum);
  const std::string names = Names(g);
  const auto tb = wpo::WalkNames(names);
  std::string o = "{总成绩表=表头,0,";
  o += ind ? "编号,姓名,性别,单位,段级位," : "编号,名称,";
  const wpo::CrossColumns columns(list);
  o += columns.Titles(g);
  if (g->bPtf)
    for (const std::string& n : tb) {
      std::string title;
      // Names without a title are left out of both header and rows here, whereas jfbpzcjb keeps a
      // blank column for them.
      if (GoValue(n, nullptr, &title, nullptr)) o += title + ",";
    }
  o += "名次,备注}";

  for (player* row : list) {
    o += "{总成绩表=数据," + Identity(row, !ind);
    o += columns.Cells(g, row, false);  // every bye record counts here
    if (g->bPtf && !names.empty())
      for (const std::string& n : tb) GoValue(n, row, nullptr, &o);
    o += Format("%d,", row->compositor);
    // Rows are not in order of place, so the band is searched from the start for each one. With
    // bands ending at 3 and 8, compositor 5 takes the second title; a place beyond the last band
    // gets none.
    for (const stuctGrade* b = grades; b; b = b->next)
      if (b->compositor >= row->compositor) {
        o += Clean(b->title);
        break;
      }
    o += "}";
  }
  return o;
}

// Team table of an individual group, drawn from the groups RankTeams returns. Method 0 adds up
// summation, 1 the places and 2 the points, and the heading of the total follows suit.
std::string CSendYywqURL::DtToopCjbDp(SysParameter* sys, player* players, player* teams, unsigned short playerSum,
                                      unsigned short teamSum) {
  const fGroup* g = sys->pCurGroup;
  const int method = g->bTmcType;
  const auto groups = wpo::RankTeams(g, wpo::ListOf(players, playerSum), wpo::ListOf(teams, teamSum));
  const int n = g->iThs + (g->iTheSele ? g->iThs1 : 0);
  std::string o = "{团队排名=表头,名次,名称,";
  o += method == 0 ? "总得分之和," : method == 1 ? "名次总和," : method == 2 ? "积分之和," : "";
  for (int i = 1; i <= n; ++i) o += Format("队员[%d],", i);
  o += "人数}";
  int before = 0;
  for (const auto& gr : groups) {
    // Teams in one group share a place, and the next group skips the places used up: groups of 2
    // and 1 teams give 1, 1, 3.
    const int d = before + 1;
    for (const wpo::TeamRow& r : gr) {
      const std::string name = Clean(r.team->name);
      o += "{团队排名=数据,";
      o += method == 1 ? Format("%d,%s,%d,", d, name.c_str(), int(r.total))
                       : Format("%d,%s,%s,", d, name.c_str(), G(r.total).c_str());
      // At most n members are shown, yet the closing count covers everyone in the row. It can be
      // larger than n, because RankTeams trims members only when iThsType is set.
      for (size_t i = 0; i < r.members.size() && int(i) < n; ++i) {
        const player* m = r.members[i];
        o += method == 1 ? Format("%d[%s],", m->compositor, Clean(m->name).c_str())
                         : Format("%s[%s],", G(m->summation).c_str(), Clean(m->name).c_str());
      }
      o += Format("%d}", int(r.members.size()));
    }
    before += int(gr.size());
  }
  return o;
}

// Posts the record through SendRecord and returns its result. The record is built in a callback
// because it needs the event and group ids that SendRecord supplies. The callback holds the
// parameters by reference, so it must not be kept beyond this call.
int CSendYywqURL::SendDpURL(SysParameter* sys, player* players, player* teams, unsigned short playerSum,
                            unsigned short teamSum, int test, stuctGrade* grades, BoutParameter* bout, int maxRzs) {
  static const wpo::SitePost kSite{"GoSite", "/kvpr.asp", "请稍后,正在向中国业余围棋网发布赛事信息.", true, false};
  return wpo::SendRecord(kSite, sys, test != 0, [&](const std::string& eventId, const std::string& groupId) {
    return Record(sys, players, teams, playerSum, teamSum, grades, bout, maxRzs, eventId, groupId);
  });
}
