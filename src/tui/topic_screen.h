// A topic's screen: the topic with its description and its whole rating history, newest first.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "api/library_records.h"
#include "tui/screen.h"

namespace plovrin::tui {

class TopicScreen : public Screen, public Reloader {
 public:
  // The name is the title until the topic itself has arrived.
  TopicScreen(std::string categoryID, std::string topicID, std::string name)
      : category_(std::move(categoryID)), id_(std::move(topicID)), name_(std::move(name)) {}

  std::vector<Binding> keys() const override { return {kKeyRate}; }
  term::Cmd load(const Env& env) override;
  term::Cmd reload(const Env& env) override { return load(env); }
  std::string title() const override;
  term::Cmd update(const Env& env, const term::Msg& msg) override;
  std::string view(const Env& env) const override;

 private:
  std::string ratingsView(const Env& env) const;

  std::string category_;
  std::string id_;
  std::string name_;
  std::optional<api::TopicDetail> topic_;
  int cursor_ = 0;
  std::uint64_t latest_ = 0;  // the read whose answer counts; an older one may answer after it
  bool failed_ = false;
};

ScreenPtr newTopicScreen(std::string categoryID, std::string topicID, std::string name);

}  // namespace plovrin::tui
