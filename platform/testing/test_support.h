#pragma once
// Support for every module's tests: the shared test main gives each test
// process its own data folder, a scripted message hook and a fixed seed.
#include <memory>
#include <string>

#include "platform/ui_script.h"

namespace pf::test {

// The scripted hook installed for this process (re-installed before each test).
std::shared_ptr<ui::ScriptedHandler> Ui();
// The temporary data folder of this process (also TAVRIX_DATA_DIR).
const std::string& DataDir();
// A fresh, empty folder inside the data folder for one test.
std::string MakeTempDir(const std::string& hint = "t");

}  // namespace pf::test
