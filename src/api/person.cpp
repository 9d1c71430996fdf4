/*
 * Reads and prints a Person as JSON, empty members included.
 */
#include "api/person.h"

#include "support/record_codec.h"

namespace plovrin::api {

PLOVRIN_RECORD(Person, field("name", &Person::Name), field("username", &Person::Username))

}  // namespace plovrin::api
