#pragma once
// CWebRequest: the one client through which the program talks to the online
// platform's JSON interfaces. It adds JSON bodies, the platform's retry rule,
// the login and bearer token, and the cloud backups of competition files to
// NetClient's HTTP client.
#include <json/json.h>

#include <atomic>
#include <string>

#include "matchedit/listex.h"
#include "netclient/httpclient.h"
#include "webpublish/export.h"

class WP_API CWebRequest : public CHttpClient {
 public:
  // One backup on the cloud store.
  struct ItemInfo {
    std::string file;           // the name it is stored under
    std::string title;          // the title shown to the user
    std::string last_modified;  // as the platform sends it
    int size = 0;               // bytes; 0 when the platform sends no integer
  };
  // One page of the backup list. The caller owns and frees the entries.
  struct FileHead {
    int total = 0;
    int total_size = 0;
    int per_page = 0;
    int current_page = 0;
    int last_page = 0;
    CListEx<ItemInfo*> list{10};
  };

  CWebRequest();
  virtual ~CWebRequest();
  // The base client's handles belong to one object.
  CWebRequest(const CWebRequest&) = delete;
  CWebRequest& operator=(const CWebRequest&) = delete;

  // POST of `body` (null: nothing is sent and the reply is null). An empty
  // url sends to the pairing API's "/api/post". Busy replies (result 99) and
  // replies that are not JSON are tried again, three attempts in all. The
  // reply, or null when none could be read.
  Json::Value post(const Json::Value& body, const std::string& url = "", unsigned long timeout = 20000,
                   bool verbose = false);
  // The same as a GET carrying the body (default path "/api/get"); a reply
  // with result 255 shows its "message" and gives null.
  Json::Value Get(const Json::Value& body, const std::string& url = "", unsigned long timeout = 20000,
                  bool verbose = false);

  int getErrorCode() const { return ErrorCode.load(); }
  // "服务通讯错误" for a request that gave no reply, with the transport's
  // reason on a line of its own when the exchange itself failed (a time-out
  // names the limit that ended it).
  std::string ServiceErrorText() const;
  // The address of the event's QR-code picture; empty on any failure.
  std::string GetGameORCodeUrl(int eventId);
  // The temporary folder (ending in '/'), or with `unique` a new file name in
  // it ("{GUID}.TMP").
  bool GetTimeFileName(std::string& path, bool unique);
  int DeleDat() { return 1; }

  // 1 when a login name and a password digest are held (asking for them
  // with the login dialog when one is missing), 0 when the user cancelled.
  int UseLogin(std::string& name, std::string& digest, int lock);
  // True when a bearer token is held afterwards (or the platform answered
  // without an integer "result").
  bool checklogin(std::string& name, std::string& digest);

  // The cloud store. Each needs the login pointers set; without them the
  // operation fails.
  bool backupFile(const std::string& name, const std::string& path, ui::ProgressBar* progress);
  // Writes `target` only when the download expanded whole.
  bool reductionFile(const std::string& name, const std::string& target, ui::ProgressBar* progress);
  bool doFilesList(int page, FileHead& head);
  bool delWebFile(const std::string& name);

  // The block file of the cloud store: with `pack` the file at `src` is
  // written to `dst` in blocks; without it the block file at `src` is
  // expanded to `dst`, which is replaced only when the whole file expanded.
  static bool Compress(const std::string& src, const std::string& dst, int pack, void* unused = nullptr);

  // The bearer token, read and written under the request lock because every
  // thread's requests send it.
  bool HasToken() const;
  void DropToken();

  // The login of the platform account (the data manager's texts); null in a
  // short-lived object whose caller passes the texts itself.
  std::string* pWebLoginName = nullptr;
  std::string* pWebPasswd = nullptr;
  // The transport code of the last exchange.
  std::atomic<int> ErrorCode{0};
  // The wait after a busy reply, in milliseconds.
  unsigned RetryWaitMs = 3000;

 private:
  Json::Value exchange(bool get, const Json::Value& body, const std::string& url, unsigned long timeout,
                       bool verbose);
  // Strings of a body in the platform's encoding (text is UTF-8 already).
  static void timeG2U(Json::Value& body);
  void ResultCon(int code, bool verbose);
  std::string fileAddress(const std::string& name) const;
  bool loginForCloud();
};

namespace wp {
// The digest the platform checks: MD5 of the password's GBK bytes, 32
// lower-case hexadecimal digits.
WP_API std::string PasswordDigest(const std::string& password);
// The platform's "result" when it is an integer, else `absent`.
WP_API bool ResultCode(const Json::Value& reply, int& code);
}  // namespace wp
