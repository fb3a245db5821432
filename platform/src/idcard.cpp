#include "platform/idcard.h"

namespace {
std::string trimBlanks(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}
}  // namespace

bool IsValidIdCard(const std::string& idNumber) {
  std::string id = trimBlanks(idNumber);
  if (id.size() != 18) return false;
  if (id[17] == 'x') id[17] = 'X';
  static const int kWeights[17] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
  static const char kCheck[] = "10X98765432";
  long sum = 0;
  for (int i = 0; i < 17; ++i) {
    // A non-digit among the first 17 can never give a valid number; the
    // arithmetic would otherwise let a letter masquerade as a digit.
    if (id[i] < '0' || id[i] > '9') return false;
    sum += (id[i] - '0') * kWeights[i];
  }
  return id[17] == kCheck[sum % 11];
}
