#pragma once
// CLinkData: the small client of the pairing-software interface's form-style
// requests ("/api/get", "/api/post"). It keeps the platform login in the data
// manager, reads the user's event list and the latest notices, and turns the
// open competition (title, groups, teams, entrants) into JSON arrays.
#include <json/json.h>

#include <list>
#include <string>

#include "webpublish/export.h"

class CMainDataSever;

class WP_API CLinkData {
 public:
  explicit CLinkData(CMainDataSever* dataSever);
  virtual ~CLinkData();

  // True when a login name and a password digest are held, asking for them
  // with the login dialog when one is missing; false when the user cancelled
  // (nothing is then sent in the login's name).
  bool UseLogin();
  // The platform's reply to the event list; null on any failure (a refused
  // login also drops the held digest).
  Json::Value GetWebEventList();
  // Shows the titles of the latest notices, one message each.
  void sendData(int unused);

  // The parameter text of a request: the members in JsonCpp's order, each
  // name=value, joined by '&'; numbers bare, texts as they are; names and
  // values percent-encoded (UTF-8, "-._~" kept).
  static std::string ParamText(const Json::Value& params);

 protected:
  // The parsed reply of a POST to "/api/post" or a GET of "/api/get?…"; null
  // when there was nothing to send, no exchange ("连接服务器失败" shown) or
  // the reply is not JSON.
  Json::Value postWebData(const Json::Value& params);
  Json::Value GetWebData(const Json::Value& params);

 private:
  friend struct CLinkDataAccess;
  struct TeamEntry {
    std::string name;
    int id = 0;
  };

  Json::Value Exchange(bool post, const Json::Value& params);
  Json::Value GetEvent();
  Json::Value GetEent_group(int unused);
  Json::Value GetTeamList();
  Json::Value GetNameList(int unused);

  std::list<TeamEntry> m_teams;
  CMainDataSever* m_pDataSever = nullptr;
};
