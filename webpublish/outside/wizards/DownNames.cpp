#include "webpublish/DownNames.h"

#include <algorithm>
#include <climits>

#include "matchedit/player.h"
#include "netclient/exchange_control.h"
#include "platform/format.h"
#include "platform/json.h"
#include "platform/strings.h"
#include "platform/ui.h"
#include "webpublish/RosterIds.h"
#include "webpublish/WebRequest.h"
#include "webpublish/endpoints.h"

namespace {

constexpr int kSingle = 272;          // "个人"
constexpr int kPagingStopped = 70700;  // the platform's pages did not follow on

std::string Text(const Json::Value& v, const char* key) {
  const Json::Value& m = pf::json::Member(v, key);
  return m.isString() || m.isNumeric() ? m.asString() : std::string();
}
int Int(const Json::Value& v, const char* key) { return pf::json::Int(v, key); }

std::string Trimmed(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t\r\n");
  return b == std::string::npos ? std::string() : s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// The reply of one data-centre request, or null after the failure was
// handled (message shown, refused login dropped).
Json::Value Ask(const WebDownLogin& login, const char* path, const Json::Value& body) {
  if (!login.request || !login.name || !login.digest) return Json::Value();
  if (!login.request->checklogin(*login.name, *login.digest)) return Json::Value();
  const Json::Value reply = login.request->post(body, wp::DataCenterApiBase() + path, 20000, false);
  if (reply.isNull()) {
    // A stop the user asked for is no failure to report.
    if (!nc::CancelRequested()) ui::MessageBox(login.request->ServiceErrorText());
    return Json::Value();
  }
  if (!reply.isObject() || !reply["result"].isNumeric()) return Json::Value();
  const int result = reply["result"].asInt();
  if (result != 0) {
    if (result == 1) {
      login.digest->clear();
      login.request->DropToken();
    }
    if (reply.isMember("message")) ui::MessageBox(Text(reply, "message"));
  }
  return reply;
}

}  // namespace

bool LoadWebGroups(const WebDownLogin& login, int eventId, std::vector<WebGroupEntry>& out) {
  Json::Value body(Json::objectValue);
  body["event_id"] = eventId;
  const Json::Value reply = Ask(login, "/api/kvex/apply-name/groups", body);
  if (reply.isNull() || pf::json::Int(reply, "result", -1) != 0 || !reply["data"].isArray()) return false;
  for (const Json::Value& g : reply["data"]) {
    WebGroupEntry e;
    e.event_group_id = Int(g, "event_group_id");
    e.groupName = Text(g, "groupName");
    e.pay_num = Int(g, "pay_num");
    e.sort = Int(g, "sort");
    e.event_group_guid = Text(g, "event_group_guid");
    out.push_back(std::move(e));
  }
  return true;
}

bool LoadWebNames(const WebDownLogin& login, int groupId, WebNamesPaging& paging, const CRosterIds& roster,
                  std::vector<WebEntrant>& out) {
  Json::Value body(Json::objectValue);
  body["group_id"] = groupId;
  body["page"] = paging.page;
  const Json::Value reply = Ask(login, "/api/kvex/apply-name/download", body);
  if (reply.isNull()) return false;
  paging.result = pf::json::Member(reply, "result");
  if (pf::json::Int(reply, "result", -1) != 0) return false;
  for (const char* key : {"current_page", "total", "last_page"})
    if (!reply.isMember(key)) return false;
  const int asked = paging.page;
  paging.page = Int(reply, "current_page");
  paging.total = Int(reply, "total");
  paging.last_page = Int(reply, "last_page");
  if (!reply["data"].isArray()) return false;
  // A later page answered with one already read: its rows are listed
  // already, and adding them again would make every entrant twice.
  if (asked > 1 && paging.page < asked) return false;
  paging.pageRows = int(reply["data"].size());
  for (const Json::Value& d : reply["data"]) {
    WebEntrant e;
    e.name = Text(d, "idCardName");
    e.idCard = Text(d, "idCard");
    e.sex = static_cast<unsigned char>(Int(d, "sex"));
    e.teamName = Text(d, "teamName");
    e.tel = Text(d, "tel");
    // A platform that repeats a page, or a row within one, lists each
    // entrant once.
    const std::string id = Trimmed(e.idCard);
    if (!paging.listed.insert(id.empty() ? "\x1F" + e.name + "\x1F" + e.teamName : id).second) continue;
    e.inRoster = roster.Contains(e.idCard);
    out.push_back(std::move(e));
  }
  return true;
}

bool LoadAllWebNames(const WebDownLogin& login, int groupId, const CRosterIds& roster, std::vector<WebEntrant>& out) {
  WebNamesPaging paging;
  // The page count the first reply states bounds the paging: a platform
  // that raises it with every reply would otherwise be asked without end.
  // So does the number of pages its own total of rows fills at the first
  // page's length, and an empty page ends it: a platform that overstates
  // its pages is not asked for a million of them.
  int stated = 0;
  int needed = 0;
  for (int asked = 1;; ++asked) {
    // The user's Cancel keeps the rows read so far.
    if (nc::CancelRequested()) return false;
    paging.page = asked;
    const size_t before = out.size();
    const bool added = LoadWebNames(login, groupId, paging, roster, out);
    // "current_page" was read only when the reply was good up to it; another
    // page than the one asked (0 or not a number among them) means the next
    // request cannot be told, and asking the same page again never ends.
    if (paging.page != asked) {
      ui::MessageBox(pf::Format(pf::LoadStr(kPagingStopped).c_str(), asked, paging.page, paging.last_page));
      return false;
    }
    if (!added) return false;
    const size_t rows = out.size() - before;
    if (paging.pageRows == 0) return true;
    // A page of rows all listed already: the platform answers every page
    // with the same rows, and asking on never ends.
    if (rows == 0) {
      ui::MessageBox(pf::Format(pf::LoadStr(kPagingStopped).c_str(), asked, paging.page, paging.last_page));
      return false;
    }
    if (asked == 1) {
      stated = paging.last_page;
      const long long length = paging.pageRows;
      needed = int(std::min<long long>((std::max(paging.total, 0) + length - 1) / length, INT_MAX));
    }
    if (asked >= std::min({stated, paging.last_page, needed})) return true;
  }
}

player* NewPlayersFromEntrants(const std::vector<WebEntrant>& rows, const std::vector<bool>& ticked, int groupId) {
  player* first = nullptr;
  player* last = nullptr;
  for (size_t i = rows.size(); i-- > 0;) {
    if (i >= ticked.size() || !ticked[i]) continue;
    const WebEntrant& e = rows[i];
    auto* p = new player;
    p->name = e.name;
    p->troop = e.teamName.empty() ? pf::LoadStr(kSingle) : e.teamName;
    p->sex = e.sex == 0 ? 1 : 0;
    p->TEL = e.tel;
    p->IDNumber = e.idCard;
    p->SourceId = groupId;
    (last ? last->next : first) = p;
    last = p;
  }
  return first;
}
