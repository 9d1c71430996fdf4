// `plovrin api <path>`: one request to any path of the API with the current sign-in, the reply
// printed as JSON. The escape hatch for whatever the other commands do not cover.
#include <fmt/ranges.h>

#include <algorithm>
#include <charconv>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "cmd/commands.h"
#include "frame/app.h"
#include "frame/paging.h"

namespace plovrin {
namespace {

struct apiOptions {
  std::string method = "GET";
  std::vector<std::string> fields;
  bool paginate = false;
};

// --paginate stops with an error past this many pages rather than follow a list without end.
constexpr int kMaxPaginatedPages = 1000;

// The list of a reply: "data", else "items", else its only member that is an array.
Result<const JSON*> itemsOf(const JSON& body, std::string_view path) {
  if (body.is_array()) return &body;
  if (!body.is_object()) return errorf("the reply to GET {} holds no list to follow pages of", path);
  for (const char* name : {"data", "items"}) {
    if (auto found = body.find(name); found != body.end() && found->is_array()) return &*found;
  }
  const JSON* list = nullptr;
  std::vector<std::string> names;
  for (auto member = body.begin(); member != body.end(); ++member) {
    if (!member->is_array()) continue;
    list = &*member;
    names.push_back(member.key());
  }
  if (names.size() > 1) {
    return errorf("the reply to GET {} holds several lists ({}); --paginate cannot tell which to follow",
                  path, fmt::join(names, ", "));
  }
  if (!list) return errorf("the reply to GET {} holds no list to follow pages of", path);
  return list;
}

// A whole number of the page information, sent as a number or as a text holding one; 0 otherwise.
int wholeNumber(const JSON& object, const char* name) {
  auto found = object.find(name);
  if (found == object.end()) return 0;
  // Bounded before the conversion: a number out of an int's range is the service's mistake, not ours.
  if (found->is_number()) {
    const double value = found->get<double>();
    return value >= 0 && value <= 1e9 ? static_cast<int>(value) : 0;
  }
  if (found->is_string()) {
    int value = 0;
    const std::string& text = found->get_ref<const std::string&>();
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
  }
  return 0;
}

// Where a reply stands among its pages, in either of the service's forms.
struct pageSign {
  int current = 0;
  int last = 0;
  std::string nextCursor;
};

pageSign pageSignOf(const JSON& body) {
  pageSign sign;
  if (!body.is_object()) return sign;
  if (auto pagination = body.find("pagination"); pagination != body.end() && pagination->is_object()) {
    sign.current = wholeNumber(*pagination, "currentPage");
    sign.last = wholeNumber(*pagination, "lastPage");
  } else if (auto meta = body.find("meta"); meta != body.end() && meta->is_object()) {
    sign.current = wholeNumber(*meta, "current_page");
    sign.last = wholeNumber(*meta, "last_page");
  }
  if (auto meta = body.find("meta"); meta != body.end() && meta->is_object()) {
    if (auto next = meta->find("nextCursor"); next != meta->end() && next->is_string()) {
      sign.nextCursor = next->get<std::string>();
    }
  }
  return sign;
}

// Follows a list's numbered or cursor pages from the page the query asks for, and gathers every item.
Result<JSON> followPages(App& app, const Context& ctx, const std::string& path, api::Query query) {
  JSON items = JSON::array();
  std::set<std::string> cursorsAsked;
  int askedPage = 0;  // 0 until a page number is asked by this loop
  for (int fetched = 0;; ++fetched) {
    if (fetched == kMaxPaginatedPages) {
      return errorf("--paginate follows at most {} pages; narrow the list with -f", kMaxPaginatedPages);
    }
    PLOVRIN_TRY(auto reply, app.Client->Do(ctx, "GET", path, query));
    auto body = parseJSON(reply.Body);
    if (!body) return errorf("the reply to GET {} is not JSON: {}", path, body.error().message());
    PLOVRIN_TRY(const JSON* list, itemsOf(*body, path));
    const pageSign sign = pageSignOf(*body);
    // A service that answers every page with the same one would be followed for ever.
    if (askedPage > 0 && sign.current != askedPage)
      return paging_detail::notAdvancing(sign.current, askedPage);
    for (const auto& item : *list) items.push_back(item);
    if (list->empty()) break;

    const std::string cursor = query.contains("cursor") ? query["cursor"].back() : "";
    if (!sign.nextCursor.empty()) {
      // Handing back the cursor it was asked with is how some services say "no more".
      if (sign.nextCursor == cursor) break;
      cursorsAsked.insert(cursor);
      if (cursorsAsked.contains(sign.nextCursor)) return paging_detail::cursorCycle(sign.nextCursor);
      query["cursor"] = {sign.nextCursor};
    } else if (sign.current > 0 && sign.current < sign.last) {
      askedPage = sign.current + 1;
      query["page"] = {std::to_string(askedPage)};
    } else {
      break;
    }
  }
  return items;
}

// Whether a path given to `api` stays under the API's prefix once its dot segments are resolved, as
// the transport (libcurl squashes them) or the server would resolve them. "%2E" counts as a dot, as
// servers decode it before resolving. Everything from a "?" or "#" on is not part of the path.
bool staysUnderTheAPI(std::string_view path) {
  path = path.substr(0, path.find_first_of("?#"));
  int depth = 0;
  size_t start = 0;
  while (start <= path.size()) {
    const size_t slash = std::min(path.find('/', start), path.size());
    const std::string_view raw = path.substr(start, slash - start);
    std::string segment;
    for (size_t i = 0; i < raw.size(); ++i) {
      if (raw.substr(i, 3) == "%2E" || raw.substr(i, 3) == "%2e") {
        segment += '.';
        i += 2;
      } else {
        segment += raw[i];
      }
    }
    if (segment == "..") {
      if (--depth < 0) return false;
    } else if (!segment.empty() && segment != ".") {
      ++depth;
    }
    start = slash + 1;
  }
  return true;
}

Status runAPI(App& app, cli::Command& command, const std::string& path, const apiOptions& options) {
  if (!staysUnderTheAPI(path)) {
    return usageErrorf("the path {} leaves the API (/v1/); give a path under it", cli::goQuote(path));
  }
  std::string method = options.method;
  std::transform(method.begin(), method.end(), method.begin(),
                 [](unsigned char c) { return std::toupper(c); });

  if (options.paginate && method != "GET") {
    return usageErrorf(
        "--paginate follows the pages of a list, which only GET reads; drop --paginate or -X {}", method);
  }

  std::map<std::string, std::string> fields;  // a later key replaces an earlier one
  for (const auto& field : options.fields) {
    auto equals = field.find('=');
    if (equals == std::string::npos) return errorf("fields look like key=value, got {}", cli::goQuote(field));
    fields[field.substr(0, equals)] = field.substr(equals + 1);
  }

  api::Query query;
  std::optional<JSON> body;
  if (method == "GET") {
    for (const auto& [key, value] : fields) query[key] = {value};
  } else if (!fields.empty()) {
    JSON object = JSON::object();
    for (const auto& [key, value] : fields) object[key] = value;  // values stay texts
    body = std::move(object);
  }

  if (options.paginate) {
    PLOVRIN_TRY(auto items, followPages(app, command.context(), path, std::move(query)));
    return app.Output.writeJSON(items, JSONOrder::sorted);
  }
  PLOVRIN_TRY(auto reply, app.Client->Do(command.context(), method, path, query, body));
  if (reply.Body.empty()) {
    app.Out << reply.StatusCode << '\n';
    return ok();
  }
  auto parsed = parseJSON(reply.Body);
  if (!parsed && app.Output.jqFilter)
    return errorf("the reply is not JSON, so --jq cannot filter it: {}", parsed.error().message());
  if (!parsed) {
    // Not JSON: the bytes as they came into a file or a pipe, but no escape sequence of the
    // service's reaches a terminal.
    std::optional<ui::ExactOutput> exact;
    if (!app.OutputIsTerminal || !app.OutputIsTerminal()) exact.emplace(app.Out);
    app.Out << reply.Body;
    return app.Output.flushOut();
  }
  // Read generically, so objects are written with their members in ascending order of name.
  return app.Output.writeJSON(*parsed, JSONOrder::sorted);
}

}  // namespace

std::unique_ptr<cli::Command> newAPICommand(App& app) {
  auto options = std::make_shared<apiOptions>();
  auto command =
      subcommand("api <path>", "Make a signed-in request to any API endpoint and print the JSON",
                 "  plovrin api me\n"
                 "  plovrin api categories -f search=films\n"
                 "  plovrin api -X POST categories/films-k7qm2x/topics/past-lives-a8b2c9/ratings \\\n"
                 "      -f overall_score=8.5 -f experienced_at=2026-12-01",
                 cli::exactArgs(1));
  command->longHelp =
      "Make a request to any path of the API (under /v1) with your sign-in, and print the reply as JSON.\n"
      "The same renewal of an expired token and the same exit codes apply as for every other command.\n"
      "Fields given with -f are sent as the JSON body (or as the query for GET).";
  command->flags().addString("method", 'X', &options->method, "GET", "HTTP method");
  app.Output.quietFlag(*command);  // accepted like everywhere, but the reply is printed as it is
  app.Output.printsOnlyJSON(*command);
  command->flags().addStringArray("field", 'f', &options->fields, {}, "a key=value field to send");
  command->flags().addBool("paginate", 0, &options->paginate, false,
                           "follow every page of a list and print one array of all its items");
  command->run = [&app, options](cli::Command& self, const cli::Args& args) {
    return runAPI(app, self, args[0], *options);
  };
  return command;
}

}  // namespace plovrin
