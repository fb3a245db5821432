#include "platform/profile.h"

#include <strings.h>

#include <map>
#include <mutex>

#include "platform/folders.h"
#include "platform/format.h"
#include "platform/textcodec.h"

namespace pf {
namespace {

// Every byte compared: a NUL inside a damaged file's key must not end the
// comparison.
bool ieq(const std::string& a, const std::string& b) { return EqualsNoCaseAscii(a, b); }

// Blanks, tabs, CRs and the zero-width no-break space (a BOM that another
// file's concatenation left inside a line) go from both ends.
std::string trim(const std::string& s) {
  static const std::string kZwnbsp = "\xEF\xBB\xBF";
  size_t b = 0, e = s.size();
  for (;;) {
    if (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
    else if (e - b >= 3 && s.compare(b, 3, kZwnbsp) == 0) b += 3;
    else break;
  }
  for (;;) {
    if (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
    else if (e - b >= 3 && s.compare(e - 3, 3, kZwnbsp) == 0) e -= 3;
    else break;
  }
  return s.substr(b, e - b);
}

std::string cut(const std::string& v, size_t bufSize) {
  if (bufSize == 0) return v;
  return CutGbkBytes(v, bufSize - 1);
}

// Parsed files kept between calls, dropped when the file's time or size change,
// so that readers of long tables do not parse the file once per key.
struct Cached {
  FileStamp stamp;
  ProfileFile pf;
};
std::mutex g_mu;
std::map<std::string, Cached> g_cache;

// Calls f(const ProfileFile&) on the current content of `path`, under the lock.
template <class F>
auto withFile(const std::string& path, F f) {
  std::lock_guard<std::mutex> l(g_mu);
  const FileStamp stamp = StampOfFile(path);
  if (!stamp.exists) {
    g_cache.erase(path);
    static const ProfileFile empty;
    return f(empty);
  }
  auto it = g_cache.find(path);
  if (it == g_cache.end() || it->second.stamp != stamp) {
    Cached c;
    c.pf.Load(path);
    c.stamp = stamp;
    if (g_cache.size() > 64) g_cache.clear();
    it = g_cache.insert_or_assign(path, std::move(c)).first;
  }
  return f(it->second.pf);
}

// Read-modify-write of one file under the lock; the cache is dropped for it.
template <class F>
bool modifyFile(const std::string& path, F f) {
  std::lock_guard<std::mutex> l(g_mu);
  g_cache.erase(path);
  ProfileFile pf;
  pf.Load(path);
  f(pf);
  return pf.Save(path);
}

}  // namespace

static std::string foldCase(const std::string& s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

int ProfileAtoi(const std::string& text) { return static_cast<int>(ParseInt(text)); }

bool ProfileFile::Load(const std::string& path) {
  sects_.clear();
  index_.clear();
  std::string bytes;
  if (!ReadWholeFile(path, bytes)) return false;
  Parse(bytes);
  return true;
}

void ProfileFile::Parse(const std::string& bytes) {
  sects_.clear();
  std::string text = DecodeLegacyText(bytes);
  // Lines before the first section header are kept in a nameless section.
  sects_.push_back({"", {}, {}});
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t nl = text.find('\n', pos);
    if (nl == std::string::npos) nl = text.size();
    std::string line = text.substr(pos, nl - pos);
    // Every CR before the LF: files whose line ends were converted twice end
    // their lines in CR CR LF.
    while (!line.empty() && line.back() == '\r') line.pop_back();
    std::string t = trim(line);
    if (!t.empty() && t.front() == '[' && t.find(']') != std::string::npos) {
      sects_.push_back({trim(t.substr(1, t.find(']') - 1)), {}, {}});
    } else if (size_t eq = line.find('='); eq != std::string::npos && !trim(line.substr(0, eq)).empty()) {
      sects_.back().entries.push_back({trim(line.substr(0, eq)), trim(line.substr(eq + 1))});
    } else if (!(nl == text.size() && line.empty())) {
      // Comments and blank lines survive a rewrite as nameless entries.
      sects_.back().entries.push_back({"", line});
    }
    pos = nl + 1;
  }
  reindex();
}

std::string ProfileFile::Serialize() const {
  std::string out;
  for (const Sect& s : sects_) {
    // Only the lines before the first header go without one: a section of
    // the file named "[]" keeps its header.
    if (!s.name.empty() || &s != &sects_.front()) out += "[" + s.name + "]\n";
    for (const Entry& e : s.entries) {
      if (e.key.empty()) out += e.value + "\n";
      else out += e.key + "=" + e.value + "\n";
    }
  }
  // Marks at the very start are read as the file's byte-order mark, never as
  // text: a first line that begins with some is written without them.
  static const std::string kBom = "\xEF\xBB\xBF";
  size_t lead = 0;
  while (out.compare(lead, kBom.size(), kBom) == 0) lead += kBom.size();
  out.erase(0, lead);
  return out;
}

bool ProfileFile::Save(const std::string& path, std::string* err) const {
  return WriteFileAtomic(path, Serialize(), err);
}

void ProfileFile::Sect::reindexKeys() {
  keys.clear();
  for (size_t i = 0; i < entries.size(); ++i)
    if (!entries[i].key.empty()) keys.emplace(foldCase(entries[i].key), i);
}

const ProfileFile::Entry* ProfileFile::Sect::findKey(const std::string& key) const {
  if (key.empty()) return nullptr;
  auto it = keys.find(foldCase(key));
  return it == keys.end() ? nullptr : &entries[it->second];
}

void ProfileFile::reindex() {
  index_.clear();
  for (size_t i = 0; i < sects_.size(); ++i) {
    if (!sects_[i].name.empty()) index_.emplace(foldCase(sects_[i].name), i);
    sects_[i].reindexKeys();
  }
}

ProfileFile::Sect* ProfileFile::find(const std::string& section) {
  if (section.empty()) return nullptr;
  auto it = index_.find(foldCase(section));
  return it == index_.end() ? nullptr : &sects_[it->second];
}

const ProfileFile::Sect* ProfileFile::find(const std::string& section) const {
  return const_cast<ProfileFile*>(this)->find(section);
}

bool ProfileFile::HasSection(const std::string& section) const { return find(section) != nullptr; }

bool ProfileFile::HasKey(const std::string& section, const std::string& key) const {
  const Sect* s = find(section);
  return s && s->findKey(key);
}

std::string ProfileFile::Get(const std::string& section, const std::string& key, const std::string& def,
                             size_t bufSize) const {
  if (const Sect* s = find(section))
    if (const Entry* e = s->findKey(key)) return cut(e->value, bufSize);
  return cut(def, bufSize);
}

int ProfileFile::GetInt(const std::string& section, const std::string& key, int def) const {
  if (!HasKey(section, key)) return def;
  std::string v = Get(section, key);
  if (v.empty()) return def;
  return ProfileAtoi(v);
}

void ProfileFile::Set(const std::string& section, const std::string& key, const std::string& value) {
  Sect* s = find(section);
  if (!s) {
    sects_.push_back({section, {}, {}});
    s = &sects_.back();
    if (!section.empty()) index_.emplace(foldCase(section), sects_.size() - 1);
  }
  if (auto it = s->keys.find(foldCase(key)); !key.empty() && it != s->keys.end()) {
    s->entries[it->second].value = value;
    return;
  }
  // New keys go after the last key, before trailing blank lines. Only those
  // keyless lines move, so no indexed position changes.
  auto pos = s->entries.end();
  while (pos != s->entries.begin() && std::prev(pos)->key.empty() && trim(std::prev(pos)->value).empty()) --pos;
  pos = s->entries.insert(pos, {key, value});
  if (!key.empty()) s->keys.emplace(foldCase(key), size_t(pos - s->entries.begin()));
}

void ProfileFile::RemoveKey(const std::string& section, const std::string& key) {
  if (Sect* s = find(section)) {
    if (!s->findKey(key)) return;
    std::erase_if(s->entries, [&](const Entry& e) { return !e.key.empty() && ieq(e.key, key); });
    s->reindexKeys();
  }
}

void ProfileFile::RemoveSection(const std::string& section) {
  std::erase_if(sects_, [&](const Sect& s) { return !s.name.empty() && ieq(s.name, section); });
  reindex();
}

std::vector<std::string> ProfileFile::SectionNames() const {
  std::vector<std::string> out;
  for (const Sect& s : sects_)
    if (!s.name.empty()) out.push_back(s.name);
  return out;
}

std::vector<std::pair<std::string, std::string>> ProfileFile::Section(const std::string& section) const {
  std::vector<std::pair<std::string, std::string>> out;
  if (const Sect* s = find(section))
    for (const Entry& e : s->entries)
      if (!e.key.empty()) out.emplace_back(e.key, e.value);
  return out;
}

std::vector<std::string> ProfileFile::NumberedSections(const char* fmt, const std::string& key) const {
  std::vector<std::string> out;
  for (int i = 1;; ++i) {
    std::string name = Format(fmt, i);
    if (Get(name, key).empty()) break;
    out.push_back(name);
  }
  return out;
}

}  // namespace pf

std::string GetPrivateProfileString(const std::string& section, const std::string& key, const std::string& def,
                                    const std::string& file, size_t bufSize) {
  return pf::withFile(file, [&](const pf::ProfileFile& p) { return p.Get(section, key, def, bufSize); });
}

int GetPrivateProfileInt(const std::string& section, const std::string& key, int def, const std::string& file) {
  return pf::withFile(file, [&](const pf::ProfileFile& p) { return p.GetInt(section, key, def); });
}

bool WritePrivateProfileString(const std::string& section, const std::string& key, const std::string& value,
                               const std::string& file) {
  return pf::modifyFile(file, [&](pf::ProfileFile& p) { p.Set(section, key, value); });
}

bool DeletePrivateProfileKey(const std::string& section, const std::string& key, const std::string& file) {
  return pf::modifyFile(file, [&](pf::ProfileFile& p) { p.RemoveKey(section, key); });
}

bool DeletePrivateProfileSection(const std::string& section, const std::string& file) {
  return pf::modifyFile(file, [&](pf::ProfileFile& p) { p.RemoveSection(section); });
}

std::vector<std::string> GetPrivateProfileSectionNames(const std::string& file) {
  return pf::withFile(file, [&](const pf::ProfileFile& p) { return p.SectionNames(); });
}

std::vector<std::pair<std::string, std::string>> GetPrivateProfileSection(const std::string& section,
                                                                          const std::string& file) {
  return pf::withFile(file, [&](const pf::ProfileFile& p) { return p.Section(section); });
}
