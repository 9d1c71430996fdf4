/*
 * Shows a category's topics and leads from them to the add, topic and rate screens. The list
 * itself belongs to list_: load() starts its fetch, update() hands it answers and keys, and view()
 * gives it the function that draws one row.
 */
#include "tui/topics_screen.h"

#include "api/library.h"
#include "tui/add_screen.h"
#include "tui/rate_screen.h"
#include "tui/topic_screen.h"
#include "tui/untrusted.h"

namespace plovrin::tui {

ScreenPtr newTopicsScreen(api::Category category) {
  return std::make_shared<TopicsScreen>(std::move(category));
}

std::string TopicsScreen::title() const { return shownLine(category_.Name); }

term::Cmd TopicsScreen::load(const Env& env) { return list_.load(env, id()); }

term::Cmd TopicsScreen::update(const Env& env, const term::Msg& msg) {
  if (const auto* done = msg.as<Done>()) {
    list_.take(*done);
    return nullptr;
  }
  if (!msg.is<term::KeyMsg>()) return nullptr;
  // The list sees a key first. Any value it returns ends the handling here, and the command inside
  // is passed on.
  if (auto moved = list_.move(env, id(), msg)) return *moved;
  // Checked before the current topic is looked up, so that a topic can be added to an empty list.
  if (kKeyAdd.matches(msg)) return push(newAddScreen(category_));
  const api::Topic* topic = list_.current();
  if (!topic) return nullptr;
  if (kKeyOpen.matches(msg)) return push(newTopicScreen(category_.ID, topic->ID, topic->Name));
  if (kKeyRate.matches(msg)) {
    return push(newRateScreen(topic->Rating, RateTarget{.category = category_.ID,
                                                        .topic = topic->ID,
                                                        .name = topic->Name,
                                                        .min = topic->ScaleMin,
                                                        .max = topic->ScaleMax}));
  }
  return nullptr;
}

std::string TopicsScreen::view(const Env& env) const {
  return list_.render(env, "No topics yet. Press a to add one.", [&env](const api::Topic& topic) {
    return columns(shownLine(topic.Name), static_cast<std::size_t>(env.nameWidth())) +
           boxes(env, topic.Rating, topic.ScaleMin, topic.ScaleMax);
  });
}

}  // namespace plovrin::tui
