#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "platform/parallel.h"

namespace {

// Every item of [0, n) is visited once, by the part that owns it, whichever
// thread runs the part; the call returns only when all are done.
std::vector<int> Visits(std::size_t n, std::size_t parts) {
  std::vector<int> seen(n, 0);
  std::vector<int> partOf(n, -1);
  pf::InParts(n, parts, [&](std::size_t part, std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      ++seen[i];
      partOf[i] = int(part);
    }
  });
  for (std::size_t i = 1; i < n; ++i) EXPECT_LE(partOf[i - 1], partOf[i]) << "parts are runs in order";
  return seen;
}

TEST(InParts, EveryItemOnceInEveryCut) {
  struct Case {
    std::size_t n, parts;
  } cases[] = {{0, 1}, {1, 1}, {10, 3}, {7, 8}, {1000, 8}, {100003, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.n) + " in " + std::to_string(c.parts));
    EXPECT_EQ(Visits(c.n, c.parts), std::vector<int>(c.n, 1));
  }
}

TEST(InParts, PartCountFollowsTheSizeAndTheLimit) {
  EXPECT_EQ(pf::PartCount(0, 250), 1u);
  EXPECT_EQ(pf::PartCount(499, 250), 1u);
  const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  EXPECT_EQ(pf::PartCount(500, 250), std::min<std::size_t>(2, std::min<std::size_t>(cores, 8)));
  EXPECT_EQ(pf::PartCount(1000000, 250), std::min<std::size_t>(cores, 8));
  pf::SetMaxParts(1);
  EXPECT_EQ(pf::PartCount(1000000, 250), 1u);
  pf::SetMaxParts(0);
}

// A call inside a part, and calls from two threads at once, each finish
// whole (the second runs on its own thread while the first has the workers).
TEST(InParts, NestedAndSideBySideCallsFinish) {
  std::atomic<int> inner{0};
  pf::InParts(8, 4, [&](std::size_t, std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i)
      pf::InParts(10, 5, [&](std::size_t, std::size_t b, std::size_t e) { inner += int(e - b); });
  });
  EXPECT_EQ(inner.load(), 80);

  std::vector<std::thread> callers;
  std::atomic<int> wrong{0};
  for (int t = 0; t < 4; ++t)
    callers.emplace_back([&] {
      for (int k = 0; k < 50; ++k)
        if (Visits(5000, 8) != std::vector<int>(5000, 1)) ++wrong;
    });
  for (std::thread& t : callers) t.join();
  EXPECT_EQ(wrong.load(), 0);
}

// A thread that says so runs every part of its calls itself, and only
// while it says so; the workers meanwhile serve a call from another thread.
TEST(InParts, AThreadOnItsOwnRunsItsPartsItself) {
  // Whether all the parts of a call ran at once: each waits (a while at
  // most) for the others to start.
  auto together = [](std::size_t parts) {
    std::atomic<std::size_t> started{0};
    std::atomic<bool> all{true};
    pf::InParts(parts, parts, [&](std::size_t, std::size_t, std::size_t) {
      ++started;
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (started.load() < parts && std::chrono::steady_clock::now() < until) std::this_thread::yield();
      if (started.load() < parts) all = false;
    });
    return all.load();
  };
  const auto here = std::this_thread::get_id();
  std::vector<std::thread::id> alone(4);
  bool otherTogether = false;
  {
    pf::OnThisThread mine;
    // The workers are free, and still not used.
    pf::InParts(400, 4, [&](std::size_t part, std::size_t, std::size_t) {
      alone[part] = std::this_thread::get_id();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    });
    std::thread beside([&] { otherTogether = together(3); });
    beside.join();
  }
  EXPECT_EQ(alone, std::vector<std::thread::id>(4, here));
  EXPECT_TRUE(otherTogether) << "the other thread's call had the workers";
  EXPECT_TRUE(together(3)) << "the workers take this thread's parts again afterwards";
}

// A forked copy has none of the workers: it runs every part itself, also
// when it is made while the parent's workers wait for the next call (a copy
// that woke workers it does not have hung). A copy that hangs is ended by
// its alarm.
TEST(InParts, AForkedCopyRunsEveryPart) {
  for (int copy = 0; copy < 40; ++copy) {
    SCOPED_TRACE(copy);
    EXPECT_EQ(Visits(4000, 8), std::vector<int>(4000, 1));  // the workers exist
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      alarm(10);
      std::vector<int> seen(4000, 0);
      pf::InParts(4000, 8, [&](std::size_t, std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) ++seen[i];
      });
      _exit(seen == std::vector<int>(4000, 1) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the copy hung or crashed";
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
}

}  // namespace

namespace {

// Tasks started alongside run on other threads and are all done when Wait
// returns; a later use wakes the same threads instead of starting new ones.
TEST(Alongside, TasksRunBesideAndAreDoneAtWait) {
  const std::thread::id here = std::this_thread::get_id();
  std::vector<std::thread::id> first(6), second(6);
  for (auto* ids : {&first, &second}) {
    std::atomic<int> done{0};
    // No task ends before all are started: none frees its thread for another.
    std::atomic<bool> go{false};
    pf::Alongside tasks;
    for (std::thread::id& id : *ids)
      ASSERT_TRUE(tasks.Start([&] {
        while (!go) std::this_thread::yield();
        id = std::this_thread::get_id();
        ++done;
      }));
    go = true;
    tasks.Wait();
    EXPECT_EQ(done.load(), 6);
    EXPECT_EQ(std::count(ids->begin(), ids->end(), here), 0);
    std::vector<std::thread::id> distinct = *ids;
    std::sort(distinct.begin(), distinct.end());
    EXPECT_EQ(std::unique(distinct.begin(), distinct.end()), distinct.end()) << "one task a thread";
    // A thread is idle again before its task counts as done.
  }
  std::sort(first.begin(), first.end());
  std::sort(second.begin(), second.end());
  EXPECT_EQ(first, second) << "the threads of the first use serve the second";
  // Going out of scope waits too.
  std::atomic<bool> finished{false};
  {
    pf::Alongside late;
    ASSERT_TRUE(late.Start([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      finished = true;
    }));
  }
  EXPECT_TRUE(finished.load());
  // Ended, the threads are gone; a task after that starts one again.
  auto threads = [] {
    return std::distance(std::filesystem::directory_iterator("/proc/self/task"), std::filesystem::directory_iterator());
  };
  const auto before = threads();
  pf::EndKeptThreads();
  EXPECT_LE(threads(), before - 6);
  std::atomic<bool> ran{false};
  {
    pf::Alongside again;
    ASSERT_TRUE(again.Start([&] { ran = true; }));
  }
  EXPECT_TRUE(ran.load());
}

// A forked copy has none of the kept threads: a task is refused there (the
// caller does it itself) instead of waiting for a thread that is not there.
TEST(Alongside, AForkedCopyIsRefused) {
  {
    pf::Alongside warm;
    ASSERT_TRUE(warm.Start([] {}));
  }
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    alarm(10);
    pf::Alongside tasks;
    const bool started = tasks.Start([] {});
    tasks.Wait();
    _exit(started ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the copy hung or crashed";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
