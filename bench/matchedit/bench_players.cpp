// Match day on a large group: 2,000 entrants after 11 rounds with games.
// Loading the group's entrants and round records, saving every entrant, and
// making a new round current.
//
// Loading and saving print their limit beside them, measured in the same run
// and interleaved with them: a bare sqlite3 read of the same rows, and a bare
// prepared UPDATE per row of the same rows in one transaction on the same
// connection (same journal and sync). `x_bare` is the best load (or save)
// over the best bare run.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <new>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "datastore/DateBise.h"
#include "matchedit/MainDataSever.h"
#include "matchedit/fixture.h"
#include "bench_support.h"

// Heap bytes in use by the program (every operator new of the process) and
// their peak, for the memory of a load.
namespace heap {
std::atomic<long long> live{0}, peak{0};
void Note(long long d) {
  const long long v = live += d;
  long long p = peak.load();
  while (v > p && !peak.compare_exchange_weak(p, v)) {
  }
}
}  // namespace heap

void* operator new(std::size_t n) {
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  heap::Note(static_cast<long long>(malloc_usable_size(p)));
  return p;
}
void operator delete(void* p) noexcept {
  if (!p) return;
  heap::Note(-static_cast<long long>(malloc_usable_size(p)));
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

constexpr int kPlayers = 2000;
constexpr int kRounds = 11;

const std::string& BigGroupFile() {
  static std::string path = [] {
    std::string p = ScratchDir() + "/big.kvex";
    CDateBise db;
    me::fixture::Spec spec;
    spec.group.Bout = kRounds + 2;
    spec.group.doneBout = kRounds;
    spec.perGroup = [](CDateBise& d, int, int gid) {
      me::fixture::EntrantsSpec e;
      e.players = kPlayers;
      e.teams = 150;
      e.rounds = kRounds;
      e.games = true;
      return !me::fixture::AddEntrants(d, gid, e).empty();
    };
    if (!me::fixture::BuildCompetition(db, p, spec)) std::abort();
    return p;
  }();
  return path;
}

// The group opened with round `kRounds` current (its records all exist).
struct Opened {
  Opened() {
    if (!db.OpenMDB(BigGroupFile(), false)) std::abort();
    m.SetDateBise(&db);
    m.SetStirplayer(kRounds, false);
  }
  CDateBise db;
  CMainDataSever m;
};

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// The best run, its bare limit and their ratio.
void BesideBare(benchmark::State& state, double best, const char* bareName, double bestBare) {
  state.counters["best_ms"] = best;
  state.counters[bareName] = bestBare;
  state.counters["x_bare"] = best / bestBare;
}

sqlite3_stmt* PrepareOrDie(sqlite3* db, const char* sql) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) std::abort();
  return st;
}

// Every column of every row touched once, the way any reader must.
long long Drain(sqlite3_stmt* st) {
  long long sink = 0;
  const int n = sqlite3_column_count(st);
  while (sqlite3_step(st) == SQLITE_ROW)
    for (int c = 0; c < n; ++c) switch (sqlite3_column_type(st, c)) {
        case SQLITE_INTEGER: sink += sqlite3_column_int64(st, c); break;
        case SQLITE_FLOAT: sink += static_cast<long long>(sqlite3_column_double(st, c)); break;
        case SQLITE_TEXT: sink += reinterpret_cast<const char*>(sqlite3_column_text(st, c))[0]; break;
        case SQLITE_BLOB: sink += sqlite3_column_bytes(st, c); break;
        default: break;
      }
  sqlite3_reset(st);
  return sink;
}

// The bare read: the loader's two queries over the same rows.
struct BareRead {
  explicit BareRead(sqlite3* db, int group, int rounds) {
    entrants = PrepareOrDie(db, "SELECT * FROM achievement WHERE(([Group]=?)) ORDER BY number");
    rivals = PrepareOrDie(db,
                          "SELECT [playid],[Bout],[id],[Seat],[order],[result],[rival],[warning],[jf],"
                          "[integral],[score],[move],[compositor] FROM Rival WHERE playid IN (SELECT id FROM "
                          "achievement WHERE [Group]=?) AND Bout>0 AND Bout<=?");
    sqlite3_bind_int(entrants, 1, group);
    sqlite3_bind_int(rivals, 1, group);
    sqlite3_bind_int(rivals, 2, rounds);
  }
  ~BareRead() {
    sqlite3_finalize(entrants);
    sqlite3_finalize(rivals);
  }
  long long Run() { return Drain(entrants) + Drain(rivals); }
  sqlite3_stmt* entrants;
  sqlite3_stmt* rivals;
};

void BM_LoadGroup2000x11(benchmark::State& state) {
  Opened o;
  size_t rounds = 0;
  BareRead bare(o.db.pConn->Handle(), o.m.CurGroupID, kRounds + 1);
  double best = std::numeric_limits<double>::max(), bestBare = best;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    o.m.LoadPlayrs();
    const auto t1 = Clock::now();
    benchmark::DoNotOptimize(o.m.PlayerHead);
    state.PauseTiming();
    const auto b0 = Clock::now();
    benchmark::DoNotOptimize(bare.Run());
    const auto b1 = Clock::now();
    best = std::min(best, Ms(t0, t1));
    bestBare = std::min(bestBare, Ms(b0, b1));
    state.ResumeTiming();
  }
  for (player* p = o.m.PlayerHead; p; p = p->next)
    for (Rival* r = p->RivalHead; r; r = r->next) ++rounds;
  state.counters["entrants"] = o.m.PlayerSum;
  state.counters["round_records"] = static_cast<double>(rounds);
  BesideBare(state, best, "bare_read_ms", bestBare);
}
BENCHMARK(BM_LoadGroup2000x11)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Peak memory of a load from a cold page cache against the peak of the bare
// read of the same rows (what SQLite itself needs to hand them out, as the
// sqlite3 shell does). The load's peak counts the program's heap and
// SQLite's; the records it keeps are part of it.
void BM_LoadPeakMemory2000x11(benchmark::State& state) {
  Opened o;
  sqlite3* h = o.db.pConn->Handle();
  BareRead bare(h, o.m.CurGroupID, kRounds + 1);
  double loadPeak = 0, barePeak = 0, kept = 0, heapPeak = 0, sqlPeak = 0;
  for (auto _ : state) {
    o.m.DelePlayrs();
    sqlite3_db_release_memory(h);
    const long long heapStart = heap::live.load(), sqlStart = sqlite3_memory_used();
    heap::peak = heapStart;
    sqlite3_memory_highwater(1);
    o.m.LoadPlayrs();
    heapPeak = static_cast<double>(heap::peak.load() - heapStart);
    sqlPeak = static_cast<double>(sqlite3_memory_highwater(0) - sqlStart);
    kept = static_cast<double>(heap::live.load() - heapStart);
    loadPeak = heapPeak + sqlPeak;

    sqlite3_db_release_memory(h);
    const long long bareStart = sqlite3_memory_used(), bareHeap = heap::live.load();
    heap::peak = bareHeap;
    sqlite3_memory_highwater(1);
    benchmark::DoNotOptimize(bare.Run());
    barePeak = static_cast<double>((heap::peak.load() - bareHeap) + (sqlite3_memory_highwater(0) - bareStart));
  }
  state.counters["load_peak_MiB"] = loadPeak / (1 << 20);
  // Where the load's peak goes: the program's heap (of it, the records the
  // load keeps) and SQLite's own.
  state.counters["load_heap_peak_MiB"] = heapPeak / (1 << 20);
  state.counters["kept_records_MiB"] = kept / (1 << 20);
  state.counters["load_sqlite_peak_MiB"] = sqlPeak / (1 << 20);
  state.counters["bare_read_peak_MiB"] = barePeak / (1 << 20);
  state.counters["x_bare"] = barePeak > 0 ? loadPeak / barePeak : 0;
}
BENCHMARK(BM_LoadPeakMemory2000x11)->Unit(benchmark::kMillisecond)->Iterations(3);

// The bare save: the rows' own values, read beforehand, written back with
// one prepared UPDATE per entrant row and one per current round record, as
// the save does, in one transaction.
struct BareUpdate {
  BareUpdate(sqlite3* db, int group, int round) : db(db) {
    // The columns the save writes, in its order, found from its statement.
    std::string cols;
    {
      sqlite3_stmt* probe = PrepareOrDie(db, "SELECT * FROM achievement WHERE 0");
      for (int c = 0; c < sqlite3_column_count(probe); ++c) {
        const std::string name = sqlite3_column_name(probe, c);
        if (name == "id" || name == "Group" || name == "iType" || name == "photo" || name == "isDel") continue;
        if (name.rfind("jf", 0) == 0 && name.size() > 2 && isdigit(static_cast<unsigned char>(name[2]))) continue;
        names.push_back(name);
      }
      sqlite3_finalize(probe);
    }
    std::string sql = "UPDATE [achievement] SET ", sel = "SELECT ";
    for (size_t i = 0; i < names.size(); ++i) {
      sql += (i ? ",[" : "[") + names[i] + "]=?";
      sel += (i ? ",[" : "[") + names[i] + "]";
    }
    sql += " WHERE [id]=?";
    sel += ",[id] FROM achievement WHERE [Group]=? ORDER BY number";
    sqlite3_stmt* read = PrepareOrDie(db, sel.c_str());
    sqlite3_bind_int(read, 1, group);
    const int n = sqlite3_column_count(read);
    while (sqlite3_step(read) == SQLITE_ROW) {
      rows.emplace_back();
      for (int c = 0; c < n; ++c) rows.back().push_back(Cell(read, c));
    }
    sqlite3_finalize(read);
    update = PrepareOrDie(db, sql.c_str());
    read = PrepareOrDie(db,
                        "SELECT [playid],[Bout],[Seat],[rival],[integral],[order],[result],[warning],[jf],[score],"
                        "[move],[compositor],[id],[playid],[Bout] FROM Rival WHERE Bout=? AND playid IN "
                        "(SELECT id FROM achievement WHERE [Group]=?)");
    sqlite3_bind_int(read, 1, round);
    sqlite3_bind_int(read, 2, group);
    while (sqlite3_step(read) == SQLITE_ROW) {
      rivalRows.emplace_back();
      for (int c = 0; c < 15; ++c) rivalRows.back().push_back(Cell(read, c));
    }
    sqlite3_finalize(read);
    rivalUpdate = PrepareOrDie(db,
                               "UPDATE [Rival] SET [playid]=?,[Bout]=?,[Seat]=?,[rival]=?,[integral]=?,"
                               "[order]=?,[result]=?,[warning]=?,[jf]=?,[score]=?,[move]=?,[compositor]=? "
                               "WHERE([id]=? AND [playid]=? AND [Bout]=?)");
  }
  ~BareUpdate() {
    sqlite3_finalize(update);
    sqlite3_finalize(rivalUpdate);
  }
  struct Value {
    int type;
    long long i;
    double d;
    std::string t;
  };
  static Value Cell(sqlite3_stmt* st, int c) {
    Value v{sqlite3_column_type(st, c), 0, 0.0, {}};
    if (v.type == SQLITE_INTEGER) v.i = sqlite3_column_int64(st, c);
    if (v.type == SQLITE_FLOAT) v.d = sqlite3_column_double(st, c);
    if (v.type == SQLITE_TEXT || v.type == SQLITE_BLOB)
      v.t.assign(static_cast<const char*>(sqlite3_column_blob(st, c)), static_cast<size_t>(sqlite3_column_bytes(st, c)));
    return v;
  }
  static void Put(sqlite3_stmt* st, int i, const Value& v) {
    switch (v.type) {
      case SQLITE_INTEGER: sqlite3_bind_int64(st, i, v.i); break;
      case SQLITE_FLOAT: sqlite3_bind_double(st, i, v.d); break;
      case SQLITE_TEXT: sqlite3_bind_text(st, i, v.t.data(), static_cast<int>(v.t.size()), SQLITE_STATIC); break;
      case SQLITE_BLOB: sqlite3_bind_blob(st, i, v.t.data(), static_cast<int>(v.t.size()), SQLITE_STATIC); break;
      default: sqlite3_bind_null(st, i); break;
    }
  }
  bool Run() {
    bool ok = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    for (auto& row : rows) {
      for (size_t c = 0; c < row.size(); ++c) Put(update, static_cast<int>(c + 1), row[c]);
      ok &= sqlite3_step(update) == SQLITE_DONE;
      sqlite3_reset(update);
    }
    for (auto& row : rivalRows) {
      for (size_t c = 0; c < row.size(); ++c) Put(rivalUpdate, static_cast<int>(c + 1), row[c]);
      ok &= sqlite3_step(rivalUpdate) == SQLITE_DONE;
      sqlite3_reset(rivalUpdate);
    }
    return sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK && ok;
  }
  sqlite3* db;
  std::vector<std::string> names;
  std::vector<std::vector<Value>> rows, rivalRows;
  sqlite3_stmt* update = nullptr;
  sqlite3_stmt* rivalUpdate = nullptr;
};

void BM_SaveAllPlay2000(benchmark::State& state) {
  Opened o;
  // One save first, so that both write rows in the form a save leaves them.
  if (!o.m.SaveAllPlay(0)) std::abort();
  BareUpdate bare(o.db.pConn->Handle(), o.m.CurGroupID, kRounds);
  int ok = 1;
  double best = std::numeric_limits<double>::max(), bestBare = best;
  for (auto _ : state) {
    for (player* p = o.m.PlayerHead; p; p = p->next) p->summation += 0.5f;
    const auto t0 = Clock::now();
    ok &= o.m.SaveAllPlay(0);
    const auto t1 = Clock::now();
    state.PauseTiming();
    const auto b0 = Clock::now();
    ok &= bare.Run();
    const auto b1 = Clock::now();
    best = std::min(best, Ms(t0, t1));
    bestBare = std::min(bestBare, Ms(b0, b1));
    state.ResumeTiming();
  }
  if (!ok) state.SkipWithError("a save failed");
  state.counters["entrants"] = o.m.PlayerSum;
  state.counters["achievement_columns"] = static_cast<double>(bare.names.size());
  state.counters["round_rows"] = static_cast<double>(bare.rivalRows.size());
  BesideBare(state, best, "bare_update_ms", bestBare);
}
BENCHMARK(BM_SaveAllPlay2000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Making round 12 current creates and stores a record for every entrant. Each
// iteration starts from the state before: the new records are dropped from
// memory and from the file outside the timing.
void BM_SetStirplayerNewRound2000(benchmark::State& state) {
  Opened o;
  const int next = kRounds + 1;
  for (auto _ : state) {
    o.m.SetStirplayer(next, false);
    state.PauseTiming();
    for (player* p = o.m.PlayerHead; p; p = p->next) {
      Rival* t = p->RivalTail;
      if (t && t->Bout == next) {
        p->RivalTail = t->prev;
        if (t->prev) t->prev->next = nullptr; else p->RivalHead = nullptr;
        delete t;
      }
      p->CurRival = nullptr;
    }
    o.db.ExecuteSql("DELETE FROM Rival WHERE Bout=?", {next});
    state.ResumeTiming();
  }
  state.counters["entrants"] = o.m.PlayerSum;
}
BENCHMARK(BM_SetStirplayerNewRound2000)->Unit(benchmark::kMillisecond);

}  // namespace
