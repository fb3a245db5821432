/*
 * Encrypts short settings with AES-256-GCM under a per-user key file and decrypts them again. A
 * protected value is the Base64 form of marker, IV, ciphertext and tag, in that order, and
 * UnprotectSecret finds each piece by its fixed length. Protecting creates the key when needed,
 * while unprotecting only reads it.
 */
#include "platform/secret.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <mutex>

#include "platform/folders.h"
#include "platform/textcodec.h"

namespace pf {
namespace {

constexpr size_t kKeyLen = 32, kIvLen = 12, kTagLen = 16;
// Stored values start with this marker so that plain text is never mistaken
// for a protected value.
const std::string kMagic = "TVX1";

std::mutex g_mu;

// The per-user key: 32 random bytes in a file only the user can read.
bool loadKey(std::string& key, bool create) {
  // Held over both the read and the write, so that two threads needing the first key do not each
  // create a different one.
  std::lock_guard<std::mutex> l(g_mu);
  std::string path = JoinPath(GetDocumentsDir(), ".secret.key");
  if (ReadWholeFile(path, key) && key.size() == kKeyLen) return true;
  // Decryption stops here: a newly made key could not open a value protected earlier.
  if (!create) return false;
  key.assign(kKeyLen, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), kKeyLen) != 1) return false;
  // The mode given to open counts only when the file is created; fchmod sets it on a file that was
  // already there.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) return false;
  ::fchmod(fd, 0600);
  bool ok = ::write(fd, key.data(), kKeyLen) == static_cast<ssize_t>(kKeyLen);
  ok = (::close(fd) == 0) && ok;
  return ok;
}

}  // namespace

std::string ProtectSecret(const std::string& plain) {
  std::string key;
  if (!loadKey(key, true)) return {};
  unsigned char iv[kIvLen];
  // GCM needs a different IV for each message under one key, so a new one is drawn per call and
  // equal texts give different results.
  if (RAND_bytes(iv, kIvLen) != 1) return {};
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  if (!ctx) return {};
  std::string out = kMagic + std::string(reinterpret_cast<char*>(iv), kIvLen);
  std::string ct(plain.size() + 16, '\0');
  int n = 0, m = 0;
  bool ok = EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, reinterpret_cast<const unsigned char*>(key.data()), iv) == 1 &&
            EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(ct.data()), &n,
                              reinterpret_cast<const unsigned char*>(plain.data()), static_cast<int>(plain.size())) == 1 &&
            EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(ct.data()) + n, &m) == 1;
  unsigned char tag[kTagLen];
  ok = ok && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, kTagLen, tag) == 1;
  EVP_CIPHER_CTX_free(ctx);
  if (!ok) return {};
  ct.resize(static_cast<size_t>(n + m));
  // A text of 5 bytes gives 4 + 12 + 5 + 16 = 37 bytes before Base64.
  out += ct;
  out.append(reinterpret_cast<char*>(tag), kTagLen);
  return Base64Encode(out);
}

// Leaves `plain` untouched on failure: the output is handed over only after the final step has
// verified the tag.
bool UnprotectSecret(const std::string& stored, std::string& plain) {
  std::string raw;
  if (!Base64Decode(stored, raw)) return false;
  // The shortest accepted value is 4 + 12 + 16 = 32 bytes, an empty text; this check also keeps
  // the subtraction for ctLen from wrapping round.
  if (raw.size() < kMagic.size() + kIvLen + kTagLen || raw.compare(0, kMagic.size(), kMagic) != 0) return false;
  std::string key;
  if (!loadKey(key, false)) return false;
  const unsigned char* iv = reinterpret_cast<const unsigned char*>(raw.data()) + kMagic.size();
  size_t ctLen = raw.size() - kMagic.size() - kIvLen - kTagLen;
  const unsigned char* ct = iv + kIvLen;
  std::string tag = raw.substr(raw.size() - kTagLen);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  if (!ctx) return false;
  std::string out(ctLen + 16, '\0');
  int n = 0, m = 0;
  bool ok = EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, reinterpret_cast<const unsigned char*>(key.data()), iv) == 1 &&
            EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &n, ct, static_cast<int>(ctLen)) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, kTagLen, tag.data()) == 1 &&
            EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + n, &m) == 1;
  EVP_CIPHER_CTX_free(ctx);
  if (!ok) return false;
  out.resize(static_cast<size_t>(n + m));
  plain = std::move(out);
  return true;
}

// A value that cannot be unprotected comes back as it is, so a setting stored as plain text stays
// readable.
std::string ReadSecretSetting(const std::string& stored) {
  std::string plain;
  if (UnprotectSecret(stored, plain)) return plain;
  return stored;
}

}  // namespace pf
