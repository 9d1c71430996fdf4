#include "api/winhttp_library.h"
#include "platform/shared_library.h"

namespace plovrin::api {

Result<const WinHTTPLibrary*> winHTTPLibrary() {
  static WinHTTPLibrary table;
  return platform::loadOnce([]() -> Result<const WinHTTPLibrary*> {
    PLOVRIN_TRY(platform::SharedLibrary library, platform::SharedLibrary::open("WinHTTP", {"winhttp.dll"}));
    PLOVRIN_CHECK(library.find("WinHttpOpen", table.open));
    PLOVRIN_CHECK(library.find("WinHttpConnect", table.connect));
    PLOVRIN_CHECK(library.find("WinHttpOpenRequest", table.openRequest));
    PLOVRIN_CHECK(library.find("WinHttpSetOption", table.setOption));
    PLOVRIN_CHECK(library.find("WinHttpQueryOption", table.queryOption));
    PLOVRIN_CHECK(library.find("WinHttpSetTimeouts", table.setTimeouts));
    PLOVRIN_CHECK(library.find("WinHttpAddRequestHeaders", table.addRequestHeaders));
    PLOVRIN_CHECK(library.find("WinHttpSendRequest", table.sendRequest));
    PLOVRIN_CHECK(library.find("WinHttpReceiveResponse", table.receiveResponse));
    PLOVRIN_CHECK(library.find("WinHttpQueryHeaders", table.queryHeaders));
    PLOVRIN_CHECK(library.find("WinHttpReadData", table.readData));
    PLOVRIN_CHECK(library.find("WinHttpCloseHandle", table.closeHandle));
    return &table;
  });
}

}  // namespace plovrin::api
