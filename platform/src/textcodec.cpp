#include "platform/textcodec.h"

#include <iconv.h>
#include <openssl/evp.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/format.h"

namespace pf {
namespace {

// One converter per thread and direction: iconv descriptors keep state and are
// costly to open, and the GBK collation converts on every comparison.
class Conv {
 public:
  Conv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Conv() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
  }
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  // Converts `in`; on an invalid or unconvertible sequence calls onBad(pos)
  // which returns how many input bytes to skip (0 stops with failure) and may
  // append a replacement to `out`.
  template <class OnBad>
  bool run(std::string_view in, std::string& out, OnBad onBad) {
    out.clear();
    if (!ok()) return false;
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in.data());
    size_t left = in.size();
    char buf[1024];
    while (left > 0) {
      char* dst = buf;
      size_t room = sizeof buf;
      size_t r = iconv(cd_, &src, &left, &dst, &room);
      out.append(buf, static_cast<size_t>(dst - buf));
      if (r == static_cast<size_t>(-1)) {
        if (errno == E2BIG) continue;
        size_t skip = onBad(static_cast<size_t>(src - in.data()), out);
        if (skip == 0 || skip > left) return false;
        src += skip;
        left -= skip;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
      }
    }
    char* dst = buf;
    size_t room = sizeof buf;
    iconv(cd_, nullptr, nullptr, &dst, &room);
    out.append(buf, static_cast<size_t>(dst - buf));
    return true;
  }

 private:
  iconv_t cd_;
};

Conv& fromGb18030() {
  thread_local Conv c("UTF-8", "GB18030");
  return c;
}
Conv& toGb18030() {
  thread_local Conv c("GB18030", "UTF-8");
  return c;
}

// Length of the UTF-8 sequence starting at s[i] (1 for a stray byte).
size_t seqLen(std::string_view s, size_t i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
  if (i + n > s.size()) return 1;
  return n;
}

void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// UTF-8 to GBK through the same GB18030 table the decoder reads, so that
// every text that encodes decodes back unchanged (the separate GBK table of
// iconv writes U+20AC as 0x80, a byte GB18030 does not decode). GBK holds the
// characters whose GB18030 form is one or two bytes; a four-byte form means
// GBK lacks the character. onMissing(pos, out) handles a character GBK lacks
// or a byte that is not UTF-8 and returns false to stop.
template <class OnMissing>
bool EncodeGb18030Pairs(std::string_view utf8, std::string& out, OnMissing onMissing) {
  // Most texts convert whole; only one with a four-byte form or a bad byte
  // goes character by character.
  if (toGb18030().run(utf8, out, [](size_t, std::string&) { return size_t{0}; })) {
    bool allGbk = true;
    for (size_t k = 0; k < out.size() && allGbk;) {
      if (static_cast<unsigned char>(out[k]) < 0x80) {
        ++k;
      } else {
        allGbk = k + 1 < out.size() && !(out[k + 1] >= '0' && out[k + 1] <= '9');
        k += 2;
      }
    }
    if (allGbk) return true;
  }
  out.clear();
  out.reserve(utf8.size());
  std::string one;
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    const size_t n = seqLen(utf8, i);
    const std::string_view ch = utf8.substr(i, n);
    const bool encoded = n > 1 && IsValidUtf8(ch) &&
                         toGb18030().run(ch, one, [](size_t, std::string&) { return size_t{0}; }) &&
                         one.size() == 2;
    if (encoded) out += one;
    else if (!onMissing(i, out)) return false;
    i += n;
  }
  return true;
}

// GB18030 writes the euro sign as A2 E3; code page 936, the GBK that peers
// and old files speak, keeps it in the single byte 0x80 (which GbkToUtf8
// reads back as the euro sign).
void EuroToCp936(std::string& gbk) {
  size_t w = 0;
  for (size_t r = 0; r < gbk.size();) {
    const unsigned char c = static_cast<unsigned char>(gbk[r]);
    if (c < 0x80 || r + 1 >= gbk.size()) {
      gbk[w++] = gbk[r++];
    } else if (c == 0xA2 && static_cast<unsigned char>(gbk[r + 1]) == 0xE3) {
      gbk[w++] = '\x80';
      r += 2;
    } else {
      gbk[w++] = gbk[r++];
      gbk[w++] = gbk[r++];
    }
  }
  gbk.resize(w);
}

template <class OnMissing>
bool EncodeGbk(std::string_view utf8, std::string& out, OnMissing onMissing) {
  if (!EncodeGb18030Pairs(utf8, out, onMissing)) return false;
  EuroToCp936(out);
  return true;
}

int hexVal(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

void AppendUtf8(std::string& out, char32_t cp) { appendUtf8(out, cp); }

std::string Utf16LeToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 3 / 2);
  const size_t units = bytes.size() / 2;
  auto unit = [&bytes](size_t i) {
    return char32_t(static_cast<unsigned char>(bytes[2 * i]) | static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
  };
  for (size_t i = 0; i < units; ++i) {
    const char32_t u = unit(i);
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units && unit(i + 1) >= 0xDC00 && unit(i + 1) <= 0xDFFF) {
      appendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (unit(i + 1) - 0xDC00));
      ++i;
    } else {
      appendUtf8(out, u >= 0xD800 && u <= 0xDFFF ? char32_t(0xFFFD) : u);
    }
  }
  return out;
}

bool IsValidUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t n;
    char32_t cp;
    if ((c >> 5) == 6) n = 2, cp = c & 0x1F;
    else if ((c >> 4) == 14) n = 3, cp = c & 0x0F;
    else if ((c >> 3) == 30) n = 4, cp = c & 0x07;
    else return false;
    if (i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k) {
      unsigned char d = static_cast<unsigned char>(s[i + k]);
      if ((d >> 6) != 2) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    // Overlong forms, surrogates and values past Unicode are not UTF-8.
    if ((n == 2 && cp < 0x80) || (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000) || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += n;
  }
  return true;
}

std::string GbkToUtf8(std::string_view gbk) {
  std::string out;
  fromGb18030().run(gbk, out, [gbk](size_t pos, std::string& o) {
    // GBK as Windows writes it keeps the euro sign in the single byte 0x80,
    // which GB18030 left unassigned.
    o += static_cast<unsigned char>(gbk[pos]) == 0x80 ? "\xE2\x82\xAC" : "\xEF\xBF\xBD";
    return size_t{1};
  });
  return out;
}

bool Utf8ToGbk(std::string_view utf8, std::string& out, std::string* err) {
  return EncodeGbk(utf8, out, [&](size_t pos, std::string&) {
    if (err) {
      size_t n = seqLen(utf8, pos);
      *err = Format("character \"%s\" at byte %zu cannot be written in GBK",
                    std::string(utf8.substr(pos, n)).c_str(), pos);
    }
    return false;
  });
}

std::string Utf8ToGbkLossy(std::string_view utf8) {
  std::string out;
  EncodeGbk(utf8, out, [](size_t, std::string& o) {
    o += '?';
    return true;
  });
  return out;
}

std::string DecodeLegacyText(std::string_view bytes) {
  // A BOM written twice (a tool that adds its own in front of the file's)
  // goes too: left in the text it would be read back differently after a
  // rewrite.
  while (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  if (IsValidUtf8(bytes)) return std::string(bytes);
  return GbkToUtf8(bytes);
}

namespace {
// Bytes one character of `len` UTF-8 bytes at `i` takes in GBK: the euro
// sign one (0x80), the rest as ASCII or two.
size_t GbkWidth(std::string_view utf8, size_t i, size_t len) {
  if (len == 1) return 1;
  return utf8.substr(i, len) == "\xE2\x82\xAC" ? 1 : 2;
}
}  // namespace

size_t GbkByteLength(std::string_view utf8) {
  size_t n = 0;
  for (size_t i = 0; i < utf8.size();) {
    size_t l = seqLen(utf8, i);
    n += GbkWidth(utf8, i, l);
    i += l;
  }
  return n;
}

std::string CutGbkBytes(std::string_view utf8, size_t maxBytes) {
  size_t n = 0, i = 0;
  while (i < utf8.size()) {
    size_t l = seqLen(utf8, i);
    size_t w = GbkWidth(utf8, i, l);
    if (n + w > maxBytes) break;
    n += w;
    i += l;
  }
  return std::string(utf8.substr(0, i));
}

size_t Utf8Length(std::string_view utf8) {
  size_t n = 0;
  for (unsigned char c : utf8)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

bool EqualsNoCaseAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

int CompareGbk(std::string_view a, std::string_view b) {
  // Pure ASCII compares as bytes already; only convert when needed.
  auto ascii = [](std::string_view s) {
    for (unsigned char c : s)
      if (c >= 0x80) return false;
    return true;
  };
  std::string ga, gb;
  if (!ascii(a)) {
    toGb18030().run(a, ga, [&](size_t pos, std::string& o) {
      o += '?';
      return seqLen(a, pos);
    });
    a = ga;
  }
  if (!ascii(b)) {
    toGb18030().run(b, gb, [&](size_t pos, std::string& o) {
      o += '?';
      return seqLen(b, pos);
    });
    b = gb;
  }
  int r = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
  if (r != 0) return r < 0 ? -1 : 1;
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

std::string Base64Encode(std::string_view bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(n < 0 ? 0 : static_cast<size_t>(n));
  return out;
}

bool Base64Decode(std::string_view text, std::string& out) {
  std::string t;
  for (char c : text)
    if (c != '\r' && c != '\n' && c != ' ') t += c;
  if (t.size() % 4 != 0) return false;
  for (size_t i = 0; i < t.size(); ++i) {
    char c = t[i];
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' ||
              (c == '=' && i + 2 >= t.size());
    if (!ok) return false;
  }
  std::string buf(t.size() / 4 * 3 + 1, '\0');
  int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(buf.data()),
                          reinterpret_cast<const unsigned char*>(t.data()), static_cast<int>(t.size()));
  if (n < 0) return false;
  size_t pad = 0;
  if (!t.empty() && t.back() == '=') ++pad;
  if (t.size() > 1 && t[t.size() - 2] == '=') ++pad;
  buf.resize(static_cast<size_t>(n) - pad);
  out = std::move(buf);
  return true;
}

std::string Md5Hex(const void* data, size_t len) {
  unsigned char dig[EVP_MAX_MD_SIZE];
  unsigned int dlen = 0;
  if (!EVP_Digest(data, len, dig, &dlen, EVP_md5(), nullptr)) return {};
  std::string hex;
  hex.reserve(dlen * 2);
  static const char* digits = "0123456789abcdef";
  for (unsigned i = 0; i < dlen; ++i) {
    hex += digits[dig[i] >> 4];
    hex += digits[dig[i] & 15];
  }
  return hex;
}

}  // namespace pf

// ---- ChttpStr ----

ChttpStr::~ChttpStr() = default;

std::string ChttpStr::U2G(std::string_view utf8) { return pf::Utf8ToGbkLossy(utf8); }

std::string ChttpStr::G2U(std::string_view gbk) { return pf::GbkToUtf8(gbk); }

std::string ChttpStr::UnicodeToGB2312(std::u16string_view text) {
  std::string utf8;
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    pf::appendUtf8(utf8, c);
  }
  return pf::Utf8ToGbkLossy(utf8);
}

std::string ChttpStr::URLEncode(std::string_view text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (unsigned char c : text) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      out += static_cast<char>(c);
    } else if (c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r') {
      out += '+';
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string ChttpStr::UrlDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '%' && i + 2 < text.size()) {
      int h = pf::hexVal(text[i + 1]), l = pf::hexVal(text[i + 2]);
      if (h >= 0 && l >= 0) {
        out += static_cast<char>(h * 16 + l);
        i += 2;
        continue;
      }
      out += c;
    } else if (c == '+') {
      out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

size_t ChttpStr::strCElen(std::string_view text) {
  if (pf::IsValidUtf8(text)) return pf::Utf8Length(text);
  // Legacy bytes: a byte with the high bit set takes the next byte with it.
  size_t n = 0;
  for (size_t i = 0; i < text.size(); ++i, ++n)
    if (static_cast<unsigned char>(text[i]) & 0x80) ++i;
  return n;
}

std::string ChttpStr::UnicodeToChar(std::string_view text) {
  std::string out;
  char16_t pendingHigh = 0;
  auto flushHigh = [&] {
    if (pendingHigh) pf::appendUtf8(out, 0xFFFD);
    pendingHigh = 0;
  };
  size_t start = 0;
  while (start <= text.size()) {
    size_t p = text.find_first_of("\\u", start);
    if (p == std::string_view::npos) p = text.size();
    std::string_view piece = text.substr(start, p - start);
    size_t nd = 0;
    char32_t unit = 0;
    while (nd < piece.size() && nd < 4 && pf::hexVal(piece[nd]) >= 0) unit = unit * 16 + pf::hexVal(piece[nd++]);
    if (nd > 0) {
      if (unit >= 0xD800 && unit <= 0xDBFF) {
        flushHigh();
        pendingHigh = static_cast<char16_t>(unit);
      } else if (unit >= 0xDC00 && unit <= 0xDFFF && pendingHigh) {
        pf::appendUtf8(out, 0x10000 + ((pendingHigh - 0xD800) << 10) + (unit - 0xDC00));
        pendingHigh = 0;
      } else {
        flushHigh();
        pf::appendUtf8(out, (unit >= 0xD800 && unit <= 0xDFFF) ? 0xFFFD : unit);
      }
    }
    if (nd < piece.size()) {
      flushHigh();
      out.append(piece.substr(nd));
    }
    start = p + 1;
  }
  flushHigh();
  return out;
}

int ChttpStr::CharToUnicode(std::string_view text) {
  if (text.data() == nullptr) return 0;
  int units = 0;
  for (size_t i = 0; i < text.size();) {
    size_t l = pf::seqLen(text, i);
    units += l == 4 ? 2 : 1;
    i += l;
  }
  return units + 1;
}

std::string md5(const std::string& text) { return pf::Md5Hex(text.data(), text.size()); }

std::string md5(const unsigned char* data, unsigned int len) { return pf::Md5Hex(data, len); }
