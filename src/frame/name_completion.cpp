// Completion of names from the service: which argument places name what (read from the use
// lines), fetching the names within the budget, and the cache in front of the service.
#include "frame/name_completion.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "api/activity.h"
#include "api/client.h"
#include "api/searchers.h"
#include "api/social.h"
#include "api/transport.h"
#include "config/config.h"
#include "frame/app.h"
#include "frame/name_cache.h"
#include "frame/resolve.h"
#include "support/unicode.h"
#include "ui/visible_text.h"

namespace plovrin {
namespace {

enum class nameKind { none, category, topic, collection, space, username, notification };

// What each positional argument of a command names, from its use line.
struct argumentNames {
  std::vector<nameKind> kinds;
  bool lastRepeats = false;               // "<topic>...": every later argument too
  std::optional<std::size_t> categoryAt;  // where the category of a <topic> is

  nameKind at(std::size_t place) const {
    if (place < kinds.size()) return kinds[place];
    return lastRepeats && !kinds.empty() ? kinds.back() : nameKind::none;
  }
  bool any() const {
    return std::any_of(kinds.begin(), kinds.end(), [](nameKind kind) { return kind != nameKind::none; });
  }
};

argumentNames namesOf(const cli::Command& command) {
  argumentNames names;
  const bool inNotifications = command.parent() && command.parent()->name() == "notifications";
  std::string_view use = command.use;
  std::size_t at = use.find(' ');
  while (at != std::string_view::npos) {
    std::size_t end = use.find(' ', at + 1);
    std::string_view word = use.substr(at + 1, end == std::string_view::npos ? end : end - at - 1);
    at = end;
    if (word.empty()) continue;
    // "| -" and flags end the positional arguments the line shows one by one.
    if (word == "|" || word.starts_with("--")) break;
    if (word.starts_with("[")) word.remove_prefix(1);
    if (word.ends_with("]")) word.remove_suffix(1);
    const bool repeats = word.ends_with("...");
    if (repeats) word.remove_suffix(3);
    nameKind kind = nameKind::none;
    if (word == "<category>" || word == "<to-category>") {
      kind = nameKind::category;
      if (word == "<category>" && !names.categoryAt) names.categoryAt = names.kinds.size();
    } else if (word == "<topic>" || word == "<duplicate>") {
      kind = names.categoryAt ? nameKind::topic : nameKind::none;  // a topic in a collection: no
    } else if (word == "<collection>") {
      kind = nameKind::collection;
    } else if (word == "<space>") {
      kind = nameKind::space;
    } else if (word == "<username>") {
      kind = nameKind::username;
    } else if (inNotifications && (word == "id" || word == "<id>")) {
      kind = nameKind::notification;
    }
    names.kinds.push_back(kind);
    if (repeats) {
      names.lastRepeats = true;
      break;
    }
  }
  return names;
}

// A transport that ends every exchange by one deadline, whatever the request asks.
class deadlineTransport : public api::Transport {
 public:
  deadlineTransport(std::shared_ptr<api::Transport> inner, std::chrono::steady_clock::time_point deadline)
      : inner_(std::move(inner)), deadline_(deadline) {}

  Result<api::HTTPReply> send(const Context& ctx, const api::HTTPRequest& request) override {
    if (std::chrono::steady_clock::now() >= deadline_) {
      return Error("the completion's time is up", std::make_shared<api::TimeoutError>());
    }
    api::HTTPRequest bounded = request;
    bounded.deadline = std::min(request.deadline, deadline_);
    return inner_->send(ctx, bounded);
  }

 private:
  std::shared_ptr<api::Transport> inner_;
  std::chrono::steady_clock::time_point deadline_;
};

// A list of names, and whether all of it came back in time.
struct fetched {
  std::vector<named> names;
  bool whole = false;
};

// More than this many pages is more than anyone scrolls through after a Tab.
constexpr int kMaxPages = 20;

// One completion's way to the names: the cache first, then the service within the budget.
class nameSource {
 public:
  nameSource(App& app, std::string host, const plovrin::Config& config)
      : app_(app),
        host_(std::move(host)),
        token_(config.Token),
        cache_(app.Env, host_, config.Username),
        now_(app.Now()),
        deadline_(std::chrono::steady_clock::now() + app.completionTime) {}

  std::vector<named> categories() {
    return listed("categories", [this] { return pages(searcherOf(api::CategorySearcher(client()))); });
  }
  std::vector<named> topics(const std::string& category) {
    std::string id;
    if (isSlugID(category)) {
      id = category;
    } else {
      for (const auto& known : categories()) {
        if (known.names(category)) {
          id = known.ID;
          break;
        }
      }
    }
    if (id.empty()) return {};
    return listed("topics " + id, [this, id] { return pages(searcherOf(api::TopicSearcher(client(), id))); });
  }
  std::vector<named> collections() {
    return listed("collections", [this] { return pages(searcherOf(api::CollectionSearcher(client()))); });
  }
  std::vector<named> spaces() {
    return listed("spaces", [this] { return pages(searcherOf(api::SpaceSearcher(client()))); });
  }
  std::vector<named> friends() {
    return listed("friends", [this] {
      fetched got;
      auto friends = api::GetFriends(client(), Context::background(), "");
      if (!friends) return got;
      for (const auto& person : friends->FriendList) got.names.push_back(named{person.Username, ""});
      got.whole = true;
      return got;
    });
  }
  std::vector<named> notifications() {
    return listed("notifications", [this] {
      return pages([this](const Context& ctx, const api::ListQuery& query) -> Result<api::List<named>> {
        PLOVRIN_TRY(auto inbox, api::Notifications(client(), ctx, false, query.Page));
        api::List<named> page;
        page.Page = inbox.Page;
        for (const auto& notification : inbox.Items) page.Items.push_back(named{notification.ID, ""});
        return page;
      });
    });
  }

 private:
  api::Client& client() {
    if (!client_) {
      api::ClientOptions options;
      options.BaseURL = host_;
      // No refresh token: a completion never renews the sign-in, it only goes without.
      options.Token = token_;
      options.Locale = app_.Env("PLOVRIN_LOCALE");
      options.Timeout = app_.completionTime;
      options.Transport = std::make_shared<deadlineTransport>(api::newDefaultTransport(), deadline_);
      client_ = std::make_unique<api::Client>(std::move(options));
    }
    return *client_;
  }

  template <class Fetch>
  std::vector<named> listed(const std::string& key, Fetch fetch) {
    if (auto kept = cache_.get(key, now_)) return std::move(*kept);
    fetched got = fetch();
    // A list cut short by the budget is offered, but not kept: it would hide the rest a minute.
    if (got.whole) cache_.put(key, got.names, now_);
    return std::move(got.names);
  }

  fetched pages(const searcher& search) {
    fetched got;
    api::ListQuery query;
    for (int page = 1; page <= kMaxPages; ++page) {
      query.Page = page == 1 ? 0 : page;
      auto list = search(Context::background(), query);
      if (!list) return got;
      got.names.insert(got.names.end(), list->Items.begin(), list->Items.end());
      if (!list->Page.HasMore()) {
        got.whole = true;
        return got;
      }
    }
    return got;
  }

  App& app_;
  std::string host_;
  std::string token_;
  nameCache cache_;
  nameCache::TimePoint now_;
  std::chrono::steady_clock::time_point deadline_;
  std::unique_ptr<api::Client> client_;
};

// Whether a text from the service can be offered to a shell: something a person could type, with
// nothing a terminal would act on.
bool offerable(const std::string& text) {
  if (isBlank(text) || text.size() > 500) return false;
  if (text.find_first_of("\r\n\t") != std::string::npos) return false;
  return ui::visibleText(text) == text;
}

std::vector<std::string> complete(App& app, nameKind kind, const std::string& category) {
  auto config = Load(app.Env);
  if (!config || config->Token.empty()) return {};
  std::string host = !app.Flags.host.empty() ? app.Flags.host : app.Env("PLOVRIN_HOST");
  if (host.empty()) host = config->Host;
  // The kept token belongs to the kept host only.
  if (host != config->Host) return {};

  nameSource source(app, host, *config);
  std::vector<named> found;
  switch (kind) {
    case nameKind::category:
      found = source.categories();
      break;
    case nameKind::topic:
      found = source.topics(category);
      break;
    case nameKind::collection:
      found = source.collections();
      break;
    case nameKind::space:
      found = source.spaces();
      break;
    case nameKind::username:
      found = source.friends();
      break;
    case nameKind::notification:
      found = source.notifications();
      break;
    case nameKind::none:
      break;
  }
  std::vector<std::string> offered;
  auto offer = [&offered](const std::string& text) {
    if (offerable(text) && std::find(offered.begin(), offered.end(), text) == offered.end()) {
      offered.push_back(text);
    }
  };
  // Names answer with their blanks around them trimmed, and are offered so.
  for (const auto& thing : found) offer(std::string(trimSpace(thing.Name)));
  for (const auto& thing : found) offer(thing.ID);
  return offered;
}

void addTo(App& app, cli::Command& command) {
  for (const auto& child : command.commands()) addTo(app, *child);
  if (!command.run || command.completeArg) return;
  argumentNames names = namesOf(command);
  if (!names.any()) return;
  command.completeArg = [&app, names](cli::Command&, const cli::Args& before, std::string_view) {
    const nameKind kind = names.at(before.size());
    if (kind == nameKind::none) return std::vector<std::string>{};
    std::string category;
    if (kind == nameKind::topic) {
      if (!names.categoryAt || *names.categoryAt >= before.size()) return std::vector<std::string>{};
      category = before[*names.categoryAt];
    }
    return complete(app, kind, category);
  };
}

}  // namespace

void addNameCompletion(App& app, cli::Command& root) { addTo(app, root); }

}  // namespace plovrin
