#pragma once
// Per-round records of a group: the pairing options of one round, the
// schedule text of a round and the bye compensation points of a round. All
// three live in table BoutParameter, one row per (Group, Bout).
#include <string>

// Pairing options of one round. The data manager keeps one as `BoutPam` for
// the round being paired; the pairing-scheme dialog fills it and the engine
// reads it. The option texts belong to the program; only indexes are kept.
struct BoutParameter {
  int Group = 0;                  // [Group].id
  unsigned char Bout = 0;         // round number, from 1
  unsigned char evite = 0;        // same team: 0 no avoidance, 1 avoid, 2 avoid where possible
  int move = 1;                   // balance up and down moves between score groups (bool)
  int tcNull = 1;                 // whoever's opponent forfeited may not get the bye (bool)
  unsigned char priority = 0;     // pairing method (first-round or later-round list)
  int order = 0;                  // colour rule (first-round or later-round list)
  unsigned char beginBout = 1;    // kept with the options, at least 1
};

// Schedule text of one round (for example its date and time).
struct BoutMess {
  int Group = 0;
  unsigned char Bout = 0;
  std::string Mess;
};

// Points given to whoever receives the bye in one round.
struct BoutUpPoints {
  int Group = 0;
  unsigned char Bout = 0;
  float UpPoints = 0.0f;
};
