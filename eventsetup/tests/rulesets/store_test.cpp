// Rule-set sections: the forms and rules of writing and reading, the store's
// list and its one-write save, and the exchange file.
#include <gtest/gtest.h>

#include "eventsetup/RuleSetStore.h"
#include "matchedit/MainDataSever.h"
#include "platform/profile.h"
#include "platform/strings.h"
#include "rulesets_support.h"

using es::RuleSet;

namespace {

// A rule set with a value off its default in every key.
RuleSet Busy(const std::string& title, short toopType) {
  RuleSet rs;
  rs.Title = title;
  MatchMethodRecord& m = rs.match;
  m.BpType = 2; m.BsType = 1; m.ToopType = toopType; m.bTmcType = 2; m.bXhIco = 3; m.eventType = 4;
  m.bTowXh = 5; m.bNullDn = 1; m.bOnly = 1; m.bArrangeLj = 1; m.bArrangeLy = 2; m.TowOrder = 3;
  // bTowHighXh and bUpXhys are 1 when their keys are missing, so 0 is their off-default value.
  m.bTowHighXh = 0; m.bWaiverCp = 1; m.bUpXhys = 0; m.pkScore = 6; m.Multibureau = 1; m.jusum = 1;
  // 1.25 and 0.25 have more decimals than the written form keeps: deuce_h comes out as 1.2.
  m.victory = 3; m.deuce = 1.5f; m.fail = 0.5f; m.victory_h = 2.5f; m.deuce_h = 1.25f; m.fail_h = 0.25f;
  m.victory_c = 4; m.deuce_c = 2; m.fail_c = 1; m.CoachNo = 1; m.sTrxh = "0,1,1,0"; m.xhBalance = 1; m.iThs = 6;
  // Both rankings get the same values, so a test that needs to tell them apart changes one field
  // in one of them, as the MinIRating checks do.
  for (RankingMethodRecord* r : {&rs.ranking, &rs.ranking2}) {
    r->iMaximal = 2; r->iMinimum = 1; r->bSumScore = 2; r->bVictory = 1; r->bNumberPm = 1; r->bGmcType = 1;
    r->bSex = 1; r->ifbjb = 3; r->bBoutNull = 1; r->bBoutNullType = 4; r->fBoutNulldat = 1.5f; r->fide = 2;
    r->warning_kf = 1; r->warning_type = 2; r->warning_dat = 0.5f; r->bPtf = 1; r->sPtfFormat = "3;1;";
    r->bDecrement = 1; r->bDecrMethod = 2; r->bDecrType = 1; r->bNegative = 1; r->MinIRating = 1700;
  }
  rs.ranking.bDecreWay = 1; rs.ranking.qiandsType = 3; rs.ranking.Berger_type = 1;
  // bTmcType and iThs also exist in the match block, there with 2 and 6. The differing values 1
  // and 5 show which block a written key came from.
  rs.step4.bChampion = 1; rs.step4.bTmcType = 1; rs.step4.iThs = 5; rs.step4.iThs1 = 4; rs.step4.iTheSele = 1;
  rs.step4.iThsType = 2; rs.step4.bTdPtf = 1;
  Step5Data& w = rs.step5;
  w.AutoExit = 1; w.AuExforfei = 2; w.AuExforfei2 = 3; w.AuExBout = 4; w.AuExBoutTerm = 1; w.AuExBoutScore = 2.5f;
  w.AuExBoutScore1 = 3.5f; w.AuExMcBout = 5; w.AuExMcBoutTerm = 2; w.AuExMcBoutScore = 6; w.AuExMcBoutScore1 = 7;
  w.bTsNoRanking = 1;
  return rs;
}

// The fallback text keeps a missing key apart from one with an empty value.
std::string Key(const pf::ProfileFile& f, const std::string& s, const std::string& k) { return f.Get(s, k, "<none>"); }

}  // namespace

// Some keys have two possible sources in the rule set, and the kind of competition decides which
// is written. The solo set takes MinIRating from the first ranking (1500), bTmcType and iThs from
// step4 (1 and 5); the fixed-board set takes them from the second ranking (1700) and the match
// block (2 and 6).
TEST(RuleSetStore, WritingFormsAndRules) {
  RuleSet solo = Busy("个人", 1);
  solo.match.BsType = 0;  // left over from an earlier team setting
  solo.ranking.MinIRating = 1500;
  // Both RankStart keys are still expected as 1, so this value must not reach the file.
  solo.ranking.RankStart = 7;
  pf::ProfileFile f;
  // BsType=0 makes the writer reset ToopType to 0 in the caller's rule set as well, so the
  // argument is changed by the call.
  es::WriteRuleSetSection(f, "ID0", solo);
  EXPECT_EQ(solo.match.ToopType, 0);  // the change stays in the rule set
  struct Case {
    const char* key;
    const char* want;
  } cases[] = {
      {"ToopType", "0"}, {"MinIRating", "1500"}, {"fGhs", "3.0"}, {"fGhh_h", "1.2"}, {"bNullDn", "1"},
      {"bTowHighXh", "0"}, {"RankStart", "1"}, {"RankStart_1", "1"}, {"sTrxh", "0,1,1,0"},
      {"bTmcType", "1"},  // not fixed boards: the team-ranking block's
      {"iThs", "5"}, {"sPtfFormat_1", "3;1;"}, {"AuExBoutScore1", "3.5"}, {"warning_dat", "0.5"},
  };
  for (const Case& c : cases) EXPECT_EQ(Key(f, "ID0", c.key), c.want) << c.key;

  RuleSet fixed = Busy("定台", 1);
  fixed.ranking.MinIRating = 1500;
  es::WriteRuleSetSection(f, "ID1", fixed);
  EXPECT_EQ(Key(f, "ID1", "bTmcType"), "2");  // fixed boards: the match block's
  EXPECT_EQ(Key(f, "ID1", "iThs"), "6");
  EXPECT_EQ(Key(f, "ID1", "MinIRating"), "1700");  // from the second ranking
  // bTmcType stands right after ToopType.
  auto keys = f.Section("ID1");
  // Guards the fixed positions read below; Section gives the keys in their written order.
  ASSERT_GT(keys.size(), 5u);
  EXPECT_EQ(keys[3].first, "ToopType");
  EXPECT_EQ(keys[4].first, "bTmcType");
}

TEST(RuleSetStore, MissingKeysAndTieBreakNames) {
  pf::ProfileFile f;
  // Tie-breaks may be stored by name or by number and are read into numbers, each closed by ";".
  // "对手分;;7" becomes "1;7;": the name turns into 1, the empty entry is dropped and 7 stays.
  f.Parse("[ID0]\nTitle=x\nsPtfFormat=个人积分;对手分\nsPtfFormat_1=对手分;;7\n");
  CMainDataSever dm;
  RuleSet rs;
  ASSERT_TRUE(es::ReadRuleSetSection(f, "ID0", rs, &dm));
  EXPECT_EQ(rs.match.bTowHighXh, 1);
  EXPECT_EQ(rs.match.bUpXhys, 1);
  EXPECT_EQ(rs.match.eventType, 1);
  EXPECT_EQ(rs.step4.iThs, 3);
  EXPECT_EQ(rs.step4.iThs1, 3);
  EXPECT_FLOAT_EQ(rs.match.victory, 2.0f);
  EXPECT_FLOAT_EQ(rs.match.fail_c, 0.0f);
  EXPECT_EQ(rs.ranking.RankStart, 1);
  EXPECT_EQ(rs.ranking.sPtfFormat, "0;1;");
  EXPECT_EQ(rs.ranking2.sPtfFormat, "1;7;");
}

TEST(RuleSetStore, ExportThenImportKeepsEveryKey) {
  const std::string prg = pf::JoinPath(pf::test::MakeTempDir("prg"), "方案.prg");
  ASSERT_TRUE(pf::WriteFileAtomic(prg, "[Other]\nkeep=1\n"));
  // ToopType 0 and 1 take shared keys from different blocks, so both ways have to survive the
  // round trip.
  for (short toop : {0, 1}) {
    RuleSet out = Busy("导出", toop);
    ASSERT_TRUE(es::ExportRuleSet(prg, out));
    RuleSet back;
    ASSERT_TRUE(es::ImportRuleSet(prg, back));
    // Compares the written sections, not the fields: 1.25 is exported as 1.2, so the field read
    // back differs while its written form is the same.
    pf::ProfileFile a, b;
    es::WriteRuleSetSection(a, "S", out);
    es::WriteRuleSetSection(b, "S", back);
    EXPECT_EQ(a.Section("S"), b.Section("S")) << toop;
    // Two empty sections would be equal too; the count rules that out.
    EXPECT_EQ(a.Section("S").size(), 96u);  // every key of a section
  }
  pf::ProfileFile file;
  file.Load(prg);
  EXPECT_EQ(file.Get("Other", "keep"), "1");  // export keeps the file's other sections

  // A section with an empty title does not count as a rule set: the import fails and leaves the
  // caller's object as it was.
  ASSERT_TRUE(pf::WriteFileAtomic(prg, "[PRG]\nTitle=\nBpType=3\n"));
  RuleSet none;
  none.Title = "untouched";
  EXPECT_FALSE(es::ImportRuleSet(prg, none));
  EXPECT_EQ(none.Title, "untouched");
}

TEST(RuleSetStore, ListGapsFiltersAndOneWriteSave) {
  // The empty title of ID2 ends the list, so ID3 is not reached although it has a title.
  rt::WriteStore(
      "[Default]\nid=1\n"
      "[ID0]\nTitle=个人积分\nBpType=0\n"
      "[ID1]\nTitle=团体定台\nBsType=1\nToopType=1\nBpType=5\n"
      "[ID2]\nTitle=\n"
      "[ID3]\nTitle=after the gap\n");
  const std::string path = es::RuleSetStorePath();
  struct Case {
    // 0 means no filter. Team 1 keeps the individual set and 2 the fixed-board one. System is
    // BpType plus one: 6 finds BpType 5, and 1 means BpType 0, which no fixed-board set here has,
    // so {2, 1} is empty.
    int team, system;
    std::vector<std::string> titles;
  } cases[] = {
      {0, 0, {"个人积分", "团体定台"}}, {1, 0, {"个人积分"}}, {2, 0, {"团体定台"}},
      {0, 6, {"团体定台"}},             {2, 1, {}},
  };
  for (const Case& c : cases) {
    es::RuleSetList l = es::LoadRuleSetStore(path, nullptr, c.team, c.system);
    std::vector<std::string> titles;
    for (const RuleSet& r : l.rows) titles.push_back(r.Title);
    EXPECT_EQ(titles, c.titles) << c.team << "/" << c.system;
    // Stays 1 even when the filter leaves one row or none: it is the position in the store, not an
    // index into rows.
    EXPECT_EQ(l.defaultPos, 1);
  }

  es::RuleSetList all = es::LoadRuleSetStore(path);
  // Saving writes the two loaded rows and removes the ID sections after them, so the gap and what
  // lay behind it are gone.
  ASSERT_TRUE(es::SaveRuleSetStore(path, all));
  pf::ProfileFile saved;
  saved.Load(path);
  EXPECT_TRUE(saved.HasSection("ID0"));
  EXPECT_TRUE(saved.HasSection("ID1"));
  EXPECT_FALSE(saved.HasSection("ID2"));
  EXPECT_FALSE(saved.HasSection("ID3"));

  // A failing write leaves every byte of the old store.
  const std::string before = rt::StoreBytes();
  es::SetRuleSetFileWriter([](const std::string&, const std::string&, std::string* err) {
    if (err) *err = "disk full";
    return false;
  });
  // Makes the list differ from the file. Otherwise a write that went through could leave the same
  // bytes and pass unnoticed.
  all.rows.pop_back();
  std::string err;
  EXPECT_FALSE(es::SaveRuleSetStore(path, all, &err));
  es::SetRuleSetFileWriter(nullptr);
  EXPECT_EQ(err, "disk full");
  EXPECT_EQ(rt::StoreBytes(), before);

  EXPECT_TRUE(es::LoadRuleSetStore(pf::JoinPath(pf::test::MakeTempDir("none"), "x.ini")).rows.empty());
}

TEST(RuleSetStore, EachLanguageKeepsItsOwnStore) {
  // The language is global and decides the store path, so the old one is put back for the tests
  // that follow.
  const pf::Lang was = pf::GetLanguage();
  pf::SetLanguage(pf::Lang::Simplified);
  EXPECT_EQ(es::RuleSetStorePath(), GetDocumentsDir() + "/RankinSchem.ini");
  pf::SetLanguage(pf::Lang::Traditional);
  EXPECT_EQ(es::RuleSetStorePath(), GetDocumentsDir() + "/RankinSchem(tc).ini");
  pf::SetLanguage(was);
}
