// Running a program and reading its answer, with the system's command interpreter as the program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/child_process.h"
#include "support/temp_folder.h"

namespace plovrin::platform {
namespace {

using namespace std::chrono_literals;

// Falls back to the usual folder when SystemRoot is not set.
std::string commandInterpreter() {
  const char* root = std::getenv("SystemRoot");
  return std::string(root != nullptr ? root : "C:\\windows") + "\\system32\\cmd.exe";
}

TEST(ChildProcess, GivesTheExitCodeAndWhatWasPrintedOnEitherStream) {
  // cmd splits the text at each "&": two echoes, the second sent to stderr by 1>&2, then the exit
  // code.
  auto run = runProgram(Context::background(), commandInterpreter(),
                        {"/c", "echo plovrin 9.9.9& echo to-stderr 1>&2& exit 3"}, 20s, 4096);
  ASSERT_TRUE(run) << run.error().message();
  EXPECT_EQ(run->exitCode, 3);
  EXPECT_NE(run->output.find("plovrin 9.9.9"), std::string::npos) << run->output;
  EXPECT_NE(run->output.find("to-stderr"), std::string::npos) << run->output;

  // Only the first 4 bytes are kept; the line end is dropped with the rest.
  auto bounded = runProgram(Context::background(), commandInterpreter(), {"/c", "echo 0123456789"}, 20s, 4);
  ASSERT_TRUE(bounded) << bounded.error().message();
  EXPECT_EQ(bounded->output, "0123");
}

TEST(ChildProcess, RunsAProgramWhateverItsFileIsCalled) {
  // An update asks "plovrin.exe.new" for its version before it becomes plovrin.exe.
  TempFolder folder;
  // The name ends in ".new", so the start must not depend on the extension.
  const std::string copy = folder.path("interpreter.exe.new");
  std::filesystem::copy_file(commandInterpreter(), copy);
  auto run = runProgram(Context::background(), copy, {"/c", "echo plovrin 9.9.9"}, 20s, 4096);
  ASSERT_TRUE(run) << run.error().message();
  EXPECT_EQ(run->exitCode, 0);
  // rfind from position 0 matches only at the start: the output must begin with the version.
  EXPECT_EQ(run->output.rfind("plovrin 9.9.9", 0), 0u) << run->output;
}

TEST(ChildProcess, AProgramThatIsNotThereFails) {
  auto run = runProgram(Context::background(), "C:\\no\\such\\plovrin.exe", {"--version"}, 20s, 4096);
  ASSERT_FALSE(run);
  // Only the prefix is compared; what follows is the system's reason, whose words can vary with
  // its language.
  EXPECT_EQ(run.error().message().rfind("run C:\\no\\such\\plovrin.exe: ", 0), 0u) << run.error().message();
}

}  // namespace
}  // namespace plovrin::platform
