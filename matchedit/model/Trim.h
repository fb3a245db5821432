#pragma once
// Trimming of the blanks around a text, for the loaders' names and lists.
#include <string>

namespace me {

inline std::string Trim(const std::string& s, const char* blanks = " \t\r\n") {
  const size_t b = s.find_first_not_of(blanks);
  if (b == std::string::npos) return {};
  const size_t e = s.find_last_not_of(blanks);
  return s.substr(b, e - b + 1);
}

}  // namespace me
