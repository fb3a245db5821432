// A test process that shows widgets gets one QApplication (offscreen under
// ctest). Linked into the test binaries that need one, as an object library.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/parallel.h"
#include "platform/qt_translations.h"
#include "platform/speech.h"

namespace {

// The names of the threads of this process other than the main one.
std::vector<std::string> OtherThreads() {
  std::vector<std::string> names;
  const std::string main = std::to_string(getpid());
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
    const std::string id = task.path().filename().string();
    if (id == main) continue;
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    names.push_back(id + " " + name);
  }
  return names;
}

class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "tavrix_tests";
    static char* argv[] = {name, nullptr};
    // As the program starts.
    pf::PrepareQtLocale();
    app_ = new QApplication(argc, argv);
    translator_ = pf::InstallQtTranslations(app_);
  }
  void TearDown() override {
    // The catalogue goes before the application object it is installed on.
    if (translator_) QCoreApplication::removeTranslator(translator_);
    delete translator_;
    translator_ = nullptr;
    delete app_;
    app_ = nullptr;
    pf::EndEngineSpeech();
    pf::EndKeptThreads();
    // Qt's pool threads (the painting and the global pools) count as done
    // once their last task has returned, before the threads themselves have
    // ended; the leak check at exit stops every thread of the process and
    // must not meet one that is still tearing itself down. With the speech
    // engine's thread and the kept threads ended, every thread the tests
    // started is over by now: wait until the last has gone.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::vector<std::string> left = OtherThreads();
    while (!left.empty() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      left = OtherThreads();
    }
    std::string list;
    for (const std::string& t : left) list += "\n  " + t;
    EXPECT_TRUE(left.empty()) << "threads still running at the end of the tests:" << list;
  }

 private:
  QApplication* app_ = nullptr;
  QTranslator* translator_ = nullptr;
};

const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new QtEnvironment);
}  // namespace
