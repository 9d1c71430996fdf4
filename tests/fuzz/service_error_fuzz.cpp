// Error replies: the first two bytes give the status (400 to 599, and now and then any other
// number), the rest is the body. Whatever the body, the error has a message, carries the status,
// and its text lists each field message the body gave.
#include <string>

#include "api/service_error.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace plovrin;
  if (size < 2) return 0;
  const int number = data[0] << 8 | data[1];
  const int status = number < 0x8000 ? 400 + number % 200 : number - 0xC000;
  const Error error = api::newError(status, fuzz::textOf(data + 2, size - 2));

  const auto* reply = errorAs<api::ServiceError>(error);
  FUZZ_CHECK(reply != nullptr);
  FUZZ_CHECK(reply->Status == status);
  FUZZ_CHECK(api::serviceErrorWithStatus(error, status) == reply);
  FUZZ_CHECK(!reply->Message.empty());
  FUZZ_CHECK(error.message() == reply->text());
  for (const auto& [field, messages] : reply->Fields) {
    for (const auto& message : messages) {
      FUZZ_CHECK(error.message().find(field + ": " + message) != std::string::npos);
    }
  }
  return 0;
}
