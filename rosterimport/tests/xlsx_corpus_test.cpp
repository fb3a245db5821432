// Every .xlsx and .xlsm book of the public sample corpus read through the
// import's own path (Workbook::Open, SelectSheet, CellText) and compared cell
// by cell with the cells two independent readers agree on.
#include <gtest/gtest.h>
#include <json/json.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>
#include <tuple>

#include "rosterimport/Workbook.h"

namespace {

namespace fs = std::filesystem;

#ifndef RI_WORKBOOK_CORPUS
#define RI_WORKBOOK_CORPUS ""
#endif

// Books that cannot be read equal yet, each with the reason. Any other book
// that differs fails the test.
const std::map<std::string, std::string>& KnownExceptions() {
  // Keys are file names with their extension, since the test looks a book up by the last part of
  // its path. The value is the reason printed beside its counts.
  static const std::map<std::string, std::string> known = {};
  return known;
}

using Key = std::tuple<int, int, int>;  // sheet, row, column (0-based)

// What the independent readers agree a book holds. Each cell keeps its JSON object whole, because
// CellMatches picks the comparison by "t" and DateMatches also needs "serial" and "kind". The key
// sorts by sheet, then row, then column, which gives failures the same order.
struct Oracle {
  std::vector<std::string> sheets;
  bool date1904 = false;
  std::map<Key, Json::Value> cells;
};

// Reads one JSON object per line. An object with "sheets" supplies the sheet names and the date
// system; any other object is a cell. A second line for the same cell replaces the first. On
// failure `error` is set and `out` may already be partly filled.
bool LoadOracle(const fs::path& path, Oracle& out, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot open " + path.string();
    return false;
  }
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    Json::Value v;
    std::string err;
    if (!reader->parse(line.data(), line.data() + line.size(), &v, &err) || !v.isObject()) {
      error = "bad oracle line in " + path.string() + ": " + err;
      return false;
    }
    if (v.isMember("sheets")) {
      for (const Json::Value& s : v["sheets"]) out.sheets.push_back(s.asString());
      out.date1904 = v.get("date1904", false).asBool();
    } else {
      out.cells[{v["s"].asInt(), v["r"].asInt(), v["c"].asInt()}] = v;
    }
  }
  return true;
}

// Only blanks: space, tab, CR, LF, U+00A0, U+3000.
bool IsBlank(const std::string& s) {
  // Steps by the byte length of each blank in UTF-8: one, two or three. compare() stops at the end
  // of the string, so a sequence cut short there is simply unequal. An empty string counts as
  // blank.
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

// Strips ASCII white space only. The wide blanks that IsBlank knows stay in place, so a number
// followed by U+00A0 is not read as a number.
std::string Trim(const std::string& s) {
  const char* ws = " \t\r\n\v\f";
  const size_t b = s.find_first_not_of(ws);
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

// The whole trimmed text must be a number: "12.5 kg" stops strtod at the blank and gives nothing,
// as do an empty text and NaN.
std::optional<double> Number(const std::string& text) {
  const std::string t = Trim(text);
  if (t.empty()) return std::nullopt;
  char* end = nullptr;
  const double f = std::strtod(t.c_str(), &end);
  if (*end || std::isnan(f)) return std::nullopt;
  return f;
}

// The tolerance is relative to the larger value: around 1000000 a difference of 0.001 passes,
// while 0 against 1e-12 does not.
bool NumberMatches(const std::string& text, double value) {
  const std::optional<double> f = Number(text);
  if (!f) return false;
  return *f == value || std::fabs(*f - value) <= 1e-9 * std::max(std::fabs(*f), std::fabs(value));
}

// Days from 1970-01-01 of a civil date.
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  // January and February count as months of the year before, so a leap day falls at the end of the
  // counted year and needs no special case.
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Days since 1 March. With March as month 0, April gives (153 + 2) / 5 = 31 and May (306 + 2) /
  // 5 = 61, the days that lie before them.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // A 400-year era has 146097 days, and 719468 is the count on 1970-01-01. That date becomes year
  // 1969, era 4, year of era 369, day 306: 584388 + 135080 - 719468 = 0.
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

// The month is checked before it indexes the table. 1900 is no leap year here, so 1900-02-29 is
// refused and DateMatches has to deal with it before calling this.
bool ValidDate(int y, int m, int d) {
  static const int dim[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (y < 1 || m < 1 || m > 12 || d < 1) return false;
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return d <= dim[m - 1] + (m == 2 && leap ? 1 : 0);
}

// The serials a calendar day stands for: two for 1900 days before
// 1900-03-01 (the format's count and one from 1899-12-30).
std::vector<long long> SerialsOf(int y, int m, int d, bool d1904) {
  // 1900-03-01 is 61 days after 1899-12-30 and has one serial. 1900-02-28 gives 60 and 59, and
  // 1900-01-01 gives 2 and 1; a match with either is accepted. In the 1904 system the count starts
  // at 0 on 1904-01-01.
  const long long day = DaysFromCivil(y, static_cast<unsigned>(m), static_cast<unsigned>(d));
  if (d1904) return {day - DaysFromCivil(1904, 1, 1)};
  const long long n = day - DaysFromCivil(1899, 12, 30);
  if (n >= 61) return {n};
  return {n, n - 1};
}

// A little scanner for the date and time forms the rules accept.
struct Scan {
  // A reference, so the scanned text must outlive the scanner. Digits that were taken are not
  // given back when a step fails, so a caller either gives up or starts a new Scan.
  const std::string& t;
  size_t i = 0;
  // Between `least` and `most` digits; -1 when fewer.
  long Digits(size_t least, size_t most) {
    size_t n = 0;
    long v = 0;
    while (i < t.size() && n < most && std::isdigit(static_cast<unsigned char>(t[i]))) {
      v = v * 10 + (t[i++] - '0');
      ++n;
    }
    return n >= least ? v : -1;
  }
  bool Take(char c) {
    if (i < t.size() && t[i] == c) {
      ++i;
      return true;
    }
    return false;
  }
  bool End() const { return i == t.size(); }
  // "H:MM[:SS[.fff]]" with up to `hourDigits` digits of hours.
  std::optional<double> Clock(size_t hourDigits) {
    // Returns seconds: "255:10:10" is 918000 + 600 + 10 = 918610. Text after the clock is left
    // unread, which is why callers check End() themselves.
    const long h = Digits(1, hourDigits);
    if (h < 0 || !Take(':')) return std::nullopt;
    const long m = Digits(2, 2);
    if (m < 0) return std::nullopt;
    double secs = h * 3600.0 + m * 60.0;
    if (Take(':')) {
      const long sec = Digits(2, 2);
      if (sec < 0) return std::nullopt;
      secs += sec;
      if (i < t.size() && t[i] == '.') {
        // The point is kept in the piece handed to stod, so ".5" adds half a second. A point
        // without a digit after it is refused.
        const size_t from = i++;
        if (Digits(1, 99) < 0) return std::nullopt;
        secs += std::stod(t.substr(from, i - from));
      }
    }
    return secs;
  }
};

// Tries the text as year-month-day with an optional clock, then as a clock alone, and compares the
// result with the expected serial. A text that begins as a date never falls through to the clock
// form.
bool DateMatches(const std::string& text, const Json::Value& o, bool d1904) {
  constexpr double kTol = 1.0 / 86400 + 1e-9;
  const double serial = o["serial"].asDouble();
  const std::string kind = o.get("kind", "datetime").asString();
  const std::string t = Trim(text);
  Scan sc{t};
  const long y = sc.Digits(4, 4);
  if (y >= 0 && sc.Take('-')) {
    const long mo = sc.Digits(1, 2);
    const long d = mo >= 0 && sc.Take('-') ? sc.Digits(1, 2) : -1;
    if (d < 0) return false;
    std::optional<double> secs;
    if (!sc.End()) {
      if (!sc.Take('T') && !sc.Take(' ')) return false;
      secs = sc.Clock(2);
      if (!secs || !sc.End()) return false;
    }
    std::vector<long long> days;
    if (y == 1900 && mo == 2 && d == 29 && !d1904) {
      // Serial 60 is the 29 February 1900 that the 1900 system counts though no calendar has it.
      // ValidDate would refuse it, and day 0 of January below as well.
      days = {60};
    } else if (y == 1900 && mo == 1 && d == 0 && !d1904) {
      days = {0};
    } else {
      if (!ValidDate(int(y), int(mo), int(d))) return false;
      days = SerialsOf(int(y), int(mo), int(d), d1904);
    }
    if (secs) {
      for (long long day : days)
        if (std::fabs(static_cast<double>(day) + *secs / 86400.0 - serial) <= kTol) return true;
      return false;
    }
    // Half a second is added before rounding down, so a serial a hair under midnight counts as the
    // next day: 45291.999999 becomes 45292.
    const long long day = static_cast<long long>(std::floor(serial + 0.5 / 86400));
    if (std::find(days.begin(), days.end(), day) == days.end()) return false;
    // A text without a clock suits a plain date whatever its fraction. For other kinds the serial
    // must lie within the tolerance of midnight, so 45292.5 shown as "2024-01-01" fails.
    return kind == "date" || std::fabs(serial - static_cast<double>(day)) <= kTol;
  }
  // Starts over with a fresh scanner, because the search for a year has already used up leading
  // digits: in "18:00:00" it took the "18".
  Scan tc{t};
  const std::optional<double> secs = tc.Clock(6);
  if (secs && tc.End() && serial >= 0) {
    const double x = *secs / 86400.0;
    if (kind == "duration" || serial < 1) return std::fabs(x - serial) <= kTol;
    if (kind == "time") {
      const double frac = serial - std::floor(serial);
      // Only the time of day counts here, measured around midnight: "00:00:00" against a fraction
      // of 0.999999 differs by 0.000001, not by almost a day.
      return std::min({std::fabs(x - frac), std::fabs(x - frac + 1), std::fabs(x - frac - 1)}) <= kTol;
    }
  }
  return false;
}

bool BoolMatches(const std::string& text, bool value) {
  std::string t = Trim(text);
  for (char& c : t) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (t == "TRUE" || t == "1") return value;
  if (t == "FALSE" || t == "0") return !value;
  return false;
}

// Texts must be equal byte for byte, blanks included, while the other kinds are trimmed first. A
// kind not named here matches nothing, so an unexpected oracle entry shows up as a failure.
bool CellMatches(const std::string& got, const Json::Value& o, bool d1904) {
  const std::string t = o["t"].asString();
  const Json::Value& v = o["v"];
  if (t == "text") return got == v.asString();
  if (t == "number") return NumberMatches(got, v.asDouble());
  if (t == "bool") return BoolMatches(got, v.asBool());
  if (t == "date") return DateMatches(got, o, d1904);
  if (t == "error") {
    std::string a = Trim(got), b = v.asString();
    for (char& c : a) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (char& c : b) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return a == b;
  }
  return false;
}

// Rows and columns are turned into sheet notation, but the sheet number stays 0-based. Column 26
// starts as 27: remainder 0 gives "A", then 26 / 26 = 1 gives another "A", so "AA".
std::string Where(const Key& k) {
  std::string col;
  for (int c = std::get<2>(k) + 1; c > 0; c = (c - 1) / 26) col.insert(col.begin(), char('A' + (c - 1) % 26));
  return "sheet " + std::to_string(std::get<0>(k)) + " " + col + std::to_string(std::get<1>(k) + 1);
}

struct BookResult {
  // `failed` also counts differing sheet lists, refused sheets and extra cells, so it need not
  // equal cells minus passed.
  size_t cells = 0, passed = 0;
  std::vector<std::string> failures;  // the first few, for the message
  size_t failed = 0;
  void Fail(std::string what) {
    ++failed;
    if (failures.size() < 8) failures.push_back(std::move(what));
  }
};

BookResult CheckBook(const fs::path& book, const Oracle& oracle) {
  BookResult res;
  res.cells = oracle.cells.size();
  std::string error;
  std::unique_ptr<ri::Workbook> wb = ri::Workbook::Open(book.string(), error);
  if (!wb) {
    res.Fail("refused: " + error);
    res.failed = res.cells;
    return res;
  }
  const std::vector<std::string> names = wb->SheetNames();
  // A differing list is one failure and does not end the check; cells are still compared by sheet
  // position.
  if (names != oracle.sheets) {
    std::string got;
    for (const std::string& n : names) got += "[" + n + "]";
    res.Fail("sheet list differs, read " + std::to_string(names.size()) + ": " + got);
  }
  std::map<Key, std::string> read;
  for (int s = 0; s < static_cast<int>(names.size()); ++s) {
    if (!wb->SelectSheet(s, error)) {
      res.Fail("sheet " + std::to_string(s) + " refused: " + error);
      continue;
    }
    // The workbook counts rows and columns from 1, the oracle from 0. Only texts that are not
    // empty are kept, so what is left in `read` at the end are cells the oracle does not list.
    const int rows = wb->RowCount(), cols = wb->ColumnCount();
    for (int r = 1; r <= rows; ++r)
      for (int c = 1; c <= cols; ++c) {
        std::string text = wb->CellText(r, c);
        if (!text.empty()) read[{s, r - 1, c - 1}] = std::move(text);
      }
  }
  for (const auto& [key, o] : oracle.cells) {
    auto it = read.find(key);
    if (it == read.end() || IsBlank(it->second)) {
      res.Fail("MISSING " + Where(key) + ": expected " + o["v"].asString());
      continue;
    }
    if (CellMatches(it->second, o, oracle.date1904)) {
      ++res.passed;
    } else {
      res.Fail("DIFFERS " + Where(key) + ": " + o["t"].asString() + " expected " +
               (o["v"].isString() ? o["v"].asString() : o["v"].toStyledString()) + ", got \"" + it->second + "\"");
    }
    // Erased whether it matched or not, so that a differing cell is not reported a second time as
    // an extra one.
    read.erase(it);
  }
  for (const auto& [key, text] : read)
    if (!IsBlank(text)) res.Fail("EXTRA " + Where(key) + ": \"" + text + "\"");
  return res;
}

std::vector<fs::path> CorpusBooks() {
  std::vector<fs::path> out;
  const fs::path dir = fs::path(RI_WORKBOOK_CORPUS) / "books";
  std::error_code ec;
  // Without the check for an empty setting, `dir` would be the relative path "books" and could
  // pick up a directory below the working directory.
  if (std::string(RI_WORKBOOK_CORPUS).empty() || !fs::is_directory(dir, ec)) return out;
  for (const fs::directory_entry& e : fs::directory_iterator(dir, ec)) {
    const std::string ext = e.path().extension().string();
    if (ext == ".xlsx" || ext == ".xlsm") out.push_back(e.path());
  }
  // Directory order is unspecified; sorting keeps the report the same from run to run.
  std::sort(out.begin(), out.end());
  return out;
}

TEST(XlsxCorpus, EveryCellAsTheOraclesReadIt) {
  const std::vector<fs::path> books = CorpusBooks();
  if (books.empty()) GTEST_SKIP() << "the workbook corpus is not beside the source tree (" << RI_WORKBOOK_CORPUS << ")";
  struct Tally {
    size_t books = 0, booksEqual = 0, cells = 0, cellsEqual = 0, excepted = 0;
  };
  std::map<std::string, Tally> byFormat;
  for (const fs::path& book : books) {
    const std::string name = book.filename().string();
    Oracle oracle;
    std::string error;
    // The expected cells lie beside the book under its full name plus ".cells.jsonl". A missing or
    // malformed one ends the whole test, whereas a differing book is recorded further down and the
    // loop goes on.
    ASSERT_TRUE(LoadOracle(fs::path(book.string() + ".cells.jsonl"), oracle, error)) << error;
    const BookResult res = CheckBook(book, oracle);
    Tally& t = byFormat[book.extension().string()];
    ++t.books;
    t.cells += res.cells;
    t.cellsEqual += res.passed;
    if (res.failed == 0) ++t.booksEqual;
    const auto known = KnownExceptions().find(name);
    if (known != KnownExceptions().end()) {
      ++t.excepted;
      std::printf("known exception %s (%s): %zu of %zu cells equal\n", name.c_str(), known->second.c_str(),
                  res.passed, res.cells);
      // A known exception has already been counted in the totals; only the failure is left out.
      continue;
    }
    if (res.failed != 0) {
      std::string detail;
      for (const std::string& f : res.failures) detail += "\n  " + f;
      ADD_FAILURE() << name << ": " << res.failed << " failed, " << res.passed << " of " << res.cells
                    << " cells equal" << detail;
    }
  }
  for (const auto& [format, t] : byFormat)
    std::printf("%s: %zu of %zu books equal (%zu known exceptions), %zu of %zu cells equal\n", format.c_str(),
                t.booksEqual, t.books, t.excepted, t.cellsEqual, t.cells);
}

}  // namespace
