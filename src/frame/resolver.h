// Turning what the user typed into the ids of categories, topics, collections and spaces, over the
// run's Client. Things are named by id, by whole name ignoring case, or by slug (frame/resolve.h
// has the rules and the pieces). Categories and collections are looked up among one's own first,
// then in one's spaces; with a space name, only in that space.
//
// One Resolver per run, owned by the App; commands reach it as app.Names.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "api/client.h"
#include "api/collections_records.h"
#include "cli/command.h"
#include "frame/resolve.h"
#include "support/context.h"
#include "support/result.h"

namespace plovrin {

class Resolver {
 public:
  // `client` is where the run keeps its Client (set once it connects; it must outlive the
  // Resolver); `signedIn` is the sign-in check the resolve* and open* methods start with.
  Resolver(const std::shared_ptr<api::Client>& client, std::function<Status()> signedIn);

  Result<std::string> categoryID(const Context& ctx, const std::string& given, const std::string& space = "");
  Result<std::string> topicID(const Context& ctx, const std::string& categoryID, const std::string& given);
  Result<std::string> collectionID(const Context& ctx, const std::string& given,
                                   const std::string& space = "");
  Result<std::string> spaceID(const Context& ctx, const std::string& given);
  // The category and then the topic within it.
  Result<topicIDs> topicRef(const Context& ctx, const std::string& category, const std::string& topic);

  // The sign-in check first, then the resolution (and for openTopic and openCollection, the read).
  Result<topicIDs> resolveTopic(const cli::Command& command, const std::string& category,
                                const std::string& topic);
  Result<openedTopic> openTopic(const cli::Command& command, const std::string& category,
                                const std::string& topic);
  Result<api::CollectionDetail> openCollection(const cli::Command& command, const std::string& collection);
  Result<std::string> resolveSpace(const cli::Command& command, const std::string& space);

 private:
  api::Client& client() const { return *client_; }

  const std::shared_ptr<api::Client>& client_;
  std::function<Status()> signedIn_;
};

}  // namespace plovrin
