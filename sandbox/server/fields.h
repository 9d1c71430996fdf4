// Reading the members of a request body. JSON bodies carry numbers and truth values as such;
// multipart forms carry every value as text ("8.5", "1"), so both are read here the same way.
// A member of the wrong kind is noted in Problems under its key and reads as absent.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "sandbox/server/refusal.h"

namespace plovrin::sandbox {

// A number, or a text holding one; nothing for anything else (an empty text included).
std::optional<double> numberOf(const JSON& value);

// true/false, 1/0, or the texts "1", "0", "true", "false", "on", "off".
std::optional<bool> flagOf(const JSON& value);

class Fields {
 public:
  Fields(const JSON& body, Problems& problems) : body_(body), problems_(problems) {}

  // The key is in the body, even as null.
  bool has(const std::string& key) const;
  // The key is in the body and not null.
  bool given(const std::string& key) const;
  const JSON& raw(const std::string& key) const;

  std::optional<std::string> text(const std::string& key);
  std::optional<double> number(const std::string& key);
  std::optional<int64_t> integer(const std::string& key);
  std::optional<bool> flag(const std::string& key);

 private:
  const JSON& body_;
  Problems& problems_;
};

// "rating_scale" as "rating scale", for messages.
std::string labelOf(const std::string& key);

}  // namespace plovrin::sandbox
