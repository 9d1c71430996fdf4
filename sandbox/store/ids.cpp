/*
 * Makes identifiers out of random characters and turns row ids into list cursors and back. Ids,
 * user codes and tokens all draw on one locked pool of random bytes: words pick characters from an
 * alphabet, while tokens encode the bytes as base64url. The table-checked ids go through a loop
 * that makes a candidate, looks it up in the table's pid column and tries again if it is there.
 * Nothing is reserved by that lookup; the caller still has to insert the id. Cursors use the same
 * base64url code but hold no randomness.
 */
#include "sandbox/store/ids.h"

#include <fmt/format.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "sandbox/store/text.h"

namespace plovrin::sandbox {

namespace {

constexpr size_t kSlugLimit = 40;

// Random bytes from a pool that the secure source fills a few kilobytes at a time: a seed makes
// hundreds of thousands of ids, and each call of the source costs more than the bytes it gives.
// A byte given out is wiped from the pool.
void randomBytes(unsigned char* out, size_t size) {
  static std::mutex lock;
  static std::array<unsigned char, 4096> pool;
  // Starting at the full size marks the pool as used up, so the first call fills it.
  static size_t used = pool.size();
  std::lock_guard<std::mutex> guard(lock);
  // A request may cross the pool's end: with 4090 bytes used, 32 are given as 6, a refill, then
  // 26.
  while (size > 0) {
    if (used == pool.size()) {
      if (RAND_bytes(pool.data(), static_cast<int>(pool.size())) != 1) {
        // Without a working random source no safe token can be made; stopping is the only choice.
        std::abort();
      }
      used = 0;
    }
    size_t taken = std::min(size, pool.size() - used);
    std::memcpy(out, pool.data() + used, taken);
    std::memset(pool.data() + used, 0, taken);
    used += taken;
    out += taken;
    size -= taken;
  }
}

constexpr std::string_view kBase64URL = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Three bytes become four characters, and one or two left over become two or three, without "="
// padding. The uint8_t casts keep a negative char from spreading its sign bits into the others.
std::string base64URL(std::string_view bytes) {
  std::string out;
  size_t i = 0;
  while (i + 2 < bytes.size()) {
    uint32_t n = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8) | uint8_t(bytes[i + 2]);
    for (int shift = 18; shift >= 0; shift -= 6) out += kBase64URL[(n >> shift) & 63];
    i += 3;
  }
  if (i + 1 == bytes.size()) {
    uint32_t n = uint8_t(bytes[i]) << 16;
    out += kBase64URL[(n >> 18) & 63];
    out += kBase64URL[(n >> 12) & 63];
  } else if (i + 2 == bytes.size()) {
    uint32_t n = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8);
    out += kBase64URL[(n >> 18) & 63];
    out += kBase64URL[(n >> 12) & 63];
    out += kBase64URL[(n >> 6) & 63];
  }
  return out;
}

// Refuses any character outside the alphabet, padding included. Fewer than 8 bits left at the end
// are dropped: three characters carry 18 bits and give two bytes.
std::optional<std::string> unbase64URL(std::string_view text) {
  std::string out;
  uint32_t buffer = 0;
  int bits = 0;
  for (char c : text) {
    size_t value = kBase64URL.find(c);
    if (value == std::string_view::npos) return std::nullopt;
    buffer = (buffer << 6) | static_cast<uint32_t>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((buffer >> bits) & 0xff);
    }
  }
  return out;
}

// SQL cannot bind a table's name as a parameter, so it is written into the text; the id is bound.
Result<bool> taken(Database& db, std::string_view table, const std::string& id) {
  PLOVRIN_TRY(auto row, db.one(fmt::format("SELECT 1 FROM {} WHERE pid = ?", table), {id}));
  return row.has_value();
}

template <class Make>
Result<std::string> unique(Database& db, std::string_view table, Make make) {
  // Collisions are rare; a few tries make them practically impossible.
  for (int attempt = 0; attempt < 20; ++attempt) {
    std::string id = make();
    PLOVRIN_TRY(auto used, taken(db, table, id));
    if (!used) return id;
  }
  return errorf("no free id in {}", table);
}

}  // namespace

std::string slugOf(std::string_view name) {
  std::string slug;
  bool pendingDash = false;
  for (char c : sortKey(name)) {
    bool word = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (!word) {
      // The dash waits for the next word character, so a slug never starts or ends with one and a
      // run of separators gives just one.
      pendingDash = !slug.empty();
      continue;
    }
    if (pendingDash) slug += '-';
    pendingDash = false;
    slug += c;
  }
  if (slug.size() > kSlugLimit) {
    // Cut at a word's end where there is one, so the slug stays readable.
    size_t dash = slug.rfind('-', kSlugLimit);
    // The long name in the tests has its last dash within the limit at 36, so 36 characters stay;
    // without a dash the cut falls at 40.
    slug.resize(dash == std::string::npos || dash == 0 ? kSlugLimit : dash);
  }
  return slug;
}

// The alphabet needs 1 to 256 characters: none would divide by zero, and more would make the limit
// 0 and the loop endless. With 36 the limit is 252, so bytes 252 to 255 are skipped.
std::string randomWord(size_t length, std::string_view alphabet) {
  std::string word;
  word.reserve(length);
  // Rejection sampling keeps every character equally likely.
  size_t limit = 256 - (256 % alphabet.size());
  while (word.size() < length) {
    unsigned char bytes[32];
    randomBytes(bytes, sizeof bytes);
    for (unsigned char b : bytes) {
      if (b >= limit) continue;
      word += alphabet[b % alphabet.size()];
      if (word.size() == length) break;
    }
  }
  return word;
}

std::string publicIDOf(std::string_view slug) {
  return slug.empty() ? randomWord(6) : std::string(slug) + "-" + randomWord(6);
}

std::string bareIDOf(std::string_view prefix) { return std::string(prefix) + randomWord(10); }

Result<std::string> newPublicID(Database& db, std::string_view table, std::string_view name) {
  std::string slug = slugOf(name);
  return unique(db, table, [&] { return publicIDOf(slug); });
}

Result<std::string> newBareID(Database& db, std::string_view table, std::string_view prefix) {
  return unique(db, table, [&] { return bareIDOf(prefix); });
}

// 30 bytes divide evenly by three and give 40 characters after the prefix.
std::string newToken(std::string_view prefix) {
  unsigned char bytes[30];
  randomBytes(bytes, sizeof bytes);
  return std::string(prefix) + base64URL(std::string_view(reinterpret_cast<char*>(bytes), sizeof bytes));
}

std::string newUserCode() { return randomWord(8, "BCDFGHJKLMNPQRSTVWXZ"); }

std::string encodeCursor(int64_t after) { return base64URL(fmt::format("after:{}", after)); }

std::optional<int64_t> decodeCursor(std::string_view cursor) {
  auto text = unbase64URL(cursor);
  if (!text || text->rfind("after:", 0) != 0) return std::nullopt;
  std::string_view digits = std::string_view(*text).substr(6);
  int64_t value = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // Refuses a missing number, one too large for int64_t, anything after the digits, and a negative
  // value, which from_chars would accept.
  if (ec != std::errc() || end != digits.data() + digits.size() || value < 0) return std::nullopt;
  return value;
}

}  // namespace plovrin::sandbox
