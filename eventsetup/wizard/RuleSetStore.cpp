#include "eventsetup/RuleSetStore.h"

#include "matchedit/MainDataSever.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/profile.h"
#include "platform/strings.h"

namespace es {

namespace {
enum : int { kStrRuleSetStore = 337 };
constexpr size_t kTextBuf = 100;  // texts of a section are read up to 99 bytes
}  // namespace

std::string RuleSetStorePath() { return pf::Format(pf::LoadStr(kStrRuleSetStore).c_str(), GetDocumentsDir().c_str()); }

bool EnsureRuleSetStore() {
  const std::string path = RuleSetStorePath();
  if (pf::FileExists(path)) return true;
  size_t slash = path.find_last_of("/\\");
  std::string shipped = pf::JoinPath(GetProgramDir(), slash == std::string::npos ? path : path.substr(slash + 1));
  std::string bytes;
  if (!pf::ReadWholeFile(shipped, bytes)) return false;
  return pf::WriteFileAtomic(path, bytes);
}

std::vector<std::string> RuleSetTitles(const pf::ProfileFile& store) {
  std::vector<std::string> titles;
  for (int i = 0;; ++i) {
    std::string t = store.Get(pf::Format("ID%d", i), "Title", "", kTextBuf);
    if (t.empty()) break;
    titles.push_back(std::move(t));
  }
  return titles;
}

bool ReadRuleSetSection(const pf::ProfileFile& store, const std::string& s, RuleSetBlocks& out,
                        CMainDataSever* data) {
  std::string title = store.Get(s, "Title", "", kTextBuf);
  if (title.empty()) return false;
  auto I = [&](const std::string& key, int def = 0) { return store.GetInt(s, key, def); };
  auto B = [&](const std::string& key, int def = 0) { return store.GetInt(s, key, def) != 0 ? 1 : 0; };
  auto F = [&](const std::string& key, const char* def) {
    return static_cast<float>(pf::ParseDouble(store.Get(s, key, def, kTextBuf)));
  };
  auto T = [&](const std::string& key) { return store.Get(s, key, "", kTextBuf); };
  auto Ptf = [&](const std::string& key) {
    std::string text = T(key);
    return (data && !text.empty()) ? data->PtfStrToNumber(text) : text;
  };
  using u8 = unsigned char;

  out.Title = title;
  MatchMethodRecord& m = out.match;
  m.BpType = static_cast<short>(I("BpType"));
  m.BsType = static_cast<short>(I("BsType"));
  m.ToopType = static_cast<short>(I("ToopType"));
  m.bXhIco = static_cast<u8>(I("bXhIco"));
  m.eventType = I("eventType", 1);
  m.bTowXh = static_cast<u8>(I("bTowXh"));
  m.bNullDn = B("bNullDn");
  m.bOnly = B("bOnly");
  m.bArrangeLj = static_cast<u8>(I("bArrangeLj"));
  m.bArrangeLy = static_cast<u8>(I("bArrangeLy"));
  m.TowOrder = static_cast<u8>(I("TowOrder"));
  m.bTowHighXh = B("bTowHighXh", 1);
  m.bWaiverCp = B("bWaiverCp");
  m.bUpXhys = B("bUpXhys", 1);
  m.pkScore = static_cast<u8>(I("pkScore"));
  m.Multibureau = static_cast<u8>(I("Multibureau"));
  m.jusum = static_cast<u8>(I("jusum"));
  m.victory = F("fGhs", "2.0");
  m.deuce = F("fGhh", "1.0");
  m.fail = F("fGhf", "0.0");
  m.victory_h = F("fGhs_h", "2.0");
  m.deuce_h = F("fGhh_h", "1.0");
  m.fail_h = F("fGhf_h", "0.0");
  m.victory_c = F("fGhs_c", "2.0");
  m.deuce_c = F("fGhh_c", "1.0");
  m.fail_c = F("fGhf_c", "0.0");
  m.CoachNo = static_cast<u8>(I("CoachNo"));
  m.sTrxh = T("sTrxh");
  m.xhBalance = static_cast<u8>(I("xhBalance"));

  // The team's place rule and counted members belong to the match block for
  // fixed-board teams, to the team-ranking block otherwise.
  const u8 tmc = static_cast<u8>(I("bTmcType"));
  const int ths = I("iThs", 3);
  if (m.ToopType == 1) {
    m.bTmcType = tmc;
    m.iThs = ths;
    out.step4.bTmcType = 0;
    out.step4.iThs = 3;
  } else {
    out.step4.bTmcType = tmc;
    out.step4.iThs = ths;
    m.bTmcType = 0;
    m.iThs = 3;
  }

  const int negative = B("bNegative");
  const float minRating = F("MinIRating", "0.0");
  // Both rankings are stored under the same keys; the second ranking's end
  // in "_1".
  auto readRanking = [&](RankingMethodRecord& r, const std::string& sfx) {
    r.iMaximal = I("iMaximal" + sfx);
    r.iMinimum = I("iMinimum" + sfx);
    r.bSumScore = static_cast<u8>(I("bSumScore" + sfx));
    r.bVictory = static_cast<u8>(I("bVictory" + sfx));
    r.bNumberPm = static_cast<u8>(I("bNumberPm" + sfx));
    r.bGmcType = static_cast<u8>(I("bGmcType" + sfx));
    r.bSex = B("bSex" + sfx);
    r.ifbjb = static_cast<short>(I("ifbjb" + sfx));
    r.bBoutNull = B("bBoutNull" + sfx);
    r.bBoutNullType = static_cast<u8>(I("bBoutNullType" + sfx));
    r.fBoutNulldat = F("fBoutNulldat" + sfx, "0.0");
    r.fide = static_cast<u8>(I("fide" + sfx));
    r.warning_kf = B("warning_kf" + sfx);
    r.warning_type = static_cast<u8>(I("warning_type" + sfx));
    r.warning_dat = F("warning_dat" + sfx, "0.0");
    r.bPtf = B("bPtf" + sfx);
    r.sPtfFormat = Ptf("sPtfFormat" + sfx);
    r.bDecrement = B("bDecrement" + sfx);
    r.bDecrMethod = static_cast<u8>(I("bDecrMethod" + sfx));
    r.bDecrType = static_cast<u8>(I("bDecrType" + sfx));
    r.RankStart = I("RankStart" + sfx, 1);
    r.bNegative = negative;
    r.MinIRating = minRating;
  };
  readRanking(out.ranking, "");
  readRanking(out.ranking2, "_1");
  // Only the first ranking has these.
  out.ranking.bDecreWay = static_cast<u8>(I("bDecreWay"));
  out.ranking.qiandsType = static_cast<u8>(I("qiandsType"));
  out.ranking.Berger_type = static_cast<u8>(I("Berger_type"));

  Step4Data& t = out.step4;
  t.bChampion = B("bChampion");
  t.iThs1 = I("iThs1", 3);
  t.iTheSele = static_cast<u8>(I("iTheSele"));
  t.iThsType = static_cast<u8>(I("iThsType"));
  t.bTdPtf = B("bTdPtf");

  Step5Data& w = out.step5;
  w.AutoExit = B("AutoExit");
  w.AuExforfei = static_cast<u8>(I("AuExforfei"));
  w.AuExforfei2 = static_cast<u8>(I("AuExforfei2"));
  w.AuExBout = static_cast<u8>(I("AuExBout"));
  w.AuExBoutTerm = static_cast<u8>(I("AuExBoutTerm"));
  w.AuExBoutScore = F("AuExBoutScore", "0.0");
  w.AuExBoutScore1 = F("AuExBoutScore1", "0.0");
  w.AuExMcBout = static_cast<u8>(I("AuExMcBout"));
  w.AuExMcBoutTerm = static_cast<u8>(I("AuExMcBoutTerm"));
  w.AuExMcBoutScore = I("AuExMcBoutScore");
  w.AuExMcBoutScore1 = I("AuExMcBoutScore1");
  w.bTsNoRanking = B("bTsNoRanking");
  return true;
}

}  // namespace es
