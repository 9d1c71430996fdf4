// `plovrin update` through the entry point, against a fake service that publishes the release
// list and serves the archives: what is said, and that the executable stays byte for byte as it
// was whenever the update does not go through.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "build_info.h"
#include "fake_service/fake_service.h"
#include "frame/app.h"
#include "support/archive_testing.h"
#include "support/command_test.h"
#include "support/locked_folder.h"
#include "support/program_testing.h"
#include "support/runner.h"
#include "update/checksum.h"

namespace plovrin {
namespace {

using update::testing::kElfProgram;
using update::testing::makeArchive;

// The platform part comes from this build, so the release entry fits the program under test.
const std::string kArchiveName = std::string("plovrin-0.7.1-") + build::kPlatform + ".tar.gz";

// Reads in binary mode, so that comparisons are byte for byte. A file that cannot be opened reads
// as an empty text, which still differs from either program.
std::string fileContent(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Puts an old program into the test's folder and runs the command against it: publish() sets what
// the service offers, update() runs the command, and runner() takes the place of starting the
// downloaded program. Routes and answer have to be set before update(); asked and askedProgram
// then hold what the last start was given.
struct Update : CommandTest {
  std::string executable = folder.path("plovrin");
  std::string newProgram = kElfProgram + "0.7.1";

  // Stands in for starting the new program with --version: what it answers, and what it was asked.
  std::function<Result<platform::ProgramRun>()> answer = [] {
    return Result<platform::ProgramRun>(platform::ProgramRun{0, "plovrin 0.7.1\n"});
  };
  std::vector<std::string> asked;
  std::string askedProgram;
  // Looks up answer when the program is started, not when the runner is made, so a test may set
  // another answer before each update(). The lambda holds this fixture by pointer and must not
  // outlive it.
  platform::ProgramRunner runner() {
    return [this](const Context&, const std::string& path, const std::vector<std::string>& arguments,
                  std::chrono::milliseconds, std::size_t) {
      askedProgram = fileContent(path);
      asked = arguments;
      EXPECT_EQ(fileContent(executable), "the 0.7.0 program") << "asked before the swap";
      return answer();
    };
  }

  void SetUp() override {
    std::ofstream(executable, std::ios::binary) << "the 0.7.0 program";
    std::filesystem::permissions(executable, std::filesystem::perms::owner_all);
  }

  // The release list names 0.7.1 with one archive, served at /files/<name>.
  void publish(const std::string& archive, std::string checksum = "", std::string version = "0.7.1",
               std::string platform = build::kPlatform) {
    // An empty checksum stands for the true one of these bytes, so broken archives get past the
    // checksum and are judged by their content. A test of the checksum itself passes its own.
    if (checksum.empty()) checksum = *update::sha256Hex(archive);
    // The inner braces count: a list of name and value pairs becomes an object, and the one more
    // pair around the file makes "files" an array holding one object.
    nlohmann::ordered_json list = {{"version", version},
                                   {"publishedAt", "2026-12-01T10:00:00Z"},
                                   {"notes", nullptr},
                                   {"files",
                                    {{{"platform", platform},
                                      {"name", kArchiveName},
                                      {"size", archive.size()},
                                      {"sha256", checksum},
                                      {"url", service.url() + "/files/" + kArchiveName}}}}};
    service.on("GET", "/v1/downloads/cli", FakeService::json(200, list.dump()));
    service.on("GET", "/files/" + kArchiveName, FakeReply{200, archive, "application/gzip"}, "the archive");
  }

  RunResult update(std::vector<std::string> args, std::string version = "0.7.0") {
    args.insert(args.begin(), "update");
    RunOptions options;
    options.setup = [this, version](App& app) {
      app.Version = version;
      app.ExecutablePath = [this]() -> Result<std::string> { return executable; };
      app.RunProgram = runner();
    };
    return run(args, options);
  }

  // Looks beside the program as well: a finished update leaves the former program as .old, so that
  // file, or a forgotten .new, would show an update that got partway.
  void expectUnchanged() {
    EXPECT_EQ(fileContent(executable), "the 0.7.0 program");
    EXPECT_FALSE(std::filesystem::exists(executable + ".old"));
    EXPECT_FALSE(std::filesystem::exists(executable + ".new"));
  }
};

TEST_F(Update, InstallsTheNewerReleaseAndKeepsTheOldBeside) {
  publish(makeArchive({{"plovrin", newProgram}}, false));
  auto result = update({});
  ASSERT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(result.out, "Updated plovrin from 0.7.0 to 0.7.1.\n");
  EXPECT_EQ(result.err, "Downloading " + kArchiveName + "\n") << "no progress when stderr is not a terminal";
  EXPECT_EQ(fileContent(executable), newProgram);
  EXPECT_EQ(fileContent(executable + ".old"), "the 0.7.0 program");
  EXPECT_FALSE(service.last().hasHeader("Authorization")) << "the download carries no token";
  EXPECT_EQ(askedProgram, newProgram) << "the new program says its version before it is put in place";
  EXPECT_EQ(asked, std::vector<std::string>{"--version"});
}

// Sets up the run by hand because update() makes its own RunOptions and offers no way to say that
// stderr is a terminal.
TEST_F(Update, ShowsProgressOnATerminal) {
  publish(makeArchive({{"plovrin", newProgram}}, false));
  RunOptions options;
  options.stderrIsTerminal = true;
  options.setup = [this](App& app) {
    app.Version = "0.7.0";
    app.ExecutablePath = [this]() -> Result<std::string> { return executable; };
    app.RunProgram = runner();
  };
  auto result = run({"update"}, options);
  ASSERT_EQ(result.code, 0) << result.err;
  EXPECT_NE(result.err.find(" of "), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("MiB/s)"), std::string::npos) << result.err;
  // The carriage return goes back to the start of the line, and the escape sequence clears what a
  // longer progress text left behind it. The sample is so small that its size rounds to 0.0.
  EXPECT_NE(result.err.find("\rUnpacked 0.0 MiB\x1b[K\n"), std::string::npos) << result.err;
  EXPECT_TRUE(result.err.ends_with("\n"));
}

TEST_F(Update, ANewProgramThatDoesNotAnswerAsTheReleaseIsRefused) {
  publish(makeArchive({{"plovrin", newProgram}}, false));
  using Answer = Result<platform::ProgramRun>;
  // The first two could not be run to an end, the third ended with an error code, and the rest
  // ended well but said something else. In the fifth the right version stands on the second line
  // and does not count: only the first line is judged, and its escape and bell characters come out
  // as question marks, giving ?]0;owned?hello.
  const struct {
    Answer answer;
    std::string message;
  } cases[] = {
      {Answer(Error("run plovrin.new: Exec format error")),
       "the new plovrin does not run here: run plovrin.new: Exec format error"},
      {Answer(Error("plovrin.new did not finish within 20 s")),
       "the new plovrin does not run here: plovrin.new did not finish within 20 s"},
      {Answer(platform::ProgramRun{127, "error while loading shared libraries"}),
       "the new plovrin does not run here: it ended with exit code 127"},
      {Answer(platform::ProgramRun{0, "plovrin 0.7.0\n"}),
       "the new program does not say it is plovrin 0.7.1 (it says \"plovrin 0.7.0\")"},
      {Answer(platform::ProgramRun{0, "\x1b]0;owned\x07hello\r\nplovrin 0.7.1\n"}),
       "the new program does not say it is plovrin 0.7.1 (it says \"?]0;owned?hello\")"},
      {Answer(platform::ProgramRun{0, ""}),
       "the new program does not say it is plovrin 0.7.1 (it says \"\")"},
  };
  for (const auto& c : cases) {
    answer = [&c] { return c.answer; };
    auto result = update({});
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(result.err,
              "Downloading " + kArchiveName + "\nError: " + c.message + "; nothing was changed\n");
    expectUnchanged();
  }
}

TEST_F(Update, CheckSaysWhatThereIsAndChangesNothing) {
  // The archive is published but must not be fetched, so the fixture may not insist on each route
  // being used.
  checkRoutesUsed = false;
  publish(makeArchive({{"plovrin", newProgram}}, false));
  // Versions compare number by number: 0.10.0 is newer than 0.7.1 because 10 is more than 7,
  // though as text it would sort before it. A "dev" build counts as behind the release here. The
  // two cases without --check have nothing newer to install and stop before the download as well.
  const struct {
    std::vector<std::string> args;
    std::string version;
    std::string out;
  } cases[] = {
      {{"--check"}, "0.7.0", "plovrin 0.7.1 is out (you have 0.7.0). Run `plovrin update` to get it.\n"},
      {{"--check"}, "dev", "plovrin 0.7.1 is out (you have dev). Run `plovrin update` to get it.\n"},
      {{}, "0.7.1", "plovrin 0.7.1 is the latest release.\n"},
      {{}, "0.10.0", "plovrin 0.10.0 is the latest release.\n"},
      {{"--check", "--json"},
       "0.7.0",
       "{\n  \"current\": \"0.7.0\",\n  \"latest\": \"0.7.1\",\n  \"updateAvailable\": true,\n  \"updated\": "
       "false\n}\n"},
  };
  for (const auto& c : cases) {
    auto result = update(c.args, c.version);
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.out, c.out);
  }
  EXPECT_EQ(service.count("GET", "/files/" + kArchiveName), 0u);
  expectUnchanged();
}

TEST_F(Update, LatestVersionsThatAreNoVersionsAreNeverNewer) {
  // Read loosely, both would be newer than 0.7.0 and would start a download; without the plain
  // three-number form they count as nothing newer.
  for (std::string latest : {"1.0", "v1.0.0"}) {
    publish("unused", "", latest);
    auto result = update({});
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.out, "plovrin 0.7.0 is the latest release.\n");
  }
  expectUnchanged();
  checkRoutesUsed = false;
}

TEST_F(Update, FailuresLeaveTheProgramAsItWas) {
  const std::string good = makeArchive({{"plovrin", newProgram}}, false);
  // The right digest with its letters in upper case: the checksum is compared as exact text, so
  // this is refused although it names the same bytes.
  std::string upper = *update::sha256Hex(good);
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const struct {
    // An entry counts only under the exact name plovrin, so /plovrin and ../plovrin are passed
    // over, and a second plovrin is refused rather than one being picked. The \x7f is kept in a
    // literal apart from ELF because E is a hex digit and would be read as part of the escape.
    std::string archive;
    std::string checksum;
    // Empty where the reason comes from opening the archive and its wording is left open; the test
    // then looks only for the prefix that names the archive.
    std::string message;
  } cases[] = {
      {good, upper, kArchiveName + " does not match its published checksum; nothing was changed"},
      {good.substr(0, good.size() / 2), "", ""},  // a truncated download fails to unpack
      {makeArchive({{"README.md", "x"}}, false), "", kArchiveName + " holds no plovrin binary"},
      {makeArchive({{"/plovrin", newProgram}, {"../plovrin", newProgram}}, false), "",
       kArchiveName + " holds no plovrin binary"},
      {makeArchive({{"plovrin", executable, true}}, false), "",
       kArchiveName + " holds a plovrin that is not a program for this platform"},
      {makeArchive({{"plovrin", "#!/bin/sh\n"}}, false), "",
       kArchiveName + " holds a plovrin that is not a program for this platform"},
      // The right magic bytes, and nothing that would run here after them.
      {makeArchive({{"plovrin", std::string("\x7f") + "ELF junk after the magic bytes"}}, false), "",
       kArchiveName + " holds a plovrin that is not a program for this platform"},
      {makeArchive({{"plovrin", update::testing::Elf{.machine = 183}.bytes()}}, false), "",
       kArchiveName + " holds a plovrin that is not a program for this platform"},
      {makeArchive({{"plovrin",
                     "\x7f"
                     "ELF"},
                    {"plovrin", newProgram}},
                   false),
       "", kArchiveName + " holds more than one plovrin"},
      // A ZIP of a Windows program, listed for this platform.
      {makeArchive({{"plovrin.exe", update::testing::kPeProgram}}, true), "", ""},
  };
  for (const auto& c : cases) {
    publish(c.archive, c.checksum);
    auto result = update({});
    EXPECT_EQ(result.code, 1) << c.message;
    if (!c.message.empty()) {
      EXPECT_EQ(result.err, "Downloading " + kArchiveName + "\nError: " + c.message + "\n");
    } else {
      EXPECT_NE(result.err.find("Error: open " + kArchiveName + ": "), std::string::npos) << result.err;
    }
    expectUnchanged();
  }
}

TEST_F(Update, WhatIsPublishedDecidesWhetherThereIsAnythingToDo) {
  checkRoutesUsed = false;
  publish(makeArchive({{"plovrin", newProgram}}, false), "", "0.7.1", "plan9-mips");
  auto noBuild = update({});
  EXPECT_EQ(noBuild.code, 1);
  EXPECT_EQ(noBuild.err, std::string("Error: release 0.7.1 has no build for ") + build::kPlatform + "\n");

  // The list still offers no build for this platform, yet the error speaks of the source build:
  // that check comes first. With --check a "dev" program is told about the release instead.
  auto fromSource = update({}, "dev");
  EXPECT_EQ(fromSource.code, 1);
  EXPECT_EQ(fromSource.err, std::string("Error: this is a build from the source; install a release from ") +
                                build::kDownloadPage + " instead\n");

  service.clearRoutes();
  // A 404 here means that nothing is published. Passed on as it stands, run() would report it as
  // an id that was not found.
  service.on("GET", "/v1/downloads/cli", FakeService::json(404, R"({"message": "Not here."})"));
  auto none = update({});
  EXPECT_EQ(none.code, 1);
  EXPECT_EQ(none.err, "Error: no plovrin release has been published yet\n");

  service.on("GET", "/v1/downloads/cli", FakeService::json(500, R"({"message": "Down for repairs."})"));
  auto broken = update({"--check"});
  EXPECT_EQ(broken.code, 1);
  EXPECT_EQ(broken.err, "Error: look up the latest release: Down for repairs.\n");

  publish("x");
  // publish() has just set this route to serve the archive, and the later answer has to win. The
  // body has no message, so the error falls back on the status.
  service.on("GET", "/files/" + kArchiveName, FakeService::json(403, "{}"));
  auto refused = update({});
  EXPECT_EQ(refused.code, 1);
  EXPECT_EQ(refused.err, "Downloading " + kArchiveName +
                             "\nError: download the release: the server answered 403 Forbidden\n");
  expectUnchanged();
}

TEST_F(Update, AFolderThatMayNotBeWrittenIsSaidSo) {
  publish(makeArchive({{"plovrin", newProgram}}, false));
  // Locked only after SetUp has written the program. Replacing a file changes its folder's
  // entries, so a folder closed to writing stops the update even though the program file itself is
  // writable.
  LockedFolder locked(folder.path());
  if (!locked.locked()) GTEST_SKIP() << "this file system cannot lock a folder";
  auto result = update({});
  EXPECT_EQ(result.code, 1);
  EXPECT_EQ(result.err, "Downloading " + kArchiveName + "\nError: no permission to replace " + executable +
                            "; run the update as the user who installed it\n");
  EXPECT_EQ(fileContent(executable), "the 0.7.0 program");
}

}  // namespace
}  // namespace plovrin
