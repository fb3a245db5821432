#pragma once
// Private-profile (INI) files with the semantics the program relies on:
// sections and keys compare case-insensitively, values keep every character
// (',' and ';' included), missing keys give the caller's default.
// Files are read as UTF-8, or as GBK when they are not valid UTF-8; writes are
// UTF-8 and replace the file atomically.
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/export.h"

// Reads a value; the result is cut to bufSize-1 bytes (counted as GBK bytes,
// cut on a character boundary), as a caller's fixed buffer would cut it.
// bufSize 0 means no limit.
PF_API std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                           const std::string& def, const std::string& file,
                                           size_t bufSize = 0);
// Reads an integer: optional sign and leading digits; the default when the key
// is missing, 0 when the value starts with no digit.
PF_API int GetPrivateProfileInt(const std::string& section, const std::string& key, int def,
                                const std::string& file);
// Writes a value (creates file and section as needed). Returns false, leaving
// the file as it was, when it cannot be written.
PF_API bool WritePrivateProfileString(const std::string& section, const std::string& key,
                                      const std::string& value, const std::string& file);
// Removes one key, or a whole section.
PF_API bool DeletePrivateProfileKey(const std::string& section, const std::string& key,
                                    const std::string& file);
PF_API bool DeletePrivateProfileSection(const std::string& section, const std::string& file);
PF_API std::vector<std::string> GetPrivateProfileSectionNames(const std::string& file);
// Key/value pairs of one section, in file order.
PF_API std::vector<std::pair<std::string, std::string>> GetPrivateProfileSection(
    const std::string& section, const std::string& file);

namespace pf {

// One INI file parsed in memory, for readers of large tables and writers of
// many keys at once (one atomic write at Save()).
class PF_API ProfileFile {
 public:
  ProfileFile() = default;
  // Loads a file; a missing file is an empty profile (returns false).
  bool Load(const std::string& path);
  // Parses text that is already in memory.
  void Parse(const std::string& bytes);
  bool Save(const std::string& path, std::string* err = nullptr) const;
  std::string Serialize() const;

  bool HasSection(const std::string& section) const;
  bool HasKey(const std::string& section, const std::string& key) const;
  std::string Get(const std::string& section, const std::string& key, const std::string& def = "",
                  size_t bufSize = 0) const;
  int GetInt(const std::string& section, const std::string& key, int def) const;
  void Set(const std::string& section, const std::string& key, const std::string& value);
  void RemoveKey(const std::string& section, const std::string& key);
  void RemoveSection(const std::string& section);
  std::vector<std::string> SectionNames() const;
  std::vector<std::pair<std::string, std::string>> Section(const std::string& section) const;

  // Numbered-section lists: the names fmt%1, fmt%2, ... (fmt holds one "%d")
  // up to the first section whose `key` is missing or empty.
  std::vector<std::string> NumberedSections(const char* fmt, const std::string& key) const;

 private:
  struct Entry {
    std::string key, value;
  };
  struct Sect {
    std::string name;
    std::vector<Entry> entries;
    // Position in entries of the first entry of each key (ASCII case
    // folded), so that a lookup does not walk every key of a long table.
    std::unordered_map<std::string, size_t> keys;
    const Entry* findKey(const std::string& key) const;
    void reindexKeys();
  };
  Sect* find(const std::string& section);
  const Sect* find(const std::string& section) const;
  void reindex();
  std::vector<Sect> sects_;
  // Position in sects_ of the first section of each name (ASCII case folded),
  // so that a lookup does not walk every section.
  std::unordered_map<std::string, size_t> index_;
};

// Integer text of the profile functions: optional blanks, sign, digits.
PF_API int ProfileAtoi(const std::string& text);

}  // namespace pf
