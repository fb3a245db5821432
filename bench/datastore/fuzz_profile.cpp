// Fuzz target: the settings-file reader takes any bytes (UTF-8 or GBK, any
// line ends, broken sections) without reading out of bounds, and what it
// writes back it reads back the same.
#include <cstdint>
#include <string>

#include "platform/profile.h"
#include "platform/textcodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  pf::ProfileFile ini;
  ini.Parse(bytes);
  for (const std::string& name : ini.SectionNames()) {
    const auto entries = ini.Section(name);
    for (const auto& [key, value] : entries) {
      if (key.empty()) continue;  // a line without a key name answers nothing
      // Keys compare without case; the first of equal keys answers.
      std::string first;
      for (const auto& [k, v] : entries)
        if (pf::EqualsNoCaseAscii(k, key)) {
          first = v;
          break;
        }
      if (ini.Get(name, key) != first) __builtin_trap();
      ini.GetInt(name, key, 0);
      // Cut to a buffer size: whole characters, never more bytes than asked.
      if (pf::GbkByteLength(ini.Get(name, key, "", 7)) > 6) __builtin_trap();
    }
  }
  ini.NumberedSections("Item%d", "name");

  // Written and read again, the file says the same; a second round changes
  // nothing more.
  const std::string once = ini.Serialize();
  pf::ProfileFile again;
  again.Parse(once);
  if (again.Serialize() != once) __builtin_trap();
  if (again.SectionNames() != ini.SectionNames()) __builtin_trap();
  return 0;
}
