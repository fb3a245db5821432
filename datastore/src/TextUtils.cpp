// Small text helpers around SQL, file names and names.
#include <array>
#include <random>

#include "datastore/DateBise.h"
#include "platform/format.h"
#include "platform/textcodec.h"

namespace {

// The symbol table of the name encoding: 64 symbols in the program's own
// order, then the pad symbol.
constexpr char kGroupTable[] = "QWERTYUIOPASDFGHJKLZXCVBNMqwertyuiopasdfghjklzxcvbnm0987654321-_=";
static_assert(sizeof(kGroupTable) == 66, "64 symbols, the pad and the terminator");

// Length in bytes of the UTF-8 character that starts with `c`.
size_t CharLen(unsigned char c) {
  if (c < 0x80) return 1;
  if ((c & 0xE0) == 0xC0) return 2;
  if ((c & 0xF0) == 0xE0) return 3;
  if ((c & 0xF8) == 0xF0) return 4;
  return 1;
}

}  // namespace

std::string CDateBise::newGUID() {
  // Each call builds its own value: worker threads make keys too.
  thread_local std::mt19937_64 gen([] {
    std::random_device rd;
    std::seed_seq seq{rd(), rd(), rd(), rd(), rd(), rd(), rd(), rd()};
    return std::mt19937_64(seq);
  }());
  std::array<unsigned char, 16> b{};
  for (size_t i = 0; i < b.size(); i += 8) {
    const unsigned long long v = gen();
    for (size_t k = 0; k < 8; ++k) b[i + k] = static_cast<unsigned char>(v >> (8 * k));
  }
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);  // version 4
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
  const unsigned d1 = (unsigned(b[0]) << 24) | (unsigned(b[1]) << 16) | (unsigned(b[2]) << 8) | b[3];
  const unsigned d2 = (unsigned(b[4]) << 8) | b[5];
  const unsigned d3 = (unsigned(b[6]) << 8) | b[7];
  return pf::Format("%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", d1, d2, d3, b[8], b[9], b[10], b[11],
                    b[12], b[13], b[14], b[15]);
}

std::string CDateBise::StrRemov(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out;
}

std::string CDateBise::CreateFileName(const std::string& text) {
  if (text.empty()) return "Untitled";
  // The nine characters are ASCII and never occur inside a UTF-8 character,
  // so replacing them cannot damage a Chinese name.
  std::string s = text;
  for (char& c : s) {
    switch (c) {
      case '\\': case '/': case ':': case '*': case '?': case '"': case '<': case '>': case '|':
        c = '_';
        break;
      default:
        break;
    }
  }
  auto trim = [&s](const char* set, bool front) {
    if (front) {
      const size_t b = s.find_first_not_of(set);
      s.erase(0, b == std::string::npos ? s.size() : b);
    }
    const size_t e = s.find_last_not_of(set);
    s.erase(e == std::string::npos ? 0 : e + 1);
  };
  trim(" .", true);
  // At most 250 bytes (room for ".kvex" within a file system's 255), cut
  // between characters.
  if (s.size() > 250) {
    size_t cut = 0;
    while (cut < s.size()) {
      const size_t n = CharLen(static_cast<unsigned char>(s[cut]));
      if (cut + n > 250) break;
      cut += n;
    }
    s.resize(cut);
    trim(".-_ ", false);
  }
  return s;
}

// Both conversions work on each character's GBK form, exactly as the
// program's GBK byte rules say, and keep characters GBK lacks unchanged.
std::string CDateBise::sbc_to_dbc(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    const size_t n = std::min(CharLen(static_cast<unsigned char>(text[i])), text.size() - i);
    const std::string_view ch = text.substr(i, n);
    i += n;
    std::string g;
    if (n > 1 && pf::Utf8ToGbk(ch, g) && g.size() == 2) {
      const auto lead = static_cast<unsigned char>(g[0]), trail = static_cast<unsigned char>(g[1]);
      if (lead == 0xA1 && trail == 0xA1) {
        out += ' ';
        continue;
      }
      if (lead == 0xA3 && trail >= 0xA1 && trail <= 0xFE) {
        out += static_cast<char>(trail - 0x80);
        continue;
      }
    }
    out.append(ch);
  }
  return out;
}

std::string CDateBise::dbc_to_sbc(std::string_view text) {
  std::string out;
  for (unsigned char c : text) {
    if (c == ' ') {
      out += pf::GbkToUtf8("\xA1\xA1");
    } else if (c >= 0x21 && c <= 0x7E) {
      const char g[2] = {static_cast<char>(0xA3), static_cast<char>(c + 0x80)};
      out += pf::GbkToUtf8(std::string_view(g, 2));
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string CDateBise::base64encode(const std::string& text, int) {
  std::string out;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  out.reserve((n + 2) / 3 * 4);
  for (size_t i = 0; i < n; i += 3) {
    const unsigned a = p[i];
    const unsigned b = i + 1 < n ? p[i + 1] : 0;
    const unsigned c = i + 2 < n ? p[i + 2] : 0;
    out += kGroupTable[a >> 2];
    out += kGroupTable[((a & 3) << 4) | (b >> 4)];
    out += i + 1 < n ? kGroupTable[((b & 15) << 2) | (c >> 6)] : kGroupTable[64];
    out += i + 2 < n ? kGroupTable[c & 63] : kGroupTable[64];
  }
  return out;
}

std::string CDateBise::base64decode(const std::string& text, int) {
  std::string s = text;
  while (!s.empty() && s.back() == '=') s.pop_back();
  std::string out;
  unsigned acc = 0;
  int have = 0;
  for (char ch : s) {
    const char* at = std::char_traits<char>::find(kGroupTable, 64, ch);
    if (!at) break;  // not a symbol of the table: the text ends here
    acc = (acc << 6) | static_cast<unsigned>(at - kGroupTable);
    have += 6;
    if (have >= 8) {
      have -= 8;
      out += static_cast<char>((acc >> have) & 0xFF);
    }
  }
  const size_t zero = out.find('\0');
  if (zero != std::string::npos) out.resize(zero);
  return out;
}
