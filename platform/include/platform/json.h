#pragma once
// The one way outside JSON text (files, templates, stored fields, replies of
// the platform and of outside sites) is read: nesting is limited before the
// parser sees the text, nothing throws, and what was bad is said in words.
// The accessors take any value: a member of something that is not an object,
// or a value of the wrong type, answers the default instead of throwing.
#include <json/json.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/export.h"

namespace pf::json {

// Deepest nesting of arrays and objects a reader accepts unless told otherwise.
inline constexpr int kMaxDepth = 64;

// Parses `text` into `out`. On failure `out` is null, `error` (when given)
// says why, and false is returned; no exception leaves this function.
PF_API bool Parse(std::string_view text, Json::Value& out, std::string* error = nullptr,
                  int maxDepth = kMaxDepth);

// Depth of the deepest array or object in `text` (strings skipped), counted
// without parsing; stops counting once `limit` is passed.
PF_API int NestingDepth(std::string_view text, int limit);

// The member `key` of `v`, or null when `v` is no object or lacks it.
PF_API const Json::Value& Member(const Json::Value& v, const char* key);
// The element `i` of `v`, or null when `v` is no array or too short.
PF_API const Json::Value& Element(const Json::Value& v, Json::ArrayIndex i);
// The member `key` when it is an array, otherwise an empty array.
PF_API const Json::Value& ArrayMember(const Json::Value& v, const char* key);
PF_API bool HasMember(const Json::Value& v, const char* key);

// A value as a number or text. Numbers out of range, text that is no number
// and other types answer `def`; a numeric text is read with '.' as the point.
PF_API int AsInt(const Json::Value& v, int def = 0);
PF_API long long AsInt64(const Json::Value& v, long long def = 0);
PF_API unsigned AsUInt(const Json::Value& v, unsigned def = 0);
PF_API double AsDouble(const Json::Value& v, double def = 0.0);
PF_API bool AsBool(const Json::Value& v, bool def = false);
// Text as it is, a number or boolean as JSON writes it, `def` otherwise.
PF_API std::string AsString(const Json::Value& v, const std::string& def = {});

// The same for a member.
inline int Int(const Json::Value& v, const char* key, int def = 0) { return AsInt(Member(v, key), def); }
inline long long Int64(const Json::Value& v, const char* key, long long def = 0) {
  return AsInt64(Member(v, key), def);
}
inline unsigned UInt(const Json::Value& v, const char* key, unsigned def = 0) {
  return AsUInt(Member(v, key), def);
}
inline double Double(const Json::Value& v, const char* key, double def = 0.0) {
  return AsDouble(Member(v, key), def);
}
inline bool Bool(const Json::Value& v, const char* key, bool def = false) { return AsBool(Member(v, key), def); }
inline std::string String(const Json::Value& v, const char* key, const std::string& def = {}) {
  return AsString(Member(v, key), def);
}

}  // namespace pf::json
