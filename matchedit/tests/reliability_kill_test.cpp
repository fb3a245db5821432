// A competition file survives the program being killed at any moment of a
// match-day session: a child process saves a 2,000-entrant group, adds a
// round, deletes an entrant and compacts the file, and is killed at a random
// moment. Every file left behind must pass SQLite's integrity check and the
// program's own open, and hold each change whole or not at all.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <thread>
#include <vector>

#include "datastore/DateBise.h"
#include "cycle_bout_view.h"
#include "eventsetup/ResultsRows.h"
#include "matchedit/MainDataSever.h"
#include "matchedit/fixture.h"
#include "platform/format.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

constexpr int kEntrants = 2000;
constexpr int kRounds = 3;             // rounds 1..3 paired; round 3 is current
constexpr float kNewScore = 0.125f;    // a score no fixture result has
constexpr int kDeletedNumber = 1000;
constexpr int kOldMark = 9;

// Raw reads of the file, independent of the program's loaders. Opened for
// writing, as any reader must to roll back what a killed save left half done.
struct RawFile {
  explicit RawFile(const std::string& path) { sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr); }
  ~RawFile() { sqlite3_close(db); }
  std::string Text(const std::string& sql) {
    sqlite3_stmt* st = nullptr;
    std::string out = "(error)";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
      out.clear();
      while (sqlite3_step(st) == SQLITE_ROW) {
        if (!out.empty()) out += "\n";
        const unsigned char* t = sqlite3_column_text(st, 0);
        out += t ? reinterpret_cast<const char*>(t) : "NULL";
      }
    }
    sqlite3_finalize(st);
    return out;
  }
  long long Int(const std::string& sql) {
    const std::string t = Text(sql);
    return t == "(error)" || t.empty() || t == "NULL" ? -1 : std::atoll(t.c_str());
  }
  sqlite3* db = nullptr;
};

// Runs `session` on a copy of `base` at `path`, killed `delay` after it has
// loaded (never, when negative). The steps it reported, and the time each
// step ended.
using Session = void (*)(const std::string& path, int fd);
std::string RunSessionKilled(const std::string& base, const std::string& path, Session session,
                             std::chrono::microseconds delay,
                             std::vector<std::chrono::microseconds>* stepTimes = nullptr) {
  fs::remove(path);
  fs::copy_file(base, path);
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    session(path, fds[1]);
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string steps;
  char c;
  if (::read(fds[0], &c, 1) == 1) steps += c;  // loaded
  const auto start = std::chrono::steady_clock::now();
  if (delay.count() >= 0) {
    std::this_thread::sleep_for(delay);
    ::kill(child, SIGKILL);
  }
  while (::read(fds[0], &c, 1) == 1) {
    steps += c;
    if (stepTimes)
      stepTimes->push_back(
          std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start));
  }
  ::close(fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (delay.count() < 0) { EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status; }
  return steps;
}

// The moments the trials kill at: every other one anywhere in the session,
// the others in the last few milliseconds of a step, where a commit lies.
struct KillMoments {
  KillMoments(const std::vector<std::chrono::microseconds>& ends, unsigned seed)
      : ends_(ends), gen_(seed), anywhere_(0, ends.back().count() * 11 / 10), whichEnd_(0, ends.size() - 1),
        before_(0, 5000) {}
  std::chrono::microseconds Next(int trial) {
    const long long us =
        trial % 2 == 0 ? anywhere_(gen_) : std::max(0LL, ends_[whichEnd_(gen_)].count() - before_(gen_));
    return std::chrono::microseconds(us);
  }
  static unsigned Seed() {
    const char* env = std::getenv("TAVRIX_KILL_SEED");
    return env ? static_cast<unsigned>(std::strtoul(env, nullptr, 10)) : static_cast<unsigned>(std::random_device{}());
  }

 private:
  std::vector<std::chrono::microseconds> ends_;
  std::mt19937 gen_;
  std::uniform_int_distribution<long long> anywhere_;
  std::uniform_int_distribution<size_t> whichEnd_;
  std::uniform_int_distribution<long long> before_;
};

// The session the child runs; it reports each finished step on `fd`.
[[noreturn]] void RunSession(const std::string& path, int fd) {
  auto report = [fd](char step) {
    if (::write(fd, &step, 1) != 1) ::_exit(4);
  };
  CDateBise db;
  db.Vet = &CMainDataSever::VetCompetitionFile;
  if (!db.OpenMDB(path, true)) ::_exit(2);
  {
    CMainDataSever m;
    m.SetDateBise(&db);
    report('r');  // loaded: the kills start from here
    for (player* p = m.PlayerHead; p; p = p->next)
      if (p->CurRival) p->CurRival->score = kNewScore;
    if (m.SaveAllPlay(0) != 1) ::_exit(5);
    report('s');
    if (m.AddBoutField(false) != 1) ::_exit(6);
    report('a');
    player* victim = nullptr;
    for (player* p = m.PlayerHead; p && !victim; p = p->next)
      if (p->number == kDeletedNumber) victim = p;
    if (!victim || m.DelePlay(victim, 1) != 1) ::_exit(7);
    report('d');
    m.SetDateBise(nullptr);
  }
  db.CloseMDB(true);
  CDateBise files;
  if (files.Compression(path, "", "") != 1) ::_exit(8);
  report('c');
  ::_exit(0);
}

class Reliability : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    base_ = new std::string(pf::test::MakeTempDir("kill") + "/base.kvex");
    me::fixture::Spec spec;
    spec.group.doneBout = kRounds - 1;
    spec.perGroup = [](CDateBise& d, int, int gid) {
      if (me::fixture::AddEntrants(d, gid, {.players = kEntrants, .rounds = kRounds}).empty()) return false;
      return d.ExecuteSql("INSERT INTO WebTb([name],[iValue]) VALUES (?,?)",
                          {pf::Format("upBout_%d", gid), kOldMark}) != 0;
    };
    CDateBise build;
    ASSERT_TRUE(me::fixture::BuildCompetition(build, *base_, spec));
    build.CloseMDB(true);
  }
  static void TearDownTestSuite() {
    delete base_;
    base_ = nullptr;
  }

  std::string RunAndKill(const std::string& path, std::chrono::microseconds delay,
                         std::vector<std::chrono::microseconds>* stepTimes = nullptr) {
    return RunSessionKilled(*base_, path, &RunSession, delay, stepTimes);
  }

  // Every property a file left by a killed session must have. `steps` are the
  // steps the child reported before it died (it may have finished one more).
  void CheckFile(const std::string& path, const std::string& steps, const std::string& where) {
    SCOPED_TRACE(where + " steps " + steps);
    {
      RawFile raw(path);
      ASSERT_EQ(raw.Text("PRAGMA integrity_check"), "ok");
      const long long gid = raw.Int("SELECT id FROM [Group] LIMIT 1");
      const long long done = raw.Int("SELECT doneBout FROM [Group] LIMIT 1");
      const long long entrants = raw.Int("SELECT count(*) FROM achievement WHERE iType=0");
      const long long newScores =
          raw.Int(pf::Format("SELECT count(*) FROM Rival WHERE Bout=%d AND score=%g", kRounds, kNewScore));
      const long long mark = raw.Int(pf::Format("SELECT iValue FROM WebTb WHERE name='upBout_%lld'", gid));

      // The save: all old or all new, and the mark with its rows.
      const bool saved = steps.find('s') != std::string::npos;
      // A deleted entrant's round records go with it.
      if (saved) { EXPECT_EQ(newScores, entrants); }
      else { EXPECT_TRUE(newScores == 0 || newScores == entrants) << newScores; }
      EXPECT_EQ(mark, newScores > 0 ? kRounds : kOldMark);

      // The new round: counted only with its records, for every entrant.
      if (steps.find('a') != std::string::npos) { EXPECT_EQ(done, kRounds); }
      else { EXPECT_TRUE(done == kRounds - 1 || done == kRounds) << done; }
      EXPECT_EQ(raw.Int(pf::Format("SELECT count(*) FROM Rival r JOIN achievement a ON a.id=r.playid "
                                   "WHERE r.Bout=%lld AND a.iType=0",
                                   done + 1)),
                entrants);
      if (done == kRounds) { EXPECT_EQ(newScores, entrants) << "a round added before the save committed"; }

      // The deletion: the entrant gone with the numbers closed up, or neither.
      if (steps.find('d') != std::string::npos) { EXPECT_EQ(entrants, kEntrants - 1); }
      else { EXPECT_TRUE(entrants == kEntrants || entrants == kEntrants - 1) << entrants; }
      EXPECT_EQ(raw.Int("SELECT max(number) FROM achievement WHERE iType=0"), entrants);
      EXPECT_EQ(raw.Int("SELECT count(DISTINCT number) FROM achievement WHERE iType=0"), entrants);
      if (entrants < kEntrants) { EXPECT_EQ(done, kRounds); }
      EXPECT_EQ(raw.Int("SELECT count(*) FROM Rival WHERE playid NOT IN (SELECT id FROM achievement)"), 0);
    }
    // The program's own open takes it and makes the current round as stored.
    CDateBise db;
    db.Vet = &CMainDataSever::VetCompetitionFile;
    pf::test::Ui()->Clear();
    ASSERT_EQ(db.OpenMDB(path, true), 1);
    CMainDataSever m;
    m.SetDateBise(&db);
    ASSERT_NE(m.pSysParameter, nullptr);
    ASSERT_NE(m.pSysParameter->pCurGroup, nullptr);
    int sittingOut = 0, count = 0;
    for (player* p = m.PlayerHead; p; p = p->next, ++count)
      if (p->CurRival && p->CurRival->result == RESULT_OUT) ++sittingOut;
    EXPECT_EQ(sittingOut, 0) << "the open made a round of sitting-out records";
    EXPECT_GE(count, kEntrants - 1);
    EXPECT_TRUE(pf::test::Ui()->Messages().empty());
    m.SetDateBise(nullptr);
    db.CloseMDB(true);
  }

  static std::string* base_;
};

std::string* Reliability::base_ = nullptr;

TEST_F(Reliability, KilledAtAnyMomentTheFileHoldsEveryChangeWholeOrNotAtAll) {
  const std::string dir = pf::test::MakeTempDir("trial");
  const std::string path = dir + "/match.kvex";

  // One session run to its end gives the span the kills are spread over, and
  // the end of each step: the commits, where a kill finds most to break.
  std::vector<std::chrono::microseconds> ends;
  const std::string all = RunAndKill(path, std::chrono::microseconds(-1), &ends);
  ASSERT_EQ(all, "rsadc");
  ASSERT_EQ(ends.size(), 4u);
  const std::chrono::microseconds span = ends.back();
  CheckFile(path, all, "uninterrupted");

  const char* env = std::getenv("TAVRIX_KILL_SEED");
  const unsigned seed = env ? static_cast<unsigned>(std::strtoul(env, nullptr, 10))
                            : static_cast<unsigned>(std::random_device{}());
  std::printf("kill trials: seed %u (TAVRIX_KILL_SEED=%u repeats them), session %lld us\n", seed, seed,
              static_cast<long long>(span.count()));
  std::mt19937 gen(seed);
  std::uniform_int_distribution<long long> anywhere(0, span.count() * 11 / 10);
  std::uniform_int_distribution<size_t> whichEnd(0, ends.size() - 1);
  std::uniform_int_distribution<long long> before(0, 5000);
  constexpr int kTrials = 30;
  for (int t = 0; t < kTrials; ++t) {
    // Every other kill lands in the last few milliseconds of a step.
    const long long us = t % 2 == 0 ? anywhere(gen) : std::max(0LL, ends[whichEnd(gen)].count() - before(gen));
    const auto delay = std::chrono::microseconds(us);
    const std::string steps = RunAndKill(path, delay);
    CheckFile(path, steps, pf::Format("seed %u trial %d killed after %lld us", seed, t,
                                      static_cast<long long>(delay.count())));
    // Work files of a compaction cut short go at that open; nothing else stays.
    for (const auto& e : fs::directory_iterator(dir)) {
      const std::string name = e.path().filename().string();
      EXPECT_TRUE(name == "match.kvex" || name == "match.kvex-journal") << name;
    }
    if (HasFatalFailure()) break;
  }
}

// ---- a round robin's round: the two-game grid's apply and the round close ----

constexpr int kCycleEntrants = 400;
constexpr int kCycleRounds = 5;  // round 1 current, nothing entered yet

// Loads the two-game round robin, applies a result to every game of round 1
// through the results grid, then closes the round as the round view does.
[[noreturn]] void RunRoundSession(const std::string& path, int fd) {
  auto report = [fd](char step) {
    if (::write(fd, &step, 1) != 1) ::_exit(4);
  };
  CDateBise db;
  db.Vet = &CMainDataSever::VetCompetitionFile;
  if (!db.OpenMDB(path, true)) ::_exit(2);
  {
    CMainDataSever m;
    m.SetDateBise(&db);
    fGroup* g = m.pSysParameter ? m.pSysParameter->pCurGroup : nullptr;
    if (!g) ::_exit(3);
    report('r');
    {
      ResultsInputRows rows(m.PlayerHead, nullptr, g, 0, &m, nullptr);
      rows.AddData();
      for (int i = 0; i < int(rows.Rows().size()); ++i) rows.ApplyResult(i, i % 4 == 3 ? 2 : 0);
      if (!rows.WriteBack()) ::_exit(5);
    }
    report('g');
    if (!CCycleBoutSeleBiew::CloseRound(&m, g, g->doneBout + 1, false, CycleRoundHooks{})) ::_exit(6);
    report('c');
    m.SetDateBise(nullptr);
  }
  db.CloseMDB(true);
  ::_exit(0);
}

TEST(RoundReliability, KilledInTheGridsApplyOrTheRoundCloseTheFileIsWhollyOldOrWhollyNew) {
  const std::string dir = pf::test::MakeTempDir("round-trial");
  const std::string base = dir + "/base.kvex";
  {
    me::fixture::Spec spec;
    spec.group.BpType = 1;
    spec.group.Bout = kCycleRounds;
    spec.group.doneBout = 0;
    spec.perGroup = [](CDateBise& d, int, int gid) {
      if (me::fixture::AddEntrants(d, gid, {.players = kCycleEntrants, .rounds = kCycleRounds}).empty()) return false;
      return d.ExecuteSql("UPDATE GroupParameter SET Multibureau=1") != 0 &&
             d.ExecuteSql("UPDATE Rival SET result=0, score=0, jf=0, warning=0, rival=0") != 0;
    };
    CDateBise build;
    ASSERT_TRUE(me::fixture::BuildCompetition(build, base, spec));
    build.CloseMDB(true);
  }
  const std::string path = dir + "/match.kvex";
  // What a file holds of each change, read raw.
  struct State {
    long long done, games, results;
    std::string standings;
  };
  auto read = [&path] {
    RawFile raw(path);
    EXPECT_EQ(raw.Text("PRAGMA integrity_check"), "ok");
    return State{raw.Int("SELECT doneBout FROM [Group] LIMIT 1"), raw.Int("SELECT count(*) FROM RivalScore"),
                 raw.Int("SELECT count(*) FROM Rival WHERE Bout=1 AND result<>0"),
                 raw.Text("SELECT group_concat(id || ':' || compositor || ':' || integral, ',') FROM "
                          "(SELECT * FROM achievement ORDER BY id)")};
  };
  fs::remove(path);
  fs::copy_file(base, path);
  const State before = read();
  ASSERT_EQ(before.done, 0);
  ASSERT_LE(before.games, 0);

  std::vector<std::chrono::microseconds> ends;
  const std::string all = RunSessionKilled(base, path, &RunRoundSession, std::chrono::microseconds(-1), &ends);
  ASSERT_EQ(all, "rgc");
  ASSERT_EQ(ends.size(), 2u);
  const State after = read();
  ASSERT_EQ(after.done, 1);
  ASSERT_EQ(after.games, 2 * kCycleEntrants);
  ASSERT_EQ(after.results, kCycleEntrants);
  ASSERT_NE(after.standings, before.standings);

  const unsigned seed = KillMoments::Seed();
  std::printf("round kill trials: seed %u (TAVRIX_KILL_SEED=%u repeats them), session %lld us\n", seed, seed,
              static_cast<long long>(ends.back().count()));
  KillMoments moments(ends, seed);
  constexpr int kTrials = 30;
  for (int t = 0; t < kTrials; ++t) {
    const auto delay = moments.Next(t);
    const std::string steps = RunSessionKilled(base, path, &RunRoundSession, delay);
    SCOPED_TRACE(pf::Format("seed %u trial %d killed after %lld us, steps %s", seed, t,
                            static_cast<long long>(delay.count()), steps.c_str()));
    const State s = read();
    // The apply: every game with every round result, or none of either.
    const bool applied = s.games > 0;
    EXPECT_EQ(s.games, applied ? after.games : before.games);
    EXPECT_EQ(s.results, applied ? after.results : 0);
    if (steps.find('g') != std::string::npos) { EXPECT_TRUE(applied); }
    // The close: the counter only with the standings computed for it, and
    // only after the results it was computed from.
    EXPECT_TRUE(s.done == 0 || s.done == 1) << s.done;
    EXPECT_EQ(s.standings, s.done == 1 ? after.standings : before.standings);
    if (s.done == 1) { EXPECT_TRUE(applied); }
    if (steps.find('c') != std::string::npos) { EXPECT_EQ(s.done, 1); }
    // The program's own open takes the file without a word.
    CDateBise db;
    db.Vet = &CMainDataSever::VetCompetitionFile;
    pf::test::Ui()->Clear();
    ASSERT_EQ(db.OpenMDB(path, true), 1);
    {
      CMainDataSever m;
      m.SetDateBise(&db);
      ASSERT_NE(m.pSysParameter, nullptr);
      EXPECT_TRUE(pf::test::Ui()->Messages().empty());
      m.SetDateBise(nullptr);
    }
    db.CloseMDB(true);
    if (HasFatalFailure()) break;
  }
}

}  // namespace
