// Copying one group between competition files, in one transaction of the
// open file: a group arrives whole or not at all.
#include "eventsetup/GroupCopy.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <chrono>
#include <map>
#include <set>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "../facade/GroupReadBack.h"
#include "datastore/DateBise.h"
#include "datastore/WaitBound.h"
#include "matchedit/MainDataSever.h"
#include "matchedit/records.h"
#include "matchedit/rounds.h"
#include "matchedit/sysdate.h"
#include "matchedit/teams.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/json.h"
#include "platform/strings.h"
#include "platform/textcodec.h"
#include "platform/ui.h"

namespace {

enum : int {
  kStrPersonal = 272,
  kStrOpenGroup = 348,
  kStrSourceInUse = 70467,   // path, group
  kStrSourceUnread = 70468,  // path, group, "\n" reason
  kStrNotImported = 70469,   // group, "\n" reason
  kStrSourceGroupGone = 70470,
};

struct Col {
  const char* name;
  DbValue def;
};

// A column name as an identifier of the statement, whatever it holds.
std::string Quoted(const std::string& name) {
  std::string out = "\"";
  for (char c : name) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

std::string InsertSql(const std::string& table, const std::vector<std::pair<std::string, DbValue>>& cols) {
  std::string names, marks;
  for (const auto& c : cols) {
    names += std::string(names.empty() ? "" : ",") + Quoted(c.first);
    marks += marks.empty() ? "?" : ",?";
  }
  return "INSERT INTO " + table + " (" + names + ") VALUES (" + marks + ")";
}

DbParams Values(const std::vector<std::pair<std::string, DbValue>>& cols) {
  DbParams p;
  p.reserve(cols.size());
  for (const auto& c : cols) p.push_back(c.second);
  return p;
}

std::string DateColumn(const DbRecordset& rs, const char* name, const SYSTEMTIME& def) {
  SYSTEMTIME t = def;
  const DbValue& v = rs.Value(name);
  if (!v.IsNull()) me::ParseDateText(v.AsString(), t);
  return pf::Format("%04d-%02d-%02d", t.wYear, t.wMonth, t.wDay);
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// [Group] columns besides those with rules, in the order written.
const char* const kGroupPlain[] = {
    "Bout", "doneBout", "bXhIco", "bNullDn", "bOnly", "BpType", "BsType", "ToopType", "bTowXh", "BoutExit",
    "AutoExit", "AuExforfei", "AuExBout", "AuExBoutTerm", "AuExBoutScore", "AuExMcBout", "AuExMcBoutTerm",
    "AuExMcBoutScore", "warning_kf", "warning_type", "warning_dat", "jusum", "victory", "deuce", "fail",
    "victory_h", "deuce_h", "fail_h", "victory_c", "deuce_c", "fail_c", "bSumScore", "bVictory", "bNumberPm",
    "iMaximal", "iMinimum", "bBoutNull", "bBoutNullType", "fBoutNulldat", "fide", "bGmcType", "bPtf", "bSex",
    "ifbjb", "sPtfFormat", "bDecreWay", "bDecrement", "bDecrMethod", "bDecrType", "bTroop", "bTmcType", "iThs",
    "iThs1", "iTheSele", "iThsType", "bChampion", "bTdPtf", "sTrxh", "bGmcType1", "bSex1", "ifbjb1", "bSumScore1",
    "bVictory1", "bNumberPm1", "bBoutNull1", "bBoutNullType1", "fBoutNulldat1", "fide1", "warning_kf1",
    "warning_type1", "warning_dat1", "bPtf1", "sPtfFormat1", "bDecrement1", "bDecrMethod1", "bDecrType1",
    "RankStart", "RankStart1",
};

DbValue GroupDefault(const std::string& name) {
  if (name == "bPtf" || name == "bPtf1") return DbValue(true);
  if (name == "RankStart" || name == "RankStart1") return DbValue(1);
  if (name == "sPtfFormat" || name == "sTrxh" || name == "sPtfFormat1") return DbValue(std::string());
  return DbValue(0);
}

const Col kParameterColumns[] = {
    {"AuExforfei", 0}, {"CoachNo", 0}, {"Coach_c", 0.0}, {"compositorType", 0}, {"playSum", 0}, {"xhBalance", 0},
    {"province_Txt", ""}, {"province_id", 1}, {"city_Txt", ""}, {"city_id", 1}, {"county_Txt", ""},
    {"county_id", 1}, {"event_group_id", 0}, {"eventType", 1}, {"StartTime", nullptr}, {"EndTime", nullptr},
    {"bAge", false}, {"iAgeJoin", 1}, {"iAgeValue1", 10}, {"iAgeValue2", 10}, {"bSex", false}, {"iSexValue", 0},
    {"bVip", false}, {"iVipValue", 0}, {"bTsNoRanking", false}, {"bNegative", false}, {"bTowHighXh", true},
    {"TowOrder", 0}, {"bWaiverCp", false}, {"bUpXhys", true}, {"pkScore", 0}, {"RatingType", 0}, {"TPT", 0},
    {"GradeType", 0}, {"GradeBegin", 0.0}, {"qiandsType", 0}, {"AuExBoutScore", 0.0}, {"AuExMcBoutScore", 0},
    {"MinIRating", 0.0}, {"Multibureau", 0}, {"CjEffminSum", 0}, {"HighCHRound", 1}, {"ReportData", ""},
    {"Berger_type", 0},
};

// achievement columns after [Group], in the order written; the rules are
// applied by name.
const Col kEntrantColumns[] = {
    {"iType", 0}, {"number", 0}, {"name", "--"}, {"member_ID", ""}, {"troop", "--"}, {"sex", 1}, {"bSms", true},
    {"TEL", " "}, {"bTroop", true}, {"bCompos", false}, {"bSeeds", false}, {"IDNumber", " "}, {"Native", " "},
    {"photo", nullptr}, {"IRating", 0}, {"RRating", ""}, {"sumwarning", 0}, {"IRatingSum", 0}, {"Cumulative", 0},
    {"SmallMark", 0}, {"MaxDsf", 0}, {"MinDsf", 0}, {"MinDsfBou", 0}, {"average", 0}, {"average_1", 0},
    {"average_2", 0}, {"Auxiliary", 0}, {"zjf", 0}, {"dszjf", 0}, {"summation", 0}, {"VictorySum", 0},
    {"DeuceSum", 0}, {"FailSum", 0}, {"VVictorySum", 0}, {"FFailSum", 0}, {"victory", 0}, {"BackBou", 0},
    {"Zvic", 0.0}, {"Dqhs", 0}, {"compositor", 0}, {"sumIntegral", 0}, {"DecreasingBou", 0}, {"ConVic", 0},
    {"vicCSum", 0}, {"DeuCSum", 0}, {"FaiCSum", 0}, {"vicSum", 0}, {"DeuSum", 0}, {"FaiSum", 0}, {"K", 0},
    {"Ra", 0}, {"Dp", 0}, {"DpH", 0}, {"DpL", 0}, {"We", 0}, {"W", 0}, {"WeC", 0}, {"DR", 0}, {"Fide", 0},
    {"Berger", 0}, {"Bou", 0}, {"EffectiveBou", 0}, {"integral", 0}, {"CycleSum", 0}, {"headjf", 0},
    {"Winrate", 0}, {"qianjf", 0}, {"qianjfsum", 0}, {"qiands", 0}, {"qiandsMc", 0}, {"stts", 0},
    {"CompH", false}, {"SourceId", 0}, {"MYGUID", ""},
};

// One round of an entrant as it is written to Rival.
struct Round {
  long long sourceId = 0;  // its row in the source file; 0 when converted from old columns
  int Bout = 0;
  int Seat = -1;
  int rival = 0;
  double integral = 0.0;
  int order = 0;
  int result = 0;
  int warning = 0;
  double jf = 0.0;
  double score = 0.0;
  int move = 0;
  int compositor = 0;
};

int Order(int order) { return order == 255 ? 1 : order; }

bool SameName(std::string_view a, std::string_view b) { return pf::EqualsNoCaseAscii(a, b); }

// The columns a table of the open file stores, in their order, its key left
// out: a copy writes every one of them, so a column added to the file is
// carried by the copy as soon as the file has it.
std::vector<std::string> StoredColumns(CDateBise& db, const std::string& table) {
  std::vector<std::string> out;
  DbRecordset rs;
  if (!db.ExctSql("SELECT * FROM " + table + " WHERE 0", rs)) return out;
  for (int i = 0; i < rs.FieldCount(); ++i)
    if (!SameName(rs.FieldName(i), "id")) out.push_back(rs.FieldName(i));
  return out;
}

using Row = std::vector<std::pair<std::string, DbValue>>;

// A row of the open file from a source row: each stored column takes the
// source's value of the same name; a column the source lacks or holds NULL in
// takes `defaults`' value when listed there, else the open file's own default.
// `skip` names columns the caller writes itself.
template <typename Defaults>
Row CopyRow(const std::vector<std::string>& columns, const DbRecordset& src, const Defaults& defaults,
            std::initializer_list<const char*> skip = {}) {
  Row row;
  row.reserve(columns.size());
  for (const std::string& c : columns) {
    bool skipped = false;
    for (const char* s : skip) skipped = skipped || SameName(c, s);
    if (skipped) continue;
    const bool has = src.FindField(c) >= 0;
    if (has && !src.Value(c).IsNull()) {
      row.emplace_back(c, src.Value(c));
      continue;
    }
    for (const Col& d : defaults)
      if (SameName(c, d.name)) {
        // An empty text reads as NULL does: the source's NULL stays.
        const bool emptyText = d.def.type() == DbValue::Text && d.def.AsString().empty();
        row.emplace_back(c, has && emptyText ? DbValue() : d.def);
        break;
      }
  }
  return row;
}

DbValue* Find(Row& row, const char* name) {
  for (auto& c : row)
    if (SameName(c.first, name)) return &c.second;
  return nullptr;
}

void Set(Row& row, const char* name, DbValue v) {
  if (DbValue* at = Find(row, name)) *at = std::move(v);
  else row.emplace_back(name, std::move(v));
}

// A knockout's bracket names its entrants by id: the copy's bracket names them
// by their new ids, and an entrant left out (deleted in the source) by none.
// A text that cannot be read is carried as it is, for the bracket's own load
// to name.
std::string BracketWithNewIds(const std::string& text, const std::unordered_map<int, int>& ids) {
  if (text.empty()) return text;
  Json::Value root;
  if (!pf::json::Parse(text, root) || !root.isObject() || !root["ResultVal"].isArray()) return text;
  for (Json::Value& round : root["ResultVal"]) {
    if (!round.isArray()) continue;
    for (Json::Value& match : round) {
      if (!match.isObject() || !match["play"].isArray()) continue;
      for (Json::Value& id : match["play"]) {
        if (!id.isIntegral()) continue;
        const int old = pf::json::AsInt(id, -1);
        if (old < 0) continue;
        auto it = ids.find(old);
        id = it == ids.end() ? -1 : it->second;
      }
    }
  }
  Json::StreamWriterBuilder wb;
  wb["indentation"] = "   ";
  wb["emitUTF8"] = true;
  return Json::writeString(wb, root);
}

}  // namespace

namespace es {

const std::vector<GroupTable>& GroupTables() {
  using T = GroupTable;
  // Owners come before the rows that hang on them: the copy writes in this
  // order.
  static const std::vector<GroupTable> kTables = {
      {"Group", T::OfGroup, "id", nullptr, nullptr, true},
      {"GroupParameter", T::OfGroup, "Group", nullptr, nullptr, true},
      {"achievement", T::OfGroup, "Group", nullptr, nullptr, true},
      {"Rival", T::OfRow, "playid", "achievement", nullptr, true},
      {"RivalScore", T::OfRow, "RivalId", "Rival", nullptr, true},
      {"DefineArr", T::OfGroup, "Group", nullptr, nullptr, true},
      {"BoutParameter", T::OfGroup, "Group", nullptr, nullptr, true},
      {"Grade", T::OfGroup, "Group", nullptr, nullptr, true},
      {"ReportPam", T::OfGroup, "Group"},
      {"Chessclock_Group", T::OfGroup, "Group_id", nullptr, "Chessclock_sd"},
      {"Echessboard", T::OfGroup, "Group"},
      {"Chessclock_Echessboard", T::OfRow, "Echessboard_id", "Echessboard", "Chessclock_sd"},
      {"Chessclock_sd", T::Named, "Chessclock_sd", "Chessclock_Group,Chessclock_Echessboard"},
      // Referee records are kept under the group's platform id, as the
      // platform sends them.
      {"arrange", T::OfPlatform, "Group"},
      {"RefereeImag", T::OfRow, "ArrangeId", "arrange"},
      {"ChessRecognition", T::OfRow, "ArrangeId", "arrange"},
      // The competition's own: its record (the current group's id in it),
      // publishing marks, platform messages, partners, committee, rosters,
      // scoring and rating tables.
      {"SysParameter", T::Competition},
      {"WebTb", T::Competition},
      {"wbMessage", T::Competition},
      {"Event_partner", T::Competition},
      {"Event_commission", T::Competition},
      {"troop", T::Competition},
      {"troopS", T::Competition},
      {"compositorScore", T::Competition},
      {"rating_min", T::Competition},
      {"RatingScore_KSection", T::Competition},
  };
  return kTables;
}

}  // namespace es

namespace {

const es::GroupTable* TableOf(const std::string& name) {
  for (const es::GroupTable& t : es::GroupTables())
    if (SameName(t.table, name)) return &t;
  return nullptr;
}

}  // namespace

namespace es {

bool GroupRowsWhere(const GroupTable& t, long long groupId, long long platformId,
                    const std::function<bool(const std::string& table)>& has, std::string& where, DbParams& params) {
  switch (t.kind) {
    case GroupTable::OfGroup:
      where = Quoted(t.key) + "=?";
      params.push_back(groupId);
      return true;
    case GroupTable::OfPlatform:
      if (platformId <= 0) return false;
      where = Quoted(t.key) + "=?";
      params.push_back(platformId);
      return true;
    case GroupTable::OfRow: {
      const GroupTable* owner = TableOf(t.owner);
      std::string inner;
      if (!owner || !has(owner->table) || !GroupRowsWhere(*owner, groupId, platformId, has, inner, params))
        return false;
      where = Quoted(t.key) + " IN (SELECT [id] FROM " + Quoted(owner->table) + " WHERE " + inner + ")";
      return true;
    }
    case GroupTable::Named: {
      // `owner` lists the tables whose rows name this one's in a column
      // called as this table is.
      std::vector<std::string> owners;
      SplitString(owners, t.owner, ',');
      std::string named;
      for (const std::string& o : owners) {
        const GroupTable* owner = TableOf(o);
        std::string inner;
        if (!owner || !has(owner->table) || !GroupRowsWhere(*owner, groupId, platformId, has, inner, params))
          continue;
        named += std::string(named.empty() ? "" : " UNION ") + "SELECT " + Quoted(t.key) + " FROM " +
                 Quoted(owner->table) + " WHERE " + inner;
      }
      if (named.empty()) return false;
      where = "[id] IN (" + named + ")";
      return true;
    }
    default:
      return false;
  }
}

}  // namespace es

namespace {

// Makes a table the open file lacks through the data manager's own reads of
// it, which create (and bring up to date) the tables they use.
bool MakeTable(CDateBise& db, const std::string& table) {
  CMainDataSever maker;
  maker.pDateBise = &db;
  if (table == "arrange") {
    // An older arrange table gains its later columns here too.
    RefereeArrange probe;
    maker.ReadArrange(&probe, 0, 0, 0, 0);
  } else if (!db.FindFromName(table)) {
    CListEx<Chessclock_sd_Basics*> clocks;
    CListEx<Echessboard_data*> boards;
    RefereeArrange probe;
    if (table == "ReportPam") maker.GetReportPam("", "", "", 1);
    else if (table == "Echessboard") maker.LoadChessEboard(&boards);
    else if (table == "Chessclock_Group") maker.LoadChessclockGroup(0, &clocks);
    else if (table == "Chessclock_Echessboard" || table == "Chessclock_sd") maker.LoadChessclockEboard(0, &clocks);
    else if (table == "RefereeImag") maker.ReadRefereeImagS(&probe);
    else if (table == "ChessRecognition") maker.ReadChessRecognition(&probe);
    for (Chessclock_sd_Basics* c : clocks) delete c;
    for (Echessboard_data* b : boards) delete b;
  }
  maker.pDateBise = nullptr;
  return db.FindFromName(table) != 0;
}

}  // namespace

struct CGroupCopy::GroupInfo {
  int newId = 0;
  long long platformId = 0;  // kept from the source; 0 when the copy has an identity of its own
  int sourceFormat = 0;
  int BpType = 0, Bout = 0, doneBout = -1, ToopType = 0;
  bool newIdentity = false;
  unsigned short players = 0, teams = 0;
  std::unordered_map<int, int> entrantIds;           // source id -> new id
  std::unordered_map<long long, long long> rivalIds;  // source Rival id -> new id
};

namespace {

bool SameFile(const CDateBise& a, const CDateBise& b) {
  if (&a == &b) return true;
  if (a.pConn && a.pConn == b.pConn) return true;
  struct stat x{}, y{};
  return !a.FilePath.empty() && !b.FilePath.empty() && ::stat(a.FilePath.c_str(), &x) == 0 &&
         ::stat(b.FilePath.c_str(), &y) == 0 && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

// The first failure logged on `conn` since its log was started, and whether
// another program's lock caused one.
std::string FirstFailure(const DbConnection* conn, bool& busy) {
  std::string reason;
  if (!conn) return reason;
  for (const DbError& e : conn->FailureLog()) {
    const int code = e.native & 0xff;
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED) busy = true;
    if (reason.empty()) reason = e.description;
  }
  return reason;
}

}  // namespace

CGroupCopy::CGroupCopy(CDateBise& source, CDateBise& target)
    : source_(SameFile(source, target) ? target : source), target_(target) {}

fGroup* CGroupCopy::CopyGroup(int sourceGroupId) {
  // Another program writing the source can hold a read of it busy: the whole
  // copy is tried again a few times, within one bound on the waiting.
  ds::WaitBound bound{std::chrono::milliseconds(ds::kOpenWaitMs)};
  const bool own = &source_ == &target_;
  DbConnection* from = source_.pConn.get();
  DbConnection* to = target_.pConn.get();
  const std::string path = source_.FilePath.empty() ? source_.FileName : source_.FilePath;
  std::string name = pf::Format("%d", sourceGroupId);
  for (int attempt = 0;; ++attempt) {
    // Failures are collected, not shown one by one: the copy is accepted or
    // refused as a whole, and one message says why.
    source_.SetQuiet(true);
    target_.SetQuiet(true);
    if (from) from->StartFailureLog();
    if (to) to->StartFailureLog();
    fGroup* made = CopyOnce(sourceGroupId, name);
    const size_t readFailures = !own && from ? from->FailuresLogged() : 0;
    bool readBusy = false, writeBusy = false;
    const std::string readWhy = readFailures ? FirstFailure(from, readBusy) : std::string();
    const std::string writeWhy = FirstFailure(to, writeBusy);
    source_.SetQuiet(false);
    target_.SetQuiet(false);
    if (made) return made;
    if (((readFailures && readBusy) || writeBusy) && attempt < 2 && !bound.Spent()) {
      // Each statement has waited for the lock already: a short pause lets
      // the other program's transaction end.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      continue;
    }
    if (readFailures && readBusy)
      ui::MessageBox(pf::Format(pf::LoadStr(kStrSourceInUse).c_str(), path.c_str(), name.c_str()));
    else if (readFailures)
      ui::MessageBox(pf::Format(pf::LoadStr(kStrSourceUnread).c_str(), path.c_str(), name.c_str(),
                                readWhy.empty() ? "" : ("\n" + readWhy).c_str()));
    else
      ui::MessageBox(pf::Format(pf::LoadStr(kStrNotImported).c_str(), name.c_str(),
                                writeWhy.empty() ? "" : ("\n" + writeWhy).c_str()));
    return nullptr;
  }
}

fGroup* CGroupCopy::CopyOnce(int sourceGroupId, std::string& shownName) {
  // The source's reads are all of one state of it: no other program commits
  // between them. A source read through the open file's own connection is
  // read inside the copy's transaction.
  const bool own = &source_ == &target_;
  struct ReadState {
    CDateBise* db = nullptr;
    ~ReadState() {
      if (db && db->InTransaction()) db->RollbackTrans();
    }
  } reading;
  if (!own) {
    if (!source_.BeginReadTrans()) return nullptr;
    reading.db = &source_;
  }
  DbRecordset src;
  if (!source_.ExctSql("SELECT * FROM [Group] WHERE((id=?))", {sourceGroupId}, src)) return nullptr;
  if (src.IsEOF()) {
    // Gone from the source since the list was shown: nothing to import.
    source_.pConn->AddError(pf::LoadStr(kStrSourceGroupGone), 1);
    return nullptr;
  }
  if (!src.Value("name").AsString().empty()) shownName = src.Value("name").AsString();

  GroupInfo info;
  info.sourceFormat = src.Value("datFormat").AsInt(0);
  info.BpType = src.Value("BpType").AsInt(0);
  info.Bout = src.Value("Bout").AsInt(0);
  info.doneBout = src.Value("doneBout").AsInt(0);
  info.ToopType = src.Value("ToopType").AsInt(0);

  // A GUID the open file already has would make the platform take two groups
  // for one: such a copy gets a GUID and a platform identity of its own.
  std::string guid = src.Value("MYGUID").AsString();
  if (!guid.empty()) {
    DbValue clash;
    if (!target_.QueryValue("SELECT count(*) FROM [Group] WHERE [MYGUID]=?", {guid}, clash)) return nullptr;
    info.newIdentity = clash.AsInt(0) > 0;
  }
  if (guid.empty() || info.newIdentity) guid = CDateBise::newGUID();
  std::string name = src.Value("name").AsString();
  if (name.empty()) name = pf::LoadStr(kStrOpenGroup);
  const SYSTEMTIME now = me::LocalNow();
  const std::string start = DateColumn(src, "StartTime", now), end = DateColumn(src, "EndTime", now);

  std::vector<Col> groupDefaults;
  for (const char* c : kGroupPlain) groupDefaults.push_back({c, GroupDefault(c)});
  groupDefaults.push_back({"add", "--"});
  groupDefaults.push_back({"time", "--"});
  // The place in the list is this file's: the group manager writes it.
  Row cols = CopyRow(StoredColumns(target_, "[Group]"), src, groupDefaults, {"ordinal"});
  Set(cols, "datFormat", 1);
  Set(cols, "MYGUID", guid);
  Set(cols, "name", name);
  Set(cols, "StartTime", start);
  Set(cols, "EndTime", end);
  for (const char* n : {"iThs", "sPtfFormat", "victory", "deuce", "fail", "victory_h", "deuce_h", "fail_h"})
    if (!Find(cols, n)) Set(cols, n, GroupDefault(n));
  auto column = [&](const char* n) -> DbValue& { return *Find(cols, n); };
  if (column("iThs").AsInt(0) < 1 && info.ToopType != 0) column("iThs") = 2;
  if (!column("sPtfFormat").IsNull()) {
    std::string ptf = column("sPtfFormat").AsString();
    ReplaceAll(ptf, "对手积分之和", "对手分");
    ReplaceAll(ptf, "对手分之和", "对手分");
    column("sPtfFormat") = ptf;
  }
  if (column("victory_h").AsDouble() + column("deuce_h").AsDouble() + column("fail_h").AsDouble() == 0.0) {
    column("victory_h") = column("victory");
    column("deuce_h") = column("deuce");
    column("fail_h") = column("fail");
  }

  CDbTransaction trans(target_);
  if (!trans.Active()) return nullptr;
  if (!target_.ExecuteSql(InsertSql("[Group]", cols), Values(cols))) return nullptr;
  info.newId = static_cast<int>(target_.LastInsertId());

  // The bracket text names entrants: it is written once their new ids are known.
  std::string bracket;
  bool hasBracket = false;
  if (source_.FindFromName("GroupParameter")) {
    DbRecordset par;
    if (!source_.ExctSql("SELECT * FROM [GroupParameter] WHERE(([Group]=?))", {sourceGroupId}, par)) return nullptr;
    Row pc = CopyRow(StoredColumns(target_, "[GroupParameter]"), par, kParameterColumns, {"Group", "other"});
    pc.insert(pc.begin(), {"Group", info.newId});
    for (const char* n : {"StartTime", "EndTime"}) {
      SYSTEMTIME def = now;
      me::ParseDateText(std::string_view(n) == "StartTime" ? start : end, def);
      Set(pc, n, DateColumn(par, n, def));
    }
    if (DbValue* v = Find(pc, "Multibureau"); v && v->AsInt(0) > 1) *v = 0;
    if (DbValue* v = Find(pc, "event_group_id"); v && info.newIdentity) *v = 0;
    // A platform id names one group of a file: a copy whose id another group
    // of the open file publishes under takes none of its own (and leaves the
    // referee records with that group).
    if (DbValue* v = Find(pc, "event_group_id"); v && v->AsInt64(0) > 0) {
      DbValue shared;
      if (!target_.QueryValue("SELECT count(*) FROM [GroupParameter] WHERE [event_group_id]=? AND [Group]<>?",
                              {v->AsInt64(0), info.newId}, shared))
        return nullptr;
      if (shared.AsInt(0) > 0) *v = 0;
    }
    if (!target_.ExecuteSql(InsertSql("[GroupParameter]", pc), Values(pc))) return nullptr;
    if (const DbValue* v = Find(pc, "event_group_id")) info.platformId = v->AsInt64(0);
    hasBracket = par.FindField("other") >= 0 && !par.IsEOF() && !par.Value("other").IsNull();
    if (hasBracket) bracket = par.Value("other").AsString();
  }

  if (!CopyEntrants(sourceGroupId, info)) return nullptr;

  if (hasBracket) {
    const std::vector<std::string> parameterColumns = StoredColumns(target_, "[GroupParameter]");
    bool stored = false;
    for (const std::string& c : parameterColumns) stored = stored || SameName(c, "other");
    if (!stored && !target_.AddField("GroupParameter", "other", "memo")) return nullptr;
    if (!target_.ExecuteSql("UPDATE [GroupParameter] SET [other]=? WHERE [Group]=?",
                            {BracketWithNewIds(bracket, info.entrantIds), info.newId}))
      return nullptr;
  }

  // Pre-set pairings name entrants: they follow their entrants' new ids, and
  // a pairing of an entrant that was not copied is left out.
  if (source_.FindFromName("DefineArr")) {
    DbRecordset arr;
    if (!source_.ExctSql("SELECT * FROM [DefineArr] WHERE(([Group]=?) AND ([state]<>0))", {sourceGroupId}, arr))
      return nullptr;
    if (!arr.IsEOF()) {
      if (!target_.FindFromName("DefineArr") &&
          !target_.ExecuteSql("Create TABLE DefineArr([id]  AUTOINCREMENT,[Group] INTEGER not null default 0,[Bout] "
                              "BYTE,[play_id] INTEGER not null default 0,[Play_Dsid] INTEGER not null default "
                              "0,[state] BYTE not null default 0,[SeatH] BIT not null default true,[CompH] BIT not "
                              "null default true,primary key (id));"))
        return nullptr;
      auto mapped = [&](int id, int& out) {
        if (id == 0) return out = 0, true;
        auto it = info.entrantIds.find(id);
        if (it == info.entrantIds.end()) return false;
        out = it->second;
        return true;
      };
      static const Col kArrDefaults[] = {{"Bout", 0}, {"state", 0}};
      const std::vector<std::string> columns = StoredColumns(target_, "[DefineArr]");
      for (; !arr.IsEOF(); arr.MoveNext()) {
        int play = 0, other = 0;
        if (!mapped(arr.GetInt("play_id"), play) || !mapped(arr.GetInt("Play_Dsid"), other)) continue;
        Row row = CopyRow(columns, arr, kArrDefaults, {"Group", "play_id", "Play_Dsid"});
        row.insert(row.begin(), {{"Group", info.newId}, {"play_id", play}, {"Play_Dsid", other}});
        if (!target_.ExecuteSql(InsertSql("[DefineArr]", row), Values(row))) return nullptr;
      }
    }
  }

  // Per-round parameters and grade bands belong to the group whether or not
  // it has entrants.
  if (source_.FindFromName("BoutParameter")) {
    DbRecordset bp;
    if (!source_.ExctSql("SELECT * FROM BoutParameter WHERE(([Group]=?) )", {sourceGroupId}, bp)) return nullptr;
    {
      static const Col kRoundDefaults[] = {{"Bout", 0},     {"evite", 0}, {"move", true}, {"tcNull", true},
                                           {"priority", 0}, {"Mess", ""}, {"UpPoints", 0.0}};
      const bool byteOrder = bp.GetFieldType("order") == 17;
      const std::vector<std::string> columns = StoredColumns(target_, "BoutParameter");
      for (; !bp.IsEOF(); bp.MoveNext()) {
        const DbValue& order = bp.Value("order");
        const long long orderValue = order.IsNull() ? 0 : (byteOrder ? (order.AsInt64() & 0xff) : order.AsInt64());
        Row row = CopyRow(columns, bp, kRoundDefaults, {"Group", "order"});
        row.insert(row.begin(), {"Group", info.newId});
        row.emplace_back("order", orderValue);
        if (!target_.ExecuteSql(InsertSql("BoutParameter", row), Values(row))) return nullptr;
      }
    }
  }
  if (target_.FindFromName("Grade") && source_.FindFromName("Grade")) {
    DbRecordset gr;
    if (!source_.ExctSql("SELECT * FROM Grade WHERE(([Group]=?)) ORDER BY Ordinal", {sourceGroupId}, gr))
      return nullptr;
    {
      static const Col kGradeDefaults[] = {
          {"ifbjb", ""}, {"title", "--"}, {"Ordinal", 0}, {"compositor", 0.0}, {"increment", 0}};
      const std::vector<std::string> columns = StoredColumns(target_, "Grade");
      for (; !gr.IsEOF(); gr.MoveNext()) {
        Row row = CopyRow(columns, gr, kGradeDefaults, {"Group"});
        row.insert(row.begin(), {"Group", info.newId});
        if (!target_.ExecuteSql(InsertSql("Grade", row), Values(row))) return nullptr;
      }
    }
  }
  if (!CopyOwnedRows(sourceGroupId, info)) return nullptr;
  // The new group as the data manager reads it back.
  fGroup* made = es::ReadGroupBack(target_, info.newId);
  if (made) {
    made->playNum = info.players;
    made->RoopNum = info.teams;
  }
  // Every read of the source has been checked; one whose failure left no
  // mark on its caller (a table list that could not be read) still refuses
  // the copy.
  const bool readsWhole = own || !source_.pConn || source_.pConn->FailuresLogged() == 0;
  // The open file's own reads (the columns it stores, the group read back)
  // count as much: a copy written from a part of them is no copy.
  const bool targetWhole = !target_.pConn || target_.pConn->FailuresLogged() == 0;
  if (!made || !readsWhole || !targetWhole || !trans.Commit()) {
    es::FreeGroupRecord(made);
    made = nullptr;
  }
  // Tables made for the copy are gone again when it was rolled back.
  target_.FindFromName("Group");
  return made;
}

bool CGroupCopy::CopyEntrants(int sourceGroupId, GroupInfo& g) {
  const int rounds = g.BpType == 0 || g.doneBout < 0 ? g.doneBout + 1 : g.Bout;
  DbRecordset src;
  if (!source_.ExctSql("SELECT * FROM achievement WHERE(([Group]=?) ) ORDER BY number", {sourceGroupId}, src))
    return false;
  const int count = src.GetRecordCount();
  if (count == 0) return true;
  if (Progress) Progress(0, count);

  // The rounds of the new data format, read at once for the whole group.
  std::unordered_map<int, std::vector<Round>> roundsOf;
  if (g.sourceFormat != 0 && rounds > 0 && source_.FindFromName("Rival")) {
    DbRecordset rv;
    if (!source_.ExctSql("SELECT * FROM Rival WHERE playid IN (SELECT id FROM achievement WHERE [Group]=?) AND "
                         "[Bout]>0 AND [Bout]<=? ORDER BY playid, Bout",
                         {sourceGroupId, rounds}, rv))
      return false;
    {
      for (; !rv.IsEOF(); rv.MoveNext()) {
        Round r;
        r.sourceId = rv.Value("id").AsInt64(0);
        r.Bout = rv.GetInt("Bout", -1);
        r.Seat = rv.GetInt("Seat", -1);
        r.order = Order(rv.GetInt("order"));
        r.result = r.Seat < 0 ? 5 : rv.GetInt("result");
        r.rival = rv.GetInt("rival");
        r.warning = rv.GetInt("warning");
        r.move = rv.GetInt("move");
        r.compositor = rv.GetInt("compositor");
        r.jf = rv.GetDouble("jf");
        r.score = rv.GetDouble("score");
        r.integral = rv.GetDouble("integral");
        roundsOf[rv.GetInt("playid")].push_back(r);
      }
    }
  }

  const std::string personal = pf::LoadStr(kStrPersonal);
  const bool textRating = src.GetFieldType("RRating") == 202;
  const bool singleZvic = src.GetFieldType("Zvic") == 4;
  const std::vector<std::string> columns = StoredColumns(target_, "achievement");
  std::unordered_map<long long, long long>& rivalRows = g.rivalIds;
  int position = 0;
  for (; !src.IsEOF(); src.MoveNext()) {
    ++position;
    const int oldId = src.GetInt("id");
    if (src.GetBool("isDel")) {
      if (Progress) Progress(position, count);
      continue;
    }
    Row cols = CopyRow(columns, src, kEntrantColumns, {"Group"});
    cols.insert(cols.begin(), {"Group", g.newId});
    const int iType = Find(cols, "iType") ? Find(cols, "iType")->AsInt(0) : 0;
    if (DbValue* v = Find(cols, "troop")) {
      std::string troop = v->AsString();
      if (troop == "--") troop = personal;
      if (troop == personal && g.ToopType != 1) troop = "--";
      *v = troop;
    }
    if (DbValue* v = Find(cols, "RRating"); v && !textRating) *v = std::string();
    if (DbValue* v = Find(cols, "Zvic"); v && !singleZvic)
      *v = static_cast<double>(src.Value("Zvic").AsInt64(0));
    if (DbValue* v = Find(cols, "photo")) {
      const DbValue& p = src.Value("photo");
      *v = p.type() == DbValue::Blob && !p.AsBlob().empty() ? p : DbValue();
    }
    // An entrant is known by its GUID, as the group is: it keeps the
    // source's unless the group took a new identity, and never stays empty.
    if (Find(cols, "MYGUID")) {
      std::string own = src.Value("MYGUID").AsString();
      if (own.empty() || g.newIdentity) own = CDateBise::newGUID();
      Set(cols, "MYGUID", own);
    }
    if (!target_.ExecuteSql(InsertSql("achievement", cols), Values(cols))) return false;
    const int newId = static_cast<int>(target_.LastInsertId());
    g.entrantIds[oldId] = newId;
    if (g.ToopType > 0 && iType == 1)
      ++g.teams;
    else
      ++g.players;

    std::vector<Round> own;
    if (g.sourceFormat == 0) {
      // Old files keep each round in numbered columns of the entrant's row.
      for (int k = 1; k <= rounds; ++k) {
        auto col = [&](const char* f) { return src.Value(pf::Format(f, k)); };
        Round r;
        r.Bout = k;
        r.Seat = col("Seat%d").AsInt(-1);
        r.order = Order(col("order%d").AsInt(0));
        r.result = r.Seat < 0 ? 5 : col("result%d").AsInt(0);
        r.rival = col("rival%d").AsInt(0);
        r.warning = col("warning%d").AsInt(0);
        r.jf = col("jf%d").AsDouble(0);
        r.score = col("score%d").AsDouble(0);
        r.move = col("move%d").AsInt(0);
        own.push_back(r);
      }
    } else {
      auto it = roundsOf.find(oldId);
      if (it != roundsOf.end()) {
        // The points before a round are the scores of the rounds before it,
        // counted on from the points the entrant started round 1 with (a
        // level's start points).
        double total = !it->second.empty() && it->second.front().Bout == 1 ? it->second.front().integral : 0.0;
        for (Round& r : it->second) {
          if (r.Bout > rounds) break;
          r.integral = total;
          total += r.score;
          own.push_back(r);
        }
      }
    }
    std::map<int, long long> written;  // round -> row, for a round listed twice
    for (const Round& r : own) {
      auto at = written.find(r.Bout);
      const bool ok =
          at == written.end()
              ? target_.ExecuteSql("INSERT INTO Rival ([playid],[Bout],[Seat],[rival],[integral],[order],[result],"
                                   "[warning],[jf],[score],[move],[compositor]) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)",
                                   {newId, r.Bout, r.Seat, r.rival, static_cast<float>(r.integral), r.order, r.result,
                                    r.warning, static_cast<float>(r.jf), static_cast<float>(r.score), r.move,
                                    r.compositor})
              : target_.ExecuteSql("UPDATE Rival SET [Seat]=?,[rival]=?,[integral]=?,[order]=?,[result]=?,"
                                   "[warning]=?,[jf]=?,[score]=?,[move]=?,[compositor]=? WHERE id=?",
                                   {r.Seat, r.rival, static_cast<float>(r.integral), r.order, r.result, r.warning,
                                    static_cast<float>(r.jf), static_cast<float>(r.score), r.move, r.compositor,
                                    at->second});
      if (!ok) return false;
      if (at == written.end()) written[r.Bout] = target_.LastInsertId();
      if (r.sourceId > 0) rivalRows[r.sourceId] = written[r.Bout];
    }
    if (Progress) Progress(position, count);
  }

  // The games of the rounds (several games a round, card deals) hang on
  // their round records.
  if (!rivalRows.empty() && source_.FindFromName("RivalScore") && target_.FindFromName("RivalScore")) {
    DbRecordset games;
    if (!source_.ExctSql("SELECT * FROM RivalScore WHERE RivalId IN (SELECT r.id FROM Rival r JOIN achievement a ON "
                         "a.id=r.playid WHERE a.[Group]=? AND r.[Bout]>0 AND r.[Bout]<=?) ORDER BY id",
                         {sourceGroupId, rounds}, games))
      return false;
    static const Col kGameDefaults[] = {{"jcSum", 0}, {"order", 0},  {"result", 0},  {"warning", 0},
                                        {"score", 0.0}, {"score1", 0.0}, {"score2", 0.0}, {"rival", 0}};
    const std::vector<std::string> gameColumns = StoredColumns(target_, "RivalScore");
    for (; !games.IsEOF(); games.MoveNext()) {
      auto it = rivalRows.find(games.Value("RivalId").AsInt64(0));
      if (it == rivalRows.end()) continue;
      Row row = CopyRow(gameColumns, games, kGameDefaults, {"RivalId"});
      row.insert(row.begin(), {"RivalId", it->second});
      if (!target_.ExecuteSql(InsertSql("RivalScore", row), Values(row))) return false;
    }
  }
  return true;
}

// The rows that hang on the group in the tables without rules of their own:
// each row is written with the new id of its owner, and a clock period with
// a row of its own.
bool CGroupCopy::CopyOwnedRows(int sourceGroupId, GroupInfo& g) {
  std::map<std::string, std::unordered_map<long long, long long>> ids;  // table -> source id -> new id
  ids["Group"][sourceGroupId] = g.newId;
  for (const auto& [from, to] : g.entrantIds) ids["achievement"][from] = to;
  ids["Rival"] = g.rivalIds;
  std::unordered_map<long long, long long>& periods = ids["Chessclock_sd"];
  const bool sourcePeriods = source_.FindFromName("Chessclock_sd") != 0;
  // 1 written (or already), 0 the source has no such period, -1 failed.
  auto copyPeriod = [&](long long old, long long& out) {
    if (auto it = periods.find(old); it != periods.end()) return out = it->second, 1;
    DbRecordset p;
    if (!sourcePeriods) return 0;
    if (!source_.ExctSql("SELECT * FROM [Chessclock_sd] WHERE [id]=?", {old}, p)) return -1;
    if (p.IsEOF()) return 0;
    if (!MakeTable(target_, "Chessclock_sd")) return -1;
    static const std::vector<Col> kNone;
    Row row = CopyRow(StoredColumns(target_, "[Chessclock_sd]"), p, kNone);
    if (!target_.ExecuteSql(InsertSql("[Chessclock_sd]", row), Values(row))) return -1;
    out = periods[old] = target_.LastInsertId();
    return 1;
  };

  // A device serves one group's tables: one the open file has already stays
  // with its group there (copied within the file, every device stays).
  std::set<std::string> devices;
  if (target_.FindFromName("Echessboard")) {
    DbRecordset rs;
    if (!target_.ExctSql("SELECT [device_id] FROM [Echessboard]", rs)) return false;
    for (; !rs.IsEOF(); rs.MoveNext())
      if (!rs.Value(0).IsNull() && !rs.Value(0).AsString().empty()) devices.insert(rs.Value(0).AsString());
  }
  // Referee records come with the platform id the copy keeps, unless the
  // open file holds records under that id already.
  long long platformId = g.platformId;
  if (platformId > 0 && target_.FindFromName("arrange")) {
    DbValue n;
    if (!target_.QueryValue("SELECT count(*) FROM [arrange] WHERE [Group]=?", {platformId}, n)) return false;
    if (n.AsInt(0) > 0) platformId = 0;
  }

  for (const es::GroupTable& t : es::GroupTables()) {
    if (t.ownStep || t.kind == es::GroupTable::Competition || t.kind == es::GroupTable::Named) continue;
    const std::string table = t.table;
    if (!source_.FindFromName(table)) continue;
    std::string where;
    DbParams params;
    const auto inSource = [this](const std::string& name) { return source_.FindFromName(name) != 0; };
    if (!es::GroupRowsWhere(t, sourceGroupId, platformId, inSource, where, params)) continue;
    DbRecordset rs;
    if (!source_.ExctSql("SELECT * FROM [" + table + "] WHERE " + where + " ORDER BY rowid", params, rs))
      return false;
    if (rs.IsEOF()) continue;
    if (!MakeTable(target_, table)) return false;
    const bool hasId = rs.FindField("id") >= 0;
    const bool board = table == "Echessboard";
    static const std::vector<Col> kNone;
    const std::vector<std::string> columns = StoredColumns(target_, "[" + table + "]");
    std::unordered_map<long long, long long>* owners = t.kind == es::GroupTable::OfRow ? &ids[t.owner] : &ids["Group"];
    std::unordered_map<long long, long long>& written = ids[table];
    for (; !rs.IsEOF(); rs.MoveNext()) {
      long long owner = platformId;
      if (t.kind != es::GroupTable::OfPlatform) {
        auto it = owners->find(rs.Value(t.key).AsInt64(0));
        if (it == owners->end()) continue;  // its owner was not copied
        owner = it->second;
      }
      if (board && devices.count(rs.Value("device_id").AsString())) continue;
      Row row = CopyRow(columns, rs, kNone, {t.key, t.period ? t.period : ""});
      row.insert(row.begin(), {t.key, owner});
      if (t.period) {
        long long period = 0;
        const int found = copyPeriod(rs.Value(t.period).AsInt64(0), period);
        if (found < 0) return false;
        if (found == 0) continue;  // a link to no period shows nothing
        row.emplace_back(t.period, period);
      }
      if (!target_.ExecuteSql(InsertSql("[" + table + "]", row), Values(row))) return false;
      if (hasId) written[rs.Value("id").AsInt64(0)] = target_.LastInsertId();
    }
  }
  return true;
}
