#pragma once
// The platform's groups of an event and the entrants of one group, read from
// the data-centre API for the entry-list download, and the new player records
// made from the entrants the organiser ticked.
#include <json/json.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "webpublish/export.h"

class CWebRequest;
class CRosterIds;
struct player;

struct WebGroupEntry {
  int event_group_id = 0;
  std::string groupName;
  int pay_num = 0;
  int sort = 0;  // kept, not used
  std::string event_group_guid;
};

struct WebEntrant {
  bool inRoster = false;
  std::string name;
  std::string idCard;
  unsigned char sex = 0;  // 0 male, other values female
  std::string teamName;
  std::string tel;
};

// Where the paging of one group's entrants stands.
struct WebNamesPaging {
  Json::Value result;  // the last reply's "result"
  int page = 1;        // the page to ask for; on return the reply's "current_page"
  int total = 0;
  int last_page = 0;
  // The rows the last reply held, and the entrants listed so far (by
  // identity number, or name and team without one): a row listed already is
  // not listed again.
  int pageRows = 0;
  std::unordered_set<std::string> listed;
};

// The login the requests use (the data manager's texts).
struct WebDownLogin {
  CWebRequest* request = nullptr;
  std::string* name = nullptr;
  std::string* digest = nullptr;
};

// Appends the event's groups; true when the list came from a good reply.
WP_API bool LoadWebGroups(const WebDownLogin& login, int eventId, std::vector<WebGroupEntry>& out);
// Appends one page of the group's entrants, marked against the roster. A
// reply that answers a later page with an earlier one adds nothing (false).
WP_API bool LoadWebNames(const WebDownLogin& login, int groupId, WebNamesPaging& paging, const CRosterIds& roster,
                         std::vector<WebEntrant>& out);
// Every page in order, from page 1 up to "last_page" (as the first reply
// states it, or a later one lowers it), and no further than the pages the
// stated "total" of rows fills at the first page's length; an empty page
// ends the list. A reply whose "current_page" is not the page asked (0, not
// a number, an earlier or a later page) ends the paging with a message
// naming both pages; the rows read so far stay, as they do when the user's
// Cancel (nc::CancelScope) stops it. True when every page was read.
WP_API bool LoadAllWebNames(const WebDownLogin& login, int groupId, const CRosterIds& roster,
                            std::vector<WebEntrant>& out);
// New records for the ticked entrants, chained from the last ticked row to
// the first; null when none is ticked. The caller owns the chain.
WP_API player* NewPlayersFromEntrants(const std::vector<WebEntrant>& rows, const std::vector<bool>& ticked,
                                      int groupId);
