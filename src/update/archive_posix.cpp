#include <memory>
#include <optional>

#include "api/transport.h"
#include "update/archive.h"
#include "update/archive_library.h"
#include "update/program_format.h"

namespace plovrin::update {
namespace {

using ArchiveHandle = std::unique_ptr<archive, decltype(ArchiveLibrary::readFree)>;

std::string reasonOf(const ArchiveLibrary& lib, archive* reader) {
  const char* text = lib.errorString(reader);
  return text != nullptr ? text : "not a readable archive";
}

}  // namespace

Result<std::string> unpack(std::string_view name, std::string_view bytes, std::string_view platform,
                           const Context& ctx, std::size_t maxBytes, const UnpackProgress& progress) {
  const bool zip = usesZip(platform);
  const std::string wanted = programName(platform);
  PLOVRIN_TRY(const ArchiveLibrary* lib, archiveLibrary());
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
  auto notAProgram = [&] {
    return errorf("{} holds a {} that is not a program for this platform", name, wanted);
  };
  // Every entry is read, in pieces, those of other names too (skipping one would unpack it just
  // the same, out of reach of Ctrl+C and of the bound on all bytes unpacked).
  std::optional<std::string> program;
  std::size_t unpacked = 0;
  archive_entry* entry = nullptr;
  while (true) {
    int status = lib->nextHeader(reader.get(), &entry);
    if (status == ARCHIVE_EOF) break;
    if (status < ARCHIVE_WARN) return errorf("open {}: {}", name, reasonOf(*lib, reader.get()));
    const char* path = lib->entryPathname(entry);
    const bool isProgram = path != nullptr && wanted == path;
    if (isProgram && program) return errorf("{} holds more than one {}", name, wanted);
    if (isProgram && lib->entryFiletype(entry) != AE_IFREG) return notAProgram();
    // The size a header claims is not trusted: the content is read in pieces up to the bounds.
    std::string content;
    char buffer[64 * 1024];
    while (true) {
      if (ctx.cancelled()) return cancelledError();
      la_ssize_t got = lib->readData(reader.get(), buffer, sizeof buffer);
      if (got < 0) return errorf("open {}: {}", name, reasonOf(*lib, reader.get()));
      if (got == 0) break;
      unpacked += static_cast<std::size_t>(got);
      if (progress) progress(unpacked);
      // The program and its manual pages are well within twice the program's bound.
      if (unpacked > 2 * maxBytes) {
        return errorf("{} unpacks to more than {}; it is no release", name, api::describeBytes(2 * maxBytes));
      }
      if (!isProgram) continue;
      if (content.size() + static_cast<std::size_t>(got) > maxBytes) return notAProgram();
      content.append(buffer, static_cast<std::size_t>(got));
    }
    if (isProgram) program = std::move(content);
  }
  if (!program) return errorf("{} holds no {}", name, zip ? "plovrin.exe" : "plovrin binary");
  if (!isProgramFor(*program, platform)) return notAProgram();
  return std::move(*program);
}

}  // namespace plovrin::update
