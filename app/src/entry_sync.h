#pragma once
// The work of the entry download and of the level synchronisation: merging
// downloaded entrants into the group and storing the platform's ratings and
// level titles. The platform operations come through EntryPlatform; the
// roster commands stay greyed until the platform link offers them.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "duplicate_check.h"

class CMainDataSever;
class QWidget;
struct player;

// The platform operations the two commands need.
class EntryPlatform {
 public:
  virtual ~EntryPlatform() = default;
  // The level title of an identity number into `title`; negative: no reply.
  virtual int GetUserLevel(const std::string& idNumber, std::string& title, const std::string& native) = 0;
  // 0 with the rating and K, positive when the platform knows none,
  // negative when it did not answer.
  virtual int GetRating(const std::string& idNumber, int eventType, int sourceId, float& rating, float& k) = 0;
};

// One downloaded entrant with the address of its photo (empty: none).
struct DownloadedEntrant {
  std::unique_ptr<player> record;
  std::string photoUrl;
};

struct EntryDownload {
  bool teamGroup = false;
  EntryPlatform* platform = nullptr;
  // Fetches a photo; true when it arrived.
  std::function<bool(const std::string& url, PictureBlob& photo)> fetchPhoto;
  // Asks about a duplicate (the duplicate dialog by default).
  std::function<int(player* downloaded, player* existing, int& applyToRest)> ask;
  // A stored new entrant gets its row (team rosters: under its team).
  std::function<void(player* entrant)> addRow;
};

// The change-tracking key of a group's ratings.
std::string RatingKey(int groupId);

// Merges the downloaded entrants into the current group; the list is used
// up. Returns the count of new entrants stored.
int DownloadEntries(CMainDataSever& dm, std::vector<DownloadedEntrant>& list, const EntryDownload& how);

// Stores the platform's ratings (and titles when asked) of every entrant:
// -1 when the group's rating kind has none, else 0. The key is set only when
// every request had an answer. `rowChanged` is told of each saved entrant.
int LevelSyncIndividuals(CMainDataSever& dm, EntryPlatform& platform,
                         const std::function<void(player*)>& rowChanged = {});
// The same for the members of every team; a team whose requests stop
// answering is left for the next one.
int LevelSyncTeams(CMainDataSever& dm, EntryPlatform& platform,
                   const std::function<void(player*)>& rowChanged = {});

// EntryPlatform on the platform link: titles by identity number with
// getUserLevel, ratings and K with getRating.
std::unique_ptr<EntryPlatform> MakeLinkEntryPlatform(CMainDataSever* dm);

// "等级同步": the synchronisation of the current group in the platform's wait
// dialog. The individual roster refuses an event that is not on the platform
// with a message; otherwise the result of the walk (-1 when the group's kind
// has no ratings).
int RunLevelSync(CMainDataSever* dm, bool teams, QWidget* parent);
