// The frame and the jobs over the real database object, data manager and
// standings, on competition files built by the data manager's fixtures.
#include <gtest/gtest.h>

#include <QApplication>
#include <sqlite3.h>

#include <fstream>

#include "datastore/Connection.h"
#include "datastore/DateBise.h"
#include "job_manager.h"
#include "library_service.h"
#include "main_frame.h"
#include "matchedit/fixture.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/strings.h"
#include "test_support.h"

namespace {
// Writes a competition file and returns its path once the local database object is gone. doneBout
// is rounds - 1, so 3 rounds give 2 and 0 rounds give -1, a group that has not started. The check
// is an EXPECT because ASSERT cannot be used in a function that returns a value.
std::string build(const std::string& name, int entrants, int rounds) {
  const std::string path = pf::test::MakeTempDir("lib") + "/" + name;
  me::fixture::Spec spec;
  spec.group.Bout = 7;
  spec.group.doneBout = static_cast<short>(rounds - 1);
  spec.perGroup = [&](CDateBise& db, int, int groupId) {
    me::fixture::EntrantsSpec e;
    e.players = entrants;
    e.rounds = rounds;
    return !me::fixture::AddEntrants(db, groupId, e).empty();
  };
  CDateBise db;
  EXPECT_TRUE(me::fixture::BuildCompetition(db, path, spec));
  return path;
}

// Reads through a database object of its own, so the result is what was saved in the file and not
// what the frame holds in memory.
std::string storedName(const std::string& path, int id) {
  CDateBise db;
  EXPECT_EQ(db.OpenMDB(path), 1);
  DbValue v;
  db.QueryValue("SELECT [name] FROM achievement WHERE id=?", {id}, v);
  return v.AsString();
}
}  // namespace

TEST(LibraryService, AfterAFailedOpenThePreviousCompetitionStillSaves) {
  const std::string a = build("甲.kvex", 12, 2);
  const std::string bad = pf::test::MakeTempDir("bad") + "/坏.kvex";
  std::ofstream(bad) << "not a competition file";
  LibraryService svc;
  JCThreadManager jobs;
  CMainFrame f(svc, jobs);
  ASSERT_TRUE(f.OpenCompetitionFile(QString::fromStdString(a), "", true));
  // Lets work queued by the open run before the pane and the entrants are checked.
  QApplication::processEvents();
  ASSERT_NE(svc.DataManager()->PlayerHead, nullptr);
  EXPECT_EQ(f.RightPaneKind(), PaneKind::BoutSele);
  player* p = svc.DataManager()->PlayerHead;
  // Changed in memory and not yet in the file, so the name found at the end can only have come
  // from the save.
  p->name = "改名后";

  EXPECT_FALSE(f.OpenCompetitionFile(QString::fromStdString(bad), "", true));
  EXPECT_GE(pf::test::Ui()->Count(), 1u);  // the database object said why
  EXPECT_EQ(svc.FilePath(), a);
  // The same pointer, and not just an equal entrant, shows that the failed open left the loaded
  // records in place. A reload from the file would have lost the new name.
  EXPECT_EQ(svc.DataManager()->PlayerHead, p);

  f.OnRunSaveAll(0);
  EXPECT_EQ(storedName(a, p->id), "改名后");
}

TEST(LibraryService, ADatabaseThatIsNoCompetitionIsRefusedByName) {
  const std::string a = build("a.kvex", 5, 1);
  const std::string dir = pf::test::MakeTempDir("other");
  const std::string empty = dir + "/空.kvex";
  std::ofstream(empty).close();  // zero bytes: SQLite would take it as an empty database
  const std::string foreign = dir + "/别的.kvex";
  // Starts as an empty file that the block below turns into a real SQLite database with an
  // unrelated table. The two refused files thus differ: one has no content, the other is readable
  // but holds no competition.
  std::ofstream(foreign).close();
  {
    CDateBise db;
    ASSERT_EQ(db.OpenMDB(foreign), 1);
    ASSERT_EQ(db.ExecuteSql("CREATE TABLE notes(id INTEGER, text VARCHAR(20))"), 1);
  }
  LibraryService svc;
  JCThreadManager jobs;
  CMainFrame f(svc, jobs);
  ASSERT_TRUE(f.OpenCompetitionFile(QString::fromStdString(a), "", true));
  QApplication::processEvents();
  for (const std::string& bad : {empty, foreign}) {
    // Cleared on each turn so that the text checked below belongs to this file.
    pf::test::Ui()->Clear();
    EXPECT_FALSE(f.OpenCompetitionFile(QString::fromStdString(bad), "", true)) << bad;
    EXPECT_NE(pf::test::Ui()->LastText().find(bad), std::string::npos) << pf::test::Ui()->LastText();
    EXPECT_EQ(svc.FilePath(), a);
    // Still the five entrants of the first file, so the refusal did not disturb the loaded data.
    EXPECT_EQ(svc.DataManager()->PlayerSum, 5);
  }
}

TEST(LibraryService, OpeningAnotherFileReplacesTheCompetition) {
  const std::string a = build("a.kvex", 6, 1);
  // Zero rounds give doneBout -1, which is why the roster is expected at the end.
  const std::string b = build("b.kvex", 9, 0);
  LibraryService svc;
  JCThreadManager jobs;
  CMainFrame f(svc, jobs);
  ASSERT_TRUE(f.OpenCompetitionFile(QString::fromStdString(a), "", true));
  QApplication::processEvents();
  EXPECT_EQ(svc.DataManager()->PlayerSum, 6);
  // Answers the question that the frame asks before it replaces an open competition.
  pf::test::Ui()->SetNextAnswer(IDOK);
  ASSERT_TRUE(f.OpenCompetitionFile(QString::fromStdString(b), "", true));
  QApplication::processEvents();
  EXPECT_EQ(svc.FilePath(), b);
  EXPECT_EQ(svc.DataManager()->PlayerSum, 9);
  // The data manager has to follow to the new database object; otherwise its later reads and saves
  // would go through the old one.
  EXPECT_EQ(svc.DataManager()->pDateBise, svc.Database());
  EXPECT_TRUE(f.windowTitle().startsWith("b.kvex-"));
  EXPECT_EQ(f.RightPaneKind(), PaneKind::NameList);  // that group has not started
}

TEST(LibraryService, RecomputingEveryRoundKeepsTheRoundCountAndRanksEveryone) {
  const std::string a = build("r.kvex", 10, 3);
  LibraryService svc;
  JCThreadManager jobs;
  CMainFrame f(svc, jobs);
  ASSERT_TRUE(f.OpenCompetitionFile(QString::fromStdString(a), "", true));
  QApplication::processEvents();
  // Three rounds were built, so doneBout is 2; the recalculation runs through the rounds and has
  // to end at the same value.
  ASSERT_EQ(svc.CurrentGroup().doneBout, 2);
  // Zero lies outside the ranks 1 to 10 counted below, so a player whom the recalculation skipped
  // would be missing from the count.
  for (player* p = svc.DataManager()->PlayerHead; p; p = p->next) p->compositor = 0;
  f.OnRunRecalc(1);
  EXPECT_EQ(svc.CurrentGroup().doneBout, 2);
  int ranked = 0;
  for (player* p = svc.DataManager()->PlayerHead; p; p = p->next) ranked += (p->compositor >= 1 && p->compositor <= 10);
  EXPECT_EQ(ranked, 10);
}

namespace {
// The column name is joined into the SQL because a bound parameter can stand for a value but not
// for a name. It must therefore come from a literal, as in the calls below.
float storedFloat(const std::string& path, const char* column, int id) {
  CDateBise db;
  EXPECT_EQ(db.OpenMDB(path), 1);
  DbValue v;
  db.QueryValue(std::string("SELECT [") + column + "] FROM achievement WHERE id=?", {id}, v);
  return static_cast<float>(v.AsDouble(0.0));
}
}  // namespace

// Runs the same recalculation on a knockout and on a team match. Points are summed in both, but
// places are given only in the team case, because a knockout takes them from its bracket.
TEST(LibraryService, RecomputingKnockoutAndTeamMatchGroups) {
  struct Case {
    const char* what;
    short BpType, ToopType;
  };
  for (const Case& c : {Case{"knockout", 3, 0}, Case{"team match", 5, 1}}) {
    SCOPED_TRACE(c.what);
    const bool team = c.ToopType > 0;
    const std::string path = pf::test::MakeTempDir("recalc") + "/g.kvex";
    me::fixture::Spec spec;
    spec.group.BpType = c.BpType;
    spec.group.ToopType = c.ToopType;
    spec.group.Bout = 3;
    spec.group.doneBout = 1;
    // Eight players in two teams give the four members per team expected below; the knockout case
    // gets no teams.
    spec.perGroup = [&](CDateBise& db, int, int groupId) {
      me::fixture::EntrantsSpec e;
      e.players = 8;
      e.teams = team ? 2 : 0;
      e.teamRecords = team;
      e.rounds = 2;
      return !me::fixture::AddEntrants(db, groupId, e).empty();
    };
    {
      CDateBise db;
      ASSERT_TRUE(me::fixture::BuildCompetition(db, path, spec));
    }
    LibraryService svc;
    JCThreadManager jobs;
    CMainFrame f(svc, jobs);
    ASSERT_TRUE(f.OpenCompetitionFile(QString::fromStdString(path), "", true));
    QApplication::processEvents();
    CMainDataSever& dm = *svc.DataManager();
    // Puts in values the recalculation would not produce: -1 point, and for start number 3 the
    // place 43, which is outside 1 to 8. What is still there afterwards was not recalculated.
    for (player* p = dm.PlayerHead; p; p = p->next) {
      p->integral = -1.0f;
      p->compositor = 40 + p->number;
    }
    for (player* t = dm.TroopHead; t; t = t->next) t->integral = t->compositor = -1;
    f.OnRunRecalc(1);

    for (player* p = dm.PlayerHead; p; p = p->next) {
      // Adds up the scores of the player's own round records, independently of the code under
      // test.
      float points = 0.0f;
      for (Rival* r = p->RivalHead; r; r = r->next) points += r->score;
      EXPECT_FLOAT_EQ(p->integral, points) << p->name;
      if (team)
        EXPECT_TRUE(p->compositor >= 1 && p->compositor <= 8) << p->name;  // members ranked too
      else
        EXPECT_EQ(p->compositor, 40 + p->number) << "the bracket decides places";
    }
    // The points must also have reached the file, not just the objects in memory.
    EXPECT_FLOAT_EQ(storedFloat(path, "integral", dm.PlayerHead->id), dm.PlayerHead->integral);
    // The rest checks team totals, which the knockout case does not have.
    if (!team) continue;
    int teams = 0;
    for (player* t = dm.TroopHead; t; t = t->next, ++teams) {
      // A team's total is the sum of its members' zjf, and both integral and zjf of the team must
      // hold it.
      float points = 0.0f;
      int members = 0;
      for (diskplaer* d = t->MemberHead; d; d = d->next, ++members) points += d->pPlayer->zjf;
      EXPECT_EQ(members, 4) << t->name;
      EXPECT_FLOAT_EQ(t->integral, points) << t->name;
      EXPECT_FLOAT_EQ(t->zjf, points) << t->name;
      EXPECT_TRUE(t->compositor == 1 || t->compositor == 2) << t->name;
      EXPECT_FLOAT_EQ(storedFloat(path, "zjf", t->id), points) << t->name;
    }
    EXPECT_EQ(teams, 2);
  }
}

// A file whose round records cannot be read (another program keeps it busy)
// is refused whole through the frame: it is not changed by a byte, and the
// competition that was open before is open again, with its entrants.
TEST(LibraryService, AFileThatCannotBeReadWholeIsRefusedAndThePreviousOneStaysOpen) {
  const std::string a = build("前.kvex", 12, 2);
  const std::string b = build("忙.kvex", 20, 3);
  // The bytes of the file before the attempt, compared at the end to prove that a refused open
  // writes nothing.
  std::string before;
  ASSERT_TRUE(pf::ReadWholeFile(b, before));
  LibraryService svc;
  JCThreadManager jobs;
  CMainFrame f(svc, jobs);
  ASSERT_TRUE(f.OpenCompetitionFile(QString::fromStdString(a), "", true));
  QApplication::processEvents();
  ASSERT_EQ(svc.DataManager()->PlayerSum, 12);

  // Busy until the refusal of the new file is shown: the reload of the
  // previous one then reads freely.
  DbConnection::SetFaultHook([b](const std::string& sql) {
    // The refusal text starts with the path and a line break. Once such a message has been shown
    // the hook returns 0, so the previous file can be loaded again; before that, the query for the
    // round records fails as busy.
    for (const auto& shown : pf::test::Ui()->Messages())
      if (shown.text.rfind(b + "\n", 0) == 0) return 0;
    return sql.find("FROM Rival WHERE playid IN") != std::string::npos ? SQLITE_BUSY : 0;
  });
  pf::test::Ui()->Clear();
  // Confirms the switch, so the open goes on to the read that fails.
  pf::test::Ui()->SetNextAnswer(IDOK);
  f.OpenCompetitionFile(QString::fromStdString(b), "", true);
  QApplication::processEvents();
  // The hook is shared by all connections, so it is removed before the checks and before another
  // test opens a database.
  DbConnection::SetFaultHook(nullptr);

  EXPECT_EQ(pf::test::Ui()->LastText(), pf::Format(pf::LoadStr(70402).c_str(), b.c_str()));
  EXPECT_EQ(svc.FilePath(), a);
  EXPECT_EQ(svc.DataManager()->PlayerSum, 12);
  // After the fallback the data manager and the service must again share one database object.
  EXPECT_EQ(svc.DataManager()->pDateBise, svc.Database());
  std::string after;
  ASSERT_TRUE(pf::ReadWholeFile(b, after));
  // Compared as a bool so that a failure does not print two binary files into the log.
  EXPECT_TRUE(after == before) << "the refused file changed";
}
