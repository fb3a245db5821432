// Referee applications, platform messages, referees' results from the boards
// and the registration of games with the online-board service.
#include <algorithm>
#include <optional>

#include "datastore/DateBise.h"
#include "matchedit/MainDataSever.h"
#include "matchedit/teams.h"
#include "platform/format.h"
#include "platform/strings.h"
#include "platform/textcodec.h"
#include "platform/ui.h"
#include "webpublish/LinkVantora.h"
#include "webpublish/WebRequest.h"
#include "webpublish/endpoints.h"
#include "wpjson.h"
#include "wplink.h"
#include "wpstrings.h"

using wp::detail::JsonInt;
using wp::detail::MemberText;
using wp::detail::Quiet;

namespace {

// Both ids name string resources, which StoreMessages loads as the titles of message types 2 and
// 16.
constexpr int kPhotoRequest = 47321;     // "拍照申请"
constexpr int kRefereeRequest = 47322;   // "裁判员申请加入"

// A platform time "y-m-d h:m:s[.fff]" read to the second; `fallback` when it
// cannot be read.
SYSTEMTIME PlatformTime(std::string text, const SYSTEMTIME& fallback) {
  // The separators become slashes before ParseDateText sees the text. The cut to 19 characters
  // then drops a fraction: "2024-05-01 09:30:00.250" is read as "2024/05/01 09:30:00".
  std::replace(text.begin(), text.end(), '-', '/');
  if (text.size() > 19) text.resize(19);
  SYSTEMTIME t;
  return me::ParseDateText(text, t) ? t : fallback;
}

// The longest referee name kept, in GBK bytes.
constexpr size_t kRefereeNameMax = 50;

// The data-center reads need a published event and the bearer token: 0
// when both are there, else `code` (the unpublished event's message shown
// when `show`).
int DataCenterReady(CLinkVantora& link, bool show, int code) {
  // The event is checked first because the login name comes from it. WebLoginName is overwritten
  // with the event's saved name before checklogin runs, so a caller that gets 0 may rely on both a
  // non-null pSysParameter and the name it holds.
  CMainDataSever* dm = link.pDataSever;
  if (!dm->pSysParameter || dm->pSysParameter->event_id < 1) {
    // The message goes to strMsg even when `show` is false, so a silent caller can still read why
    // it failed.
    link.strMsg = pf::LoadStr(wp::ids::kNotPublished);
    if (show) ui::MessageBox(link.strMsg);
    return code;
  }
  dm->WebLoginName = dm->pSysParameter->webLoginName;
  return dm->pWebRequest->checklogin(dm->WebLoginName, dm->WebPasswd) ? 0 : code;
}

// Posts a game to the online-board service: its reply when the platform took
// it, null otherwise (the failure's text in strMsg).
Json::Value PostOnlineChess(CLinkVantora& link, const Json::Value& body, const char* path) {
  CMainDataSever* dm = link.pDataSever;
  const Json::Value reply = dm->pWebRequest->post(body, wp::MobileSiteBase() + path);
  // The comma expression runs Fail only to record the text; what is returned is the null value
  // that callers test for.
  if (reply.isNull()) return link.Fail(0, dm->pWebRequest->ServiceErrorText()), Json::Value();
  int result = 0;
  if (!wp::ResultCode(reply, result)) return Json::Value();
  if (result != 0) {
    // Result 1 also empties the kept password, while other refusals leave it in place.
    if (result == 1) dm->WebPasswd.clear();
    return link.Fail(0, MemberText(reply, "msg")), Json::Value();
  }
  // The login name is saved on the event only here, once the platform has accepted the request
  // with it.
  if (dm->pSysParameter) dm->pSysParameter->webLoginName = dm->WebLoginName;
  // The service's complaint about the boards is shown whatever the flag says.
  const Json::Value& boards = reply["chess_boards"];
  // An error inside chess_boards does not undo the acceptance: the text is shown and kept in
  // strMsg, yet the reply is still returned as a success.
  if (boards.isObject() && boards["error"].isInt() && boards["error"].asInt() != 0) {
    link.strMsg = MemberText(boards, "msg");
    ui::MessageBox(link.strMsg);
  }
  return reply;
}

}  // namespace

// ---- referees and messages ----

int CLinkVantora::GetreFereeMess(int page, int& next, CListEx<WebFereeMes*>* list, bool show) {
  // Appends one page of referee applications to `list` and returns how many were added, or -1 on
  // failure. `next` is written only after a reply has arrived, so a caller must not read it after
  // an earlier failure. The added objects are allocated here and left to the list.
  if (!pDataSever || !pDataSever->pWebRequest || !list) return -1;
  CWebRequest* web = pDataSever->pWebRequest;
  if (DataCenterReady(*this, show, -1)) return -1;
  Json::Value body(Json::objectValue);
  body["event_id"] = pDataSever->pSysParameter->event_id;
  body["page"] = page;
  const Json::Value reply = web->Get(body, wp::DataCenterApiBase() + "/api/kvex/referees");
  if (reply.isNull()) return Fail(-1, web->ServiceErrorText(), show);
  const Json::Value& links = reply["links"];
  // With a next link, page 3 gives 4; without one, 0 tells the caller that there are no more
  // pages.
  next = links.isObject() && links.isMember("next") ? page + 1 : 0;
  const Json::Value& data = reply["data"];
  if (!data.isArray()) return -1;
  int added = 0;
  for (const Json::Value& e : data) {
    // An entry without an id ends the reading of the page; entries added before it stay in the
    // list and in the count.
    if (!e.isObject() || !e.isMember("id")) break;
    auto* m = new WebFereeMes;
    m->id = JsonInt(e["id"]);
    if (e.isMember("openid")) m->openid = MemberText(e, "openid");
    if (e.isMember("name")) m->name = MemberText(e, "name");
    if (e.isMember("phone")) m->phone = MemberText(e, "phone");
    if (e.isMember("state")) m->state = static_cast<unsigned char>(JsonInt(e["state"]));
    if (e.isMember("type")) m->type = static_cast<unsigned char>(JsonInt(e["type"]));
    // A missing time becomes the local time now, while one that is present but unreadable becomes
    // an all-zero SYSTEMTIME.
    m->create_time = e.isMember("create_time") ? PlatformTime(MemberText(e, "create_time"), SYSTEMTIME{})
                                               : me::LocalNow();
    // Only type 2 entries are kept. The others never reach the list, so they have to be freed
    // here.
    if (m->type != 2) {
      delete m;
      continue;
    }
    // State 4 is folded into state 2, so users of the list meet just one value for the two.
    if (m->state == 4) m->state = 2;
    list->AddTail(m);
    ++added;
  }
  return added;
}

// Sends the decision to the platform first and writes the file second. A return of -1 can
// therefore also mean that the platform took the decision and only the local write failed.
int CLinkVantora::ExamineFereeMess(WebFereeMes* m, unsigned char decision, bool show) {
  if (!m || !pDataSever || !pDataSever->pWebRequest) return -1;
  CWebRequest* web = pDataSever->pWebRequest;
  if (DataCenterReady(*this, show, -1)) return -1;
  Json::Value body(Json::objectValue);
  body["id"] = m->id;
  body["state"] = static_cast<int>(decision);
  const Json::Value reply = web->post(body, wp::DataCenterApiBase() + "/api/kvex/referee-audit");
  if (reply.isNull()) return Fail(-1, web->ServiceErrorText(), show);
  if (!reply.isObject() || !reply.isMember("result")) return -1;
  int result = 0;
  if (wp::ResultCode(reply, result) && result != 0) return Fail(-1, MemberText(reply, "msg"), show);
  // The platform has the decision; "recorded" only once the file has it too.
  return pDataSever->UpdatFeree(m) ? 0 : -1;
}

// Returns the number of messages in the reply, -1 when the event, the login or the fetch fails,
// and 0 when there is no data server or web request.
int CLinkVantora::GetMessageA(bool show) {
  if (!pDataSever || !pDataSever->pWebRequest) return 0;
  CWebRequest* web = pDataSever->pWebRequest;
  SysParameter* event = pDataSever->pSysParameter;
  if (!event || event->event_id < 1) {
    if (show) ui::MessageBox(pf::LoadStr(wp::ids::kNotPublished));
    return -1;
  }
  pDataSever->WebLoginName = event->webLoginName;
  // An empty password stops here, before checklogin is tried.
  if (pDataSever->WebPasswd.empty()) return -1;
  if (!web->checklogin(pDataSever->WebLoginName, pDataSever->WebPasswd)) return -1;
  return StoreMessages(RequestMessages(web, event->event_id), show);
}

// Fetches only, using nothing but its two arguments. A null reply is passed on as it is, and
// StoreMessages turns it into an error text.
Json::Value CLinkVantora::RequestMessages(CWebRequest* web, int eventId) {
  Json::Value body(Json::objectValue);
  body["event_id"] = eventId;
  return web->Get(body, wp::DataCenterApiBase() + "/api/kvex/messages");
}

// Takes the reply of RequestMessages and writes its messages through the data server. It checks
// pDataSever itself, since it can be called apart from GetMessageA.
int CLinkVantora::StoreMessages(const Json::Value& reply, bool show) {
  if (!pDataSever) return -1;
  if (reply.isNull()) {
    CWebRequest* web = pDataSever->pWebRequest;
    return Fail(-1, web ? web->ServiceErrorText() : pf::LoadStr(wp::ids::kServiceError), show);
  }
  const Json::Value& data = reply["data"];
  if (!data.isArray()) return -1;
  CDateBise* db = wp::detail::OpenFile(pDataSever);
  // One transaction spans all the messages of the reply and is committed after the loop. It is
  // optional because OpenFile may give null; the loop then runs without one.
  std::optional<CDbTransaction> tx;
  if (db) tx.emplace(*db);
  for (const Json::Value& e : data) {
    SysMessage mes;
    mes.mes_id = MemberText(e, "message_id");
    if (e.isObject() && e.isMember("type")) mes.type = static_cast<unsigned char>(JsonInt(e["type"]));
    mes.date = e.isObject() && e.isMember("send_date") ? PlatformTime(MemberText(e, "send_date"), SYSTEMTIME{})
                                                       : me::LocalNow();
    // Only types 2 and 16 get a title here; other types keep the one a new SysMessage starts with.
    if (mes.type == 2) mes.title = pf::LoadStr(kPhotoRequest);
    if (mes.type == 16) mes.title = pf::LoadStr(kRefereeRequest);
    if (e.isObject() && e.isMember("msg_content")) mes.content = MemberText(e, "msg_content");
    pDataSever->UpdatSysMessage(&mes);
  }
  if (tx) tx->Commit();
  // This counts the entries received and does not reflect the outcome of the single writes.
  return static_cast<int>(data.size());
}

// Returns true only when the platform answers with result 0. An unpublished event, an empty
// password, a failed send or an unreadable result all give false.
bool CLinkVantora::updateMessage(const std::string& number, bool show) {
  if (!pDataSever || !pDataSever->pWebRequest || !pDataSever->pSysParameter) return false;
  SysParameter* event = pDataSever->pSysParameter;
  if (event->event_id < 1) {
    if (show) ui::MessageBox(pf::LoadStr(wp::ids::kNotPublished));
    return false;
  }
  pDataSever->WebLoginName = event->webLoginName;
  if (pDataSever->WebPasswd.empty()) return false;
  const std::string payload = "{\"message_id\":" + wp::detail::JsonString(number) + "}";
  Json::Value reply;
  int code;
  {
    // The inner block limits `quiet` to the SendAct call. The refusal further down is reported
    // through Fail, which is handed `show` directly.
    Quiet quiet(bShowMsg, show);
    code = SendAct("UpdateMessage", &payload, false, reply, nullptr, "", false);
  }
  if (code) return false;
  int result = 0;
  if (!wp::ResultCode(reply, result)) return false;
  // Fail is given 0 as its code, and the comparison turns that 0 into false.
  if (result != 0) return Fail(0, MemberText(reply, "msg"), show) != 0;
  event->webLoginName = pDataSever->WebLoginName;
  return true;
}

// Returns SendAct's own code if sending fails, and passes 1 to Fail for a refusal by the platform.
// 0 covers acceptance, a missing data server or web request, and a reply whose result cannot be
// read.
int CLinkVantora::wechatMsg(const std::string& text, bool show) {
  if (!pDataSever || !pDataSever->pWebRequest) return 0;
  Json::Value reply;
  int code;
  {
    Quiet quiet(bShowMsg, show);
    code = SendAct("wechatmsg", &text, false, reply);
  }
  if (code) return code;
  int result = 0;
  if (!wp::ResultCode(reply, result)) return 0;
  if (result != 0) {
    if (result == 1) pDataSever->WebPasswd.clear();
    return Fail(1, MemberText(reply, "msg"), show);
  }
  if (pDataSever->pSysParameter) pDataSever->pSysParameter->webLoginName = pDataSever->WebLoginName;
  return 0;
}

// ---- field results ----

int CLinkVantora::getMatchResults(CListEx<RefereeArrange*>* list, fGroup* group, int round, int seat, int seat1) {
  // Merges the platform's results for one round into `list` and stores each through updatArrange.
  // Returns -2 for a null list, -3 when the event or login is not ready, and -1 for other
  // failures. 0 means that a data array was merged, even if the platform also refused; strMsg then
  // holds its text.
  if (!pDataSever || !pDataSever->pWebRequest || !group) return -1;
  if (!list) return -2;
  SysParameter* event = pDataSever->pSysParameter;
  // Passing this check also proves that `event` is not null, which the write to its webLoginName
  // below depends on.
  if (DataCenterReady(*this, true, -3)) return -3;
  Json::Value extra(Json::objectValue);
  extra["group_id"] = group->Match.event_group_id;
  extra["bout"] = round;
  // Only positive seat numbers narrow the request: seat 5 with seat1 0 sends seat_num alone, and 0
  // for both asks by group and round only.
  if (seat > 0) extra["seat_num"] = seat;
  if (seat1 > 0) extra["seat_num1"] = seat1;
  Json::Value reply;
  {
    Quiet quiet(bShowMsg);
    if (SendAct("getMatchResults", nullptr, true, reply, &extra, "", false)) {
      ui::MessageBox(strMsg);
      return -1;
    }
  }
  int result = 0;
  if (!wp::ResultCode(reply, result)) return -1;
  if (result != 0) {
    // A refusal may still carry results, which are merged all the same.
    if (result == 1) pDataSever->WebPasswd.clear();
    strMsg = MemberText(reply, "msg");
    ui::MessageBox(strMsg);
  } else {
    event->webLoginName = pDataSever->WebLoginName;
  }
  const Json::Value& data = reply["data"];
  // A refusal without results ends here, because a missing data member reads as null and is not an
  // array.
  if (!data.isArray()) return -1;
  if (pProgress) {
    pProgress->SetRange(0, static_cast<int>(data.size()));
    pProgress->SetStep(1);
    pProgress->SetPos(0);
    pProgress->ShowWindow(true);
  }
  for (const Json::Value& e : data) {
    if (!e.isObject()) continue;
    const int s = JsonInt(e["seat_num"]), s1 = JsonInt(e["seat_num1"]);
    RefereeArrange* r = nullptr;
    // Only the two seat numbers are compared. The list must therefore hold a single group and
    // round, or a result from another round at the same seats would be overwritten.
    for (RefereeArrange* x : *list)
      if (x->Seat == s && x->Seat1 == s1) {
        r = x;
        break;
      }
    const bool added = !r;
    if (added) {
      r = new RefereeArrange;
      r->Group = group->Match.event_group_id;
      r->Bout = round;
      r->Seat = s;
      r->Seat1 = s1;
    }
    // For event type 1 each result costs a further request. Its return value is not used, so a
    // failed recognition does not stop the merge.
    if (group->Match.eventType == 1) getChessRecognition(r->Recognition, r->Group, r->Bout, r->Seat, r->Seat1);
    if (e.isMember("p1_integra")) r->p1 = static_cast<float>(wp::detail::JsonDouble(e["p1_integra"]));
    if (e.isMember("p2_integra")) r->p2 = static_cast<float>(wp::detail::JsonDouble(e["p2_integra"]));
    const Json::Value& photos = e["match_result_img"];
    // Held images are matched to the received photos by position. With three held and two
    // received, two addresses are rewritten and the third image is marked isDel; with two held and
    // three received, the third is appended.
    auto it = r->Images.begin();
    if (photos.isArray())
      for (const Json::Value& p : photos) {
        const std::string address = p.isString() ? p.asString() : std::string();
        if (it != r->Images.end()) {
          (*it)->sWebpath = address;
          ++it;
        } else {
          auto* img = new RefereeImagPath;
          img->sWebpath = address;
          r->Images.AddTail(img);
          // The end is taken again after AddTail, so the next photo is appended too and the
          // marking loop below finds nothing left.
          it = r->Images.end();
        }
      }
    for (; it != r->Images.end(); ++it) (*it)->isDel = true;
    if (e.isMember("create_name")) {
      std::string name = MemberText(e, "create_name");
      // The length is measured in GBK bytes, not in UTF-8. A name of 50 bytes stays whole; 26
      // Chinese characters make 52 bytes and are cut with a limit of 49.
      if (pf::Utf8ToGbkLossy(name).size() > kRefereeNameMax) name = pf::CutGbkBytes(name, kRefereeNameMax - 1);
      r->Referee = name;
    }
    if (e.isMember("match_result")) r->result = static_cast<short>(JsonInt(e["match_result"]));
    if (e.isMember("update_time")) {
      std::string t = MemberText(e, "update_time");
      // The same change of separators and cut to 19 characters as in PlatformTime, but the result
      // is kept as text.
      std::replace(t.begin(), t.end(), '-', '/');
      if (t.size() > 19) t.resize(19);
      r->update = t;
    }
    if (e.isMember("exchange")) r->exchange = static_cast<unsigned char>(JsonInt(e["exchange"]));
    // A new row joins the list only after it has been filled; a matched row is already there and
    // was updated in place.
    if (added) list->AddTail(r);
    pDataSever->updatArrange(r);
    if (pProgress) pProgress->StepIt();
  }
  if (pProgress) {
    pProgress->SetPos(0);
    pProgress->ShowWindow(false);
  }
  return 0;
}

// Fetches the recognised position of one board into `out`. Returns 0 on success, -3 when the event
// or login is not ready, and -1 otherwise. Failures are shown in message boxes, as there is no
// flag to silence them.
int CLinkVantora::getChessRecognition(ChessRecognition& out, int groupId, int round, int seat, int seat1) {
  if (!pDataSever || !pDataSever->pWebRequest) return -1;
  CWebRequest* web = pDataSever->pWebRequest;
  if (DataCenterReady(*this, true, -3)) return -3;
  Json::Value body(Json::objectValue);
  body["group_id"] = groupId;
  body["bout"] = round;
  body["seat_num"] = seat;
  body["seat_num1"] = seat1;
  const Json::Value reply =
      web->Get(body, wp::DataCenterApiBase() + "/api/kvex/chess-recognition/get-chess-result");
  if (reply.isNull()) {
    strMsg = web->ServiceErrorText();
    ui::MessageBox(strMsg);
    return -1;
  }
  // A reply that is not an object must not be indexed by name, so a null value stands in and fails
  // the integer test below.
  const Json::Value& error = reply.isObject() ? reply["error"] : Json::Value::nullSingleton();
  if (!error.isInt()) return -1;
  if (error.asInt() != 0) {
    if (reply.isMember("msg")) {
      strMsg = MemberText(reply, "msg");
      ui::MessageBox(strMsg);
    }
    return -1;
  }
  // `out` is cleared only after the platform has reported success. Earlier failures leave the
  // previous contents alone, whereas a reply without data returns -1 with `out` already emptied.
  out = ChessRecognition();
  const Json::Value& data = reply["data"];
  if (!reply.isMember("data")) return -1;
  if (data.isObject()) {
    if (data.isMember("sgf")) out.sgf = MemberText(data, "sgf");
    if (data.isMember("goMatrix")) out.goMatrix = MemberText(data, "goMatrix");
    if (data.isMember("img")) out.sWebpath = MemberText(data, "img");
    const Json::Value& count = data["goCount"];
    if (count.isArray()) {
      // Every element is followed by a comma, the last one included: [120, 98] becomes "120,98,".
      // An element that is not a plain value adds just its comma.
      for (const Json::Value& c : count) out.goCount += (c.isString() || c.isNumeric() || c.isBool() ? c.asString() : std::string()) + ",";
    } else if (data.isMember("goCount")) {
      out.goCount = MemberText(data, "goCount");
    }
  }
  return 0;
}

// ---- online boards ----

Json::Value CLinkVantora::OnlineChessObject(fGroup* group, player* black, player* white, Echessboard_data* board,
                                            int round, const std::string* chessId) const {
  // Builds the request body shared by adding and updating a game; only an update passes chessId.
  // Group, board and pDataSever are used unchecked, so callers test them first. They must also
  // have settled the login, because the name and password are copied into the body.
  const SysParameter* event = pDataSever->pSysParameter;
  const std::string title = event ? event->title : std::string();
  Json::Value o(Json::objectValue);
  o["user"] = pDataSever->WebLoginName;
  o["password"] = pDataSever->WebPasswd;
  o["gtype"] = EventTypeToWebID(group->Match.eventType);
  // With a second seat number, seat_num is the match and seat_num1 the table: round 3, seats 12
  // and 2 end in "(第3轮12场2台)". Without it, seat_num is the table: "(第3轮12台)".
  o["gname"] = board->seat_num1 > 0
                   ? pf::Format("%s%s(第%d轮%d场%d台)", title.c_str(), group->name.c_str(), round, board->seat_num,
                                board->seat_num1)
                   : pf::Format("%s%s(第%d轮%d台)", title.c_str(), group->name.c_str(), round, board->seat_num);
  o["device_id"] = board->device_id;
  if (chessId) o["chess_id"] = *chessId;
  o["black"] = "黑方名称";
  o["black_pid"] = 0;
  // Without a black player the placeholder name and id 0 stay, and bnation is left out of the
  // body.
  if (black) {
    o["black"] = black->name;
    o["black_pid"] = black->webLoginID;
    o["bnation"] = black->troop;
  }
  o["White"] = "黑方名称";
  o["white_pid"] = 0;
  if (white) {
    o["White"] = white->name;
    o["white_pid"] = white->webLoginID;
    o["wnation"] = white->troop;
  }
  Json::Value plan(Json::objectValue);
  plan["group_id"] = group->Match.event_group_id;
  plan["group_name"] = group->name;
  plan["bout"] = round;
  plan["seat_num"] = static_cast<int>(board->seat_num);
  plan["seat_num1"] = static_cast<int>(board->seat_num1);
  o["plan_data"] = plan;

  // The round's schedule "date;start;end" gives its start and end.
  std::string begin, end;
  // Only the first entry for the round counts. If it is malformed the loop stops with `begin`
  // empty, and the default times below apply.
  for (const BoutMess* m : group->MessList) {
    if (!m || m->Bout != round) continue;
    std::vector<std::string> parts;
    // Splits at each semicolon and keeps empty pieces. "2024-05-01;14:00;17:30" gives three parts;
    // the last is taken when no further semicolon is found.
    for (size_t pos = 0;;) {
      const size_t semi = m->Mess.find(';', pos);
      parts.push_back(m->Mess.substr(pos, semi == std::string::npos ? std::string::npos : semi - pos));
      if (semi == std::string::npos) break;
      pos = semi + 1;
    }
    if (parts.size() < 3) break;
    const std::string& date = parts[0];
    // If the first dash is missing, d2 takes npos as well, so the single test below covers both
    // dashes. In "2024-5-1" they are at 4 and 6, and the month is the one character between them.
    const size_t d1 = date.find('-'), d2 = d1 == std::string::npos ? d1 : date.find('-', d1 + 1);
    if (d2 == std::string::npos) break;
    const int y = static_cast<int>(pf::ParseInt(date.substr(0, 4)));
    const int mo = static_cast<int>(pf::ParseInt(date.substr(d1 + 1, d2 - d1 - 1)));
    const int d = static_cast<int>(pf::ParseInt(date.substr(d2 + 1)));
    // Joins the shared date with one time of day: "14:30" on 2024-5-1 gives "2024-05-01 14:30". A
    // time without a colon gets minute 0.
    auto moment = [&](const std::string& time) {
      const size_t colon = time.find(':');
      const int h = static_cast<int>(pf::ParseInt(time.substr(0, 2)));
      const int mi = colon == std::string::npos ? 0 : static_cast<int>(pf::ParseInt(time.substr(colon + 1)));
      return pf::Format("%04d-%02d-%02d %02d:%02d", y, mo, d, h, mi);
    };
    begin = moment(parts[1]);
    end = moment(parts[2]);
    break;
  }
  // `moment` always yields some text, so an empty `begin` means that no usable schedule was found.
  // The game is then set for today from 9:00 to 23:00.
  if (begin.empty()) {
    const std::string today = me::DateText(me::LocalNow());
    begin = today + " 9:00";
    end = today + " 23:00";
  }
  o["gdate"] = begin;
  o["endtime"] = end;
  o["handicap"] = "0";
  o["komi"] = "0";

  std::string rules[2];
  for (const Chessclock_sd_Basics* c : board->Clocks) {
    if (!c || c->bDel) continue;
    // Order 0 collects the clocks for black_rules and any other order those for white_rules.
    // Deleted clocks were skipped above.
    std::string& list = rules[c->order ? 1 : 0];
    if (!list.empty()) list += ',';
    list += pf::Format("{\"type\":\"%d\",\"time_left\":\"%d\",\"steps\":\"%d\",\"sec\":\"%d\",\"count\":\"%d\"}",
                       c->type, c->time_left, c->steps, c->sec, c->count);
  }
  const char* keys[2] = {"black_rules", "white_rules"};
  for (int side = 0; side < 2; ++side) {
    // A side without clocks gets no key at all. Otherwise the comma-joined objects are wrapped in
    // brackets, so two clocks parse into an array of two.
    if (rules[side].empty()) continue;
    Json::Value parsed;
    if (wp::detail::ParseJson("[" + rules[side] + "]", parsed) && parsed.isArray()) o[keys[side]] = parsed;
  }
  return o;
}

namespace {

// The two players of a board of the round view.
bool BoardPlayers(disk* d, player*& black, player*& white) {
  // The first entry in the chain is black and the one after it white. Both must have a player;
  // otherwise the outputs are left untouched.
  if (!d || !d->head || !d->head->pPlayer || !d->head->next || !d->head->next->pPlayer) return false;
  black = d->head->pPlayer;
  white = d->head->next->pPlayer;
  return true;
}

}  // namespace

// Registers one game and returns the chess_id given by the service, or an empty string on any
// failure. The unnamed flag has no effect.
std::string CLinkVantora::AddOnlineChessItme(fGroup* group, player* black, player* white, Echessboard_data* board,
                                             int round, bool) {
  if (!group || !board || !pDataSever || !pDataSever->pWebRequest) return {};
  // The name has to be set before UseLogin, and both must precede OnlineChessObject, which copies
  // the login into the body.
  pDataSever->WebLoginName = pDataSever->pSysParameter ? pDataSever->pSysParameter->webLoginName : std::string();
  if (!pDataSever->pWebRequest->UseLogin(pDataSever->WebLoginName, pDataSever->WebPasswd, 0)) return {};
  const Json::Value reply = PostOnlineChess(*this, OnlineChessObject(group, black, white, board, round, nullptr),
                                            "/workerman/SoftwareChess/addOnlineChess");
  return reply.isObject() && reply.isMember("chess_id") ? MemberText(reply, "chess_id") : std::string();
}

std::string CLinkVantora::AddOnlineChessItme(fGroup* group, disk* d, Echessboard_data* board, int round, bool flag) {
  player *black = nullptr, *white = nullptr;
  if (!BoardPlayers(d, black, white)) return {};
  return AddOnlineChessItme(group, black, white, board, round, flag);
}

// Sends the same body as an add, plus the chess_id of the existing game. True means that
// PostOnlineChess returned a reply, which it does only when the platform accepted the update.
bool CLinkVantora::updateOnlineChess(fGroup* group, player* black, player* white, Echessboard_data* board,
                                     int round, const std::string& chessId, bool) {
  if (!group || !board || !pDataSever || !pDataSever->pWebRequest) return false;
  pDataSever->WebLoginName = pDataSever->pSysParameter ? pDataSever->pSysParameter->webLoginName : std::string();
  if (!pDataSever->pWebRequest->UseLogin(pDataSever->WebLoginName, pDataSever->WebPasswd, 0)) return false;
  return !PostOnlineChess(*this, OnlineChessObject(group, black, white, board, round, &chessId),
                          "/workerman/SoftwareChess/updateOnlineChess")
              .isNull();
}

bool CLinkVantora::updateOnlineChess(fGroup* group, disk* d, Echessboard_data* board, int round,
                                     const std::string& chessId, bool flag) {
  player *black = nullptr, *white = nullptr;
  if (!BoardPlayers(d, black, white)) return false;
  return updateOnlineChess(group, black, white, board, round, chessId, flag);
}

// Registers each online board of the group for one round. Returns -1 when there is no event or it
// has no boards, and 0 otherwise, whatever became of the single games.
int CLinkVantora::addOnlineChess(fGroup* group, int round, bool flag) {
  if (!pDataSever || !pDataSever->pSysParameter || pDataSever->pSysParameter->Eboards.empty()) return -1;
  if (!group) return 0;
  for (Echessboard_data* board : pDataSever->pSysParameter->Eboards) {
    if (!board || board->Group != group->id) continue;
    // The third argument picks the side, 0 for black and 1 for white. The returned players belong
    // to this loop, which deletes them once the post is done.
    player* black = getButPlaye(group, board->seat_num, 0, round);
    player* white = getButPlaye(group, board->seat_num, 1, round);
    // A board with only one player, or none, is not registered. The deletes below still run, and
    // deleting a null pointer does nothing.
    if (black && white) AddOnlineChessItme(group, black, white, board, round, flag);
    delete black;
    delete white;
  }
  return 0;
}
