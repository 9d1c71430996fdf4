/*
 * Keeps each error as a shared, immutable node holding a message, an optional detail and a link to
 * its cause. Wrapping creates a new node that points at the cause's node, so the chain stays alive
 * as long as the outermost Error does.
 */
#include "support/error.h"

namespace plovrin {

Error::Error(std::string message, std::shared_ptr<const ErrorDetail> detail)
    : node_(std::make_shared<const Node>(Node{std::move(message), std::move(detail), nullptr})) {}

Error::Error(std::string message, std::shared_ptr<const ErrorDetail> detail, const Error& cause)
    : node_(std::make_shared<const Node>(Node{std::move(message), std::move(detail), cause.node_})) {}

const std::string& Error::message() const { return node_->message; }

std::optional<Error> Error::cause() const {
  if (!node_->cause) return std::nullopt;
  return Error(node_->cause);
}

const ErrorDetail* Error::detail() const { return node_->detail.get(); }

Error wrap(std::string_view prefix, const Error& cause) {
  return Error(std::string(prefix) + cause.message(), nullptr, cause);
}

Error exitError(ExitCode code, const Error& err) {
  // The code sits on the new outer link, so errorAs finds it before an ExitError deeper in the
  // chain.
  return Error(err.message(), std::make_shared<ExitError>(code), err);
}

Error cancelledError() { return Error("context canceled", std::make_shared<CancelledError>()); }

}  // namespace plovrin
