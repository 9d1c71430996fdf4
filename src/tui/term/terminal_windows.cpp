// The Windows console as a Terminal (terminal_posix.cpp is the other side). With virtual-terminal
// input the console hands keys over as the same escape sequences a POSIX terminal sends, so the
// key decoder serves both; its input records arrive as UTF-16 and are passed on as UTF-8. A resize
// is a record of the input too. Ctrl+C is a key here as in raw mode: processed input is off.
// Windows has no job control, so ctrl+z suspends nothing.

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <string>
#include <utility>

#include "support/unicode.h"
#include "tui/term/background.h"
#include "tui/term/system_terminal.h"

namespace plovrin::tui::term {

namespace {

constexpr std::string_view enterSequence = "\x1b[?1049h\x1b[?25l\x1b[?2004h";
// Paste off, cursor shown, main screen back: the reverse order of entering.
constexpr std::string_view leaveSequence = "\x1b[?2004l\x1b[?25h\x1b[?1049l";

std::atomic<bool> terminalTaken{false};

// What a crash gives back before the process ends.
HANDLE crashOutput = INVALID_HANDLE_VALUE;
HANDLE crashInput = INVALID_HANDLE_VALUE;
DWORD crashInputMode = 0;
LPTOP_LEVEL_EXCEPTION_FILTER previousFilter = nullptr;

LONG WINAPI onCrash(EXCEPTION_POINTERS* exception) {
  if (crashOutput != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    WriteFile(crashOutput, leaveSequence.data(), static_cast<DWORD>(leaveSequence.size()), &written, nullptr);
    SetConsoleMode(crashInput, crashInputMode);
  }
  return previousFilter ? previousFilter(exception) : EXCEPTION_CONTINUE_SEARCH;
}

Error lastError(std::string_view what) { return errorf("{}: Windows error {}", what, GetLastError()); }

DWORD millisecondsOf(std::optional<std::chrono::milliseconds> timeout) {
  if (!timeout) return INFINITE;
  return static_cast<DWORD>(std::clamp<long long>(timeout->count(), 0, 1 << 30));
}

// Keys as typed, no echo, no line editing, ctrl+C as a key, escape sequences for special keys.
constexpr DWORD rawInputMode = ENABLE_VIRTUAL_TERMINAL_INPUT | ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS;

class WindowsTerminal final : public Terminal {
 public:
  WindowsTerminal()
      : input_(GetStdHandle(STD_INPUT_HANDLE)),
        output_(GetStdHandle(STD_OUTPUT_HANDLE)),
        wakeEvent_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}

  ~WindowsTerminal() override {
    leave();
    if (wakeEvent_) CloseHandle(wakeEvent_);
  }

  Status enter() override {
    if (entered_) return ok();
    if (!wakeEvent_) return lastError("make an event");
    if (terminalTaken.exchange(true)) return Error("another full-screen program holds the terminal");
    if (!GetConsoleMode(input_, &originalInput_) || !GetConsoleMode(output_, &originalOutput_)) {
      terminalTaken = false;
      return Error("standard input and output are not a console");
    }
    if (!SetConsoleMode(input_, rawInputMode)) {
      terminalTaken = false;
      return lastError("set the console's input mode");
    }
    SetConsoleMode(output_, originalOutput_ | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING |
                                DISABLE_NEWLINE_AUTO_RETURN);
    crashInput = input_;
    crashInputMode = originalInput_;
    crashOutput = output_;
    previousFilter = SetUnhandledExceptionFilter(onCrash);
    entered_ = true;
    return write(enterSequence);
  }

  void leave() override {
    if (!entered_) return;
    [[maybe_unused]] auto written = write(leaveSequence);
    SetConsoleMode(input_, originalInput_);
    SetConsoleMode(output_, originalOutput_);
    SetUnhandledExceptionFilter(previousFilter);
    crashOutput = INVALID_HANDLE_VALUE;
    entered_ = false;
    terminalTaken = false;
  }

  TerminalSize size() override {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(output_, &info)) return {};
    const int width = info.srWindow.Right - info.srWindow.Left + 1;
    const int height = info.srWindow.Bottom - info.srWindow.Top + 1;
    if (width <= 0 || height <= 0) return {};
    return {width, height};
  }

  Status write(std::string_view bytes) override {
    while (!bytes.empty()) {
      DWORD written = 0;
      const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1 << 20));
      if (!WriteFile(output_, bytes.data(), chunk, &written, nullptr))
        return lastError("write to the console");
      bytes.remove_prefix(written);
    }
    return ok();
  }

  Result<TerminalEvent> wait(std::optional<std::chrono::milliseconds> timeout) override {
    const auto deadline =
        timeout ? std::chrono::steady_clock::now() + *timeout : std::chrono::steady_clock::time_point::max();
    for (;;) {
      if (auto event = nextEvent()) return std::move(*event);
      std::optional<std::chrono::milliseconds> left;
      if (timeout) {
        left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                     std::chrono::steady_clock::now());
        if (left->count() < 0) left = std::chrono::milliseconds(0);
      }
      const HANDLE handles[] = {wakeEvent_, input_};
      const DWORD ready = WaitForMultipleObjects(2, handles, FALSE, millisecondsOf(left));
      if (ready == WAIT_TIMEOUT) return TerminalEvent{.kind = TerminalEvent::timedOut};
      if (ready == WAIT_OBJECT_0) {
        woken_ = true;
      } else if (ready == WAIT_OBJECT_0 + 1) {
        readInput();
      } else {
        return lastError("wait for the console");
      }
    }
  }

  void wake() override {
    if (wakeEvent_) SetEvent(wakeEvent_);
  }

  // No job control: the program goes on.
  void suspend() override {}

  void endBySignal(int signal) override {
    leave();
    std::_Exit(128 + signal);
  }

  std::optional<RgbLevels> queryBackground(std::chrono::milliseconds timeout) override {
    DWORD before = 0;
    if (!GetConsoleMode(input_, &before)) return std::nullopt;
    // Raw for the answer, so that it is neither echoed nor held back until a line break.
    if (!entered_ && !SetConsoleMode(input_, rawInputMode)) return std::nullopt;
    std::string read;
    TerminalReplies replies;
    if (write(kBackgroundQuestion)) {
      const auto deadline = std::chrono::steady_clock::now() + timeout;
      for (;;) {
        read += std::exchange(typedAhead_, {});
        replies = scanReplies(read);
        if (replies.attributesSeen) break;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        if (WaitForSingleObject(input_, millisecondsOf(left)) != WAIT_OBJECT_0) break;
        readInput();
      }
    }
    if (!entered_) SetConsoleMode(input_, before);
    typedAhead_ = replies.rest + typedAhead_;
    return replies.background;
  }

 private:
  // Takes every input record there is: typed characters as UTF-8, resizes as a flag.
  void readInput() {
    INPUT_RECORD records[128];
    DWORD count = 0;
    DWORD available = 0;
    if (!GetNumberOfConsoleInputEvents(input_, &available)) {
      closed_ = true;
      return;
    }
    if (available == 0) return;
    if (!ReadConsoleInputW(input_, records, std::min<DWORD>(available, 128), &count)) {
      closed_ = true;
      return;
    }
    for (DWORD i = 0; i < count; ++i) {
      const INPUT_RECORD& record = records[i];
      if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
        resized_ = true;
        continue;
      }
      if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) continue;
      const auto unit = static_cast<char16_t>(record.Event.KeyEvent.uChar.UnicodeChar);
      if (unit == 0) continue;
      for (WORD repeat = std::max<WORD>(record.Event.KeyEvent.wRepeatCount, 1); repeat > 0; --repeat) {
        appendUnit(unit);
      }
    }
  }

  // A character beyond the first plane comes as two records, one surrogate each.
  void appendUnit(char16_t unit) {
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (highSurrogate_) appendRune(typedAhead_, kReplacementChar);
      highSurrogate_ = unit;
      return;
    }
    if (unit >= 0xDC00 && unit <= 0xDFFF) {
      if (!highSurrogate_) {
        appendRune(typedAhead_, kReplacementChar);
        return;
      }
      const char32_t value =
          0x10000 + ((static_cast<char32_t>(highSurrogate_) - 0xD800) << 10) + (unit - 0xDC00);
      highSurrogate_ = 0;
      appendRune(typedAhead_, value);
      return;
    }
    if (highSurrogate_) {
      appendRune(typedAhead_, kReplacementChar);
      highSurrogate_ = 0;
    }
    appendRune(typedAhead_, unit);
  }

  // The most pressing thing that happened, if anything did.
  std::optional<TerminalEvent> nextEvent() {
    const auto take = [](bool& flag) { return std::exchange(flag, false); };
    if (take(resized_)) return TerminalEvent{.kind = TerminalEvent::resized};
    if (!typedAhead_.empty())
      return TerminalEvent{.kind = TerminalEvent::input, .bytes = std::exchange(typedAhead_, {})};
    if (take(closed_)) return TerminalEvent{.kind = TerminalEvent::closed};
    if (take(woken_)) return TerminalEvent{.kind = TerminalEvent::woken};
    return std::nullopt;
  }

  HANDLE input_;
  HANDLE output_;
  HANDLE wakeEvent_;
  DWORD originalInput_ = 0;
  DWORD originalOutput_ = 0;
  bool entered_ = false;
  std::string typedAhead_;
  char16_t highSurrogate_ = 0;
  bool woken_ = false, resized_ = false, closed_ = false;
};

}  // namespace

std::unique_ptr<Terminal> openSystemTerminal() { return std::make_unique<WindowsTerminal>(); }

}  // namespace plovrin::tui::term
