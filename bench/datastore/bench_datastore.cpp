// Speed of the competition file: opening a 5 MB file and listing its tables,
// bound single-row updates in one transaction, and the LZ77 block codec.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "datastore/CompressLZ77.h"
#include "datastore/DateBise.h"
#include "platform/folders.h"
#include "bench_support.h"

namespace {

// A competition file of about 5 MB: twenty tables, entrants with names and
// results, made once per run.
const std::string& CompetitionFile() {
  // The lambda runs at the first call only; later callers get the path of the same file, with
  // whatever earlier benchmarks changed in it.
  static const std::string path = [] {
    const std::string p = ScratchDir() + "/bench.kvex";
    CDateBise db;
    db.CreateMDB(p);
    db.OpenMDB(p);
    db.BeginTrans();
    for (int t = 0; t < 20; ++t)
      db.ExecuteSql("Create TABLE side" + std::to_string(t) +
                    "([id] AUTOINCREMENT,[name] VARCHAR(50),[n] INTEGER not null default 0,primary key (id))");
    db.ExecuteSql("Create TABLE play([id] AUTOINCREMENT,[Group] INTEGER not null default 0,[name] VARCHAR(50),"
                  "[troop] VARCHAR(50),[number] SMALLINT,[score] SINGLE,[rating] INTEGER,[note] memo,"
                  "primary key (id))");
    const char* surnames[] = {"张", "李", "王", "刘", "陈", "杨", "赵", "黄"};
    long long size = 0;
    // The size is read only after every thousandth insert, so the loop ends on a whole thousand of
    // rows, at the first commit that finds 5 MiB or more.
    for (int i = 0; size < 5 * 1024 * 1024; ++i) {
      // For i = 13 the row is group 1, 杨选手13, 俱乐部13, number 13, score 2.0, rating 1513 and a note
      // for round 5.
      db.ExecuteSql("INSERT INTO play([Group],name,troop,number,score,rating,note) VALUES(?,?,?,?,?,?,?)",
                    {i % 12, std::string(surnames[i % 8]) + "选手" + std::to_string(i),
                     "俱乐部" + std::to_string(i % 40), i % 300, (i % 9) * 0.5, 1500 + i % 700,
                     "第" + std::to_string(i % 9 + 1) + "轮 备注 " + std::to_string(i)});
      if (i % 1000 == 999) {
        db.CommitTrans();
        size = static_cast<long long>(std::filesystem::file_size(p));
        db.BeginTrans();
      }
    }
    // The loop ends right after a new transaction was begun, so this closes an empty one.
    db.CommitTrans();
    return p;
  }();
  return path;
}

void BM_OpenAndListTables(benchmark::State& state) {
  const std::string& p = CompetitionFile();
  for (auto _ : state) {
    CDateBise db;
    if (!db.OpenMDB(p)) state.SkipWithError("open failed");
    benchmark::DoNotOptimize(db.FindFromName("play"));
  }
  // Decimal megabytes: the 5 MiB limit reads as 5.24 here.
  state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(p)) / 1e6;
}
BENCHMARK(BM_OpenAndListTables)->Unit(benchmark::kMillisecond);

void BM_BoundUpdatesInOneTransaction(benchmark::State& state) {
  CDateBise db;
  db.OpenMDB(CompetitionFile());
  int round = 0;
  for (auto _ : state) {
    CDbTransaction tx(db);
    // The round number changes the values each time, so no update rewrites what is already there:
    // id 10 scores 5.0 in round 0 and 5.5 in round 1.
    for (int id = 1; id <= 10000; ++id)
      db.ExecuteSql("UPDATE play SET score=?, troop=? WHERE id=?", {(id + round) * 0.5, "队" + std::to_string(round), id});
    if (!tx.Commit()) state.SkipWithError("commit failed");
    ++round;
  }
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_BoundUpdatesInOneTransaction)->Unit(benchmark::kMillisecond);

// A 64 KiB block of the competition file, as the cloud backup cuts it.
std::vector<unsigned char> Block() {
  std::ifstream in(CompetitionFile(), std::ios::binary);
  // Starts 1 MiB in; the file holds at least 5 MiB, so the full 64 KiB can be read.
  in.seekg(1 << 20);
  std::vector<unsigned char> b(65536);
  in.read(reinterpret_cast<char*>(b.data()), 65536);
  return b;
}

void BM_Lz77Compress(benchmark::State& state) {
  auto block = Block();
  std::vector<unsigned char> out(block.size() + 6);
  CCompressLZ77 c;
  int n = 0;
  for (auto _ : state) benchmark::DoNotOptimize(n = c.Compress(block.data(), 65536, out.data()));
  state.SetBytesProcessed(state.iterations() * 65536);
  // Packed size over original, so lower is better: 16,384 bytes would give 0.25. A result of zero
  // or less counts as not compressed, 1.0.
  state.counters["ratio"] = n > 0 ? n / 65536.0 : 1.0;
}
BENCHMARK(BM_Lz77Compress);

void BM_Lz77Decompress(benchmark::State& state) {
  auto block = Block();
  std::vector<unsigned char> packed(block.size() + 6), back(65536);
  CCompressLZ77 c;
  // Packed once outside the loop, so only decoding is timed.
  const int n = c.Compress(block.data(), 65536, packed.data());
  if (n <= 0) {
    state.SkipWithError("block did not compress");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(c.Decompress(back.data(), 65536, packed.data(), n));
  // Counts the unpacked bytes, not the n packed ones, which makes the rate comparable with that of
  // compression.
  state.SetBytesProcessed(state.iterations() * 65536);
}
BENCHMARK(BM_Lz77Decompress);

}  // namespace
