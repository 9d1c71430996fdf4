// Small text operations for output: placeholders for missing texts, one-line summaries cut to a
// length, counts with their nouns. Lengths are counted in Unicode characters, not bytes.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace plovrin::ui {

// The text, or "-" when it is absent or blank (a text that is not blank is kept untrimmed).
std::string orNone(std::string_view text);
std::string orNone(const std::optional<std::string>& text);
inline std::string orNone(const std::string& text) { return orNone(std::string_view(text)); }
inline std::string orNone(const char* text) { return orNone(std::string_view(text)); }

// The first text that is not empty, or an empty text.
std::string firstNonEmpty(std::initializer_list<std::string_view> texts);

// The trimmed text up to its first line break; longer than 60 characters, its first 57 and
// "...". Empty for an absent text.
std::string firstLine(std::string_view text);
std::string firstLine(const std::optional<std::string>& text);
inline std::string firstLine(const std::string& text) { return firstLine(std::string_view(text)); }
inline std::string firstLine(const char* text) { return firstLine(std::string_view(text)); }

// Each text with its runs of white space made one blank and its ends trimmed, empty ones
// dropped, the rest joined by ": "; longer than 90 characters, the first 87 and "...".
std::string oneLine(std::span<const std::string_view> texts);
inline std::string oneLine(std::initializer_list<std::string_view> texts) {
  return oneLine(std::span(texts.begin(), texts.size()));
}

// "1 topic", "0 topics", "12 topics": the noun with a plain "s" for any number but one.
std::string count(std::int64_t number, std::string_view noun);

// The English plural: "category" → "categories", "status" → "statuses", "topic" → "topics".
std::string plural(std::string_view noun);

}  // namespace plovrin::ui
