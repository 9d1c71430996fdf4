// Release archives made in memory for tests: a gzip-compressed tar or a ZIP with the entries
// given, including the kinds a hostile archive holds (links, absolute and "../" paths).
#pragma once

#include <archive.h>
#include <archive_entry.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/program_testing.h"

namespace plovrin::update::testing {

// Turns a list of entries into the bytes of one archive through libarchive: each path is handed
// over as given, the content becomes either file data or a link target, and the result comes back
// as a string.
struct ArchiveEntry {
  std::string path;
  std::string content;
  bool symlink = false;  // a symbolic link to `content`
};

// Entries go in list order and repeated paths are not merged.
inline std::string makeArchive(const std::vector<ArchiveEntry>& entries, bool zip) {
  std::unique_ptr<archive, decltype(&archive_write_free)> writer(archive_write_new(), archive_write_free);
  if (zip) {
    archive_write_set_format_zip(writer.get());
  } else {
    archive_write_add_filter_gzip(writer.get());
    archive_write_set_format_pax_restricted(writer.get());
  }
  // libarchive keeps pointers to this buffer and to the used count, so neither may move or be
  // resized before the close.
  std::vector<char> buffer(64 * 1024 * 1024);
  size_t used = 0;
  if (archive_write_open_memory(writer.get(), buffer.data(), buffer.size(), &used) != ARCHIVE_OK) {
    throw std::runtime_error(archive_error_string(writer.get()));
  }
  for (const auto& item : entries) {
    std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(),
                                                                        archive_entry_free);
    archive_entry_set_pathname(entry.get(), item.path.c_str());
    if (item.symlink) {
      archive_entry_set_filetype(entry.get(), AE_IFLNK);
      archive_entry_set_symlink(entry.get(), item.content.c_str());
      archive_entry_set_perm(entry.get(), 0777);
      archive_entry_set_size(entry.get(), 0);
    } else {
      archive_entry_set_filetype(entry.get(), AE_IFREG);
      archive_entry_set_perm(entry.get(), 0755);
      // The size must be set before the header is written, because a tar header records it ahead
      // of the data.
      archive_entry_set_size(entry.get(), static_cast<la_int64_t>(item.content.size()));
    }
    archive_write_header(writer.get(), entry.get());
    if (!item.symlink) archive_write_data(writer.get(), item.content.data(), item.content.size());
  }
  // Closing flushes the compressor and the archive's ending, so used is the full length only after
  // this.
  archive_write_close(writer.get());
  return std::string(buffer.data(), used);
}

}  // namespace plovrin::update::testing
