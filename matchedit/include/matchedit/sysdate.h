#pragma once
// The calendar form in which the records keep their dates, and its conversion
// to and from the ISO date texts stored in the competition file.
#include <string>

#include "matchedit/export.h"

struct SYSTEMTIME {
  unsigned short wYear = 0;
  unsigned short wMonth = 0;
  unsigned short wDayOfWeek = 0;
  unsigned short wDay = 0;
  unsigned short wHour = 0;
  unsigned short wMinute = 0;
  unsigned short wSecond = 0;
  unsigned short wMilliseconds = 0;
};

namespace me {

// The current local date and time.
ME_API SYSTEMTIME LocalNow();
// The current local date at midnight.
ME_API SYSTEMTIME LocalToday();
// Reads "YYYY-MM-DD", "YYYY-MM-DD HH:MM[:SS]" or "YYYY-MM-DDTHH:MM:SS" (also
// with '/' separators). False, leaving `out` alone, for anything else.
ME_API bool ParseDateText(const std::string& text, SYSTEMTIME& out);
// "YYYY-MM-DD HH:MM:SS".
ME_API std::string DateTimeText(const SYSTEMTIME& t);
// "YYYY-MM-DD".
ME_API std::string DateText(const SYSTEMTIME& t);
// True when every field is 0 (no date).
ME_API bool IsZeroDate(const SYSTEMTIME& t);

}  // namespace me
