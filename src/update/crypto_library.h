// OpenSSL's libcrypto, opened on first use for the SHA-256 of a download. Only the types come from
// its headers; the program does not link it, so only self-update loads and initialises it.
#pragma once

#include <openssl/evp.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.h"

namespace plovrin::update {

struct CryptoLibrary {
  decltype(&EVP_Digest) digest = nullptr;
  decltype(&EVP_sha256) sha256 = nullptr;
};

inline constexpr std::array<std::string_view, 1> kCryptoLibraryFiles = {"libcrypto.so.3"};

// Opens the first of `files` that loads and finds every function of the table; fails with
// "load libcrypto: <reason>".
Result<CryptoLibrary> openCryptoLibrary(const std::vector<std::string>& files);

// The process's libcrypto, opened by the first call; later calls return the same table or error.
Result<const CryptoLibrary*> cryptoLibrary();

}  // namespace plovrin::update
