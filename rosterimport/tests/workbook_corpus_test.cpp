// Every book of the public sample corpus (.xls through the helper process,
// .xlsx and .xlsm in process) read through the program's own reading path
// (Workbook::Open, SelectSheet, CellText) and compared cell for cell with
// the cells two independent readers agree on, by the corpus's equality rules:
// texts exactly, numbers within 1e-9, dates and times within a second,
// TRUE/FALSE and error codes by kind, nothing the oracle lacks.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/json.h"
#include "rosterimport/Workbook.h"

namespace {

using ri::Workbook;
namespace fs = std::filesystem;

// True for text made up only of ASCII whitespace, no-break spaces (C2 A0) and ideographic spaces
// (E3 80 80), and for empty text. ReadAndCompare skips such cells before looking them up, so they
// count neither as extra nor as agreed.
bool Blank(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    if (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n') {
      ++i;
    } else if (s.compare(i, 2, "\xC2\xA0") == 0) {
      i += 2;
    } else if (s.compare(i, 3, "\xE3\x80\x80") == 0) {
      i += 3;
    } else {
      return false;
    }
  }
  return true;
}

std::string Trim(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  // The last-character search cannot fail here, since b has already found a character that is not
  // whitespace.
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// Takes the text only if the whole of it is one number: "12.5" passes, while "12 kg" stops strtod
// early and gives nullopt.
std::optional<double> Number(const std::string& text) {
  const std::string t = Trim(text);
  if (t.empty()) return std::nullopt;
  char* end = nullptr;
  const double v = std::strtod(t.c_str(), &end);
  if (end != t.c_str() + t.size() || std::isnan(v)) return std::nullopt;
  return v;
}

// Days from 1970-01-01 of a civil date; false for a day the calendar lacks.
bool DaysFromCivil(int y, int m, int d, long long& out) {
  static const int kLength[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  if (m < 1 || m > 12 || d < 1 || d > kLength[m - 1] + (m == 2 && leap)) return false;
  // January and February count as months 10 and 11 of the previous year, which puts the leap day
  // at the end of the counted year and keeps the month formula free of it.
  y -= m <= 2;
  // Rounds down for negative years too, so that yoe stays within 0 to 399.
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const long long yoe = y - era * 400;
  const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 146097 is the days in 400 years and 719468 the days from 0000-03-01 to 1970-01-01. For
  // 1970-01-01 itself: era 4, yoe 369, doy 306, doe 135080, so 584388 + 135080 - 719468 = 0.
  out = era * 146097 + doe - 719468;
  return true;
}

// Serials count days, so this is one second plus a little slack for floating-point rounding.
constexpr double kTolerance = 1.0 / 86400 + 1e-9;

// Reads the shown forms of dates and times: "YYYY-MM-DD" with an optional
// "[T ]HH:MM[:SS[.fff]]", or that time alone with up to six hour digits.
class Shown {
 public:
  explicit Shown(const std::string& t) : t_(t) {}
  // Reads the digits only; whether the day exists is left to DaysFromCivil, and whether text
  // follows to the caller.
  bool Date(int& y, int& m, int& d) {
    return Digits(4, 4, y) && Char('-') && Digits(1, 2, m) && Char('-') && Digits(1, 2, d);
  }
  bool Time(int hourDigits, double& seconds) {
    int h, m, s = 0;
    if (!Digits(1, hourDigits, h) || !Char(':') || !Digits(2, 2, m)) return false;
    seconds = h * 3600.0 + m * 60.0;
    // Seconds are optional. Whatever follows the minutes stays unread, so callers check End() as
    // well.
    if (!Char(':')) return true;
    if (!Digits(2, 2, s)) return false;
    seconds += s;
    if (Char('.')) {
      const size_t from = at_;
      while (at_ < t_.size() && std::isdigit(static_cast<unsigned char>(t_[at_]))) ++at_;
      if (at_ == from) return false;
      // Starts one back to take in the point: for ".25" this parses "0.25".
      seconds += std::stod("0" + t_.substr(from - 1, at_ - from + 1));
    }
    return true;
  }
  bool Char(char c) {
    if (at_ < t_.size() && t_[at_] == c) return ++at_, true;
    return false;
  }
  bool End() const { return at_ == t_.size(); }

 private:
  // Takes up to `most` digits and fails below `least`. The position moves on even when it fails,
  // so a failed reading cannot be retried on the same object.
  bool Digits(size_t least, size_t most, int& out) {
    size_t n = 0;
    out = 0;
    while (at_ < t_.size() && n < most && std::isdigit(static_cast<unsigned char>(t_[at_]))) {
      out = out * 10 + (t_[at_++] - '0');
      ++n;
    }
    return n >= least;
  }
  // A reference, so the string must outlive the reader; DateMatches keeps its trimmed text in a
  // local for this.
  const std::string& t_;
  size_t at_ = 0;
};

// A shown date or time against the stored serial and the format's kind.
bool DateMatches(const std::string& text, const Json::Value& o, bool date1904) {
  const double serial = pf::json::Double(o, "serial");
  const std::string kind = pf::json::String(o, "kind", "datetime");
  const std::string t = Trim(text);
  // Two readers over the same text, because a failed Date() may already have consumed the hour
  // digits that Time() needs.
  Shown date(t), time(t);
  int y, mo, d;
  double secs = 0;
  if (date.Date(y, mo, d)) {
    const bool withTime = !date.End();
    if (withTime && (!(date.Char('T') || date.Char(' ')) || !date.Time(2, secs) || !date.End())) return false;
    std::vector<long long> days;
    // Handled before DaysFromCivil, which would refuse 1900-02-29 and also the day 0 below.
    if (!date1904 && y == 1900 && mo == 2 && d == 29) {
      days = {60};  // the day the 1900 system counts and the calendar lacks
    } else if (!date1904 && y == 1900 && mo == 1 && d == 0) {
      days = {0};
    } else {
      long long n;
      if (!DaysFromCivil(y, mo, d, n)) return false;
      long long epoch;
      // Day 0 is 1904-01-01 or 1899-12-30. With the latter 1900-03-01 comes out as 61, and
      // 1900-01-01 as 2, for which 1 is accepted too.
      DaysFromCivil(date1904 ? 1904 : 1899, date1904 ? 1 : 12, date1904 ? 1 : 30, epoch);
      n -= epoch;
      days = {n};
      // Before 1900-03-01 the 1900 system counts one day less than a
      // calendar from 1899-12-30: either count is right.
      if (!date1904 && n < 61) days.push_back(n - 1);
    }
    if (withTime) {
      return std::any_of(days.begin(), days.end(),
                         [&](long long x) { return std::abs(double(x) + secs / 86400 - serial) <= kTolerance; });
    }
    // Half a second is added before rounding down, so a serial a hair under midnight, such as
    // 44999.999999, belongs to day 45000.
    const double day = std::floor(serial + 0.5 / 86400);
    if (std::find(days.begin(), days.end(), static_cast<long long>(day)) == days.end()) return false;
    // A date shown without a time may drop the time of day only if the format is a pure date;
    // otherwise the serial must lie at midnight.
    return kind == "date" || std::abs(serial - day) <= kTolerance;
  }
  if (time.Time(6, secs) && time.End() && serial >= 0) {
    const double x = secs / 86400;
    // Durations keep their whole days: "30:00:00" is 1.25, not 0.25.
    if (kind == "duration" || serial < 1) return std::abs(x - serial) <= kTolerance;
    if (kind == "time") {
      const double frac = serial - std::floor(serial);
      // Compares around midnight: "00:00:00" against a fraction of 0.999995 differs by 0.000005
      // once the day is wrapped.
      return std::min({std::abs(x - frac), std::abs(x - frac + 1), std::abs(x - frac - 1)}) <= kTolerance;
    }
  }
  return false;
}

// The oracle's "t" picks the rule; an unknown type never matches. Text is compared untrimmed, the
// other kinds after trimming.
bool CellMatches(const std::string& got, const Json::Value& o, bool date1904) {
  const std::string t = pf::json::String(o, "t");
  const Json::Value& v = pf::json::Member(o, "v");
  if (t == "text") return got == pf::json::AsString(v);
  if (t == "number") {
    const auto f = Number(got);
    const double want = pf::json::AsDouble(v);
    // The tolerance is relative, so 1000000 may be off by 0.001 while 0 matches only 0. The
    // equality test comes first because the difference of two equal infinities is NaN.
    return f && (*f == want || std::abs(*f - want) <= 1e-9 * std::max(std::abs(*f), std::abs(want)));
  }
  if (t == "bool") {
    std::string u = Trim(got);
    std::transform(u.begin(), u.end(), u.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    const bool want = v.isBool() && v.asBool();
    return ((u == "TRUE" || u == "1") && want) || ((u == "FALSE" || u == "0") && !want);
  }
  if (t == "error") {
    std::string a = Trim(got), b = pf::json::AsString(v);
    for (std::string* s : {&a, &b})
      std::transform(s->begin(), s->end(), s->begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return a == b;
  }
  if (t == "date") return DateMatches(got, o, date1904);
  return false;
}

// A book counts as equal exactly when `problems` is empty, so every mismatch has to leave an entry
// there.
struct Outcome {
  std::string book;
  size_t cells = 0, agreed = 0;
  std::vector<std::string> problems;  // the first few, for the report
};

std::string Where(int s, int r, int c) {
  std::string letters;
  // Column letters have no zero digit, hence the n - 1: column 27 gives n = 28, then B, then A, so
  // "AB".
  for (int n = c + 1; n > 0; n = (n - 1) / 26) letters.insert(letters.begin(), char('A' + (n - 1) % 26));
  return "sheet " + std::to_string(s) + " " + letters + std::to_string(r + 1);
}

Outcome ReadAndCompare(const fs::path& book) {
  Outcome out;
  out.book = book.filename().string();
  auto problem = [&](std::string text) {
    if (out.problems.size() < 5) out.problems.push_back(std::move(text));
  };
  // The oracle lies beside the book: its first line holds the sheet names and the date system,
  // each later line one cell.
  std::ifstream oracle(book.string() + ".cells.jsonl");
  std::string line;
  Json::Value head;
  if (!std::getline(oracle, line) || !pf::json::Parse(line, head)) {
    problem("no oracle");
    return out;
  }
  std::map<std::tuple<int, int, int>, Json::Value> want;
  while (std::getline(oracle, line)) {
    Json::Value o;
    if (line.empty() || !pf::json::Parse(line, o)) continue;
    // Keys are zero-based, whereas CellText counts rows and columns from 1; the lookup below
    // subtracts 1.
    want[{pf::json::Int(o, "s"), pf::json::Int(o, "r"), pf::json::Int(o, "c")}] = o;
  }
  out.cells = want.size();
  const bool date1904 = pf::json::Bool(head, "date1904");
  std::string error;
  const auto wb = Workbook::Open(book.string(), error);
  if (!wb) {
    problem("refused: " + error);
    return out;
  }
  std::vector<std::string> sheets;
  for (const Json::Value& s : pf::json::ArrayMember(head, "sheets")) sheets.push_back(pf::json::AsString(s));
  if (wb->SheetNames() != sheets) problem("sheet names differ");
  for (int s = 0; s < int(wb->SheetNames().size()); ++s) {
    if (!wb->SelectSheet(s, error)) {
      problem("sheet " + std::to_string(s) + " refused: " + error);
      continue;
    }
    for (int r = 1; r <= wb->RowCount(); ++r)
      for (int c = 1; c <= wb->ColumnCount(); ++c) {
        const std::string got = wb->CellText(r, c);
        if (Blank(got)) continue;
        const auto it = want.find({s, r - 1, c - 1});
        if (it == want.end()) {
          problem("extra " + Where(s, r - 1, c - 1) + ": " + got);
          continue;
        }
        if (CellMatches(got, it->second, date1904))
          ++out.agreed;
        else
          problem("differs " + Where(s, r - 1, c - 1) + ": " + pf::json::String(it->second, "t") + " " +
                  pf::json::AsString(pf::json::Member(it->second, "v")) + ", read " + got);
      }
  }
  // Cells never read show up only in the counts. This is added when nothing else was reported,
  // since any other problem already fails the book.
  if (out.agreed < out.cells && out.problems.empty())
    problem(std::to_string(out.cells - out.agreed) + " cells missing");
  return out;
}

// Reads every book of the corpus with one of the extensions, a few at a time
// (an .xls book costs a helper process), and fails for each book that is not
// read equal to its cells.
void ReadEveryBook(const std::vector<std::string>& extensions) {
  const fs::path books = fs::path(RI_WORKBOOKS) / "books";
  if (!fs::is_directory(books)) GTEST_SKIP() << "no workbook corpus at " << books;
  std::vector<fs::path> found;
  for (const auto& e : fs::directory_iterator(books))
    if (std::find(extensions.begin(), extensions.end(), e.path().extension().string()) != extensions.end())
      found.push_back(e.path());
  std::sort(found.begin(), found.end());
  ASSERT_FALSE(found.empty());

  // Sized before the threads start, so each worker writes to its own element and no lock is
  // needed.
  std::vector<Outcome> outcomes(found.size());
  std::atomic<size_t> next{0};
  std::vector<std::thread> workers;
  for (unsigned w = 0; w < 4; ++w)
    workers.emplace_back([&] {
      // The atomic increment hands each index to one worker only; a worker stops once the indexes
      // run out.
      for (size_t i; (i = next++) < found.size();) outcomes[i] = ReadAndCompare(found[i]);
    });
  // The workers use these locals by reference, and the outcomes are complete only after the join.
  // Failures are raised afterwards, on the calling thread.
  for (auto& t : workers) t.join();

  struct Tally {
    size_t books = 0, booksEqual = 0, cells = 0, agreed = 0;
  };
  std::map<std::string, Tally> byFormat;
  for (size_t i = 0; i < found.size(); ++i) {
    const Outcome& o = outcomes[i];
    Tally& t = byFormat[found[i].extension().string()];
    ++t.books;
    t.cells += o.cells;
    t.agreed += o.agreed;
    if (o.problems.empty()) {
      ++t.booksEqual;
      continue;
    }
    std::string shown;
    for (const std::string& p : o.problems) shown += "\n  " + p;
    // Not fatal, so the remaining books are still reported and the tallies printed.
    ADD_FAILURE() << o.book << shown;
  }
  for (const auto& [format, t] : byFormat)
    std::printf("%s corpus: %zu of %zu books equal, %zu of %zu cells equal\n", format.c_str(), t.booksEqual,
                t.books, t.agreed, t.cells);
}

}  // namespace

TEST(WorkbookCorpus, EveryXlsBookReadsEqualToItsCells) { ReadEveryBook({".xls"}); }

// One run covers both extensions, but the tally is keyed by extension and prints a line for each
// one found.
TEST(WorkbookCorpus, EveryXlsxBookReadsEqualToItsCells) { ReadEveryBook({".xlsx", ".xlsm"}); }
