/*
 * Matches a request's method and decoded path segments against the registered routes, and gives
 * handlers their lookups and reply builders. Patterns are cut into segments once, when a route is
 * added, so matching compares segment by segment. The handler pointer in a match points into the
 * route list, so adding a route while a match is in use can leave it dangling.
 */
#include "sandbox/server/router.h"

namespace plovrin::sandbox {

namespace {

// Empty pieces are dropped, so "/v1//topics/" gives "v1" and "topics", and "/" gives none.
// pathSegments() in serving.cpp does the same, which keeps the segment counts comparable.
std::vector<std::string> splitPattern(const std::string& pattern) {
  std::vector<std::string> segments;
  size_t start = 0;
  while (start < pattern.size()) {
    size_t end = pattern.find('/', start);
    if (end == std::string::npos) end = pattern.size();
    if (end > start) segments.push_back(pattern.substr(start, end - start));
    start = end + 1;
  }
  return segments;
}

bool isPlaceholder(const std::string& segment) {
  return segment.size() > 2 && segment.front() == '{' && segment.back() == '}';
}

}  // namespace

const std::string& Call::param(const std::string& name) const {
  // The result is a reference, so the empty fallback has to outlive the call.
  static const std::string none;
  auto found = params.find(name);
  return found == params.end() ? none : found->second;
}

std::optional<std::string> Call::queryValue(std::string_view key) const {
  std::optional<std::string> value;
  for (const auto& [k, v] : query) {
    if (k == key) value = v;
  }
  return value;
}

const Upload* Call::upload(std::string_view field) const {
  for (const auto& upload : uploads) {
    if (upload.field == field) return &upload;
  }
  return nullptr;
}

Reply jsonReply(JSON body, int status) {
  Reply reply;
  reply.status = status;
  reply.body = std::move(body);
  return reply;
}

Reply htmlReply(std::string page, int status) {
  Reply reply;
  reply.status = status;
  reply.raw = std::move(page);
  reply.contentType = "text/html; charset=utf-8";
  return reply;
}

void Router::add(const std::string& method, const std::string& pattern, Access access, Handler handler) {
  routes_.push_back(Route{method, splitPattern(pattern), access, std::move(handler)});
}

Router::Match Router::find(const std::string& method, const std::vector<std::string>& segments) const {
  Match match;
  const Route* chosen = nullptr;
  int chosenLiterals = -1;
  for (const auto& route : routes_) {
    if (route.segments.size() != segments.size()) continue;
    int literals = 0;
    bool matches = true;
    for (size_t i = 0; i < segments.size() && matches; ++i) {
      if (isPlaceholder(route.segments[i])) continue;
      matches = route.segments[i] == segments[i];
      ++literals;
    }
    if (!matches) continue;
    // Set before the method is compared, so that serveRequest() can answer 405 rather than 404.
    match.pathKnown = true;
    // Strictly greater: on a tie the route added first wins. Starting from -1 lets a route made
    // only of placeholders, with 0 literals, be chosen.
    if (route.method == method && literals > chosenLiterals) {
      chosen = &route;
      chosenLiterals = literals;
    }
  }
  if (!chosen) return match;
  match.handler = &chosen->handler;
  match.access = chosen->access;
  for (size_t i = 0; i < segments.size(); ++i) {
    const std::string& segment = chosen->segments[i];
    if (isPlaceholder(segment)) match.params[segment.substr(1, segment.size() - 2)] = segments[i];
  }
  return match;
}

}  // namespace plovrin::sandbox
