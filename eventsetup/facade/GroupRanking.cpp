// A group's two rankings and the records their pages edit.
#include "GroupRanking.h"

#include "matchedit/records.h"

namespace es {

// Copies a group's two rankings between the fGroup columns and the records being edited, in both
// directions. A `set` of 1 picks the plain column names, and another value picks those ending in
// 1. RankingFromGroup loads both sets and then adds settings held once in g.Match;
// RankingIntoGroup writes both sets back and then those settings. ApplyCompeteTeamRanking stores
// the team ranking in the competition record, on top of the ApplyTeamRanking template. A field
// handled in only one direction would lose its edits on the round trip.
void LoadRankingRecord(const fGroup& g, int set, RankingMethodRecord& r) {
  const bool first = set == 1;
  r.iMaximal = first ? g.iMaximal : g.iMaximal1;
  r.iMinimum = first ? g.iMinimum : g.iMinimum1;
  r.bVictory = first ? g.bVictory : g.bVictory1;
  r.bGmcType = first ? g.bGmcType : g.bGmcType1;
  r.bSumScore = first ? g.bSumScore : g.bSumScore1;
  r.bPtf = first ? g.bPtf : g.bPtf1;
  r.bSex = first ? g.bSex : g.bSex1;
  r.ifbjb = first ? g.ifbjb : g.ifbjb1;
  r.bBoutNull = first ? g.bBoutNull : g.bBoutNull1;
  r.bBoutNullType = first ? g.bBoutNullType : g.bBoutNullType1;
  r.fBoutNulldat = first ? g.fBoutNulldat : g.fBoutNulldat1;
  r.warning_kf = first ? g.warning_kf : g.warning_kf1;
  r.warning_type = first ? g.warning_type : g.warning_type1;
  r.warning_dat = first ? g.warning_dat : g.warning_dat1;
  r.sPtfFormat = first ? g.sPtfFormat : g.sPtfFormat1;
  // With set 2 the record's bDecreWay keeps whatever it held before the call.
  if (first) r.bDecreWay = g.bDecreWay;
  r.bDecrement = first ? g.bDecrement : g.bDecrement1;
  r.bDecrMethod = first ? g.bDecrMethod : g.bDecrMethod1;
  r.bDecrType = first ? g.bDecrType : g.bDecrType1;
  r.fide = first ? g.fide : g.fide1;
  r.bNumberPm = first ? g.bNumberPm : g.bNumberPm1;
  r.RankStart = first ? g.RankStart : g.RankStart1;
}

void ApplyRankingRecord(const RankingMethodRecord& r, int set, fGroup& g) {
  const bool first = set == 1;
  (first ? g.iMaximal : g.iMaximal1) = static_cast<short>(r.iMaximal);
  (first ? g.iMinimum : g.iMinimum1) = static_cast<short>(r.iMinimum);
  (first ? g.bVictory : g.bVictory1) = r.bVictory;
  (first ? g.bGmcType : g.bGmcType1) = r.bGmcType;
  (first ? g.bSumScore : g.bSumScore1) = r.bSumScore;
  (first ? g.bPtf : g.bPtf1) = r.bPtf;
  (first ? g.bSex : g.bSex1) = r.bSex;
  (first ? g.ifbjb : g.ifbjb1) = r.ifbjb;
  (first ? g.bBoutNull : g.bBoutNull1) = r.bBoutNull;
  (first ? g.bBoutNullType : g.bBoutNullType1) = r.bBoutNullType;
  (first ? g.fBoutNulldat : g.fBoutNulldat1) = r.fBoutNulldat;
  (first ? g.warning_kf : g.warning_kf1) = r.warning_kf;
  (first ? g.warning_type : g.warning_type1) = r.warning_type;
  (first ? g.warning_dat : g.warning_dat1) = r.warning_dat;
  (first ? g.sPtfFormat : g.sPtfFormat1) = r.sPtfFormat;
  // Without the guard the set 2 call in RankingIntoGroup, which runs second on the same group,
  // would overwrite the first ranking's value.
  if (first) g.bDecreWay = r.bDecreWay;
  (first ? g.bDecrement : g.bDecrement1) = r.bDecrement;
  (first ? g.bDecrMethod : g.bDecrMethod1) = r.bDecrMethod;
  (first ? g.bDecrType : g.bDecrType1) = r.bDecrType;
  (first ? g.fide : g.fide1) = r.fide;
  (first ? g.bNumberPm : g.bNumberPm1) = r.bNumberPm;
  (first ? g.RankStart : g.RankStart1) = r.RankStart;
}

void RankingFromGroup(const fGroup& g, RankingMethodRecord& r, RankingMethodRecord& r2) {
  LoadRankingRecord(g, 1, r);
  r.bNegative = g.Match.bNegative;
  r.RatingType = g.Match.RatingType;
  r.qiandsType = g.Match.qiandsType;
  r.Berger_type = g.Match.Berger_type;
  r.MinIRating = g.Match.MinIRating;
  r.rounds = g.Bout;

  // TPT travels only in the second record: it is loaded into r2 here and RankingIntoGroup takes it
  // from r2, so a change made to r.TPT is not stored.
  LoadRankingRecord(g, 2, r2);
  r2.TPT = g.Match.TPT;
  r2.MinIRating = g.Match.MinIRating;
  r2.rounds = 0;
  r2.UpPoints = nullptr;
}

// Both records carry a MinIRating, so the stored one comes from the separate argument and neither
// copy is read. The rounds in r are not written back to g.Bout.
void RankingIntoGroup(const RankingMethodRecord& r, const RankingMethodRecord& r2, float minIRating, fGroup& g) {
  ApplyRankingRecord(r, 1, g);
  ApplyRankingRecord(r2, 2, g);
  g.Match.bNegative = r.bNegative;
  g.Match.RatingType = r.RatingType;
  g.Match.TPT = r2.TPT;
  g.Match.qiandsType = r.qiandsType;
  g.Match.MinIRating = minIRating;
  g.Match.Berger_type = r.Berger_type;
}

void ApplyCompeteTeamRanking(const Step4Data& s, SysParameter& record) {
  ApplyTeamRanking(s, record);
  record.GroupSum = s.groupSum;
  record.compositorType = s.compositorType;
  record.bRangeSel = s.perGroup;
}

}  // namespace es
