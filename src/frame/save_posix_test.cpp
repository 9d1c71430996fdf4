// Files saved with -o where the name is already something other than a regular file: a FIFO or a
// device is written into, as a shell's > would, and never replaced; a socket or a folder is refused.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <future>
#include <string>

#include "fake_service/fake_service.h"
#include "support/command_test.h"
#include "support/runner.h"

namespace plovrin {
namespace {

struct SaveOnto : CommandTest {
  SaveOnto() { service.on("GET", "/v1/stories/ratings/r1", FakeReply{200, picture, "image/png"}); }
  RunResult saveTo(const std::string& path) { return run({"stories", "rating", "r1", "-o", path}); }
  static bool is(const std::string& path, mode_t type) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && (info.st_mode & S_IFMT) == type;
  }
  const std::string picture = std::string("\x89PNG\r\n\x1a\n", 8) + "story";
};

TEST_F(SaveOnto, AFifoIsWrittenIntoAndStaysAFifo) {
  const std::string fifo = folder.path("story.fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The reading end, as a viewer reading the pipe would be.
  auto read = std::async(std::launch::async, [&fifo] {
    std::string got;
    const int fd = ::open(fifo.c_str(), O_RDONLY);
    char buffer[256];
    for (ssize_t n; fd >= 0 && (n = ::read(fd, buffer, sizeof buffer)) > 0;) got.append(buffer, n);
    if (fd >= 0) ::close(fd);
    return got;
  });
  auto result = saveTo(fifo);
  EXPECT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(result.err, "Wrote to " + fifo + ".\n");
  EXPECT_EQ(read.get(), picture);
  EXPECT_TRUE(is(fifo, S_IFIFO)) << "replaced by a file";
}

TEST_F(SaveOnto, ASocketOrAFolderIsRefusedAndLeftAsItWas) {
  const std::string socketPath = folder.path("s");
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << socketPath;
  auto onSocket = saveTo(socketPath);
  EXPECT_EQ(onSocket.code, 1);
  EXPECT_EQ(onSocket.err, "Error: " + socketPath + " is not a file, a device or a FIFO; nothing was saved\n");
  EXPECT_TRUE(is(socketPath, S_IFSOCK));
  ::close(listener);

  const std::string inside = folder.path("pictures");
  ASSERT_EQ(::mkdir(inside.c_str(), 0700), 0);
  auto onFolder = saveTo(inside);
  EXPECT_EQ(onFolder.code, 1);
  EXPECT_EQ(onFolder.err, "Error: " + inside + " is a folder; give the name of a file to save to\n");
  EXPECT_TRUE(is(inside, S_IFDIR));
}

}  // namespace
}  // namespace plovrin
