/*
 * Fills the table of libarchive functions by symbol name at run time and keeps one table for the
 * process. openArchiveLibrary looks the functions up one after another and leaves at the first
 * failure, so a table is returned only with all its pointers found. archiveLibrary runs that
 * through loadOnce and hands out a pointer to its table.
 */
#include "platform/shared_library.h"
#include "update/archive_library.h"

namespace plovrin::update {

Result<ArchiveLibrary> openArchiveLibrary(const std::vector<std::string>& files) {
  PLOVRIN_TRY(platform::SharedLibrary library, platform::SharedLibrary::open("libarchive", files));
  ArchiveLibrary archive;
  PLOVRIN_CHECK(library.find("archive_read_new", archive.readNew));
  PLOVRIN_CHECK(library.find("archive_read_free", archive.readFree));
  PLOVRIN_CHECK(library.find("archive_read_support_format_zip", archive.supportFormatZip));
  PLOVRIN_CHECK(library.find("archive_read_support_format_tar", archive.supportFormatTar));
  PLOVRIN_CHECK(library.find("archive_read_support_filter_gzip", archive.supportFilterGzip));
  PLOVRIN_CHECK(library.find("archive_read_open_memory", archive.openMemory));
  PLOVRIN_CHECK(library.find("archive_read_next_header", archive.nextHeader));
  PLOVRIN_CHECK(library.find("archive_read_data", archive.readData));
  PLOVRIN_CHECK(library.find("archive_error_string", archive.errorString));
  PLOVRIN_CHECK(library.find("archive_entry_pathname", archive.entryPathname));
  PLOVRIN_CHECK(library.find("archive_entry_filetype", archive.entryFiletype));
  return archive;
}

Result<const ArchiveLibrary*> archiveLibrary() {
  // Static because the returned pointer outlives the call, and so the lambda can use it without a
  // capture.
  static ArchiveLibrary table;
  return platform::loadOnce([]() -> Result<const ArchiveLibrary*> {
    PLOVRIN_TRY(table, openArchiveLibrary({kArchiveLibraryFiles.begin(), kArchiveLibraryFiles.end()}));
    return &table;
  });
}

}  // namespace plovrin::update
