#pragma once
// Helpers shared by the operations of the platform link.
#include <json/json.h>

#include <ctime>
#include <string>
#include <vector>

#include "platform/format.h"

class CDateBise;
class CMainDataSever;

namespace wp::detail {

// A member that the platform sends as an integer or as a number written as
// text; 0 for anything else.
inline int JsonInt(const Json::Value& v) {
  if (v.isInt()) return v.asInt();
  if (v.isUInt()) return static_cast<int>(v.asUInt());
  if (v.isDouble()) return static_cast<int>(v.asDouble());
  if (v.isString()) return static_cast<int>(pf::ParseInt(v.asString()));
  if (v.isBool()) return v.asBool() ? 1 : 0;
  return 0;
}

inline double JsonDouble(const Json::Value& v) {
  if (v.isNumeric()) return v.asDouble();
  if (v.isString()) return pf::ParseDouble(v.asString());
  return 0.0;
}

// A JSON string literal of `text` (quotes included), written by JsonCpp so
// that quotes and control characters are escaped.
inline std::string JsonString(const std::string& text) {
  Json::StreamWriterBuilder b;
  b["emitUTF8"] = true;
  b["indentation"] = "";
  return Json::writeString(b, Json::Value(text));
}

// The open competition file of the data manager, or null.
CDateBise* OpenFile(CMainDataSever* dm);

// The start and end of a round's schedule ("y-m-d", "h:m", "h:m" in the
// first three pieces) as local times at `second` past the minute; false when
// a piece does not read or a value lies outside the calendar.
bool ScheduleTimes(const std::vector<std::string>& pieces, int second, std::time_t& begin, std::time_t& end);

// Lowers the link's message flag for the life of the guard.
struct Quiet {
  explicit Quiet(bool& flag, bool keep = false) : flag_(flag), old_(flag) { flag = keep && flag; }
  ~Quiet() { flag_ = old_; }
  Quiet(const Quiet&) = delete;
  Quiet& operator=(const Quiet&) = delete;

 private:
  bool& flag_;
  bool old_;
};

}  // namespace wp::detail
