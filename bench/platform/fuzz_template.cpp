// Fuzz target: a report template is read from any text without an exception
// or a bad access; what loads writes back to a text that loads the same.
#include <cstdint>
#include <string>

#include "platform/report/report.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rpt::Report r;
  if (!r.LoadFromText(std::string(reinterpret_cast<const char*>(data), size))) return 0;
  const std::string once = r.SaveToText();
  rpt::Report again;
  if (!again.LoadFromText(once) || again.SaveToText() != once) __builtin_trap();
  return 0;
}
