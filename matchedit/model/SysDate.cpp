/*
 * Turns the local clock and stored date text into SYSTEMTIME values and prints such values back as
 * text. Printing and parsing share the year-month-day order with dashes, so a printed date of an
 * ordinary four-digit year can be read in again, while an all-zero one prints as 0000-00-00 and is
 * refused by the parser.
 */
#include <cstdio>
#include <ctime>

#include "matchedit/sysdate.h"
#include "platform/format.h"

namespace me {

SYSTEMTIME LocalNow() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  SYSTEMTIME t;
  // std::tm counts years from 1900 and months from 0: 126 and 11 become 2026 and 12.
  t.wYear = static_cast<unsigned short>(tm.tm_year + 1900);
  t.wMonth = static_cast<unsigned short>(tm.tm_mon + 1);
  t.wDayOfWeek = static_cast<unsigned short>(tm.tm_wday);
  t.wDay = static_cast<unsigned short>(tm.tm_mday);
  t.wHour = static_cast<unsigned short>(tm.tm_hour);
  t.wMinute = static_cast<unsigned short>(tm.tm_min);
  t.wSecond = static_cast<unsigned short>(tm.tm_sec);
  return t;
}

SYSTEMTIME LocalToday() {
  SYSTEMTIME t = LocalNow();
  t.wHour = t.wMinute = t.wSecond = t.wMilliseconds = 0;
  return t;
}

// mktime normalises the fields and fills in tm_wday. Noon keeps the date clear of a
// daylight-saving shift around midnight.
static int DayOfWeek(int y, int m, int d) {
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = m - 1;
  tm.tm_mday = d;
  tm.tm_hour = 12;
  std::mktime(&tm);
  return tm.tm_wday;
}

bool ParseDateText(const std::string& text, SYSTEMTIME& out) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  char sep1 = 0, sep2 = 0;
  int n = std::sscanf(text.c_str(), "%4d%c%2d%c%2d", &y, &sep1, &mo, &sep2, &d);
  if (n != 5 || (sep1 != '-' && sep1 != '/') || sep2 != sep1) return false;
  if (y < 1 || mo < 1 || mo > 12 || d < 1 || d > 31) return false;
  // Position 8 is the earliest place a separator can follow a four-digit year: in "2026-1-5 9:30"
  // the blank stands exactly there.
  size_t pos = text.find_first_of(" T", 8);
  if (pos != std::string::npos) {
    int m = std::sscanf(text.c_str() + pos + 1, "%2d:%2d:%2d", &h, &mi, &s);
    // Hour and minute are needed together; missing seconds stay 0.
    if (m < 2) h = mi = s = 0;
    if (h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 60) return false;
  }
  SYSTEMTIME t;
  t.wYear = static_cast<unsigned short>(y);
  t.wMonth = static_cast<unsigned short>(mo);
  t.wDay = static_cast<unsigned short>(d);
  t.wHour = static_cast<unsigned short>(h);
  t.wMinute = static_cast<unsigned short>(mi);
  t.wSecond = static_cast<unsigned short>(s);
  t.wDayOfWeek = static_cast<unsigned short>(DayOfWeek(y, mo, d));
  // Assigned only after the checks, so a refused text leaves the caller's value untouched.
  out = t;
  return true;
}

std::string DateTimeText(const SYSTEMTIME& t) {
  return pf::Format("%04u-%02u-%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour,
                    t.wMinute, t.wSecond);
}

std::string DateText(const SYSTEMTIME& t) {
  return pf::Format("%04u-%02u-%02u", t.wYear, t.wMonth, t.wDay);
}

bool IsZeroDate(const SYSTEMTIME& t) {
  return t.wYear == 0 && t.wMonth == 0 && t.wDay == 0 && t.wHour == 0 && t.wMinute == 0 &&
         t.wSecond == 0 && t.wMilliseconds == 0;
}

}  // namespace me
