/*
 * Turns the members of a request body into typed values. The getters of Fields first look the key
 * up, and a missing or null member gives nothing without complaint. A value of the wrong kind also
 * gives nothing, but adds a message to the Problems shared with the caller, so only Problems tells
 * the two apart. numberOf and flagOf do the converting and report nothing themselves.
 */
#include "sandbox/server/fields.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdlib>

#include "sandbox/store/text.h"

namespace plovrin::sandbox {

std::optional<double> numberOf(const JSON& value) {
  if (value.is_number()) return value.get<double>();
  if (!value.is_string()) return std::nullopt;
  std::string text = trimmed(value.get<std::string>());
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  double number = std::strtod(text.c_str(), &end);
  // The whole text must be used up, so "8.5x" is refused; the finite check refuses "inf", "nan"
  // and overflow such as "1e999".
  if (end != text.c_str() + text.size() || !std::isfinite(number)) return std::nullopt;
  return number;
}

std::optional<bool> flagOf(const JSON& value) {
  if (value.is_boolean()) return value.get<bool>();
  if (value.is_number_integer()) {
    auto n = value.get<int64_t>();
    if (n == 0 || n == 1) return n == 1;
    return std::nullopt;
  }
  if (!value.is_string()) return std::nullopt;
  std::string text = value.get<std::string>();
  if (text == "1" || text == "true" || text == "on") return true;
  // An empty text counts as false here, whereas numberOf gives nothing for it.
  if (text == "0" || text == "false" || text == "off" || text.empty()) return false;
  return std::nullopt;
}

std::string labelOf(const std::string& key) {
  std::string label = key;
  for (char& c : label) {
    if (c == '_') c = ' ';
  }
  return label;
}

bool Fields::has(const std::string& key) const { return body_.is_object() && body_.contains(key); }

bool Fields::given(const std::string& key) const { return has(key) && !body_.at(key).is_null(); }

const JSON& Fields::raw(const std::string& key) const {
  static const JSON none;
  return has(key) ? body_.at(key) : none;
}

std::optional<std::string> Fields::text(const std::string& key) {
  if (!given(key)) return std::nullopt;
  const JSON& value = body_.at(key);
  if (value.is_string()) return value.get<std::string>();
  problems_.add(key, fmt::format("The {} must be text.", labelOf(key)));
  return std::nullopt;
}

std::optional<double> Fields::number(const std::string& key) {
  if (!given(key)) return std::nullopt;
  const JSON& value = body_.at(key);
  // A form field left blank counts as absent; without this line it would be noted as a bad number.
  if (value.is_string() && trimmed(value.get<std::string>()).empty()) return std::nullopt;
  if (auto n = numberOf(value)) return n;
  problems_.add(key, fmt::format("The {} must be a number.", labelOf(key)));
  return std::nullopt;
}

std::optional<int64_t> Fields::integer(const std::string& key) {
  auto n = number(key);
  if (!n) return std::nullopt;
  // Up to 1e15 a double holds whole numbers exactly, so the rounding below cannot overflow or lose
  // digits.
  if (std::fabs(*n - std::round(*n)) > 1e-9 || std::fabs(*n) > 1e15) {
    problems_.add(key, fmt::format("The {} must be a whole number.", labelOf(key)));
    return std::nullopt;
  }
  return static_cast<int64_t>(std::llround(*n));
}

std::optional<bool> Fields::flag(const std::string& key) {
  if (!given(key)) return std::nullopt;
  if (auto b = flagOf(body_.at(key))) return b;
  problems_.add(key, fmt::format("The {} must be true or false.", labelOf(key)));
  return std::nullopt;
}

}  // namespace plovrin::sandbox
