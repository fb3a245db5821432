#pragma once
// The tie-break catalogue and the stored method list. A method's code is its
// position in the catalogue (string 200); a group stores its chosen methods as
// their codes, each followed by ';' ("4;1;14;"). The pairing engine reads
// those codes, so they are part of the competition file format.
#include <string>
#include <vector>

#include "eventsetup/export.h"

namespace es {

// The names of the catalogue, in code order.
ES_API std::vector<std::string> TieBreakNames();

// The lists a ranking page offers, each a string of names in its own order.
enum class OfferedList { I0, I1, M, FB, CT, TM, HW };
// The string number of an offered list.
ES_API int OfferedListString(OfferedList list);

// The offered list of a ranking page: an individual ranking (toopType 0 or
// less) by context (0 ordinary, 1 two games counted as one match, 2 members
// of a fixed-board team); a team ranking by system and team kind.
ES_API OfferedList ChooseOfferedList(int toopType, int bpType, int rankContext);

// Stored codes → the chosen names, each followed by ';'. Codes that are not
// numbers read as 0; codes outside the catalogue are dropped.
ES_API std::string DecodeMethodList(const std::string& stored);

// The two list boxes of the ranking page (available methods, chosen methods in
// order) with their moving buttons.
class ES_API MethodLists {
 public:
  std::vector<std::string> available;
  std::vector<std::string> chosen;
  int availableSel = -1;
  int chosenSel = -1;

  // Fills both lists from the stored text and the offered list's names text:
  // a chosen name stays when the offered text contains it; the available list
  // is the offered names not chosen.
  void Build(const std::string& stored, const std::string& offeredText);
  // The chosen entries as stored text; a name outside the catalogue is kept
  // as it is.
  std::string Encode() const;

  void Choose();    // "→"
  void Remove();    // "←"
  void MoveUp();    // "↑"
  void MoveDown();  // "↓"

  struct Arrows {
    bool choose = false, remove = false, up = false, down = false;
  };
  Arrows ArrowStates() const;
};

}  // namespace es
