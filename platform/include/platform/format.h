#pragma once
// Number and text formatting that never follows the process locale: every
// number that goes into SQL text, JSON, INI files or outside records goes
// through here (C printf semantics).
#include <cstdarg>
#include <string>
#include <string_view>

#include "platform/export.h"

namespace pf {

// printf into a std::string, in the C locale.
PF_API std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
PF_API std::string VFormat(const char* fmt, va_list ap);

// "%g"
PF_API std::string FormatG(double v);
// "%.Nf"
PF_API std::string FormatFixed(double v, int decimals);

// Reads a number the way atof/atoi do (leading blanks, partial text), always
// with '.' as the decimal point. 0 when nothing can be read.
PF_API double ParseDouble(std::string_view text);
PF_API long long ParseInt(std::string_view text);

}  // namespace pf
