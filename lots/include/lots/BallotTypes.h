#pragma once
// The records of an on-stage draw: the entrants taking part, the card sizes
// and what a card shows. The animations read one millisecond clock that
// tests replace, so they can jump time instead of waiting.
#include <QString>
#include <cstdint>
#include <functional>
#include <string>

#include "lots/export.h"

// One chosen entrant of a draw.
struct ballotPlayer {
  int id = 0;               // record id of the entrant, the key for writing back
  std::string name;         // shown on the turned card and in the calls
  int number = 0;           // start number at the start of the draw: the number on this entrant's card
  int drawnNumber = 0;      // number of the card the entrant turned
};

// Card width and height in pixels, font sizes of its number and of the name.
struct cardSize {
  int width;
  int height;
  int numberFont;
  int nameFont;
};
inline constexpr cardSize kCardSizes[3] = {{120, 160, 30, 15}, {180, 240, 45, 22}, {240, 320, 60, 30}};

// What one card shows; the shuffle exchanges it whole between two cards.
struct cardFace {
  float progress = 0.0f;  // turning progress, 0 to 1
  QString backImage = "cardcover_6.png";
  QString faceImage = "cardcover_0.png";
  bool faceUp = true;
  bool turning = false;
  int number = 0;
  int64_t turnStart = 0;
  ballotPlayer* entrant = nullptr;
};

namespace lots {

// Milliseconds of the animations' clock (a steady clock unless replaced).
BALLOT_API int64_t NowMs();
// Replaces the clock; null restores the steady clock.
BALLOT_API void SetClock(std::function<int64_t()> clock);

}  // namespace lots
