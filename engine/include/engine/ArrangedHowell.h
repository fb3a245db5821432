#pragma once
// CArrangedHowell: the rounds of a card-game team event by a Howell movement
// from the shipped table "HOWELLMOVEMENT.ini" (sections "H-%d" by the number
// of teams rounded up to even; a phantom team makes an odd field even).
#include <string>
#include <vector>

#include "engine/export.h"
#include "matchedit/player.h"

class SUM_API CArrangedHowell {
 public:
  struct H_desk {
    int first = 0;   // team position, 1-based in start-number order
    int second = 0;
    int value = 0;   // the third value of the entry
  };

  explicit CArrangedHowell(player* teams);
  ~CArrangedHowell();

  // The number of rounds of the movement for this field, 0 when the table
  // has none (string 361 shown). On success `section` takes the section name.
  int PardonArrang(int mode, std::string& section);
  // Fills round `round` from the movement; false when no movement was chosen.
  bool lookupStart(int round);

  // The table file; the program folder's "HOWELLMOVEMENT.ini" by default.
  std::string sFile;

  // Parses one round's entries ("1:8>3;2:7>4;…").
  static std::vector<H_desk> ParseRound(const std::string& text);

 private:
  player* pList_ = nullptr;
  std::string section_;
  std::vector<player*> sorted_;
  bool haveSorted_ = false;
  int teams_ = 0;
  bool odd_ = false;
  int mode_ = 0;
};
