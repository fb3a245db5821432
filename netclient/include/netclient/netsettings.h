#pragma once
// Where the network client finds the values its owner configures: server
// addresses, the origin of the live-update socket and the bearer tokens of the
// file service. They live in the [NetClient] section of the per-user settings
// file "qorl.ini" in the data folder; tokens may be stored protected
// (platform/secret.h) or as plain text.
#include <string>

#include "netclient/export.h"

namespace nc {

// Settings file of the network client (the data folder's "qorl.ini").
NC_API std::string SettingsFile();

// A plain setting of the [NetClient] section, `def` when missing.
NC_API std::string ReadSetting(const std::string& key, const std::string& def = "");

// A secret setting of the [NetClient] section, decrypted when it is stored
// protected; empty when missing.
NC_API std::string ReadSecret(const std::string& key);

// Keys used by the clients.
inline constexpr const char* kUploadTokenKey = "UploadToken";  // PUT of the cloud backup
inline constexpr const char* kDeleteTokenKey = "DeleteToken";  // DELETE of a cloud file
inline constexpr const char* kPostTokenKey = "PostToken";      // multipart post of a file
inline constexpr const char* kSocketOriginKey = "SocketOrigin";  // Origin of the live-update socket

}  // namespace nc
