/*
 * Parses JSON into a tree and reads values out of it with fallbacks. Parse measures the nesting of
 * the raw text before the recursive parser sees it, and turns parser exceptions into a false
 * return. Member, Element and ArrayMember return references into the given tree or to shared
 * constants, so lookups can be chained over absent data, but a result must not outlive its tree.
 * The numeric and boolean conversions rest on NumberOf and give def when it finds no number.
 */
#include "platform/json.h"

#include <cmath>
#include <exception>
#include <limits>
#include <memory>

#include "platform/format.h"

namespace pf::json {

// Brackets inside strings do not count: [{"a":"["}] has depth 2. The scan stops as soon as limit
// is passed, so the result is then limit + 1 and not the full depth.
int NestingDepth(std::string_view text, int limit) {
  int depth = 0, deepest = 0;
  bool inString = false, escaped = false;
  for (char c : text) {
    if (inString) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
      continue;
    }
    switch (c) {
      case '"': inString = true; break;
      case '[':
      case '{':
        if (++depth > deepest) {
          deepest = depth;
          if (deepest > limit) return deepest;
        }
        break;
      case ']':
      case '}':
        if (depth > 0) --depth;
        break;
      default: break;
    }
  }
  return deepest;
}

bool Parse(std::string_view text, Json::Value& out, std::string* error, int maxDepth) {
  // On failure out is null, with nothing left of a half-read tree.
  out = Json::Value();
  auto fail = [&](std::string why) {
    out = Json::Value();
    if (error) *error = std::move(why);
    return false;
  };
  if (NestingDepth(text, maxDepth) > maxDepth)
    return fail(pf::Format("nested deeper than %d levels", maxDepth));
  try {
    Json::CharReaderBuilder b;
    b["collectComments"] = false;
    // Kept above the depth already checked, so that the parser's own limit does not refuse text
    // that passed.
    b["stackLimit"] = maxDepth + 8;
    b["rejectDupKeys"] = false;
    std::unique_ptr<Json::CharReader> reader(b.newCharReader());
    std::string errs;
    if (!reader->parse(text.data(), text.data() + text.size(), &out, &errs))
      return fail(errs.empty() ? std::string("not JSON") : errs);
  } catch (const std::exception& e) {
    return fail(e.what());
  }
  if (error) error->clear();
  return true;
}

// An absent key and a key holding null look the same here; HasMember tells them apart. The type
// test comes first because find throws on strings, numbers and arrays.
const Json::Value& Member(const Json::Value& v, const char* key) {
  if (!v.isObject()) return Json::Value::nullSingleton();
  const Json::Value* m = v.find(key, key + std::char_traits<char>::length(key));
  return m ? *m : Json::Value::nullSingleton();
}

const Json::Value& Element(const Json::Value& v, Json::ArrayIndex i) {
  if (!v.isArray() || i >= v.size()) return Json::Value::nullSingleton();
  return v[i];
}

const Json::Value& ArrayMember(const Json::Value& v, const char* key) {
  // Static, so the returned reference stays valid and callers can loop over it without a check.
  static const Json::Value kEmpty(Json::arrayValue);
  const Json::Value& m = Member(v, key);
  return m.isArray() ? m : kEmpty;
}

bool HasMember(const Json::Value& v, const char* key) {
  return v.isObject() && v.find(key, key + std::char_traits<char>::length(key)) != nullptr;
}

namespace {
// A number held by `v` as double, or false when `v` holds none.
bool NumberOf(const Json::Value& v, double& out) {
  if (v.isNumeric() && !v.isBool()) {
    out = v.asDouble();
    return true;
  }
  if (v.isBool()) {
    out = v.asBool() ? 1 : 0;
    return true;
  }
  if (v.isString()) {
    const std::string s = v.asString();
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    if (i == s.size()) return false;
    const char c = s[i];
    // ParseDouble gives 0 for text it cannot read, so "abc" is turned away here before it can pass
    // for a zero. "12kg" still counts as 12.
    if (!(c == '-' || c == '+' || c == '.' || (c >= '0' && c <= '9'))) return false;
    out = pf::ParseDouble(s);
    // Catches "-inf", which gets past the first-character test.
    return std::isfinite(out);
  }
  return false;
}
// A number outside the range of T gives def, not the nearest limit: -1 read as unsigned with def 7
// gives 7. Fractions are cut toward zero, so 3.9 gives 3.
template <typename T>
T Clamped(const Json::Value& v, T def) {
  if (v.isInt64() && !v.isBool()) {
    const long long n = v.asInt64();
    // The n > 0 test keeps a negative n from turning into a huge unsigned number and failing the
    // upper check.
    if (n < static_cast<long long>(std::numeric_limits<T>::min()) ||
        (n > 0 && static_cast<unsigned long long>(n) > static_cast<unsigned long long>(std::numeric_limits<T>::max())))
      return def;
    return static_cast<T>(n);
  }
  double d;
  if (!NumberOf(v, d) || !std::isfinite(d)) return def;
  d = std::trunc(d);
  if (d < static_cast<double>(std::numeric_limits<T>::min()) || d > static_cast<double>(std::numeric_limits<T>::max()))
    return def;
  return static_cast<T>(d);
}
}  // namespace

int AsInt(const Json::Value& v, int def) { return Clamped<int>(v, def); }
long long AsInt64(const Json::Value& v, long long def) {
  // Skips the detour through double, which would turn 9007199254740993 into 9007199254740992.
  if (v.isInt64() && !v.isBool()) return v.asInt64();
  double d;
  if (!NumberOf(v, d)) return def;
  d = std::trunc(d);
  // 2^63 is exactly representable; anything at or past it does not fit.
  if (d < -9223372036854775808.0 || d >= 9223372036854775808.0) return def;
  return static_cast<long long>(d);
}
unsigned AsUInt(const Json::Value& v, unsigned def) { return Clamped<unsigned>(v, def); }
double AsDouble(const Json::Value& v, double def) {
  double d;
  return NumberOf(v, d) ? d : def;
}
bool AsBool(const Json::Value& v, bool def) {
  if (v.isBool()) return v.asBool();
  double d;
  // The string "0" is false and "2" is true, but "true" as a string gives def.
  return NumberOf(v, d) ? d != 0 : def;
}
std::string AsString(const Json::Value& v, const std::string& def) {
  if (v.isString()) return v.asString();
  if (v.isBool()) return v.asBool() ? "true" : "false";
  if (v.isInt64() && !v.isBool()) return pf::Format("%lld", static_cast<long long>(v.asInt64()));
  if (v.isUInt64()) return pf::Format("%llu", static_cast<unsigned long long>(v.asUInt64()));
  // Six significant digits: 0.1234567 becomes "0.123457".
  if (v.isDouble()) return pf::FormatG(v.asDouble());
  return def;
}

}  // namespace pf::json
