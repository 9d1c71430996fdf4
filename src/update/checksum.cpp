/*
 * Hashes the buffer in one libcrypto call and spells the digest as two hexadecimal digits a byte,
 * so that 0x0a becomes "0a".
 */
#include "update/checksum.h"

#include <fmt/format.h>
#include <openssl/evp.h>

namespace plovrin::update {

std::string sha256Hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr);
  std::string hex;
  hex.reserve(size * 2);
  for (unsigned int i = 0; i < size; ++i) hex += fmt::format("{:02x}", digest[i]);
  return hex;
}

}  // namespace plovrin::update
