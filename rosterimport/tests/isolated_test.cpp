// Outside files read in the helper process: a reader that hangs, eats
// memory or crashes is stopped and named, damaged Jet databases and .xls
// workbooks are refused with their name and reason through the paths the
// import wizard takes, and no helper result is left behind.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QListWidget>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sqlite3.h>
#include <tuple>

#include "datastore/DateBise.h"
#include "eventsetup/SelectionHooks.h"
#include "matchedit/MainDataSever.h"
#include "matchedit/fixture.h"
#include "ri_test_util.h"
#include "rosterimport/IsolatedReader.h"
#include "rosterimport/RosterSource.h"
#include "rosterimport/Wizard.h"
#include "rosterimport/Workbook.h"
#include "jet_writer.h"
#include "wizard_fixture.h"
#include "xls_writer.h"

using namespace ri;

namespace {

// The helper results of this process still in the temporary folder.
int LeftoverResults() {
  int n = 0;
  const std::string mine = "-" + std::to_string(::getpid()) + "-";
  for (const auto& e : std::filesystem::directory_iterator(std::filesystem::temp_directory_path())) {
    const std::string name = e.path().filename().string();
    if ((name.rfind("roster-", 0) == 0 || name.rfind("workbook-", 0) == 0) && name.find(mine) != std::string::npos)
      ++n;
  }
  return n;
}

// A source competition in the old Jet format: one group, three players, one
// of them deleted.
std::vector<ritest::JetTable> JetCompetition(int declaredRows = -1) {
  using ritest::JetColumn;
  ritest::JetTable group{"Group", {{"id", JetColumn::Long}, {"name", JetColumn::Text}}, {{"7", " 甲组 "}}};
  ritest::JetTable players{"achievement",
                           {{"Group", JetColumn::Long},
                            {"number", JetColumn::Long},
                            {"name", JetColumn::Text},
                            {"troop", JetColumn::Text},
                            {"sex", JetColumn::Bool},
                            {"IRating", JetColumn::Long},
                            {"iType", JetColumn::Short},
                            {"isDel", JetColumn::Bool}},
                           {{"7", "2", "李四", "蓝队", "", "1900", "0", ""},
                            {"7", "1", "张三", "红队", "1", "2000", "0", ""},
                            {"7", "3", "已删", "红队", "1", "0", "0", "1"}},
                           declaredRows};
  return {group, players};
}

std::string WriteJetFile(const std::string& dir, const std::string& name,
                         const std::vector<ritest::JetTable>& tables, bool looping = false) {
  const std::string path = pf::JoinPath(dir, name);
  ritest::WriteJet(path, tables, looping);
  return path;
}

// The same competition cut at a page boundary: its entrants' pages are gone.
std::string CutJet(const std::string& dir) {
  const std::string path = WriteJetFile(dir, "截断的赛事.mdb", JetCompetition());
  std::string bytes;
  {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes.substr(0, bytes.size() - 2 * 4096);
  return path;
}

// Helper limits that a looping reader reaches in a few seconds.
struct TightLimits {
  TightLimits() {
    ReaderLimits l;
    l.timeoutMs = 20000;
    l.memoryBytes = 256ull << 20;
    SetDefaultReaderLimits(l);
  }
  ~TightLimits() { SetDefaultReaderLimits(ReaderLimits()); }
};

// An .xls the writer made, cut short as a broken copy would be.
std::string DamagedXls(const std::string& dir) {
  const std::string path = pf::JoinPath(dir, "损坏的名单.xls");
  ritest::WriteXls(path, "报名", {{"姓名", "团队"}, {"张三", "红队"}, {"李四", "蓝队"}});
  std::string bytes;
  {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes.substr(0, 1536);
  return path;
}

}  // namespace

TEST(IsolatedReader, StopsAReaderThatHangsEatsMemoryOrCrashes) {
  ReaderLimits limits;
  limits.timeoutMs = 2000;
  limits.memoryBytes = 300ull << 20;
  const struct {
    const char* mode;
    bool ok;
    const char* said;
  } cases[] = {
      {"hang", false, "2 秒仍未结束"},
      {"eat", false, "可能已损坏"},
      {"crash", false, "可能已损坏"},
      {"say", false, "表 achievement 已损坏"},
      {"noise", false, "表 achievement 的备注已损坏"},
      {"silent", false, "代码 3"},
      {"fine", true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    std::string error;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(RunIsolated(RI_RUNAWAY, {c.mode}, limits, error), c.ok);
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 10);
    EXPECT_NE(error.find(c.said), std::string::npos) << error;
    // The reason alone, not the lines around it.
    if (!c.ok) {
      EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
  }
  std::string error;
  EXPECT_FALSE(RunIsolated("/nonexistent/pairvix_reader", {"jet"}, limits, error));
  EXPECT_NE(error.find("/nonexistent/pairvix_reader"), std::string::npos);
}

TEST(IsolatedReader, JetFilesAreReadWholeOrRefused) {
  TightLimits limits;
  const std::string dir = pf::test::MakeTempDir("jet");
  const int before = LeftoverResults();
  {
    // A sound file: listed as a competition file is.
    RosterSource s;
    ASSERT_TRUE(s.Open(WriteJetFile(dir, "赛事.mdb", JetCompetition()))) << s.LastError();
    const auto groups = s.Groups();
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].name, "甲组");
    const auto list = s.Entrants(groups[0].id);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].name, "张三");
    EXPECT_EQ(list[0].sex, -1);
    EXPECT_FLOAT_EQ(list[0].IRating, 2000.0f);
    EXPECT_EQ(list[1].troop, "蓝队");
  }
  const struct {
    const char* why;
    std::string path;
    const char* reason;
  } cases[] = {
      // The definition counts five players, the pages hold three.
      {"rows lost", WriteJetFile(dir, "少行.mdb", JetCompetition(5)), "只读出 3 行，表定义记有 5 行"},
      {"cut at a page boundary", CutJet(dir), "achievement"},
      // libmdb loops in its catalogue reader, allocating without end.
      {"a looping catalogue", WriteJetFile(dir, "循环.mdb", JetCompetition(), true), "可能已损坏"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const auto start = std::chrono::steady_clock::now();
    RosterSource s;
    EXPECT_FALSE(s.Open(c.path));
    EXPECT_FALSE(s.IsOpen());
    EXPECT_NE(s.LastError().find(c.reason), std::string::npos) << s.LastError();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(25));
  }
  // A refused copy leaves nothing at its target, not even an older file.
  const std::string target = pf::JoinPath(dir, "copy.db");
  std::ofstream(target) << "old";
  std::string error;
  EXPECT_FALSE(CopyJetTablesIsolated(cases[0].path, target, {"Group", "achievement"}, error));
  EXPECT_FALSE(std::filesystem::exists(target));
  EXPECT_EQ(LeftoverResults(), before);
}

TEST(IsolatedReader, XlsIsReadByTheHelperAndADamagedOneRefused) {
  const std::string dir = pf::test::MakeTempDir("xlsiso");
  const std::string good = pf::JoinPath(dir, "名单.xls");
  ritest::WriteXls(good, "报名", {{"姓名", "团队"}, {"张三", "红队"}});
  const int before = LeftoverResults();
  std::string error;
  auto book = Workbook::Open(good, error);
  ASSERT_NE(book, nullptr) << error;
  ASSERT_TRUE(book->SelectSheet(0, error));
  EXPECT_EQ(book->CellText(2, 2), "红队");
  EXPECT_EQ(LeftoverResults(), before);  // the helper's file is read and removed at once

  EXPECT_EQ(Workbook::Open(DamagedXls(dir), error), nullptr);
  EXPECT_NE(error.find("工作簿"), std::string::npos) << error;
  EXPECT_EQ(LeftoverResults(), before);
}

// Damaged .xls books that the binary-workbook library opens without a word:
// each is refused with what does not add up, and nothing is left behind.
TEST(IsolatedReader, XlsWhoseRecordsDoNotAddUpIsRefused) {
  const std::string dir = pf::test::MakeTempDir("xlsbad");
  const std::vector<std::vector<std::string>> rows = {{"姓名", "团队"}, {"张三", "红队"}, {"李四", "蓝队"},
                                                      {"王五", "绿队"}, {"赵六", "紫队"}};
  using Damage = std::function<void(std::string&, size_t)>;
  // The type and length of the record at `at`.
  auto put16 = [](std::string& s, size_t at, uint16_t v) {
    s[at] = char(v & 0xFF);
    s[at + 1] = char(v >> 8);
  };
  auto find = [](const std::string& s, size_t from, uint16_t type) {
    for (size_t at = from; at + 4 <= s.size();) {
      const uint16_t t = uint16_t(uint8_t(s[at]) | uint8_t(s[at + 1]) << 8);
      if (t == type) return at;
      at += 4 + (uint8_t(s[at + 2]) | uint8_t(s[at + 3]) << 8);
    }
    return std::string::npos;
  };
  const struct {
    const char* why;
    int statedRows;
    Damage damage;
    const char* reason;
  } cases[] = {
      // An end record after the second row: the rows after it belong to no
      // sheet, and a reader stops reading the sheet there.
      {"a sheet that ends early", -1,
       [&](std::string& s, size_t sheetAt) {
         size_t cell = sheetAt;
         for (int i = 0; i < 4; ++i) cell = find(s, cell, 0x00FD) + 4 + 10;
         s.insert(cell, std::string("\x0A\x00\x00\x00", 4));
       },
       "不属于任何工作表的记录"},
      {"a sheet that is not where the directory says", -1,
       [&](std::string& s, size_t sheetAt) {
         const size_t dir = find(s, 0, 0x0085);
         put16(s, dir + 4, uint16_t(sheetAt + 4));
       },
       "不在目录所记的位置"},
      {"a shared text that does not exist", -1,
       [&](std::string& s, size_t sheetAt) {
         const size_t cell = find(s, sheetAt, 0x00FD);
         put16(s, cell + 4 + 6, 40);
       },
       "不存在的共享字符串"},
      {"a record running past the stream", -1,
       [&](std::string& s, size_t sheetAt) {
         const size_t last = find(s, sheetAt, 0x000A);
         s.resize(last);
         std::string tail;
         ritest::Record(tail, 0x00FD, std::string(6, '\0'));
         put16(tail, 2, 0x1F00);
         s += tail;
       },
       "残缺"},
      {"a sheet without its end", -1, [&](std::string& s, size_t sheetAt) { s.resize(find(s, sheetAt, 0x000A)); },
       "没有结束"},
  };
  const int before = LeftoverResults();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const std::string path = pf::JoinPath(dir, std::string(c.why) + ".xls");
    ritest::XlsExtras extras;
    extras.statedRows = c.statedRows;
    extras.damage = c.damage;
    ritest::WriteXls(path, "报名", rows, extras);
    std::string error;
    EXPECT_EQ(Workbook::Open(path, error), nullptr);
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
  // The same book whole reads every row, and so does one whose stated size
  // (a hint) leaves out rows it holds.
  for (int stated : {-1, 2}) {
    const std::string whole = pf::JoinPath(dir, "完整.xls");
    ritest::XlsExtras extras;
    extras.statedRows = stated;
    ritest::WriteXls(whole, "报名", rows, extras);
    std::string error;
    auto book = Workbook::Open(whole, error);
    ASSERT_NE(book, nullptr) << error;
    ASSERT_TRUE(book->SelectSheet(0, error));
    EXPECT_EQ(book->RowCount(), 5);
    EXPECT_EQ(book->CellText(5, 2), "紫队");
  }
  EXPECT_EQ(LeftoverResults(), before);
}

// Jet tables read whole: a memo far past the library's 16 KB bind size comes
// through entire, and a table with more rows than its definition counts (a
// damaged file listing entrants twice) is refused as a shorter one is.
TEST(IsolatedReader, JetMemosWholeAndExtraRowsRefused) {
  using ritest::JetColumn;
  const std::string dir = pf::test::MakeTempDir("jetmemo");
  std::string longText;
  for (int i = 0; longText.size() < 60000; ++i) longText += "第" + std::to_string(i) + "条备注;";
  const std::vector<ritest::JetTable> tables = {
      {"notes",
       {{"id", JetColumn::Long}, {"memo", JetColumn::Memo}, {"name", JetColumn::Text}},
       {{"1", longText, "甲"}, {"2", "短备注", "乙"}, {"3", "", "丙"}}}};
  const std::string path = WriteJetFile(dir, "备注.mdb", tables);
  const std::string target = pf::JoinPath(dir, "copy.db");
  std::string error;
  ASSERT_TRUE(CopyJetTablesIsolated(path, target, {"notes"}, error)) << error;
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(target.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT id, memo, name FROM notes ORDER BY id", -1, &st, nullptr), SQLITE_OK);
  std::vector<std::tuple<int, std::string, std::string, bool>> got;
  while (sqlite3_step(st) == SQLITE_ROW) {
    const auto* m = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
    got.emplace_back(sqlite3_column_int(st, 0), m ? m : "", reinterpret_cast<const char*>(sqlite3_column_text(st, 2)),
                     sqlite3_column_type(st, 1) == SQLITE_NULL);
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(std::get<1>(got[0]).size(), longText.size());
  EXPECT_EQ(std::get<1>(got[0]), longText);
  EXPECT_EQ(std::get<2>(got[0]), "甲");
  EXPECT_EQ(std::get<1>(got[1]), "短备注");
  EXPECT_TRUE(std::get<3>(got[2]));

  for (int declared : {2, 4}) {
    SCOPED_TRACE(declared);
    auto damaged = JetCompetition(declared);
    const std::string bad = WriteJetFile(dir, "多行" + std::to_string(declared) + ".mdb", damaged);
    RosterSource s;
    EXPECT_FALSE(s.Open(bad));
    EXPECT_NE(s.LastError().find("表定义记有 " + std::to_string(declared) + " 行"), std::string::npos)
        << s.LastError();
    EXPECT_NE(s.LastError().find(declared < 3 ? "读出了 3 行" : "只读出 3 行"), std::string::npos) << s.LastError();
  }
}

// The wizard as the organiser walks it: the damaged file is named with its
// reason, and the wizard stays where it was.
class IsolatedWizard : public ritest::WizardTest {};

TEST_F(IsolatedWizard, DamagedJetAndXlsAreNamedWithTheirReason) {
  TightLimits limits;
  const std::string dir = pf::test::MakeTempDir("isofiles");
  {
    const std::string jet = WriteJetFile(dir, "循环.mdb", JetCompetition(), true);
    Choose(jet);
    CRosterImport_Sheet s(&dm, path);
    s.show();
    s.findChild<QListWidget*>("sourceList")->setCurrentRow(2);
    pf::test::Ui()->Clear();
    s.next();
    EXPECT_EQ(s.currentId(), CRosterImport_Sheet::Source);
    const std::string shown = pf::test::Ui()->LastText();
    EXPECT_NE(shown.find(jet), std::string::npos) << shown;
    EXPECT_NE(shown.find("可能已损坏"), std::string::npos) << shown;
  }
  {
    const std::string xls = DamagedXls(dir);
    Choose(xls);
    CRosterImport_Sheet s(&dm, path);
    s.show();
    s.findChild<QListWidget*>("sourceList")->setCurrentRow(3);
    pf::test::Ui()->Clear();
    s.next();
    // Told on the source page, where another file can be chosen.
    ASSERT_EQ(s.currentId(), CRosterImport_Sheet::Source);
    const std::string shown = pf::test::Ui()->LastText();
    EXPECT_NE(shown.find(xls), std::string::npos) << shown;
    EXPECT_NE(shown.find("无法读取工作簿"), std::string::npos) << shown;
    EXPECT_FALSE(s.Step4()->isComplete());
  }
}

namespace {

// A table of entrants over three data pages reads whole; a data page copied
// over another page of the same table (the table's row count kept, so that
// the count tells nothing) is refused, wherever it lands.
TEST(IsolatedReader, JetPageCopiedOverAnotherIsRefused) {
  using ritest::JetColumn;
  const std::string dir = pf::test::MakeTempDir("jetpages");
  std::vector<ritest::JetTable> tables = {
      {"achievement",
       {{"number", JetColumn::Long}, {"name", JetColumn::Text}, {"troop", JetColumn::Text}},
       {},
       -1,
       20}};
  for (int i = 1; i <= 60; ++i) tables[0].rows.push_back({std::to_string(i), "选手" + std::to_string(i), "队" + std::to_string(i % 7)});
  const std::string whole = WriteJetFile(dir, "三页.mdb", tables);
  const std::vector<uint32_t> pages = ritest::JetDataPages(tables, 0);
  ASSERT_EQ(pages.size(), 3u);
  {
    const std::string target = pf::JoinPath(dir, "copy.db");
    std::string error;
    ASSERT_TRUE(CopyJetTablesIsolated(whole, target, {"achievement"}, error)) << error;
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(target.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT number, name FROM achievement ORDER BY number", -1, &st, nullptr), SQLITE_OK);
    int n = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
      ++n;
      EXPECT_EQ(sqlite3_column_int(st, 0), n);
      EXPECT_EQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)), "选手" + std::to_string(n));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    EXPECT_EQ(n, 60);
  }
  const std::string bytes = [&] {
    std::ifstream in(whole, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  const size_t page = 4096;
  const std::pair<int, int> copies[] = {{0, 1}, {1, 0}, {2, 0}, {1, 2}};  // from, over
  for (const auto& [from, over] : copies) {
    SCOPED_TRACE(std::to_string(from) + " over " + std::to_string(over));
    std::string damaged = bytes;
    damaged.replace(pages[size_t(over)] * page, page, bytes.substr(pages[size_t(from)] * page, page));
    const std::string path = pf::JoinPath(dir, "复制页.mdb");
    std::ofstream(path, std::ios::binary | std::ios::trunc) << damaged;
    std::string error;
    EXPECT_FALSE(CopyJetTablesIsolated(path, pf::JoinPath(dir, "copy2.db"), {"achievement"}, error));
    EXPECT_NE(error.find("表 achievement 的第 "), std::string::npos) << error;
    EXPECT_NE(error.find("存有相同的行"), std::string::npos) << error;
  }
}

}  // namespace

namespace {

// A competition file in the old Jet format as such files hold one: each
// table's counter is its primary key, the columns rows are looked up by carry
// plain indexes (start numbers and units repeat), and an identity
// number is unique where one is given. Sixty entrants in two groups, on four data pages; an
// entrant deleted and entered again keeps the deleted row on its page.
std::vector<ritest::JetTable> KeyedCompetition() {
  using ritest::JetColumn;
  using ritest::JetIndex;
  ritest::JetTable group{"Group", {{"id", JetColumn::Long, true}, {"name", JetColumn::Text}}, {{"1", "甲组"}, {"2", "乙组"}}};
  group.indexes = {ritest::JetPrimaryKey({0})};
  ritest::JetTable players{"achievement",
                           {{"id", JetColumn::Long, true},
                            {"Group", JetColumn::Long},
                            {"number", JetColumn::Short},
                            {"name", JetColumn::Text},
                            {"troop", JetColumn::Text},
                            {"sex", JetColumn::Bool},
                            {"IDNumber", JetColumn::Text},
                            {"iType", JetColumn::Short},
                            {"isDel", JetColumn::Bool}},
                           {},
                           -1,
                           16};
  for (int i = 0; i < 60; ++i) {
    const int n = i % 30 + 1;
    players.rows.push_back({std::to_string(i + 1), std::to_string(i / 30 + 1), std::to_string(n),
                            "选手" + std::to_string(i + 1), "队" + std::to_string(n % 4), n % 2 ? "1" : "",
                            i % 5 == 0 ? "11010119900101" + std::to_string(1000 + i) : "", "0", ""});
  }
  players.deletedRows = {{"61", "1", "31", "选手1", "队1", "1", "110101199001011000", "0", ""}};
  players.indexes = {ritest::JetPrimaryKey({0}),
                     {"Group", {1}, ritest::kJetRequired},
                     {"number", {2}},
                     {"troop", {4}, ritest::kJetIgnoreNulls},
                     {"IDNumber", {6}, ritest::kJetUnique | ritest::kJetIgnoreNulls}};
  return {group, players};
}

// A copy of `bytes` with the data page `from` written over the page `over`.
std::string PageCopied(const std::string& bytes, uint32_t from, uint32_t over) {
  std::string out = bytes;
  out.replace(size_t(over) * 4096, 4096, bytes.substr(size_t(from) * 4096, 4096));
  return out;
}

// `text`'s first appearance in the page `page` (as the file stores it),
// written as `with`.
void ReplaceOnPage(std::string& bytes, uint32_t page, const std::string& text, const std::string& with) {
  const std::string from = ritest::jetdetail::Ucs2(text), to = ritest::jetdetail::Ucs2(with);
  ASSERT_EQ(from.size(), to.size());
  const size_t at = bytes.find(from, size_t(page) * 4096);
  ASSERT_LT(at, size_t(page + 1) * 4096);
  bytes.replace(at, to.size(), to);
}

}  // namespace

// A table's unique keys as read: a sound file reads whole however its
// indexes are made (keys repeated in a plain index, null keys in a unique
// one, keys that differ only in case or a trailing space, a deleted row's
// key entered again, foreign-key entries, no indexes at all); a key stored
// twice in a primary key, a unique index or a counter, by a copied page or
// written so, refuses the file with the table, the index and the value.
TEST(IsolatedReader, JetUniqueKeysRepeatedAreRefused) {
  using ritest::JetColumn;
  using ritest::JetIndex;
  const std::string dir = pf::test::MakeTempDir("jetkeys");
  using Edit = std::function<void(std::vector<ritest::JetTable>&)>;
  using Damage = std::function<void(std::string&, const std::vector<ritest::JetTable>&)>;
  const struct {
    const char* why;
    Edit edit;
    Damage damage;
    const char* reason;  // nullptr: read whole
  } cases[] = {
      {"as the program keeps a competition", nullptr, nullptr, nullptr},
      {"no indexes",
       [](auto& t) {
         for (auto& table : t) table.indexes.clear();
       },
       nullptr, nullptr},
      // The reader raises the replication-id counter's flag on columns of
      // other kinds (ordinary columns of the older format carry it): only a
      // long integer with its own flag, or a replication id with its own,
      // is a counter.
      {"the replication-id flag on every column, in tables without indexes",
       [](auto& t) {
         for (auto& table : t) {
           table.indexes.clear();
           for (auto& c : table.columns) c.flags = 0x40;
         }
       },
       nullptr, nullptr},
      {"a long integer with the counter's flag whose values repeat",
       [](auto& t) {
         for (auto& table : t) table.indexes.clear();
         t[1].columns[1].counter = true;
       },
       nullptr, "表 achievement 的第 1 行与第 2 行在自动编号字段 Group 中同为 1"},
      {"a unique start number within each group",
       [](auto& t) { t[1].indexes.push_back({"GroupNumber", {1, 2}, ritest::kJetUnique}); }, nullptr, nullptr},
      // The engine's own comparison would take these for one key; only a
      // value stored twice exactly counts as repeated.
      {"names that differ in case or a trailing space",
       [](auto& t) {
         t[1].rows[0][3] = "Li Si";
         t[1].rows[1][3] = "li si";
         t[1].rows[20][3] = "张三";
         t[1].rows[40][3] = "张三 ";
         t[1].indexes.push_back({"name", {3}, ritest::kJetUnique});
       },
       nullptr, nullptr},
      // A relationship adds foreign-key entries: one shares the primary
      // key's data, one (the first entry) has data of its own.
      {"foreign-key entries",
       [](auto& t) {
         auto& x = t[1].indexes;
         x.insert(x.begin(), JetIndex{"GroupAchievement", {1}, 0, JetIndex::Foreign});
         x.push_back({"Reference", {0}, 0, JetIndex::Foreign, 1});
       },
       nullptr, nullptr},
      {"a data page copied over another", nullptr,
       [](std::string& b, const auto& t) {
         const auto pages = ritest::JetDataPages(t, 1);
         b = PageCopied(b, pages[0], pages[2]);
       },
       "存有相同的行"},
      // The copy's bytes no longer equal its source's: the keys still tell.
      {"a data page copied over another, a unit changed since", nullptr,
       [](std::string& b, const auto& t) {
         const auto pages = ritest::JetDataPages(t, 1);
         b = PageCopied(b, pages[0], pages[2]);
         ReplaceOnPage(b, pages[2], "选手9", "选手X");
       },
       "表 achievement 的第 1 行与第 33 行在唯一索引 PrimaryKey(id) 中同为 1"},
      // Without a unique index the counter tells: it never gives one value
      // twice.
      {"a data page copied over another and changed since, in a table without indexes",
       [](auto& t) {
         for (auto& table : t) table.indexes.clear();
       },
       [](std::string& b, const auto& t) {
         const auto pages = ritest::JetDataPages(t, 1);
         b = PageCopied(b, pages[0], pages[2]);
         ReplaceOnPage(b, pages[2], "选手9", "选手X");
       },
       "表 achievement 的第 1 行与第 33 行在自动编号字段 id 中同为 1"},
      {"an entrant's counter written twice",
       [](auto& t) { t[1].rows[44][0] = "7"; }, nullptr,
       "表 achievement 的第 7 行与第 45 行在唯一索引 PrimaryKey(id) 中同为 7"},
      {"a group's counter written twice", [](auto& t) { t[0].rows[1][0] = "1"; }, nullptr,
       "表 Group 的第 1 行与第 2 行在唯一索引 PrimaryKey(id) 中同为 1"},
      {"an identity number written twice", [](auto& t) { t[1].rows[33][6] = t[1].rows[5][6]; }, nullptr,
       "在唯一索引 IDNumber(IDNumber) 中同为 110101199001011005"},
      {"a start number twice in one group",
       [](auto& t) {
         t[1].rows[50][2] = "3";
         t[1].indexes.push_back({"GroupNumber", {1, 2}, ritest::kJetUnique});
       },
       nullptr, "表 achievement 的第 33 行与第 51 行在唯一索引 GroupNumber(Group, number) 中同为 2, 3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    auto tables = KeyedCompetition();
    if (c.edit) c.edit(tables);
    const std::string path = WriteJetFile(dir, "有索引的赛事.mdb", tables);
    if (c.damage) {
      std::string bytes;
      {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
      }
      c.damage(bytes, tables);
      std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }
    RosterSource s;
    if (c.reason) {
      EXPECT_FALSE(s.Open(path));
      EXPECT_NE(s.LastError().find(c.reason), std::string::npos) << s.LastError();
      EXPECT_NE(s.LastError().find("文件已损坏"), std::string::npos) << s.LastError();
      continue;
    }
    ASSERT_TRUE(s.Open(path)) << s.LastError();
    const auto groups = s.Groups();
    ASSERT_EQ(groups.size(), 2u);
    for (const auto& g : groups) {
      // Every entrant of the group as written, in start-number order.
      std::vector<std::tuple<std::string, std::string, std::string>> want, got;
      for (const auto& r : tables[1].rows)
        if (r[1] == std::to_string(g.id)) {
          std::string name = r[3];
          while (!name.empty() && name.back() == ' ') name.pop_back();
          want.emplace_back(name, r[4], r[6]);
        }
      for (const ImportEntry& e : s.Entrants(g.id)) got.emplace_back(e.name, e.troop, e.IDNumber);
      EXPECT_EQ(got, want) << g.name;
    }
  }
}

// Through the wizard: a competition with its keys sound goes on to its
// entrants; one whose counter repeats is named with the table, the index and
// the value, and the wizard stays on the source page.
TEST_F(IsolatedWizard, JetFileWithARepeatedKeyIsNamedWithItsReason) {
  const std::string dir = pf::test::MakeTempDir("isokeys");
  auto tables = KeyedCompetition();
  const std::string sound = WriteJetFile(dir, "有索引的赛事.mdb", tables);
  tables[1].rows[44][0] = "7";
  const std::string bad = WriteJetFile(dir, "编号重复的赛事.mdb", tables);
  for (const std::string& file : {sound, bad}) {
    SCOPED_TRACE(file);
    Choose(file);
    CRosterImport_Sheet s(&dm, path);
    s.show();
    s.findChild<QListWidget*>("sourceList")->setCurrentRow(2);
    pf::test::Ui()->Clear();
    s.next();
    if (file == sound) {
      EXPECT_EQ(s.currentId(), CRosterImport_Sheet::Entrants) << pf::test::Ui()->LastText();
      continue;
    }
    EXPECT_EQ(s.currentId(), CRosterImport_Sheet::Source);
    const std::string shown = pf::test::Ui()->LastText();
    EXPECT_NE(shown.find(bad), std::string::npos) << shown;
    EXPECT_NE(shown.find("表 achievement 的第 7 行与第 45 行在唯一索引 PrimaryKey(id) 中同为 7"), std::string::npos)
        << shown;
  }
}

// Sound competition files in both Jet formats read whole, whatever flags
// their ordinary columns carry (the reader raises the replication-id flag on
// those of the older format): group and entrant columns repeat values, the
// counters do not. A long-integer counter written twice is refused in both.
TEST(IsolatedReader, JetFilesOfBothFormatsReadWhole) {
  const std::string dir = pf::test::MakeTempDir("jetformats");
  for (const bool jet3 : {false, true}) {
    SCOPED_TRACE(jet3 ? "Jet 3" : "Jet 4");
    auto tables = KeyedCompetition();
    for (auto& t : tables) {
      t.indexes.clear();
      for (auto& c : t.columns)
        if (!c.counter) c.flags = 0x40;
    }
    // The older format keeps its texts in one byte a letter: Latin ones here.
    tables[0].rows = {{"1", "Group A"}, {"2", "Group B"}};
    for (auto& r : tables[1].rows) {
      r[3] = "Player " + r[0];
      r[4] = "Team " + std::to_string(std::stoi(r[2]) % 4);
    }
    tables[1].deletedRows.clear();
    ritest::JetFormat format;
    format.jet3 = jet3;
    const std::string path = pf::JoinPath(dir, jet3 ? "old97.mdb" : "old2000.mdb");
    ritest::WriteJet(path, tables, false, format);
    RosterSource s;
    ASSERT_TRUE(s.Open(path)) << s.LastError();
    const auto groups = s.Groups();
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].name + "," + groups[1].name, "Group A,Group B");
    for (const auto& g : groups) {
      std::vector<std::tuple<std::string, std::string, std::string>> want, got;
      for (const auto& r : tables[1].rows)
        if (r[1] == std::to_string(g.id)) want.emplace_back(r[3], r[4], r[6]);
      for (const ImportEntry& e : s.Entrants(g.id)) got.emplace_back(e.name, e.troop, e.IDNumber);
      EXPECT_EQ(got, want) << g.name;
    }
    tables[1].rows[44][0] = "7";
    const std::string twice = pf::JoinPath(dir, jet3 ? "twice97.mdb" : "twice2000.mdb");
    ritest::WriteJet(twice, tables, false, format);
    RosterSource t;
    EXPECT_FALSE(t.Open(twice));
    EXPECT_NE(t.LastError().find("表 achievement 的第 7 行与第 45 行在自动编号字段 id 中同为 7"), std::string::npos)
        << t.LastError();
  }
}
