// A group's columns into the blocks of its settings pages.
#include "eventsetup/GroupRecordLoad.h"

#include "matchedit/records.h"

namespace es {

namespace {
YmdDate Ymd(const SYSTEMTIME& t) { return {t.wYear, t.wMonth, t.wDay}; }
}  // namespace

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
  m.bReScoreAll = 0;
  m.HighCHRound = gp.HighCHRound;
  m.eventType = gp.eventType;
  m.Multibureau = gp.Multibureau;

  RankingMethodRecord& r = out.ranking;
  r.iMaximal = g.iMaximal;
  r.iMinimum = g.iMinimum;
  r.bGmcType = g.bGmcType;
  r.bSex = g.bSex;
  r.bNumberPm = g.bNumberPm;
  r.ifbjb = g.ifbjb;
  r.bSumScore = g.bSumScore;
  r.bVictory = g.bVictory;
  r.bNegative = gp.bNegative;
  r.bBoutNull = g.bBoutNull;
  r.bBoutNullType = g.bBoutNullType;
  r.fBoutNulldat = g.fBoutNulldat;
  r.rounds = g.Bout;
  r.fide = g.fide;
  r.warning_kf = g.warning_kf;
  r.warning_type = g.warning_type;
  r.warning_dat = g.warning_dat;
  r.RankStart = g.RankStart;
  r.bPtf = g.bPtf;
  r.sPtfFormat = g.sPtfFormat;
  r.bDecrement = g.bDecrement;
  r.bDecreWay = g.bDecreWay;
  r.bDecrMethod = g.bDecrMethod;
  r.bDecrType = g.bDecrType;
  r.RatingType = gp.RatingType;
  r.TPT = 0;
  r.qiandsType = gp.qiandsType;
  r.MinIRating = gp.MinIRating;
  r.Berger_type = gp.Berger_type;

  RankingMethodRecord& r2 = out.ranking2;
  r2.iMaximal = g.iMaximal1;
  r2.iMinimum = g.iMinimum1;
  r2.bGmcType = g.bGmcType1;
  r2.bSex = g.bSex1;
  r2.bNumberPm = g.bNumberPm1;
  r2.ifbjb = g.ifbjb1;
  r2.bSumScore = g.bSumScore1;
  r2.bVictory = g.bVictory1;
  r2.bNegative = gp.bNegative;
  r2.bBoutNull = g.bBoutNull1;
  r2.bBoutNullType = g.bBoutNullType1;
  r2.fBoutNulldat = g.fBoutNulldat1;
  r2.rounds = 0;
  r2.UpPoints = nullptr;
  r2.fide = g.fide1;
  r2.warning_kf = g.warning_kf1;
  r2.warning_type = g.warning_type1;
  r2.warning_dat = g.warning_dat1;
  r2.RankStart = g.RankStart1;
  r2.bPtf = g.bPtf1;
  r2.sPtfFormat = g.sPtfFormat1;
  r2.bDecrement = g.bDecrement1;
  r2.bDecrMethod = g.bDecrMethod1;
  r2.bDecrType = g.bDecrType1;
  r2.RatingType = gp.RatingType;
  r2.TPT = gp.TPT;
  r2.qiandsType = gp.qiandsType;
  r2.MinIRating = gp.MinIRating;
  r2.Berger_type = gp.Berger_type;

  Step4Data& t = out.step4;
  t.bChampion = g.bChampion;
  t.bTmcType = g.bTmcType;
  t.iThs = g.iThs;
  t.iThs1 = g.iThs1;
  t.iTheSele = g.iTheSele;
  t.iThsType = g.iThsType;
  t.perGroup = 0;
  t.bTdPtf = g.bTdPtf;
  t.groupSum = 0;
  t.multiGroup = 0;
  t.compositorType = gp.compositorType;

  Step5Data& w = out.step5;
  w.AutoExit = g.AutoExit;
  w.AuExforfei = g.AuExforfei;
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
