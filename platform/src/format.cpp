/*
 * Formats and parses numbers the same way whatever locale is set. The formatting functions all end
 * in VFormat, which puts the calling thread in the C locale until it returns; the parsers use
 * from_chars, which ignores the locale. Parsing reports no errors: unreadable or out-of-range text
 * gives 0.
 */
#include "platform/format.h"

#include <clocale>
#include <charconv>
#include <cstdio>
#include <locale.h>
#include <vector>

namespace pf {
namespace {
// The C locale, switched to for the duration of one call on this thread only.
locale_t cLocale() {
  static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return loc;
}
struct CLocaleScope {
  locale_t old;
  CLocaleScope() : old(uselocale(cLocale())) {}
  ~CLocaleScope() { uselocale(old); }
};
}  // namespace

std::string VFormat(const char* fmt, va_list ap) {
  CLocaleScope scope;
  char small[256];
  va_list ap2;
  // The first vsnprintf uses up the list it gets, so it works on a copy and ap is left for the
  // second.
  va_copy(ap2, ap);
  int n = std::vsnprintf(small, sizeof small, fmt, ap2);
  va_end(ap2);
  if (n < 0) return {};
  // n leaves out the terminator: 255 characters fit here, 256 need the larger buffer.
  if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
  std::vector<char> big(static_cast<size_t>(n) + 1);
  std::vsnprintf(big.data(), big.size(), fmt, ap);
  return std::string(big.data(), static_cast<size_t>(n));
}

std::string Format(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::string s = VFormat(fmt, ap);
  va_end(ap);
  return s;
}

std::string FormatG(double v) { return Format("%g", v); }

std::string FormatFixed(double v, int decimals) { return Format("%.*f", decimals, v); }

static std::string_view skipLead(std::string_view t) {
  size_t i = 0;
  while (i < t.size() && (t[i] == ' ' || t[i] == '\t' || t[i] == '\n' || t[i] == '\r' || t[i] == '\v' || t[i] == '\f')) ++i;
  t.remove_prefix(i);
  // from_chars does not accept a leading plus.
  if (!t.empty() && t[0] == '+') t.remove_prefix(1);
  return t;
}

double ParseDouble(std::string_view text) {
  std::string_view t = skipLead(text);
  double v = 0;
  // Stops at the first character that does not fit: "12.5kg" gives 12.5.
  auto r = std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::general);
  if (r.ec != std::errc()) return 0;
  return v;
}

long long ParseInt(std::string_view text) {
  std::string_view t = skipLead(text);
  long long v = 0;
  auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  if (r.ec != std::errc()) return 0;
  return v;
}

}  // namespace pf
