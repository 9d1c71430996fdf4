// Printing a list while it arrives, item by item, in the output forms of Output::emit, so that a long
// list is never held whole (api::eachItem and eachPage of frame/paging.h hand the items over):
//
//   --json  the JSON form, byte for byte what Output::emit writes for the whole list. The items are
//           written as they come; the closing "]" (and "}" of an object around the list) and the
//           final newline only once the list is whole. A list that breaks off (a reply cut short,
//           an item that does not fit, a failed page) leaves the document unclosed on stdout and
//           the run fails: no part of a document passes for the whole of it.
//   --jq    the expression needs the whole value: the items are gathered, as Output::emit has them,
//           and the filter runs at the end.
//   -q      the ids, one per line, as they come.
//   table   the rows in windows of kTableWindow. The columns are as wide as the widest cell of the
//           first window (its text is exactly Output::table's, so a list of up to kTableWindow rows
//           prints as it always did); each later window is laid out with the widest cell seen so
//           far, so a wider cell widens its column from its own window on, never cutting a cell.
//
// What is printed goes out in pieces of kOutputPiece bytes, at the end of each page and with each
// window, each flushed, so that a failed write ends the run at once. What the printer still holds
// when the run fails is not printed: a list that fails within its first piece or window prints
// nothing, as when lists were printed only once whole.
#pragma once

#include <cstddef>
#include <functional>
#include <nlohmann/json.hpp>  // the commands that print this way build JSON values anyway
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/json.h"
#include "support/result.h"

namespace plovrin {

class Output;

inline constexpr std::size_t kTableWindow = 1000;
inline constexpr std::size_t kOutputPiece = 64 * 1024;

// What a printed list looks like around its items.
struct ListOutput {
  std::vector<std::string> header;  // the table's columns
  std::string above;                // the table form: printed first (also before "Nothing here.")
  // The JSON form: an object whose last member holds the items (written with that member empty);
  // none: the items make up the document, an array.
  std::optional<JSON> container;
};

class ListPrinter {
 public:
  ListPrinter(Output& out, ListOutput output);

  // One item: its JSON, its id or its table row, whichever the run prints (only that one is made).
  Status add(const std::function<JSON()>& json, std::string_view id,
             const std::function<std::vector<std::string>()>& row);
  // A page of the list is done: the JSON form and the ids held so far are written.
  Status pageDone();
  // The list is whole: the rest of it, the JSON form closed, "Nothing here." on stderr for a table
  // without rows, and after the table the page hint of these numbers (Output::printPageHint).
  Status finish(int current = 0, int last = 0, int total = 0);

 private:
  enum class Form { json, jq, ids, table };
  int itemDepth() const { return output_.container ? 2 : 1; }
  void openJSON();
  Status write(bool exact);
  Status writeWindow();

  Output& out_;
  ListOutput output_;
  Form form_;
  std::size_t count_ = 0;
  std::string pending_;                         // text not yet written
  JSON gathered_;                               // --jq: the items
  std::vector<std::vector<std::string>> rows_;  // the table's window
  std::vector<std::size_t> widths_;             // the table's columns, padding included
  bool tableStarted_ = false;
};

}  // namespace plovrin
