#pragma once
// The floor beside a stored change: the rows it moved (found by running it
// once with SQLite's update hook on), written alone by row id through one
// kept statement per table, in one transaction, with nothing computed, taken
// or drawn. Each write moves every row's place by `step`, so that two writes
// of opposite steps leave the file as it was.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

struct MovedRows {
  std::vector<long long> entrants, rounds;

  // The entrant rows and round records `act` updates.
  void Capture(sqlite3* db, const std::function<void()>& act) {
    entrants.clear();
    rounds.clear();
    sqlite3_update_hook(
        db,
        [](void* to, int op, const char*, const char* table, sqlite3_int64 row) {
          if (op != SQLITE_UPDATE) return;
          auto* m = static_cast<MovedRows*>(to);
          if (std::strcmp(table, "achievement") == 0) m->entrants.push_back(row);
          else if (std::strcmp(table, "Rival") == 0) m->rounds.push_back(row);
        },
        this);
    act();
    sqlite3_update_hook(db, nullptr, nullptr);
    for (auto* rows : {&entrants, &rounds}) {
      std::sort(rows->begin(), rows->end());
      rows->erase(std::unique(rows->begin(), rows->end()), rows->end());
    }
  }
  size_t Count() const { return entrants.size() + rounds.size(); }

  // Every captured row's place moved by `step`, in one transaction; the two
  // statements are prepared at the first write and kept until Finish.
  void Write(sqlite3* db, int step) {
    if (!st_[0] &&
        (sqlite3_prepare_v2(db, "UPDATE achievement SET compositor=compositor+? WHERE id=?", -1, &st_[0], nullptr) ||
         sqlite3_prepare_v2(db, "UPDATE Rival SET compositor=compositor+? WHERE id=?", -1, &st_[1], nullptr)))
      std::abort();
    if (sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr)) std::abort();
    for (int t = 0; t < 2; ++t)
      for (long long id : t == 0 ? entrants : rounds) {
        sqlite3_bind_int(st_[t], 1, step);
        sqlite3_bind_int64(st_[t], 2, id);
        if (sqlite3_step(st_[t]) != SQLITE_DONE) std::abort();
        sqlite3_reset(st_[t]);
      }
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr)) std::abort();
  }
  // The benchmark's loop: one write per iteration, the file left as it
  // was, the rows and the transactions per write (`commits` counts the
  // file's commits) as counters.
  void Time(benchmark::State& state, sqlite3* db, const long long& commits) {
    long long committed = 0, n = 0;
    int step = 1;
    for (auto _ : state) {
      const long long c0 = commits;
      Write(db, step);
      committed += commits - c0;
      ++n;
      step = -step;
    }
    if (step < 0) Write(db, step);
    Finish();
    state.counters["rows"] = double(Count());
    state.counters["transactions"] = n ? double(committed) / double(n) : 0;
  }
  void Finish() {
    for (sqlite3_stmt*& s : st_) {
      sqlite3_finalize(s);
      s = nullptr;
    }
  }

 private:
  sqlite3_stmt* st_[2] = {nullptr, nullptr};
};
