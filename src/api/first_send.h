// A transport that runs a function once, just before its first request goes out: for what a run
// needs only when it talks to the service (the Ctrl+C watcher, for one), so that commands that
// never send a request do not pay for it.
#pragma once

#include <functional>
#include <memory>

#include "api/transport.h"

namespace plovrin::api {

// `inner` with `first` called once, on the thread of the first send, before that send; a send
// that starts while `first` runs on another thread waits for it. An empty `first` returns `inner`.
std::shared_ptr<Transport> withFirstSend(std::shared_ptr<Transport> inner, std::function<void()> first);

}  // namespace plovrin::api
