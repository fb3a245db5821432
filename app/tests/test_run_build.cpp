// The run command's build: the program built alone, from a clean build
// folder, by the same script the run command uses. It must build without a
// compiler warning and without any test or benchmark, and what it built must
// run: the program opens a competition the wizard made and prints a sheet,
// and the helper, the plug-in and the data it finds beside itself are there.
#include <dlfcn.h>

#include <QProcess>
#include <filesystem>
#include <fstream>
#include <cctype>

#include "match_day.h"
#include "platform/folders.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

using namespace md;

std::string ProbeValue(const std::string& text, const std::string& key) {
  const size_t p = text.find(key + " ");
  if (p == std::string::npos) return {};
  const size_t e = text.find('\n', p);
  return text.substr(p + key.size() + 1, e - p - key.size() - 1);
}

// Runs a command to its end; its output, both streams joined.
int RunToEnd(const QString& program, const QStringList& args, std::string& output, int timeoutMs,
        const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
  QProcess p;
  p.setProcessEnvironment(env);
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(program, args);
  if (!p.waitForStarted(10000)) return -1;
  p.waitForFinished(timeoutMs);
  output = p.readAll().toStdString();
  if (p.state() != QProcess::NotRunning) {
    p.kill();
    p.waitForFinished(5000);
    return -2;
  }
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -3;
}

// Every regular file under `dir`, by its path relative to it.
std::set<std::string> FilesUnder(const fs::path& dir) {
  std::set<std::string> out;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file()) out.insert(fs::relative(it->path(), dir).string());
  return out;
}

bool IsElf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  char magic[4] = {};
  in.read(magic, 4);
  return in.gcount() == 4 && magic[0] == 0x7f && magic[1] == 'E' && magic[2] == 'L' && magic[3] == 'F';
}

class RunBuildTest : public MatchDayTest {};

TEST_F(RunBuildTest, TheProgramBuiltAloneRunsWithEverythingItNeeds) {
  // The competition, as an organiser makes one.
  NewCompetition("点名表赛");
  Import(Players(12, 3));
  ASSERT_EQ(Dm()->PlayerSum, 12);
  const std::string competition = path;
  frame.reset();
  Settle(20);

  // The run command's build in a folder of its own.
  const fs::path build = fs::path(pf::test::MakeTempDir("run-build")) / "build";
  std::string log;
  QProcessEnvironment buildEnv = QProcessEnvironment::systemEnvironment();
  buildEnv.remove("CMAKE_BUILD_PARALLEL_LEVEL");
  const int built = RunToEnd("bash", {TAVRIX_SOURCE_DIR "/scripts/build-program.sh", QString::fromStdString(build.string())},
                        log, 40 * 60 * 1000, buildEnv);
  ASSERT_EQ(built, 0) << log.substr(log.size() > 20000 ? log.size() - 20000 : 0);
  // Nothing the compiler or the linker warned about.
  std::string lower = log;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const size_t warned = lower.find("warning");
  EXPECT_EQ(warned, std::string::npos) << log.substr(warned > 2000 ? warned - 2000 : 0, 4000);

  // No test and no benchmark: every program built is one the run uses.
  const fs::path bin = build / "bin";
  std::set<std::string> programs;
  for (const auto& f : FilesUnder(bin))
    if (f.find('/') == std::string::npos && IsElf(bin / f) && f.find(".so") == std::string::npos) programs.insert(f);
  // Build tools that make the data beside the program stay in the folder.
  for (const char* tool : {"tavrix_strgen", "datastore_mktemplate", "ballot_skin_tool"}) programs.erase(tool);
  EXPECT_EQ(programs, (std::set<std::string>{"pairvix", "pairvix_reader"}));

  // The data the full build lays beside the program is all there: the
  // tables, templates, skins, help and traditional texts, the file template.
  const fs::path fullBin = fs::path(PAIRVIX_EXE).parent_path();
  std::vector<std::string> missing;
  for (const auto& f : FilesUnder(fullBin)) {
    if (IsElf(fullBin / f)) continue;
    if (!fs::exists(bin / f)) missing.push_back(f);
  }
  EXPECT_TRUE(missing.empty()) << missing.size() << " missing, first " << (missing.empty() ? "" : missing.front());

  // The board plug-in loads by its name and offers its dialog.
  void* plugin = dlopen((bin / "libBoardLink.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(plugin, nullptr) << dlerror();
  EXPECT_NE(dlsym(plugin, "ShowBoardLink"), nullptr);
  dlclose(plugin);

  // The reader helper runs and answers with its reason.
  std::string reply;
  EXPECT_EQ(RunToEnd(QString::fromStdString((bin / "pairvix_reader").string()),
                {"xls", QString::fromStdString((build / "none.xls").string()),
                 QString::fromStdString((build / "none.db").string())},
                reply, 60000),
            1);
  EXPECT_FALSE(reply.empty());

  // The program opens the competition and prints its roll-call sheet.
  const std::string data = pf::test::MakeTempDir("run-data");
  const std::string probe = data + "/probe.txt";
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("TAVRIX_DATA_DIR", QString::fromStdString(data));
  env.insert("TAVRIX_STARTUP_PROBE", QString::fromStdString(probe));
  env.insert("TAVRIX_STARTUP_PRINT", "1");
  std::string said;
  EXPECT_EQ(RunToEnd(QString::fromStdString((bin / "pairvix").string()), {QString::fromStdString(competition)}, said,
                120000, env),
            0)
      << said;
  std::string text;
  ASSERT_TRUE(pf::ReadWholeFile(probe, text)) << said;
  EXPECT_EQ(ProbeValue(text, "title").rfind("点名表赛", 0), 0u) << text;
  const std::string printed = ProbeValue(text, "printed");
  ASSERT_FALSE(printed.empty()) << text << said;
  std::string pdf;
  ASSERT_EQ(RunToEnd("pdftotext", {"-layout", QString::fromStdString(printed), "-"}, pdf, 60000), 0);
  for (int i = 1; i <= 12; ++i) EXPECT_NE(pdf.find("选手" + std::to_string(i)), std::string::npos) << pdf;
}

}  // namespace
