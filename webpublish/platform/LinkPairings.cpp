// A group's pairings, its round schedule and the partner platform.
#include <cstdio>
#include <ctime>
#include <vector>

#include "datastore/DateBise.h"
#include "matchedit/MainDataSever.h"
#include "netclient/exchange_control.h"
#include "platform/format.h"
#include "platform/strings.h"
#include "webpublish/LinkVantora.h"
#include "webpublish/WebRequest.h"
#include "webpublish/endpoints.h"
#include "wpjson.h"
#include "wplink.h"
#include "wpstrings.h"

using wp::detail::JsonInt;
using wp::detail::MemberText;

namespace {

// A batch of against-plan items is sent once it holds this many characters.
constexpr size_t kBatchLimit = 1000;

// Team rows for a team group outside the team movement table, else players.
int EntrantKind(const fGroup* g) { return g->ToopType > 0 && g->BpType != 5 ? 1 : 0; }

// The round records of one side of a table, joined with their entrants.
const char kSideSql[] =
    "SELECT a.name,a.troop,a.webLoginID,r.Seat,r.[order],r.integral,r.jf,r.result,r.warning,r.score,r.move,"
    "r.compositor FROM Rival r INNER JOIN achievement a ON r.playid=a.id "
    "WHERE COALESCE(a.isDel,0)=0 AND a.[Group]=? AND a.iType=? AND r.Bout=? AND r.Seat=? AND r.[order]=? "
    "AND COALESCE(r.result,0)<>5 ORDER BY r.id";

// The values in the list fill the question marks of kSideSql by position: group, entrant kind,
// round, table, side. Reordering either one without the other gives wrong rows and no error. True
// means the query ran; a side with no record still has to be caught by testing IsEOF, as
// getButPlaye does.
bool ReadSide(CDateBise* db, fGroup* g, int table, unsigned char side, int round, DbRecordset& rs) {
  return db->ExctSql(kSideSql, {g->id, EntrantKind(g), round, table, int(side)}, rs) != 0;
}

// Builds the item from the row the recordset stands on, so it has to be called before MoveNext.
// Most columns that are null are left out of the item instead of being sent as 0, which keeps "not
// recorded" apart from a real zero.
std::string PlanItem(const DbRecordset& rs, const fGroup* g, int round, int table) {
  std::string s = "{";
  auto add = [&](const std::string& member) {
    // The text starts as "{", so a size above 1 means a member is already there and a comma is
    // due. This keeps the list right even when the optional first member is skipped.
    if (s.size() > 1) s += ',';
    s += member;
  };
  // Narrows the value to float before %g prints it with six significant digits: 2.5 goes out as
  // 2.5 and 3.0 as 3.
  auto real = [&](const char* c) { return static_cast<double>(static_cast<float>(rs.GetDouble(c))); };
  // An entrant without an account id, null or 0, is sent without the participantID member.
  if (!rs.IsNull("webLoginID") && rs.GetInt("webLoginID") != 0)
    add(pf::Format("\":participantID\":%d", rs.GetInt("webLoginID")));
  add(pf::Format("\":bout\":%d", round));
  add(pf::Format("\":group_id\":%d", g->Match.event_group_id));
  add(pf::Format("\":seatNum\":%d", table));
  // A seatNum1 of 0 marks the item of the table as a whole. FindSubPlay puts the board number
  // there for the players of a team.
  add(pf::Format("\":seatNum1\":0,\":isTeam\":\"%d\",\":isDel\":\"0\"", EntrantKind(g)));
  // Side 0 of the table is sent as "1" and side 1 as "2".
  add(pf::Format("\":first\":\"%d\",\":rival\":\"0\"", rs.GetInt("order") + 1));
  if (!rs.IsNull("integral")) add(pf::Format("\":integral\":%g", real("integral")));
  if (!rs.IsNull("jf")) add(pf::Format("\":jf\":%g", real("jf")));
  if (!rs.IsNull("result")) add(pf::Format("\":result\":%d", rs.GetInt("result")));
  if (!rs.IsNull("warning")) add(pf::Format("\":warining\":%d", rs.GetInt("warning")));
  if (!rs.IsNull("score")) add(pf::Format("\":score\":%g", real("score")));
  if (!rs.IsNull("move")) add(pf::Format("\":upDown\":%d", rs.GetInt("move")));
  add(pf::Format("\":compositor\":%d", rs.GetInt("compositor")));
  return s + "}";
}

// The pieces of a text between ";" characters, empty ones included.
std::vector<std::string> SplitAll(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t semi = text.find(';', start);
    // With no further semicolon the piece runs to the end of the text. "a;;b" gives "a", "" and
    // "b", and an empty text gives one empty piece, so the result has at least one element.
    parts.push_back(text.substr(start, semi == std::string::npos ? std::string::npos : semi - start));
    if (semi == std::string::npos) return parts;
    start = semi + 1;
  }
}

// The reply of the three partner-platform requests: 0, -1, -4 or the
// platform's result (0 when it gives no integer result).
int PartnerReply(CLinkVantora& link, const Json::Value& reply, bool show, bool writeBack) {
  CMainDataSever* dm = link.pDataSever;
  // A stop the user asked for with Cancel is not reported back to them.
  if (reply.isNull()) return link.Fail(-1, dm->pWebRequest->ServiceErrorText(), show && !nc::CancelRequested());
  int result = 0;
  // A reply that was received but holds no integer result counts as success, and the login name is
  // not stored in that case.
  if (!wp::ResultCode(reply, result)) return 0;
  if (result == 0) {
    // Stores the name the platform has just accepted in the event, which is where PartnerLogin
    // takes it from next time.
    if (writeBack && dm->pSysParameter) dm->pSysParameter->webLoginName = dm->WebLoginName;
    return 0;
  }
  if (result == 1) {
    // Result 1 drops the password held in memory, so the refused one is not sent again by a later
    // request.
    dm->WebPasswd.clear();
    return link.Fail(-4, MemberText(reply, "msg"), show);
  }
  return link.Fail(result, MemberText(reply, "msg"), show);
}

// The login of the schedule and partner requests: 0, or -3 (not published
// or cancelled).
int PartnerLogin(CLinkVantora& link, bool show) {
  CMainDataSever* dm = link.pDataSever;
  SysParameter* event = dm->pSysParameter;
  if (!event || event->event_id < 1) return link.Fail(-3, pf::LoadStr(wp::ids::kNotPublished), show);
  // The event's stored name replaces whatever name an earlier request left in the shared object,
  // so the login below starts from this event's account.
  dm->WebLoginName = event->webLoginName;
  if (!dm->pWebRequest->UseLogin(dm->WebLoginName, dm->WebPasswd, 0))
    return link.Fail(-3, pf::LoadStr(wp::ids::kLoginCancelled), show);
  return 0;
}

}  // namespace

namespace wp::detail {
// Expects the date, the begin time and the end time in that order and ignores further parts. Both
// times fall on the same date and get the same second. "2024-5-1", "9:00" and "11:30" with second
// 1 give 9:00:01 and 11:30:01 local time. The outputs are to be used only when it returns true.
bool ScheduleTimes(const std::vector<std::string>& parts, int second, std::time_t& begin, std::time_t& end) {
  if (parts.size() < 3) return false;
  int y = 0, mo = 0, d = 0, h1 = 0, m1 = 0, h2 = 0, m2 = 0;
  if (std::sscanf(parts[0].c_str(), "%d-%d-%d", &y, &mo, &d) != 3 ||
      std::sscanf(parts[1].c_str(), "%d:%d", &h1, &m1) != 2 || std::sscanf(parts[2].c_str(), "%d:%d", &h2, &m2) != 2)
    return false;
  // The ranges are checked here because mktime does not reject odd fields but carries them over:
  // hour 25 would silently become 1 o'clock on the next day.
  if (y < 1900 || mo < 1 || mo > 12 || d < 1 || d > 31 || h1 < 0 || h1 > 23 || m1 < 0 || m1 > 59 || h2 < 0 ||
      h2 > 23 || m2 < 0 || m2 > 59)
    return false;
  auto local = [&](int h, int m) {
    std::tm t{};
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = m;
    t.tm_sec = second;
    // With -1 mktime works out itself whether daylight saving applies on that date; the 0 left by
    // the initialisation would claim standard time all year.
    t.tm_isdst = -1;
    return std::mktime(&t);
  };
  begin = local(h1, m1);
  end = local(h2, m2);
  // mktime reports a time it cannot represent as -1.
  return begin != std::time_t(-1) && end != std::time_t(-1);
}
}  // namespace wp::detail

// Adds the item to the caller's batch and sends the batch when it is long enough or when flush is
// set. The batch lives with the caller, so upAgainstPlan and FindSubPlay can fill the same one.
// False means stop: the user ended the run, the request failed or the platform refused.
bool CLinkVantora::upAgainstPlan_itme(std::string& batch, const std::string& item, bool flush) {
  if (!item.empty()) {
    if (!batch.empty()) batch += ',';
    batch += item;
  }
  // The length is tested after the item was added, so a request may exceed the limit: 900
  // characters plus a comma and an item of 300 make 1201, and all of it goes out at once. Items
  // are not split.
  if (batch.size() < kBatchLimit && !flush) return true;
  if (!bRun) return false;
  const std::string payload = "[" + batch + "]";
  // The batch is emptied before the request, so its items are not kept for another attempt when
  // sending fails.
  batch.clear();
  Json::Value answer;
  if (SendAct("againstPlan", &payload, false, answer, nullptr, "", false)) return false;
  int result = 0;
  // An answer without an integer result is taken as accepted.
  if (!wp::ResultCode(answer, result)) return true;
  if (result != 0) {
    if (result == 1) pDataSever->WebPasswd.clear();
    Fail(0, MemberText(answer, "msg"));
    return false;
  }
  // Reached only when the platform answered with result 0, so the event keeps a login name that
  // has worked.
  if (SysParameter* event = pDataSever->pSysParameter) event->webLoginName = pDataSever->WebLoginName;
  return true;
}

// Logs in, reads the whole round with one query and feeds the items into a shared batch. In a team
// group each table's item is followed by those of that team's boards. Needs a published group,
// meaning a platform id other than 0.
bool CLinkVantora::upAgainstPlan(fGroup* group, short round) {
  if (!group || group->Match.event_group_id == 0 || !pDataSever || !pDataSever->pWebRequest) return false;
  if (SysParameter* event = pDataSever->pSysParameter) pDataSever->WebLoginName = event->webLoginName;
  if (!pDataSever->pWebRequest->UseLogin(pDataSever->WebLoginName, pDataSever->WebPasswd, 0)) return false;
  CDateBise* db = wp::detail::OpenFile(pDataSever);
  if (!db) return false;
  // The round is read once, table by table and side by side; every table is
  // visited, also after a table whose two sides are empty (a withdrawn pair,
  // a table left free).
  DbRecordset rs;
  // The order by seat, side and record id matters: the loop below recognises repeated records of a
  // side only when they follow one another, and the lowest id comes first.
  if (!db->ExctSql("SELECT a.name,a.troop,a.webLoginID,r.Seat,r.[order],r.integral,r.jf,r.result,r.warning,"
                   "r.score,r.move,r.compositor FROM Rival r INNER JOIN achievement a ON r.playid=a.id "
                   "WHERE COALESCE(a.isDel,0)=0 AND a.[Group]=? AND a.iType=? AND r.Bout=? "
                   "AND COALESCE(r.result,0)<>5 AND r.Seat>=1 AND r.[order] IN (0,1) "
                   "ORDER BY r.Seat, r.[order], r.id",
                   {group->id, EntrantKind(group), int(round)}, rs))
    return false;
  if (pProgress) {
    // One step per player, or per team one step for the team and one for each board: 10 teams with
    // 4 boards make 10 * 5 = 50. FindSubPlay does the stepping for the boards.
    const int n = EntrantKind(group) == 0 ? group->playNum : group->RoopNum * (group->iThs + 1);
    pProgress->SetRange(0, n);
    pProgress->SetStep(1);
    pProgress->SetPos(0);
    pProgress->ShowWindow(true);
  }
  std::string batch;
  bool ok = true;
  // The query returns tables from 1 and sides 0 and 1, so these start values cannot match the
  // first record.
  int lastTable = 0, lastSide = -1;
  for (; ok && bRun && !rs.IsEOF(); rs.MoveNext()) {
    const int table = rs.GetInt("Seat"), side = rs.GetInt("order");
    // The first record of a side stands for it.
    if (table == lastTable && side == lastSide) continue;
    lastTable = table;
    lastSide = side;
    if (pProgress) pProgress->StepIt();
    ok = upAgainstPlan_itme(batch, PlanItem(rs, group, round, table), false);
    // The board items go into the same batch straight after their team's item, and FindSubPlay may
    // itself send the batch when it fills up.
    if (ok && EntrantKind(group) == 1) ok = FindSubPlay(group, rs.GetString("troop"), round, table, batch);
  }
  // Sends what stayed below the limit. The test for an empty batch matters because a flush would
  // otherwise send an empty list.
  if (ok && bRun && !batch.empty()) ok = upAgainstPlan_itme(batch, "", true);
  if (pProgress) {
    pProgress->SetPos(0);
    pProgress->ShowWindow(false);
  }
  return ok;
}

// Returns a new player holding the first record of that side, which the caller has to delete. Null
// means that the group, the file or a matching record is missing, so an empty side and a failed
// read look the same to the caller.
player* CLinkVantora::getButPlaye(fGroup* group, int table, unsigned char side, int round) {
  CDateBise* db = wp::detail::OpenFile(pDataSever);
  DbRecordset rs;
  if (!group || !db || !ReadSide(db, group, table, side, round, rs) || rs.IsEOF()) return nullptr;
  auto* p = new player;
  p->name = rs.GetString("name");
  p->troop = rs.GetString("troop");
  p->webLoginID = rs.GetInt("webLoginID");
  return p;
}

// Asks the platform to drop one round of the group's pairings. A group with platform id 0 is
// turned down before any request is made.
bool CLinkVantora::clear_againstPlan(fGroup* group, int round) {
  if (!group || group->Match.event_group_id == 0 || !pDataSever || !pDataSever->pWebRequest) return false;
  const std::string payload = pf::Format("{\":groupID\":%d,\":bout\":%d}", group->Match.event_group_id, round);
  Json::Value reply;
  return CallAct("clear_againstPlan", &payload, false, reply) == 0;
}

bool CLinkVantora::clear_againstPlanResult() {
  if (!pDataSever || !pDataSever->pWebRequest) return false;
  const std::string payload;
  Json::Value reply;
  return CallAct("clear_againstPlanResult", &payload, false, reply) == 0;
}

// Turns the round messages into schedule entries joined by commas, without the surrounding
// brackets, which SeandSchedule adds. An empty text means that no round had a readable time.
std::string CLinkVantora::ScheduleItems(const fGroup* group) {
  std::string items;
  int round = 0;
  for (const BoutMess* m : group->MessList) {
    // The number goes up for skipped entries as well, so it stays the position in the list: if the
    // second message cannot be read, the entries sent are rounds 1 and 3. Messages beyond the
    // group's Bout are ignored.
    if (++round > group->Bout) break;
    std::time_t begin = 0, end = 0;
    if (!m || !wp::detail::ScheduleTimes(SplitAll(m->Mess), 1, begin, end)) continue;
    if (!items.empty()) items += ',';
    items += pf::Format("{\"round_id\":%d,\"begin_time\":%llu,\"end_time\":%llu}", round,
                        static_cast<unsigned long long>(begin), static_cast<unsigned long long>(end));
  }
  return items;
}

// A withRounds of 0 sends an empty list; otherwise the list holds the rounds that have a time.
// Returns 0 as well when a needed object is missing, so 0 does not prove that a request was made.
int CLinkVantora::SeandSchedule(fGroup* group, int withRounds, bool show) {
  if (!group || !pDataSever || !pDataSever->pWebRequest) return 0;
  if (const int code = PartnerLogin(*this, show)) return code;
  std::string items;
  if (withRounds) {
    items = ScheduleItems(group);
    // Without this return, a group whose round times cannot be read would send the same empty list
    // as a call with withRounds set to 0.
    if (items.empty()) return 0;
  }
  Json::Value body(Json::objectValue);
  body["u"] = pDataSever->WebLoginName;
  body["p"] = pDataSever->WebPasswd;
  // The list travels as text inside a string member and not as a nested JSON array.
  body["jsonData"] = "[" + items + "]";
  body["id"] = pf::Format("%d", group->Match.event_group_id);
  const Json::Value reply = pDataSever->pWebRequest->post(body, wp::PairingApiBase() + "/match/schedule", 20000, false);
  return PartnerReply(*this, reply, show, true);
}

int CLinkVantora::SeandPlatform(bool show) {
  if (!pDataSever || !pDataSever->pWebRequest || !pDataSever->pSysParameter) return 0;
  SysParameter* event = pDataSever->pSysParameter;
  // An event that already has a platform id is not asked about again.
  if (event->platform_id >= 1) return 0;
  if (const int code = PartnerLogin(*this, show)) return code;
  Json::Value body(Json::objectValue);
  body["u"] = pDataSever->WebLoginName;
  body["p"] = pDataSever->WebPasswd;
  body["id"] = pf::Format("%d", event->event_id);
  const Json::Value reply = pDataSever->pWebRequest->post(body, wp::PairingApiBase() + "/match/platform", 20000, false);
  const int code = PartnerReply(*this, reply, show, true);
  int result = 0;
  // PartnerReply returns 0 also for a reply without an integer result, so the result is read once
  // more before platform_id is looked at.
  if (code != 0 || !wp::ResultCode(reply, result) || !reply.isMember("platform_id")) return code;
  const int platform = JsonInt(reply["platform_id"]);
  if (platform > 0) {
    event->platform_id = platform;
    // The id has already been set in memory, so it holds for this session even if the file cannot
    // be opened.
    if (CDateBise* db = wp::detail::OpenFile(pDataSever))
      db->ExecuteSql("UPDATE SysParameter SET platform_id=?", {platform});
  }
  return 0;
}

// Does no login of its own: it sends the name and password currently held in the shared object, so
// a login has to come first.
int CLinkVantora::SeandPlatformPush(long groupId, int first, int last, bool show) {
  if (!pDataSever || !pDataSever->pWebRequest) return 0;
  Json::Value body(Json::objectValue);
  body["u"] = pDataSever->WebLoginName;
  body["p"] = pDataSever->WebPasswd;
  body["group_id"] = Json::Int64(groupId);
  body["start"] = first;
  body["end"] = last;
  const Json::Value reply =
      pDataSever->pWebRequest->post(body, wp::PairingApiBase() + "/match/platform/push", 3000000, false);
  // The last argument is false, so the event's stored login name stays as it is; the two other
  // partner requests update it.
  return PartnerReply(*this, reply, show, false);
}
