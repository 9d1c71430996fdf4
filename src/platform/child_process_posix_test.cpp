// Running a program and reading its answer, with programs written as shell scripts for each case.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "platform/child_process.h"
#include "support/temp_folder.h"

namespace plovrin::platform {
namespace {

using namespace std::chrono_literals;

struct ChildProcess : ::testing::Test {
  TempFolder folder;

  // Makes an executable shell script and returns its full path; the "#!" line lets the system
  // start it directly.
  std::string script(const std::string& name, const std::string& body) {
    std::string path = folder.path(name);
    folder.write(name, "#!/bin/sh\n" + body);
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
  }
};

TEST_F(ChildProcess, GivesTheExitCodeAndWhatWasPrintedOnEitherStream) {
  // $# and $1 show that the argument with blanks and ";" arrived as one; read fails at once on the
  // empty stdin, so its echo does not run.
  auto path =
      script("answer", "echo \"$# [$1]\"; echo to-stderr >&2; read line && echo \"read $line\"; exit 3\n");
  auto run = runProgram(Context::background(), path, {"--version; rm -rf x"}, 5s, 4096);
  ASSERT_TRUE(run) << run.error().message();
  EXPECT_EQ(run->exitCode, 3);
  EXPECT_EQ(run->output, "1 [--version; rm -rf x]\nto-stderr\n") << "one argument, no shell, stdin empty";
}

TEST_F(ChildProcess, OutputBeyondTheBoundIsDropped) {
  // 2000 lines of 11 bytes each; the bound of 25 keeps two whole lines and 3 bytes of the third.
  auto path = script("chatty", "i=0; while [ $i -lt 2000 ]; do echo 0123456789; i=$((i+1)); done\n");
  auto run = runProgram(Context::background(), path, {}, 5s, 25);
  ASSERT_TRUE(run) << run.error().message();
  EXPECT_EQ(run->exitCode, 0) << "the rest was read, so the program was never stuck writing";
  EXPECT_EQ(run->output, "0123456789\n0123456789\n012");
}

TEST_F(ChildProcess, ASignalGivesItsExitCode) {
  // $$ is the shell's own process id, so the script ends itself with SIGTERM.
  auto run = runProgram(Context::background(), script("killed", "kill -TERM $$\n"), {}, 5s, 4096);
  ASSERT_TRUE(run) << run.error().message();
  EXPECT_EQ(run->exitCode, 128 + 15);
}

TEST_F(ChildProcess, WhatCannotRunOrRunsTooLongFails) {
  // Executable by its permissions, yet neither a valid program nor a script, so the start itself
  // fails.
  folder.write("junk",
               "\x7f"
               "ELF and nothing that runs");
  std::filesystem::permissions(folder.path("junk"), std::filesystem::perms::owner_all);
  auto junk = runProgram(Context::background(), folder.path("junk"), {}, 5s, 4096);
  ASSERT_FALSE(junk);
  EXPECT_EQ(junk.error().message(), "run " + folder.path("junk") + ": Exec format error");

  auto missing = runProgram(Context::background(), folder.path("missing"), {}, 5s, 4096);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "run " + folder.path("missing") + ": No such file or directory");

  // exec puts sleep in the shell's place, so the kill reaches sleep itself and leaves no process
  // behind.
  auto slow = script("slow", "exec sleep 30\n");
  auto started = std::chrono::steady_clock::now();
  auto late = runProgram(Context::background(), slow, {}, 300ms, 4096);
  ASSERT_FALSE(late);
  EXPECT_EQ(late.error().message(), slow + " did not finish within 0.3 s");
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
}

TEST_F(ChildProcess, ACancelledContextEndsTheRun) {
  Context ctx = Context::background();
  auto slow = script("slow", "exec sleep 30\n");
  // The thread's copy of ctx must share its state with the one runProgram watches, or the cancel
  // would go unseen.
  std::thread cancel([ctx] {
    std::this_thread::sleep_for(100ms);
    ctx.cancel();
  });
  auto started = std::chrono::steady_clock::now();
  auto run = runProgram(ctx, slow, {}, 20s, 4096);
  // Joined before the assertions: a failed ASSERT leaves the function, and destroying a joinable
  // thread ends the whole test program.
  cancel.join();
  ASSERT_FALSE(run);
  EXPECT_TRUE(errorAs<CancelledError>(run.error()));
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
}

}  // namespace
}  // namespace plovrin::platform
