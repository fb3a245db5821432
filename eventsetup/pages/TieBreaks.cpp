// The tie-break catalogue, the offered lists and the moving buttons.
#include "eventsetup/TieBreaks.h"

#include <algorithm>

#include "platform/folders.h"
#include "platform/format.h"
#include "platform/strings.h"

namespace es {

namespace {

// The codes' catalogue and the string numbers of the offered lists.
constexpr int kCatalogue = 200;

std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> parts;
  SplitString(parts, text, ';');
  return parts;
}

}  // namespace

// A name's position in this list is the code under which it is stored, so the order of the
// catalogue string must stay as it is. The string is loaded and split anew on each call.
std::vector<std::string> TieBreakNames() { return Split(pf::LoadStr(kCatalogue)); }

int OfferedListString(OfferedList list) {
  switch (list) {
    case OfferedList::I0: return 4;
    case OfferedList::I1: return 15;
    case OfferedList::M: return 31;
    case OfferedList::FB: return 12;
    case OfferedList::CT: return 62542;
    case OfferedList::TM: return 62540;
    case OfferedList::HW: return 365;
  }
  return 4;
}

// rankContext counts only while toopType is 0 or less. Above that, bpType 6 and 5 outrank
// toopType: toopType 2 with bpType 5 gives TM, while toopType 2 with bpType 0 gives CT.
OfferedList ChooseOfferedList(int toopType, int bpType, int rankContext) {
  if (toopType <= 0) {
    if (rankContext == 1) return OfferedList::I1;
    if (rankContext == 2) return OfferedList::M;
    return OfferedList::I0;
  }
  if (bpType == 6) return OfferedList::HW;
  if (bpType == 5) return OfferedList::TM;
  return toopType == 1 ? OfferedList::FB : OfferedList::CT;
}

// Turns stored codes into names, keeping their order. With a catalogue of A;B;C the text "2;0"
// becomes "C;A;". A code outside the catalogue is dropped without a word.
std::string DecodeMethodList(const std::string& stored) {
  if (stored.empty()) return {};
  std::vector<std::string> names = TieBreakNames();
  std::string out;
  for (const std::string& part : Split(stored)) {
    long long code = pf::ParseInt(part);
    if (code < 0 || code >= static_cast<long long>(names.size())) continue;
    out += names[static_cast<size_t>(code)];
    out += ';';
  }
  return out;
}

// The chosen list is filled first because the available list is what remains of the offered names
// after it, so no name stands in both.
void MethodLists::Build(const std::string& stored, const std::string& offeredText) {
  chosen.clear();
  // A plain text search, so a name that is part of a longer offered name passes too.
  for (const std::string& name : Split(DecodeMethodList(stored)))
    if (offeredText.find(name) != std::string::npos) chosen.push_back(name);
  chosenSel = chosen.empty() ? -1 : 0;

  available.clear();
  for (const std::string& name : Split(offeredText))
    if (std::find(chosen.begin(), chosen.end(), name) == chosen.end()) available.push_back(name);
  availableSel = available.empty() ? -1 : 0;
}

// The reverse of DecodeMethodList: with a catalogue of A;B;C the chosen names C and A give "2;0;".
// A name that is not in the catalogue is written as its own text.
std::string MethodLists::Encode() const {
  std::vector<std::string> names = TieBreakNames();
  std::string out;
  for (const std::string& entry : chosen) {
    auto it = std::find(names.begin(), names.end(), entry);
    if (it != names.end())
      out += pf::Format("%d", static_cast<int>(it - names.begin()));
    else
      out += entry;
    out += ';';
  }
  return out;
}

namespace {

// Moves the selected entry of `from` to the end of `to`.
void MoveAcross(std::vector<std::string>& from, int& fromSel, std::vector<std::string>& to,
                int& toSel) {
  if (from.empty() || fromSel < 0 || fromSel >= static_cast<int>(from.size())) return;
  to.push_back(from[static_cast<size_t>(fromSel)]);
  from.erase(from.begin() + fromSel);
  // The index now points at the entry that followed the moved one. If the last of three went, 2
  // becomes 1; if the only one went, 0 becomes -1, which means no selection.
  if (fromSel >= static_cast<int>(from.size())) fromSel = static_cast<int>(from.size()) - 1;
  toSel = static_cast<int>(to.size()) - 1;
}

}  // namespace

void MethodLists::Choose() { MoveAcross(available, availableSel, chosen, chosenSel); }
void MethodLists::Remove() { MoveAcross(chosen, chosenSel, available, availableSel); }

// The selection travels with the entry, so repeated calls carry the same entry further up.
void MethodLists::MoveUp() {
  if (chosenSel < 1 || chosenSel >= static_cast<int>(chosen.size())) return;
  std::swap(chosen[static_cast<size_t>(chosenSel)], chosen[static_cast<size_t>(chosenSel - 1)]);
  --chosenSel;
}

void MethodLists::MoveDown() {
  if (chosenSel < 0 || chosenSel + 1 >= static_cast<int>(chosen.size())) return;
  std::swap(chosen[static_cast<size_t>(chosenSel)], chosen[static_cast<size_t>(chosenSel + 1)]);
  ++chosenSel;
}

// Choose and remove depend on the lists alone, not on a selection; up and down need at least two
// chosen entries and room in that direction.
MethodLists::Arrows MethodLists::ArrowStates() const {
  Arrows a;
  a.choose = !available.empty();
  a.remove = !chosen.empty();
  if (chosen.size() >= 2) {
    a.up = chosenSel > 0;
    a.down = chosenSel >= 0 && chosenSel + 1 < static_cast<int>(chosen.size());
  }
  return a;
}

}  // namespace es
