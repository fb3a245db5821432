#include "helpers.h"

#include <iterator>

#include "platform/folders.h"
#include "platform/profile.h"

namespace {
std::string sectionOf(HKEY root, const std::string& subkey) {
  return std::string(root == HKEY_LOCAL_MACHINE ? "HKLM\\" : "HKCU\\") + subkey;
}

std::string trimBlanks(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}
}  // namespace

std::string RegistryFilePath() { return pf::JoinPath(GetDocumentsDir(), "registry.ini"); }

int ReadRegistryString(HKEY root, const std::string& subkey, const std::string& valueName,
                       std::string& out) {
  pf::ProfileFile reg;
  if (!reg.Load(RegistryFilePath())) return -1;
  const std::string section = sectionOf(root, subkey);
  if (!reg.HasKey(section, valueName)) return -1;
  out = reg.Get(section, valueName, "", 255);
  return 0;
}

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

int SplitBySemicolon(const std::string& text, std::vector<std::string>& out) {
  std::vector<std::string> pieces;
  SplitString(pieces, text, ';');
  out.insert(out.end(), std::make_move_iterator(pieces.begin()), std::make_move_iterator(pieces.end()));
  return static_cast<int>(out.size());
}
