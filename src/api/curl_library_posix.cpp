/*
 * Fills a table of function pointers from a shared library found at run time, and keeps one such
 * table for the process. curlLibrary passes the default file names to openCurlLibrary, then runs
 * libcurl's global initialisation through the table it got back. A failure at either step is
 * returned as an error in place of the table.
 */
#include "api/curl_library.h"
#include "platform/shared_library.h"

namespace plovrin::api {

Result<CurlLibrary> openCurlLibrary(const std::vector<std::string>& files) {
  PLOVRIN_TRY(platform::SharedLibrary library, platform::SharedLibrary::open("libcurl", files));
  CurlLibrary curl;
  // The first name not found ends the function with its error, so a table is returned only when
  // all its pointers are set. A member added to CurlLibrary needs a lookup here too, or it stays
  // null.
  PLOVRIN_CHECK(library.find("curl_global_init", curl.globalInit));
  PLOVRIN_CHECK(library.find("curl_easy_init", curl.easyInit));
  PLOVRIN_CHECK(library.find("curl_easy_cleanup", curl.easyCleanup));
  PLOVRIN_CHECK(library.find("curl_easy_reset", curl.easyReset));
  PLOVRIN_CHECK(library.find("curl_easy_setopt", curl.easySetopt));
  PLOVRIN_CHECK(library.find("curl_easy_getinfo", curl.easyGetinfo));
  PLOVRIN_CHECK(library.find("curl_easy_strerror", curl.easyStrerror));
  PLOVRIN_CHECK(library.find("curl_multi_init", curl.multiInit));
  PLOVRIN_CHECK(library.find("curl_multi_cleanup", curl.multiCleanup));
  PLOVRIN_CHECK(library.find("curl_multi_add_handle", curl.multiAddHandle));
  PLOVRIN_CHECK(library.find("curl_multi_remove_handle", curl.multiRemoveHandle));
  PLOVRIN_CHECK(library.find("curl_multi_perform", curl.multiPerform));
  PLOVRIN_CHECK(library.find("curl_multi_poll", curl.multiPoll));
  PLOVRIN_CHECK(library.find("curl_multi_info_read", curl.multiInfoRead));
  PLOVRIN_CHECK(library.find("curl_multi_strerror", curl.multiStrerror));
  PLOVRIN_CHECK(library.find("curl_slist_append", curl.slistAppend));
  PLOVRIN_CHECK(library.find("curl_slist_free_all", curl.slistFreeAll));
  return curl;
}

Result<const CurlLibrary*> curlLibrary() {
  // A function-local static: initialised once even when several threads send their first request
  // together, which curl_global_init needs (it is not safe to run twice at once).
  static CurlLibrary table;
  // The lambda can use table without capturing it because table is static, which also keeps the
  // returned address valid after the call.
  return platform::loadOnce([]() -> Result<const CurlLibrary*> {
    PLOVRIN_TRY(table, openCurlLibrary({kCurlLibraryFiles.begin(), kCurlLibraryFiles.end()}));
    CURLcode code = table.globalInit(CURL_GLOBAL_DEFAULT);
    if (code != CURLE_OK) return errorf("start libcurl: {}", table.easyStrerror(code));
    return &table;
  });
}

}  // namespace plovrin::api
