#pragma once
// JSON helpers shared by the platform link's sources.
#include <json/json.h>

#include <string>

#include "platform/json.h"

namespace wp::detail {

// A reply as JSON; a reply nested too deep or not JSON at all is refused.
inline bool ParseJson(const std::string& text, Json::Value& out) { return pf::json::Parse(text, out); }

// A member as text: a string as it is, another value as JSON, "" when absent.
inline std::string MemberText(const Json::Value& v, const char* key) {
  if (!v.isObject()) return {};
  const Json::Value& m = v[key];
  return m.isString() ? m.asString() : m.isNull() ? std::string() : m.toStyledString();
}

}  // namespace wp::detail
