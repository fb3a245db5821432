#pragma once
// Reading one rule set of the store "RankinSchem.ini" (data folder): the
// section "ID<n>" becomes the group blocks it carries. Every reader of a
// rule-set section goes through ReadRuleSetSection.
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

}  // namespace es
