#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/folders.h"
#include "platform/launch.h"
#include "platform/markup.h"
#include "platform/random.h"
#include "platform/secret.h"
#include "platform/strings.h"
#include "test_support.h"

TEST(StringTable, SimplifiedSourceAndGeneratedTraditionalCopy) {
  EXPECT_EQ(pf::LoadStr(272, pf::Lang::Simplified), "个人");
  EXPECT_EQ(pf::LoadStr(272, pf::Lang::Traditional), "個人");
  EXPECT_EQ(pf::LoadStr(236, pf::Lang::Simplified), "\\Tavrix比赛编排");
  EXPECT_EQ(pf::LoadStr(24, pf::Lang::Traditional), "初始化COM,創建ADO連接 失敗");
  EXPECT_EQ(pf::LoadStr(-1), "");
  // Words the conversion alone gets wrong are put right: a table's lines,
  // not a watch's; a system, not a making; a clock, not a cup.
  EXPECT_EQ(pf::LoadStr(64878, pf::Lang::Traditional), "顯示表格線");
  EXPECT_EQ(pf::LoadStr(62472, pf::Lang::Traditional), "-團賽(定臺制)");
  EXPECT_EQ(pf::LoadStr(64620, pf::Lang::Traditional), "棋鐘信息");
  // 才 and 發布 as traditional texts now write them.
  EXPECT_EQ(pf::LoadStr(65226, pf::Lang::Traditional).find("纔"), std::string::npos);
  EXPECT_NE(pf::LoadStr(65226, pf::Lang::Traditional).find("才有效"), std::string::npos);
  EXPECT_EQ(pf::LoadStr(64890, pf::Lang::Traditional), "發布");
  EXPECT_EQ(pf::LoadStr(352, pf::Lang::Traditional).find("發佈"), std::string::npos);
  pf::SetLanguage(pf::Lang::Traditional);
  EXPECT_EQ(pf::LoadStr(141), "女");
  EXPECT_EQ(pf::LoadStr(272), "個人");
  pf::SetLanguage(pf::Lang::Simplified);
}

TEST(Random, FixedSeedRepeats) {
  pf::SeedRandom(7);
  std::vector<int> a, b;
  for (int i = 0; i < 20; ++i) a.push_back(pf::RandomInt(100));
  pf::SeedRandom(7);
  for (int i = 0; i < 20; ++i) b.push_back(pf::RandomInt(100));
  EXPECT_EQ(a, b);
  for (int v : a) EXPECT_TRUE(v >= 0 && v < 100);
  EXPECT_EQ(pf::RandomInt(0), 0);
  int r = pf::RandomRange(3, 3);
  EXPECT_EQ(r, 3);
}

TEST(Secret, RoundTripPlainFallbackAndTamper) {
  std::string stored = pf::ProtectSecret("kvex8888");
  ASSERT_FALSE(stored.empty());
  EXPECT_EQ(stored.find("kvex8888"), std::string::npos);
  EXPECT_EQ(pf::ReadSecretSetting(stored), "kvex8888");
  // A value written by hand is taken as plain text.
  EXPECT_EQ(pf::ReadSecretSetting("123456"), "123456");
  std::string tampered = stored;
  tampered[tampered.size() / 2] = tampered[tampered.size() / 2] == 'A' ? 'B' : 'A';
  std::string out = "untouched";
  EXPECT_FALSE(pf::UnprotectSecret(tampered, out));
  EXPECT_EQ(out, "untouched");
  struct stat st;
  ASSERT_EQ(::stat(pf::JoinPath(GetDocumentsDir(), ".secret.key").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// The updater's launcher: the program runs in a session of its own, without
// arguments; a test hook sees the start instead, and null brings the real
// launcher back.
TEST(Launcher, StartsDetachedWithoutArguments) {
  const std::string dir = pf::test::MakeTempDir("launch");
  const std::string script = dir + "/updater.sh";
  const std::string out = dir + "/out";
  std::ofstream(script) << "#!/bin/sh\necho \"$# $$ $(cut -d' ' -f6 /proc/$$/stat)\" > " << out << ".tmp && mv "
                        << out << ".tmp " << out << "\n";
  ASSERT_EQ(chmod(script.c_str(), 0700), 0);

  std::vector<std::string> seen;
  pf::SetLauncher([&](const std::string& p) {
    seen.push_back(p);
    return true;
  });
  EXPECT_TRUE(pf::StartDetached(script));
  EXPECT_EQ(seen, std::vector<std::string>{script});
  pf::SetLauncher(nullptr);

  ASSERT_TRUE(pf::StartDetached(script));
  std::string line;
  for (int i = 0; i < 500 && line.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(out);
    std::getline(in, line);
  }
  std::istringstream fields(line);
  int args = -1;
  long pid = 0, session = -1;
  fields >> args >> pid >> session;
  EXPECT_EQ(args, 0) << line;
  EXPECT_EQ(session, pid) << line;  // it leads a session of its own
  EXPECT_FALSE(pf::StartDetached(dir + "/missing"));
}

// Names go into web pages, SVG drawings and documents: every character that
// markup reads as syntax comes out as a reference, and nothing else changes.
TEST(Markup, EscapesWhatMarkupReadsAndKeepsTheRest) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"", ""},
      {"张三 & 李四", "张三 &amp; 李四"},
      {"<b>x</b>", "&lt;b&gt;x&lt;/b&gt;"},
      {"a=\"1\" b='2'", "a=&quot;1&quot; b=&#39;2&#39;"},
      {"&amp;", "&amp;amp;"},
  };
  for (const auto& c : cases) EXPECT_EQ(pf::EscapeMarkup(c.in), c.out) << c.in;
}
