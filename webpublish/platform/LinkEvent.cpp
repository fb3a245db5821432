// The event, its groups, its committee and its partners on the platform.
#include <QObject>

#include <optional>

#include "datastore/DateBise.h"
#include "matchedit/MainDataSever.h"
#include "platform/format.h"
#include "platform/profile.h"
#include "platform/strings.h"
#include "platform/ui.h"
#include "webpublish/BindEventDlg.h"
#include "webpublish/LinkVantora.h"
#include "webpublish/TextHelpers.h"
#include "webpublish/WebRequest.h"
#include "webpublish/endpoints.h"
#include "wpjson.h"
#include "wplink.h"
#include "wpstrings.h"

using wp::detail::JsonInt;
using wp::detail::MemberText;
using wp::detail::Quiet;

namespace wp::detail {
// Gives null unless a competition file with a name is open. Publishing entrants stops on null,
// whereas the event and group code carries on and updates memory only.
CDateBise* OpenFile(CMainDataSever* dm) {
  return dm && dm->pDateBise && !dm->pDateBise->FileName.empty() ? dm->pDateBise : nullptr;
}
}  // namespace wp::detail

namespace {

// How many times in a row a new identity may send the event again.
constexpr int kMaxResends = 3;

// The event is on the platform and a request object exists.
bool Published(const CMainDataSever* dm) {
  return dm && dm->pWebRequest && dm->pSysParameter && dm->pSysParameter->event_id != 0;
}

// Maps the file's scale to the platform's number, which follows no formula: 1 gives 61 and 5 gives
// 136. Values outside 1 to 5, such as 0, give 60.
int ScaleToWeb(int scale) {
  switch (scale) {
    case 1: return 61;
    case 2: return 59;
    case 3: return 58;
    case 4: return 57;
    case 5: return 136;
    default: return 60;
  }
}

// Month and day are not padded, so month 3 goes out as 3 and not 03.
std::string DateText(const SYSTEMTIME& t) { return pf::Format("%d-%d-%d", t.wYear, t.wMonth, t.wDay); }

// The classification the platform returns with the event.
void CopyClassification(SysParameter* event, const Json::Value& reply) {
  // Members absent from the reply leave the event's present values alone.
  if (reply.isMember("type")) event->type = JsonInt(reply["type"]);
  if (reply.isMember("under")) event->under = JsonInt(reply["under"]);
  if (reply.isMember("event_type")) {
    const Json::Value& v = reply["event_type"];
    event->eventType = v.isUInt() ? static_cast<int>(v.asUInt()) : JsonInt(v);
  }
  // Unlike the members above, this one is reset first, so a reply without an integer here leaves
  // -1 and not the previous value.
  event->required_matches = -1;
  if (reply["required_matches"].isInt()) event->required_matches = static_cast<short>(reply["required_matches"].asInt());
}

void RememberLoginName(const std::string& name) {
  WritePrivateProfileString("SysParameter", "WebLoadName", name, CMainDataSever::SettingsFile());
}

}  // namespace

// Types 0 to 5 move up by one, 6 becomes 9, 7 stays 7, and anything larger becomes 438.
int CLinkVantora::EventTypeToWebID(int eventType) {
  if (eventType < 6) return eventType + 1;
  if (eventType == 6) return 9;
  if (eventType == 7) return 7;
  return 438;
}

// ---- the event ----

std::string CLinkVantora::EventPayload() const {
  // Neither pointer is tested here; upEvent checks both and sets WebLoginName before it asks for
  // the payload.
  const SysParameter* e = pDataSever->pSysParameter;
  return pf::Format(
      "{\":event_guid\":\"%s\",\":title\":\"%s\",\":state\":1,\":updateTime\":\"%s\",\":updateName\":\"%s\","
      "\":eventScale\":%d,\":remark\":\"%s\",\":linkMan\":\"%s\",\":contact\":\"%s\",\":addName\":\"%s\"}",
      CleanRecordField(e->MYGUID).c_str(), CleanRecordField(e->title).c_str(), DateText(me::LocalNow()).c_str(),
      CleanRecordField(pDataSever->WebLoginName).c_str(), ScaleToWeb(e->iScale), CleanRecordField(e->about).c_str(),
      CleanRecordField(e->linkMan).c_str(), CleanRecordField(e->contact).c_str(),
      CleanRecordField(e->webAddName).c_str());
}

// Sends the event and keeps what the platform returns: its id, its classification and its rating
// minimum. Result 0 finishes the job, result 4 brings a new identity under which the event is sent
// again, and other results end with false. The user may also be asked to bind the event to one the
// platform already lists.
bool CLinkVantora::upEvent() {
  // A platform that keeps handing out new identities would otherwise have
  // the event sent again for ever.
  for (int sends = 0;; ++sends) {
    if (!pDataSever || !pDataSever->pWebRequest || !pDataSever->pSysParameter) return false;
    SysParameter* event = pDataSever->pSysParameter;
    // This is read again on each pass because a result 4 stores the login name in the event before
    // the loop repeats.
    pDataSever->WebLoginName = event->webLoginName;
    if (!pDataSever->pWebRequest->UseLogin(pDataSever->WebLoginName, pDataSever->WebPasswd, 0)) return false;
    const std::string payload = EventPayload();
    Json::Value reply;
    if (SendAct("event", &payload, false, reply, nullptr, "", false)) return false;
    int result = 0;
    // A reply without a result code counts as sent, but no id is stored from it.
    if (!wp::ResultCode(reply, result)) return true;
    if (result != 0 && result != 4) {
      if (result == 1) pDataSever->WebPasswd.clear();
      Fail(result, MemberText(reply, "msg"));
      return false;
    }
    CDateBise* db = wp::detail::OpenFile(pDataSever);
    if (result == 4) {
      CopyClassification(event, reply);
      // The new GUID must be in the event before the loop continues, because EventPayload reads it
      // from there for the next send.
      if (reply.isMember("guid")) event->MYGUID = MemberText(reply, "guid");
      if (reply.isMember("newID")) event->event_id = JsonInt(reply["newID"]);
      event->webLoginName = pDataSever->WebLoginName;
      // The statement has no WHERE, which rests on SysParameter holding a single row for the
      // file's one event.
      if (db)
        db->ExecuteSql(
            "UPDATE SysParameter SET MYGUID=?,event_id=?,webLoginName=?,[type]=?,[under]=?,eventType=?,"
            "required_matches=?",
            {event->MYGUID, event->event_id, event->webLoginName, event->type, event->under, event->eventType,
             static_cast<int>(event->required_matches)});
      RememberLoginName(pDataSever->WebLoginName);
      // sends starts at 0, so the first send and three resends are allowed. A fourth result 4 ends
      // with false, though the identity it brought has already been stored.
      if (sends >= kMaxResends) return false;
      continue;
    }

    event->webLoginName = pDataSever->WebLoginName;
    CopyClassification(event, reply);
    const Json::Value& guid = reply["guid"];
    if (guid.isObject()) {
      const std::string key = CleanRecordField(event->MYGUID);
      // An accepted event whose GUID is missing from the answer has no id to store, so this counts
      // as a failure. A reply with no guid object at all skips this block and goes on.
      if (!guid.isMember(key)) return false;
      event->event_id = JsonInt(guid[key]);
      event->webLoginName = pDataSever->WebLoginName;
      if (db)
        db->ExecuteSql(
            "UPDATE SysParameter SET event_id=?,webLoginName=?,[type]=?,[under]=?,eventType=?,required_matches=?",
            {event->event_id, event->webLoginName, event->type, event->under, event->eventType,
             static_cast<int>(event->required_matches)});
      RememberLoginName(pDataSever->WebLoginName);
    }
    const Json::Value& data = reply["data"];
    // A list in data offers events to bind to. The dialog has to run on the UI thread, and its
    // choice is written to a local by reference, so RunOnUiThread must not return before the
    // dialog has closed.
    if (data.isArray() && !data.empty()) {
      int chosen = -1;
      ui::RunOnUiThread([&] {
        CBindEventDlg dlg(nullptr);
        dlg.pEvents = &data;
        if (dlg.DoModal() == IDOK) chosen = dlg.EventId;
      });
      // -1 means the dialog was not accepted; the event then stays published without a binding.
      if (chosen != -1 && bindEvent(event->event_id, chosen, true) != 0) return false;
    }

    // The minimums the platform holds replace the file's: the one it sends
    // is kept or added, every other goes.
    for (rating_min* m : event->RatingMins) m->bDel = 1;
    const Json::Value& minType = reply["min_type"];
    if (minType.isObject()) {
      const int ratingId = JsonInt(minType["id"]);
      const int value = JsonInt(minType["event_value"]);
      rating_min* found = nullptr;
      for (rating_min* m : event->RatingMins)
        if (m->rating_ID == ratingId) found = m;
      if (found) {
        found->ivalue = value;
        found->bDel = 0;
      } else {
        auto* m = new rating_min;
        m->rating_ID = ratingId;
        m->ivalue = value;
        event->RatingMins.AddTail(m);
      }
    }
    // The walk runs from the back so that entries can be erased on the way. With A, B, C, the
    // first step reaches C; if it is erased, the iterator moves to the end and the next decrement
    // lands on B.
    for (auto it = event->RatingMins.end(); it != event->RatingMins.begin();) {
      --it;
      rating_min* m = *it;
      // This call comes before the delete because it still needs the entry, including the bDel
      // mark that separates a kept minimum from a dropped one.
      pDataSever->upDataRating_min(m);
      if (m->bDel) {
        delete m;
        it = event->RatingMins.erase(it);
      }
    }
    return true;
  }
}

// Ties the event to the platform event the user chose. Zero means no error, which includes a
// missing request object and a reply without a result code; callers such as upEvent treat other
// values as failure.
int CLinkVantora::bindEvent(int eventId, int chosenId, bool show) {
  if (!pDataSever || !pDataSever->pWebRequest) return 0;
  const std::string payload = pf::Format("{\"event_id\":%d,\"id\":%d}", eventId, chosenId);
  Json::Value reply;
  int code;
  {
    // Quiet is confined to this block, so it has ended by the time a refusal is passed to Fail
    // below.
    Quiet quiet(bShowMsg, show);
    code = SendAct("bindEvent", &payload, false, reply);
  }
  if (code) return code;
  int result = 0;
  if (!wp::ResultCode(reply, result)) return 0;
  if (result == 0) {
    if (pDataSever->pSysParameter) pDataSever->pSysParameter->webLoginName = pDataSever->WebLoginName;
    return 0;
  }
  if (result == 1) pDataSever->WebPasswd.clear();
  return Fail(result, MemberText(reply, "msg"), show);
}

// Opens the event's page on the platform in the user's browser, already logged in. It first trades
// the login name and password for a session id, then puts that id into the address. The event must
// have been published, since the page is chosen by event_id.
bool CLinkVantora::WebEventedit() {
  if (!pDataSever || !pDataSever->pWebRequest || !pDataSever->pSysParameter) return false;
  SysParameter* event = pDataSever->pSysParameter;
  if (event->event_id < 1) {
    ui::MessageBox(pf::LoadStr(wp::ids::kNotPublished));
    return false;
  }
  pDataSever->WebLoginName = event->webLoginName;
  if (!pDataSever->pWebRequest->UseLogin(pDataSever->WebLoginName, pDataSever->WebPasswd, 0)) return false;
  Json::Value body(Json::objectValue);
  body["u"] = pDataSever->WebLoginName;
  body["p"] = pDataSever->WebPasswd;
  const Json::Value reply = pDataSever->pWebRequest->post(body, wp::PairingApiBase() + "/api/Autologin/getlogin");
  if (reply.isNull()) {
    ui::MessageBox(pDataSever->pWebRequest->ServiceErrorText());
    return false;
  }
  int result = 0;
  // Without a result code there is no session to open, so this returns true and no page is shown.
  if (!wp::ResultCode(reply, result)) return true;
  if (result != 0) {
    if (result == 1) pDataSever->WebPasswd.clear();
    ui::MessageBox(MemberText(reply, "msg"));
    return false;
  }
  event->webLoginName = pDataSever->WebLoginName;
  RememberLoginName(pDataSever->WebLoginName);
  const std::string ssid = MemberText(reply["data"], "ssid");
  ui::ShellOpen(wp::PairingApiBase() +
                pf::Format("/api/Autologin/tologin?ssid=%s&type=event&id=%d", ssid.c_str(), event->event_id));
  return true;
}

// Takes several ids as ready-made text that goes into a JSON array unchanged: "4,7" is sent as
// [4,7]. The caller must therefore pass comma-separated numbers, without brackets.
bool CLinkVantora::setCache(const std::string& type, const std::string& ids) {
  // An empty login name on the event means no login has been recorded for it, and the call is
  // refused before anything is sent.
  if (!pDataSever || !pDataSever->pWebRequest || !pDataSever->pSysParameter ||
      pDataSever->pSysParameter->webLoginName.empty())
    return false;
  const std::string payload = "{\"cacheType\":" + wp::detail::JsonString(type) + ",\"id\":[" + ids + "]}";
  Json::Value reply;
  return CallAct("setCache", &payload, false, reply) == 0;
}

bool CLinkVantora::setCache(const std::string& type, int id) {
  if (!pDataSever || !pDataSever->pWebRequest || !pDataSever->pSysParameter ||
      pDataSever->pSysParameter->webLoginName.empty())
    return false;
  // The single id is sent as quoted text, so 7 becomes "7" and not an array as in the overload
  // above.
  const std::string payload = "{\"cacheType\":" + wp::detail::JsonString(type) + pf::Format(",\"id\":\"%d\"}", id);
  Json::Value reply;
  return CallAct("setCache", &payload, false, reply) == 0;
}

bool CLinkVantora::rankrule(int groupId) {
  if (groupId == 0 || !pDataSever || !pDataSever->pWebRequest) return false;
  Json::Value extra(Json::objectValue);
  // Both ids travel as text in the extra members, with no payload. Without event data the event id
  // is sent as "0".
  extra["event_id"] = pf::Format("%d", pDataSever->pSysParameter ? pDataSever->pSysParameter->event_id : 0);
  extra["group_id"] = pf::Format("%d", groupId);
  Json::Value reply;
  if (SendAct("rankrule", nullptr, false, reply, &extra, "", false)) return false;
  int result = 0;
  // Only a result code other than 0 is a refusal here; a reply that has none counts as done.
  if (wp::ResultCode(reply, result) && result != 0) {
    if (result == 1) pDataSever->WebPasswd.clear();
    Fail(result, MemberText(reply, "msg"));
    return false;
  }
  return true;
}

bool CLinkVantora::ZodidMatchFinish(fGroup* group) {
  // Events whose platform_id is not 3 return false at once, so for them false does not mean that a
  // request failed.
  if (!group || !pDataSever || !pDataSever->pWebRequest || !pDataSever->pSysParameter ||
      pDataSever->pSysParameter->platform_id != 3)
    return false;
  Json::Value extra(Json::objectValue);
  extra["group_id"] = group->Match.event_group_id;
  // The round reported as finished is the group's current Bout, so the call belongs before the
  // group moves on to its next one.
  extra["round"] = static_cast<int>(group->Bout);
  Json::Value reply;
  if (SendAct("jiayimatchfinish", nullptr, false, reply, &extra)) return false;
  int result = 0;
  if (wp::ResultCode(reply, result) && result != 0) {
    if (result == 1) pDataSever->WebPasswd.clear();
    Fail(result, MemberText(reply, "msg"));
    return false;
  }
  return true;
}

// ---- groups ----

std::string CLinkVantora::GroupPayload(fGroup* group) const {
  // The method is const, yet the event it points to is changed below: a region id of 0 becomes 1
  // in memory and stays so after the payload is built.
  SysParameter* e = pDataSever->pSysParameter;
  if (e->province_id == 0) e->province_id = 1;
  if (e->city_id == 0) e->city_id = 1;
  if (e->county_id == 0) e->county_id = 1;
  std::string name = CleanRecordField(group->name);
  // The platform gets a name in any case: when the cleaned one is empty, string 33 is used in its
  // place.
  if (name.empty()) name = pf::LoadStr(33);
  const std::string& who = pDataSever->WebLoginName;
  // Some members are derived and not copied: the end time is fixed at 19:30:00 on the end date,
  // and bxhico is 1 from a bXhIco of 3 upward, otherwise 0.
  return pf::Format(
      "{\":event_group_guid\":\"%s\",\":event_id\":%d,\":groupName\":\"%s\",\":eventType_id\":%d,"
      "\":beginTime\":\"%s\",\":endTime\":\"%s 19:30:00\",\":province_id\":%d,\":city_id\":%d,\":county_id\":%d,"
      "\":address\":\"%s\",\":eventRule\":%d,\":team\":\"%d\",\":turns\":%d,\":state\":\"1\",\":addName\":\"%s\","
      "\":updateName\":\"%s\",\":updateTime\":\"%s\",\":sort\":%d,\":bxhico\":%d}",
      group->MYGUID.c_str(), e->event_id, name.c_str(), EventTypeToWebID(group->Match.eventType),
      DateText(group->StartTime).c_str(), DateText(group->EndTime).c_str(), e->province_id, e->city_id,
      e->county_id, CleanRecordField(e->add).c_str(), group->BpType, group->ToopType, group->doneBout, who.c_str(),
      who.c_str(), me::DateTimeText(me::LocalNow()).c_str(), group->ordinal, group->bXhIco >= 3 ? 1 : 0);
}

// Publishes one group and stores the platform's id for it. The event has to be published first,
// because its event_id is part of the payload. Entrants, dates and the clearing of entrants all
// refuse to run while the group's id is still 0, so this comes before them.
bool CLinkVantora::upGroup(fGroup* group) {
  if (!group || !Published(pDataSever)) return false;
  SysParameter* event = pDataSever->pSysParameter;
  pDataSever->WebLoginName = event->webLoginName;
  if (!pDataSever->pWebRequest->UseLogin(pDataSever->WebLoginName, pDataSever->WebPasswd, 0)) return false;
  const std::string payload = GroupPayload(group);
  Json::Value reply;
  if (SendAct("group", &payload, false, reply, nullptr, "", false)) return false;
  int result = 0;
  if (!wp::ResultCode(reply, result)) return true;
  if (result != 0) {
    if (result == 1) pDataSever->WebPasswd.clear();
    Fail(result, MemberText(reply, "msg"));
    return false;
  }
  event->webLoginName = pDataSever->WebLoginName;
  const Json::Value& guid = reply["guid"];
  const std::string key = CleanRecordField(group->MYGUID);
  if (guid.isObject() && guid.isMember(key)) {
    const Json::Value& v = guid[key];
    // The id may arrive as text or as a number; both are brought to text and parsed, so "512" and
    // 512 give the same id.
    group->Match.event_group_id = static_cast<int>(pf::ParseInt(v.isString() ? v.asString() : MemberText(guid, key.c_str())));
    // With no file open, the id lives in memory only and is lost with the group object.
    if (CDateBise* db = wp::detail::OpenFile(pDataSever))
      db->ExecuteSql("UPDATE GroupParameter SET event_group_id=? WHERE [Group]=?", {group->Match.event_group_id, group->id});
  }
  return true;
}

// Sends the group's playing dates and then adopts those the platform answers with, so its reply
// overrides what was sent.
bool CLinkVantora::UpGroupRequirement(fGroup* group) {
  if (!group || !pDataSever || !pDataSever->pWebRequest || group->Match.event_group_id == 0) return false;
  fGroupMatch& m = group->Match;
  const std::string payload =
      pf::Format("{\":groupID\":%d,\":methods\":2,\":beginTime\":\"%s\",\":endTime\":\"%s\"}", m.event_group_id,
                 DateText(m.StartTime).c_str(), DateText(m.EndTime).c_str());
  Json::Value reply;
  if (CallAct("groupRequirement", &payload, false, reply)) return false;
  // An empty reply is still a success; the dates in memory and in the file stay as they were.
  if (reply.isNull()) return true;
  if (reply.isMember("beginTime")) ParseDateTimeText(MemberText(reply, "beginTime").c_str(), &m.StartTime);
  if (reply.isMember("endTime")) ParseDateTimeText(MemberText(reply, "endTime").c_str(), &m.EndTime);
  if (CDateBise* db = wp::detail::OpenFile(pDataSever)) {
    // Dates are stored padded, unlike those sent: month 3 is written as 03, which keeps the text
    // in date order when compared.
    auto ymd = [](const SYSTEMTIME& t) { return pf::Format("%04d-%02d-%02d", t.wYear, t.wMonth, t.wDay); };
    db->ExecuteSql("UPDATE GroupParameter SET StartTime=?,EndTime=? WHERE [Group]=?",
                   {ymd(m.StartTime), ymd(m.EndTime), group->id});
  }
  return true;
}

// Appends the platform's groups for an event to the list. The entries are allocated here and must
// be freed by whoever owns the list, and entries already in it are kept. True does not prove that
// groups were added: a service error and a reply without a result code also return true.
bool CLinkVantora::getGroupList(CListEx<webGroup_strut*>& list, int eventId, bool show) {
  if (eventId == 0 || !pDataSever || !pDataSever->pWebRequest) return false;
  Json::Value extra(Json::objectValue);
  extra["event_id"] = eventId;
  Json::Value reply;
  int code;
  {
    Quiet quiet(bShowMsg);
    code = SendAct("get_group", nullptr, true, reply, &extra);
  }
  // The comma runs Fail for its report and then discards its result, so the function returns
  // false.
  if (code == -3) return Fail(-3, strMsg, show), false;
  if (code == -1) {
    ui::MessageBox(pDataSever->pWebRequest->ServiceErrorText());
    return true;
  }
  int result = 0;
  if (!wp::ResultCode(reply, result)) return true;
  if (result != 0) {
    if (result == 1) pDataSever->WebPasswd.clear();
    strMsg = MemberText(reply, "msg");
    ui::MessageBox(strMsg);
    return false;
  }
  if (pDataSever->pSysParameter) pDataSever->pSysParameter->webLoginName = pDataSever->WebLoginName;
  const Json::Value& data = reply["data"];
  if (data.isArray())
    for (const Json::Value& e : data) {
      auto* g = new webGroup_strut;
      g->groupName = MemberText(e, "groupName");
      g->event_group_guid = MemberText(e, "event_group_guid");
      // Reading a member by name from something that is not an object is an error in JsonCpp, so
      // the numbers are read only from objects.
      if (e.isObject()) {
        g->event_group_id = JsonInt(e["event_group_id"]);
        g->applyNum = JsonInt(e["applyNum"]);
        // The flag is accepted as a JSON boolean or as a number, where anything but 0 means bound.
        g->is_bind = e["is_bind"].isBool() ? e["is_bind"].asBool() : JsonInt(e["is_bind"]) != 0;
      }
      list.AddTail(g);
    }
  return true;
}

// Deletes a group on the platform by its platform id and returns 0 when that is accepted. The
// local group is not touched, so its stored event_group_id remains for the caller to deal with.
int CLinkVantora::DelGroup(int groupId) {
  if (!pDataSever || !pDataSever->pSysParameter || pDataSever->pSysParameter->event_id == 0) return -1;
  if (!pDataSever->pWebRequest) return 0;
  // The payload is the bare number, for example 12, with no object or array around it.
  const std::string payload = pf::Format("%d", groupId);
  Json::Value reply;
  int code;
  {
    Quiet quiet(bShowMsg);
    code = SendAct("del_group", &payload, false, reply);
  }
  // Code -3 returns without a report from here, while -1 passes the text left in strMsg on to
  // Fail.
  if (code == -3) return -1;
  if (code == -1) return Fail(-1, strMsg);
  int result = 0;
  // A reply without a result code is a failure here, unlike in upGroup: the deletion has not been
  // confirmed.
  if (!wp::ResultCode(reply, result)) return -1;
  if (result == 0) {
    pDataSever->pSysParameter->webLoginName = pDataSever->WebLoginName;
    return 0;
  }
  if (result == 1) pDataSever->WebPasswd.clear();
  return Fail(result, MemberText(reply, "msg"));
}

// ---- committee and partners ----

namespace {

// Gives the list's entries their platform ids by position, first id to first entry, so the list
// must not be reordered or changed between sending and this call. An answer with no array changes
// nothing and still returns true.
template <typename Entry>
bool StoreWebIds(CMainDataSever* dm, Entry* head, const Json::Value& ids, const char* table) {
  if (!ids.isArray()) return true;
  CDateBise* db = wp::detail::OpenFile(dm);
  // The transaction exists only when a file is open; the optional lets the ids be set in memory
  // either way and groups the updates into one commit.
  std::optional<CDbTransaction> tx;
  if (db) tx.emplace(*db);
  const std::string sql = pf::Format("UPDATE %s SET webID=? WHERE id=?", table);
  Entry* e = head;
  // Stops at the shorter of the two: ids 51 and 52 for three entries set the first two, and the
  // third keeps its old webID.
  for (Json::ArrayIndex i = 0; e && i < ids.size(); ++i, e = e->next) {
    e->webID = JsonInt(ids[i]);
    if (db) db->ExecuteSql(sql, {e->webID, e->id});
  }
  if (tx) tx->Commit();
  return true;
}

}  // namespace

namespace {

// Sends a whole list (committee or partners) in one array and keeps the
// numbers the platform gives its entries.
template <typename Entry, typename ItemFn>
bool UpUnitList(CLinkVantora& link, Entry* head, const char* act, const char* table, ItemFn item) {
  CMainDataSever* dm = link.pDataSever;
  if (!Published(dm)) return false;
  dm->WebLoginName = dm->pSysParameter->webLoginName;
  if (!dm->pWebRequest->UseLogin(dm->WebLoginName, dm->WebPasswd, 0)) return false;
  // An empty list is a success with nothing sent. The login comes before this test, so a failed
  // login returns false even for an empty list.
  if (!head) return true;
  std::string payload = "[";
  for (const Entry* e = head; e; e = e->next) {
    if (e != head) payload += ',';
    payload += item(*e);
  }
  payload += ']';
  Json::Value reply;
  if (link.CallAct(act, &payload, false, reply)) return false;
  // The payload was built by walking from the same head, so the order of newID matches the order
  // in which StoreWebIds walks.
  return StoreWebIds(dm, head, reply["newID"], table);
}

// Removes the whole list on the platform for this event, since the payload is the event's id and
// not that of an entry. The webID values in memory and in the file are left as they are.
bool DelUnitList(CLinkVantora& link, const char* act) {
  if (!Published(link.pDataSever)) return false;
  const std::string payload = pf::Format("%d", link.pDataSever->pSysParameter->event_id);
  Json::Value reply;
  return link.CallAct(act, &payload, false, reply) == 0;
}

}  // namespace

bool CLinkVantora::upEventCommission() {
  // The 0 used without event data never reaches the platform: UpUnitList refuses an unpublished
  // event before it builds an item.
  const int eventId = pDataSever && pDataSever->pSysParameter ? pDataSever->pSysParameter->event_id : 0;
  return UpUnitList(*this, pDataSever && pDataSever->pSysParameter ? pDataSever->pSysParameter->CommissionHead : nullptr,
                    "eventCommission", "Event_commission", [eventId](const Event_commission& c) {
                      return pf::Format("{\":event_id\":\"%d\",\":eventType_id\":%d,\":commission_name\":\"%s\","
                                        "\":commission_tel\":\"%s\"}",
                                        eventId, c.iType, CleanRecordField(c.name).c_str(),
                                        CleanRecordField(c.tel).c_str());
                    });
}

bool CLinkVantora::upEventPartner() {
  // The id is copied into the lambda because an item sees just its own entry, while the platform
  // needs the event on each one.
  const int eventId = pDataSever && pDataSever->pSysParameter ? pDataSever->pSysParameter->event_id : 0;
  return UpUnitList(*this, pDataSever && pDataSever->pSysParameter ? pDataSever->pSysParameter->PartnerHead : nullptr,
                    "eventPartner", "Event_partner", [eventId](const Event_partner& p) {
                      // The about text is the same fixed word for every partner; the other members
                      // come from the entry, with name and web address cleaned before they enter
                      // the JSON.
                      return pf::Format("{\":event_id\":\"%d\",\":sort\":%d,\":eventType_id\":%d,\":partnerName\":"
                                        "\"%s\",\":about\":\"未知\",\":webSite\":\"%s\"}",
                                        eventId, p.number, p.iType, CleanRecordField(p.name).c_str(),
                                        CleanRecordField(p.webSite).c_str());
                    });
}

bool CLinkVantora::DelEventCommission() { return DelUnitList(*this, "deleventCommission"); }

bool CLinkVantora::DelEventPartner() { return DelUnitList(*this, "deleventPartner"); }
