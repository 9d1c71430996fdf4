/*
 * Loads one topic, draws it with its ratings and opens the rating form for it. load() numbers its
 * fetch with ++latest_, and update() drops a Done with another number, so topic_ is set from the
 * newest request alone. Until a first answer fills topic_, update() ignores keys and view() draws
 * the loading or failed text; ratingsView() reads topic_ unchecked and relies on that.
 */
#include "tui/topic_screen.h"

#include <fmt/format.h>

#include "api/library.h"
#include "support/unicode.h"
#include "tui/layout.h"
#include "tui/rate_screen.h"
#include "tui/untrusted.h"

namespace plovrin::tui {

ScreenPtr newTopicScreen(std::string categoryID, std::string topicID, std::string name) {
  return std::make_shared<TopicScreen>(std::move(categoryID), std::move(topicID), std::move(name));
}

std::string TopicScreen::title() const { return shownLine(name_); }

term::Cmd TopicScreen::load(const Env& env) {
  // The request captures copies of the ids, so it needs nothing from this screen while it runs.
  return env.fetch(
      id(),
      [category = category_, topic = id_](const Context& ctx, api::Client& client) {
        return api::GetTopic(client, ctx, category, topic);
      },
      ++latest_);
}

term::Cmd TopicScreen::update(const Env&, const term::Msg& msg) {
  if (const auto* done = msg.as<Done>()) {
    // A reload started during the first load makes latest_ 2, so the answer to request 1 is
    // dropped even if it arrives last.
    if (done->request != latest_) return nullptr;
    // A failed reload keeps the topic already on screen; only a failure with nothing to show is
    // marked.
    failed_ = done->err.has_value() && !topic_;
    // The pointer form of any_cast gives null for a value of another type, which leaves the old
    // topic in place.
    if (const auto* got = std::any_cast<api::TopicDetail>(&done->value)) {
      topic_ = *got;
      name_ = got->Name;
      const int last = static_cast<int>(topic_->Ratings.size()) - 1;
      // A reload may shorten the list: a cursor at 4 with three ratings left moves to 2. With no
      // ratings last is -1, and the outer max brings the cursor back to 0.
      cursor_ = std::max(std::min(cursor_, last), 0);
    }
    return nullptr;
  }
  if (!topic_ || !msg.is<term::KeyMsg>()) return nullptr;
  const int last = static_cast<int>(topic_->Ratings.size()) - 1;
  if (kKeyUp.matches(msg)) {
    cursor_ = std::max(cursor_ - 1, 0);
  } else if (kKeyDown.matches(msg)) {
    cursor_ = std::max(std::min(cursor_ + 1, last), 0);
  } else if (kKeyRate.matches(msg)) {
    if (!topic_->CanRate) return fail("You cannot rate this topic.");
    std::optional<double> latest;
    // Relies on the newest rating being first; without ratings the form gets no earlier score.
    if (!topic_->Ratings.empty()) latest = topic_->Ratings.front().Score;
    // The ids this screen was opened with name the topic's route when the reply leaves them out.
    const std::string& category = topic_->CategoryID.empty() ? category_ : topic_->CategoryID;
    return push(newRateScreen(latest, RateTarget{.category = category,
                                                 .topic = topic_->ID.empty() ? id_ : topic_->ID,
                                                 .name = topic_->Name,
                                                 .min = topic_->ScaleMin,
                                                 .max = topic_->ScaleMax}));
  }
  return nullptr;
}

std::string TopicScreen::ratingsView(const Env& env) const {
  const auto& ratings = topic_->Ratings;
  if (ratings.empty()) {
    return env.styles.muted(topic_->CanRate ? "Not rated yet. Press r to rate it." : "Not rated yet.");
  }
  std::vector<std::string> rows;
  for (const api::Rating& rating : ratings) {
    const std::string date = rating.ExperiencedAt && !rating.ExperiencedAt->empty()
                                 ? shownLine(*rating.ExperiencedAt)
                                 : std::string("undated");
    std::string row = columns(date, 12) + boxes(env, rating.Score, topic_->ScaleMin, topic_->ScaleMax);
    // Notes of white space alone add nothing to the row.
    if (rating.Notes && !trimSpace(*rating.Notes).empty()) {
      row += "  " + env.styles.muted(firstLines(shownText(*rating.Notes), 1));
    }
    rows.push_back(std::move(row));
  }
  const std::size_t count = ratings.size();
  return env.styles.muted(fmt::format("Rated {} {}", count, count == 1 ? "time" : "times")) + "\n" +
         window(env, rows, cursor_);
}

std::string TopicScreen::view(const Env& env) const {
  if (!topic_) return loadingOrFailed(env, failed_);
  std::string heading = env.styles.title(shownLine(topic_->Name));
  if (!topic_->CategoryName.empty()) heading += env.styles.muted(" · " + shownLine(topic_->CategoryName));
  std::string out = heading + "\n";
  if (!topic_->Description.empty()) {
    // Wrapped before the cut, so that the limit of three counts wrapped lines.
    out += env.styles.muted(firstLines(wrap(env, shownText(topic_->Description)), 3)) + "\n";
  }
  return out + "\n" + ratingsView(env);
}

}  // namespace plovrin::tui
