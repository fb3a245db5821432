#pragma once
// Publishing a group to the outside results sites: the form-post client, the
// braced results records (versions "GBK2.00", "UTF1.03" and "GBK1.02") with
// their tables, and the posters that send them and show the site's answer.
//
// Records are built as UTF-8 text; the GBK versions become GBK only when they
// are encoded for the post.
#include <string>
#include <string_view>

#include "webpublish/export.h"

struct SysParameter;
struct player;
struct stuctGrade;
struct BoutParameter;
class CMainDataSever;

// The agent text every poster sends.
inline constexpr const char* kOutsideAgent =
    "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; .NET CLR 2.0.50727)";

// A small form-post client: one object per post, used on one thread.
class WP_API CWebPublish {
 public:
  CWebPublish();
  explicit CWebPublish(const char* agent);
  virtual ~CWebPublish();
  CWebPublish(const CWebPublish&) = delete;
  CWebPublish& operator=(const CWebPublish&) = delete;

  // Posts `body` (null: no data) as a form and reads the whole reply into
  // `reply`. 0 for status 200; 1 for another status (the reply holds its
  // body, no message), for a URL that is not http(s) (no traffic, no
  // message), for a failed exchange ("操作失败"), for a reply longer than
  // MaxReplyBytes ("操作失败" naming the cap) and for the user's Cancel (no
  // message); 2 when the server went silent for `receiveMs` ("操作超时"). A
  // failed exchange leaves the reply empty.
  int HttpPost(const char* url, const char* body, std::string& reply, unsigned long receiveMs);

  // Largest reply kept, as the platform client keeps.
  size_t MaxReplyBytes = 64u << 20;

  // Letters and digits stay, white space becomes '+', every other byte %XX.
  static std::string URLEncode(std::string_view text);
  // %XX (either case) to its byte, '+' to a blank, in place.
  static void UrlDecode(std::string& text);
  static std::string U2G(std::string_view utf8);
  static std::string G2U(std::string_view gbk);
  static int Fun_InternetGetConnectedState(int) { return 0; }

 private:
  int ExecuteRequest(const char* verb, const char* url, const char* body, std::string& reply,
                     unsigned long receiveMs);
  void Clear();

  std::string agent_;
  void* session_ = nullptr;  // the curl handle, kept so connections stay open
};

// The fixed identifiers of test posts.
inline constexpr const char* kTestEventId = "E7A5CFB6-D7CE-4EFB-B10A-0E685A5A2EAB";
WP_API const char* TestGroupId(int index);  // index 0..2

// The sites' addresses: deploy.ini, section [OutsideSites]; empty when unset.
WP_API std::string OutsideSiteBase(const char* key);

// The xiangqi site ("GBK2.00") and the amateur-games site ("UTF1.03").
class WP_API CSendURL {
 public:
  explicit CSendURL(CMainDataSever* data) : data_(data) {}
  virtual ~CSendURL();

  // Posts the current group; 1 when the site answered with a non-empty reply
  // (shown in the server-message window), else 0.
  int SendDpURL(SysParameter* sys, player* players, player* teams, unsigned short playerSum,
                unsigned short teamSum, int test, int hideTeams);
  int SendNewyywqURL(SysParameter* sys, player* players, player* teams, unsigned short playerSum,
                     unsigned short teamSum, int test);

  // The records as UTF-8 text, for the given header identifiers.
  std::string DpRecord(SysParameter* sys, player* players, player* teams, unsigned short playerSum,
                       unsigned short teamSum, const std::string& eventId, const std::string& groupId,
                       int hideTeams);
  std::string NewyywqRecord(SysParameter* sys, player* players, player* teams, unsigned short playerSum,
                            unsigned short teamSum, const std::string& eventId, const std::string& groupId);

  // The tables of the record.
  std::string jfbpzcjb(SysParameter* sys, player* players, player* teams, unsigned short playerSum,
                       unsigned short teamSum, int hideTeams);
  std::string xhbpzcjb(SysParameter* sys, player* players, player* teams, unsigned short playerSum,
                       unsigned short teamSum);
  std::string DtToopCjbDp(SysParameter* sys, player* players, player* teams, unsigned short playerSum,
                          unsigned short teamSum);

 private:
  std::string PtfNames(const std::string& numbers) const;
  CMainDataSever* data_;
};

// The amateur go site ("GBK1.02").
class WP_API CSendYywqURL {
 public:
  CSendYywqURL() = default;
  virtual ~CSendYywqURL();

  int SendDpURL(SysParameter* sys, player* players, player* teams, unsigned short playerSum,
                unsigned short teamSum, int test, stuctGrade* grades, BoutParameter* bout, int maxRzs);

  std::string Record(SysParameter* sys, player* players, player* teams, unsigned short playerSum,
                     unsigned short teamSum, stuctGrade* grades, BoutParameter* bout, int maxRzs,
                     const std::string& eventId, const std::string& groupId);

  std::string jfbpzcjb(SysParameter* sys, player* players, player* teams, unsigned short playerSum,
                       unsigned short teamSum, stuctGrade* grades);
  std::string xhbpzcjb(SysParameter* sys, player* players, player* teams, unsigned short playerSum,
                       unsigned short teamSum, stuctGrade* grades);
  std::string DtToopCjbDp(SysParameter* sys, player* players, player* teams, unsigned short playerSum,
                          unsigned short teamSum);
};
