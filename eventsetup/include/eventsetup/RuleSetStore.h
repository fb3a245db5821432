#pragma once
// Rule sets: named copies of a group's settings blocks, kept in the user's
// store "RankinSchem.ini" (data folder; sections "ID0", "ID1", ... in list
// order and the default position in "Default") and exchanged one at a time
// in ".prg" files (section "PRG"). Every reader of a rule-set section goes
// through ReadRuleSetSection and every writer through WriteRuleSetSection.
#include <functional>
#include <string>
#include <vector>

#include "eventsetup/GroupBlocks.h"
#include "eventsetup/export.h"

class CMainDataSever;
namespace pf {
class ProfileFile;
}

namespace es {

struct RuleSetBlocks {
  std::string Title;
  MatchMethodRecord match;
  RankingMethodRecord ranking;
  Step4Data step4;
  Step5Data step5;
  RankingMethodRecord ranking2;
};
// One rule set in memory: the title and the five blocks.
using RuleSet = RuleSetBlocks;

// A store in memory: the rule sets in list order and the default position.
struct RuleSetList {
  std::vector<RuleSet> rows;
  int defaultPos = 0;
};

// Path of the store of the interface language in the data folder.
ES_API std::string RuleSetStorePath();
// Copies the shipped store of the program folder into the data folder when
// the language's store is missing. True when a store exists afterwards.
ES_API bool EnsureRuleSetStore();
// The titles of sections "ID0", "ID1", ... up to the first empty title.
ES_API std::vector<std::string> RuleSetTitles(const pf::ProfileFile& store);
// Reads section `section` into `out`, keys missing taking their defaults.
// False (out untouched) when the section has no title. `data`, when given,
// turns tie-break names in the orders into their positions.
ES_API bool ReadRuleSetSection(const pf::ProfileFile& store, const std::string& section,
                               RuleSetBlocks& out, CMainDataSever* data = nullptr);
// Writes `rs` as section `section` in the order of the store. A rule set of
// an individual event is given ToopType 0 first (the change stays in `rs`).
ES_API void WriteRuleSetSection(pf::ProfileFile& file, const std::string& section, RuleSet& rs);

// Reads the store at `path`: the default position and sections "ID0", "ID1",
// ... up to the first without a title. Filters as the manager takes them: 0
// accepts every section, another value only those whose ToopType (teamKind)
// or BpType (system) is the value minus 1. A missing store is an empty list.
ES_API RuleSetList LoadRuleSetStore(const std::string& path, CMainDataSever* data = nullptr,
                                    int teamKindFilter = 0, int systemFilter = 0);
// Replaces the store at `path` by `list` in one write: either the whole new
// store is in place or the old one is untouched. False with the reason in
// `err` when it could not be written.
ES_API bool SaveRuleSetStore(const std::string& path, RuleSetList& list, std::string* err = nullptr);

// The exchange file: section "PRG". Import gives false (out untouched) when
// the section has no title; export keeps the file's other sections.
ES_API bool ImportRuleSet(const std::string& path, RuleSet& out, CMainDataSever* data = nullptr);
ES_API bool ExportRuleSet(const std::string& path, RuleSet& rs, std::string* err = nullptr);

// How the store's bytes reach the disk; tests put in a writer that fails.
// nullptr puts back the atomic file replace.
using RuleSetFileWriter = std::function<bool(const std::string& path, const std::string& bytes, std::string* err)>;
ES_API void SetRuleSetFileWriter(RuleSetFileWriter writer);

}  // namespace es
