#pragma once
// Text conversion and digests. Text in memory is UTF-8; GBK appears only at
// the boundaries that need it (old files, peers that speak it).
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/export.h"

namespace pf {

PF_API bool IsValidUtf8(std::string_view s);
// Legacy bytes to UTF-8, decoded as GB18030 (a superset of GBK). Invalid
// sequences become U+FFFD, except the single byte 0x80, the euro sign of
// Windows' GBK.
PF_API std::string GbkToUtf8(std::string_view gbk);
// UTF-8 to GBK bytes. Fails (false) on a character GBK cannot hold or on
// invalid UTF-8; `err` tells which character.
PF_API bool Utf8ToGbk(std::string_view utf8, std::string& out, std::string* err = nullptr);
// UTF-8 to GBK, characters GBK lacks become '?'.
PF_API std::string Utf8ToGbkLossy(std::string_view utf8);
// Text of a file whose bytes are UTF-8 (a BOM is dropped) or else GBK.
PF_API std::string DecodeLegacyText(std::string_view bytes);

// Bytes the text takes in GBK (a character GBK lacks counts 2).
PF_API size_t GbkByteLength(std::string_view utf8);
// The longest prefix whose GBK form fits in maxBytes, cut on a character boundary.
PF_API std::string CutGbkBytes(std::string_view utf8, size_t maxBytes);
// Equal but for the case of ASCII letters; every byte counts (a NUL inside
// does not end the comparison).
PF_API bool EqualsNoCaseAscii(std::string_view a, std::string_view b);
// Appends code point `cp` in UTF-8.
PF_API void AppendUtf8(std::string& out, char32_t cp);
// UTF-16LE bytes (an odd last byte ignored) to UTF-8; surrogate pairs are
// joined, a lone surrogate becomes U+FFFD.
PF_API std::string Utf16LeToUtf8(std::string_view bytes);
// Number of characters (code points) of UTF-8 text.
PF_API size_t Utf8Length(std::string_view utf8);
// Compares two UTF-8 texts in GBK byte order (pinyin order for common
// characters), as the old byte comparisons and sorted name lists did.
PF_API int CompareGbk(std::string_view a, std::string_view b);

PF_API std::string Base64Encode(std::string_view bytes);
// False on text that is not Base64.
PF_API bool Base64Decode(std::string_view text, std::string& out);

// MD5 (RFC 1321) as 32 lower-case hexadecimal digits.
PF_API std::string Md5Hex(const void* data, size_t len);

}  // namespace pf

// GBK/UTF-8 and URL text conversion.
class PF_API ChttpStr {
 public:
  virtual ~ChttpStr();
  // UTF-8 to GBK bytes; characters GBK lacks become '?'.
  static std::string U2G(std::string_view utf8);
  // GBK bytes to UTF-8.
  static std::string G2U(std::string_view gbk);
  // UTF-16 text to GBK bytes.
  static std::string UnicodeToGB2312(std::u16string_view text);
  // Form encoding: ASCII letters and digits stay, white space becomes '+',
  // every other byte "%XX".
  static std::string URLEncode(std::string_view text);
  // '%XX' to its byte, '+' to a blank; a '%' without two hex digits after it
  // is copied unchanged.
  static std::string UrlDecode(std::string_view text);
  // Number of characters of a text.
  static size_t strCElen(std::string_view text);
  // Decodes a text of backslash-u escapes ("\u6d4b\u8bd5") to UTF-8; text
  // after the hex digits of each piece is kept.
  static std::string UnicodeToChar(std::string_view text);
  // UTF-16 code units of the text, terminator included; 0 for an empty text.
  static int CharToUnicode(std::string_view text);
};

// MD5 digest (RFC 1321) of the bytes, 32 lower-case hexadecimal digits.
PF_API std::string md5(const std::string& text);
PF_API std::string md5(const unsigned char* data, unsigned int len);
