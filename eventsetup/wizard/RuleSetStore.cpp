/*
 * Keeps competition rule sets in an ini-style store, with one section per set named ID0, ID1 and
 * so on, and a "Default" section holding the preselected position. ReadRuleSetSection and
 * WriteRuleSetSection translate between one section and the record blocks; loading, saving,
 * importing and exporting are built on these two. A key, its type and its suffix must therefore
 * agree in both. Numbering has no gaps: the first section without a title ends the store. Saves
 * and exports go through one replaceable file writer.
 */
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

// The string resource is itself the format pattern, and the documents folder is the argument put
// into it.
std::string RuleSetStorePath() { return pf::Format(pf::LoadStr(kStrRuleSetStore).c_str(), GetDocumentsDir().c_str()); }

// An existing store is left as it is, so the user's own sets survive; otherwise the file of the
// same name is copied from the program folder. False means that the shipped file could not be read
// or the copy could not be written.
bool EnsureRuleSetStore() {
  const std::string path = RuleSetStorePath();
  if (pf::FileExists(path)) return true;
  size_t slash = path.find_last_of("/\\");
  std::string shipped = pf::JoinPath(GetProgramDir(), slash == std::string::npos ? path : path.substr(slash + 1));
  std::string bytes;
  if (!pf::ReadWholeFile(shipped, bytes)) return false;
  return pf::WriteFileAtomic(path, bytes);
}

// A title's position in the result equals its section number, so a list built from it can use the
// selected index to form the section name: index 2 is section ID2.
std::vector<std::string> RuleSetTitles(const pf::ProfileFile& store) {
  std::vector<std::string> titles;
  for (int i = 0;; ++i) {
    std::string t = store.Get(pf::Format("ID%d", i), "Title", "", kTextBuf);
    if (t.empty()) break;
    titles.push_back(std::move(t));
  }
  return titles;
}

// Returns false before touching the output when the section has no title. Otherwise a key that is
// absent overwrites its field with the default given here and does not keep the caller's value.
// The data pointer may be null; the sPtfFormat texts are then taken as stored.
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
  // The block that does not own the two values gets the defaults 0 and 3, so nothing stale stays
  // in it. With ToopType 1 and iThs=4, the match block holds 4 and step4 holds 3.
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

  // These two keys exist once, without a suffix, and their values go into both rankings.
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
  // The suffix is appended to each key name, so the first call reads "bSex" and the second
  // "bSex_1".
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

namespace es {

namespace {

// The writer is created empty on first use, which lets SetRuleSetFileWriter be called at any time,
// even during static initialisation.
RuleSetFileWriter& Writer() {
  static RuleSetFileWriter w;
  return w;
}

// SaveRuleSetStore and ExportRuleSet both end here. EnsureRuleSetStore does not: its first copy is
// written directly, whatever writer is set.
bool WriteBytes(const std::string& path, const std::string& bytes, std::string* err) {
  if (Writer()) return Writer()(path, bytes, err);
  return pf::WriteFileAtomic(path, bytes, err);
}

}  // namespace

// Setting an empty writer brings back the atomic write of the platform layer.
void SetRuleSetFileWriter(RuleSetFileWriter writer) { Writer() = std::move(writer); }

// The rule set is not const because a BsType of 0 resets ToopType to 0 in the caller's record as
// well as in the file.
void WriteRuleSetSection(pf::ProfileFile& f, const std::string& s, RuleSet& rs) {
  MatchMethodRecord& m = rs.match;
  if (m.BsType == 0) m.ToopType = 0;
  auto I = [&](const std::string& key, int v) { f.Set(s, key, pf::Format("%d", v)); };
  auto B = [&](const std::string& key, int v) { f.Set(s, key, v != 0 ? "1" : "0"); };
  auto D = [&](const std::string& key, double v) { f.Set(s, key, pf::FormatFixed(v, 1)); };
  auto T = [&](const std::string& key, const std::string& v) { f.Set(s, key, v); };
  // The run of keys both rankings write in the same order, the second's
  // ending in "_1".
  auto writeRankingRun = [&](const RankingMethodRecord& r, const std::string& sfx) {
    B("bSex" + sfx, r.bSex);
    I("ifbjb" + sfx, r.ifbjb);
    B("bBoutNull" + sfx, r.bBoutNull);
    I("bBoutNullType" + sfx, r.bBoutNullType);
    D("fBoutNulldat" + sfx, r.fBoutNulldat);
    I("fide" + sfx, r.fide);
    B("warning_kf" + sfx, r.warning_kf);
    I("warning_type" + sfx, r.warning_type);
    D("warning_dat" + sfx, r.warning_dat);
    B("bPtf" + sfx, r.bPtf);
    T("sPtfFormat" + sfx, r.sPtfFormat);
  };
  // This must come after the reset of ToopType above, as it decides which block supplies bTmcType
  // and iThs. It is the counterpart of the split in ReadRuleSetSection, so both values return to
  // the block they came from.
  const bool fixedBoards = m.ToopType == 1;

  T("Title", rs.Title);
  I("BpType", m.BpType);
  I("BsType", m.BsType);
  I("ToopType", m.ToopType);
  I("bTmcType", fixedBoards ? m.bTmcType : rs.step4.bTmcType);
  I("bXhIco", m.bXhIco);
  I("eventType", m.eventType);
  I("bTowXh", m.bTowXh);
  B("bNullDn", m.bNullDn);
  B("bOnly", m.bOnly);
  I("bArrangeLj", m.bArrangeLj);
  I("bArrangeLy", m.bArrangeLy);
  I("TowOrder", m.TowOrder);
  B("bTowHighXh", m.bTowHighXh);
  B("bWaiverCp", m.bWaiverCp);
  B("bUpXhys", m.bUpXhys);
  I("pkScore", m.pkScore);
  I("Multibureau", m.Multibureau);
  I("jusum", m.jusum);
  D("fGhs", m.victory);
  D("fGhh", m.deuce);
  D("fGhf", m.fail);
  D("fGhs_h", m.victory_h);
  D("fGhh_h", m.deuce_h);
  D("fGhf_h", m.fail_h);
  D("fGhs_c", m.victory_c);
  D("fGhh_c", m.deuce_c);
  D("fGhf_c", m.fail_c);
  I("CoachNo", m.CoachNo);

  const RankingMethodRecord& r = rs.ranking;
  I("iMaximal", r.iMaximal);
  I("iMinimum", r.iMinimum);
  T("sTrxh", m.sTrxh);
  I("xhBalance", m.xhBalance);
  I("bSumScore", r.bSumScore);
  I("bVictory", r.bVictory);
  // Only the first ranking's value is stored; on reading, the second ranking receives the same
  // one.
  B("bNegative", r.bNegative);
  I("bNumberPm", r.bNumberPm);
  I("bGmcType", r.bGmcType);
  writeRankingRun(r, "");
  I("bDecreWay", r.bDecreWay);
  B("bDecrement", r.bDecrement);
  I("bDecrMethod", r.bDecrMethod);
  I("bDecrType", r.bDecrType);
  I("qiandsType", r.qiandsType);
  I("Berger_type", r.Berger_type);
  // Written as 1 whatever the record holds, and likewise for the second ranking below.
  I("RankStart", 1);
  // One key serves both rankings, so one of them has to supply it: the first when ToopType is 0 or
  // less, the second otherwise.
  f.Set(s, "MinIRating", pf::FormatG(m.ToopType <= 0 ? r.MinIRating : rs.ranking2.MinIRating));

  const Step4Data& t = rs.step4;
  B("bChampion", t.bChampion);
  I("iThs", fixedBoards ? m.iThs : t.iThs);
  I("iThs1", t.iThs1);
  I("iTheSele", t.iTheSele);
  I("iThsType", t.iThsType);
  B("bTdPtf", t.bTdPtf);

  const Step5Data& w = rs.step5;
  B("AutoExit", w.AutoExit);
  I("AuExforfei", w.AuExforfei);
  I("AuExforfei2", w.AuExforfei2);
  I("AuExBout", w.AuExBout);
  I("AuExBoutTerm", w.AuExBoutTerm);
  D("AuExBoutScore", w.AuExBoutScore);
  D("AuExBoutScore1", w.AuExBoutScore1);
  I("AuExMcBout", w.AuExMcBout);
  I("AuExMcBoutTerm", w.AuExMcBoutTerm);
  I("AuExMcBoutScore", w.AuExMcBoutScore);
  I("AuExMcBoutScore1", w.AuExMcBoutScore1);
  B("bTsNoRanking", w.bTsNoRanking);

  // The second ranking has no bDecreWay, qiandsType or Berger_type key, since the reader fills
  // those three for the first ranking alone.
  const RankingMethodRecord& q = rs.ranking2;
  I("iMaximal_1", q.iMaximal);
  I("iMinimum_1", q.iMinimum);
  I("bSumScore_1", q.bSumScore);
  I("bVictory_1", q.bVictory);
  I("bNumberPm_1", q.bNumberPm);
  I("bGmcType_1", q.bGmcType);
  writeRankingRun(q, "_1");
  B("bDecrement_1", q.bDecrement);
  I("bDecrMethod_1", q.bDecrMethod);
  I("bDecrType_1", q.bDecrType);
  I("RankStart_1", 1);
}

// Both filters are shifted by one so that 0 can mean "take all": a teamKindFilter of 1 keeps
// ToopType 0, and 2 keeps ToopType 1. Sections filtered out leave no row, so a row's index equals
// its section number only when both filters are 0.
RuleSetList LoadRuleSetStore(const std::string& path, CMainDataSever* data, int teamKindFilter,
                             int systemFilter) {
  RuleSetList list;
  pf::ProfileFile store;
  store.Load(path);
  // This position counts the sections of the store, not the rows left after filtering.
  list.defaultPos = store.GetInt("Default", "id", 0);
  for (int n = 0;; ++n) {
    const std::string s = pf::Format("ID%d", n);
    // Each section is read from a profile of its own, so that a key's lookup
    // does not walk every section of a large store.
    std::string text = "[" + s + "]\n";
    for (const auto& [key, value] : store.Section(s))
      if (!key.empty()) text += key + "=" + value + "\n";
    pf::ProfileFile one;
    one.Parse(text);
    // The end of the store is tested before the filters, because a section that is merely filtered
    // out must not stop the loop.
    if (one.Get(s, "Title", "", kTextBuf).empty()) break;
    // The cast to short matches the one in ReadRuleSetSection, so the filter judges the same value
    // the record would hold.
    const int toop = static_cast<short>(one.GetInt(s, "ToopType", 0));
    const int bp = static_cast<short>(one.GetInt(s, "BpType", 0));
    if (teamKindFilter != 0 && toop != teamKindFilter - 1) continue;
    if (systemFilter != 0 && bp != systemFilter - 1) continue;
    RuleSet rs;
    // The result needs no check, as the title was already found non-empty above.
    ReadRuleSetSection(one, s, rs, data);
    list.rows.push_back(std::move(rs));
  }
  return list;
}

// Builds the whole file anew from the list, so sections are renumbered by row and a set that is
// not in the list disappears from the store. Pass a list loaded without filters, or the sets
// filtered out are lost. Writing can also reset ToopType in the rows.
bool SaveRuleSetStore(const std::string& path, RuleSetList& list, std::string* err) {
  // The sections are built apart and joined: one profile of every section
  // would search all earlier sections for each key written.
  std::string bytes = "[Default]\nid=" + pf::Format("%d", list.defaultPos) + "\n";
  for (size_t i = 0; i < list.rows.size(); ++i) {
    pf::ProfileFile one;
    WriteRuleSetSection(one, pf::Format("ID%d", static_cast<int>(i)), list.rows[i]);
    bytes += one.Serialize();
  }
  return WriteBytes(path, bytes, err);
}

// An exchange file holds a single set under the fixed section "PRG". False means that this section
// is absent or has no title, and the output is then unchanged.
bool ImportRuleSet(const std::string& path, RuleSet& out, CMainDataSever* data) {
  pf::ProfileFile f;
  f.Load(path);
  return ReadRuleSetSection(f, "PRG", out, data);
}

// The target is loaded first, so other sections already in that file are kept and only the keys of
// "PRG" are replaced.
bool ExportRuleSet(const std::string& path, RuleSet& rs, std::string* err) {
  pf::ProfileFile f;
  f.Load(path);
  WriteRuleSetSection(f, "PRG", rs);
  return WriteBytes(path, f.Serialize(), err);
}

}  // namespace es
