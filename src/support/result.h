// Result<T>: a value or an Error. Functions return it; nothing throws across module borders.
//
//   Result<int> parse(std::string_view);
//   PLOVRIN_TRY(int n, parse(text));   // or returns parse's error
//   use(n);
#pragma once

#include <optional>
#include <utility>
#include <variant>

#include "support/error.h"

namespace plovrin {

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}      // NOLINT: implicit by design
  Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}  // NOLINT

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const Error& error() const { return std::get<1>(state_); }

 private:
  std::variant<T, Error> state_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : error_(std::move(error)) {}  // NOLINT: implicit by design

  bool ok() const { return !error_.has_value(); }
  explicit operator bool() const { return ok(); }
  const Error& error() const { return *error_; }

 private:
  std::optional<Error> error_;
};

using Status = Result<void>;

inline Status ok() { return {}; }

}  // namespace plovrin

#define PLOVRIN_TRY_CONCAT_IMPL(a, b) a##b
#define PLOVRIN_TRY_NAME_IMPL(count) PLOVRIN_TRY_CONCAT_IMPL(plovrin_try_, count)

// Declares a variable holding the value of a Result-valued expression, or returns the error from
// the enclosing function:
//   PLOVRIN_TRY(auto account, client.Me(ctx));
//   PLOVRIN_TRY(const std::string id, app.Names.categoryID(ctx, name));
//
// It declares a variable for the rest of the block, so it cannot be one statement; used as the
// only statement of an if or a loop without braces it does not compile (tests/compile).
#define PLOVRIN_TRY(declaration, expr) \
  PLOVRIN_TRY_WITH_IMPL(PLOVRIN_TRY_NAME_IMPL(__COUNTER__), declaration, expr)
#define PLOVRIN_TRY_WITH_IMPL(held, declaration, expr) \
  auto held = (expr);                                  \
  if (!held) return held.error();                      \
  declaration = std::move(*held)

// Returns the error of a Result-valued expression from the enclosing function.
#define PLOVRIN_CHECK(expr)                              \
  do {                                                   \
    if (auto plovrin_check_ = (expr); !plovrin_check_) { \
      return plovrin_check_.error();                     \
    }                                                    \
  } while (0)
