#pragma once
// The province, city and county lists of the data folder ("Province.ini",
// "City.ini", "County.ini"): UTF-8 lines "id,unused,name[,parent id]".
#include <string>
#include <vector>

#include "eventsetup/export.h"

struct RegionNode {
  int id = 0;
  std::string name;
  RegionNode* prev = nullptr;
  RegionNode* next = nullptr;
};

class ES_API CLoadRegional {
 public:
  CLoadRegional() = default;
  CLoadRegional(const CLoadRegional&) = delete;
  CLoadRegional& operator=(const CLoadRegional&) = delete;

  // Reads the list of `kind` ("Province", "City" or "County") whose parent id
  // is `parentId` (0: every entry). Returns the first entry, or null for an
  // unknown kind, a missing file or an empty list. The previous list is freed.
  RegionNode* GetList(const std::string& kind, int parentId);
  // Same, from the lines of a file already read (for callers with the text).
  RegionNode* ParseList(const std::string& text, int parentId);

 private:
  std::vector<RegionNode> nodes_;
};

namespace es {
// Reads `kind`'s list for a region drop-down: the provinces are never
// filtered, a city or county list without a parent id (0 or below) is empty.
ES_API std::vector<std::pair<int, std::string>> RegionEntries(CLoadRegional& loader,
                                                               const std::string& kind, int parentId);
}  // namespace es
