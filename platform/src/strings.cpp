/*
 * Looks up program texts by number in a simplified or a traditional table. Both tables are built
 * on the first lookup and never change afterwards, so returned references stay valid. The current
 * language starts from the environment and sits in an atomic that the one-argument LoadStr reads
 * on each call.
 */
#include "platform/strings.h"

#include <strings.h>

#include <atomic>
#include <cstdlib>
#include <unordered_map>

namespace pf::detail {
struct StrEntry {
  int id;
  const char* text;
  size_t len;
};
const StrEntry* SimplifiedStrings();
const StrEntry* TraditionalStrings();
}  // namespace pf::detail

namespace pf {
namespace {

using Table = std::unordered_map<int, std::string>;

Table build(const detail::StrEntry* e) {
  Table t;
  // A null text ends the list; of entries sharing an id, emplace keeps the first.
  for (; e->text; ++e) t.emplace(e->id, std::string(e->text, e->len));
  return t;
}

const Table& table(Lang lang) {
  static const Table simp = build(detail::SimplifiedStrings());
  static const Table trad = build(detail::TraditionalStrings());
  return lang == Lang::Traditional ? trad : simp;
}

Lang fromEnv() {
  const char* v = std::getenv("TAVRIX_LANG");
  if (!v) return Lang::Simplified;
  // Compares only as many characters as the tag has, ignoring case, so "zh_tw.UTF-8" also gives
  // Traditional.
  for (const char* t : {"zh_TW", "zh-TW", "zh_HK", "zh-HK", "traditional", "hant", "zh-Hant", "1028"})
    if (strncasecmp(v, t, std::char_traits<char>::length(t)) == 0) return Lang::Traditional;
  return Lang::Simplified;
}

std::atomic<Lang> g_lang{fromEnv()};

}  // namespace

const std::string& LoadStr(int id, Lang lang) {
  static const std::string empty;
  const Table& t = table(lang);
  auto it = t.find(id);
  return it == t.end() ? empty : it->second;
}

const std::string& LoadStr(int id) { return LoadStr(id, g_lang.load()); }

void SetLanguage(Lang lang) { g_lang.store(lang); }
Lang GetLanguage() { return g_lang.load(); }

}  // namespace pf
