#pragma once
// Card-game team results: the levels each side reached (or a win or forfeit)
// turned into level points and match points by the group's scoring table, and
// the deals of a table that plays a fixed number of them.
#include <string>
#include <vector>

#include "matchedit/export.h"
#include "matchedit/levels.h"
#include "matchedit/player.h"

class CMainDataSever;

namespace pk {

// Choices of a side's level box: 0 "0", 1-14 the levels "2".."A+" (level =
// index + 1), then a win by the opponent's forfeit and a forfeit. A side
// playing alone chooses among "未知", "胜" and "弃" (0, 1, 2).
constexpr int kWin = 15;
constexpr int kForfeit = 16;
constexpr int kAloneUnknown = 0;
constexpr int kAloneWin = 1;
constexpr int kAloneForfeit = 2;

enum Mode { kBoth = 0, kLeftOnly = 1, kRightOnly = 2 };

struct Points {
  float leftMatch = 0, leftLevel = 0, rightMatch = 0, rightLevel = 0;
};

// The row whose Ordinal equals `diff`, else the last row; null for no rows.
ME_API const stuctPk_Score* RowFor(const stuctPk_Score* head, int diff);
ME_API Points Compute(const stuctPk_ScoreGrade& g, Mode mode, int left, int right);
// After `changed` took a new choice, the other side follows it.
ME_API void Couple(int changed, int& other);
// The box choice a round record shows.
ME_API int ChoiceOf(const Rival* r, bool alone);
// OK: writes both round records (either may be null).
ME_API void Write(const stuctPk_ScoreGrade& g, Mode mode, int left, int right, const Points& p,
                  Rival* l, Rival* r);

// One deal of a table with a fixed number of deals.
struct Deal {
  int number = 0;            // from 1
  int serial = 0;
  unsigned char winner = 0;  // 0 undecided, 1 left, 2 right
  unsigned char levels = 0;  // 0 undecided, 1-3
};
// The deals of a table: `count` deals numbered from the left team's level.
// The teams' game rows must be loaded.
ME_API std::vector<Deal> BuildDeals(const Rival* left, const Rival* right, int count,
                                    bool hasRight);
// The first deal not fully entered, or -1.
ME_API int FirstUndecided(const std::vector<Deal>& deals);
// Stores the deal rows and both teams in one transaction; false when a
// statement failed (then the file is as it was).
ME_API bool SaveDeals(CMainDataSever& m, player* left, player* right, const std::vector<Deal>& deals);

}  // namespace pk
