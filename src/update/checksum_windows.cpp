// SHA-256 through Windows' own cryptography (BCrypt); checksum_posix.cpp is the side that loads libcrypto.
// bcrypt.dll is opened by the first checksum, as only self-update needs one.

#include <windows.h>
// bcrypt.h needs the types of windows.h.
#include <bcrypt.h>
#include <fmt/format.h>

#include <algorithm>

#include "platform/shared_library.h"
#include "update/checksum.h"

namespace plovrin::update {

namespace {

// Each pointer takes its type from the declaration in bcrypt.h, so calls are checked against the
// real signatures although the addresses are found at run time.
struct BCryptLibrary {
  decltype(&BCryptOpenAlgorithmProvider) openAlgorithmProvider = nullptr;
  decltype(&BCryptCloseAlgorithmProvider) closeAlgorithmProvider = nullptr;
  decltype(&BCryptCreateHash) createHash = nullptr;
  decltype(&BCryptHashData) hashData = nullptr;
  decltype(&BCryptFinishHash) finishHash = nullptr;
  decltype(&BCryptDestroyHash) destroyHash = nullptr;
};

// The table is static, so the returned pointer outlives the call. One missing function makes the
// whole load fail, so sha256Hex does not meet a half-filled table.
Result<const BCryptLibrary*> bcryptLibrary() {
  static BCryptLibrary table;
  return platform::loadOnce([]() -> Result<const BCryptLibrary*> {
    PLOVRIN_TRY(platform::SharedLibrary library, platform::SharedLibrary::open("BCrypt", {"bcrypt.dll"}));
    PLOVRIN_CHECK(library.find("BCryptOpenAlgorithmProvider", table.openAlgorithmProvider));
    PLOVRIN_CHECK(library.find("BCryptCloseAlgorithmProvider", table.closeAlgorithmProvider));
    PLOVRIN_CHECK(library.find("BCryptCreateHash", table.createHash));
    PLOVRIN_CHECK(library.find("BCryptHashData", table.hashData));
    PLOVRIN_CHECK(library.find("BCryptFinishHash", table.finishHash));
    PLOVRIN_CHECK(library.find("BCryptDestroyHash", table.destroyHash));
    return &table;
  });
}

}  // namespace

Result<std::string> sha256Hex(std::string_view bytes) {
  PLOVRIN_TRY(const BCryptLibrary* bcrypt, bcryptLibrary());
  const auto failed = [](const char* step) {
    return errorf("compute the SHA-256 of the download: BCrypt failed to {}", step);
  };
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  if (!BCRYPT_SUCCESS(bcrypt->openAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0)))
    return failed("open SHA-256");
  BCRYPT_HASH_HANDLE hash = nullptr;
  // The null object buffer of length 0 leaves BCrypt to allocate the hash object itself, and the
  // null secret makes it a plain hash, not a keyed one. From here on the provider is open, so
  // every way out must close it.
  if (!BCRYPT_SUCCESS(bcrypt->createHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0))) {
    bcrypt->closeAlgorithmProvider(algorithm, 0);
    return failed("start a hash");
  }
  // A failure is only noted here, not returned, so that both handles are released below before the
  // error goes out.
  bool hashed = true;
  // BCryptHashData takes at most 4 GiB - 1 at a time.
  for (std::size_t at = 0; at < bytes.size() && hashed;) {
    // The minimum is taken in size_t, so narrowing to ULONG loses nothing: 2.5 GiB goes in as 1, 1
    // and 0.5 GiB. Empty input skips the loop and gets the digest of no bytes.
    const auto chunk = static_cast<ULONG>(std::min<std::size_t>(bytes.size() - at, 1u << 30));
    // BCryptHashData only reads the buffer, but its parameter is not const.
    auto* data = reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data() + at));
    hashed = BCRYPT_SUCCESS(bcrypt->hashData(hash, data, chunk, 0));
    at += chunk;
  }
  unsigned char digest[32];
  // The length passed must be exactly that of the algorithm's digest, 32 bytes for SHA-256.
  hashed = hashed && BCRYPT_SUCCESS(bcrypt->finishHash(hash, digest, sizeof digest, 0));
  bcrypt->destroyHash(hash);
  bcrypt->closeAlgorithmProvider(algorithm, 0);
  if (!hashed) return failed("hash the bytes");
  std::string hex;
  hex.reserve(sizeof digest * 2);
  for (const unsigned char byte : digest) hex += fmt::format("{:02x}", byte);
  return hex;
}

}  // namespace plovrin::update
