// `plovrin update`: the latest published release for this platform, downloaded, checked against
// its published SHA-256 and put in place of the running executable; with --check only the
// comparison. Signing in is not needed.
#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "api/transport.h"
#include "build_info.h"
#include "cmd/commands.h"
#include "frame/app.h"
#include "ui/visible_text.h"
#include "update/archive.h"
#include "update/checksum.h"
#include "update/download.h"
#include "update/program_check.h"
#include "update/release.h"
#include "update/replace.h"
#include "update/version.h"

namespace plovrin {
namespace {

constexpr const char* kUpdateLongHelp =
    "Download the latest release for this machine, check it against its published checksum and\n"
    "put it in place of the running plovrin. Nothing changes when this is already the latest release.\n"
    "Signing in is not needed.\n"
    "\n"
    "With --check it only says whether a newer release exists; with --json the answer is\n"
    "{\"current\", \"latest\", \"updateAvailable\", \"updated\"}.";

// "12.3 MiB": sizes of a download as it goes.
std::string mebibytes(std::size_t bytes) {
  return fmt::format("{:.1f} MiB", static_cast<double>(bytes) / (1 << 20));
}

// One line of progress on stderr, redrawn in place on a terminal ("\r...\x1b[K").
class ProgressLine {
 public:
  explicit ProgressLine(std::ostream& err) : err_(err) {}

  // Draws `text()` unless the line was drawn less than a tenth of a second ago (plenty for people,
  // and cheap) and this is not the last state.
  template <class Text>
  void update(bool last, Text text) {
    auto now = std::chrono::steady_clock::now();
    if (drawn_ && now - shown_ < std::chrono::milliseconds(100) && !last) return;
    shown_ = now;
    ui::ExactOutput exact(err_);
    err_ << '\r' << text() << "\x1b[K" << std::flush;
    drawn_ = true;
  }

  // Ends the line, so what follows starts on a line of its own.
  void finish() {
    if (!drawn_) return;
    ui::ExactOutput exact(err_);
    err_ << '\n';
    drawn_ = false;
  }

 private:
  std::ostream& err_;
  std::chrono::steady_clock::time_point shown_{};
  bool drawn_ = false;
};

// "12.3 MiB of 40.0 MiB (5.1 MiB/s)" as a download goes.
std::string downloadState(std::size_t received, std::size_t total,
                          std::chrono::steady_clock::time_point since) {
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
  std::string rate = seconds > 0 ? mebibytes(static_cast<std::size_t>(received / seconds)) + "/s" : "";
  std::string line =
      total > 0 ? fmt::format("{} of {}", mebibytes(received), mebibytes(total)) : mebibytes(received);
  return fmt::format("{} ({})", line, rate);
}

// Downloads the release's archive for this platform, checks it and puts its executable in place of
// the running one.
Status install(App& app, const Context& ctx, const update::cliRelease& release) {
  const std::string platform = build::kPlatform;
  const update::releaseFile* file = nullptr;
  for (const auto& candidate : release.Files) {
    if (candidate.Platform == platform) {
      file = &candidate;
      break;
    }
  }
  if (file == nullptr) return errorf("release {} has no build for {}", release.Version, platform);
  app.Err << "Downloading " << file->Name << '\n';

  auto transport = app.newTransport();
  std::optional<ProgressLine> progress;
  if (app.ErrorIsTerminal && app.ErrorIsTerminal()) progress.emplace(app.Err);
  const auto started = std::chrono::steady_clock::now();
  auto bytes = update::downloadRelease(
      ctx, *transport, file->URL, [&progress, started](std::size_t got, std::size_t total) {
        if (progress) progress->update(got == total, [&] { return downloadState(got, total, started); });
      });
  if (progress) progress->finish();
  if (!bytes) return bytes.error();
  PLOVRIN_TRY(const std::string checksum, update::sha256Hex(*bytes));
  if (checksum != file->SHA256) {
    return errorf("{} does not match its published checksum; nothing was changed", file->Name);
  }
  auto program = update::unpack(
      file->Name, *bytes, platform, ctx, update::kMaxExecutableBytes, [&progress](std::size_t unpacked) {
        if (progress) {
          progress->update(false, [&] { return "Unpacked " + mebibytes(unpacked); });
        }
      });
  if (progress) progress->finish();
  if (!program) return program.error();
  if (!app.ExecutablePath) return Error("find the running plovrin: not known here");
  auto path = app.ExecutablePath();
  if (!path) return wrap("find the running plovrin: ", path.error());
  return update::replaceExecutableAt(*path, *program, [&](const std::string& fresh) -> Status {
    auto checked = update::checkProgramRuns(ctx, fresh, release.Version, app.RunProgram);
    if (!checked && !ctx.cancelled()) return errorf("{}; nothing was changed", checked.error().message());
    return checked;
  });
}

// Compares this build with the latest release; installs it unless only checking. (Not "update",
// which would clash with the namespace of the self-update library.)
Status updateToLatest(App& app, const Context& ctx, bool checkOnly) {
  PLOVRIN_TRY(auto release, update::latestRelease(*app.Client, ctx));
  const std::string current = app.Version;
  const bool available = update::newerVersion(release.Version, current);
  bool updated = false;
  if (available && !checkOnly) {
    if (current == "dev") {
      return errorf("this is a build from the source; install a release from {} instead",
                    build::kDownloadPage);
    }
    PLOVRIN_CHECK(install(app, ctx, release));
    updated = true;
  }
  nlohmann::ordered_json status = {{"current", current},
                                   {"latest", release.Version},
                                   {"updateAvailable", available},
                                   {"updated", updated}};
  PLOVRIN_TRY(bool printed, app.Output.printJSON(status));
  if (printed) return ok();
  if (updated) {
    app.Out << fmt::format("Updated plovrin from {} to {}.\n", current, release.Version);
  } else if (available) {
    app.Out << fmt::format("plovrin {} is out (you have {}). Run `plovrin update` to get it.\n",
                           release.Version, current);
  } else {
    app.Out << fmt::format("plovrin {} is the latest release.\n", current);
  }
  return ok();
}

}  // namespace

std::unique_ptr<cli::Command> newUpdateCommand(App& app) {
  auto command = subcommand("update", "Update plovrin to the latest release",
                            "  plovrin update\n"
                            "  plovrin update --check --json",
                            cli::noArgs());
  command->longHelp = kUpdateLongHelp;
  auto check = std::make_shared<bool>(false);
  command->flags().addBool("check", 0, check.get(), false, "only say whether a newer release exists");
  command->run = [&app, check](cli::Command& self, const cli::Args&) {
    return updateToLatest(app, self.context(), *check);
  };
  return command;
}

}  // namespace plovrin
