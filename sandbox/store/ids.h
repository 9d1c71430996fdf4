// Identifiers in the service's form: public ids such as "films-k7qm2x" (a slug of the name,
// "-" and six random lower-case letters and digits), bare ids for things without a name,
// secret tokens, the short user codes of the device sign-in, and opaque list cursors.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sandbox/store/database.h"

namespace plovrin::sandbox {

// Lower-case ASCII words of the name joined by "-" ("Dune: Part Two" gives "dune-part-two");
// accents are dropped, other characters separate words; at most 40 characters; may be empty.
std::string slugOf(std::string_view name);

// `length` random characters of `alphabet`, from the system's secure random source.
std::string randomWord(size_t length, std::string_view alphabet = "abcdefghijklmnopqrstuvwxyz0123456789");

// A public id for a named thing: its slug, "-" and a random word of six; only the random word
// when the name has no slug. Unique within `table` (its "pid" column).
Result<std::string> newPublicID(Database& db, std::string_view table, std::string_view name);

// A bare public id: the prefix and ten random characters, unique within `table`.
Result<std::string> newBareID(Database& db, std::string_view table, std::string_view prefix = "");

// The same without asking the table, for one that sees to the uniqueness itself (an INSERT that
// tries again when the id is taken): a public id of the slug (slugOf(name)), a bare id.
std::string publicIDOf(std::string_view slug);
std::string bareIDOf(std::string_view prefix = "");

// A secret token with a readable prefix ("sbx_at_" for access tokens...).
std::string newToken(std::string_view prefix);

// Eight upper-case consonants, easy to read aloud and to type.
std::string newUserCode();

// The cursor that continues a list after the entry with this row id, and back.
std::string encodeCursor(int64_t after);
std::optional<int64_t> decodeCursor(std::string_view cursor);

}  // namespace plovrin::sandbox
