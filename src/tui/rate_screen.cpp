/*
 * Lets the user pick a score by moving or typing, write a note and save, either as a rating of a
 * topic or along with a new topic. update() routes each message: score keys go through RateScale
 * and change value_, while typed_ holds the text being typed. save() checks both, sets busy_ and
 * starts a fetch, whose Done comes back to update() and goes on to saved(). The type of the
 * answer's value tells saved() which kind of save it was.
 */
#include "tui/rate_screen.h"

#include <fmt/format.h>

#include <cmath>

#include "api/library.h"
#include "tui/layout.h"
#include "tui/rate_scale.h"
#include "tui/term/text_input.h"
#include "tui/topic_screen.h"
#include "tui/untrusted.h"

namespace plovrin::tui {

namespace {

// What a save that added a topic gives: the new topic and the service's words about it.
struct AddedTopic {
  api::TopicDetail topic;
  std::string message;
};

// What a save that rated gives: the service's words about it.
struct RatingSaved {
  std::string message;
};

constexpr std::size_t kMaxTyped = 5;

class RateScreen : public Screen {
 public:
  // scale_ reads the member target_, not the parameter that was moved from, so target_ must stay
  // declared before scale_.
  RateScreen(std::optional<double> start, RateTarget target)
      : target_(std::move(target)), scale_{target_.min, target_.max}, value_(start) {}

  std::vector<Binding> keys() const override {
    return {Binding{{"left", "right"}, "←/→", scale_.isLong() ? "move by one" : "move in halves"},
            Binding{{"home", "end"}, "home/end", "ends"}, Binding{{"0"}, "0-9", "exact score"}, kKeyNote,
            kKeySave};
  }
  term::Cmd load(const Env&) override { return nullptr; }
  std::string title() const override { return target_.adding ? "Add " + shownLine(target_.name) : "Rate"; }
  bool typing() const override { return noteFocus_; }
  term::Cmd update(const Env& env, const term::Msg& msg) override;
  std::string view(const Env& env) const override;

 private:
  term::Cmd save(const Env& env);
  term::Cmd saved(const Done& done) const;
  void scoreKey(const term::Msg& msg);
  void readTyped();
  std::string hintLine(const Env& env) const;

  RateTarget target_;
  RateScale scale_;
  std::optional<double> value_;
  std::string typed_;
  term::TextInput note_{"a note to keep with it (optional)"};
  bool noteFocus_ = false;
  bool busy_ = false;
};

// The order of the checks matters. Done comes before the busy_ check, or the answer that ends a
// save would be dropped and the screen would stay busy. The save and note keys come before the
// note field, so both work while it has the focus.
term::Cmd RateScreen::update(const Env& env, const term::Msg& msg) {
  if (const auto* done = msg.as<Done>()) {
    busy_ = false;
    if (done->err) return nullptr;  // the shell shows it; everything typed stays for another try
    return saved(*done);
  }
  // Drops keys and pastes during a save, so pressing the save key again sends nothing twice.
  if (busy_) return nullptr;
  if (msg.is<term::PasteMsg>()) {
    note_.update(msg);
    return nullptr;
  }
  if (!msg.is<term::KeyMsg>()) return nullptr;
  if (kKeySave.matches(msg)) return save(env);
  if (kKeyNote.matches(msg)) {
    noteFocus_ = !noteFocus_;
    if (noteFocus_) {
      note_.focus();
    } else {
      note_.blur();
    }
    return nullptr;
  }
  if (noteFocus_) {
    note_.update(msg);
    return nullptr;
  }
  scoreKey(msg);
  return nullptr;
}

void RateScreen::scoreKey(const term::Msg& msg) {
  const auto* key = msg.as<term::KeyMsg>();
  if (kKeyHigher.matches(msg)) {
    value_ = scale_.stepFrom(value_, true);
    // A move clears the typed text; otherwise save() would still check it and the next digit would
    // be added to it.
    typed_.clear();
  } else if (kKeyLower.matches(msg)) {
    value_ = scale_.stepFrom(value_, false);
    typed_.clear();
  } else if (kKeyLowest.matches(msg)) {
    value_ = scale_.min;
    typed_.clear();
  } else if (kKeyHighest.matches(msg)) {
    value_ = scale_.max;
    typed_.clear();
  } else if (kKeyDigits.matches(msg)) {
    // A comma is stored as a point, so 7,9 reads as 7.9.
    if (typed_.size() < kMaxTyped) typed_ += key->name() == "," ? std::string(".") : key->name();
    readTyped();
  } else if (key->name() == "backspace") {
    // On a 1 to 10 scale, deleting 7.9 key by key leaves "7.", "7" and then nothing; the score
    // becomes 7 and stays there.
    if (!typed_.empty()) typed_.pop_back();
    readTyped();
  }
}

void RateScreen::readTyped() {
  // An unreadable or emptied text keeps the last score that was one.
  if (auto parsed = scale_.parseTyped(typed_)) value_ = *parsed;
}

term::Cmd RateScreen::save(const Env& env) {
  // The score can lag behind the text: typing 12 on a 1 to 10 scale leaves value_ at 1. Without
  // this check that 1 would be saved while 12 is on the screen.
  if (!typed_.empty() && !scale_.parseTyped(typed_)) return fail(scale_.hint());
  // Past this line a missing score means a topic is being added, which is why the rating can be
  // dereferenced further down.
  if (!value_ && !target_.adding) return fail("Pick a score first: → to fill the boxes, or type it.");
  // Set after both refusals, since they start no fetch and no Done would come to clear it.
  busy_ = true;
  std::optional<api::RatingInput> rating;
  if (value_)
    rating = api::RatingInput{.Score = *value_, .ExperiencedAt = env.today(), .Notes = note_.value()};
  if (target_.adding) {
    return env.fetch(
        id(), [target = target_, rating](const Context& ctx, api::Client& client) -> Result<AddedTopic> {
          PLOVRIN_TRY(auto added, api::AddTopic(client, ctx, target.category, target.name, "",
                                                target.visibility, "", std::nullopt, rating));
          return AddedTopic{std::move(added.Value), std::move(added.Outcome.Message)};
        });
  }
  return env.fetch(
      id(),
      [target = target_, rating = *rating](const Context& ctx, api::Client& client) -> Result<RatingSaved> {
        PLOVRIN_TRY(auto rated, api::Rate(client, ctx, target.category, target.topic, rating));
        return RatingSaved{std::move(rated.Outcome.Message)};
      });
}

// In both sequences changed() goes first, before this screen is replaced or popped.
term::Cmd RateScreen::saved(const Done& done) const {
  if (const auto* added = std::any_cast<AddedTopic>(&done.value)) {
    return term::Sequence({changed(),
                           replace(newTopicScreen(target_.category, added->topic.ID, added->topic.Name)),
                           sayOr(shownLine(added->message), "Topic added.")});
  }
  if (const auto* rated = std::any_cast<RatingSaved>(&done.value)) {
    return term::Sequence({changed(), pop(), sayOr(shownLine(rated->message), "Rating saved.")});
  }
  return nullptr;
}

std::string RateScreen::hintLine(const Env& env) const {
  if (!typed_.empty()) {
    if (scale_.parseTyped(typed_)) return env.styles.muted("Typed: " + typed_);
    return env.styles.accent("Typed: " + typed_ + "  " + scale_.hint());
  }
  // The empty hint still takes its line in view(), so the note below does not jump when a hint
  // comes or goes.
  if (value_) return "";
  return env.styles.muted(target_.adding ? "→ to rate it now, or enter to add it unrated."
                                         : "→ fills the boxes in halves; type a score for an exact value.");
}

std::string RateScreen::view(const Env& env) const {
  const std::string heading = (target_.adding ? "Add " : "Rate ") + shownLine(target_.name);
  std::string score = boxes(env, value_, scale_.min, scale_.max);
  if (value_) score += env.styles.muted(fmt::format(" / {}", scale_.max));
  std::string out = env.styles.title(heading) + "\n\n" + score + "\n" + hintLine(env) + "\n\n" +
                    (noteFocus_ ? env.styles.accent("Note") : env.styles.muted("Note")) + "\n" + note_.view();
  if (busy_) out += "\n\n" + env.styles.muted("Saving…");
  return out;
}

}  // namespace

// An empty start opens the screen with no score chosen.
ScreenPtr newRateScreen(std::optional<double> start, RateTarget target) {
  return std::make_shared<RateScreen>(start, std::move(target));
}

}  // namespace plovrin::tui
