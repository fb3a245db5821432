/*
 * Serves registry-style reads from an ini file in the data folder, and adds an appending semicolon
 * split and a test of a group's state.
 */
#include "helpers.h"

#include <iterator>

#include "matchedit/records.h"
#include "platform/folders.h"
#include "platform/profile.h"

namespace {
std::string sectionOf(HKEY root, const std::string& subkey) {
  return std::string(root == HKEY_LOCAL_MACHINE ? "HKLM\\" : "HKCU\\") + subkey;
}
}  // namespace

std::string RegistryFilePath() { return pf::JoinPath(GetDocumentsDir(), "registry.ini"); }

int ReadRegistryString(HKEY root, const std::string& subkey, const std::string& valueName,
                       std::string& out) {
  pf::ProfileFile reg;
  if (!reg.Load(RegistryFilePath())) return -1;
  const std::string section = sectionOf(root, subkey);
  // Asked separately because Get falls back to "", which would make a missing value look like an
  // empty one.
  if (!reg.HasKey(section, valueName)) return -1;
  out = reg.Get(section, valueName, "", 255);
  return 0;
}

int SplitBySemicolon(const std::string& text, std::vector<std::string>& out) {
  std::vector<std::string> pieces;
  SplitString(pieces, text, ';');
  // Appending keeps what the caller had: two strings already in `out` and the text "a;b" give 4.
  out.insert(out.end(), std::make_move_iterator(pieces.begin()), std::make_move_iterator(pieces.end()));
  return static_cast<int>(out.size());
}

bool StandingsMayLag(const fGroup* g) { return g && !g->BoutExit && (g->BpType == 3 || g->BpType == 4); }
