// Test helpers of the interactive mode: a model run without a terminal. Commands run at once on
// the test's thread and their messages go back into the model, so a test sees the frame exactly
// as it stands after every answer, with no sleeps and no threads of its own.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "api/client.h"
#include "fake_service/fake_service.h"
#include "tui/shell.h"
#include "tui/term/command_runner.h"
#include "tui/term/width.h"

namespace plovrin::tui::testing {

inline term::KeyMsg key(std::string_view name) {
  static const std::pair<std::string_view, term::KeyType> named[] = {
      {"enter", term::KeyType::enter},        {"esc", term::KeyType::esc},   {"up", term::KeyType::up},
      {"down", term::KeyType::down},          {"tab", term::KeyType::tab},   {"left", term::KeyType::left},
      {"right", term::KeyType::right},        {"home", term::KeyType::home}, {"end", term::KeyType::end},
      {"backspace", term::KeyType::backspace}};
  for (const auto& [text, type] : named) {
    if (name == text) return term::KeyMsg{.type = type};
  }
  if (name == "shift+tab") return term::KeyMsg{.type = term::KeyType::tab, .shift = true};
  if (name.starts_with("ctrl+")) return term::KeyMsg{.runes = std::string(name.substr(5)), .ctrl = true};
  return term::KeyMsg{.runes = std::string(name)};
}

// Runs a command to its end on this thread: its messages in order (a batch's in the order given),
// a quit as QuitRequest.
inline std::vector<term::Msg> runCommand(const term::Cmd& command) {
  std::vector<term::Msg> messages;
  switch (command.kind()) {
    case term::Cmd::Kind::none:
      break;
    case term::Cmd::Kind::function: {
      term::Msg msg = command.function()(Context::background());
      if (!msg.empty()) messages.push_back(std::move(msg));
      break;
    }
    case term::Cmd::Kind::batch:
    case term::Cmd::Kind::sequence:
      for (const term::Cmd& child : command.children()) {
        for (term::Msg& msg : runCommand(child)) messages.push_back(std::move(msg));
      }
      break;
    case term::Cmd::Kind::quit:
      messages.push_back(term::QuitRequest{});
      break;
  }
  return messages;
}

inline Options optionsFor(const FakeService& service, std::string token = "t0k") {
  api::ClientOptions client;
  client.BaseURL = service.url();
  client.Token = std::move(token);
  Options options;
  options.Client = std::make_shared<api::Client>(client);
  options.Wait = [](const Context&, std::chrono::milliseconds) { return ok(); };
  return options;
}

// A model with colour off, as under NO_COLOR.
class Session {
 public:
  explicit Session(const Options& options, int width = 80, int height = 24) : model_(New(options, false)) {
    model_->update(term::WindowSizeMsg{width, height});
    settle(model_->init());
  }

  Model& model() { return *model_; }

  // Hands the message to the model and runs what follows to the end. True when it quit.
  bool send(const term::Msg& msg) { return settle(model_->update(msg)); }
  bool press(std::string_view name) { return send(key(name)); }
  // Hands the message over but leaves its command to the test.
  term::Cmd sendOnly(const term::Msg& msg) { return model_->update(msg); }

  bool settle(const term::Cmd& command) {
    for (const term::Msg& msg : runCommand(command)) {
      if (msg.is<term::QuitRequest>()) return true;
      if (send(msg)) return true;
    }
    return false;
  }

  // The frame without styling.
  std::string frame() const { return term::stripEscapes(model_->view()); }
  // The frame's parts: path line, empty line, body, empty line, status line, key help.
  std::vector<std::string> lines() const {
    std::vector<std::string> lines;
    const std::string all = frame();
    std::size_t at = 0;
    while (true) {
      const auto end = all.find('\n', at);
      lines.push_back(all.substr(at, end - at));
      if (end == std::string::npos) return lines;
      at = end + 1;
    }
  }
  std::string pathLine() const { return lines().front(); }
  std::string keyHelp() const { return lines().back(); }
  std::string statusLine() const {
    const auto all = lines();
    return all[all.size() - 2];
  }
  std::string body() const {
    const auto all = lines();
    std::string out;
    for (std::size_t i = 2; i + 3 < all.size(); ++i) out += (i > 2 ? "\n" : "") + all[i];
    return out;
  }

 private:
  std::unique_ptr<Model> model_;
};

}  // namespace plovrin::tui::testing
