#pragma once
// Results of a round entered in one go (the results grid's OK): the games of
// two-game matches and the round records computed from them.
#include <utility>
#include <vector>

#include "matchedit/export.h"

class CMainDataSever;
struct player;
struct Rival;
struct RivalScore;

namespace me {

// Stores the games and the round records as one apply: one transaction, each
// kind of row through one prepared statement. 1 stored; 0 failed (reported),
// when the file holds none of it and the games keep the ids they had.
ME_API int SaveRoundResults(CMainDataSever& dm, const std::vector<std::pair<player*, Rival*>>& rounds,
                            const std::vector<RivalScore*>& games);

}  // namespace me
