#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <utility>

#include "tui/term/background.h"
#include "tui/term/system_terminal.h"

namespace plovrin::tui::term {

namespace {

constexpr std::string_view kEnterSequence = "\x1b[?1049h\x1b[?25l\x1b[?2004h";
// Paste off, cursor shown, main screen back: the reverse order of entering.
constexpr std::string_view kLeaveSequence = "\x1b[?2004l\x1b[?25h\x1b[?1049l";

constexpr std::array<int, 6> kEventSignals = {SIGWINCH, SIGINT, SIGTERM, SIGHUP, SIGTSTP, SIGCONT};
// Every other signal whose default action ends the process: a crash, or a signal nobody here
// handles (SIGQUIT, a timer, a limit). Each gives the terminal back, then ends the process as it
// would have. One the program ignores stays ignored.
constexpr std::array<int, 15> kCrashSignals = {SIGABRT, SIGSEGV, SIGBUS,  SIGFPE,    SIGILL,
                                               SIGQUIT, SIGTRAP, SIGSYS,  SIGUSR1,   SIGUSR2,
                                               SIGALRM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF};

// What the signal handlers reach. Set before the handlers are installed, cleared after they are
// removed; only async-signal-safe calls use them.
volatile int signalPipe = -1;
volatile int crashInput = -1;
volatile int crashOutput = -1;
termios crashTermios;
std::array<struct sigaction, kCrashSignals.size()> previousCrashActions;
std::atomic<bool> terminalTaken{false};

extern "C" void onEventSignal(int signal) {
  const int saved = errno;
  const auto byte = static_cast<unsigned char>(signal);
  if (signalPipe >= 0) [[maybe_unused]]
    auto written = ::write(signalPipe, &byte, 1);
  errno = saved;
}

extern "C" void onCrashSignal(int signal) {
  if (crashOutput >= 0) {
    [[maybe_unused]] auto written = ::write(crashOutput, kLeaveSequence.data(), kLeaveSequence.size());
    ::tcsetattr(crashInput, TCSANOW, &crashTermios);
  }
  for (std::size_t i = 0; i < kCrashSignals.size(); ++i) {
    if (kCrashSignals[i] != signal) continue;
    ::sigaction(signal, &previousCrashActions[i], nullptr);
    // With the default action back, the signal raised again (now pending, as it is blocked in
    // here) ends the process on return; another handler (a sanitizer's) gets the fault when it
    // happens again.
    if (previousCrashActions[i].sa_handler == SIG_DFL) ::raise(signal);
  }
}

Error systemError(std::string_view what, int err) { return errorf("{}: {}", what, std::strerror(err)); }

termios rawModeOf(termios mode) {
  mode.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  mode.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  mode.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  mode.c_cflag |= CS8;
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  return mode;
}

int millisecondsOf(std::optional<std::chrono::milliseconds> timeout) {
  if (!timeout) return -1;
  return static_cast<int>(std::clamp<long long>(timeout->count(), 0, 1 << 30));
}

class PosixTerminal final : public Terminal {
 public:
  PosixTerminal(int input, int output) : input_(input), output_(output) {}

  ~PosixTerminal() override {
    leave();
    closePipe();
  }

  Status enter() override {
    if (!entered_) {
      if (terminalTaken.exchange(true)) return Error("another full-screen program holds the terminal");
      if (::tcgetattr(input_, &original_) != 0) {
        terminalTaken = false;
        return systemError("read the terminal's mode", errno);
      }
      if (auto opened = openPipe(); !opened) {
        terminalTaken = false;
        return opened;
      }
      installHandlers();
      entered_ = true;
    }
    // Entering again (after SIGCONT) sets raw mode anew: the shell may have changed it meanwhile.
    const termios raw = rawModeOf(original_);
    if (::tcsetattr(input_, TCSANOW, &raw) != 0) return systemError("set the terminal's mode", errno);
    return write(kEnterSequence);
  }

  void leave() override {
    if (!entered_) return;
    [[maybe_unused]] auto written = write(kLeaveSequence);
    ::tcsetattr(input_, TCSANOW, &original_);
    removeHandlers();
    entered_ = false;
    terminalTaken = false;
  }

  TerminalSize size() override {
    winsize window{};
    if (::ioctl(output_, TIOCGWINSZ, &window) != 0 && ::ioctl(input_, TIOCGWINSZ, &window) != 0) return {};
    if (window.ws_col == 0 || window.ws_row == 0) return {};
    return {window.ws_col, window.ws_row};
  }

  Status write(std::string_view bytes) override {
    while (!bytes.empty()) {
      const ssize_t written = ::write(output_, bytes.data(), bytes.size());
      if (written > 0) {
        bytes.remove_prefix(static_cast<std::size_t>(written));
      } else if (written < 0 && errno == EAGAIN) {
        pollfd ready{output_, POLLOUT, 0};
        ::poll(&ready, 1, -1);
      } else if (written < 0 && errno != EINTR) {
        return systemError("write to the terminal", errno);
      }
    }
    return ok();
  }

  Result<TerminalEvent> wait(std::optional<std::chrono::milliseconds> timeout) override {
    for (;;) {
      if (auto event = nextEvent()) return std::move(*event);
      std::array<pollfd, 2> fds = {pollfd{input_, POLLIN, 0}, pollfd{pipeRead_, POLLIN, 0}};
      const int ready = ::poll(fds.data(), fds.size(), millisecondsOf(timeout));
      if (ready < 0) {
        if (errno == EINTR) continue;  // the signal's byte is in the pipe
        return systemError("wait for the terminal", errno);
      }
      if (ready == 0) return TerminalEvent{.kind = TerminalEvent::timedOut};
      if (fds[1].revents & POLLIN) drainPipe();
      if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) readInput();
    }
  }

  void wake() override {
    const unsigned char byte = 0;
    if (pipeWrite_ >= 0) [[maybe_unused]]
      auto written = ::write(pipeWrite_, &byte, 1);
  }

  void suspend() override {
    leave();
    // Stops the whole process group, as the shell would have on ctrl+z; returns once continued.
    ::kill(0, SIGTSTP);
    [[maybe_unused]] auto entered = enter();
  }

  void endBySignal(int signal) override {
    leave();
    struct sigaction defaults {};
    defaults.sa_handler = SIG_DFL;
    sigemptyset(&defaults.sa_mask);
    ::sigaction(signal, &defaults, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
  }

  std::optional<RgbLevels> queryBackground(std::chrono::milliseconds timeout) override {
    termios before{};
    if (::tcgetattr(input_, &before) != 0) return std::nullopt;
    // Raw for the answer, so that it is neither echoed nor held back until a line break.
    const termios raw = rawModeOf(before);
    if (!entered_ && ::tcsetattr(input_, TCSANOW, &raw) != 0) return std::nullopt;
    std::string read;
    TerminalReplies replies;
    if (write(kBackgroundQuestion)) {
      const auto deadline = std::chrono::steady_clock::now() + timeout;
      for (;;) {
        replies = scanReplies(read);
        if (replies.attributesSeen) break;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd ready{input_, POLLIN, 0};
        const int got = ::poll(&ready, 1, millisecondsOf(left));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        char buffer[512];
        const ssize_t count = ::read(input_, buffer, sizeof buffer);
        if (count <= 0) break;
        read.append(buffer, static_cast<std::size_t>(count));
      }
    }
    if (!entered_) ::tcsetattr(input_, TCSANOW, &before);
    typedAhead_ += replies.rest;
    return replies.background;
  }

 private:
  Status openPipe() {
    if (pipeRead_ >= 0) return ok();
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return systemError("make a pipe", errno);
    pipeRead_ = ends[0];
    pipeWrite_ = ends[1];
    return ok();
  }

  void closePipe() {
    if (pipeRead_ < 0) return;
    ::close(pipeRead_);
    ::close(pipeWrite_);
    pipeRead_ = pipeWrite_ = -1;
  }

  void installHandlers() {
    signalPipe = pipeWrite_;
    crashInput = input_;
    crashTermios = original_;
    crashOutput = output_;
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    action.sa_handler = onEventSignal;
    for (std::size_t i = 0; i < kEventSignals.size(); ++i)
      ::sigaction(kEventSignals[i], &action, &previous_[i]);
    action.sa_handler = onCrashSignal;
    for (std::size_t i = 0; i < kCrashSignals.size(); ++i) {
      ::sigaction(kCrashSignals[i], &action, &previousCrashActions[i]);
      if (previousCrashActions[i].sa_handler == SIG_IGN)
        ::sigaction(kCrashSignals[i], &previousCrashActions[i], nullptr);
    }
    // The program may have blocked some of them for a watcher thread of its own (SIGINT, for
    // cancelling a request): while the terminal is ours they come here, so that it is restored.
    sigset_t events;
    sigemptyset(&events);
    for (const int signal : kEventSignals) sigaddset(&events, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &events, &previousMask_);
  }

  void removeHandlers() {
    ::pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
    for (std::size_t i = 0; i < kEventSignals.size(); ++i)
      ::sigaction(kEventSignals[i], &previous_[i], nullptr);
    for (std::size_t i = 0; i < kCrashSignals.size(); ++i)
      ::sigaction(kCrashSignals[i], &previousCrashActions[i], nullptr);
    crashOutput = -1;
    signalPipe = -1;
  }

  void drainPipe() {
    unsigned char bytes[64];
    ssize_t count;
    while ((count = ::read(pipeRead_, bytes, sizeof bytes)) > 0) {
      for (ssize_t i = 0; i < count; ++i) {
        switch (bytes[i]) {
          case 0:
            woken_ = true;
            break;
          case SIGWINCH:
            resized_ = true;
            break;
          case SIGTSTP:
            suspend_ = true;
            break;
          case SIGCONT:
            resumed_ = true;
            break;
          default:
            terminateSignal_ = bytes[i];
        }
      }
    }
  }

  void readInput() {
    char buffer[4096];
    const ssize_t count = ::read(input_, buffer, sizeof buffer);
    if (count > 0) {
      typedAhead_.append(buffer, static_cast<std::size_t>(count));
    } else if (count == 0 || (errno != EAGAIN && errno != EINTR)) {
      closed_ = true;  // end of input, or EIO once the terminal has hung up
    }
  }

  // The most pressing thing that happened, if anything did.
  std::optional<TerminalEvent> nextEvent() {
    const auto take = [](bool& flag) { return std::exchange(flag, false); };
    if (terminateSignal_ != 0)
      return TerminalEvent{.kind = TerminalEvent::terminate, .signal = std::exchange(terminateSignal_, 0)};
    if (take(suspend_)) return TerminalEvent{.kind = TerminalEvent::suspend};
    if (take(resumed_)) return TerminalEvent{.kind = TerminalEvent::resumed};
    if (take(resized_)) return TerminalEvent{.kind = TerminalEvent::resized};
    if (!typedAhead_.empty())
      return TerminalEvent{.kind = TerminalEvent::input, .bytes = std::exchange(typedAhead_, {})};
    if (take(closed_)) return TerminalEvent{.kind = TerminalEvent::closed};
    if (take(woken_)) return TerminalEvent{.kind = TerminalEvent::woken};
    return std::nullopt;
  }

  int input_;
  int output_;
  int pipeRead_ = -1;
  int pipeWrite_ = -1;
  termios original_{};
  bool entered_ = false;
  std::array<struct sigaction, kEventSignals.size()> previous_{};
  sigset_t previousMask_{};
  std::string typedAhead_;
  bool woken_ = false, resized_ = false, suspend_ = false, resumed_ = false, closed_ = false;
  int terminateSignal_ = 0;
};

}  // namespace

std::unique_ptr<Terminal> openSystemTerminal() {
  return std::make_unique<PosixTerminal>(STDIN_FILENO, STDOUT_FILENO);
}

}  // namespace plovrin::tui::term
