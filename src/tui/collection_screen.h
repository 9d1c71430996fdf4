// One collection's screen: its topics in the collection's order, each with its latest score as
// boxes; a topic opens or is rated from here like from its category. Reloaded when it comes
// back on top after a rating, so the boxes show the new score.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "api/collections_records.h"
#include "tui/screen.h"

namespace plovrin::tui {

class CollectionScreen : public Screen, public Reloader {
 public:
  // The name is the title until the collection itself has arrived.
  CollectionScreen(std::string collectionID, std::string name)
      : id_(std::move(collectionID)), name_(std::move(name)) {}

  std::vector<Binding> keys() const override { return {kKeyOpen, kKeyRate}; }
  term::Cmd load(const Env& env) override;
  term::Cmd reload(const Env& env) override { return load(env); }
  std::string title() const override;
  term::Cmd update(const Env& env, const term::Msg& msg) override;
  std::string view(const Env& env) const override;

 private:
  void take(const Done& done);

  std::string id_;
  std::string name_;
  std::optional<api::CollectionDetail> collection_;
  int cursor_ = 0;
  std::uint64_t latest_ = 0;  // the read whose answer counts; an older one may answer after it
  bool failed_ = false;
};

ScreenPtr newCollectionScreen(std::string collectionID, std::string name);

}  // namespace plovrin::tui
