// Fuzz target: the stored knockout bracket's page and box tree is read from
// any text without an exception or a bad access, and what is read writes
// back to a text that reads again.
#include <cstdint>
#include <string>

#include "pairboard/Bracket.h"
#include "platform/json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Json::Value root;
  if (!pf::json::Parse(std::string_view(reinterpret_cast<const char*>(data), size), root)) return 0;
  for (const Json::Value& e : pf::json::ArrayMember(root, "face")) {
    CPageBox page(e);
    const Json::Value once = page.ToJson();
    CPageBox again(once);
    again.ToJson();
  }
  cFont::FromJson(pf::json::Member(root, "font"));
  ColorFromJson(pf::json::Member(root, "Color"));
  return 0;
}
