/*
 * Turns a password into a salted PBKDF2-HMAC-SHA256 digest and later checks a password against it.
 * The stored text carries its own iteration count and salt, so a check repeats the derivation with
 * those values, and a digest made with another count within the bounds still matches after
 * kIterations changes. Parse comes before every check, so malformed text is turned down before any
 * derivation runs.
 */
#include "platform/password.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <vector>

#include "platform/folders.h"
#include "platform/format.h"
#include "platform/textcodec.h"

namespace pf {
namespace {

const std::string kPrefix = "$pbkdf2-sha256$";
constexpr int kIterations = 210000;
// Digests with a count outside these bounds are refused rather than run: a
// tampered file must not make the unlock take minutes.
constexpr long long kMinIterations = 1000, kMaxIterations = 10000000;
constexpr size_t kSaltLen = 16, kHashLen = 32;

bool Derive(const std::string& plain, const std::string& salt, int iterations, std::string& out) {
  out.assign(kHashLen, '\0');
  return PKCS5_PBKDF2_HMAC(plain.data(), static_cast<int>(plain.size()),
                           reinterpret_cast<const unsigned char*>(salt.data()),
                           static_cast<int>(salt.size()), iterations, EVP_sha256(),
                           static_cast<int>(kHashLen),
                           reinterpret_cast<unsigned char*>(out.data())) == 1;
}

struct Parsed {
  int iterations = 0;
  std::string salt, hash;
};

bool Parse(const std::string& stored, Parsed& p) {
  if (stored.compare(0, kPrefix.size(), kPrefix) != 0) return false;
  std::vector<std::string> parts;
  SplitString(parts, stored.substr(kPrefix.size()), '$');
  if (parts.size() != 3) return false;
  for (char c : parts[0])
    if (c < '0' || c > '9') return false;
  long long n = ParseInt(parts[0]);
  // Nine digits at most keep the count within an int, and the bounds narrow it further: 999 and
  // 10000001 are refused, 210000 passes.
  if (parts[0].size() > 9 || n < kMinIterations || n > kMaxIterations) return false;
  if (!Base64Decode(parts[1], p.salt) || p.salt.empty()) return false;
  // The exact length matters later: CheckPasswordDigest compares kHashLen bytes of this string
  // without looking at its size.
  if (!Base64Decode(parts[2], p.hash) || p.hash.size() != kHashLen) return false;
  p.iterations = static_cast<int>(n);
  return true;
}

}  // namespace

// An empty result means that the random source or the derivation failed; a fresh salt gives equal
// passwords different digests.
std::string MakePasswordDigest(const std::string& plain) {
  std::string salt(kSaltLen, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), static_cast<int>(kSaltLen)) != 1)
    return {};
  std::string hash;
  if (!Derive(plain, salt, kIterations, hash)) return {};
  return kPrefix + Format("%d", kIterations) + "$" + Base64Encode(salt) + "$" + Base64Encode(hash);
}

bool IsPasswordDigest(const std::string& stored) {
  Parsed p;
  return Parse(stored, p);
}

bool CheckPasswordDigest(const std::string& plain, const std::string& stored) {
  Parsed p;
  if (!Parse(stored, p)) return false;
  std::string hash;
  if (!Derive(plain, p.salt, p.iterations, hash)) return false;
  // Takes the same time wherever the first difference lies, which a plain string comparison does
  // not promise.
  return CRYPTO_memcmp(hash.data(), p.hash.data(), kHashLen) == 0;
}

}  // namespace pf
