#pragma once
// CLinkVantora: the client of the platform's operations, created on the data
// manager for one task. Every operation of the pairing-software API shares
// one frame: the event's account is logged in, the request goes in the
// envelope {"u", "p", "act", "jsonData"}, and the reply's integer "result"
// decides (missing or not an integer: success with nothing read back).
#include <json/json.h>

#include <string>

#include "webpublish/export.h"

class CMainDataSever;
class CTextProgressCtrl;

class WP_API CLinkVantora {
 public:
  CLinkVantora(CMainDataSever* dataSever, bool showMsg);
  CLinkVantora(const CLinkVantora&) = default;
  CLinkVantora& operator=(const CLinkVantora&) = default;
  virtual ~CLinkVantora();

  // True when the platform accepted the event's account. An event without
  // an account fails silently, without asking.
  bool checklogin();
  // The platform's current version and path of a reference file: 0 read
  // (or the platform gave no integer result: outputs unchanged), -1 no
  // reply, 1 refused.
  int checkVersion(const std::string& kind, float* version, std::string* path);

  // The frame's steps 3 to 8 for one act: login, envelope, send, reply.
  // `payload` (when not null) goes as the "jsonData" text; `extra` members
  // are added to the envelope. 0 success, with `reply` holding the platform's
  // answer when its "result" was 0 and null when it gave no integer result;
  // -1 no reply; -3 login cancelled; a positive value: the platform refused
  // (its result, 1 when that is not positive). Failures leave their text in
  // strMsg.
  int CallAct(const std::string& act, const std::string* payload, bool get, Json::Value& reply,
              const Json::Value* extra = nullptr, const std::string& url = "");

  // Records a failure's text and shows it when messages are on; returns code.
  int Fail(int code, const std::string& text);

  int bRun = 1;
  std::string strMsg;
  CTextProgressCtrl* pProgress = nullptr;
  CMainDataSever* pDataSever = nullptr;
  bool bShowMsg = false;
};
