#include "netclient/curl_api.h"

#include <dlfcn.h>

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

template <typename F>
bool Resolve(void* lib, const char* name, F& fn, std::string& error) {
  fn = reinterpret_cast<F>(dlsym(lib, name));
  if (!fn) error = std::string(NC_CURL_SONAME ": ") + name + " not found";
  return fn != nullptr;
}

Loaded Load() {
  Loaded l;
  void* lib = dlopen(NC_CURL_SONAME, RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    const char* why = dlerror();
    l.error = why && *why ? why : NC_CURL_SONAME ": cannot be loaded";
    return l;
  }
  CurlApi& a = l.api;
  std::string& e = l.error;
  l.ok = Resolve(lib, "curl_global_init", a.global_init, e) && Resolve(lib, "curl_easy_init", a.easy_init, e) &&
         Resolve(lib, "curl_easy_setopt", a.easy_setopt, e) &&
         Resolve(lib, "curl_easy_getinfo", a.easy_getinfo, e) &&
         Resolve(lib, "curl_easy_perform", a.easy_perform, e) &&
         Resolve(lib, "curl_easy_reset", a.easy_reset, e) &&
         Resolve(lib, "curl_easy_cleanup", a.easy_cleanup, e) &&
         Resolve(lib, "curl_easy_strerror", a.easy_strerror, e) &&
         Resolve(lib, "curl_slist_append", a.slist_append, e) &&
         Resolve(lib, "curl_slist_free_all", a.slist_free_all, e) && Resolve(lib, "curl_url", a.url, e) &&
         Resolve(lib, "curl_url_set", a.url_set, e) && Resolve(lib, "curl_url_get", a.url_get, e) &&
         Resolve(lib, "curl_url_cleanup", a.url_cleanup, e) && Resolve(lib, "curl_free", a.free, e);
  if (!l.ok) {
    dlclose(lib);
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
