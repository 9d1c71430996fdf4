// libcurl, opened on first use: the functions the transport calls, found by name in the system's
// library. Only the types come from libcurl's headers; the program does not link libcurl, so a
// command that sends nothing never loads it, its TLS library or their dependencies, and never runs
// their initialisation.
#pragma once

#include <curl/curl.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.h"

namespace plovrin::api {

// Exactly the functions the transport calls, with the signatures the headers declare.
struct CurlLibrary {
  decltype(&curl_global_init) globalInit = nullptr;
  decltype(&curl_easy_init) easyInit = nullptr;
  decltype(&curl_easy_cleanup) easyCleanup = nullptr;
  decltype(&curl_easy_reset) easyReset = nullptr;
  decltype(&curl_easy_setopt) easySetopt = nullptr;
  decltype(&curl_easy_getinfo) easyGetinfo = nullptr;
  decltype(&curl_easy_strerror) easyStrerror = nullptr;
  decltype(&curl_multi_init) multiInit = nullptr;
  decltype(&curl_multi_cleanup) multiCleanup = nullptr;
  decltype(&curl_multi_add_handle) multiAddHandle = nullptr;
  decltype(&curl_multi_remove_handle) multiRemoveHandle = nullptr;
  decltype(&curl_multi_perform) multiPerform = nullptr;
  decltype(&curl_multi_poll) multiPoll = nullptr;
  decltype(&curl_multi_info_read) multiInfoRead = nullptr;
  decltype(&curl_multi_strerror) multiStrerror = nullptr;
  decltype(&curl_slist_append) slistAppend = nullptr;
  decltype(&curl_slist_free_all) slistFreeAll = nullptr;
};

// The files libcurl is looked for in: the soname of the ABI the headers describe.
inline constexpr std::array<std::string_view, 1> kCurlLibraryFiles = {"libcurl.so.4"};

// Opens the first of `files` that loads and finds every function of the table. Fails with
// "load libcurl: <reason>" when no file loads or one lacks a function. Initialises nothing.
Result<CurlLibrary> openCurlLibrary(const std::vector<std::string>& files);

// The process's libcurl, opened and globally initialised by the first call (from any thread);
// every later call returns the same table, or the same error.
Result<const CurlLibrary*> curlLibrary();

}  // namespace plovrin::api
