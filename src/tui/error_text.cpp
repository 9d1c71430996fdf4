/*
 * Turns an error into status-line text, testing for a 404 before it looks at the message.
 */
#include "tui/error_text.h"

#include "api/service_error.h"
#include "ui/visible_text.h"

namespace plovrin::tui {

std::string errorText(const Error& err) {
  if (api::serviceErrorWithStatus(err, 404))
    return "Not found: it may have been deleted, or you cannot see it.";
  std::string oneLine;
  for (char c : err.message()) {
    if (c == '\n') {
      oneLine += "; ";
    } else {
      oneLine += c;
    }
  }
  // Line breaks are replaced before this call, so none is left for it to treat as a control
  // character.
  return ui::visibleText(oneLine);
}

}  // namespace plovrin::tui
