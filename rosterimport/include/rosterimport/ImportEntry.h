#pragma once
// One entrant waiting to be written into the open competition, and the texts
// of the program's string table the roster import shows.
#include <list>
#include <string>

#include "rosterimport/export.h"

namespace ri {

// The text of string `id`; the built-in copy when the table has none.
RI_API std::string Str(int id);
// printf-style filling of a string-table text ("%s", "%d" only).
RI_API std::string Fill(const std::string& format, const std::string& a = "", const std::string& b = "",
                        const std::string& c = "", const std::string& d = "");

}  // namespace ri

struct RI_API ImportEntry {
  ImportEntry();
  std::string name;
  std::string troop;  // "个人" by default
  int sex = 1;        // nonzero male, 0 female
  std::string TEL;
  std::string title;  // stored in RRating
  std::string IDNumber;
  std::string Native;
  float IRating = 0.0f;
  float K = 25.0f;
  int compositor = 0;  // shown only
  std::string club;    // the team row's troop in team groups
  std::string groupName;  // empty: the current group
};

// The import list the pages hand to the writing page, in the order taken.
using ImportList = std::list<ImportEntry>;
