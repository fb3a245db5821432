/*
 * Talks to the pairing web service and turns local competition records into JSON arrays. Web calls
 * build a parameter object, and Exchange encodes it, picks the transport from the scheme of the
 * base address and parses the reply; a null value stands for a failed exchange or an unreadable
 * reply. The account name and password digest live in the shared CMainDataSever, where UseLogin
 * fills them and a refused login clears the digest. The database methods return null when the
 * database is absent or the query fails. GetTeamList numbers the teams in m_teams and GetNameList
 * looks them up there, so the team list has to be built first.
 */
#include "webpublish/LinkData.h"

#include <cstdio>
#include <memory>

#include "../wizard_strings.h"
#include "datastore/DateBise.h"
#include "matchedit/MainDataSever.h"
#include "netclient/curl_api.h"
#include "netclient/httpclient.h"
#include "netclient/rawhttp.h"
#include "platform/json.h"
#include "platform/strings.h"
#include "platform/ui.h"
#include "webpublish/WebLogin.h"
#include "webpublish/WebRequest.h"
#include "webpublish/endpoints.h"

namespace {

// Works byte by byte, so a multi-byte UTF-8 character becomes several %XX groups. A space becomes
// %20, not '+': "a b&" gives "a%20b%26".
std::string FormEncode(const std::string& s) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  out.reserve(s.size() * 3);
  // The unsigned type matters: as a negative char, a byte from 0x80 up would make c >> 4 a
  // negative index into hex.
  for (unsigned char c : s) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out += char(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string JsonText(const Json::Value& v) {
  Json::StreamWriterBuilder b;
  b["indentation"] = "";
  b["emitUTF8"] = true;
  return Json::writeString(b, v);
}

Json::Value ParseReply(const std::string& body) {
  Json::Value v;
  if (!pf::json::Parse(body, v)) return Json::Value();
  return v;
}

// libcurl may deliver one reply in several pieces, hence the append. Returning anything but the
// size received would make it abort the transfer.
size_t Collect(char* data, size_t size, size_t n, void* user) {
  static_cast<std::string*>(user)->append(data, size * n);
  return size * n;
}

// An https base goes through libcurl with the certificate and host checked.
bool CurlExchange(bool post, const std::string& url, const std::string& body, std::string& reply) {
  const nc::CurlApi* api = nc::Curl();
  CURL* c = api ? api->easy_init() : nullptr;
  if (!c) return false;
  // libcurl keeps only the pointer to this list, so it is freed after the handle has been cleaned
  // up.
  curl_slist* headers = api->slist_append(nullptr, "Content-Type: application/x-www-form-urlencoded");
  api->easy_setopt(c, CURLOPT_URL, url.c_str());
  api->easy_setopt(c, CURLOPT_HTTPHEADER, headers);
  if (post) {
    // POSTFIELDS does not copy the text; body must stay alive and unchanged until easy_perform
    // returns.
    api->easy_setopt(c, CURLOPT_POSTFIELDS, body.c_str());
    api->easy_setopt(c, CURLOPT_POSTFIELDSIZE, long(body.size()));
  }
  // Keeps libcurl from using signals for its timeouts, which would be unsuitable in a process with
  // several threads.
  api->easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  api->easy_setopt(c, CURLOPT_TIMEOUT_MS, 60000L);
  api->easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  api->easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  api->easy_setopt(c, CURLOPT_WRITEFUNCTION, Collect);
  api->easy_setopt(c, CURLOPT_WRITEDATA, &reply);
  const CURLcode rc = api->easy_perform(c);
  api->easy_cleanup(c);
  api->slist_free_all(headers);
  // Only the transfer itself decides the result: an HTTP error status still gives true, with the
  // server's error body in reply.
  return rc == CURLE_OK;
}

}  // namespace

CLinkData::CLinkData(CMainDataSever* dataSever) : m_pDataSever(dataSever) {}

CLinkData::~CLinkData() = default;

// Strings are encoded as they stand, without JSON quotes; other values go out as compact JSON.
// Names come in sorted order, so {"page":1,"act":"x"} gives "act=x&page=1". A value that is not an
// object gives empty text.
std::string CLinkData::ParamText(const Json::Value& params) {
  std::string out;
  if (!params.isObject()) return out;
  for (const std::string& name : params.getMemberNames()) {
    const Json::Value& v = params[name];
    if (!out.empty()) out += '&';
    out += FormEncode(name) + "=" + FormEncode(v.isString() ? v.asString() : JsonText(v));
  }
  return out;
}

Json::Value CLinkData::Exchange(bool post, const Json::Value& params) {
  // Null parameters mean there is nothing to ask, so this ends without a request and without the
  // failure message.
  if (params.isNull()) return Json::Value();
  const std::string text = ParamText(params);
  const std::string base = wp::PairingApiBase();
  // A GET carries the parameters in the address; a POST sends the same text as its body.
  const std::string url = base + (post ? "/api/post" : "/api/get?" + text);
  std::string reply;
  bool ok = false;
  // rfind with position 0 tests for a prefix. A base with neither scheme leaves ok false and is
  // reported like a failed connection.
  if (base.rfind("https://", 0) == 0) {
    // The lock lasts only for this block, so it is released before the message box below waits for
    // the user.
    CAutoLock lock(HttpRequestLock());
    ok = CurlExchange(post, url, text, reply);
  } else if (base.rfind("http://", 0) == 0) {
    CAutoLock lock(HttpRequestLock());
    Request r;
    HTTPRequest out;
    ok = r.SendRequest(post, url.c_str(), post ? text.c_str() : nullptr, &out) == 1;
    reply = out.BodyText;
  }
  if (!ok) {
    ui::MessageBox(pf::LoadStr(wpw::kConnectFailed));
    return Json::Value();
  }
  return ParseReply(reply);
}

Json::Value CLinkData::postWebData(const Json::Value& params) { return Exchange(true, params); }

Json::Value CLinkData::GetWebData(const Json::Value& params) { return Exchange(false, params); }

// Asks only when the name or the digest is missing. Cancelling the dialog leaves the stored values
// unchanged.
bool CLinkData::UseLogin() {
  if (!m_pDataSever) return false;
  if (!m_pDataSever->WebLoginName.empty() && !m_pDataSever->WebPasswd.empty()) return true;
  CWebLogin dlg(0, nullptr);
  dlg.SetAccount(m_pDataSever->WebLoginName);
  if (dlg.DoModal() != IDOK) return false;
  m_pDataSever->WebLoginName = dlg.Account();
  m_pDataSever->WebPasswd = dlg.Digest();
  return true;
}

Json::Value CLinkData::GetWebEventList() {
  if (!UseLogin()) return Json::Value();
  Json::Value params(Json::objectValue);
  params["act"] = "getEventList";
  params["u"] = m_pDataSever->WebLoginName;
  params["p"] = m_pDataSever->WebPasswd;
  Json::Value reply = GetWebData(params);
  // Replies without an integer result, the null of a failed exchange among them, go back unjudged.
  // The isObject test comes before the lookup because a keyed lookup is valid only on an object or
  // null.
  if (reply.isNull() || !reply.isObject() || !reply["result"].isInt()) return reply;
  const int result = pf::json::Int(reply, "result", -1);
  if (result == 0) return reply;
  // Without the digest the next UseLogin opens the dialog again, with the account name already
  // filled in.
  if (result == 1) m_pDataSever->WebPasswd.clear();
  ui::MessageBox(reply["msg"].isString() ? reply["msg"].asString() : std::string());
  return Json::Value();
}

// Fetches the first page of eight notices, newest first, and shows each title in its own message
// box, one after the other.
void CLinkData::sendData(int) {
  Json::Value params(Json::objectValue);
  params["act"] = "getNoticeList";
  params["field"] = "noticeType,comment_title,addTime";
  params["rows"] = 8;
  params["page"] = 1;
  params["sort"] = "addTime";
  params["order"] = "DESC";
  const Json::Value reply = GetWebData(params);
  if (!reply.isObject() || !reply["datArr"].isObject() || !reply["datArr"]["rows"].isArray()) return;
  for (const Json::Value& row : reply["datArr"]["rows"])
    if (row.isObject() && row.isMember("comment_title"))
      ui::MessageBox(row["comment_title"].isString() ? row["comment_title"].asString() : JsonText(row["comment_title"]));
}

Json::Value CLinkData::GetEvent() {
  Json::Value out(Json::arrayValue);
  Json::Value ev(Json::objectValue);
  ev["id"] = 0;
  ev["title"] = m_pDataSever && m_pDataSever->pSysParameter ? m_pDataSever->pSysParameter->title : std::string();
  out.append(ev);
  return out;
}

// The inner join leaves out groups without a GroupParameter row. Dates and other text columns are
// passed on as strings.
Json::Value CLinkData::GetEent_group(int) {
  if (!m_pDataSever || !m_pDataSever->pDateBise) return Json::Value();
  DbRecordset rs;
  if (!m_pDataSever->pDateBise->ExctSql(
          "SELECT [Group].id, [Group].MYGUID AS M_GUID, [Group].name AS GroupName, [Group].StartTime AS StartTime, "
          "[Group].EndTime AS EndTime, GroupParameter.province_id AS province_id, GroupParameter.city_id AS city_id, "
          "GroupParameter.county_id AS county_id, [Group].[add] AS add_ress "
          "FROM GroupParameter INNER JOIN [Group] ON GroupParameter.[Group] = [Group].id",
          rs) ||
      !rs.IsOpen())
    return Json::Value();
  // Maps a column alias of the query to its JSON key. Columns marked number pass through short and
  // so range from -32768 to 32767.
  struct Column {
    const char* field;
    const char* key;
    bool number;
  };
  static const Column columns[] = {{"id", "id", true},
                                   {"M_GUID", "GUID", false},
                                   {"GroupName", "groupName", false},
                                   {"StartTime", "beginTime", false},
                                   {"EndTime", "endTime", false},
                                   {"province_id", "Province_id", true},
                                   {"city_id", "City_id", true},
                                   {"county_id", "County_id", true},
                                   {"add_ress", "address", false}};
  Json::Value out(Json::arrayValue);
  for (bool more = rs.MoveFirst(); more && !rs.IsEOF(); more = rs.MoveNext()) {
    Json::Value row(Json::objectValue);
    for (const Column& c : columns) {
      const DbValue& v = rs.Value(c.field);
      // A null becomes the number 0 in text columns too, so a reader of the JSON can meet a number
      // there.
      if (v.IsNull())
        row[c.key] = 0;
      else if (c.number)
        row[c.key] = int(short(v.AsInt()));
      else
        row[c.key] = v.AsString();
    }
    out.append(row);
  }
  return out;
}

// Numbers the distinct troop names from 1 in order of first appearance: A, B, A gives A=1 and B=2.
// The old numbering is dropped even when the query then fails.
Json::Value CLinkData::GetTeamList() {
  m_teams.clear();
  if (!m_pDataSever || !m_pDataSever->pDateBise) return Json::Value();
  DbRecordset rs;
  if (!m_pDataSever->pDateBise->ExctSql("SELECT troop FROM achievement WHERE (iType=0)", rs) || !rs.IsOpen())
    return Json::Value();
  Json::Value out(Json::arrayValue);
  for (bool more = rs.MoveFirst(); more && !rs.IsEOF(); more = rs.MoveNext()) {
    if (rs.IsNull("troop")) continue;
    const std::string name = rs.GetString("troop");
    bool known = false;
    for (const TeamEntry& t : m_teams) known = known || t.name == name;
    if (known) continue;
    m_teams.push_back({name, int(m_teams.size()) + 1});
    Json::Value t(Json::objectValue);
    t["team_id"] = m_teams.back().id;
    t["teamName"] = name;
    out.append(t);
  }
  return out;
}

Json::Value CLinkData::GetNameList(int) {
  if (!m_pDataSever || !m_pDataSever->pDateBise) return Json::Value();
  DbRecordset rs;
  if (!m_pDataSever->pDateBise->ExctSql(
          "SELECT id,[Group] as Group_id,[name] as sname,number,troop FROM achievement WHERE (iType=0) ", rs) ||
      !rs.IsOpen())
    return Json::Value();
  Json::Value out(Json::arrayValue);
  for (bool more = rs.MoveFirst(); more && !rs.IsEOF(); more = rs.MoveNext()) {
    Json::Value row(Json::objectValue);
    row["nameList_id"] = int(short(rs.GetInt("id")));
    row["event_group_id"] = rs.GetInt("Group_id");
    const std::string troop = rs.GetString("troop");
    // 0 stands for no team, as GetTeamList starts at 1. A troop missing from m_teams keeps it, and
    // so does every row while m_teams is empty.
    int teamId = 0;
    for (const TeamEntry& t : m_teams)
      if (t.name == troop) {
        teamId = t.id;
        break;
      }
    row["team_id"] = teamId;
    row["short"] = rs.GetInt("number");
    row["otherName"] = rs.GetString("sname");
    out.append(row);
  }
  return out;
}
