#pragma once
// The platform's HTTP transport: JSON requests, and file download, upload and
// deletion, all strictly one at a time across the whole process.
#include <cstddef>
#include <mutex>
#include <string>

#include "netclient/exchange_control.h"
#include "netclient/export.h"

namespace ui {
class ProgressBar;
}

// A lock a thread may take again while it holds it (the platform request
// object nests calls of its own operations).
class NC_API CMyMutex {
 public:
  CMyMutex();
  virtual ~CMyMutex();
  CMyMutex(const CMyMutex&) = delete;
  CMyMutex& operator=(const CMyMutex&) = delete;

  // Waits without time limit.
  void Lock();
  void UnLock();

 private:
  std::recursive_mutex mu_;
};

// Holds a CMyMutex for the lifetime of the object.
class NC_API CAutoLock {
 public:
  explicit CAutoLock(CMyMutex& m);
  virtual ~CAutoLock();
  CAutoLock(const CAutoLock&) = delete;
  CAutoLock& operator=(const CAutoLock&) = delete;

 private:
  CMyMutex& m_;
};

// The request lock: every operation of every CHttpClient holds it from start
// to end, so platform traffic never overlaps.
NC_API CMyMutex& HttpRequestLock();

struct HttpSession;

// Results of HttpGet/HttpPost: 0 for status 200, the status for any other
// status, 2 for a time-out, 1 for any other failure. The file operations give
// 0 for success and 1 for failure.
class NC_API CHttpClient {
 public:
  static constexpr const char* kDefaultAgent =
      "Mozilla/5.0 (Windows NT 10.0; WOW64) AppleWebKit/537.36 (KHTML, like Gecko) "
      "Chrome/69.0.3497.100 Safari/537.36";

  explicit CHttpClient(const char* agent = kDefaultAgent);
  ~CHttpClient();
  CHttpClient(const CHttpClient&) = delete;
  CHttpClient& operator=(const CHttpClient&) = delete;

  int HttpGet(const char* url, const char* body, std::string& reply, unsigned long timeout);
  int HttpPost(const char* url, const char* body, std::string& reply, unsigned long timeout);

  // Every later request carries "Authorization:" followed by `value`.
  void SetAsuthorizationVal(const char* value);

  // 0 when the file arrived whole (the old file at `path` is replaced only
  // then); 1 otherwise. A reply without Content-Length is returned in `text`.
  int DownLoadFile(const char* url, const char* path, std::string& text, ui::ProgressBar* progress,
                   bool showErrors);
  // PUT of the file; 0 when the server answers 200 or 201.
  int UploadFile(const char* url, const char* path, std::string& reply, ui::ProgressBar* progress);
  // DELETE; 0 when the server answers 200.
  int DeleteFileA(const char* url, std::string& reply);

  // The client's own session (agent and options that stay between requests).
  HttpSession* pSession = nullptr;
  // Set only while an operation runs.
  void* pConnection = nullptr;
  void* pFile = nullptr;
  // Empty, or "Authorization:" and the value; added to every request.
  std::string AuthorizationHeader;
  // Failure text of the last request or DownLoadFile ("" after a success):
  // the limit that ended it, a reply above the cap, the user's Cancel.
  std::string LastError;
  // Largest reply body kept in memory; a longer one fails the request.
  size_t MaxReplyBytes = 64u << 20;
  // Whole-exchange limit of DownLoadFile and UploadFile.
  nc::TransferLimit Transfer;

 private:
  int request(const char* verb, const char* url, const char* body, std::string& reply,
              unsigned long timeout);
};
