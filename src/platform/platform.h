// The operating system, behind one interface: console tests, the browser, the user's
// configuration folder, the running executable, the environment and safe file replacement.
// system_posix.cpp implements it here; a Windows build supplies system_windows.cpp with the same
// functions.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "support/context.h"
#include "support/result.h"

namespace plovrin::platform {

// Looks up an environment variable; empty when unset. Injected everywhere so tests never touch
// the real environment.
using Environment = std::function<std::string(std::string_view name)>;

// The process's own environment.
Environment processEnvironment();

// Whether standard input / standard output is a console (terminal).
bool stdinIsTerminal();
bool stdoutIsTerminal();
bool stderrIsTerminal();

// Starts the system's handler for an address (xdg-open here) without waiting for it. The address
// is passed as one argument, never through a shell. Only web addresses are opened (see
// checkBrowserAddress): the address comes from the service, and a handler given a file or a
// program would open or run it.
Status openBrowser(const std::string& address);

// Passes an http or https address with a host and no control character or space; anything else is
// refused with a message saying why.
Status checkBrowserAddress(std::string_view address);

// The user's configuration folder: $XDG_CONFIG_HOME, else $HOME/.config (roaming application
// data on Windows).
Result<std::string> userConfigDir(const Environment& env);

// The user's folder for caches, files that may be lost at any time: $XDG_CACHE_HOME, else
// $HOME/.cache (local application data on Windows: %LOCALAPPDATA%).
Result<std::string> userCacheDir(const Environment& env);

// The path of the running executable.
Result<std::string> executablePath();

// Replaces the file at `path` with `bytes` atomically: a temporary file in the same folder is
// written whole and flushed, then renamed over the old one, so a crash or a concurrent writer
// never leaves a truncated or interleaved file; temporary files a killed writer left beside it
// are removed. The file gets `fileMode`. Missing folders are
// created with `folderMode`, unless it is 0 (then a missing folder is an error).
Status replaceFile(const std::string& path, std::string_view bytes, unsigned fileMode, unsigned folderMode);

// Takes bytes a piece at a time; an error ends the writing.
using ByteWriter = std::function<Status(std::string_view bytes)>;
// What makes a file's bytes while they are written: it writes them through the writer it is given.
using ByteProducer = std::function<Status(const ByteWriter& write)>;

// replaceFile for bytes made while they are written, so that they need not all be held at once.
// The file appears under its name, whole, only when `produce` and every write succeed; otherwise
// the temporary file is removed and what was there stays as it was.
Status replaceFileWith(const std::string& path, unsigned fileMode, unsigned folderMode,
                       const ByteProducer& produce);

// The first Ctrl+C cancels ctx, so that waits and requests in flight end at once and nothing is
// left half-done; a second one ends the process on the spot (exit 130).
void cancelOnInterrupt(const Context& ctx);

// The detail of a file system failure the user is not allowed to cause (no permission, a
// read-only file system), so that callers can say who may do it instead.
struct PermissionDenied : ErrorDetail {};

// The detail of a file longer than a read was allowed to take.
struct FileTooLarge : ErrorDetail {};

// Reads a whole file. `missing` is set (and the result empty) when the file does not exist. A file
// longer than maxBytes is an error with a FileTooLarge detail, read no further than that, so that a
// device or a pipe that never ends cannot fill the memory.
Result<std::string> readFile(const std::string& path, bool* missing = nullptr,
                             std::size_t maxBytes = static_cast<std::size_t>(-1));

// What a path names now, followed through symbolic links.
enum class PathKind {
  missing,
  regular,
  folder,
  stream,  // a character device or a FIFO: written into as a shell's > would, never replaced
  other,   // a socket, a block device: neither replaced nor written
};
PathKind pathKind(const std::string& path);

// Writes the bytes into an existing character device or FIFO, as a shell's > does, without making
// or replacing anything.
Status writeIntoStream(const std::string& path, std::string_view bytes);
// writeIntoStream for bytes made while they are written.
Status writeIntoStreamWith(const std::string& path, const ByteProducer& produce);

// Reads a whole file that the program keeps for itself (a cache), as readFile does, but only when it
// is a regular file of this user's: it is opened so that a FIFO or a device found under its name
// cannot make the read wait, and anything else is an error.
Result<std::string> readOwnFile(const std::string& path, bool* missing, std::size_t maxBytes);

}  // namespace plovrin::platform
