#pragma once
// The pairing engines of the engine library behind the match creation's seam.
#include <memory>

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

class PointsPairers {
 public:
  virtual ~PointsPairers();
  // The new pairer (CArrangSumDw). True when the user aborted the run.
  virtual bool PairNew(const PointsPairing& a);
  // The old pairer of later rounds (CArrangedSumJf). True when paired.
  virtual bool PairOld(const PointsPairing& a);
  // The first-round pairer (CArrangedSUM) with the round's options. True
  // when paired.
  virtual bool PairFirst(const PointsPairing& a);
};

// The pairers in use (the engine's own unless replaced; null restores them).
void SetPointsPairers(std::unique_ptr<PointsPairers> pairers);
PointsPairers& GetPointsPairers();
