/*
 * Prints a list as it arrives, in the form fixed at construction. Each add turns its item into
 * JSON text, an id line or a table row, and held text leaves through write, which flushes, so a
 * failed write comes back from the call that caused it. The owner calls add for each item,
 * pageDone between pages and finish once at the end, which closes the document, runs the jq filter
 * or lays out the remaining rows.
 */
#include "frame/output_stream.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <ostream>

#include "frame/output.h"
#include "support/unicode.h"
#include "ui/table.h"
#include "ui/visible_text.h"

namespace plovrin {

namespace {

constexpr std::size_t kCellPadding = 2;  // as ui::Table pads its columns

}  // namespace

ListPrinter::ListPrinter(Output& out, ListOutput output) : out_(out), output_(std::move(output)) {
  if (out_.asJSON) {
    // The form is settled here, so the flags must be parsed and the --jq expression compiled
    // before a printer is made.
    form_ = out_.jqFilter ? Form::jq : Form::json;
  } else {
    form_ = out_.quiet ? Form::ids : Form::table;
  }
  if (form_ == Form::jq) gathered_ = JSON::array();
}

Status ListPrinter::add(const std::function<JSON()>& json, std::string_view id,
                        const std::function<std::vector<std::string>()>& row) {
  ++count_;
  switch (form_) {
    case Form::jq:
      gathered_.push_back(json());
      return ok();
    case Form::json:
      if (count_ == 1) {
        openJSON();
      } else {
        // The separator goes before an item, since only the next add shows that the last one was
        // not final. Inside a container the depth is 2, so the indent is four spaces, as openJSON
        // writes before the first item.
        pending_ += ",\n";
        pending_.append(static_cast<std::size_t>(itemDepth()) * 2, ' ');
      }
      appendJSONForm(pending_, json(), itemDepth());
      return pending_.size() >= kOutputPiece ? write(true) : ok();
    case Form::ids:
      pending_ += id;
      pending_ += '\n';
      return pending_.size() >= kOutputPiece ? write(false) : ok();
    case Form::table:
      rows_.push_back(row());
      return rows_.size() == kTableWindow ? writeWindow() : ok();
  }
  return ok();
}

// The JSON form up to the first item: "[" and the first indent, or the container's members but its
// last, then the last one's name and "[".
void ListPrinter::openJSON() {
  if (!output_.container) {
    pending_ += "[\n  ";
    return;
  }
  const auto& members = output_.container->get_ref<const JSON::object_t&>();
  pending_ += "{\n";
  // The last member is left out because the items take the place of its value; the container must
  // be an object with at least one member. {"total": 3, "items": []} opens as "{", "total": 3,
  // then "items": [.
  for (auto member = members.begin(); member + 1 < members.end(); ++member) {
    pending_ += "  ";
    appendJSONText(pending_, member->first);
    pending_ += ": ";
    appendJSONForm(pending_, member->second, 1);
    pending_ += ",\n";
  }
  pending_ += "  ";
  appendJSONText(pending_, members.back().first);
  pending_ += ": [\n    ";
}

Status ListPrinter::pageDone() {
  if ((form_ == Form::json || form_ == Form::ids) && !pending_.empty()) return write(form_ == Form::json);
  return ok();
}

Status ListPrinter::finish(int current, int last, int total) {
  switch (form_) {
    case Form::jq:
      if (output_.container) {
        JSON whole = *output_.container;
        whole.get_ref<JSON::object_t&>().back().second = std::move(gathered_);
        return out_.writeJSON(whole);
      }
      return out_.writeJSON(gathered_);
    case Form::json:
      if (count_ == 0) {
        pending_ += jsonForm(output_.container ? *output_.container : JSON::array());
      } else {
        pending_ += '\n';
        pending_.append(static_cast<std::size_t>(itemDepth() - 1) * 2, ' ');
        pending_ += output_.container ? "]\n}\n" : "]\n";
      }
      return write(true);
    case Form::ids:
      return write(false);
    case Form::table:
      // Tests count_, not rows_: after exactly 1000 rows the window was already written and rows_
      // is empty, yet the list is not.
      if (count_ == 0) {
        if (!output_.above.empty()) {
          out_.Out << output_.above;
          PLOVRIN_CHECK(out_.flushOut());
        }
        out_.Err << "Nothing here.\n";
        return ok();
      }
      if (!rows_.empty()) PLOVRIN_CHECK(writeWindow());
      out_.printPageHint(current, last, total);
      return ok();
  }
  return ok();
}

Status ListPrinter::write(bool exact) {
  if (pending_.empty()) return ok();
  {
    std::optional<ui::ExactOutput> exactly;
    if (exact) exactly.emplace(out_.Out);
    out_.Out.write(pending_.data(), static_cast<std::streamsize>(pending_.size()));
  }
  pending_.clear();
  return out_.flushOut();
}

Status ListPrinter::writeWindow() {
  // Widths over the window, and over every window before it.
  const auto widen = [this](const std::vector<std::string>& cells) {
    // The last column has no width, as nothing follows it to be aligned.
    if (cells.empty()) return;
    if (widths_.size() < cells.size() - 1) widths_.resize(cells.size() - 1, 0);
    for (std::size_t j = 0; j + 1 < cells.size(); ++j) {
      widths_[j] = std::max(widths_[j], charCount(cells[j]) + kCellPadding);
    }
  };
  if (!tableStarted_) {
    // The first window is laid out as Output::table lays out a whole table.
    tableStarted_ = true;
    widen(output_.header);
    for (const auto& row : rows_) widen(row);
    // Widths are gathered above although TableText does its own layout: later windows start from
    // them.
    pending_ = output_.above + ui::TableText(output_.header, rows_);
  } else {
    // All rows are measured before any is written, so widths_[j] is at least the cell's length
    // plus 2 and the unsigned subtraction below cannot wrap.
    for (const auto& row : rows_) widen(row);
    for (const auto& row : rows_) {
      for (std::size_t j = 0; j < row.size(); ++j) {
        pending_ += row[j];
        if (j + 1 < row.size()) pending_.append(widths_[j] - charCount(row[j]), ' ');
      }
      pending_ += '\n';
    }
  }
  rows_.clear();
  return write(false);
}

}  // namespace plovrin
