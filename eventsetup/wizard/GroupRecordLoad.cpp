// A group's columns into the blocks of its settings pages.
#include "eventsetup/GroupRecordLoad.h"

#include "../facade/GroupRanking.h"
#include "matchedit/records.h"

namespace es {

namespace {
// Keeps the calendar day only; the time of day is dropped.
YmdDate Ymd(const SYSTEMTIME& t) { return {t.wYear, t.wMonth, t.wDay}; }
}  // namespace

// Gathers values from the group and from its Match part, which use some names alike for different
// things. Fields of out that neither this function nor RankingFromGroup() sets keep what they
// held.
void LoadGroupRecord(const fGroup& g, NewGroupData& out) {
  const fGroupMatch& gp = g.Match;

  MatchMethodRecord& m = out.match;
  m.Bout = g.Bout;
  m.doneBout = g.doneBout;
  m.BpType = g.BpType;
  m.BsType = g.BsType;
  m.ToopType = g.ToopType;
  m.iThs = g.iThs;
  m.bTmcType = g.bTmcType;
  m.bXhIco = g.bXhIco;
  m.bNullDn = g.bNullDn;
  m.bOnly = g.bOnly;
  m.bTowXh = g.bTowXh;
  m.bArrangeLj = g.bArrangeLj;
  m.bArrangeLy = g.bArrangeLy;
  m.jusum = g.jusum;
  m.CoachNo = gp.CoachNo;
  m.victory = g.victory;
  m.deuce = g.deuce;
  m.fail = g.fail;
  m.victory_h = g.victory_h;
  m.deuce_h = g.deuce_h;
  m.fail_h = g.fail_h;
  m.victory_c = g.victory_c;
  m.deuce_c = g.deuce_c;
  m.fail_c = g.fail_c;
  m.sTrxh = g.sTrxh;
  m.xhBalance = gp.xhBalance;
  m.bTowHighXh = gp.bTowHighXh;
  m.TowOrder = gp.TowOrder;
  m.pkScore = gp.pkScore;
  m.bWaiverCp = gp.bWaiverCp;
  m.bUpXhys = gp.bUpXhys;
  // Not taken from the group: it starts at 0 whatever was stored.
  m.bReScoreAll = 0;
  m.HighCHRound = gp.HighCHRound;
  m.eventType = gp.eventType;
  m.Multibureau = gp.Multibureau;

  // Has to run before the assignments below, so that their values are the ones that stand.
  RankingFromGroup(g, out.ranking, out.ranking2);
  // The pages also see no specified board on the first ranking, and the
  // group's rating settings on the second.
  out.ranking.TPT = 0;
  RankingMethodRecord& r2 = out.ranking2;
  r2.bNegative = gp.bNegative;
  r2.RatingType = gp.RatingType;
  r2.qiandsType = gp.qiandsType;
  r2.Berger_type = gp.Berger_type;

  Step4Data& t = out.step4;
  t.bChampion = g.bChampion;
  // The team method and iThs go into both the match and the team ranking blocks, from the same
  // columns, so the two pages start out agreeing.
  t.bTmcType = g.bTmcType;
  t.iThs = g.iThs;
  t.iThs1 = g.iThs1;
  t.iTheSele = g.iTheSele;
  t.iThsType = g.iThsType;
  // This field, groupSum and multiGroup are not read from the group and start at 0.
  t.perGroup = 0;
  t.bTdPtf = g.bTdPtf;
  t.groupSum = 0;
  t.multiGroup = 0;
  t.compositorType = gp.compositorType;

  Step5Data& w = out.step5;
  w.AutoExit = g.AutoExit;
  w.AuExforfei = g.AuExforfei;
  // The group and its Match part both have an AuExforfei; the one from Match goes to the field
  // ending in 2. The two score limits below are paired the same way, with Match filling the fields
  // ending in 1.
  w.AuExforfei2 = gp.AuExforfei;
  w.AuExBout = g.AuExBout;
  w.AuExBoutTerm = g.AuExBoutTerm;
  w.AuExBoutScore = g.AuExBoutScore;
  w.AuExBoutScore1 = gp.AuExBoutScore;
  w.AuExMcBout = g.AuExMcBout;
  w.AuExMcBoutTerm = g.AuExMcBoutTerm;
  w.AuExMcBoutScore = g.AuExMcBoutScore;
  w.AuExMcBoutScore1 = gp.AuExMcBoutScore;
  w.bTsNoRanking = gp.bTsNoRanking;

  Step6Data& s = out.step6;
  s.add = g.add;
  s.time = g.time;
  s.matchStart = Ymd(g.StartTime);
  s.matchEnd = Ymd(g.EndTime);
  // StartTime and EndTime of the Match part are the registration dates, while the same names in
  // the group itself are the match dates above.
  s.regStart = Ymd(gp.StartTime);
  s.regEnd = Ymd(gp.EndTime);
  s.province_Txt = gp.province_Txt;
  s.province_id = gp.province_id;
  s.city_Txt = gp.city_Txt;
  s.city_id = gp.city_id;
  s.county_Txt = gp.county_Txt;
  s.county_id = gp.county_id;
}

}  // namespace es
