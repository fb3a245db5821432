/*
 * Sends named actions to the platform as JSON and turns the outcome into an int code, 0 for
 * success. SendAct handles login, request body and transport; CallAct builds on it by reading the
 * result code in the answer. Failure texts go through Fail, which keeps them in strMsg and may
 * show them. Login name and password live in the shared CMainDataSever, so clearing the password
 * here affects later calls by others too. The version check sends no login.
 */
#include "webpublish/LinkVantora.h"

#include "matchedit/MainDataSever.h"
#include "netclient/exchange_control.h"
#include "platform/format.h"
#include "platform/strings.h"
#include "platform/ui.h"
#include "webpublish/WebRequest.h"
#include "webpublish/endpoints.h"
#include "wpjson.h"
#include "wpstrings.h"

using wp::detail::MemberText;

CLinkVantora::CLinkVantora(CMainDataSever* dataSever, bool showMsg) : pDataSever(dataSever), bShowMsg(showMsg) {}

CLinkVantora::~CLinkVantora() { bRun = 0; }

int CLinkVantora::Fail(int code, const std::string& text) {
  strMsg = text;
  if (bShowMsg && !text.empty()) ui::MessageBox(text);
  return code;
}

int CLinkVantora::Fail(int code, const std::string& text, bool show) {
  strMsg = text;
  if (bShowMsg && show && !text.empty()) ui::MessageBox(text);
  return code;
}

// Returning 0 means that an answer arrived, whatever result code it holds. -1 stands for no
// connection object or no answer, -3 for a login that UseLogin did not complete.
int CLinkVantora::SendAct(const std::string& act, const std::string* payload, bool get, Json::Value& answer,
                          const Json::Value* extra, const std::string& url, bool login) {
  answer = Json::Value();
  CWebRequest* web = pDataSever ? pDataSever->pWebRequest : nullptr;
  if (!web) return -1;
  if (login) {
    // The event's stored name replaces the shared one before the login, so each event signs in
    // under its own name.
    if (SysParameter* event = pDataSever->pSysParameter) pDataSever->WebLoginName = event->webLoginName;
    if (!web->UseLogin(pDataSever->WebLoginName, pDataSever->WebPasswd, 0))
      return Fail(-3, pf::LoadStr(wp::ids::kLoginCancelled));
  }
  Json::Value body(Json::objectValue);
  body["u"] = pDataSever->WebLoginName;
  body["p"] = pDataSever->WebPasswd;
  body["act"] = act;
  if (payload) body["jsonData"] = *payload;
  // Copied last, so an extra member replaces a standard one with the same key.
  if (extra && extra->isObject())
    for (const std::string& key : extra->getMemberNames()) body[key] = (*extra)[key];
  answer = get ? web->Get(body, url, 20000, false) : web->post(body, url, 20000, false);
  if (answer.isNull()) {
    // A stop the user asked for with Cancel is not reported back to them.
    if (nc::CancelRequested()) return Fail(-1, web->ServiceErrorText(), false);
    return Fail(-1, web->ServiceErrorText());
  }
  return 0;
}

int CLinkVantora::CallAct(const std::string& act, const std::string* payload, bool get, Json::Value& reply,
                          const Json::Value* extra, const std::string& url) {
  reply = Json::Value();
  Json::Value answer;
  if (const int code = SendAct(act, payload, get, answer, extra, url)) return code;
  int result = 0;
  // When ResultCode returns false the call counts as done, but reply stays null; callers that need
  // data must check it.
  if (!wp::ResultCode(answer, result)) return 0;
  if (result != 0) {
    // Result 1 drops the password, so the next UseLogin starts with an empty one.
    if (result == 1) pDataSever->WebPasswd.clear();
    // A negative result becomes 1. Refusals by the platform are thus positive, while SendAct's own
    // failures are negative.
    return Fail(result > 0 ? result : 1, MemberText(answer, "msg"));
  }
  if (SysParameter* event = pDataSever->pSysParameter) event->webLoginName = pDataSever->WebLoginName;
  reply = answer;
  return 0;
}

bool CLinkVantora::checklogin() {
  if (!pDataSever || !pDataSever->pWebRequest) return false;
  SysParameter* event = pDataSever->pSysParameter;
  if (!event || event->webLoginName.empty()) return false;
  Json::Value reply;
  return CallAct("checklogin", nullptr, false, reply) == 0;
}

int CLinkVantora::checkVersion(const std::string& kind, float* version, std::string* path) {
  CWebRequest* web = pDataSever ? pDataSever->pWebRequest : nullptr;
  if (!web) return 0;
  Json::Value body;
  body["act"] = "checkversion";
  body["type"] = kind;
  const Json::Value reply = web->Get(body, wp::PairingApiBase() + "/api/Info", 20000, false);
  if (reply.isNull()) return Fail(-1, web->ServiceErrorText());
  int result = 0;
  if (!wp::ResultCode(reply, result)) return 0;
  if (result != 0) return Fail(1, MemberText(reply, "msg"));
  const Json::Value& v = reply["version"];
  // The version may arrive as a number or as text; both are accepted.
  if (version) *version = float(v.isNumeric() ? v.asDouble() : pf::ParseDouble(MemberText(reply, "version")));
  if (path) *path = MemberText(reply, "path");
  return 0;
}
