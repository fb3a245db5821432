/*
 * Checks that message boxes take their answers from a script and are recorded, and that UI calls
 * made on a worker thread are carried out on the UI thread. The second test installs an invoker
 * that queues calls, pumps the queue on the test thread until the worker is done, then removes the
 * invoker and compares what was recorded.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <future>
#include <thread>

#include "platform/ui.h"
#include "test_support.h"

TEST(UiHook, ScriptedAnswersInOrder) {
  auto ui = pf::test::Ui();
  ui->SetNextAnswer(IDNO);
  EXPECT_FALSE(ui::AskYesNo("继续?"));
  EXPECT_TRUE(ui::AskYesNo("再次?"));  // script empty: first button
  EXPECT_EQ(ui::MessageBox("完成"), IDOK);
  ASSERT_EQ(ui->Count(), 3u);
  EXPECT_EQ(ui->Messages()[0].text, "继续?");
  EXPECT_EQ(ui->Messages()[0].type & 0xF, unsigned(MB_YESNO));
}

TEST(UiHook, WorkerMessagesRunOnTheUiThread) {
  // A tiny UI loop: the invoker queues calls that the "UI thread" (this test
  // thread) runs, as the program's event loop will.
  std::mutex mu;
  std::condition_variable cv;
  std::deque<std::function<void()>> queue;
  const auto uiThread = std::this_thread::get_id();
  ui::SetUiInvoker(
      [&](std::function<void()> call, bool wait) {
        // Shared with the queued call, since a caller that does not wait leaves this function
        // before the call runs.
        auto done = std::make_shared<std::promise<void>>();
        auto fut = done->get_future();
        {
          std::lock_guard<std::mutex> l(mu);
          queue.push_back([call, done] {
            call();
            done->set_value();
          });
        }
        cv.notify_all();
        if (wait) fut.wait();
      },
      [&] { return std::this_thread::get_id() == uiThread; });

  auto ui = pf::test::Ui();
  ui->SetNextAnswer(IDNO);
  int answer = 0;
  std::atomic<bool> finished{false};
  std::thread worker([&] {
    ui::ProgressBar bar;
    bar.SetRange(0, 10);
    answer = ui::MessageBox("保存失败", "提示", MB_YESNO);
    finished = true;
    cv.notify_all();
  });
  while (!finished) {
    std::unique_lock<std::mutex> l(mu);
    cv.wait_for(l, std::chrono::milliseconds(10), [&] { return !queue.empty() || finished; });
    while (!queue.empty()) {
      auto c = std::move(queue.front());
      queue.pop_front();
      // The call runs without the lock, so that the invoker can take the mutex and queue more
      // calls meanwhile.
      l.unlock();
      c();
      l.lock();
    }
  }
  worker.join();
  // The invoker's lambdas refer to locals of this test and must not outlive them.
  ui::SetUiInvoker(nullptr, nullptr);

  EXPECT_EQ(answer, IDNO);
  ASSERT_EQ(ui->Count(), 1u);
  EXPECT_EQ(ui->Messages()[0].text, "保存失败");
  EXPECT_EQ(ui->Messages()[0].thread, uiThread);
  ASSERT_EQ(ui->ProgressEvents().size(), 1u);
  EXPECT_EQ(ui->ProgressEvents()[0].b, 10);
}
