#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <vector>

#include "platform/folders.h"
#include "platform/profile.h"
#include "platform/textcodec.h"
#include "test_support.h"

namespace {
std::string tempIni(const std::string& name, const std::string& content) {
  std::string p = pf::JoinPath(pf::test::MakeTempDir("ini"), name);
  EXPECT_TRUE(pf::WriteFileAtomic(p, content));
  return p;
}
}  // namespace

TEST(Profile, CaseInsensitiveSectionsAndKeys) {
  std::string f = tempIni("a.ini", "[SysParameter]\nLock=1\nName = 象棋赛 \n");
  EXPECT_EQ(GetPrivateProfileInt("sysparameter", "LOCK", 7, f), 1);
  EXPECT_EQ(GetPrivateProfileString("SYSPARAMETER", "name", "", f), "象棋赛");
  EXPECT_EQ(GetPrivateProfileString("SysParameter", "Missing", "def", f), "def");
  EXPECT_EQ(GetPrivateProfileInt("Nope", "Lock", -3, f), -3);
  // Writing an existing key in another case replaces it.
  ASSERT_TRUE(WritePrivateProfileString("SYSPARAMETER", "lock", "0", f));
  EXPECT_EQ(GetPrivateProfileInt("SysParameter", "Lock", 7, f), 0);
  EXPECT_EQ(GetPrivateProfileSection("SysParameter", f).size(), 2u);
}

// Sections are found by name however many there are: the first of equal
// names answers, and removing or adding sections keeps every lookup right.
TEST(Profile, SectionLookupFollowsEveryChange) {
  pf::ProfileFile ini;
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "[Item" + std::to_string(i) + "]\nname=n" + std::to_string(i) + "\n";
  text += "[item5]\nname=second\n";
  ini.Parse(text);
  for (int i = 0; i < 2000; i += 97) EXPECT_EQ(ini.Get("ITEM" + std::to_string(i), "name"), "n" + std::to_string(i));
  EXPECT_EQ(ini.Get("Item5", "name"), "n5");
  ini.RemoveSection("Item3");
  EXPECT_FALSE(ini.HasSection("item3"));
  EXPECT_EQ(ini.Get("Item4", "name"), "n4");
  EXPECT_EQ(ini.Get("Item1999", "name"), "n1999");
  ini.RemoveSection("ITEM5");  // both sections of that name go
  EXPECT_FALSE(ini.HasSection("Item5"));
  ini.Set("Item3", "name", "back");
  ini.Set("Item4", "name", "changed");
  EXPECT_EQ(ini.Get("item3", "name"), "back");
  EXPECT_EQ(ini.Get("item4", "name"), "changed");
  EXPECT_EQ(ini.SectionNames().back(), "Item3");
  // A file that cannot be read leaves an empty profile, not a stale lookup.
  EXPECT_FALSE(ini.Load("/nonexistent/dir/x.ini"));
  EXPECT_FALSE(ini.HasSection("Item4"));
  EXPECT_EQ(ini.Get("Item4", "name", "none"), "none");
}

// Keys are found through each section's index: the first of equal keys
// answers, and writes, removals and reloads keep every lookup right.
TEST(Profile, KeyLookupFollowsEveryChange) {
  pf::ProfileFile ini;
  std::string text = "[T]\n";
  for (int i = 0; i < 5000; ++i) text += "Key" + std::to_string(i) + "=v" + std::to_string(i) + "\n";
  text += "KEY7=second\n\n; trailing comment\n\n[Other]\nkey7=other\n";
  ini.Parse(text);
  for (int i = 0; i < 5000; i += 71) {
    const std::string n = std::to_string(i);
    EXPECT_EQ(ini.Get("t", std::string("kEY").append(n)), std::string("v").append(n));
  }
  EXPECT_EQ(ini.Get("T", "key7"), "v7");
  EXPECT_EQ(ini.Get("other", "KEY7"), "other");
  EXPECT_FALSE(ini.HasKey("T", ""));
  EXPECT_FALSE(ini.HasKey("T", "Key5000"));
  ini.RemoveKey("T", "key7");  // both lines of that key go
  EXPECT_FALSE(ini.HasKey("T", "Key7"));
  EXPECT_EQ(ini.Get("T", "Key8"), "v8");
  EXPECT_EQ(ini.Get("T", "Key4999"), "v4999");
  ini.Set("T", "New", "1");
  ini.Set("t", "key8", "changed");
  ini.Set("T", "Key7", "back");
  EXPECT_EQ(ini.Get("T", "new"), "1");
  EXPECT_EQ(ini.Get("T", "KEY8"), "changed");
  EXPECT_EQ(ini.Get("T", "key7"), "back");
  EXPECT_EQ(ini.Get("T", "Key9"), "v9");
  ini.RemoveSection("Other");
  EXPECT_EQ(ini.Get("T", "Key4999"), "v4999");
  // What is written reads back the same, comment included.
  pf::ProfileFile again;
  again.Parse(ini.Serialize());
  EXPECT_EQ(again.Serialize(), ini.Serialize());
  EXPECT_EQ(again.Get("T", "new"), "1");
  EXPECT_NE(ini.Serialize().find("Key4999=v4999\n\n; trailing comment\nNew=1\nKey7=back\n\n"), std::string::npos);
}

TEST(Profile, ValuesKeepEveryCharacterAndCut) {
  std::string f = pf::JoinPath(pf::test::MakeTempDir("ini"), "b.ini");
  const std::string v = "0;21;99;a,b,c;\"q\"=x";
  ASSERT_TRUE(WritePrivateProfileString("S", "K", v, f));
  EXPECT_EQ(GetPrivateProfileString("S", "K", "", f), v);
  // A 100-byte buffer keeps 99 bytes; a Chinese character is not split.
  std::string longv(98, 'x');
  longv += "象棋";
  ASSERT_TRUE(WritePrivateProfileString("S", "L", longv, f));
  EXPECT_EQ(GetPrivateProfileString("S", "L", "", f, 100), std::string(98, 'x'));
  EXPECT_EQ(GetPrivateProfileString("S", "L", "", f), longv);
  EXPECT_EQ(GetPrivateProfileInt("S", "K", 5, f), 0);  // no leading digit
}

TEST(Profile, NumberedSectionsStopAtFirstGap) {
  std::string f = tempIni("c.ini", "[ID1]\nname=a\n[ID2]\nname=b\n[ID3]\nname=\n[ID4]\nname=d\n");
  pf::ProfileFile p;
  ASSERT_TRUE(p.Load(f));
  EXPECT_EQ(p.NumberedSections("ID%d", "name"), (std::vector<std::string>{"ID1", "ID2"}));
  std::string g = tempIni("d.ini", "[ID1]\nname=a\n[ID3]\nname=c\n");
  p.Load(g);
  EXPECT_EQ(p.NumberedSections("ID%d", "NAME").size(), 1u);
}

TEST(Profile, ReadsGbkFilesAndWritesUtf8) {
  std::string gbk = ChttpStr::U2G("[一级]\n名称=特级大师\nMark=9\n");
  std::string f = tempIni("gbk.ini", gbk);
  EXPECT_EQ(GetPrivateProfileString("一级", "名称", "", f), "特级大师");
  EXPECT_EQ(GetPrivateProfileInt("一级", "mark", 0, f), 9);
  ASSERT_TRUE(WritePrivateProfileString("一级", "Extra", "是", f));
  std::string bytes;
  ASSERT_TRUE(pf::ReadWholeFile(f, bytes));
  EXPECT_TRUE(pf::IsValidUtf8(bytes));
  EXPECT_EQ(GetPrivateProfileString("一级", "名称", "", f), "特级大师");
  // GBK as Windows writes it: 0x80 is the euro sign, other stray bytes are
  // not characters.
  const std::string euro =
      tempIni("euro.ini", ChttpStr::U2G("[费用]\n报名费=") + "\x80" + ChttpStr::U2G("50\n损坏=") + "\xFF\n");
  EXPECT_EQ(GetPrivateProfileString("费用", "报名费", "", euro), "€50");
  EXPECT_EQ(GetPrivateProfileString("费用", "损坏", "", euro), "\xEF\xBF\xBD");
  EXPECT_EQ(pf::GbkToUtf8("\x80"), "€");
}

TEST(Profile, WriteKeepsCommentsAndFailsCleanly) {
  std::string f = tempIni("e.ini", "; header comment\n[A]\nx=1\n\n[B]\ny=2\n");
  ASSERT_TRUE(WritePrivateProfileString("A", "z", "3", f));
  std::string bytes;
  pf::ReadWholeFile(f, bytes);
  EXPECT_EQ(bytes, "; header comment\n[A]\nx=1\nz=3\n\n[B]\ny=2\n");
  ASSERT_TRUE(DeletePrivateProfileSection("a", f));
  EXPECT_EQ(GetPrivateProfileSectionNames(f), std::vector<std::string>{"B"});
  // A folder that does not exist: the write fails and reports it.
  EXPECT_FALSE(WritePrivateProfileString("A", "x", "1", "/nonexistent-dir/x.ini"));
}

// What a rewrite writes, the next read reads the same: a doubled BOM and
// lines ending in CR CR LF used to change meaning after one save.
TEST(Profile, ARewrittenFileReadsTheSame) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* section;
  } cases[] = {
      {"doubled BOM", "\xEF\xBB\xBF\xEF\xBB\xBF[BOM]\nk=v\n", "BOM"},
      {"CR CR LF", "[S]\r\r\njunk]\r\r\nk=v\r\r\n", "S"},
      {"NUL in a key", std::string("[S]\na\0x=1\na\0y=2\n", 16), "S"},
      {"BOM inside a line", " \xEF\xBB\xBF[BO=\n[S]\nk\n", "S"},
  };
  for (const Case& c : cases) {
    pf::ProfileFile first;
    first.Parse(c.bytes);
    pf::ProfileFile second;
    second.Parse(first.Serialize());
    EXPECT_EQ(second.Serialize(), first.Serialize()) << c.name;
    EXPECT_TRUE(first.HasSection(c.section)) << c.name;
  }
  pf::ProfileFile nul;
  nul.Parse(cases[2].bytes);
  EXPECT_EQ(nul.Get("S", std::string("a\0y", 3)), "2");
  pf::ProfileFile crcr;
  crcr.Parse(cases[1].bytes);
  EXPECT_EQ(crcr.Get("S", "k"), "v");
}

TEST(Folders, SplitAndDataDir) {
  std::vector<std::string> parts{"old"};
  SplitString(parts, ";0;;21;99;", ';');
  EXPECT_EQ(parts, (std::vector<std::string>{"0", "21", "99"}));
  SplitString(parts, "", ',');
  EXPECT_TRUE(parts.empty());
  EXPECT_EQ(GetDocumentsDir(), pf::test::DataDir());
  EXPECT_FALSE(GetProgramDir().empty());
}

// A save killed between writing its temporary file and renaming it leaves
// ".name.XXXXXX" beside the file. The next save (or a start that calls the
// cleaner) removes such leftovers, but not a file a save still writes (it
// holds a lock on it), a file just made, or other names.
TEST(Profile, TemporaryFilesOfKilledSavesAreRemovedAtTheNextSave) {
  const std::string dir = pf::test::MakeTempDir("leftovers");
  const std::string ini = pf::JoinPath(dir, "qorl.ini");
  ASSERT_TRUE(pf::WriteFileAtomic(ini, "[SysParameter]\nLock=0\n"));
  auto make = [&](const std::string& name, bool old) {
    const std::string p = pf::JoinPath(dir, name);
    std::ofstream(p) << "[SysParameter]\nLock=";
    if (old) {
      struct timespec times[2] = {{std::time(nullptr) - 3600, 0}, {std::time(nullptr) - 3600, 0}};
      ::utimensat(AT_FDCWD, p.c_str(), times, 0);
    }
    return p;
  };
  struct Case {
    const char* name;
    bool old;
    bool held;  // a save of another process is still writing it
    bool removed;
  } cases[] = {
      {".qorl.ini.a1B2c3", true, false, true},   {".qorl.ini.ZZZZZZ", true, false, true},
      {".qorl.ini.a1B2c3x", true, false, false}, {".qorl.ini.a1-2c3", true, false, false},
      {".other.ini.a1B2c3", true, false, false}, {"qorl.ini.a1B2c3", true, false, false},
      {".qorl.ini.q9W8e7", false, false, false}, {".qorl.ini.h0LD99", true, true, false},
  };
  for (int way = 0; way < 2; ++way) {
    SCOPED_TRACE(way == 0 ? "save" : "start");
    std::vector<int> locks;
    for (const Case& c : cases) {
      const std::string p = make(c.name, c.old);
      if (c.held) {
        const int fd = ::open(p.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::flock(fd, LOCK_EX), 0);
        locks.push_back(fd);
      }
    }
    if (way == 0) ASSERT_TRUE(WritePrivateProfileString("SysParameter", "Lock", "1", ini));
    else pf::RemoveSaveLeftovers(ini);
    for (const Case& c : cases) EXPECT_EQ(pf::FileExists(pf::JoinPath(dir, c.name)), !c.removed) << c.name;
    for (int fd : locks) ::close(fd);
    EXPECT_EQ(GetPrivateProfileInt("SysParameter", "Lock", -1, ini), 1);
  }
  // The saves themselves leave nothing behind.
  std::set<std::string> known;
  for (const Case& c : cases) known.insert(c.name);
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    const std::string n = e.path().filename().string();
    EXPECT_TRUE(n == "qorl.ini" || known.count(n)) << n;
  }
}
