#include "sandbox/store/sql_text.h"

#include <mutex>
#include <unordered_map>

#include "sandbox/store/text.h"

namespace plovrin::sandbox {

namespace {

// Past this many kept texts the memory starts again: a name is a few dozen bytes.
constexpr size_t kKeptTexts = 200000;

// A list sorted or searched by name maps every name of the category on each request, and the
// same names come back request after request; a lookup costs less than a pass of utf8proc.
template <std::string (*Map)(std::string_view)>
std::string remembered(std::string_view text) {
  static std::mutex lock;
  static std::unordered_map<std::string, std::string> kept;
  std::lock_guard<std::mutex> guard(lock);
  if (auto found = kept.find(std::string(text)); found != kept.end()) return found->second;
  if (kept.size() >= kKeptTexts) kept.clear();
  return kept.emplace(std::string(text), Map(text)).first->second;
}

}  // namespace

Status defineTextFunctions(Database& db) {
  PLOVRIN_CHECK(db.defineTextFunction("sort_key", remembered<sortKey>));
  return db.defineTextFunction("folded", remembered<folded>);
}

}  // namespace plovrin::sandbox
