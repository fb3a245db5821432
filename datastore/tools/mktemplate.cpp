// Writes the empty competition-file template "create.aef": a SQLite database
// with no tables, marked with the program's application id.
#include <sqlite3.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output>\n", argv[0]);
    return 2;
  }
  std::remove(argv[1]);
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "cannot create %s\n", argv[1]);
    sqlite3_close(db);
    return 1;
  }
  // 'KVEX' as the application id. Pages of 16 KiB: storing a result in a
  // large group rewrites rows spread over the whole entrant table, and each
  // page is journalled and written by calls of its own, so a quarter of the
  // pages takes a quarter of the calls (about a tenth of that save).
  const int rc = sqlite3_exec(db, "PRAGMA page_size=16384; PRAGMA application_id=1263945048; VACUUM;",
                              nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
  sqlite3_close(db);
  return rc == SQLITE_OK ? 0 : 1;
}
