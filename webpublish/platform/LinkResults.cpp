// Results tables on the platform: the table text ("T" header, "D" rows of
// ";"-separated cells), the ranking and rating-calculation tables built from
// the stored standings, and the request that publishes any such text.
#include <functional>
#include <map>
#include <vector>

#include "datastore/DateBise.h"
#include "matchedit/MainDataSever.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/strings.h"
#include "webpublish/LinkVantora.h"
#include "webpublish/TextHelpers.h"
#include "wpjson.h"
#include "wplink.h"

namespace {

constexpr int kRankingTitles = 284;
constexpr int kTieBreakNames = 200;
constexpr int kDecrementNames = 62534;
constexpr int kRatingTitles = 62494;
constexpr int kRatingTable = 332;
constexpr int kMale = 143;
constexpr int kFemale = 141;

// Loads and splits the string again on each call. Callers pick titles by position, so the order of
// entries in the string resource is part of the contract.
std::vector<std::string> Titles(int id, char sep = ';') {
  std::vector<std::string> out;
  SplitString(out, pf::LoadStr(id), sep);
  return out;
}

// A position past the end gives an empty title, so a resource string with fewer entries leaves a
// blank heading instead of reading out of range.
std::string At(const std::vector<std::string>& list, size_t i) { return i < list.size() ? list[i] : std::string(); }

// One header cell ending in its separator: title "K" at column 3 gives "K,F=3,R=1;". Column
// numbers start at 0.
std::string Header(const std::string& title, int column) { return pf::Format("%s,F=%d,R=1;", title.c_str(), column); }

// The stored double is narrowed to float and widened again, so both the printed cells and the
// comparisons with zero work on the float value.
double Real(const DbRecordset& rs, const char* c) { return static_cast<double>(static_cast<float>(rs.GetDouble(c))); }

// "%g;", "0;" when empty.
std::string G(const DbRecordset& rs, const char* c) { return pf::Format("%g;", Real(rs, c)); }
// "%d;", "0;" when empty.
std::string D(const DbRecordset& rs, const char* c) { return pf::Format("%d;", rs.GetInt(c)); }
// "%d-%g;" when the count is 1 or more, else ";".
std::string Pair(const DbRecordset& rs, const char* count, const char* value) {
  // A count of 3 with value 7.5 gives "3-7.5;", while a count of 0 gives ";", which still takes up
  // its column.
  const int n = rs.GetInt(count);
  return n >= 1 ? pf::Format("%d-%g;", n, Real(rs, value)) : std::string(";");
}

// The cell of one tie-break, by its name in the tie-break list.
std::string TieBreakCell(const std::string& name, const DbRecordset& rs) {
  using Cell = std::function<std::string(const DbRecordset&)>;
  // Built once, on the first call; later calls just look names up. The helpers g and d capture the
  // column as a bare pointer, which stays valid because string literals are passed to them.
  static const std::map<std::string, Cell> cells = [] {
    std::map<std::string, Cell> m;
    auto g = [&m](const char* title, const char* column) {
      m[title] = [column](const DbRecordset& r) { return G(r, column); };
    };
    auto d = [&m](const char* title, const char* column) {
      m[title] = [column](const DbRecordset& r) { return D(r, column); };
    };
    // The keys must equal, byte for byte, the names that RankingText splits out of ptfToStr. A
    // name that differs is not found and gets an empty cell.
    g("个人积分", "integral");
    g("对手分", "SmallMark");
    g("中间对手分", "average");
    d("后手胜局数", "victory");
    g("累进分", "Cumulative");
    d("对手等级分", "IRatingSum");
    d("犯规次数", "sumwarning");
    d("后手局数", "BackBou");
    d("胜局数", "vicSum");
    d("胜场数", "vicCSum");
    g("总局分", "zjf");
    g("总级分", "zjf");
    g("辅助分", "Auxiliary");
    d("参赛局数", "Bou");
    g("小分", "CycleSum");
    g("首台局分", "headjf");
    d("编号", "number");
    g("对手平均等级分", "Ra");
    g("胜对手分", "VictorySum");
    g("最高对手分", "MaxDsf");
    d("对局时后手", "Dqhs");
    d("连胜", "ConVic");
    g("负对手分", "FailSum");
    d("总级数", "warning");
    g("最高对手总得分", "MaxDszf");
    g("对手总局分", "dszjf");
    g("团队截断法", "stts");
    d("总级差", "AbSeriesSum");
    g("中间分1型", "average_1");
    g("中间分2型", "average_2");
    // Zero leaves the cell blank here, where the plain g entries would print "0;".
    m["直胜"] = [](const DbRecordset& r) { return Real(r, "Zvic") > 0 ? G(r, "Zvic") : std::string(";"); };
    m["递减最低对手分"] = [](const DbRecordset& r) { return Pair(r, "MinDsfBou", "MinDsf"); };
    m["逐轮递减法"] = [](const DbRecordset& r) { return Pair(r, "DecreasingBou", "sumIntegral"); };
    m["逐台局分"] = [](const DbRecordset& r) { return Pair(r, "qianjfsum", "qianjf"); };
    // A stored text takes precedence. Without one the cell is built from two numbers, so qiands 2
    // and qiandsMc 5 give "2-5;", and a count below 1 gives a blank cell.
    m["强对手"] = [](const DbRecordset& r) {
      const std::string text = r.GetString("qiandsStr");
      if (!text.empty()) return text + ";";
      const int n = r.GetInt("qiands");
      return n >= 1 ? pf::Format("%d-%d;", n, r.GetInt("qiandsMc")) : std::string(";");
    };
    // Each entry is "title:column", split at the colon. The column is captured as a std::string
    // copy because the local string ends with the loop pass. The test is for non-zero, so a
    // negative value is shown too.
    for (const char* c : {"胜局胜对手分:VVictorySum", "负局负对手分:FFailSum"}) {
      const std::string s = c;
      const std::string column = s.substr(s.find(':') + 1);
      m[s.substr(0, s.find(':'))] = [column](const DbRecordset& r) {
        return Real(r, column.c_str()) != 0 ? G(r, column.c_str()) : std::string(";");
      };
    }
    // The stored value is printed as it is, with two decimals and a percent sign: 66.666 becomes
    // "66.67%;". Nothing is multiplied by 100 here.
    m["首台胜率"] = [](const DbRecordset& r) { return pf::Format("%.2f%%;", Real(r, "Winrate")); };
    // A draw counts as half a win and the percentage is cut, not rounded: 3 wins and 1 draw in 6
    // games give 58.33, shown as "58%;". The early return avoids dividing by zero games.
    m["胜率"] = [](const DbRecordset& r) {
      const int games = r.GetInt("Bou");
      if (games < 1) return std::string("0;");
      const double rate = (r.GetInt("DeuSum") * 0.5 + r.GetInt("vicSum")) / games * 100;
      return pf::Format("%d%%;", static_cast<int>(rate));
    };
    m["伯格分"] = [](const DbRecordset& r) { return Real(r, "Berger") > 0 ? G(r, "Berger") : std::string(" ;"); };
    return m;
  }();
  const auto it = cells.find(name);
  // Names without a stored column ("去首累进分", "MP总分") keep an empty cell
  // so that the columns stay aligned.
  return it == cells.end() ? std::string(";") : it->second(rs);
}

// The tie-break title as the header shows it.
std::string TieBreakTitle(const std::string& name, const fGroup* g) {
  const std::vector<std::string> titles = Titles(kRankingTitles);
  // The name is compared with an entry of the loaded list, not with a literal, so positions 26 and
  // 21 must keep matching the order of that string resource.
  if (name == At(Titles(kTieBreakNames), 26)) {  // 强对手
    switch (g->Match.qiandsType) {
      case 0: return At(titles, 9);
      case 1: return At(titles, 20);
      case 2: return At(titles, 10);
      default: return At(titles, 8);
    }
  }
  if (name == At(Titles(kTieBreakNames), 21)) {  // 逐轮递减法
    const std::vector<std::string> names = Titles(kDecrementNames, ',');
    // These are positions in the comma-separated names. Types 1 to 3 map to k 0 to 2 and any other
    // value to 3, so type 2 picks name 5 when bDecrMethod is set and name 4 when it is not.
    static const int ascending[] = {0, 4, 6, 2}, descending[] = {1, 5, 7, 3};
    const int k = g->bDecrType >= 1 && g->bDecrType <= 3 ? g->bDecrType - 1 : 3;
    return At(names, size_t(g->bDecrMethod ? descending[k] : ascending[k]));
  }
  return name;
}

// Yields two JSON members without outer braces, which upResults adds: header "a" with rows "x" and
// "y" gives "T":["a"],"D":["x","y"]. Header and rows are quoted exactly as given, so escaping has
// to happen while the cells are built, as NameCell does for names.
std::string TableText(const std::string& header, const std::vector<std::string>& rows) {
  std::string s = "\"T\":[\"" + header + "\"],\"D\":[";
  for (size_t i = 0; i < rows.size(); ++i) s += (i ? ",\"" : "\"") + rows[i] + "\"";
  return s + "]";
}

// A name that cleans to nothing becomes one blank, so the cell is present but not empty.
std::string NameCell(const std::string& name) {
  const std::string clean = CleanRecordField(name);
  return clean.empty() ? std::string(" ") : clean;
}

}  // namespace

// eventLevel chooses the id key and the action together, and groupId is ignored when it is set.
// The text must be a member list as TableText builds it, since it goes into the braces unchanged,
// while the title is escaped here. True means that CallAct returned 0.
bool CLinkVantora::upResults(long groupId, const std::string& title, const std::string& text,
                             unsigned char eventLevel) {
  if (!pDataSever || !pDataSever->pWebRequest) return false;
  const int eventId = pDataSever->pSysParameter ? pDataSever->pSysParameter->event_id : 0;
  std::string payload = eventLevel ? pf::Format("{\":eventID\":%d", eventId)
                                   : pf::Format("{\":groupID\":%ld", groupId);
  payload += ",\":title\":" + wp::detail::JsonString(title) + ",\":result\":{" + text + "}}";
  Json::Value reply;
  return CallAct(eventLevel ? "eventR" : "groupR", &payload, false, reply) == 0;
}

// Header and rows are built by separate code that must add columns in the same order under the
// same conditions. With category, units, two tie-breaks and grades on, the columns are category 0,
// rank 1, number 2, name 3, unit 4, score 5, tie-breaks 6 and 7, rank again 8 and grade 9.
bool CLinkVantora::RankingText(fGroup* group, int hideTeams, std::string& text) {
  CDateBise* db = wp::detail::OpenFile(pDataSever);
  if (!group || !db) return false;
  CMainDataSever* dm = pDataSever;
  const bool units = hideTeams == 0 && pf::ParseInt(dm->GetReportPam("ReportMainDlg", "bTroop", "1")) > 0;
  const bool grades =
      pf::ParseInt(dm->GetReportPam("ReportMainDlg", "bGrade", "0", static_cast<unsigned>(group->id))) > 0;
  static const char* const kCategory[] = {"sex", "troop", "Native", "RRating", "IDNumber"};
  const bool category = group->ToopType == 0 && group->bSex;
  // Values outside 1 to 4 fall back to 0, the "sex" column. The column name therefore comes from
  // the fixed list above, which matters because it is joined into the SQL text, where a name
  // cannot be a bound parameter.
  const int ifbjb = group->ifbjb >= 1 && group->ifbjb <= 4 ? group->ifbjb : 0;
  const std::string column = kCategory[ifbjb];
  std::string sql = "SELECT *";
  if (category) sql += ", [" + column + "] AS GroupName";
  // Rows with compositor 32767 are left out of the ranking. COALESCE makes a null isDel count as
  // not deleted; a bare comparison with null would drop such rows.
  sql += " FROM achievement WHERE [Group]=? AND iType=? AND compositor<>32767 AND COALESCE(isDel,0)=0 ORDER BY ";
  // Sorting by category first keeps the rows of one category together, ranked within it.
  sql += category ? "GroupName, compositor" : "compositor";
  DbRecordset rs;
  if (!db->ExctSql(sql, {group->id, group->ToopType > 0 ? 1 : 0}, rs)) return false;

  const std::vector<std::string> titles = Titles(kRankingTitles);
  const bool individual = group->ToopType == 0 || group->BpType == 5;
  std::string header;
  int f = 0;
  if (category) header += pf::Format("%s,F=%d,M;", At(titles, 0).c_str(), f++);
  header += Header(At(titles, 12), f++);
  header += Header(At(titles, 1), f++);
  header += Header(At(titles, individual ? 3 : 2), f++);
  if (individual && units) header += Header(At(titles, 4), f++);
  header += Header(At(titles, group->bGmcType ? 7 : 6), f++);
  std::vector<std::string> tieBreaks;
  // Without bPtf the list stays empty, so neither the header nor the row loop adds tie-break
  // columns.
  if (group->bPtf) {
    SplitString(tieBreaks, dm->ptfToStr(group->sPtfFormat), ';');
    for (const std::string& name : tieBreaks) header += Header(TieBreakTitle(name, group), f++);
  }
  // The rank is repeated after the tie-breaks. This cell has no closing ";" because it may be the
  // last one; the grade cell brings its own leading separator, in the header and in the rows
  // alike.
  header += pf::Format("%s,F=%d,R=1", At(titles, 12).c_str(), f++);
  if (grades) header += pf::Format(";%s,F=%d,R=1", At(titles, 13).c_str(), f++);

  SysParameter* event = dm->pSysParameter;
  // The event's current group, when there is one, decides the rating type, even if another group
  // is being published.
  const int ratingType = event && event->pCurGroup ? event->pCurGroup->Match.eventType : group->Match.eventType;
  std::vector<std::string> rows;
  for (; !rs.IsEOF(); rs.MoveNext()) {
    std::string row;
    std::string categoryText;
    if (category) {
      categoryText = ifbjb == 0 ? pf::LoadStr(rs.GetBool("GroupName") ? kMale : kFemale)
                                : CleanRecordField(rs.GetString("GroupName"));
      row += categoryText + ";";
    }
    row += pf::Format("%d;%d;", rs.GetInt("compositor"), rs.GetInt("number"));
    row += NameCell(rs.GetString("name"));
    // The login id travels inside the name cell, after "&pId:". CleanRecordField has turned every
    // "&" of the name into a blank, so the marker cannot be confused with the name.
    if (rs.GetInt("webLoginID") != 0) row += pf::Format("&pId:%d", rs.GetInt("webLoginID"));
    row += ";";
    if (individual && units)
      row += NameCell(category && ifbjb == 1 ? rs.GetString("GroupName") : rs.GetString("troop")) + ";";
    // Has to follow the same bGmcType choice as the heading, which takes title 7 for "integral"
    // and title 6 for "summation".
    row += G(rs, group->bGmcType ? "integral" : "summation");
    for (const std::string& name : tieBreaks) row += TieBreakCell(name, rs);
    row += pf::Format("%d", rs.GetInt("compositor"));
    if (grades) {
      float value = 0, scale = 0;
      bool applies = true;
      // Chooses what the grade is measured on: the rank, the score against GradeBegin, or the
      // winning percentage against 100. For the last, 3 wins, 1 draw and 2 losses give 3.5 / 6 *
      // 100, about 58.3. With no games the division is skipped and no grade is added.
      switch (group->Match.GradeType) {
        case 0:
          value = static_cast<float>(rs.GetInt("compositor"));
          scale = 1;
          break;
        case 1:
          value = static_cast<float>(Real(rs, "integral"));
          scale = group->Match.GradeBegin;
          break;
        case 2: {
          const int wins = rs.GetInt("vicSum"), draws = rs.GetInt("DeuSum");
          const int games = wins + draws + rs.GetInt("FaiSum");
          applies = games > 0;
          if (applies) value = static_cast<float>((draws * 0.5 + wins) / games * 100);
          scale = 100;
          break;
        }
        default: applies = false;
      }
      if (applies) {
        const std::string level = category && ifbjb == 3 ? rs.GetString("GroupName") : rs.GetString("RRating");
        row += ";" + dm->GradeTitle(dm->GradeHead, value, scale, group->Match.GradeType, level, dm->RatingHead,
                                    ratingType, event ? &event->RatingMins : nullptr, categoryText);
      }
    }
    rows.push_back(std::move(row));
  }
  text = TableText(header, rows);
  return true;
}

int CLinkVantora::upRanking(fGroup* group, int hideTeams) {
  std::string text;
  if (!RankingText(group, hideTeams, text)) return 0;
  upResults(group->Match.event_group_id, At(Titles(kRankingTitles), 18), text, 0);
  return 0;
}

bool CLinkVantora::CountDetailedText(fGroup* group, std::string& text) {
  CDateBise* db = wp::detail::OpenFile(pDataSever);
  if (!group || !db) return false;
  DbRecordset rs;
  if (!db->ExctSql("SELECT * FROM achievement WHERE [Group]=? AND iType=0 AND compositor<>32767 AND "
                   "COALESCE(isDel,0)=0 ORDER BY number",
                   {group->id}, rs))
    return false;
  const std::vector<std::string> t = Titles(kRatingTitles);
  const bool roundRobin = group->BpType == 1;
  // Positions in the title list, in the order in which the row loop writes its cells. A round
  // robin has 6 columns and other groups 14; a change here needs the same change in the loop.
  std::vector<size_t> columns = {0, 1, 10};
  if (!roundRobin) columns.insert(columns.end(), {11, 27, 28, 29, 37, 32, 33, 34});
  columns.insert(columns.end(), {38, 35, 39});
  std::string header;
  for (size_t i = 0; i < columns.size(); ++i) header += Header(At(t, columns[i]), int(i));
  std::vector<std::string> rows;
  for (; !rs.IsEOF(); rs.MoveNext()) {
    std::string row = D(rs, "number") + NameCell(rs.GetString("name")) + ";" + G(rs, "IRating");
    if (!roundRobin) {
      row += G(rs, "K") + D(rs, "IRatingSum") + G(rs, "Ra") + G(rs, "Dp");
      // One column serves both cases: DpH for a positive Dp, DpL for zero or a negative one.
      row += Real(rs, "Dp") > 0 ? G(rs, "DpH") : G(rs, "DpL");
      row += G(rs, "We") + G(rs, "W") + G(rs, "WeC");
    }
    row += D(rs, "EffectiveBou") + G(rs, "DR");
    // The last column is rating plus DR, so 1500 and 12.5 give "1512.5;".
    row += pf::Format("%g;", static_cast<double>(static_cast<float>(Real(rs, "IRating") + Real(rs, "DR"))));
    rows.push_back(std::move(row));
  }
  text = TableText(header, rows);
  return true;
}

// Returns 0 when the table was built and the upload succeeded, otherwise -1.
int CLinkVantora::upCountDetailedTeb(fGroup* group) {
  std::string text;
  if (!CountDetailedText(group, text)) return -1;
  return upResults(group->Match.event_group_id, pf::LoadStr(kRatingTable), text, 0) ? 0 : -1;
}
