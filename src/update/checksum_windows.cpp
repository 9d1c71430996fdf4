// SHA-256 through Windows' own cryptography (BCrypt); checksum.cpp is the side that loads libcrypto.

#include <windows.h>
// bcrypt.h needs the types of windows.h.
#include <bcrypt.h>
#include <fmt/format.h>

#include <algorithm>

#include "update/checksum.h"

namespace plovrin::update {

Result<std::string> sha256Hex(std::string_view bytes) {
  const auto failed = [](const char* step) {
    return errorf("compute the SHA-256 of the download: BCrypt failed to {}", step);
  };
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0)))
    return failed("open SHA-256");
  BCRYPT_HASH_HANDLE hash = nullptr;
  if (!BCRYPT_SUCCESS(BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0))) {
    BCryptCloseAlgorithmProvider(algorithm, 0);
    return failed("start a hash");
  }
  bool hashed = true;
  // BCryptHashData takes at most 4 GiB - 1 at a time.
  for (std::size_t at = 0; at < bytes.size() && hashed;) {
    const auto chunk = static_cast<ULONG>(std::min<std::size_t>(bytes.size() - at, 1u << 30));
    auto* data = reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data() + at));
    hashed = BCRYPT_SUCCESS(BCryptHashData(hash, data, chunk, 0));
    at += chunk;
  }
  unsigned char digest[32];
  hashed = hashed && BCRYPT_SUCCESS(BCryptFinishHash(hash, digest, sizeof digest, 0));
  BCryptDestroyHash(hash);
  BCryptCloseAlgorithmProvider(algorithm, 0);
  if (!hashed) return failed("hash the bytes");
  std::string hex;
  hex.reserve(sizeof digest * 2);
  for (const unsigned char byte : digest) hex += fmt::format("{:02x}", byte);
  return hex;
}

}  // namespace plovrin::update
