/*
 * Unpacks the program from a release archive held in memory, through the libarchive functions that
 * archiveLibrary() finds. The archive's name picks both the reader and the entry looked for: a ZIP
 * with plovrin.exe, or a gzip-compressed tar with plovrin. Entries are walked in order until one
 * has exactly that name; its content is then gathered in pieces and checked by its first bytes.
 * Failures come back as errors that carry the archive's name.
 */
#include "update/archive.h"

#include <memory>

#include "update/archive_library.h"

namespace plovrin::update {
namespace {

using ArchiveHandle = std::unique_ptr<archive, decltype(ArchiveLibrary::readFree)>;

std::string reasonOf(const ArchiveLibrary& lib, archive* reader) {
  const char* text = lib.errorString(reader);
  return text != nullptr ? text : "not a readable archive";
}

// The magic bytes of the executable each archive form carries.
bool looksLikeProgram(std::string_view bytes, bool zip) {
  if (zip) return bytes.starts_with("MZ");
  return bytes.starts_with(
      "\x7f"
      "ELF");
}

}  // namespace

Result<std::string> unpack(std::string_view name, std::string_view bytes, std::size_t maxBytes) {
  const bool zip = name.ends_with(".zip");
  const std::string wanted = zip ? "plovrin.exe" : "plovrin";
  PLOVRIN_TRY(const ArchiveLibrary* lib, archiveLibrary());
  // The handle owns the reader, so each return below frees it with readFree.
  ArchiveHandle reader(lib->readNew(), lib->readFree);
  if (!reader) return errorf("open {}: out of memory", name);
  if (zip) {
    lib->supportFormatZip(reader.get());
  } else {
    lib->supportFilterGzip(reader.get());
    lib->supportFormatTar(reader.get());
  }
  if (lib->openMemory(reader.get(), bytes.data(), bytes.size()) != ARCHIVE_OK) {
    return errorf("open {}: {}", name, reasonOf(*lib, reader.get()));
  }
  archive_entry* entry = nullptr;
  while (true) {
    int status = lib->nextHeader(reader.get(), &entry);
    if (status == ARCHIVE_EOF) break;
    // ARCHIVE_WARN still yields a usable entry; the codes below it, ARCHIVE_FAILED and
    // ARCHIVE_FATAL, do not.
    if (status < ARCHIVE_WARN) return errorf("open {}: {}", name, reasonOf(*lib, reader.get()));
    const char* path = lib->entryPathname(entry);
    if (path == nullptr || wanted != path) continue;
    auto notAProgram = [&] {
      return errorf("{} holds a {} that is not a program for this platform", name, wanted);
    };
    if (lib->entryFiletype(entry) != AE_IFREG) return notAProgram();
    // The size a header claims is not trusted: the content is read in pieces up to the bound.
    std::string content;
    char buffer[64 * 1024];
    while (true) {
      la_ssize_t got = lib->readData(reader.get(), buffer, sizeof buffer);
      if (got < 0) return errorf("open {}: {}", name, reasonOf(*lib, reader.get()));
      if (got == 0) break;
      // Checked before the append, so content never grows past maxBytes, whatever the entry
      // unpacks to.
      if (content.size() + static_cast<std::size_t>(got) > maxBytes) return notAProgram();
      content.append(buffer, static_cast<std::size_t>(got));
    }
    if (content.empty() || !looksLikeProgram(content, zip)) return notAProgram();
    return content;
  }
  return zip ? errorf("{} holds no plovrin.exe", name) : errorf("{} holds no plovrin binary", name);
}

}  // namespace plovrin::update
