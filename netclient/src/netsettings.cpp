/*
 * Reads settings by key from one section of an ini file, with a separate path for values stored as
 * secrets.
 */
#include "netclient/netsettings.h"

#include "platform/folders.h"
#include "platform/profile.h"
#include "platform/secret.h"

namespace nc {

namespace {
constexpr const char* kSection = "NetClient";
}

std::string SettingsFile() { return pf::JoinPath(GetDocumentsDir(), "qorl.ini"); }

std::string ReadSetting(const std::string& key, const std::string& def) {
  return GetPrivateProfileString(kSection, key, def, SettingsFile());
}

std::string ReadSecret(const std::string& key) {
  std::string stored = ReadSetting(key);
  // An empty value skips pf::ReadSecretSetting and comes back empty.
  return stored.empty() ? stored : pf::ReadSecretSetting(stored);
}

}  // namespace nc
