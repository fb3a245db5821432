// A group copied mid-event, from another file or within the open one, in
// every system: every column of every row that belongs to the group arrives
// as the source holds it (entrants named by their new ids), and showing the
// copied group afterwards changes none of its rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "datastore/DateBise.h"
#include "eventsetup/GroupCopy.h"
#include "matchedit/MainDataSever.h"
#include "matchedit/fixture.h"
#include "matchedit/records.h"
#include "matchedit/rounds.h"
#include "platform/format.h"
#include "platform/json.h"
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
// rows follow the entrants' keys.
std::vector<std::string> GroupRows(CDateBise& db, int groupId, const std::set<std::string>& alsoLeftOut) {
  const auto keys = EntrantKeys(db, groupId);
  std::vector<std::string> out;
  auto dump = [&](const std::string& table, const std::string& sql, std::set<std::string> own) {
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
  return out;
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
      const std::vector<std::string> want = GroupRows(source, sourceId, identity);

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
      m.SetDateBise(nullptr);
    }
}

}  // namespace
