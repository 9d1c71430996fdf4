/*
 * Shows the topics of one collection and opens or rates the one under the cursor. load() fetches
 * the whole collection in the background, update() passes the answer to take(), and view() draws
 * from what take() stored. Until the first good answer there is no collection, so keys do nothing
 * and a loading or failure text is shown. take() keeps the cursor within the topics, which
 * update() relies on when it indexes them.
 */
#include "tui/collection_screen.h"

#include <algorithm>

#include "api/collections.h"
#include "tui/layout.h"
#include "tui/rate_screen.h"
#include "tui/topic_screen.h"
#include "tui/untrusted.h"

namespace plovrin::tui {

ScreenPtr newCollectionScreen(std::string collectionID, std::string name) {
  return std::make_shared<CollectionScreen>(std::move(collectionID), std::move(name));
}

std::string CollectionScreen::title() const { return shownLine(name_); }

term::Cmd CollectionScreen::load(const Env& env) {
  // The closure takes its own copy of the id because it runs later, away from the screen. Raising
  // latest_ with each load makes take() drop the answers to earlier ones.
  return env.fetch(
      id(),
      [collection = id_](const Context& ctx, api::Client& client) {
        return api::CollectionTopics(client, ctx, collection);
      },
      ++latest_);
}

void CollectionScreen::take(const Done& done) {
  if (done.request != latest_) return;
  // A failed reload leaves the topics already on screen in place; only a failure before the first
  // good answer counts as failed.
  failed_ = done.err.has_value() && !collection_;
  const auto* got = std::any_cast<api::CollectionDetail>(&done.value);
  // An answer with an error carries an empty value, for which the cast gives null, so the stored
  // collection stays untouched.
  if (!got) return;
  collection_ = *got;
  name_ = got->Name;
  const int last = static_cast<int>(collection_->Topics.size()) - 1;
  // A reload may bring fewer topics: with the cursor at 5 and 3 topics left, last is 2 and so is
  // the cursor. With none left, last is -1 and the outer max gives 0.
  cursor_ = std::max(std::min(cursor_, last), 0);
}

term::Cmd CollectionScreen::update(const Env&, const term::Msg& msg) {
  if (const auto* done = msg.as<Done>()) {
    take(*done);
    return nullptr;
  }
  if (!collection_ || collection_->Topics.empty() || !msg.is<term::KeyMsg>()) return nullptr;
  const int last = static_cast<int>(collection_->Topics.size()) - 1;
  const api::Topic& topic = collection_->Topics[static_cast<std::size_t>(cursor_)];
  if (kKeyUp.matches(msg)) {
    cursor_ = std::max(cursor_ - 1, 0);
  } else if (kKeyDown.matches(msg)) {
    cursor_ = std::min(cursor_ + 1, last);
  } else if (topic.ID.empty() || topic.CategoryID.empty()) {
    // A topic the service sent without its ids cannot be named in a route, so neither opened
    // nor rated.
    return nullptr;
  } else if (kKeyOpen.matches(msg)) {
    return push(newTopicScreen(topic.CategoryID, topic.ID, topic.Name));
  } else if (kKeyRate.matches(msg)) {
    return push(newRateScreen(topic.Rating, RateTarget{.category = topic.CategoryID,
                                                       .topic = topic.ID,
                                                       .name = topic.Name,
                                                       .min = topic.ScaleMin,
                                                       .max = topic.ScaleMax}));
  }
  return nullptr;
}

std::string CollectionScreen::view(const Env& env) const {
  if (!collection_) return loadingOrFailed(env, failed_);
  if (collection_->Topics.empty()) return env.styles.muted("This collection is empty.");
  const auto& topics = collection_->Topics;
  return window(env, topics.size(), cursor_, [&](std::size_t i) {
    return columns(shownLine(topics[i].Name), static_cast<std::size_t>(env.nameWidth())) +
           boxes(env, topics[i].Rating, topics[i].ScaleMin, topics[i].ScaleMax);
  });
}

}  // namespace plovrin::tui
