// Another program for the tests: it holds a competition file's write lock
// until it is told to commit.
//   matchedit_lock_holder <file> <journal mode>
// takes the write lock (writing a change, so that in WAL mode the change is
// in the log while it waits), says "held", and for each input line "commit"
// commits and says "committed" or "failed". At the end of its input it rolls
// back what it has not committed.
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  sqlite3* db = nullptr;
  if (sqlite3_open(argv[1], &db) != SQLITE_OK) return 1;
  sqlite3_busy_timeout(db, 10000);
  const std::string mode = std::string("PRAGMA journal_mode=") + argv[2];
  if (sqlite3_exec(db, mode.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK ||
      sqlite3_exec(db, "BEGIN IMMEDIATE; UPDATE SysParameter SET title=title||'+'", nullptr, nullptr, nullptr) !=
          SQLITE_OK) {
    std::puts("failed");
    sqlite3_close(db);
    return 1;
  }
  std::puts("held");
  std::fflush(stdout);
  char line[64];
  while (std::fgets(line, sizeof line, stdin)) {
    if (std::strncmp(line, "commit", 6) != 0) continue;
    std::puts(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK ? "committed" : "failed");
    std::fflush(stdout);
  }
  if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return 0;
}
