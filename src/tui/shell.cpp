/*
 * Turns each message into a change of the screen stack or the status line, or hands it to a
 * screen, and draws the outcome as one frame. update() sorts the messages: keys go through key(),
 * answers of background work through answer(), and what the shell does not know goes to the top
 * screen. Later screens enter through put(), which pushes and then loads them; the first is pushed
 * by the constructor and loaded by init(). The screens are handed the same env_, so a new window
 * size is there at their next call.
 */
#include "tui/shell.h"

#include "api/service_error.h"
#include "tui/error_text.h"
#include "tui/frame.h"
#include "tui/home_screen.h"
#include "tui/login_screen.h"

namespace plovrin::tui {

Model::Model(const Options& options, Styles styles) {
  env_.client = options.Client;
  env_.signedIn = options.SignedIn;
  env_.openBrowser = options.OpenBrowser;
  env_.wait = options.Wait;
  if (!env_.wait) {
    env_.wait = [](const Context& ctx, std::chrono::milliseconds duration) { return ctx.sleep(duration); };
  }
  env_.now = options.Now ? options.Now : [] { return std::chrono::system_clock::now(); };
  env_.styles = std::move(styles);
  // A missing client counts as signed out, just like one with an empty token.
  const bool signedIn = env_.client && !env_.client->token().empty();
  stack_.push_back({signedIn ? newHomeScreen() : newLoginScreen(), false});
}

std::unique_ptr<Model> New(const Options& options, bool color, term::Palette palette) {
  return std::make_unique<Model>(options, newStyles(color, palette));
}

std::vector<ScreenPtr> Model::screens() const {
  std::vector<ScreenPtr> screens;
  for (const Layer& layer : stack_) screens.push_back(layer.screen);
  return screens;
}

term::Cmd Model::init() { return top().load(env_); }

term::Cmd Model::put(ScreenPtr screen) {
  // Taken before the move, which leaves the pointer empty. The screen itself stays where it is on
  // the heap, so the reference holds even if the stack grows.
  Screen& added = *screen;
  stack_.push_back({std::move(screen), false});
  return added.load(env_);
}

term::Cmd Model::update(const term::Msg& msg) {
  if (const auto* size = msg.as<term::WindowSizeMsg>()) {
    env_.width = size->width;
    env_.height = size->height;
    return nullptr;
  }
  if (const auto* status = msg.as<StatusMsg>()) {
    status_ = status->text;
    statusErr_ = status->err;
    return nullptr;
  }
  if (const auto* reset = msg.as<ResetMsg>()) {
    // Checked before the stack is cleared: a null target must not leave it empty, as top() reads
    // the last layer unchecked.
    if (!reset->to) return nullptr;
    stack_.clear();
    return put(reset->to);
  }
  if (const auto* done = msg.as<Done>()) return answer(*done);
  if (msg.is<PopMsg>()) return back();
  if (const auto* key = msg.as<term::KeyMsg>()) return this->key(*key, msg);
  if (const auto* push = msg.as<PushMsg>()) {
    if (!push->to) return nullptr;
    showHelp_ = false;
    return put(push->to);
  }
  if (msg.is<ChangedMsg>()) {
    // Marks every layer but the top one; with three layers these are 0 and 1. They reload in
    // back(), when they come up again.
    for (std::size_t i = 0; i + 1 < stack_.size(); ++i) stack_[i].stale = true;
    return nullptr;
  }
  if (const auto* replace = msg.as<ReplaceMsg>()) {
    if (!replace->to) return nullptr;
    stack_.pop_back();
    return put(replace->to);
  }
  return top().update(env_, msg);
}

term::Cmd Model::key(const term::KeyMsg& key, const term::Msg& msg) {
  // The order matters: ctrl+c works everywhere, an open help page swallows any other key, and esc
  // goes back even from a screen that takes text. Only then may a typing screen claim q and the
  // question mark.
  if (kKeyForceQuit.matches(key)) return term::Quit();
  if (showHelp_) {
    if (kKeyQuit.matches(key)) return term::Quit();
    showHelp_ = false;
    return nullptr;
  }
  if (kKeyBack.matches(key)) return back();
  if (!top().typing()) {
    if (kKeyQuit.matches(key)) return term::Quit();
    if (kKeyHelp.matches(key)) {
      showHelp_ = true;
      return nullptr;
    }
  }
  // Reached only by keys meant for the screen, so opening or closing the help page keeps the
  // status.
  status_.clear();
  statusErr_ = false;
  return top().update(env_, msg);
}

term::Cmd Model::back() {
  if (stack_.size() <= 1) return nullptr;
  stack_.pop_back();
  status_.clear();
  statusErr_ = false;
  Layer& now = stack_.back();
  auto* reloader = dynamic_cast<Reloader*>(now.screen.get());
  if (!reloader || !now.stale) return nullptr;
  // Cleared before reloading, so that coming back again without a new change reloads nothing.
  // Layers further down keep their own flag until they are on top.
  now.stale = false;
  return reloader->reload(env_);
}

term::Cmd Model::answer(const Done& done) {
  // Tested before looking for the screen, so a 401 signs out even when the screen that asked has
  // left the stack.
  if (done.err && api::serviceErrorWithStatus(*done.err, 401)) {
    // The client could not renew the sign-in itself: forget it here, and only here; the kept
    // sign-in is replaced when the user approves a new one.
    env_.client->setTokens({});
    stack_.clear();
    status_ = "You are signed out. Sign in again.";
    statusErr_ = true;
    return put(newLoginScreen());
  }
  Done delivered = done;
  if (done.err) {
    status_ = errorText(*done.err);
    statusErr_ = true;
    // The screen still hears that its work ended, but gets no value to mistake for a result.
    delivered.value.reset();
  }
  for (Layer& layer : stack_) {
    if (layer.screen->id() == done.to) {
      // Keep the screen alive while it handles the answer, whatever it asks of the stack.
      ScreenPtr screen = layer.screen;
      return screen->update(env_, delivered);
    }
  }
  // The screen is gone and its answer is dropped, though an error has already reached the status
  // line.
  return nullptr;
}

std::string Model::view() const {
  const Styles& styles = env_.styles;
  std::vector<std::string> crumbs{styles.brand("Plovrin")};
  for (std::size_t i = 0; i < stack_.size(); ++i) {
    // At the bottom the home screen adds no crumb, as the brand stands for it; any other bottom
    // screen, such as sign-in, is named.
    if (i == 0 && dynamic_cast<const HomeScreen*>(stack_[i].screen.get())) continue;
    crumbs.push_back(stack_[i].screen->title());
  }
  std::string frame = breadcrumb(env_, crumbs) + "\n\n";
  std::vector<Binding> own = top().keys();
  if (showHelp_) {
    std::vector<Binding> all = own;
    all.insert(all.end(), {kKeyUp, kKeyDown, kKeyOpen, kKeyBack, kKeyHelp, kKeyQuit});
    frame += styles.title("Keys") + "\n\n" + fullHelp(env_, all);
  } else {
    frame += top().view(env_);
  }
  frame += "\n\n";
  if (!status_.empty()) frame += statusErr_ ? styles.accent("! " + status_) : styles.muted(status_);
  frame += "\n";
  // Added only after the help page made its copy, or these keys would be listed there twice.
  own.insert(own.end(), {kKeyBack, kKeyHelp, kKeyQuit});
  return frame + shortHelp(env_, own);
}

}  // namespace plovrin::tui
