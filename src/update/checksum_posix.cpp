/*
 * Hashes a whole buffer in one call through the table from cryptoLibrary(); a library that cannot
 * be loaded ends sha256Hex before any hashing.
 */
#include <fmt/format.h>

#include "update/checksum.h"
#include "update/crypto_library.h"

namespace plovrin::update {

Result<std::string> sha256Hex(std::string_view bytes) {
  PLOVRIN_TRY(const CryptoLibrary* crypto, cryptoLibrary());
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  // EVP_Digest returns 1 on success; otherwise digest and size must not be read.
  if (crypto->digest(bytes.data(), bytes.size(), digest, &size, crypto->sha256(), nullptr) != 1) {
    return Error("compute the SHA-256 of the download: libcrypto failed");
  }
  std::string hex;
  hex.reserve(size * 2);
  for (unsigned int i = 0; i < size; ++i) hex += fmt::format("{:02x}", digest[i]);
  return hex;
}

}  // namespace plovrin::update
