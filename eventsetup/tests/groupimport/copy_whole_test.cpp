// A group copied mid-event, from another file or within the open one, in
// every system: every column of every row that belongs to the group arrives
// as the source holds it (entrants, boards and referee records named by their
// new ids), and showing the copied group afterwards changes none of its rows
// and shows its clock presets, boards and report options.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "../../facade/GroupReadBack.h"
#include "datastore/DateBise.h"
#include "eventsetup/GroupCopy.h"
#include "eventsetup/GroupEditing.h"
#include "eventsetup/GroupManager.h"
#include "eventsetup/SysSet.h"
#include "matchedit/MainDataSever.h"
#include "matchedit/fixture.h"
#include "matchedit/records.h"
#include "matchedit/rounds.h"
#include "matchedit/teams.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/json.h"
#include "platform/profile.h"
#include "platform/strings.h"
#include "test_support.h"

namespace {

DbValue Q(CDateBise& db, const std::string& sql, const DbParams& p = {}) {
  DbValue v;
  db.QueryValue(sql, p, v);
  return v;
}

// Entrants of a group by id, as "kind/number": the same entrant in both files.
std::map<long long, std::string> EntrantKeys(CDateBise& db, int groupId) {
  std::map<long long, std::string> keys;
  DbRecordset rs;
  if (db.ExctSql("SELECT id, iType, number FROM achievement WHERE [Group]=?", {groupId}, rs))
    for (; !rs.IsEOF(); rs.MoveNext())
      keys[rs.Value(0).AsInt64(0)] = rs.Value(1).AsString() + "/" + rs.Value(2).AsString();
  return keys;
}

// The bracket text with each entrant id replaced by the entrant's key.
std::string BracketByKeys(const std::string& text, const std::map<long long, std::string>& keys) {
  Json::Value root;
  if (!pf::json::Parse(text, root) || !root.isObject()) return text;
  for (Json::Value& round : root["ResultVal"])
    for (Json::Value& match : round)
      for (Json::Value& id : match["play"]) {
        auto it = keys.find(id.asInt64());
        id = it == keys.end() ? std::string("none") : it->second;
      }
  return Json::FastWriter().write(root);
}

// Every row of the group in every table it has rows in, each column by name
// and value, without the columns that are the file's own (ids and links);
// rows follow the entrants' keys. `covered` gains the tables read.
std::vector<std::string> GroupRows(CDateBise& db, int groupId, const std::set<std::string>& alsoLeftOut,
                                   std::set<std::string>* covered = nullptr) {
  const auto keys = EntrantKeys(db, groupId);
  std::vector<std::string> out;
  auto dump = [&](const std::string& table, const std::string& sql, std::set<std::string> own,
                  std::vector<std::string> tables = {}) {
    if (tables.empty()) tables = {table};
    for (const std::string& t : tables)
      if (!db.FindFromName(t)) return;
    if (covered) covered->insert(tables.begin(), tables.end());
    own.insert(alsoLeftOut.begin(), alsoLeftOut.end());
    DbRecordset rs;
    EXPECT_TRUE(db.ExctSql(sql, {groupId}, rs)) << sql;
    for (; !rs.IsEOF(); rs.MoveNext()) {
      std::string row = table + ":";
      for (int i = 0; i < rs.FieldCount(); ++i) {
        const std::string name = rs.FieldName(i);
        if (own.count(name) || own.count(table + "." + name)) continue;
        const DbValue& v = rs.Value(i);
        std::string text = v.type() == DbValue::Blob ? pf::Format("<%zu bytes>", v.AsBlob().size()) : v.AsString();
        if (name == "play_id" || name == "Play_Dsid" || name == "who") {
          auto it = keys.find(v.AsInt64(0));
          text = it == keys.end() ? "none" : it->second;
        }
        if (table == "GroupParameter" && name == "other") text = BracketByKeys(text, keys);
        row += " " + name + "=" + (v.IsNull() ? std::string("NULL") : text);
      }
      out.push_back(row);
    }
  };
  dump("Group", "SELECT * FROM [Group] WHERE id=?", {"id", "ordinal"});
  dump("GroupParameter", "SELECT * FROM GroupParameter WHERE [Group]=?", {"id", "Group"});
  dump("achievement", "SELECT * FROM achievement WHERE [Group]=? ORDER BY iType, number", {"id", "Group"});
  dump("Rival",
       "SELECT a.id AS who, r.* FROM Rival r JOIN achievement a ON a.id=r.playid WHERE a.[Group]=? "
       "ORDER BY a.iType, a.number, r.Bout",
       {"id", "playid"});
  dump("RivalScore",
       "SELECT a.id AS who, r.Bout AS round, s.* FROM RivalScore s JOIN Rival r ON r.id=s.RivalId JOIN achievement a "
       "ON a.id=r.playid WHERE a.[Group]=? ORDER BY a.iType, a.number, r.Bout, s.id",
       {"id", "RivalId"});
  dump("BoutParameter", "SELECT * FROM BoutParameter WHERE [Group]=? ORDER BY Bout, id", {"id", "Group"});
  dump("Grade", "SELECT * FROM Grade WHERE [Group]=? ORDER BY Ordinal, id", {"id", "Group"});
  dump("DefineArr", "SELECT * FROM DefineArr WHERE [Group]=? ORDER BY id", {"id", "Group"});
  dump("ReportPam", "SELECT * FROM ReportPam WHERE [Group]=? ORDER BY name, pName", {"id", "Group"});
  // Clock periods with the link that places them.
  dump("Chessclock_Group",
       "SELECT g.*, s.* FROM Chessclock_Group g JOIN Chessclock_sd s ON s.id=g.Chessclock_sd WHERE g.Group_id=? "
       "ORDER BY g.[interval], g.[order]",
       {"id", "Group_id", "Chessclock_sd"}, {"Chessclock_Group", "Chessclock_sd"});
  dump("Echessboard",
       "SELECT b.*, c.*, s.* FROM Echessboard b LEFT JOIN Chessclock_Echessboard c ON c.Echessboard_id=b.id LEFT "
       "JOIN Chessclock_sd s ON s.id=c.Chessclock_sd WHERE b.[Group]=? ORDER BY b.device_id, c.[interval]",
       {"id", "Group", "Echessboard_id", "Chessclock_sd"}, {"Echessboard", "Chessclock_Echessboard", "Chessclock_sd"});
  // Referee records, under the group's platform id.
  const std::string platform = "(SELECT event_group_id FROM GroupParameter WHERE [Group]=? AND event_group_id>0)";
  dump("arrange", "SELECT * FROM arrange WHERE [Group]=" + platform + " ORDER BY Bout, Seat, Seat1", {"id"});
  dump("RefereeImag",
       "SELECT a.Bout AS bout, a.Seat AS seat, i.* FROM RefereeImag i JOIN arrange a ON a.id=i.ArrangeId WHERE "
       "a.[Group]=" + platform + " ORDER BY a.Bout, a.Seat, i.id",
       {"id", "ArrangeId"});
  dump("ChessRecognition",
       "SELECT a.Bout AS bout, a.Seat AS seat, c.* FROM ChessRecognition c JOIN arrange a ON a.id=c.ArrangeId WHERE "
       "a.[Group]=" + platform + " ORDER BY a.Bout, a.Seat",
       {"ArrangeId"});
  return out;
}

// Rows of the tables whose rows stay with the devices and the platform
// group: a copy within the file has none of them.
bool OfDevicesOrPlatform(const std::string& row) {
  for (const char* t : {"Echessboard:", "arrange:", "RefereeImag:", "ChessRecognition:"})
    if (row.rfind(t, 0) == 0) return true;
  return false;
}

// The columns two rows differ in, for the failure's message.
std::string Differences(const std::string& a, const std::string& b) {
  auto split = [](const std::string& s) {
    std::vector<std::string> out;
    size_t at = 0;
    for (size_t sp; (sp = s.find(' ', at)) != std::string::npos; at = sp + 1) out.push_back(s.substr(at, sp - at));
    out.push_back(s.substr(at));
    return out;
  };
  const std::vector<std::string> x = split(a), y = split(b);
  std::string d;
  for (size_t i = 0; i < std::max(x.size(), y.size()); ++i)
    if (i >= x.size() || i >= y.size() || x[i] != y[i])
      d += "\n  copy " + (i < x.size() ? x[i] : "-") + " / source " + (i < y.size() ? y[i] : "-");
  return d;
}

struct System {
  const char* name;
  me::fixture::GroupSpec group;
  me::fixture::EntrantsSpec entrants;
};

me::fixture::GroupSpec Spec(short bpType, short toopType, short bout, short done) {
  me::fixture::GroupSpec g;
  g.name = "来源组";
  g.BpType = bpType;
  g.ToopType = toopType;
  g.BsType = toopType ? 1 : 0;
  g.Bout = bout;
  g.doneBout = done;
  return g;
}

me::fixture::EntrantsSpec Field(int players, int teams, int rounds) {
  me::fixture::EntrantsSpec e;
  e.players = players;
  e.teams = teams;
  e.teamRecords = teams > 0;
  e.rounds = rounds;
  e.games = true;
  e.photoBytes = 3;
  return e;
}

class CopyWhole : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::test::Ui()->Clear();
    dir = pf::test::MakeTempDir("copywhole");
    m.initdat();
  }
  // A competition holding the system's group mid-event, with values in the
  // columns no dialog of this program shows (as another version or a later
  // one writes them) and a bracket naming its entrants.
  int BuildSource(CDateBise& db, const std::string& path, const System& s) {
    me::fixture::Spec spec;
    me::fixture::GroupSpec first = Spec(0, 0, 7, 1);
    first.name = "本组";
    spec.groupList = {first, s.group};
    spec.perGroup = [&s](CDateBise& d, int index, int groupId) {
      return !me::fixture::AddEntrants(d, groupId, index == 0 ? Field(6, 0, 2) : s.entrants).empty();
    };
    EXPECT_TRUE(me::fixture::BuildCompetition(db, path, spec));
    const int id = Q(db, "SELECT max(id) FROM [Group]").AsInt(0);
    const DbValue a = Q(db, "SELECT min(id) FROM achievement WHERE [Group]=?", {id});
    const DbValue b = Q(db, "SELECT max(id) FROM achievement WHERE [Group]=? AND iType=0", {id});
    const std::string bracket = pf::Format(
        "{\"ResultVal\":[[{\"Prom\":0,\"play\":[%lld,%lld]},{\"Prom\":-1,\"play\":[%lld,-1]}]],\"face\":[]}",
        a.AsInt64(0), b.AsInt64(0), b.AsInt64(0));
    EXPECT_TRUE(db.ExecuteSql("UPDATE [Group] SET BpFormat=3, bArrangeLj=1, bArrangeLy=2, iMaximal1=2, iMinimum1=1, "
                              "bSmallMar=4 WHERE id=?",
                              {id}));
    // A team group as the program holds one: its boards counted, and in a
    // fixed-board group the teamless named as such.
    if (s.group.ToopType != 0) {
      EXPECT_TRUE(db.ExecuteSql("UPDATE [Group] SET iThs=4 WHERE id=?", {id}));
    }
    if (s.group.ToopType == 1) {
      EXPECT_TRUE(db.ExecuteSql("UPDATE achievement SET troop='个人' WHERE troop='--' AND [Group]=?", {id}));
    }
    EXPECT_TRUE(db.ExecuteSql("UPDATE GroupParameter SET EliminateBout=3, TdBoutNull=1, GradeBegin=25, other=? "
                              "WHERE [Group]=?",
                              {bracket, id}));
    EXPECT_TRUE(db.ExecuteSql("UPDATE achievement SET AbSeriesSum=3, NewLevel='一级', webLoginID=77, MaxDszf=1.5, "
                              "Aliases='别名' WHERE [Group]=?",
                              {id}));
    EXPECT_TRUE(db.ExecuteSql("INSERT INTO BoutParameter([Group],[Bout],[beginBout],[UpPoints],[Mess]) VALUES "
                              "(?,2,2,1.5,'第二轮')",
                              {id}));
    EXPECT_TRUE(db.ExecuteSql("INSERT INTO Grade([Group],[title],[Ordinal],[compositor],[ifbjb]) VALUES "
                              "(?,'一级',1,0.5,'甲')",
                              {id}));
    if (!db.FindFromName("DefineArr")) {
      EXPECT_TRUE(db.ExecuteSql("Create TABLE DefineArr([id] AUTOINCREMENT,[Group] INTEGER not null default 0,"
                                "[Bout] BYTE,[play_id] INTEGER not null default 0,[Play_Dsid] INTEGER not null "
                                "default 0,[state] BYTE not null default 0,[SeatH] BIT not null default true,"
                                "[CompH] BIT not null default true,primary key (id))"));
    }
    EXPECT_TRUE(db.ExecuteSql("INSERT INTO DefineArr([Group],[Bout],[play_id],[Play_Dsid],[state],[SeatH]) VALUES "
                              "(?,4,?,?,1,0)",
                              {id, a, b}));
    AddSideRows(db, id);
    return id;
  }
  // What the group editor's clock tab, the board link, the report dialogs
  // and the referee terminals store for the group, through the program's own
  // savers: three clock presets, two boards with a period each, report
  // options and the referee records of two tables with a photo and a
  // recognised position.
  void AddSideRows(CDateBise& db, int id) {
    CSysSet sys;
    for (int i = 0; i < 3; ++i) {
      Chessclock_sd_Basics c;
      c.interval = static_cast<BYTE>(i + 1);
      c.order = static_cast<BYTE>(i == 2);
      c.type = static_cast<BYTE>(i + 1);
      c.time_left = 900 * (i + 1);
      c.steps = 40;
      c.sec = static_cast<short>(20 + i);
      c.count = 3;
      EXPECT_TRUE(sys.SaveChessclock(&c, &db, id, 1));
    }
    for (int k = 0; k < 2; ++k) {
      Echessboard_data b;
      b.type = 1;
      b.device_id = pf::Format("板%d", k + 1);
      b.dev_IP = pf::Format("192.168.1.%d", k + 10);
      b.Group = id;
      b.seat_num = static_cast<short>(k + 1);
      b.seat_num1 = static_cast<short>(k);
      EXPECT_TRUE(sys.SaveEchessboard_Basics(&b, &db));
      Chessclock_sd_Basics c;
      c.interval = 1;
      c.time_left = 1200 + k;
      c.type = 3;
      EXPECT_TRUE(sys.SaveChessclock(&c, &db, b.id, 0));
    }
    ASSERT_TRUE(db.ExecuteSql("UPDATE GroupParameter SET event_group_id=4321 WHERE [Group]=?", {id}));
    CMainDataSever dm;
    SysParameter rec;
    fGroup shown;
    shown.id = id;
    rec.pCurGroup = &shown;
    dm.pDateBise = &db;
    dm.pSysParameter = &rec;
    EXPECT_EQ(dm.SetReportPams("ReportMainDlg", {{"RowsPerPag", "30"}, {"bTroop", "0"}}), 1);
    EXPECT_EQ(dm.SetReportPam("ReportBout", "FoutSize", "14"), 1);
    for (int seat = 1; seat <= 2; ++seat) {
      RefereeArrange r;
      r.Group = 4321;
      r.Bout = 2;
      r.Seat = seat;
      r.p1 = 1.0f;
      r.result = REFEREE_FIRST_WINS;
      r.Referee = "裁判'甲";
      r.tel = "13900000000";
      r.device_id = "板1";
      r.chess_id = pf::Format("c%d", seat);
      r.update = "2026-12-24 10:00:00";
      r.exchange = static_cast<unsigned char>(seat == 2);
      if (seat == 1) {
        auto* photo = new RefereeImagPath;
        photo->sWebpath = "https://img.example/1.jpg";
        r.Images.AddTail(photo);
        r.Recognition.sWebpath = "https://img.example/board.jpg";
        r.Recognition.sgf = "(;GM[1]SZ[19];B[pd])";
        r.Recognition.goMatrix = "0,1,0";
        r.Recognition.goCount = "黑胜";
      }
      EXPECT_TRUE(dm.updatArrange(&r));
    }
    dm.pSysParameter = nullptr;
    dm.pDateBise = nullptr;
  }
  void EveryReadFailing(const std::vector<System>& systems);
  // The system's source competition at `dir`/`name`-source.kvex and a
  // competition of one group not started to copy into; the source group's id.
  int SourceAndTarget(const std::string& name, const System& s, CDateBise& source, CDateBise& target) {
    const int id = BuildSource(source, dir + "/" + name + "-source.kvex", s);
    me::fixture::Spec spec;
    spec.groupList = {Spec(0, 0, 7, -1)};
    EXPECT_TRUE(me::fixture::BuildCompetition(target, dir + "/" + name + "-target.kvex", spec));
    return id;
  }
  std::string dir;
  CMainDataSever m;
};

TEST_F(CopyWhole, EveryColumnOfEveryRowArrivesAndShowingTheGroupChangesNone) {
  const System systems[] = {
      {"points", Spec(0, 0, 7, 2), Field(10, 0, 3)},
      {"round robin", Spec(1, 0, 9, 2), Field(10, 0, 3)},
      {"team", Spec(5, 1, 5, 2), Field(12, 4, 3)},
      {"card", Spec(6, 2, 5, 2), Field(8, 4, 3)},
      {"single knockout", Spec(3, 0, 4, 2), Field(16, 0, 3)},
      {"double knockout", Spec(4, 0, 6, 2), Field(16, 0, 3)},
  };
  int n = 0;
  for (const System& s : systems)
    for (bool sameFile : {false, true}) {
      SCOPED_TRACE(std::string(s.name) + (sameFile ? ", within the file" : ", from another file"));
      const std::string sourcePath = pf::Format("%s/source%d.kvex", dir.c_str(), ++n);
      CDateBise source, target;
      const int sourceId = BuildSource(source, sourcePath, s);
      if (sameFile) {
        ASSERT_TRUE(target.OpenMDB(sourcePath, false));
      } else {
        me::fixture::Spec spec;
        spec.groupList = {Spec(0, 0, 7, -1)};
        ASSERT_TRUE(me::fixture::BuildCompetition(target, pf::Format("%s/target%d.kvex", dir.c_str(), n), spec));
      }
      ASSERT_TRUE(m.SetDateBise(&target));
      // Within the file the copy is a group of its own: its identity is new.
      const std::set<std::string> identity =
          sameFile ? std::set<std::string>{"MYGUID", "event_group_id"} : std::set<std::string>{};
      std::set<std::string> covered;
      std::vector<std::string> want = GroupRows(source, sourceId, identity, &covered);
      // Every table of a group's rows is compared, and holds rows to compare.
      for (const es::GroupTable& t : es::GroupTables()) {
        if (t.kind == es::GroupTable::Competition) continue;
        EXPECT_TRUE(covered.count(t.table)) << t.table;
      }
      for (const std::string& label : covered) {
        if (label == "Chessclock_sd" || label == "Chessclock_Echessboard") continue;
        const auto of = [&](const std::string& r) { return r.rfind(label + ":", 0) == 0; };
        EXPECT_TRUE(std::any_of(want.begin(), want.end(), of)) << label;
      }
      // Within the file the devices serve the source group and the referee
      // records belong to its platform group.
      if (sameFile) want.erase(std::remove_if(want.begin(), want.end(), OfDevicesOrPlatform), want.end());

      CGroupCopy copy(source, target);
      fGroup* g = copy.CopyGroup(sourceId);
      ASSERT_NE(g, nullptr) << pf::test::Ui()->LastText();
      EXPECT_EQ(pf::test::Ui()->Count(), 0u) << pf::test::Ui()->LastText();
      const std::vector<std::string> got = GroupRows(target, g->id, identity);
      ASSERT_EQ(got.size(), want.size());
      for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], want[i]) << Differences(got[i], want[i]);
      if (sameFile) {
        EXPECT_EQ(Q(target, "SELECT count(*) FROM achievement a JOIN achievement b ON a.MYGUID=b.MYGUID AND a.id<b.id")
                      .AsInt(-1),
                  0);
        EXPECT_EQ(Q(target, "SELECT count(*) FROM achievement WHERE MYGUID IS NULL OR MYGUID=''").AsInt(-1), 0);
      }

      // Shown: the group becomes current as the organiser picks it, asks
      // nothing, and its rows stay as copied.
      g->prev = m.GroupTail;
      m.GroupTail->next = g;
      m.GroupTail = g;
      const int done = g->doneBout;
      ASSERT_TRUE(m.SwitchToGroup(g)) << pf::test::Ui()->LastText();
      EXPECT_EQ(pf::test::Ui()->Count(), 0u) << pf::test::Ui()->LastText();
      EXPECT_EQ(m.CurGroupID, g->id);
      EXPECT_EQ(g->doneBout, done);
      EXPECT_EQ(GroupRows(target, g->id, identity), got);

      // The organiser sees the group's clock presets and boards in the group
      // editor's clock tab, and its report options in the report dialogs.
      es::TakeGroupBoards(&m, g);
      size_t presets = 0, boards = 0, boardPeriods = 0;
      es::SetGroupEditorHook([&](fGroup*, CMainDataSever*, GroupEditRecord& rec) {
        presets = rec.clocks.Clocks.size();
        boards = rec.clocks.Boards.size();
        return 0;
      });
      // A table's clock starts from its board's periods.
      for (const Echessboard_data* b : m.pSysParameter->Eboards)
        if (b->Group == g->id) boardPeriods += b->Clocks.size();
      int rescore = 0;
      EXPECT_EQ(CSysSet().SetGoup(g, &m, rescore, m.pSysParameter), 0);
      es::SetGroupEditorHook({});
      EXPECT_EQ(presets, 3u);
      EXPECT_EQ(boards, sameFile ? 0u : 2u);
      EXPECT_EQ(boardPeriods, sameFile ? 0u : 2u);
      EXPECT_EQ(m.GetReportPam("ReportMainDlg", "RowsPerPag", "", 0), "30");
      EXPECT_EQ(m.GetReportPam("ReportBout", "FoutSize", "", 0), "14");
      EXPECT_EQ(GroupRows(target, g->id, identity), got);
      m.SetDateBise(nullptr);
    }
}

// A row of the group's side tables that the open file refuses leaves the
// file as it was: no group, no row in any table.
TEST_F(CopyWhole, ARefusedSideRowLeavesTheFileAsItWas) {
  const System points{"points", Spec(0, 0, 7, 2), Field(10, 0, 3)};
  auto counts = [](CDateBise& db) {
    std::map<std::string, int> n;
    DbRecordset rs;
    EXPECT_TRUE(db.ExctSql("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite%'", rs));
    std::vector<std::string> tables;
    for (; !rs.IsEOF(); rs.MoveNext()) tables.push_back(rs.Value(0).AsString());
    for (const std::string& t : tables) n[t] = Q(db, "SELECT count(*) FROM [" + t + "]").AsInt(-1);
    return n;
  };
  int k = 0;
  for (const char* table : {"ReportPam", "Chessclock_sd", "Chessclock_Group", "Echessboard", "Chessclock_Echessboard",
                            "arrange", "RefereeImag", "ChessRecognition"}) {
    SCOPED_TRACE(table);
    pf::test::Ui()->Clear();
    CDateBise source, target;
    const int sourceId = BuildSource(source, pf::Format("%s/refused%d.kvex", dir.c_str(), ++k), points);
    me::fixture::Spec spec;
    spec.groupList = {Spec(0, 0, 7, -1)};
    ASSERT_TRUE(me::fixture::BuildCompetition(target, pf::Format("%s/refusing%d.kvex", dir.c_str(), k), spec));
    ASSERT_TRUE(target.ExecuteSql(
        pf::Format("CREATE TRIGGER refuse BEFORE INSERT ON [%s] BEGIN SELECT RAISE(ABORT,'no'); END", table)));
    const auto before = counts(target);
    CGroupCopy copy(source, target);
    EXPECT_EQ(copy.CopyGroup(sourceId), nullptr);
    EXPECT_GT(pf::test::Ui()->Count(), 0u);
    EXPECT_EQ(counts(target), before);
  }
}

// Makes statements fail as a file another program holds or a failing disk
// would: the first `times` preparations of the statement `match` (every one
// with times < 0) fail with `code`. Records every statement prepared.
class Faults {
 public:
  Faults() {
    DbConnection::SetFaultHook([this](const std::string& sql) {
      seen_.insert(sql);
      if (sql != match_ || times_ == 0) return 0;
      if (times_ > 0) --times_;
      ++injected_;
      return code_;
    });
  }
  ~Faults() { DbConnection::SetFaultHook(nullptr); }
  void Fail(const std::string& match, int code, int times) {
    match_ = match;
    code_ = code;
    times_ = times;
    injected_ = 0;
  }
  const std::set<std::string>& Seen() const { return seen_; }
  int Injected() const { return injected_; }

 private:
  std::string match_;
  int code_ = 0, times_ = 0, injected_ = 0;
  std::set<std::string> seen_;
};

std::string FileBytes(const std::string& path) {
  std::string out;
  pf::ReadWholeFile(path, out);
  return out;
}

// Every read of the copy, of the source and of the open file, made to fail
// (busy once, an I/O error once, an I/O error for good) on a group of every
// system: the group arrives whole, equal to the copy nothing disturbed, or
// not at all, the open file byte for byte as it was and one message saying
// the group was not imported. A single busy read is tried
// again and the group arrives.
void CopyWhole::EveryReadFailing(const std::vector<System>& systems) {
  struct Mode {
    const char* name;
    int code, times;
  };
  const Mode modes[] = {{"busy once", SQLITE_BUSY, 1}, {"I/O error once", SQLITE_IOERR, 1},
                        {"I/O error always", SQLITE_IOERR, -1}};
  int n = 0;
  for (const System& s : systems) {
    SCOPED_TRACE(s.name);
    const std::string sourcePath = pf::Format("%s/faultsource%d.kvex", dir.c_str(), ++n);
    const std::string targetPath = pf::Format("%s/faulttarget%d.kvex", dir.c_str(), n);
    int sourceId = 0;
    {
      CDateBise maker;
      sourceId = BuildSource(maker, sourcePath, s);
      if (std::string(s.name) == "two games") {
        ASSERT_TRUE(maker.ExecuteSql("UPDATE GroupParameter SET Multibureau=1 WHERE [Group]=?", {sourceId}));
      }
      maker.CloseMDB(true);
      me::fixture::Spec spec;
      spec.groupList = {Spec(0, 0, 7, -1)};
      ASSERT_TRUE(me::fixture::BuildCompetition(maker, targetPath, spec));
      maker.CloseMDB(true);
    }
    const std::string sourceBytes = FileBytes(sourcePath), targetBytes = FileBytes(targetPath);

    // The copy nothing disturbs, its reads and which of them the open file
    // answers.
    std::vector<std::string> whole;
    std::set<std::string> reads, ofTarget;
    {
      CDateBise source, target;
      ASSERT_TRUE(source.OpenMDB(sourcePath, false));
      ASSERT_TRUE(target.OpenMDB(targetPath, false));
      sqlite3_trace_v2(
          target.pConn->Handle(), SQLITE_TRACE_STMT,
          [](unsigned, void* out, void* stmt, void*) {
            static_cast<std::set<std::string>*>(out)->insert(sqlite3_sql(static_cast<sqlite3_stmt*>(stmt)));
            return 0;
          },
          &ofTarget);
      Faults faults;
      pf::test::Ui()->Clear();
      fGroup* g = CGroupCopy(source, target).CopyGroup(sourceId);
      ASSERT_NE(g, nullptr) << pf::test::Ui()->LastText();
      whole = GroupRows(target, g->id, {});
      es::FreeGroupRecord(g);
      sqlite3_trace_v2(target.pConn->Handle(), 0, nullptr, nullptr);
      for (const std::string& sql : faults.Seen())
        if (sql.rfind("SELECT", 0) == 0 || sql.rfind("select", 0) == 0 || sql.rfind("PRAGMA", 0) == 0)
          reads.insert(sql);
    }
    ASSERT_GE(reads.size(), 10u);
    ASSERT_GT(whole.size(), 10u);

    { std::ofstream(targetPath, std::ios::binary | std::ios::trunc) << targetBytes; }
    int tried = 0, sourceOnly = 0;
    // A refused copy leaves the open file as it was: it stays open for the
    // next trial, and is put back only after a copy that arrived.
    CDateBise source, target;
    ASSERT_TRUE(source.OpenMDB(sourcePath, false));
    ASSERT_TRUE(target.OpenMDB(targetPath, false));
    for (const std::string& sql : reads)
      for (const Mode& mode : modes) {
        SCOPED_TRACE(sql + " (" + mode.name + ")");
        pf::test::Ui()->Clear();
        fGroup* g;
        int injected;
        {
          Faults faults;
          faults.Fail(sql, mode.code, mode.times);
          g = CGroupCopy(source, target).CopyGroup(sourceId);
          injected = faults.Injected();
        }
        const auto putBack = [&] {
          target.CloseMDB(true);
          { std::ofstream(targetPath, std::ios::binary | std::ios::trunc) << targetBytes; }
          ASSERT_TRUE(target.OpenMDB(targetPath, false));
        };
        if (injected == 0) {
          // A read of the first copy only (a table the open file lacked).
          const bool arrived = g != nullptr;
          es::FreeGroupRecord(g);
          if (arrived) putBack();
          continue;
        }
        ++tried;
        const bool onlyOfSource = !ofTarget.count(sql);
        sourceOnly += onlyOfSource;
        const bool arrived = g != nullptr;
        if (arrived) {
          EXPECT_EQ(pf::test::Ui()->Count(), 0u) << pf::test::Ui()->LastText();
          const std::vector<std::string> got = GroupRows(target, g->id, {});
          EXPECT_EQ(got.size(), whole.size());
          for (size_t i = 0; i < std::min(got.size(), whole.size()); ++i)
            EXPECT_EQ(got[i], whole[i]) << Differences(got[i], whole[i]);
        } else {
          ASSERT_EQ(pf::test::Ui()->Count(), 1u);
          EXPECT_NE(pf::test::Ui()->LastText().find("没有导入"), std::string::npos) << pf::test::Ui()->LastText();
        }
        if (mode.times < 0) {
          EXPECT_FALSE(arrived) << "a read that always fails was taken as read";
        }
        if (mode.code == SQLITE_BUSY) {
          EXPECT_TRUE(arrived) << "a single busy read is tried again";
        }
        es::FreeGroupRecord(g);
        if (arrived) {
          putBack();
        } else {
          EXPECT_TRUE(FileBytes(targetPath) == targetBytes) << "the open file changed";
        }
      }
    source.CloseMDB(true);
    target.CloseMDB(true);
    EXPECT_TRUE(FileBytes(sourcePath) == sourceBytes) << "the source changed";
    EXPECT_TRUE(FileBytes(targetPath) == targetBytes) << "the open file changed";
    // The reads of the entrants, their rounds and games, the pairings, the
    // per-round parameters and the side tables among them.
    EXPECT_GE(tried, 30);
    EXPECT_GE(sourceOnly, 20);
  }
}

TEST_F(CopyWhole, EveryReadOfTheCopyFailingImportsAnIndividualGroupWholeOrNothing) {
  EveryReadFailing({{"points", Spec(0, 0, 7, 2), Field(10, 0, 3)},
                    {"two games", Spec(0, 0, 7, 2), Field(8, 0, 3)},
                    {"double round robin", Spec(2, 0, 9, 2), Field(6, 0, 3)}});
}

TEST_F(CopyWhole, EveryReadOfTheCopyFailingImportsATeamOrCardGroupWholeOrNothing) {
  EveryReadFailing({{"team match", Spec(5, 1, 5, 2), Field(12, 4, 3)},
                    {"card", Spec(6, 2, 5, 2), Field(8, 4, 3)},
                    {"howell", Spec(6, 0, 5, 2), Field(8, 0, 3)}});
}

TEST_F(CopyWhole, EveryReadOfTheCopyFailingImportsAKnockoutWholeOrNothing) {
  EveryReadFailing({{"single knockout", Spec(3, 0, 4, 2), Field(16, 0, 3)},
                    {"double knockout", Spec(4, 0, 6, 2), Field(12, 0, 3)}});
}

// A group copied within its own file, its entrants with photos (more than
// the connection keeps in memory, so that the copy's writes reach the file
// before its commit): read through the connection that writes, it arrives
// whole, and nothing calls the program itself another program.
TEST_F(CopyWhole, AGroupWithPhotosCopiedWithinItsFileArrivesWhole) {
  System s{"points", Spec(0, 0, 7, 2), Field(300, 0, 2)};
  s.entrants.photoBytes = 20000;
  const std::string path = dir + "/photos.kvex";
  CDateBise build;
  const int sourceId = BuildSource(build, path, s);
  build.CloseMDB(true);
  CDateBise target;
  ASSERT_TRUE(target.OpenMDB(path, false));
  // The source as the import dialog opens it: a connection of its own,
  // reading only.
  CDateBise source;
  auto conn = std::make_shared<DbConnection>();
  ASSERT_TRUE(conn->Open(path, true));
  source.SetConn(conn);
  source.FilePath = path;
  pf::test::Ui()->Clear();
  fGroup* g = CGroupCopy(source, target).CopyGroup(sourceId);
  ASSERT_NE(g, nullptr) << pf::test::Ui()->LastText();
  EXPECT_EQ(pf::test::Ui()->Count(), 0u) << pf::test::Ui()->LastText();
  EXPECT_EQ(Q(target, "SELECT count(*) FROM achievement WHERE [Group]=? AND length(photo)=20000", {g->id}).AsInt(-1),
            300);
  EXPECT_EQ(Q(target, "SELECT count(*) FROM Rival r JOIN achievement a ON a.id=r.playid WHERE a.[Group]=?", {g->id})
                .AsInt(-1),
            Q(target, "SELECT count(*) FROM Rival r JOIN achievement a ON a.id=r.playid WHERE a.[Group]=?",
              {sourceId})
                .AsInt(-2));
  es::FreeGroupRecord(g);
}

// A platform id names one group of a file: a copy from another file whose
// id a group of the open file already publishes under takes none (and leaves
// the referee records with that group); an id no group of the open file
// uses is kept with its records.
TEST_F(CopyWhole, ACopyNeverSharesAPlatformIdWithAnotherGroupOfItsFile) {
  const struct {
    const char* name;
    long long openFileId;  // the platform id of the open file's group
    long long kept;        // the copy's platform id
    int referees;          // referee records that come with it
  } cases[] = {{"shared", 4321, 0, 0}, {"free", 99, 4321, 2}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const System points{"points", Spec(0, 0, 7, 2), Field(6, 0, 2)};
    CDateBise source, target;
    const int sourceId = SourceAndTarget(pf::Format("platform%d", ++n), points, source, target);
    ASSERT_TRUE(target.ExecuteSql("UPDATE GroupParameter SET event_group_id=?", {c.openFileId}));
    fGroup* g = CGroupCopy(source, target).CopyGroup(sourceId);
    ASSERT_NE(g, nullptr) << pf::test::Ui()->LastText();
    EXPECT_EQ(Q(target, "SELECT event_group_id FROM GroupParameter WHERE [Group]=?", {g->id}).AsInt64(-1), c.kept);
    EXPECT_EQ(Q(target, "SELECT count(*) FROM GroupParameter WHERE event_group_id>0 GROUP BY event_group_id "
                        "ORDER BY count(*) DESC LIMIT 1")
                  .AsInt(-1),
              1);
    EXPECT_EQ(target.FindFromName("arrange") ? Q(target, "SELECT count(*) FROM arrange").AsInt(-1) : 0, c.referees);
    es::FreeGroupRecord(g);
  }
}

// A group deleted from the source after the list of its groups was shown
// is not imported, and the message says so; the open file gains nothing.
TEST_F(CopyWhole, AGroupGoneFromTheSourceIsNotImportedAndSaysWhy) {
  const System points{"points", Spec(0, 0, 7, 2), Field(4, 0, 1)};
  CDateBise source, target;
  const int sourceId = SourceAndTarget("gone", points, source, target);
  ASSERT_TRUE(source.ExecuteSql("DELETE FROM [Group] WHERE id=?", {sourceId}));
  const int groups = Q(target, "SELECT count(*) FROM [Group]").AsInt(-1);
  const int entrants = Q(target, "SELECT count(*) FROM achievement").AsInt(-1);
  pf::test::Ui()->Clear();
  EXPECT_EQ(CGroupCopy(source, target).CopyGroup(sourceId), nullptr);
  ASSERT_EQ(pf::test::Ui()->Count(), 1u);
  for (const char* part : {"没有导入", "来源文件中已没有这个分组"})
    EXPECT_NE(pf::test::Ui()->LastText().find(part), std::string::npos) << pf::test::Ui()->LastText();
  EXPECT_EQ(Q(target, "SELECT count(*) FROM [Group]").AsInt(-1), groups);
  EXPECT_EQ(Q(target, "SELECT count(*) FROM achievement").AsInt(-1), entrants);
}

// Column names of the open file are identifiers whatever they hold.
TEST_F(CopyWhole, AColumnNameWithQuotesAndBracketsIsCopied) {
  const System points{"points", Spec(0, 0, 7, 2), Field(4, 0, 1)};
  CDateBise source, target;
  const int sourceId = SourceAndTarget("odd", points, source, target);
  for (CDateBise* db : {&source, &target})
    ASSERT_TRUE(db->ExecuteSql("ALTER TABLE achievement ADD COLUMN \"note]\"\"x\" TEXT"));
  ASSERT_TRUE(source.ExecuteSql("UPDATE achievement SET \"note]\"\"x\"='带引号' WHERE [Group]=?", {sourceId}));
  fGroup* g = CGroupCopy(source, target).CopyGroup(sourceId);
  ASSERT_NE(g, nullptr) << pf::test::Ui()->LastText();
  EXPECT_EQ(Q(target, "SELECT count(*) FROM achievement WHERE [Group]=? AND \"note]\"\"x\"='带引号'", {g->id}).AsInt(-1),
            4);
  es::FreeGroupRecord(g);
}

// An import into a file that lacks the clock and board tables makes them,
// and writes nothing to the organiser's settings.
TEST_F(CopyWhole, AnImportWritesNoSettings) {
  const std::string settings = CMainDataSever::SettingsFile();
  ASSERT_TRUE(WritePrivateProfileString("SysParameter", "MoustTwo", "3", settings));
  const std::string before = FileBytes(settings);
  const System points{"points", Spec(0, 0, 7, 2), Field(6, 0, 2)};
  CDateBise source, target;
  const int sourceId = SourceAndTarget("settings", points, source, target);
  for (const char* t : {"Chessclock_Echessboard", "Chessclock_Group", "Chessclock_sd", "Echessboard"})
    ASSERT_TRUE(target.ExecuteSql(std::string("DROP TABLE IF EXISTS [") + t + "]"));
  fGroup* g = CGroupCopy(source, target).CopyGroup(sourceId);
  ASSERT_NE(g, nullptr) << pf::test::Ui()->LastText();
  EXPECT_EQ(Q(target, "SELECT count(*) FROM Chessclock_Group WHERE Group_id=?", {g->id}).AsInt(-1), 3);
  EXPECT_TRUE(FileBytes(settings) == before) << "the settings were written";
  EXPECT_EQ(GetPrivateProfileInt("SysParameter", "MoustTwo", 0, settings), 3);
  es::FreeGroupRecord(g);
}

// Deleting a group takes every row the file keeps for it, in every table of
// a group's rows (its boards and their clock periods, its clock presets among
// them), and leaves every row of the other group as it was.
TEST_F(CopyWhole, DeletingAGroupTakesItsRowsFromEveryTableOfAGroup) {
  const System points{"points", Spec(0, 0, 7, 2), Field(8, 0, 2)};
  CDateBise db;
  const int id = BuildSource(db, dir + "/delete.kvex", points);
  ASSERT_TRUE(m.SetDateBise(&db));
  fGroup* victim = nullptr;
  for (fGroup* g = m.GroupHead; g; g = g->next)
    if (g->id == id) victim = g;
  ASSERT_NE(victim, nullptr);
  const int other = m.GroupHead->id == id ? m.GroupHead->next->id : m.GroupHead->id;
  const std::vector<std::string> others = GroupRows(db, other, {});
  const long long periods = Q(db, "SELECT count(*) FROM Chessclock_sd").AsInt64(-1);
  const auto has = [&db](const std::string& t) { return db.FindFromName(t) != 0; };
  auto owned = [&](const es::GroupTable& t) {
    std::string where;
    DbParams params;
    if (!has(t.table) || !es::GroupRowsWhere(t, id, 4321, has, where, params)) return 0;
    return Q(db, std::string("SELECT count(*) FROM [") + t.table + "] WHERE " + where, params).AsInt(-1);
  };
  for (const char* t : {"Echessboard", "Chessclock_Echessboard", "Chessclock_Group", "Chessclock_sd"})
    for (const es::GroupTable& gt : es::GroupTables())
      if (std::string(gt.table) == t) {
        EXPECT_GT(owned(gt), 0) << t;
      }
  ASSERT_TRUE(es::DeleteGroup(&m, victim));
  for (const es::GroupTable& t : es::GroupTables())
    if (t.kind != es::GroupTable::Competition) {
      EXPECT_EQ(owned(t), 0) << t.table;
    }
  // Three presets and the two boards' periods went with the group.
  EXPECT_EQ(Q(db, "SELECT count(*) FROM Chessclock_sd").AsInt64(-1), periods - 5);
  EXPECT_EQ(GroupRows(db, other, {}), others);
  for (const Echessboard_data* b : m.pSysParameter->Eboards) EXPECT_NE(b->Group, id);
  m.SetDateBise(nullptr);
}

}  // namespace
