#pragma once
// JSON helpers shared by the platform link's sources.
#include <json/json.h>

#include <memory>
#include <string>

namespace wp::detail {

inline bool ParseJson(const std::string& text, Json::Value& out) {
  Json::CharReaderBuilder b;
  std::string errs;
  std::unique_ptr<Json::CharReader> r(b.newCharReader());
  return r->parse(text.data(), text.data() + text.size(), &out, &errs);
}

// A member as text: a string as it is, another value as JSON, "" when absent.
inline std::string MemberText(const Json::Value& v, const char* key) {
  if (!v.isObject()) return {};
  const Json::Value& m = v[key];
  return m.isString() ? m.asString() : m.isNull() ? std::string() : m.toStyledString();
}

}  // namespace wp::detail
