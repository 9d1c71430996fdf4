/*
 * Wraps a transport so that the first send runs a given function before the request is passed on,
 * while later sends go straight through.
 */
#include "api/first_send.h"

#include <mutex>
#include <utility>

namespace plovrin::api {

namespace {

class FirstSendTransport : public Transport {
 public:
  FirstSendTransport(std::shared_ptr<Transport> inner, std::function<void()> first)
      : inner_(std::move(inner)), first_(std::move(first)) {}

  Result<HTTPReply> send(const Context& ctx, const HTTPRequest& request) override {
    // If first_ throws, this request is not sent and the flag stays unset, so the next send runs
    // first_ again.
    std::call_once(once_, first_);
    return inner_->send(ctx, request);
  }

 private:
  std::shared_ptr<Transport> inner_;
  std::function<void()> first_;
  std::once_flag once_;
};

}  // namespace

std::shared_ptr<Transport> withFirstSend(std::shared_ptr<Transport> inner, std::function<void()> first) {
  if (!first) return inner;
  return std::make_shared<FirstSendTransport>(std::move(inner), std::move(first));
}

}  // namespace plovrin::api
