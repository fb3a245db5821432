#pragma once
// libcurl, opened on first use instead of at program start: the library and
// the thirty-odd libraries it pulls in (TLS, HTTP/2, SSH, LDAP, Kerberos, ...)
// cost every start of the program, while most starts exchange nothing.
// Everything in the program that talks HTTP calls curl through this table.
// Its types and constants still come from <curl/curl.h>.
#include <curl/curl.h>

#include <string>

#include "netclient/export.h"

namespace nc {

// The library's functions, of the same types as the functions themselves:
// the variadic ones (easy_setopt, easy_getinfo) take their arguments exactly
// as a direct call would.
struct CurlApi {
  decltype(&::curl_global_init) global_init;
  decltype(&::curl_easy_init) easy_init;
  decltype(&::curl_easy_setopt) easy_setopt;
  decltype(&::curl_easy_getinfo) easy_getinfo;
  decltype(&::curl_easy_perform) easy_perform;
  decltype(&::curl_easy_reset) easy_reset;
  decltype(&::curl_easy_cleanup) easy_cleanup;
  decltype(&::curl_easy_strerror) easy_strerror;
  decltype(&::curl_slist_append) slist_append;
  decltype(&::curl_slist_free_all) slist_free_all;
  decltype(&::curl_url) url;
  decltype(&::curl_url_set) url_set;
  decltype(&::curl_url_get) url_get;
  decltype(&::curl_url_cleanup) url_cleanup;
  decltype(&::curl_free) free;
};

// The library, opened and globally initialised on the first call from any
// thread (the others wait for it) and kept to the end of the process. Null
// when it cannot be opened or lacks a function; every exchange then fails.
NC_API const CurlApi* Curl();

// Why Curl() is null: the library's name and the loader's reason ("" while
// the library is loaded).
NC_API std::string CurlLoadError();

// The text of a curl result code, or the load failure when the library could
// not be opened.
NC_API std::string CurlErrorText(CURLcode code);

}  // namespace nc
