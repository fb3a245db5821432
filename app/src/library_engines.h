#pragma once
// The pairing engines of the engine library behind the match creation's seam.
#include <memory>

#include "engine/Pairing.h"
#include "match_creation.h"

std::unique_ptr<MatchEngines> CreateLibraryEngines();

// The points-system pairers of the round panel. The engine's own pairers run
// behind their progress dialogs; tests script them.
class CMainDataSever;
struct fGroup;
struct player;
struct Prefabricate;
template <class T>
class CListEx;

struct PointsPairing {
  CMainDataSever* dm = nullptr;  // BoutPam, RatingHead, DiskSides, the progress bar
  fGroup* group = nullptr;
  player* list = nullptr;        // the entrant list
  CListEx<Prefabricate*>* presets = nullptr;
  int round = 0;                 // the round paired
};

// How the last run of a points-system pairer ended: the organiser's abort,
// or repeat meetings and second byes left that the pairer could not show to
// be the fewest possible, with what the round holds.
struct PairEnd {
  PairStop stop = PairStop::None;
  int repeats = 0;
  int secondByes = 0;
};

class PointsPairers {
 public:
  virtual ~PointsPairers();
  // The new pairer (CArrangSumDw). True when the user aborted the run.
  virtual bool PairNew(const PointsPairing& a);
  // The old pairer of later rounds (CArrangedSumJf). True when paired (an
  // aborted run has seated everyone too).
  virtual bool PairOld(const PointsPairing& a);
  // How the last PairNew or PairOld ended.
  virtual PairEnd LastEnd() const { return last_; }
  // The first-round pairer (CArrangedSUM) with the round's options. True
  // when paired.
  virtual bool PairFirst(const PointsPairing& a);

 protected:
  PairEnd last_;
};

// The pairers in use (the engine's own unless replaced; null restores them).
void SetPointsPairers(std::unique_ptr<PointsPairers> pairers);
PointsPairers& GetPointsPairers();
