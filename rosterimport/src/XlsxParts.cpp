// The .xlsx parts: capped inflation, the workbook, shared strings, styles and
// sheet cells.
#include "rosterimport/XlsxParts.h"

#include <pugixml.hpp>
#include <zip.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace ri::xlsx {

namespace {

bool IsHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// Strict UTF-8: no stray continuation bytes, no overlong forms, no
// surrogates, nothing past U+10FFFF.
bool ValidUtf8(const std::string& s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const size_t n = s.size();
  for (size_t i = 0; i < n;) {
    const unsigned char c = p[i];
    size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (len == 0 || i + len > n) return false;
    uint32_t cp = len == 1 ? c : len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
    for (size_t k = 1; k < len; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return false;
      cp = cp << 6 | (p[i + k] & 0x3F);
    }
    static const uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kLeast[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

// Every '&' of a part's text starts a reference: one of the five the format
// predefines, or a character number, closed by its semicolon. The offsets
// of those that do not ("&amp" without its semicolon, a bare "&"), which the
// parser would keep as text; comments and character data sections are
// passed over. A part not in an encoding that keeps ASCII bytes is not
// looked at.
std::vector<size_t> BrokenReferences(const char* xml, size_t size) {
  std::vector<size_t> out;
  if (size >= 2 && ((uint8_t(xml[0]) == 0xFF && uint8_t(xml[1]) == 0xFE) ||
                    (uint8_t(xml[0]) == 0xFE && uint8_t(xml[1]) == 0xFF)))
    return out;
  if (std::memchr(xml, 0, std::min<size_t>(size, 4))) return out;
  const std::string_view text(xml, size);
  // The comments and character data sections, in order; parts rarely hold
  // any, so the '&'s are found with one fast search each.
  std::vector<std::pair<size_t, size_t>> skip;
  for (size_t at = text.find("<!"); at != std::string_view::npos; at = text.find("<!", at + 2)) {
    for (const auto& [open, close] : {std::pair<std::string_view, std::string_view>{"<!--", "-->"},
                                      {"<![CDATA[", "]]>"}})
      if (text.compare(at, open.size(), open) == 0) {
        const size_t end = text.find(close, at + open.size());
        skip.emplace_back(at, end == std::string_view::npos ? size : end + close.size());
        at = skip.back().second - 2;
        break;
      }
  }
  size_t span = 0;
  for (const char* p = static_cast<const char*>(std::memchr(xml, '&', size)); p;
       p = static_cast<const char*>(std::memchr(p + 1, '&', size - size_t(p + 1 - xml)))) {
    const size_t at = size_t(p - xml);
    while (span < skip.size() && skip[span].second <= at) ++span;
    if (span < skip.size() && skip[span].first <= at) continue;
    size_t q = at + 1;
    bool ok = false;
    if (q < size && xml[q] == '#') {
      const bool hex = q + 1 < size && xml[q + 1] == 'x';
      q += hex ? 2 : 1;
      const size_t digits = q;
      while (q < size && (hex ? IsHex(xml[q]) : std::isdigit(static_cast<unsigned char>(xml[q])) != 0)) ++q;
      ok = q > digits && q < size && xml[q] == ';';
    } else {
      for (std::string_view name : {"amp;", "lt;", "gt;", "quot;", "apos;"})
        if (text.compare(q, name.size(), name) == 0) ok = true;
    }
    if (!ok) out.push_back(at);
  }
  return out;
}

// The reference at `at` as the organiser is shown it.
std::string ReferenceText(const char* xml, size_t size, size_t at) {
  size_t end = at + 1;
  while (end < size && end < at + 10 && xml[end] != '<' && xml[end] != ' ' && xml[end] != '&') ++end;
  return std::string(xml + at, end - at);
}

void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xF0 | (cp >> 18));
    out += char(0x80 | ((cp >> 12) & 0x3F));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

// The escape "_xHHHH_" at `at`, or -1.
long EscapeAt(const std::string& s, size_t at) {
  if (at + 7 > s.size() || s[at] != '_' || s[at + 1] != 'x' || s[at + 6] != '_') return -1;
  for (size_t i = at + 2; i < at + 6; ++i)
    if (!IsHex(s[i])) return -1;
  return std::strtol(s.substr(at + 2, 4).c_str(), nullptr, 16);
}

// ---- namespaces ----
// Parts are matched by namespace, not by prefix: one writer gives the main
// namespace no prefix, another "x:", and the relationships "r:", "ns:" or
// "relationships:". An element in no namespace at all is taken as the main
// one's, as hand-made parts leave it.

const char* const kMainNs[] = {"http://schemas.openxmlformats.org/spreadsheetml/2006/main",
                               "http://purl.oclc.org/ooxml/spreadsheetml/main"};
const char* const kRelNs[] = {"http://schemas.openxmlformats.org/officeDocument/2006/relationships",
                              "http://purl.oclc.org/ooxml/officeDocument/relationships"};
const char* const kPackageRelNs[] = {"http://schemas.openxmlformats.org/package/2006/relationships"};

std::string_view PrefixOf(const char* name) {
  const char* colon = std::strchr(name, ':');
  return colon ? std::string_view(name, size_t(colon - name)) : std::string_view();
}
std::string_view LocalOf(const char* name) {
  const char* colon = std::strchr(name, ':');
  return colon ? std::string_view(colon + 1) : std::string_view(name);
}

// The namespace bound to `prefix` where `node` stands; null when none is.
const char* NamespaceOf(pugi::xml_node node, std::string_view prefix) {
  for (; node && node.type() == pugi::node_element; node = node.parent())
    for (pugi::xml_attribute a : node.attributes()) {
      const char* n = a.name();
      if (std::strncmp(n, "xmlns", 5) != 0) continue;
      if (prefix.empty() ? n[5] == 0 : n[5] == ':' && prefix == n + 6) return a.value();
    }
  return nullptr;
}

template <size_t N>
bool InNamespace(pugi::xml_node node, const char* const (&uris)[N]) {
  const char* uri = NamespaceOf(node, PrefixOf(node.name()));
  if (!uri || !*uri) return true;
  for (const char* u : uris)
    if (std::strcmp(uri, u) == 0) return true;
  return false;
}

template <size_t N>
bool Is(pugi::xml_node node, std::string_view local, const char* const (&uris)[N]) {
  return node.type() == pugi::node_element && LocalOf(node.name()) == local && InNamespace(node, uris);
}

// The first child element `local` of the main namespace.
pugi::xml_node Child(pugi::xml_node parent, std::string_view local) {
  for (pugi::xml_node n = parent.first_child(); n; n = n.next_sibling())
    if (Is(n, local, kMainNs)) return n;
  return {};
}

// Every child element `local` of the main namespace, in order.
std::vector<pugi::xml_node> Children(pugi::xml_node parent, std::string_view local) {
  std::vector<pugi::xml_node> out;
  for (pugi::xml_node n = parent.first_child(); n; n = n.next_sibling())
    if (Is(n, local, kMainNs)) out.push_back(n);
  return out;
}

// The root element of a part when it is `local` of the main namespace.
pugi::xml_node Root(const pugi::xml_document& doc, std::string_view local) {
  const pugi::xml_node root = doc.document_element();
  return Is(root, local, kMainNs) ? root : pugi::xml_node();
}

// The root of a sheet part: a worksheet, or a macro or dialog sheet, which
// hold their cells the same way (a chart sheet holds none).
pugi::xml_node SheetRoot(const pugi::xml_document& doc) {
  static const char* const kSheetNs[] = {kMainNs[0], kMainNs[1], "http://schemas.microsoft.com/office/excel/2006/main"};
  const pugi::xml_node root = doc.document_element();
  for (std::string_view kind : {"worksheet", "macrosheet", "dialogsheet"})
    if (Is(root, kind, kSheetNs)) return root;
  return {};
}

// A sheet's relationship id: the attribute "id" of the relationships
// namespace, or, where a writer bound it to some other name, the one
// prefixed attribute called "id".
const char* RelationshipId(pugi::xml_node sheet) {
  const char* loose = nullptr;
  for (pugi::xml_attribute a : sheet.attributes()) {
    const std::string_view prefix = PrefixOf(a.name());
    if (prefix.empty() || prefix == "xmlns" || LocalOf(a.name()) != "id") continue;
    const char* uri = NamespaceOf(sheet, prefix);
    for (const char* u : kRelNs)
      if (uri && std::strcmp(uri, u) == 0) return a.value();
    if (!loose) loose = a.value();
  }
  return loose ? loose : "";
}

// The document of a part. Text made only of blanks is kept where it is an
// element's only content: a rich-text run of one space is part of the text.
bool LoadXml(pugi::xml_document& doc, const char* xml, size_t size) {
  return bool(doc.load_buffer(xml, size, pugi::parse_default | pugi::parse_ws_pcdata_single));
}

// The plain text of a string item: its <t> and the <t> of each rich run, in
// order; phonetic runs (<rPh>) are not shown.
std::string ItemText(pugi::xml_node si) {
  std::string out;
  for (pugi::xml_node n = si.first_child(); n; n = n.next_sibling()) {
    if (Is(n, "t", kMainNs)) {
      out += n.text().get();
    } else if (Is(n, "r", kMainNs)) {
      for (pugi::xml_node t : Children(n, "t")) out += t.text().get();
    }
  }
  return DecodeEscapes(out);
}

// Days since 1970-01-01 to a civil date.
void CivilFromDays(long long z, long long& y, unsigned& m, unsigned& d) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<long long>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  if (m <= 2) ++y;
}

std::string NumberText(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15g", v);
  return buf;
}

// "B3" for row 3, column 2.
std::string CellName(int row, int column) {
  std::string letters;
  for (int c = column; c > 0; c = (c - 1) / 26) letters.insert(letters.begin(), char('A' + (c - 1) % 26));
  return letters + std::to_string(row);
}

bool EndsWith(const std::string& s, std::string_view end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// The folder of a part, with its closing slash ("xl/" for "xl/workbook.xml").
std::string Folder(const std::string& part) {
  const size_t slash = part.rfind('/');
  return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

// "xl/_rels/workbook.xml.rels" for "xl/workbook.xml".
std::string RelationshipsPartOf(const std::string& part) {
  const size_t slash = part.rfind('/');
  return slash == std::string::npos ? "_rels/" + part + ".rels"
                                    : part.substr(0, slash + 1) + "_rels/" + part.substr(slash + 1) + ".rels";
}

// A relationship's target as the archive names its member: from the root
// for "/xl/…", else from the folder of the part that holds the
// relationship; "." and ".." resolved, "%20" and the like decoded.
std::string ResolveTarget(const std::string& folder, std::string target) {
  if (target.empty()) return {};
  std::string decoded;
  for (size_t i = 0; i < target.size(); ++i) {
    if (target[i] == '%' && i + 2 < target.size() && IsHex(target[i + 1]) && IsHex(target[i + 2])) {
      decoded += char(std::strtol(target.substr(i + 1, 2).c_str(), nullptr, 16));
      i += 2;
    } else {
      decoded += target[i] == '\\' ? '/' : target[i];
    }
  }
  const std::string path = decoded[0] == '/' ? decoded.substr(1) : folder + decoded;
  std::vector<std::string> parts;
  size_t from = 0;
  while (from <= path.size()) {
    size_t at = path.find('/', from);
    if (at == std::string::npos) at = path.size();
    const std::string piece = path.substr(from, at - from);
    if (piece == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!piece.empty() && piece != ".") {
      parts.push_back(piece);
    }
    from = at + 1;
  }
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : "/") + p;
  return out;
}

struct Relationship {
  std::string id, type, target;
};

// The relationships of a part, their targets resolved from `folder`;
// those pointing outside the package are left out.
std::vector<Relationship> ParseRelationships(const std::string& xml, const std::string& folder) {
  std::vector<Relationship> out;
  pugi::xml_document doc;
  if (xml.empty() || !LoadXml(doc, xml.data(), xml.size())) return out;
  const pugi::xml_node root = doc.document_element();
  if (!Is(root, "Relationships", kPackageRelNs)) return out;
  for (pugi::xml_node r = root.first_child(); r; r = r.next_sibling()) {
    if (!Is(r, "Relationship", kPackageRelNs)) continue;
    if (std::string_view(r.attribute("TargetMode").value()) == "External") continue;
    out.push_back({r.attribute("Id").value(), r.attribute("Type").value(),
                   ResolveTarget(folder, r.attribute("Target").value())});
  }
  return out;
}

// Whether the tag at `at` (a '<') is an element `local`, with any prefix.
bool TagAt(std::string_view text, size_t at, std::string_view local) {
  size_t end = at + 1;
  while (end < text.size() && !std::strchr(" \t\r\n/>", text[end])) ++end;
  if (end >= text.size()) return false;
  std::string_view name = text.substr(at + 1, end - at - 1);
  if (const size_t colon = name.find(':'); colon != std::string_view::npos) name.remove_prefix(colon + 1);
  return name == local;
}

// The first start tag `local` from `from`.
size_t FindTag(std::string_view text, std::string_view local, size_t from) {
  for (size_t at = text.find('<', from); at != std::string_view::npos; at = text.find('<', at + 1))
    if (TagAt(text, at, local)) return at;
  return std::string_view::npos;
}

// The last end tag `local`.
size_t FindEndTag(std::string_view text, std::string_view local) {
  for (size_t at = text.rfind("</"); at != std::string_view::npos; at = at ? text.rfind("</", at - 1) : std::string_view::npos)
    if (TagAt(text.substr(at + 1), 0, local)) return at;
  return std::string_view::npos;
}

// The last start tag `local` before `before`, not before `floor`.
size_t LastTagBefore(std::string_view text, std::string_view local, size_t before, size_t floor) {
  for (size_t at = text.rfind('<', before); at != std::string_view::npos && at >= floor;
       at = at ? text.rfind('<', at - 1) : std::string_view::npos)
    if (TagAt(text, at, local)) return at;
  return std::string_view::npos;
}

}  // namespace

bool ParseCellRef(const char* ref, int& row, int& column) {
  if (!ref) return false;
  const char* p = ref;
  long long col = 0;
  int letters = 0;
  for (; (*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z'); ++p) {
    if (++letters > 3) return false;
    col = col * 26 + ((*p >= 'a' ? *p - 'a' : *p - 'A') + 1);
  }
  long long r = 0;
  int digits = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    if (++digits > 7) return false;
    r = r * 10 + (*p - '0');
  }
  if (*p || letters == 0 || digits == 0) return false;
  if (col < 1 || col > kMaxColumns || r < 1 || r > kMaxRows) return false;
  row = static_cast<int>(r);
  column = static_cast<int>(col);
  return true;
}

std::string DecodeEscapes(const std::string& s) {
  if (s.find("_x") == std::string::npos) return s;
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const long unit = EscapeAt(s, i);
    if (unit < 0) {
      out += s[i++];
      continue;
    }
    i += 7;
    uint32_t cp = static_cast<uint32_t>(unit);
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      const long low = EscapeAt(s, i);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<uint32_t>(low) - 0xDC00);
        i += 7;
      } else {
        cp = 0xFFFD;
      }
    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    if (cp != 0) AppendUtf8(out, cp);
  }
  return out;
}

DateKind FormatKind(int id, const std::string& code) {
  // The built-in formats, with those of the Chinese locale (27-36, 50-58).
  if ((id >= 14 && id <= 17) || (id >= 27 && id <= 31) || id == 36 || (id >= 50 && id <= 54) || id == 57 ||
      id == 58)
    return DateKind::Date;
  if (id == 46) return DateKind::Duration;
  if ((id >= 18 && id <= 21) || (id >= 32 && id <= 35) || id == 45 || id == 47 || id == 55 || id == 56)
    return DateKind::Time;
  if (id == 22) return DateKind::DateTime;
  if (code.empty()) return DateKind::None;
  // The workbook's own format: its first section without quoted text,
  // escaped characters and bracketed colours or locales ([h] counts hours).
  bool date = false, time = false, month = false, elapsed = false;
  for (size_t i = 0; i < code.size(); ++i) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(code[i])));
    if (c == ';') break;
    if (c == '"') {
      const size_t end = code.find('"', i + 1);
      if (end == std::string::npos) break;
      i = end;
    } else if (c == '\\' || c == '_' || c == '*') {
      ++i;
    } else if (c == '[') {
      const size_t end = code.find(']', i + 1);
      if (end == std::string::npos) break;
      const std::string inner = code.substr(i + 1, end - i - 1);
      if (!inner.empty() && std::strchr("hHmMsS", inner[0]) && inner.find_first_not_of(inner[0]) == std::string::npos)
        time = elapsed = true;
      i = end;
    } else if (c == 'y' || c == 'd') {
      date = true;
    } else if (c == 'h' || c == 's') {
      time = true;
    } else if (c == 'm') {
      month = true;
    }
  }
  if (month && !time) date = true;
  if (date && time) return DateKind::DateTime;
  if (elapsed) return DateKind::Duration;
  if (date) return DateKind::Date;
  if (time) return DateKind::Time;
  return DateKind::None;
}

std::string SerialText(double serial, DateKind kind, bool date1904) {
  if (kind == DateKind::None || !std::isfinite(serial) || serial < 0 || serial >= 2958466) return {};
  if (kind == DateKind::Duration) {
    const long long total = std::llround(serial * 86400.0);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", total / 3600, total / 60 % 60, total % 60);
    return buf;
  }
  if (date1904) serial += 1462;
  long long days = static_cast<long long>(std::floor(serial));
  long long seconds = std::llround((serial - static_cast<double>(days)) * 86400.0);
  if (seconds >= 86400) {
    ++days;
    seconds -= 86400;
  }
  char buf[64];
  std::string date;
  if (kind != DateKind::Time) {
    if (days < 1 && !date1904) {
      date = "1900-01-00";  // the day before the calendar starts, as shown
    } else if (days == 60 && !date1904) {
      date = "1900-02-29";  // the format keeps 1900 as a leap year
    } else {
      // Serial 1 is 1900-01-01; from 61 on, the missing leap day is counted.
      const long long fromEpoch = days - (days < 60 ? 25568 : 25569);
      long long y;
      unsigned m, d;
      CivilFromDays(fromEpoch, y, m, d);
      std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u", y, m, d);
      date = buf;
    }
  }
  if (kind == DateKind::Date) return date;
  std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
  return kind == DateKind::Time ? std::string(buf) : date + " " + buf;
}

void ParseStyles(const char* xml, size_t size, Styles& out) {
  out.xfKind.clear();
  out.unknown.clear();
  pugi::xml_document doc;
  const pugi::xml_node sheet = LoadXml(doc, xml, size) ? Root(doc, "styleSheet") : pugi::xml_node();
  if (!sheet) {
    out.unknown = "样式部件无法解析";
    return;
  }
  std::unordered_map<int, std::string> codes;
  for (pugi::xml_node f : Children(Child(sheet, "numFmts"), "numFmt"))
    codes[f.attribute("numFmtId").as_int()] = f.attribute("formatCode").value();
  for (pugi::xml_node xf : Children(Child(sheet, "cellXfs"), "xf")) {
    const int id = xf.attribute("numFmtId").as_int();
    auto it = codes.find(id);
    out.xfKind.push_back(FormatKind(id, it == codes.end() ? std::string() : it->second));
  }
}

bool ParseSharedStrings(const char* xml, size_t size, std::vector<std::string>& out, std::string& error,
                        std::vector<std::string>* broken) {
  out.clear();
  if (broken) broken->clear();
  pugi::xml_document doc;
  if (!LoadXml(doc, xml, size)) {
    error = "共享字符串表无法解析，文件可能已损坏";
    return false;
  }
  for (pugi::xml_node si : Children(Root(doc, "sst"), "si")) out.push_back(ItemText(si));
  // The counts the table states are not trusted either way: writers leave
  // them stale, and sound books state more strings than they hold. A table
  // cut short is refused where it matters, by the first cell that refers
  // past its end.
  // A string the parser would read changed (a reference without its end,
  // bytes that are no UTF-8 text) is refused by the first cell showing it.
  if (!broken) return true;
  broken->assign(out.size(), std::string());
  for (size_t i = 0; i < out.size(); ++i)
    if (!ValidUtf8(out[i])) (*broken)[i] = "不是有效的 UTF-8 文本";
  const std::string_view text(xml, size);
  size_t item = 0, seen = 0;
  for (size_t at : BrokenReferences(xml, size)) {
    // The item the reference lies in: the items opened before it.
    for (size_t open = FindTag(text, "si", seen); open != std::string_view::npos && open < at;
         open = FindTag(text, "si", open + 1)) {
      ++item;
      seen = open + 1;
    }
    if (item >= 1 && item <= out.size() && (*broken)[item - 1].empty())
      (*broken)[item - 1] = "含有不完整的字符引用“" + ReferenceText(xml, size, at) + "”";
  }
  return true;
}

bool ParseSheet(const char* xml, size_t size, const std::vector<std::string>& shared, const Styles& styles,
                const std::string& sheetName, const Limits& limits, const CellSink& sink, std::string& error,
                const std::vector<std::string>* brokenShared) {
  pugi::xml_document doc;
  if (!LoadXml(doc, xml, size)) {
    error = "工作表 " + sheetName + " 的内容无法解析";
    return false;
  }
  // A reference without its end inside a cell would change the cell's text.
  if (const std::vector<size_t> bad = BrokenReferences(xml, size); !bad.empty()) {
    const std::string_view text(xml, size);
    const size_t data = FindTag(text, "sheetData", 0), dataEnd = FindEndTag(text, "sheetData");
    for (size_t at : bad) {
      if (data == std::string_view::npos || at < data || (dataEnd != std::string_view::npos && at > dataEnd)) continue;
      std::string cell = "?";
      if (const size_t open = LastTagBefore(text, "c", at, data); open != std::string_view::npos) {
        const size_t close = text.find('>', open);
        const size_t r = text.find(" r=\"", open);
        if (r != std::string_view::npos && r < close) cell = std::string(text.substr(r + 4, text.find('"', r + 4) - r - 4)).substr(0, 16);
      }
      error = "工作表 " + sheetName + " 的单元格 " + cell + " 含有不完整的字符引用“" + ReferenceText(xml, size, at) +
              "”，文件可能已损坏";
      return false;
    }
  }
  uint64_t cells = 0;
  int rowNo = 0;
  // The columns of the row so far: some writers give one row's cells in
  // several row elements, each cell once.
  std::vector<int> rowColumns;
  for (pugi::xml_node row : Children(Child(SheetRoot(doc), "sheetData"), "row")) {
    bool again = false;
    if (pugi::xml_attribute r = row.attribute("r")) {
      char* end = nullptr;
      const long long n = std::strtoll(r.value(), &end, 10);
      if (end == r.value() || *end || n < 1 || n > kMaxRows) {
        error = "工作表 " + sheetName + " 的行号无效: " + std::string(r.value()).substr(0, 32);
        return false;
      }
      again = n == rowNo;
      // Rows come in order: a row going back would lay its cells over
      // those of another.
      if (n < rowNo) {
        error = "工作表 " + sheetName + " 的第 " + std::to_string(n) + " 行出现在第 " + std::to_string(rowNo) +
                " 行之后(重复或顺序颠倒)，文件可能已损坏";
        return false;
      }
      rowNo = static_cast<int>(n);
    } else if (++rowNo > kMaxRows) {
      error = "工作表 " + sheetName + " 的行数超出范围";
      return false;
    }
    if (!again) rowColumns.clear();
    int colNo = 0;
    for (pugi::xml_node c : Children(row, "c")) {
      int r = rowNo;
      if (pugi::xml_attribute ref = c.attribute("r")) {
        int column = 0;
        if (!ParseCellRef(ref.value(), r, column)) {
          error = "工作表 " + sheetName + " 的单元格引用无效: " + std::string(ref.value()).substr(0, 32);
          return false;
        }
        // A cell stands in its own row, right of the one before it: one
        // named twice, out of order or in another row would take another
        // cell's place or move its value.
        if (r != rowNo) {
          error = "工作表 " + sheetName + " 的单元格 " + CellName(r, column) + " 写在第 " + std::to_string(rowNo) +
                  " 行中，文件可能已损坏";
          return false;
        }
        if (column <= colNo) {
          error = "工作表 " + sheetName + " 的单元格 " + CellName(r, column) + " 出现在 " + CellName(r, colNo) +
                  " 之后(重复或顺序颠倒)，文件可能已损坏";
          return false;
        }
        colNo = column;
      } else if (++colNo > kMaxColumns) {
        error = "工作表 " + sheetName + " 的列数超出范围";
        return false;
      }
      if (again && std::find(rowColumns.begin(), rowColumns.end(), colNo) != rowColumns.end()) {
        error = "工作表 " + sheetName + " 的单元格 " + CellName(r, colNo) + " 出现了两次，文件可能已损坏";
        return false;
      }
      rowColumns.push_back(colNo);
      if (++cells > limits.maxCells) {
        error = "工作表 " + sheetName + " 的单元格过多";
        return false;
      }
      const std::string type = c.attribute("t").value();
      std::string text;
      auto refuse = [&](const std::string& why) {
        error = "工作表 " + sheetName + " 的单元格 " + CellName(r, colNo) + " " + why + "，文件可能已损坏";
        return false;
      };
      if (type == "inlineStr") {
        text = ItemText(Child(c, "is"));
        if (!ValidUtf8(text)) return refuse("的文本不是有效的 UTF-8 文本");
      } else {
        const pugi::xml_node vNode = Child(c, "v");
        const char* v = vNode.text().get();
        // An empty value, whatever the cell's type, is a cell without one:
        // sound writers leave "<v/>" in cells they have nothing for, and
        // the spreadsheet programs show them blank.
        if (!*v) continue;
        if (type == "s") {
          char* end = nullptr;
          const unsigned long long i = std::strtoull(v, &end, 10);
          const bool number = end != v && !*end;
          if (!number || i >= shared.size()) {
            error = "工作表 " + sheetName + " 的单元格 " + CellName(r, colNo) + " 引用了不存在的共享字符串(" +
                    (number ? "第 " + std::to_string(i + 1) + " 个" : std::string(v).substr(0, 32)) +
                    ")，文件可能已损坏";
            return false;
          }
          if (brokenShared && i < brokenShared->size() && !(*brokenShared)[i].empty())
            return refuse("所引用的共享字符串(第 " + std::to_string(i + 1) + " 个)" + (*brokenShared)[i]);
          text = shared[i];
        } else if (type == "str") {
          text = DecodeEscapes(v);
          if (!ValidUtf8(text)) return refuse("的文本不是有效的 UTF-8 文本");
        } else if (type == "e" || type == "d") {
          text = v;
        } else if (type == "b") {
          // TRUE is 1 and FALSE 0; anything else is no value of the kind.
          if (std::strcmp(v, "1") != 0 && std::strcmp(v, "0") != 0)
            return refuse("的逻辑值“" + std::string(v).substr(0, 32) + "”不是 0 或 1");
          text = *v == '1' ? "TRUE" : "FALSE";
        } else if (!type.empty() && type != "n") {
          return refuse("的类型“" + type.substr(0, 16) + "”不是已知的单元格类型");
        } else {
          char* end = nullptr;
          const double d = std::strtod(v, &end);
          while (end && (*end == ' ' || *end == '\t' || *end == '\r' || *end == '\n')) ++end;
          if (end == v || *end) {
            return refuse("的数值“" + std::string(v).substr(0, 32) + "”不是数字");
          } else {
            const unsigned long long s = c.attribute("s").as_ullong();
            // A styled number without the styles may be a date shown as
            // its day number: refused rather than read as a number.
            if (s > 0 && !styles.unknown.empty())
              return refuse("带有样式，而" + styles.unknown + "，无法判断它是日期还是数字");
            if (s < styles.xfKind.size()) text = SerialText(d, styles.xfKind[s], styles.date1904);
            if (text.empty()) text = NumberText(d);
          }
        }
      }
      if (!text.empty()) sink(r, colNo, std::move(text));
    }
  }
  return true;
}

// ---- the archive ----

XlsxFile::XlsxFile() = default;
XlsxFile::~XlsxFile() { Close(); }

void XlsxFile::Close() {
  if (zip_) zip_discard(zip_);
  zip_ = nullptr;
  members_.clear();
  names_.clear();
  parts_.clear();
  shared_.clear();
  brokenShared_.clear();
  styles_ = Styles();
  binaryBook_ = false;
}

bool XlsxFile::OpenPath(const std::string& path, std::string& error) {
  Close();
  int ze = 0;
  zip_ = zip_open(path.c_str(), ZIP_RDONLY, &ze);
  if (!zip_) {
    error = "不是有效的压缩包";
    return false;
  }
  return Load(error);
}

bool XlsxFile::OpenBuffer(const void* data, size_t size, std::string& error) {
  Close();
  zip_error_t ze;
  zip_error_init(&ze);
  zip_source_t* src = zip_source_buffer_create(data, size, 0, &ze);
  if (src) {
    zip_ = zip_open_from_source(src, ZIP_RDONLY, &ze);
    if (!zip_) zip_source_free(src);
  }
  zip_error_fini(&ze);
  if (!zip_) {
    error = "不是有效的压缩包";
    return false;
  }
  return Load(error);
}

XlsxFile::Part XlsxFile::ReadPart(const std::string& name, std::string& out, std::string& error) {
  out.clear();
  if (!zip_) return Part::Missing;
  // Some writers spell a part's name otherwise than its relationship does.
  auto at = members_.find(name);
  if (at == members_.end()) {
    std::string lower = name;
    for (char& ch : lower) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    at = members_.find("\x01" + lower);
  }
  if (at == members_.end()) return Part::Missing;
  const zip_int64_t index = static_cast<zip_int64_t>(at->second);
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(zip_, static_cast<zip_uint64_t>(index), 0, &st) != 0) {
    error = "部件 " + name + " 已损坏";
    return Part::Refused;
  }
  // The sizes the archive declares are not trusted: the part is read as a
  // stream, and only what it really inflates to counts.
  const uint64_t packed = (st.valid & ZIP_STAT_COMP_SIZE) && st.comp_size > 0 ? st.comp_size : 1;
  zip_file_t* f = zip_fopen_index(zip_, static_cast<zip_uint64_t>(index), 0);
  if (!f) {
    error = "部件 " + name + " 无法解压";
    return Part::Refused;
  }
  std::vector<char> buf(64 * 1024);
  Part result = Part::Ok;
  for (;;) {
    const zip_int64_t n = zip_fread(f, buf.data(), buf.size());
    if (n < 0) {
      error = "部件 " + name + " 已损坏";
      result = Part::Refused;
      break;
    }
    if (n == 0) break;
    const uint64_t total = out.size() + static_cast<uint64_t>(n);
    if (total > limits.maxPartBytes) {
      error = "部件 " + name + " 解压后超过 " + std::to_string(limits.maxPartBytes >> 20) + " MB";
      result = Part::Refused;
      break;
    }
    if (total > limits.ratioFloor && total / packed > limits.maxRatio) {
      error = "部件 " + name + " 的压缩比异常(可能是压缩炸弹)";
      result = Part::Refused;
      break;
    }
    out.append(buf.data(), static_cast<size_t>(n));
  }
  zip_fclose(f);
  if (result != Part::Ok) out.clear();
  return result;
}

bool XlsxFile::Load(std::string& error) {
  // Each member once by its name: of two of one name, which one is the
  // part cannot be told. A name spelt otherwise in case is looked up under
  // a key of its own, the first of such names taken.
  for (zip_int64_t i = 0, n = zip_get_num_entries(zip_, 0); i < n; ++i) {
    const char* raw = zip_get_name(zip_, static_cast<zip_uint64_t>(i), 0);
    if (!raw) continue;
    std::string name = raw;
    std::replace(name.begin(), name.end(), '\\', '/');
    if (name.empty() || name.back() == '/') continue;
    if (!members_.emplace(name, static_cast<uint64_t>(i)).second) {
      error = "压缩包中有两个名为 " + name + " 的部件，无法知道哪一个是真的，文件可能已损坏";
      return false;
    }
    for (char& ch : name) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    members_.emplace("\x01" + name, static_cast<uint64_t>(i));
  }
  std::string bookXml, relsXml, data;
  // The workbook part is the one the package names; writers that name none
  // keep it at its usual place.
  std::string bookPart = "xl/workbook.xml";
  if (ReadPart("_rels/.rels", data, error) == Part::Refused) return false;
  for (const Relationship& r : ParseRelationships(data, ""))
    if (EndsWith(r.type, "/officeDocument") && !r.target.empty()) {
      bookPart = r.target;
      break;
    }
  const auto missing = [&] {
    if (ReadPart("mimetype", data, error) == Part::Ok && data.rfind("application/vnd.oasis.opendocument", 0) == 0) {
      error = "这是 OpenDocument 表格(.ods)，不能读取；请用表格软件另存为 .xlsx 后再导入";
    } else if (EndsWith(bookPart, ".bin") || ReadPart("xl/workbook.bin", data, error) == Part::Ok) {
      binaryBook_ = true;
      error = "这是二进制工作簿(.xlsb)，不能读取；请用表格软件另存为 .xlsx 后再导入";
    } else {
      error = "缺少工作簿部件 " + bookPart;
    }
    return false;
  };
  if (EndsWith(bookPart, ".bin")) return missing();
  const Part book = ReadPart(bookPart, bookXml, error);
  if (book == Part::Refused) return false;
  if (book == Part::Missing) {
    if (bookPart == "xl/workbook.xml") return missing();
    // A package pointing at a part it lacks: the usual place is tried.
    bookPart = "xl/workbook.xml";
    if (ReadPart(bookPart, bookXml, error) != Part::Ok) return error.empty() ? missing() : false;
  }
  const std::string relsPart = RelationshipsPartOf(bookPart);
  if (ReadPart(relsPart, relsXml, error) != Part::Ok) {
    if (error.empty()) error = "缺少工作簿部件 " + relsPart;
    return false;
  }
  pugi::xml_document bookDoc;
  if (!LoadXml(bookDoc, bookXml.data(), bookXml.size())) {
    error = "工作簿部件无法解析";
    return false;
  }
  const std::vector<Relationship> rels = ParseRelationships(relsXml, Folder(bookPart));
  std::unordered_map<std::string, std::string> targets;
  std::string sstPart, stylesPart;
  for (const Relationship& r : rels) {
    targets.emplace(r.id, r.target);
    if (EndsWith(r.type, "/sharedStrings") && sstPart.empty()) sstPart = r.target;
    if (EndsWith(r.type, "/styles") && stylesPart.empty()) stylesPart = r.target;
  }
  if (sstPart.empty()) sstPart = Folder(bookPart) + "sharedStrings.xml";
  if (stylesPart.empty()) stylesPart = Folder(bookPart) + "styles.xml";
  const pugi::xml_node wb = Root(bookDoc, "workbook");
  const std::string d1904 = Child(wb, "workbookPr").attribute("date1904").value();
  for (pugi::xml_node s : Children(Child(wb, "sheets"), "sheet")) {
    auto it = targets.find(RelationshipId(s));
    if (it == targets.end() || it->second.empty()) continue;
    names_.push_back(s.attribute("name").value());
    parts_.push_back(it->second);
  }
  if (names_.empty()) {
    error = "工作簿中没有可以读取的工作表";
    return false;
  }
  const Part sst = ReadPart(sstPart, data, error);
  if (sst == Part::Refused) return false;
  if (sst == Part::Ok && !ParseSharedStrings(data.data(), data.size(), shared_, error, &brokenShared_)) return false;
  const Part styles = ReadPart(stylesPart, data, error);
  if (styles == Part::Refused) return false;
  if (styles == Part::Ok) ParseStyles(data.data(), data.size(), styles_);
  else styles_.unknown = "缺少样式部件 " + stylesPart;
  styles_.date1904 = d1904 == "1" || d1904 == "true";
  return true;
}

bool XlsxFile::ReadSheet(int index, const CellSink& sink, std::string& error) {
  if (index < 0 || index >= static_cast<int>(parts_.size())) {
    error = "没有这个工作表";
    return false;
  }
  std::string xml;
  switch (ReadPart(parts_[index], xml, error)) {
    case Part::Ok: break;
    case Part::Missing: error = "缺少工作表 " + names_[index]; return false;
    case Part::Refused: error = "工作表 " + names_[index] + ": " + error; return false;
  }
  return ParseSheet(xml.data(), xml.size(), shared_, styles_, names_[index], limits, sink, error, &brokenShared_);
}

}  // namespace ri::xlsx
