#include "netclient/curl_api.h"

#include "platform/runtime_library.h"

#ifndef NC_CURL_SONAME
#define NC_CURL_SONAME "libcurl.so.4"
#endif

namespace nc {
namespace {

struct Loaded {
  CurlApi api{};
  bool ok = false;
  std::string error;
};

Loaded Load() {
  Loaded l;
  pf::RuntimeLibrary lib(NC_CURL_SONAME);
  CurlApi& a = l.api;
  l.ok = lib.Resolve("curl_global_init", a.global_init) && lib.Resolve("curl_easy_init", a.easy_init) &&
         lib.Resolve("curl_easy_setopt", a.easy_setopt) && lib.Resolve("curl_easy_getinfo", a.easy_getinfo) &&
         lib.Resolve("curl_easy_perform", a.easy_perform) && lib.Resolve("curl_easy_reset", a.easy_reset) &&
         lib.Resolve("curl_easy_cleanup", a.easy_cleanup) && lib.Resolve("curl_easy_strerror", a.easy_strerror) &&
         lib.Resolve("curl_slist_append", a.slist_append) &&
         lib.Resolve("curl_slist_free_all", a.slist_free_all) && lib.Resolve("curl_url", a.url) &&
         lib.Resolve("curl_url_set", a.url_set) && lib.Resolve("curl_url_get", a.url_get) &&
         lib.Resolve("curl_url_cleanup", a.url_cleanup) && lib.Resolve("curl_free", a.free);
  if (!l.ok) {
    l.error = lib.Error();
    lib.Close();
    return l;
  }
  // Once per process, before any handle; the library stays open from here on
  // (handles and its threads may live to the end).
  a.global_init(CURL_GLOBAL_DEFAULT);
  return l;
}

// Never destroyed: clients held in statics release their handles at exit,
// after the statics made later than them are gone.
const Loaded& Library() {
  static const Loaded* const loaded = new Loaded(Load());
  return *loaded;
}

}  // namespace

const CurlApi* Curl() {
  const Loaded& l = Library();
  return l.ok ? &l.api : nullptr;
}

std::string CurlLoadError() { return Library().error; }

std::string CurlErrorText(CURLcode code) {
  if (const CurlApi* c = Curl()) {
    const char* text = c->easy_strerror(code);
    return text ? text : "";
  }
  return CurlLoadError();
}

}  // namespace nc
