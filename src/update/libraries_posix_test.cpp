// Self-update's libraries as a machine without them, or with older ones, shows them: each error
// names the library and what is missing.
#include <gtest/gtest.h>

#include "update/archive_library.h"
#include "update/crypto_library.h"

namespace plovrin::update {
namespace {

template <class Table>
std::string failureOf(const Result<Table>& table) {
  return table ? "" : table.error().message();
}

TEST(UpdateLibraries, WhatCannotBeLoadedIsNamed) {
  EXPECT_EQ(failureOf(openArchiveLibrary({"libplovrin-absent-archive.so.13"})),
            "load libarchive: libplovrin-absent-archive.so.13: cannot open shared object file: No such file "
            "or directory");
  EXPECT_EQ(failureOf(openArchiveLibrary({"libc.so.6"})),
            "load libarchive: libc.so.6 has no function archive_read_new (a newer version of libarchive is "
            "needed)");
  EXPECT_EQ(failureOf(openCryptoLibrary({"libplovrin-absent-crypto.so.3"})),
            "load libcrypto: libplovrin-absent-crypto.so.3: cannot open shared object file: No such file or "
            "directory");
  EXPECT_EQ(failureOf(openCryptoLibrary({"libc.so.6"})),
            "load libcrypto: libc.so.6 has no function EVP_Digest (a newer version of libcrypto is needed)");
}

}  // namespace
}  // namespace plovrin::update
