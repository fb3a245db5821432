#pragma once
// Secrets at rest (passwords in settings files): AES-256-GCM with a per-user
// key kept in a file of mode 0600 in the data folder, Base64-encoded.
#include <string>

#include "platform/export.h"

namespace pf {

// Encrypts and Base64-encodes; empty on failure (no key file can be made).
PF_API std::string ProtectSecret(const std::string& plain);
// Reverses ProtectSecret. A value not in that form (not Base64, wrong key,
// tampered) returns false and leaves `plain` untouched.
PF_API bool UnprotectSecret(const std::string& stored, std::string& plain);
// Reads a stored value: decrypted when it is protected, else as plain text.
PF_API std::string ReadSecretSetting(const std::string& stored);

}  // namespace pf
