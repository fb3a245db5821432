/*
 * Test helpers: a clock installed for the object's lifetime, whose callback captures this, so it
 * must stay in place, and an event pump.
 */
#pragma once
#include <QApplication>
#include <QElapsedTimer>
#include <cstdint>

#include "lots/BallotTypes.h"

// The draw clock, moved by hand.
struct SteppedClock {
  int64_t now = 1'000'000;
  SteppedClock() { lots::SetClock([this] { return now; }); }
  ~SteppedClock() { lots::SetClock(nullptr); }
  void Advance(int64_t ms) { now += ms; }
};

inline void Pump() {
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
}
