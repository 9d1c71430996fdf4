// libarchive, opened on first use: the functions that reading a release archive calls, found by name
// in the system's library. Only the types come from its headers; the program does not link it, so
// only self-update loads it (with its compression libraries).
#pragma once

#include <archive.h>
#include <archive_entry.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.h"

namespace plovrin::update {

struct ArchiveLibrary {
  decltype(&archive_read_new) readNew = nullptr;
  decltype(&archive_read_free) readFree = nullptr;
  decltype(&archive_read_support_format_zip) supportFormatZip = nullptr;
  decltype(&archive_read_support_format_tar) supportFormatTar = nullptr;
  decltype(&archive_read_support_filter_gzip) supportFilterGzip = nullptr;
  decltype(&archive_read_open_memory) openMemory = nullptr;
  decltype(&archive_read_next_header) nextHeader = nullptr;
  decltype(&archive_read_data) readData = nullptr;
  decltype(&archive_error_string) errorString = nullptr;
  decltype(&archive_entry_pathname) entryPathname = nullptr;
  decltype(&archive_entry_filetype) entryFiletype = nullptr;
};

inline constexpr std::array<std::string_view, 1> kArchiveLibraryFiles = {"libarchive.so.13"};

// Opens the first of `files` that loads and finds every function of the table; fails with
// "load libarchive: <reason>".
Result<ArchiveLibrary> openArchiveLibrary(const std::vector<std::string>& files);

// The process's libarchive, opened by the first call; later calls return the same table or error.
Result<const ArchiveLibrary*> archiveLibrary();

}  // namespace plovrin::update
