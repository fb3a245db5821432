// The read-back thread: what it says, in which order, and how it stops.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "eventsetup/ResultsReadBack.h"
#include "platform/speech.h"
#include "results_support.h"

using restest::Entrants;

namespace {

// Runs the read-back on its own thread against a recording speech engine and checks what was said,
// which rows were moved to and how a stop ends it. A Reading holds what a test shares with that
// thread: the callbacks append rows under the mutex and raise an atomic flag, which WaitFor polls.
// Each test builds rows from entrants, starts the reader, waits, and calls Stop before comparing
// the recorded results.
struct Reading {
  Entrants e;
  fGroup g;
  std::shared_ptr<pf::SpeechLog> log = std::make_shared<pf::SpeechLog>();
  pf::RecordingSpeech speech{log};
  std::mutex mu;
  std::vector<int> moves;
  std::atomic<bool> finished{false};

  // Both callbacks capture this, so the Reading must outlive the reader. The tests declare it
  // first, so it is destroyed last.
  ResultsReadBack::Callbacks Callbacks() {
    ResultsReadBack::Callbacks cb;
    cb.moveTo = [this](int row) {
      std::lock_guard<std::mutex> lock(mu);
      moves.push_back(row);
    };
    cb.finished = [this] { finished = true; };
    return cb;
  }
};

// The condition is tested before the deadline, so one that already holds returns true without
// sleeping.
bool WaitFor(const std::function<bool()>& done, int millis) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(millis);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

TEST(ResultsReadBackThread, ReadsEveryRowThenSaysTheEnd) {
  Reading t;
  t.e.Add(1, "张三", 1, 0, 1, 2);
  t.e.Add(2, "李四", 1, 1, 2, 0);
  t.e.Add(3, "王五", 2, 0);
  ResultsInputRows rows(t.e.head, nullptr, &t.g, 0, nullptr, nullptr);
  rows.AddData();
  ResultsReadBack reader(&t.speech, &rows, 0, t.Callbacks());
  ASSERT_TRUE(reader.Start(0));
  ASSERT_TRUE(WaitFor([&] { return t.finished.load(); }, 5000));
  reader.Stop();
  EXPECT_EQ(t.log->Texts(),
            (std::vector<std::string>{"1台张三,胜李四,", "2台王五,轮空", "播报结束"}));
  // The first two entrants share table 1, so three entrants give rows 0 and 1. The closing message
  // moves to no row.
  EXPECT_EQ(t.moves, (std::vector<int>{0, 1}));
}

TEST(ResultsReadBackThread, ATeamMatchRowIsNeverRead) {
  Reading t;
  t.g.ToopType = 1;
  t.g.iThs = 2;
  Entrants members;
  player* a = t.e.Add(1, "队甲", 3, 0, 0, 0, "队甲");
  player* b = t.e.Add(2, "队乙", 3, 1, 0, 0, "队乙");
  a->iType = b->iType = 1;
  a->AppendMember(members.Add(11, "张一", 1, 0, 1, 2, "队甲"));
  b->AppendMember(members.Add(21, "李一", 1, 1, 2, 0, "队乙"));
  a->AppendMember(members.Add(12, "张二", 2, 1, 3, 1, "队甲"));
  b->AppendMember(members.Add(22, "李二", 2, 0, 3, 1, "队乙"));
  ResultsInputRows rows(t.e.head, nullptr, &t.g, 0, nullptr, nullptr);
  rows.AddData();
  ResultsReadBack reader(&t.speech, &rows, 0, t.Callbacks());
  ASSERT_TRUE(reader.Start(0));
  ASSERT_TRUE(WaitFor([&] { return t.finished.load(); }, 5000));
  reader.Stop();
  EXPECT_EQ(t.log->Texts(),
            (std::vector<std::string>{"3场1台队甲,张一,胜队乙,李一,", "3场2台队甲,张二,平队乙,李二,",
                                      "播报结束"}));
  // Row 0 is the team match. Reading starts there but passes over it, so the first move is to row
  // 1.
  EXPECT_EQ(t.moves, (std::vector<int>{1, 2}));
}

TEST(ResultsReadBackThread, AStopInALongPauseEndsAtOnceWithoutTheEnd) {
  Reading t;
  t.e.Add(1, "张三", 1, 0);
  t.e.Add(2, "李四", 2, 0);
  ResultsInputRows rows(t.e.head, nullptr, &t.g, 0, nullptr, nullptr);
  rows.AddData();
  ResultsReadBack reader(&t.speech, &rows, 60, t.Callbacks());  // 6 s between tables
  ASSERT_TRUE(reader.Start(0));
  // Once the first text is logged, the long pause is all that separates the reader from table 2,
  // so Stop has a wait to interrupt.
  ASSERT_TRUE(WaitFor([&] { return !t.log->Texts().empty(); }, 5000));
  const auto t0 = std::chrono::steady_clock::now();
  reader.Stop();
  // Two seconds is well under the 6 s pause, so a Stop that waited the pause out would fail here.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
  EXPECT_FALSE(reader.Running());
  EXPECT_FALSE(t.finished.load());
  EXPECT_EQ(t.log->Texts(), (std::vector<std::string>{"1台张三,轮空"}));
  EXPECT_GE(t.log->purges.load(), 1);
}

}  // namespace
