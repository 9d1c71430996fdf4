/*
 * Runs quick add as a screen with two states, told apart by whether category_ is set. Without one,
 * keys move through a paged list until enter picks a category; with one, they edit the name until
 * enter submits it. submit goes on to the rate screen at once, or first fetches the category when
 * its scale or visibility is unknown, and update continues when the answer comes. The rate screen
 * receives the name, scale and visibility through next.
 */
#include "tui/add_screen.h"

#include "api/library.h"
#include "support/unicode.h"
#include "tui/layout.h"
#include "tui/pager.h"
#include "tui/rate_screen.h"
#include "tui/term/text_input.h"
#include "tui/untrusted.h"

namespace plovrin::tui {

namespace {

class AddScreen : public Screen, public Reloader {
 public:
  explicit AddScreen(std::optional<api::Category> category) : category_(std::move(category)) {
    if (category_) name_.focus();
  }

  std::vector<Binding> keys() const override {
    return {Binding{{"enter"}, "enter", category_ ? "next: rate it" : "pick category"}};
  }
  term::Cmd load(const Env& env) override;
  // Back from a topic added through here: ready for the next one, in the same category.
  term::Cmd reload(const Env&) override {
    // category_ stays set, so the screen is back on an empty name and not on the list.
    name_.setValue("");
    return nullptr;
  }
  std::string title() const override { return "Quick add"; }
  // On the name step, letters such as q belong to the text.
  bool typing() const override { return category_.has_value(); }
  term::Cmd update(const Env& env, const term::Msg& msg) override;
  std::string view(const Env& env) const override;

 private:
  term::Cmd submit(const Env& env);
  term::Cmd next() const;

  std::optional<api::Category> category_;
  Pager<api::Category> categories_{[](const Context& ctx, api::Client& client, int page) {
    return api::Categories(client, ctx, api::ListQuery{.Page = page});
  }};
  term::TextInput name_{"its name"};
  // True from the fetch in submit until its Done arrives; other messages are dropped meanwhile, so
  // the name cannot change and enter cannot fetch twice.
  bool busy_ = false;
};

term::Cmd AddScreen::load(const Env& env) {
  if (category_) return nullptr;
  return categories_.load(env, id());
}

term::Cmd AddScreen::update(const Env& env, const term::Msg& msg) {
  // Handled before the busy_ check, since Done is what clears busy_.
  if (const auto* done = msg.as<Done>()) {
    busy_ = false;
    // The pointer form of any_cast gives null for another type instead of throwing, so a failure
    // or a page of the list falls through.
    if (const auto* full = std::any_cast<api::Category>(&done->value)) {
      category_ = *full;
      return next();
    }
    // A failed read of the full category leaves the user on the name to try again.
    if (!category_) categories_.take(*done);
    return nullptr;
  }
  if (busy_) return nullptr;
  if (category_) {
    // Tested before name_ gets the message, so that enter submits the name.
    if (kKeyOpen.matches(msg)) return submit(env);
    name_.update(msg);
    return nullptr;
  }
  if (!msg.is<term::KeyMsg>()) return nullptr;
  if (auto moved = categories_.move(env, id(), msg)) return *moved;
  if (kKeyOpen.matches(msg)) {
    // Null when there is nothing to pick; enter then does nothing.
    if (const api::Category* picked = categories_.current()) {
      category_ = *picked;
      name_.focus();
    }
  }
  return nullptr;
}

term::Cmd AddScreen::submit(const Env& env) {
  if (trimSpace(name_.value()).empty()) return fail("Type a name first.");
  // A category from a list knows its scale and visibility; one named by a search result does not.
  if (!category_->Visibility.empty() && category_->ScaleMax != 0) return next();
  busy_ = true;
  return env.fetch(
      id(), [categoryID = category_->ID](const Context& ctx, api::Client& client) -> Result<api::Category> {
        PLOVRIN_TRY(api::CategoryDetail detail, api::GetCategory(client, ctx, categoryID));
        // any_cast in update matches the exact type, so the detail is cut down to a plain Category
        // here.
        return static_cast<api::Category>(detail);
      });
}

// Needs category_ to be set. Trims again, so "  Arrival " is passed on as "Arrival".
term::Cmd AddScreen::next() const {
  const std::string name(trimSpace(name_.value()));
  if (name.empty()) return nullptr;
  return push(newRateScreen(std::nullopt, RateTarget{.category = category_->ID,
                                                     .name = name,
                                                     .min = category_->ScaleMin,
                                                     .max = category_->ScaleMax,
                                                     .adding = true,
                                                     .visibility = category_->Visibility}));
}

std::string AddScreen::view(const Env& env) const {
  if (category_) {
    std::string out = env.styles.title("Add to " + shownLine(category_->Name)) + "\n\n" +
                      env.styles.muted("Name") + "\n" + name_.view();
    if (busy_) out += "\n\n" + env.styles.muted("Loading…");
    return out;
  }
  return env.styles.title("Which category?") + "\n\n" +
         categories_.render(env, "No categories yet. Create one on the web.",
                            [](const api::Category& category) { return shownLine(category.Name); });
}

}  // namespace

ScreenPtr newAddScreen(std::optional<api::Category> category) {
  return std::make_shared<AddScreen>(std::move(category));
}

}  // namespace plovrin::tui
