/*
 * Looks up the libcrypto functions a checksum needs and keeps one table of them for the whole
 * process.
 */
#include "platform/shared_library.h"
#include "update/crypto_library.h"

namespace plovrin::update {

Result<CryptoLibrary> openCryptoLibrary(const std::vector<std::string>& files) {
  PLOVRIN_TRY(platform::SharedLibrary library, platform::SharedLibrary::open("libcrypto", files));
  CryptoLibrary crypto;
  PLOVRIN_CHECK(library.find("EVP_Digest", crypto.digest));
  PLOVRIN_CHECK(library.find("EVP_sha256", crypto.sha256));
  return crypto;
}

Result<const CryptoLibrary*> cryptoLibrary() {
  // Static, so the pointer handed out stays valid; it is assigned only after both functions were
  // found.
  static CryptoLibrary table;
  return platform::loadOnce([]() -> Result<const CryptoLibrary*> {
    PLOVRIN_TRY(table, openCryptoLibrary({kCryptoLibraryFiles.begin(), kCryptoLibraryFiles.end()}));
    return &table;
  });
}

}  // namespace plovrin::update
