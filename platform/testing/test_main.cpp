#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/random.h"
#include "converted_text.h"
#include "test_support.h"

namespace fs = std::filesystem;

// Sanitizer settings live in the binary, so a test behaves the same whether
// ctest, a debugger or a shell starts it.
extern "C" {
// intercept_tls_get_addr=0: this compiler's runtime (up to GCC 13) takes some
// thread-local blocks of libraries opened at run time (the speech engine,
// libcurl, Qt's plugins) for an old glibc layout, reads a bogus range from
// them, and the leak checker's tracer then crashes at exit after every test
// has passed.
const char* __asan_default_options() { return "detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0"; }
const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }
// Leaks inside system libraries that tests cannot free (fonts, D-Bus, GLib).
const char* __lsan_default_suppressions() {
  return "leak:libfontconfig\nleak:libdbus\nleak:libglib\nleak:libgobject\n";
}
}

namespace pf::test {
namespace {
std::shared_ptr<ui::ScriptedHandler> g_ui;
std::string g_dataDir;
int g_tempCounter = 0;

// Each test starts with a fresh hook and the same seed, whatever ran before it.
class Env : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    g_ui = std::make_shared<ui::ScriptedHandler>();
    ui::SetHandler(g_ui);
    pf::SeedRandom(12345);
  }
};
}  // namespace

std::shared_ptr<ui::ScriptedHandler> Ui() { return g_ui; }
const std::string& DataDir() { return g_dataDir; }

std::string MakeTempDir(const std::string& hint) {
  fs::path p = fs::path(g_dataDir) / "tmp" / (hint + std::to_string(++g_tempCounter));
  fs::remove_all(p);
  fs::create_directories(p);
  return p.string();
}

bool HaveSoffice() { return std::system("command -v soffice >/dev/null 2>&1") == 0; }

std::string ConvertedPdf(const std::string& document) {
  const std::string dir = MakeTempDir("lo");
  const std::string cmd = "cd '" + dir + "' && HOME='" + dir + "' soffice -env:UserInstallation=file://" + dir +
                          "/profile --headless --convert-to pdf --outdir '" + dir + "' '" + document +
                          "' >/dev/null 2>&1";
  const std::string pdf = dir + "/" + fs::path(document).stem().string() + ".pdf";
  if (std::system(cmd.c_str()) != 0 || !fs::exists(pdf)) return {};
  return pdf;
}

std::string ToolOutput(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    pclose(p);
  }
  return out;
}

std::string ConvertedText(const std::string& document) {
  const std::string pdf = ConvertedPdf(document);
  if (pdf.empty()) return {};
  const std::string out = fs::path(pdf).parent_path().string() + "/out.txt";
  const std::string cmd = "pdftotext -enc UTF-8 '" + pdf + "' '" + out + "'";
  if (std::system(cmd.c_str()) != 0) return {};
  std::ifstream in(out, std::ios::binary);
  std::string packed;
  for (char c; in.get(c);)
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f') packed += c;
  return packed;
}

}  // namespace pf::test

int main(int argc, char** argv) {
  char tmpl[] = "/tmp/tavrix-test-XXXXXX";
  const char* dir = mkdtemp(tmpl);
  if (!dir) return 2;
  pf::test::g_dataDir = dir;
  setenv("TAVRIX_DATA_DIR", dir, 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  pf::test::g_ui = std::make_shared<ui::ScriptedHandler>();
  ui::SetHandler(pf::test::g_ui);
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new pf::test::Env);
  int rc = RUN_ALL_TESTS();
  ui::SetHandler(nullptr);
  pf::test::g_ui.reset();
  std::error_code ec;
  if (!std::getenv("TAVRIX_KEEP_TEST_DIR")) fs::remove_all(dir, ec);
  return rc;
}
