#pragma once
// File transfers outside the platform's JSON envelope: photos into memory, the
// cloud backup upload, reference-data and update downloads, multipart posts.
// Each operation uses a session of its own and takes no request lock.
#include <cstddef>
#include <string>

#include "netclient/exchange_control.h"
#include "netclient/export.h"

namespace ui {
class ProgressBar;
}

class NC_API CHttpFileClient {
 public:
  // Keeps the progress bar (null allowed). The tokens start from the settings
  // (nc::kUploadTokenKey, nc::kDeleteTokenKey); the owner may replace them.
  explicit CHttpFileClient(ui::ProgressBar* progress = nullptr);

  // 1 when a GET of the URL answers 200 or 201, else 0.
  int CanWebsiteVisit(const std::string& url);
  // 1 when the whole announced body was written to `path` (an old file there
  // is replaced only then), else 0.
  int DownLoadFile(const char* url, const char* path);
  // The body length when the whole announced body arrived into `buffer`, else
  // 0 and `buffer` empty. A body above MaxMemoryBytes is refused.
  long DownLoadFile(const char* url, std::string& buffer);
  // PUT of `prefixLen` bytes of `prefix` followed by the file; 1 when the
  // server answers 200 or 201.
  int UploadFile(const char* url, const char* prefix, unsigned long prefixLen, const char* path);
  // 1 when the server answers 200.
  int DeleteFileA(const char* url);

  ui::ProgressBar* pProgress = nullptr;
  std::string UploadToken;
  std::string DeleteToken;
  // Cap of a download into memory.
  size_t MaxMemoryBytes = 32u << 20;
  // Whole-exchange limit of the downloads and the upload.
  nc::TransferLimit Transfer;
};

class NC_API CFilesPup {
 public:
  // The post token starts from the settings (nc::kPostTokenKey).
  CFilesPup();
  virtual ~CFilesPup();

  // true when the server answered 200 and the whole body was written to `path`.
  bool Download(const std::string& url, const std::string& path, ui::ProgressBar* progress);
  // POST of the file's bytes; 1 when the server answers 200. `extra` is unused.
  int UploadFile(const char* url, const char* path, const char* extra, ui::ProgressBar* progress);
  // Multipart post of one file (field "kvex", the file's base name) with the
  // event GUID; 1 when the server answers 200.
  int HttpPostFile(const std::string& url, const std::string& path, const std::string& eventGuid,
                   const std::string& contentType);

  std::string PostToken;
  // Whole-exchange limit of the download and the uploads.
  nc::TransferLimit Transfer;
};
