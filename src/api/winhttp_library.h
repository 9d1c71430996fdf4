// WinHTTP, opened on first use: the functions the Windows transport calls, found by name in the
// system's winhttp.dll. The program does not link it, so a command that sends nothing (version,
// help, completion) never loads it.
#pragma once

// winsock2.h first: winhttp.h declares the connection's addresses (WINHTTP_CONNECTION_INFO) only
// after it, and windows.h must not bring the older winsock.h.
#include <windows.h>
#include <winsock2.h>
#include <ws2tcpip.h>
// winhttp.h needs the types of windows.h.
#include <winhttp.h>

#include "support/result.h"

namespace plovrin::api {

// Exactly the functions the transport calls, with the signatures the headers declare.
struct WinHTTPLibrary {
  decltype(&WinHttpOpen) open = nullptr;
  decltype(&WinHttpConnect) connect = nullptr;
  decltype(&WinHttpOpenRequest) openRequest = nullptr;
  decltype(&WinHttpSetOption) setOption = nullptr;
  decltype(&WinHttpQueryOption) queryOption = nullptr;
  decltype(&WinHttpSetTimeouts) setTimeouts = nullptr;
  decltype(&WinHttpAddRequestHeaders) addRequestHeaders = nullptr;
  decltype(&WinHttpSendRequest) sendRequest = nullptr;
  decltype(&WinHttpReceiveResponse) receiveResponse = nullptr;
  decltype(&WinHttpQueryHeaders) queryHeaders = nullptr;
  decltype(&WinHttpReadData) readData = nullptr;
  decltype(&WinHttpCloseHandle) closeHandle = nullptr;
};

// The library, loaded by the first call; its error ("load WinHTTP: ...") on every call when it
// cannot be loaded. Safe from several threads at once.
Result<const WinHTTPLibrary*> winHTTPLibrary();

}  // namespace plovrin::api
