// Which addresses the browser is asked to open: the service names them, so only web ones.
#include <gtest/gtest.h>

#include "platform/platform.h"

namespace plovrin::platform {
namespace {

TEST(BrowserAddress, OnlyWebAddressesWithAHostPass) {
  for (const char* address :
       {"https://plovrin.app/device?code=WDJB", "HTTP://127.0.0.1:8080/device", "https://h"}) {
    EXPECT_TRUE(checkBrowserAddress(address)) << address;
  }
  for (const char* address : {"file:///etc/passwd", "C:\\Windows\\System32\\calc.exe", "calc.exe",
                              "javascript:alert(1)", "https://", "https:///etc/passwd", "ftp://host/x",
                              "https://plovrin.app/device\r\ncalc.exe", "https://a b", "", "//host/path"}) {
    EXPECT_FALSE(checkBrowserAddress(address)) << address;
  }
}

TEST(BrowserAddress, OpeningAnythingElseStartsNoHandler) {
  // Refused before any process is started: a handler given a file would open or run it.
  auto opened = openBrowser("file:///etc/passwd");
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().message(), "only web addresses are opened in the browser");
}

}  // namespace
}  // namespace plovrin::platform
