#pragma once
// What every knockout view (the bracket and the table-style chart) shares
// when a command changes entered results: the question that names what it
// would replace or take back, and the one store that writes the change with
// the standings it moves.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "pairboard/export.h"

class CMainDataSever;
struct player;
struct Rival;
namespace me {
class SavedRows;
}

namespace bracket {

// A match whose entered result a command replaces, takes back or erases:
// its competition round (from 1), its table, the entrants of its two sides
// and the round result each holds (RivalResult; none: not named).
struct EnteredMatch {
  int round = 0, table = 0;
  const player* entrants[2] = {nullptr, nullptr};
  int results[2] = {0, 0};
  // The sides' results of a bracket match's result code (0 to 4; any other:
  // none).
  void SetCode(int code);
};

// A match whose new result takes back the matches its players played since:
// its round and table, and theirs (round, table), in playing order.
struct PlayedOn {
  int round = 0, table = 0;
  std::vector<std::pair<int, int>> later;
};

// The question of `command` (the command's name as the organiser reads it):
// the entered results it loses, round by round, each match's table, both
// entrants and their results, then the matches whose players played on,
// then `closing` (empty: whether to change these results, or, when players
// played on, whether to take those matches back). Empty when nothing
// entered is lost.
PB_API std::string EnteredResultsText(const std::vector<EnteredMatch>& lost, const std::vector<PlayedOn>& playedOn,
                                      const std::string& command, const std::string& closing = {});

// Asks that question, No the default; true when nothing entered is lost or
// the organiser says yes.
PB_API bool AskEnteredResults(const std::vector<EnteredMatch>& lost, const std::vector<PlayedOn>& playedOn,
                              const std::string& command, const std::string& closing = {});

// The knockout totals of the current group's entrants (no places: the
// knockout's own matches give those), with each round record's running
// points, from the results in memory, taken at the round the event has
// reached; nothing is written here.
PB_API void SumKnockoutStandings(CMainDataSever* dm);

// Round `round` made current for a change of its results, made inside the
// change's transaction: the records it gives the entrants who sit the round
// out are stored with the change, never before it. Undo() is for a change
// that keeps nothing: memory is as it was before, those records gone again
// and the round current before current again.
class PB_API CurrentForChange {
 public:
  CurrentForChange(CMainDataSever* dm, int round);
  CurrentForChange(const CurrentForChange&) = delete;
  CurrentForChange& operator=(const CurrentForChange&) = delete;
  void Undo();

 private:
  CMainDataSever* dm_;
  int round_, before_;
  std::vector<std::pair<player*, Rival*>> made_;
};

// Runs a change of a knockout group's results as one transaction: `change`
// sets them in memory and returns whether to keep them (false: nothing is
// written, and the change has put memory back as it was); the standings are
// summed from them; then only the rows whose values moved against `taken`
// (the rows taken before the change and what led to it; null: taken now) are
// written. Without an open file the change runs and, when it keeps its
// results, the standings are summed in memory. A change the file refuses is
// reported, the file keeps every byte, and `reload` reads it again. True
// when stored (or nothing to store).
PB_API bool StoreKnockoutChange(CMainDataSever* dm, me::SavedRows* taken, const std::function<bool()>& change,
                                const std::function<void()>& reload);

}  // namespace bracket
