// Build tool: turns the string table source (id<TAB>text per line, with \n,
// \t, \r and \\ escapes) and its traditional copy into one C++ source. An
// optional fourth file, in the same form, lists traditional texts that are
// not a character conversion of the simplified ones (English file and
// parameter names); its entries replace the converted ones. An optional
// fifth file lists words the conversion gets wrong (wrong<TAB>right per
// line), replaced in every converted text.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

static bool readTable(const char* path, std::map<int, std::string>& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::cerr << "strgen: cannot read " << path << "\n";
    return false;
  }
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    size_t tab = line.find('\t');
    if (tab == std::string::npos) {
      std::cerr << path << ":" << lineNo << ": missing tab\n";
      return false;
    }
    int id = std::stoi(line.substr(0, tab));
    std::string raw = line.substr(tab + 1), text;
    for (size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] == '\\' && i + 1 < raw.size()) {
        char c = raw[++i];
        text += c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
      } else {
        text += raw[i];
      }
    }
    if (out.count(id)) {
      std::cerr << path << ":" << lineNo << ": duplicate id " << id << "\n";
      return false;
    }
    out[id] = text;
  }
  return true;
}

static void emit(std::ostream& os, const char* name, const std::map<int, std::string>& t) {
  os << "static const StrEntry " << name << "[] = {\n";
  for (auto& [id, text] : t) {
    os << "  {" << id << ", \"";
    for (unsigned char c : text) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      os << buf;
    }
    os << "\", " << text.size() << "},\n";
  }
  os << "  {0, nullptr, 0}};\n";
}

// Word pairs of a corrections file: wrong<TAB>right per line.
static bool readWords(const char* path, std::vector<std::pair<std::string, std::string>>& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::cerr << "strgen: cannot read " << path << "\n";
    return false;
  }
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const size_t tab = line.find('\t');
    if (tab == 0 || tab == std::string::npos) {
      std::cerr << path << ":" << lineNo << ": expected wrong<TAB>right\n";
      return false;
    }
    out.emplace_back(line.substr(0, tab), line.substr(tab + 1));
  }
  return true;
}

int main(int argc, char** argv) {
  if (argc < 4 || argc > 6) {
    std::cerr << "usage: strgen simplified.txt traditional.txt out.cpp [traditional-overrides.txt [words.txt]]\n";
    return 2;
  }
  std::map<int, std::string> simp, trad, overrides;
  if (!readTable(argv[1], simp) || !readTable(argv[2], trad)) return 1;
  if (argc == 6) {
    std::vector<std::pair<std::string, std::string>> words;
    if (!readWords(argv[5], words)) return 1;
    for (auto& [id, text] : trad)
      for (const auto& [wrong, right] : words)
        for (size_t at = text.find(wrong); at != std::string::npos; at = text.find(wrong, at + right.size()))
          text.replace(at, wrong.size(), right);
  }
  if (argc >= 5) {
    if (!readTable(argv[4], overrides)) return 1;
    for (auto& [id, text] : overrides) {
      if (!simp.count(id)) {
        std::cerr << argv[4] << ": id " << id << " is not in the string table\n";
        return 1;
      }
      trad[id] = text;
    }
  }
  std::ostringstream os;
  os << "// Generated from the string table; do not edit.\n#include <cstddef>\n"
        "namespace pf::detail {\nstruct StrEntry { int id; const char* text; size_t len; };\n";
  emit(os, "kSimplified", simp);
  emit(os, "kTraditional", trad);
  os << "const StrEntry* SimplifiedStrings() { return kSimplified; }\n"
        "const StrEntry* TraditionalStrings() { return kTraditional; }\n}\n";
  std::ofstream out(argv[3], std::ios::binary);
  out << os.str();
  return out ? 0 : 1;
}
