#pragma once
// One-way password digests for secrets that are only ever checked, never
// read back (the data-edit lock password): PBKDF2-HMAC-SHA256 with a random
// salt per digest, stored as "$pbkdf2-sha256$<iterations>$<salt>$<hash>"
// (salt and hash Base64). The iteration count travels with the digest, so it
// can be raised later without breaking stored values.
#include <string>

#include "platform/export.h"

namespace pf {

// A new digest of `plain` with a fresh salt; empty when no random salt can be
// had.
PF_API std::string MakePasswordDigest(const std::string& plain);
// True when `stored` has the digest form (it says nothing about its password).
PF_API bool IsPasswordDigest(const std::string& stored);
// True when `plain` gives `stored` under the stored salt and iteration count.
// A value not in the digest form never matches.
PF_API bool CheckPasswordDigest(const std::string& plain, const std::string& stored);

}  // namespace pf
