#pragma once
// A digest of the tables of every round paired, so that two builds can be
// shown to pair the same tournaments alike: FNV-1a over each round's tables,
// the table number, then the start numbers in side order.
#include <cstdint>
#include <cstdio>
#include <string>

#include "pairing_field.h"

class TablesDigest {
 public:
  void Add(const PairField& f) {
    for (auto& [table, numbers] : f.Numbers()) {
      Mix(table);
      for (int n : numbers) Mix(n);
      Mix(-1);
    }
  }
  std::string Hex() const {
    char hex[20];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(value_));
    return hex;
  }

 private:
  void Mix(int v) {
    for (int b = 0; b < 4; ++b) {
      value_ ^= static_cast<uint64_t>((static_cast<unsigned>(v) >> (8 * b)) & 0xFFu);
      value_ *= 0x100000001B3ULL;
    }
  }
  uint64_t value_ = 0xCBF29CE484222325ULL;
};
