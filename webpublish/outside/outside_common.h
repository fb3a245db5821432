#pragma once
// Pieces shared by the outside-site records: entrant lists, the table index,
// rank passes, tie-break name lists and the post with its progress window.
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "matchedit/player.h"
#include "matchedit/records.h"
#include "platform/format.h"
#include "webpublish/TextHelpers.h"

namespace wpo {

inline std::string Clean(const std::string& s) { return CleanRecordField(s); }
inline std::string G(double v) { return pf::Format("%g", v); }

// Up to `count` records of a list, in list order.
std::vector<player*> ListOf(player* head, unsigned count);
// The members of a team record, in member order.
std::vector<player*> MembersOf(const player* team);

// Entrants by (round, table), in list order.
class SeatIndex {
 public:
  explicit SeatIndex(const std::vector<player*>& entrants);
  const std::vector<player*>* At(int bout, int seat) const;

 private:
  static int64_t Key(int bout, int seat) { return (int64_t(bout) << 32) ^ uint32_t(seat); }
  std::unordered_map<int64_t, std::vector<player*>> map_;
};

// The other entrant at the same table as `self`'s record `r`, or null.
player* OpponentOf(const SeatIndex& idx, const player* self, const Rival* r);

// Entrants whose compositor is first, first+1, ... (`passes` values), each
// value's entrants in list order.
std::vector<player*> RankPasses(const std::vector<player*>& entrants, int first, int passes);

// "yyyy-mm-dd".
std::string DateText(const SYSTEMTIME& t);

// The sides of one table of a round: the first entrant (list order) with
// the first side and the first with the second side.
struct TableSides {
  player* a = nullptr;
  Rival* ra = nullptr;
  player* b = nullptr;
  Rival* rb = nullptr;
};
// Index = table number (entry 0 unused).
std::vector<TableSides> TablesOf(const std::vector<player*>& entrants, int round);

// A row of the cross table: the row entrant's records by column entrant,
// and the records no other entrant shares (the bye column).
struct CrossRow {
  std::vector<std::vector<const Rival*>> byColumn;
  std::vector<const Rival*> alone;
};
CrossRow CrossGames(const player* row, const std::vector<player*>& list, const SeatIndex& idx,
                    const std::unordered_map<const player*, size_t>& column);
// A cell: empty (",") without a counted game; with the group's `jusum` the
// encounter's balance gives its match points, else the row's scores add.
std::string CrossCell(const fGroup* g, const std::vector<const Rival*>& games, bool skipUnplayed);

// The entrant columns of the cross table: one per entrant, with an odd count
// the bye column, then the score (points or total score, as the group ranks).
class CrossColumns {
 public:
  explicit CrossColumns(const std::vector<player*>& list);
  // "number<br/>name," per entrant, the bye column's and the score's titles.
  std::string Titles(const fGroup* g) const;
  // A row's cells: "," against itself, CrossCell against every other entrant
  // (unplayed games left out), the bye cell (`skipUnplayedBye` leaves its
  // unplayed records out too) and the score.
  std::string Cells(const fGroup* g, const player* row, bool skipUnplayedBye) const;

 private:
  const std::vector<player*>& list_;
  SeatIndex idx_;
  std::unordered_map<const player*, size_t> column_;
};

// The round columns of a row of the points tables, rounds 1 to the group's
// last: "[*]opponent,running total," for a game ("*" on the first side, "-"
// for the total of a forfeit, empty before a result), ",," for a round
// without a record, a bye or past `limit`.
std::string RoundCells(const fGroup* g, const SeatIndex& idx, const player* p, int limit);

// Names of a tie-break text "a;b;c;" in order (the walk stops at a rest
// without ';').
std::vector<std::string> WalkNames(const std::string& text);

// The entry of string 62534 that stands for the round-by-round decrement
// method. `withKind3` adds the cumulative kind.
std::string DecrementName(int decrType, int decrMethod, bool withKind3);
// The names text with "逐轮递减法" replaced by DecrementName.
std::string ReplaceDecrement(const std::string& names, int decrType, int decrMethod, bool withKind3);
// Replaces every `from` by `to`.
std::string ReplaceAll(std::string s, const std::string& from, const std::string& to);

// The level title of a player ("" without one) and its mark (0).
std::string LevelTitle(const player* p);
int LevelMark(const player* p);

// One of the fixed test group identifiers, at random.
std::string RandomTestGroup();

// Shows the progress text, posts "post=" + `encoded` to `url` and hides the
// window again; the reply (empty after a failed exchange).
std::string PostRecord(const std::string& url, const std::string& encoded, const std::string& progressText);
// Shows the reply in the server-message window.
void ShowReply(const std::string& utf8);
// The site's address + page, or empty with a message when the address is unset.
std::string SiteUrl(const char* key, const char* page);

// An outside site's results post: the address key and page, the progress
// text, whether the record goes out in the legacy code page, and whether the
// reply comes back percent-encoded.
struct SitePost {
  const char* key;
  const char* page;
  const char* progressText;
  bool legacyRecord;
  bool encodedReply;
};
// Posts the record `build` makes for the event and group (the fixed test
// event and a random test group when `test`) to the site and shows its reply.
// 0 without a group, without the site's address or without a reply.
int SendRecord(const SitePost& site, const SysParameter* sys, bool test,
               const std::function<std::string(const std::string& eventId, const std::string& groupId)>& build);

}  // namespace wpo

namespace wpo {

// One team of the team tables: its counted members, best first, and total.
struct TeamRow {
  player* team = nullptr;
  std::vector<player*> members;
  double total = 0;
};

// The teams of an individual group ranked from their members' standings:
// groups of equal totals in table order (ties regrouped by BuildTeamRanking
// when the group asks for it).
std::vector<std::vector<TeamRow>> RankTeams(const fGroup* g, const std::vector<player*>& players,
                                            const std::vector<player*>& teams);

}  // namespace wpo
