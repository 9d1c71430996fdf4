// libcurl opened at run time: a library that is not libcurl is refused by the functions it lacks.
#include <gtest/gtest.h>

#include "api/curl_library.h"

namespace plovrin::api {
namespace {

TEST(CurlLibrary, ALibraryWithoutCurlsFunctionsIsRefused) {
  auto curl = openCurlLibrary({"libc.so.6"});
  ASSERT_FALSE(curl);
  EXPECT_EQ(
      curl.error().message(),
      "load libcurl: libc.so.6 has no function curl_global_init (a newer version of libcurl is needed)");
}

}  // namespace
}  // namespace plovrin::api
