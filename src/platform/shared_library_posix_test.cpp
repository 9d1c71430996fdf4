// Opening libraries at run time as a machine without one, or with an older one, shows it: an
// error that names the library, the file and what is missing, never a crash.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/shared_library.h"

namespace plovrin::platform {
namespace {

TEST(SharedLibrary, AFileThatDoesNotLoadIsNamedWithTheReason) {
  const struct {
    std::vector<std::string> files;
    std::string message;
  } cases[] = {
      {{"libplovrin-absent.so.1"},
       "load libexample: libplovrin-absent.so.1: cannot open shared object file: No such file or directory"},
      // The first file's reason is the one people can act on; the later ones are fallbacks.
      {{"libplovrin-absent.so.1", "libplovrin-absent.so.2"},
       "load libexample: libplovrin-absent.so.1: cannot open shared object file: No such file or directory"},
      {{}, "load libexample: no file to load it from"},
  };
  for (const auto& c : cases) {
    auto library = SharedLibrary::open("libexample", c.files);
    ASSERT_FALSE(library);
    EXPECT_EQ(library.error().message(), c.message);
  }
}

TEST(SharedLibrary, TheFirstFileThatLoadsIsTakenAndItsFunctionsCalled) {
  auto library = SharedLibrary::open("libc", {"libplovrin-absent.so.1", "libc.so.6"});
  ASSERT_TRUE(library) << library.error().message();
  EXPECT_EQ(library->file(), "libc.so.6");
  decltype(&std::strlen) length = nullptr;
  ASSERT_TRUE(library->find("strlen", length));
  EXPECT_EQ(length("plovrin"), 7u);
}

TEST(SharedLibrary, AMissingFunctionNamesTheLibraryTheFileAndTheFunction) {
  auto library = SharedLibrary::open("libc", {"libc.so.6"});
  ASSERT_TRUE(library) << library.error().message();
  void (*function)() = nullptr;
  auto found = library->find("plovrin_absent_function", function);
  ASSERT_FALSE(found);
  EXPECT_EQ(
      found.error().message(),
      "load libc: libc.so.6 has no function plovrin_absent_function (a newer version of libc is needed)");
  EXPECT_EQ(function, nullptr);
}

const Result<int>& answerLoadedOnce() {
  return loadOnce([]() -> Result<int> { return 7; });
}

// A thread still ending while the process exits (an HTTP exchange's worker closing its handles)
// may look a library up after the static destructors have run: what loadOnce gave is still there.
TEST(SharedLibrary, WhatLoadOnceGaveOutlivesTheStaticDestructors) {
  EXPECT_EXIT(
      {
        struct LookUpAtExit {
          ~LookUpAtExit() {
            const auto& answer = answerLoadedOnce();
            std::_Exit(answer.ok() && *answer == 7 ? 0 : 1);
          }
        };
        // Made before the loader's static, so destroyed after it.
        static LookUpAtExit lookUp;
        (void)answerLoadedOnce();
        std::exit(3);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace plovrin::platform
