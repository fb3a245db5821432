// What an open decides before it touches a file: a damaged database, one the
// caller's check refuses and one in a folder that takes no writes are refused
// with their names, bytes and mode unchanged; leftovers of an interrupted
// compaction go.
#include <sqlite3.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "DbFixture.h"
#include "platform/format.h"
#include "platform/strings.h"

namespace fs = std::filesystem;

namespace {

std::string Bytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Scribbles over the head of a b-tree page in the middle of a file of at
// least 20 pages, whatever its page size (the header's bytes 16-17).
void DamageMiddlePage(std::string& bytes) {
  ASSERT_GT(bytes.size(), 100u);
  const unsigned stored = (unsigned(static_cast<unsigned char>(bytes[16])) << 8) | static_cast<unsigned char>(bytes[17]);
  const size_t page = stored == 1 ? 65536 : stored;
  ASSERT_GE(page, 512u);
  ASSERT_GT(bytes.size(), 20 * page);
  for (size_t i = 10 * page; i < 10 * page + 64; ++i) bytes[i] = '\xA5';
}

unsigned Mode(const std::string& file) {
  struct stat st{};
  ::stat(file.c_str(), &st);
  return st.st_mode & 07777;
}

ino_t Inode(const std::string& file) {
  struct stat st{};
  ::stat(file.c_str(), &st);
  return st.st_ino;
}

std::string FormatStrForTest(int id, const std::string& arg) { return pf::Format(pf::LoadStr(id).c_str(), arg.c_str()); }

std::string VetTables(CDateBise& probe) {
  return probe.FindFromName("Group") ? std::string() : "no competition: " + probe.FilePath;
}

std::atomic<int> g_vetCalls = 0;
// Accepts every database, counted.
std::string CountingAcceptAll(CDateBise&) {
  ++g_vetCalls;
  return {};
}
// Waits until the check ahead has run its vet (it is counted last).
void AwaitCheckAhead() {
  while (g_vetCalls.load() == 0) std::this_thread::yield();
}

}  // namespace

class TestOpenCheck : public DbFixture {
 protected:
  // A SQLite file of `rows` rows of filler, so it can be grown past the
  // compaction threshold.
  std::string MakeDatabase(const std::string& name, int rows, bool competition) {
    const std::string p = pf::JoinPath(dir, name);
    CDateBise d;
    EXPECT_EQ(d.CreateMDB(p), 1);
    EXPECT_EQ(d.OpenMDB(p), 1);
    EXPECT_EQ(d.ExecuteSql("CREATE TABLE filler(a TEXT)"), 1);
    if (competition) { EXPECT_EQ(d.ExecuteSql("CREATE TABLE [Group](id INTEGER)"), 1); }
    EXPECT_EQ(d.BeginTrans(), 1);
    for (int i = 0; i < rows; ++i)
      EXPECT_EQ(d.ExecuteSql("INSERT INTO filler VALUES(?)", {std::string(1000, char('a' + i % 26))}), 1);
    EXPECT_EQ(d.CommitTrans(), 1);
    // Free pages: a compaction would shrink the file.
    EXPECT_EQ(d.ExecuteSql("DELETE FROM filler WHERE rowid % 2 = 0"), 1);
    d.CloseMDB(true);
    return p;
  }
};

// A foreign database above the compaction size, read-only, hard-linked: the
// refusal leaves its bytes, its mode and its inode (no copy-and-rename).
TEST_F(TestOpenCheck, ARefusedFileKeepsBytesModeAndInode) {
  const std::string p = MakeDatabase("foreign.kvex", 6000, false);
  ASSERT_GT(fs::file_size(p), 5242880u);
  const std::string link = p + ".link";
  ASSERT_EQ(::link(p.c_str(), link.c_str()), 0);
  ::chmod(p.c_str(), 0444);
  const std::string before = Bytes(p);
  const ino_t inode = Inode(p);
  pf::test::Ui()->Clear();

  CDateBise d;
  d.Vet = VetTables;
  EXPECT_EQ(d.OpenMDB(p, true), 0);
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(Shown()[0], "no competition: " + p);
  EXPECT_EQ(Bytes(p), before);
  EXPECT_EQ(Mode(p), 0444u);
  EXPECT_EQ(Inode(p), inode);
  EXPECT_EQ(Inode(link), inode);
  EXPECT_EQ(d.pConn, nullptr);

  // The same file once accepted is made writable and compacted.
  ::chmod(p.c_str(), 0644);
  const std::string q = MakeDatabase("ours.kvex", 6000, true);
  ::chmod(q.c_str(), 0444);
  ASSERT_EQ(d.OpenMDB(q, true), 1);
  EXPECT_LT(fs::file_size(q), 5242880u);
  EXPECT_EQ(Mode(q), 0644u);
}

// A file with a damaged page is refused with its name, SQLite's reason and
// the backup beside it, and is not written to.
TEST_F(TestOpenCheck, ADamagedFileIsRefusedAndNamesItsBackup) {
  const std::string p = MakeDatabase("damaged.kvex", 600, true);
  {
    CDateBise d;
    ASSERT_EQ(d.OpenMDB(p), 1);
    ASSERT_EQ(d.Output(1), 1);  // the .bak beside it
  }
  // Scribble over a page in the middle of the b-tree of the filler table.
  std::string bytes = Bytes(p);
  ASSERT_NO_FATAL_FAILURE(DamageMiddlePage(bytes));
  { std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes; }
  ::chmod(p.c_str(), 0444);
  pf::test::Ui()->Clear();

  CDateBise d;
  d.Vet = VetTables;
  EXPECT_EQ(d.OpenMDB(p, true), 0);
  ASSERT_EQ(Shown().size(), 1u);
  const std::string text = Shown()[0];
  EXPECT_NE(text.find(p), std::string::npos) << text;
  EXPECT_NE(text.find(p + ".bak"), std::string::npos) << text;
  EXPECT_EQ(Bytes(p), bytes);
  EXPECT_EQ(Mode(p), 0444u);

  // Without a backup the message says nothing of one; the caller's check is
  // not needed for a damaged file to be refused.
  fs::remove(p + ".bak");
  pf::test::Ui()->Clear();
  CDateBise plain;
  EXPECT_EQ(plain.OpenMDB(p, false), 0);
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(Shown()[0].find(".bak"), std::string::npos);
}

TEST_F(TestOpenCheck, StaleWorkFilesOfTheFileGoAtTheNextOpen) {
  db.CloseMDB(true);
  const std::vector<std::string> stale = {path + ".0A1B2C3D.compact", path + ".0A1B2C3D.compact-journal",
                                          path + ".DEADBEEF.tmp", path + ".DEADBEEF.tmp-journal"};
  const std::vector<std::string> kept = {path + ".bak", path + ".notes.tmp", pf::JoinPath(dir, "other.kvex.0A1B2C3D.tmp")};
  for (const auto& f : stale) std::ofstream(f) << "x";
  for (const auto& f : kept) std::ofstream(f) << "x";
  CDateBise d;
  ASSERT_EQ(d.OpenMDB(path), 1);
  for (const auto& f : stale) EXPECT_FALSE(fs::exists(f)) << f;
  for (const auto& f : kept) EXPECT_TRUE(fs::exists(f)) << f;
}

// A backup killed half way leaves a full-size copy "<file>.bak.<8 hex>.tmp"
// (and its journal) beside the file. The next open of the file removes it,
// and so does the next backup; while another connection has the file open a
// backup of it may be under way, so the open leaves them.
TEST_F(TestOpenCheck, AKilledBackupsWorkFilesGoAtTheNextOpenOrBackup) {
  ASSERT_EQ(db.ExecuteSql("CREATE TABLE t(a TEXT)"), 1);
  ASSERT_EQ(db.Output(1), 1);
  auto leftovers = [&] {
    return std::vector<std::string>{path + ".bak.1A2B3C4D.tmp", path + ".bak.1A2B3C4D.tmp-journal"};
  };
  const std::vector<std::string> kept = {path + ".bak", path + ".bak.notes.tmp",
                                         pf::JoinPath(dir, "other.kvex.bak.1A2B3C4D.tmp")};
  auto lay = [&] {
    for (const auto& f : leftovers()) fs::copy_file(path, f, fs::copy_options::overwrite_existing);
    for (const auto& f : kept)
      if (!fs::exists(f)) std::ofstream(f) << "x";
  };
  lay();
  const std::string backup = Bytes(path + ".bak");

  // Open here: a backup of it may be running, so its work files stay.
  {
    CDateBise second;
    ASSERT_EQ(second.OpenMDB(path), 1);
    for (const auto& f : leftovers()) EXPECT_TRUE(fs::exists(f)) << f;
  }
  db.CloseMDB(true);
  {
    CDateBise d;
    ASSERT_EQ(d.OpenMDB(path), 1);
    for (const auto& f : leftovers()) EXPECT_FALSE(fs::exists(f)) << f;
    for (const auto& f : kept) EXPECT_TRUE(fs::exists(f)) << f;
    EXPECT_EQ(Bytes(path + ".bak"), backup);

    // Left again while the file is open: the next backup takes them.
    lay();
    ASSERT_EQ(d.ExecuteSql("INSERT INTO t VALUES('after')"), 1);
    ASSERT_EQ(d.Output(1), 1);
    for (const auto& f : leftovers()) EXPECT_FALSE(fs::exists(f)) << f;
    for (const auto& f : kept) EXPECT_TRUE(fs::exists(f)) << f;
  }
  // The new backup is the file as it is now.
  sqlite3* b = nullptr;
  ASSERT_EQ(sqlite3_open_v2((path + ".bak").c_str(), &b, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(b, "SELECT a FROM t", -1, &st, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "after");
  sqlite3_finalize(st);
  sqlite3_close(b);
}

// A file another connection holds locked: the table list cannot be read, and
// that is not taken for a missing table (callers would make it again); the
// message names the file as in use.
TEST_F(TestOpenCheck, ATableListThatCannotBeReadIsNoMissingTable) {
  ASSERT_EQ(db.ExecuteSql("CREATE TABLE kept(a TEXT)"), 1);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  const std::string listed = db.TableNames;
  EXPECT_EQ(db.FindFromName("absent"), 1);
  ASSERT_FALSE(db.pConn->Errors().empty());
  EXPECT_EQ(db.pConn->Errors().front().native & 0xff, SQLITE_BUSY);
  EXPECT_EQ(db.TableNames, listed);
  ASSERT_EQ(Shown().size(), 1u);
  // In words, without the provider's codes.
  EXPECT_EQ(Shown()[0], FormatStrForTest(70403, path) + "\n" + pf::LoadStr(71934));
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  // Read again: the answers are the file's.
  EXPECT_EQ(db.FindFromName("absent"), 0);
  EXPECT_TRUE(db.pConn->Errors().empty());
  EXPECT_EQ(db.FindFromName("kept"), 1);
}

// Locked by another connection after a check ahead accepted the file: the
// open names this file as in use, once.
TEST_F(TestOpenCheck, AFileLockedAfterItsCheckAheadIsNamedAsInUse) {
  db.CloseMDB(true);
  g_vetCalls = 0;
  CDateBise::ExamineAhead(path, CountingAcceptAll);
  AwaitCheckAhead();
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  pf::test::Ui()->Clear();
  {
    CDateBise d;
    d.Vet = CountingAcceptAll;
    EXPECT_EQ(d.OpenMDB(path), 0);
    EXPECT_TRUE(d.FileName.empty());
  }
  EXPECT_EQ(Shown(), std::vector<std::string>{FormatStrForTest(70402, path)});
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
}

// A creation killed half way leaves its work file, visible or (as the atomic
// write of earlier builds made it) hidden. The next creation of that name
// removes them, the next open of the file as well; a work file that a
// creation in progress holds stays, and so do other files' ones.
TEST_F(TestOpenCheck, LeftoversOfAKilledCreationGoAtTheNextCreationOrOpen) {
  db.CloseMDB(true);
  const std::string made = pf::JoinPath(dir, "made.kvex");
  auto leftovers = [&](const std::string& file) {
    const std::string name = fs::path(file).filename().string();
    return std::vector<std::string>{file + ".1A2B3C4D.tmp", file + ".1A2B3C4D.tmp-journal",
                                    pf::JoinPath(dir, "." + name + ".5E6F7A8B.tmp.Ab12Cd")};
  };
  const std::vector<std::string> kept = {pf::JoinPath(dir, ".made.kvex.5E6F7A8B.tmp.Ab12Cd.notes"),
                                         pf::JoinPath(dir, ".other.kvex.5E6F7A8B.tmp.Ab12Cd"),
                                         made + ".0A1B2C3D.compact"};  // a compaction needs the file
  for (const auto& f : leftovers(made)) std::ofstream(f) << "x";
  for (const auto& f : kept) std::ofstream(f) << "x";
  // One held by a creation still running.
  const std::string busy = made + ".99AA88BB.tmp";
  std::ofstream(busy) << "x";
  const int busyFd = ::open(busy.c_str(), O_RDONLY);
  ASSERT_GE(busyFd, 0);
  ASSERT_EQ(::flock(busyFd, LOCK_EX), 0);

  CDateBise d;
  ASSERT_EQ(d.CreateMDB(made), 1);
  for (const auto& f : leftovers(made)) EXPECT_FALSE(fs::exists(f)) << f;
  for (const auto& f : kept) EXPECT_TRUE(fs::exists(f)) << f;
  EXPECT_TRUE(fs::exists(busy));
  ::close(busyFd);
  // The creation itself leaves nothing but the file.
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name.find("made.kvex") == std::string::npos) continue;
    EXPECT_TRUE(name == "made.kvex" || e.path().string() == busy ||
                std::find(kept.begin(), kept.end(), e.path().string()) != kept.end())
        << name;
  }

  // The open of an existing file takes its hidden leftovers too.
  for (const auto& f : leftovers(path)) std::ofstream(f) << "x";
  ASSERT_EQ(d.OpenMDB(path), 1);
  for (const auto& f : leftovers(path)) EXPECT_FALSE(fs::exists(f)) << f;
}

// While another connection has the file open, its work files may be in use.
TEST_F(TestOpenCheck, WorkFilesOfAnOpenFileStay) {
  const std::string work = path + ".0A1B2C3D.compact";
  std::ofstream(work) << "x";
  CDateBise second;
  ASSERT_EQ(second.OpenMDB(path), 1);
  EXPECT_TRUE(fs::exists(work));
}

// A folder that takes no writes: saves would fail, so the open says so. The
// super-user writes anywhere, so the check runs as an unprivileged user.
TEST_F(TestOpenCheck, AFileInAFolderThatTakesNoWritesIsRefused) {
  db.CloseMDB(true);
  const std::string ro = pf::JoinPath(dir, "locked");
  fs::create_directory(ro);
  const std::string p = pf::JoinPath(ro, "match.kvex");
  fs::copy_file(path, p);
  ::chmod(dir.c_str(), 0755);
  for (std::string up = dir; up.size() > 1; up = fs::path(up).parent_path().string()) {
    struct stat st{};
    if (::stat(up.c_str(), &st) == 0 && (st.st_mode & 0001) == 0) ::chmod(up.c_str(), st.st_mode | 0005);
  }
  ::chmod(p.c_str(), 0666);
  ::chmod(ro.c_str(), 0555);
  const std::string before = Bytes(p);

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
    pf::test::Ui()->Clear();
    CDateBise d;
    const int opened = d.OpenMDB(p, true);
    const auto& shown = pf::test::Ui()->Messages();
    const bool said = shown.size() == 1 && shown[0].text == pf::Format(pf::LoadStr(61104).c_str(), p.c_str());
    ::_exit(opened == 0 && said ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(Bytes(p), before);
  ::chmod(ro.c_str(), 0755);
}

namespace {
std::string CountingVet(CDateBise& probe) {
  const std::string why = VetTables(probe);
  ++g_vetCalls;
  return why;
}
}  // namespace

// Changes that keep the file's size, time and inode: the check ahead is not
// taken for them. A rewrite in place with its time put back (a file of the
// same size whose vet refuses it), and a commit of another connection to a
// WAL-mode file, which stays in "-wal" and leaves the file itself untouched.
TEST_F(TestOpenCheck, ACheckAheadIsNotTakenForAFileChangedUnderTheSameStamp) {
  struct Case {
    const char* what;
    bool wal;
    bool sameHeader = false;
  } cases[] = {{"rewritten in place, time put back", false},
               {"rewritten in place under the same header, time put back", false, true},
               {"a WAL commit elsewhere", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string p =
        MakeDatabase(std::string(c.wal ? "wal" : c.sameHeader ? "same" : "rewrite") + ".kvex", 50, true);
    sqlite3* other = nullptr;
    std::string rewritten;
    if (c.wal) {
      ASSERT_EQ(sqlite3_open(p.c_str(), &other), SQLITE_OK);
      ASSERT_EQ(sqlite3_exec(other, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr), SQLITE_OK);
      ASSERT_EQ(sqlite3_exec(other, "INSERT INTO filler VALUES('w')", nullptr, nullptr, nullptr), SQLITE_OK);
    } else {
      // The same file with its competition table gone, as bytes.
      const std::string copy = p + ".copy";
      fs::copy_file(p, copy);
      sqlite3* d = nullptr;
      ASSERT_EQ(sqlite3_open(copy.c_str(), &d), SQLITE_OK);
      ASSERT_EQ(sqlite3_exec(d, "DROP TABLE [Group]", nullptr, nullptr, nullptr), SQLITE_OK);
      sqlite3_close(d);
      rewritten = Bytes(copy);
      fs::remove(copy);
      // Only the change time tells this one apart.
      if (c.sameHeader) rewritten.replace(0, 100, Bytes(p).substr(0, 100));
      ASSERT_EQ(rewritten.size(), Bytes(p).size());
    }
    struct stat before{};
    ASSERT_EQ(::stat(p.c_str(), &before), 0);

    g_vetCalls = 0;
    CDateBise::ExamineAhead(p, CountingVet);
    AwaitCheckAhead();
    if (c.wal) {
      ASSERT_EQ(sqlite3_exec(other, "DROP TABLE [Group]", nullptr, nullptr, nullptr), SQLITE_OK);
    } else {
      { std::ofstream(p, std::ios::binary | std::ios::in | std::ios::out) << rewritten; }
      const timespec back[2] = {before.st_atim, before.st_mtim};
      ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), back, 0), 0);
    }
    struct stat now{};
    ASSERT_EQ(::stat(p.c_str(), &now), 0);
    ASSERT_EQ(now.st_size, before.st_size);
    ASSERT_EQ(now.st_ino, before.st_ino);
    ASSERT_EQ(now.st_mtim.tv_sec, before.st_mtim.tv_sec);
    ASSERT_EQ(now.st_mtim.tv_nsec, before.st_mtim.tv_nsec);

    pf::test::Ui()->Clear();
    {
      CDateBise d;
      d.Vet = CountingVet;
      EXPECT_EQ(d.OpenMDB(p), 0);  // taken from the check ahead, it would open
    }
    ASSERT_EQ(Shown().size(), 1u);
    if (c.sameHeader) {
      // Decided again: the rewrite left the pages at odds with the header.
      EXPECT_EQ(Shown()[0].rfind(p + "\n", 0), 0u) << Shown()[0];
    } else {
      EXPECT_EQ(g_vetCalls.load(), 2);
      EXPECT_EQ(Shown()[0], "no competition: " + p);
    }
    if (other) sqlite3_close(other);
  }
}

// A check started ahead of the open stands in for the open's own only for
// the file as it checked it, under the same vet, and only when it accepted:
// anything else is decided again at the open, with its message shown once.
TEST_F(TestOpenCheck, ACheckAheadIsTakenOnlyForTheUnchangedFileItAccepted) {
  const std::string p = MakeDatabase("ahead.kvex", 600, true);
  pf::test::Ui()->Clear();

  // Accepted ahead: the open does not check again.
  g_vetCalls = 0;
  CDateBise::ExamineAhead(p, CountingVet);
  {
    CDateBise d;
    d.Vet = CountingVet;
    EXPECT_EQ(d.OpenMDB(p), 1);
  }
  EXPECT_EQ(g_vetCalls.load(), 1);

  // Another vet (or one that is no plain function) at the open: checked again.
  g_vetCalls = 0;
  CDateBise::ExamineAhead(p, VetTables);
  {
    CDateBise d;
    d.Vet = CountingVet;
    EXPECT_EQ(d.OpenMDB(p), 1);
    CDateBise::ExamineAhead(p, CountingVet);
    d.Vet = [](CDateBise& probe) { return CountingVet(probe); };
    EXPECT_EQ(d.OpenMDB(p), 1);
  }
  EXPECT_EQ(g_vetCalls.load(), 3);
  EXPECT_TRUE(Shown().empty());

  // Damaged after it was accepted ahead (the check has had time to end; the
  // damage is dated later, as any later write is): the open checks again and
  // refuses.
  CDateBise::ExamineAhead(p, CountingVet);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  struct stat before{};
  ASSERT_EQ(::stat(p.c_str(), &before), 0);
  std::string bytes = Bytes(p);
  ASSERT_NO_FATAL_FAILURE(DamageMiddlePage(bytes));
  { std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes; }
  const timespec later[2] = {before.st_atim, {before.st_mtim.tv_sec + 2, before.st_mtim.tv_nsec}};
  ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), later, 0), 0);
  {
    CDateBise d;
    d.Vet = CountingVet;
    EXPECT_EQ(d.OpenMDB(p), 0);
  }
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_NE(Shown()[0].find(p), std::string::npos);

  // Refused ahead: nothing is shown from the check's thread; the open shows
  // its refusal once.
  pf::test::Ui()->Clear();
  const std::string foreign = MakeDatabase("foreign-ahead.kvex", 10, false);
  CDateBise::ExamineAhead(foreign, VetTables);
  {
    CDateBise d;
    d.Vet = VetTables;
    EXPECT_EQ(d.OpenMDB(foreign), 0);
  }
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(Shown()[0], "no competition: " + foreign);

  // A check ahead of a file that is then never opened is ended by the next
  // open of another file, which checks its own.
  CDateBise::ExamineAhead(foreign, VetTables);
  const std::string other = MakeDatabase("other-ahead.kvex", 10, true);
  g_vetCalls = 0;
  {
    CDateBise d;
    d.Vet = CountingVet;
    EXPECT_EQ(d.OpenMDB(other), 1);
  }
  EXPECT_EQ(g_vetCalls.load(), 1);
}
