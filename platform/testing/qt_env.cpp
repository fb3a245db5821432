// A test process that shows widgets gets one QApplication (offscreen under
// ctest). Linked into the test binaries that need one, as an object library.
#include <gtest/gtest.h>

#include <QApplication>

#include "platform/qt_translations.h"

namespace {
class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "tavrix_tests";
    static char* argv[] = {name, nullptr};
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
  }

 private:
  QApplication* app_ = nullptr;
  QTranslator* translator_ = nullptr;
};

const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new QtEnvironment);
}  // namespace
