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
  // With rotating sets (mode 0) on a movement in which some pair would play
  // a set twice, the organiser is offered the same set at every table of a
  // round instead; declining creates nothing.
  int PardonArrang(int mode, std::string& section);
  // Fills round `round` from the movement; false when no movement was chosen.
  bool lookupStart(int round);

  // The table file; the program folder's "HOWELLMOVEMENT.ini" by default.
  std::string sFile;

  // Parses one round's entries ("1:8>3;2:7>4;…").
  static std::vector<H_desk> ParseRound(const std::string& text);
  // Rounds 1 .. `rounds` of `section` of the table file `file`.
  static std::vector<std::vector<H_desk>> ReadRounds(const std::string& file, const std::string& section,
                                                     int rounds);

  // What a movement does to the pairs 1 .. `pairs` (positions beyond are
  // the phantom of an odd field): a pair meeting another twice, and a pair
  // playing a board set twice, which a duplicate event cannot score.
  struct MovementCheck {
    std::vector<std::pair<int, int>> repeatedMeetings;  // (lower, higher) pair
    std::vector<std::pair<int, int>> repeatedSets;      // (pair, set)
    bool Sound() const { return repeatedMeetings.empty() && repeatedSets.empty(); }
  };
  static MovementCheck CheckMovement(const std::vector<std::vector<H_desk>>& rounds, int pairs);

  // The dealing in force after PardonArrang: 0 rotating sets, 1 one set a round.
  int Mode() const { return mode_; }

 private:
  player* pList_ = nullptr;
  std::string section_;
  std::vector<player*> sorted_;
  bool haveSorted_ = false;
  int teams_ = 0;
  bool odd_ = false;
  int mode_ = 0;
};
