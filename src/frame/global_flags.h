// The root's own flags, which every command's run reads: where the service is, which token to
// send, and whether the root's --version was asked. The output forms' flags (--json, -q, --jq)
// belong to the Output (frame/output.h).
#pragma once

#include <string>

namespace plovrin {

struct GlobalFlags {
  std::string host;           // --host
  std::string token;          // --token
  bool stateless = false;     // the token came from --token or PLOVRIN_TOKEN: nothing is kept
  std::string tokenSource;    // "--token" or "PLOVRIN_TOKEN"
  bool versionAsked = false;  // the root's --version
};

}  // namespace plovrin
