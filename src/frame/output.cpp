// The three output forms: emit for lists and views, done for changes, tables with their page
// hints, and save for bytes that go to a file or stdout.
#include "frame/output.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <nlohmann/json.hpp>
#include <ostream>

#include "frame/jq_filter.h"
#include "platform/platform.h"
#include "support/unicode.h"
#include "ui/table.h"

namespace plovrin {

Output::Output(std::ostream& out, std::ostream& err)
    : outText_(out.rdbuf()),
      errText_(err.rdbuf()),
      visibleOut_(&outText_),
      visibleErr_(&errText_),
      Out(visibleOut_),
      Err(visibleErr_) {}

void Output::quietFlag(cli::Command& command) {
  command.flags().addBool("quiet", 'q', &quiet, false,
                          "print only public ids, one per line, for piping into other commands");
}

Result<bool> Output::printJSON(const JSON& value) {
  if (!asJSON) return false;
  PLOVRIN_CHECK(writeJSON(value));
  return true;
}

void Output::printsOnlyJSON(const cli::Command& command) { onlyJSON_.push_back(&command); }

Status Output::prepareJq(const cli::Command& command) {
  if (jq.empty()) return ok();
  const bool json = asJSON || std::find(onlyJSON_.begin(), onlyJSON_.end(), &command) != onlyJSON_.end();
  if (!json) return usageErrorf("--jq filters the JSON output; add --json");
  PLOVRIN_TRY(jqFilter, compileJqFilter(jq, command.context(), jqLimits));
  return ok();
}

Status Output::writeJSON(const JSON& value, JSONOrder order) {
  if (jqFilter) {
    // All results first: a run-time error of the expression leaves stdout as it was.
    PLOVRIN_TRY(auto results, jqFilter->run(value));
    for (const auto& result : results) {
      if (result.is_string()) {
        // A text as `jq -r` prints it: it is no longer JSON, so it is cleaned like any other text.
        Out << result.get_ref<const std::string&>() << '\n';
      } else {
        ui::ExactOutput exact(Out);
        Out << jsonForm(result, order);
      }
    }
    return flushOut();
  }
  // The JSON form escapes controls itself; everything else in it is exactly as the service sent.
  ui::ExactOutput exact(Out);
  Out << jsonForm(value, order);
  return flushOut();
}

Status Output::emit(const JSON& value, const std::vector<std::string>& ids,
                    const std::function<Status()>& render) {
  if (asJSON) return writeJSON(value);
  if (quiet) {
    for (const auto& id : ids) Out << id << '\n';
    return flushOut();
  }
  return render();
}

Status Output::done(const changeReport& report) {
  if (asJSON) {
    // A map: members in ascending order of name.
    std::map<std::string, JSON> members;
    members["message"] = report.Outcome.Message.empty() ? report.fallback : report.Outcome.Message;
    if (!report.Outcome.TrashItem.empty()) members["trashItem"] = report.Outcome.TrashItem;
    if (!report.kind.empty()) members[report.kind] = report.value.value();
    JSON object = JSON::object();
    for (auto& [name, value] : members) object[name] = std::move(value);
    return writeJSON(object);
  }
  if (quiet) {
    for (const auto& id : report.ids) Out << id << '\n';
    return flushOut();
  }
  std::string sentence = report.text;
  if (sentence.empty()) sentence = std::string(trimSpace(report.Outcome.Message));
  if (sentence.empty()) sentence = report.fallback;
  if (!sentence.empty()) Out << sentence << '\n';
  if (report.after) PLOVRIN_CHECK(report.after());
  PLOVRIN_CHECK(flushOut());
  if (!report.Outcome.TrashItem.empty()) {
    Err << "It is in the trash. Undo: plovrin trash restore " << report.Outcome.TrashItem << '\n';
  }
  return ok();
}

Status Output::table(const std::vector<std::string>& header,
                     const std::vector<std::vector<std::string>>& rows, int current, int last, int total) {
  if (rows.empty()) {
    Err << "Nothing here.\n";
    return ok();
  }
  PLOVRIN_CHECK(ui::Table(Out, header, rows));
  printPageHint(current, last, total);
  return ok();
}

void Output::printPageHint(int current, int last, int total) {
  if (last < 2) return;
  Err << fmt::format("Page {} of {} ({} in all).", current, last, total);
  if (current < last) Err << fmt::format(" Next: --page {}", current + 1);
  Err << '\n';
}

void Output::printCursorHint(const std::string& next) {
  if (next.empty()) return;
  Err << "More: --cursor " << next << '\n';
}

Status Output::save(const std::string& path, std::string_view bytes) {
  return saveWith(path, [bytes](const platform::ByteWriter& write) { return write(bytes); });
}

Status Output::saveWith(const std::string& path, const platform::ByteProducer& produce) {
  if (path.empty() || path == "-") {
    // The bytes of a file, exactly: a picture is no text to clean. Each piece is flushed, so that
    // a full disk or a closed pipe ends the writing at once.
    PLOVRIN_CHECK(produce([this](std::string_view bytes) -> Status {
      ui::ExactOutput exact(Out);
      Out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      return flushOut();
    }));
    return flushOut();
  }
  // A device or a FIFO named by -o is written into, as a shell's > would; it is never replaced by a
  // file of the same name (as root, -o /dev/null would otherwise replace the system's).
  switch (platform::pathKind(path)) {
    case platform::PathKind::stream:
      PLOVRIN_CHECK(platform::writeIntoStreamWith(path, produce));
      Err << "Wrote to " << path << ".\n";
      return ok();
    case platform::PathKind::folder:
      return errorf("{} is a folder; give the name of a file to save to", path);
    case platform::PathKind::other:
      return errorf("{} is not a file, a device or a FIFO; nothing was saved", path);
    case platform::PathKind::missing:
    case platform::PathKind::regular:
      break;
  }
  PLOVRIN_CHECK(platform::replaceFileWith(path, 0644, 0, produce));
  Err << "Saved " << path << ".\n";
  return ok();
}

Status Output::flushOut() {
  Out.flush();
  if (Out) return ok();
  const int reason = outText_.failure();
  return Error(std::string("write stdout: ") +
               (reason != 0 ? std::strerror(reason) : "the output stream failed"));
}

}  // namespace plovrin
