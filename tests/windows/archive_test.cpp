// Release archives read with zlib (update/archive_windows.cpp): the program taken from a ZIP and
// from a gzip-compressed tar, and every way a hostile or broken archive can fail to hold it.

#include "update/archive.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/program_testing.h"

namespace plovrin::update {
namespace {

using update::testing::kElfProgram;
using update::testing::kPeProgram;

// The platform whose releases take the archive's form: ZIP for Windows, a tar for Linux.
Result<std::string> unpack(const std::string& name, std::string_view bytes,
                           std::size_t maxBytes = kMaxExecutableBytes) {
  // The name alone picks the platform, so "p.zip" is unpacked as a Windows release and any other
  // name, such as "p.tar.gz", as a Linux one.
  const std::string platform = name.ends_with(".zip") ? "windows-amd64" : "linux-amd64";
  return update::unpack(name, bytes, platform, Context::background(), maxBytes);
}

// Writes the low byte first, since ZIP fields are little-endian whatever the host is. Bits above
// the sixteenth are dropped.
void put16(std::string& out, std::uint32_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}
// The low half goes first, so 0x04034b50 comes out as the bytes 50 4b 03 04, which begin with
// "PK".
void put32(std::string& out, std::uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

// Compresses everything in one call. windowBits picks the wrapping: -MAX_WBITS gives the bare
// deflate data a ZIP entry holds, 16 + MAX_WBITS adds the gzip header and trailer around a tar.
std::string deflated(const std::string& bytes, int windowBits) {
  z_stream stream{};
  deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
  // deflateBound needs the initialized stream, because the bound depends on its settings. With
  // room for the worst case, a single Z_FINISH call can write all the output.
  std::string out(deflateBound(&stream, static_cast<uLong>(bytes.size())) + 64, '\0');
  // zlib's next_in is not const by default, hence the cast; deflate only reads through it.
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// The tests fill this by position, so the order of the fields matters: {"plovrin.exe", kPeProgram,
// true, 0100755, true} reaches as far as badCrc.
struct ZipEntry {
  std::string name;
  std::string content;
  bool deflate = true;
  std::uint32_t unixMode = 0100755;  // 0120777 for a symbolic link
  // Flips the lowest bit of the recorded checksum in both headers and leaves the data itself
  // intact.
  bool badCrc = false;
};

// Lays out each local header with its data, then the central directory, then the end record. The
// directory is gathered in a string of its own because it follows the last entry, yet needs the
// offset of each one.
std::string makeZip(const std::vector<ZipEntry>& entries) {
  std::string out, directory;
  for (const auto& entry : entries) {
    const std::string data = entry.deflate ? deflated(entry.content, -MAX_WBITS) : entry.content;
    // The checksum covers the uncompressed content, also when the entry is deflated.
    std::uint32_t crc = static_cast<std::uint32_t>(crc32(
        0, reinterpret_cast<const Bytef*>(entry.content.data()), static_cast<uInt>(entry.content.size())));
    if (entry.badCrc) crc ^= 1;
    // Taken before the local header is appended, so it points at the header's first byte; the
    // first entry has offset 0.
    const auto offset = static_cast<std::uint32_t>(out.size());
    // The two kinds of header share the fields from the needed version to the name. Writing both
    // with one lambda keeps their sizes and checksums in agreement.
    const auto header = [&](std::string& to, bool central) {
      put32(to, central ? 0x02014b50 : 0x04034b50);
      if (central) put16(to, 3 << 8 | 20);  // made on Unix
      put16(to, 20);
      put16(to, 0);
      // Method 8 is deflate, 0 is stored.
      put16(to, entry.deflate ? 8 : 0);
      // Time and date are two 16-bit fields, both zero here and written as one.
      put32(to, 0);
      put32(to, crc);
      put32(to, static_cast<std::uint32_t>(data.size()));
      put32(to, static_cast<std::uint32_t>(entry.content.size()));
      put16(to, static_cast<std::uint32_t>(entry.name.size()));
      // With no extra field the data starts right after the name, 30 bytes plus the name's length
      // from the header's start.
      put16(to, 0);
      if (central) {
        put16(to, 0);
        put16(to, 0);
        put16(to, 0);
        // The upper half of the external attributes carries the Unix mode, which is the only place
        // where a symbolic link differs from a regular file.
        put32(to, entry.unixMode << 16);
        put32(to, offset);
      }
      to += entry.name;
    };
    header(out, false);
    out += data;
    header(directory, true);
  }
  const auto directoryOffset = static_cast<std::uint32_t>(out.size());
  out += directory;
  // The end record is 22 bytes, and its last field, a comment length of 0, makes it the very end
  // of the file.
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  put16(out, static_cast<std::uint32_t>(entries.size()));
  put16(out, static_cast<std::uint32_t>(entries.size()));
  put32(out, static_cast<std::uint32_t>(directory.size()));
  put32(out, directoryOffset);
  put16(out, 0);
  return out;
}

// The type is the tar header's flag: '0' for a regular file, '2' for a symbolic link.
struct TarEntry {
  std::string name;
  std::string content;
  char type = '0';
  std::string paxPath;  // written as an extended header before the entry when set
};

// Fills one 512-byte ustar block. Numbers are octal text, and bytes not written stay zero. Each
// replacement is as long as what it replaces, which keeps the block at 512 bytes; a name is cut at
// 100.
std::string tarHeader(const std::string& name, std::size_t size, char type) {
  std::string header(512, '\0');
  header.replace(0, std::min<std::size_t>(name.size(), 100), name.substr(0, 100));
  header.replace(100, 7, "0000755");
  // Eleven octal digits, with the twelfth byte left as the closing NUL: a size of 10 becomes
  // "00000000012".
  header.replace(124, 11, fmt::format("{:011o}", size));
  header[156] = type;
  header.replace(257, 6, std::string("ustar\0", 6));
  header.replace(263, 2, "00");
  // The checksum is defined with its own field counted as eight spaces, so they have to be in
  // place before the sum is taken.
  header.replace(148, 8, "        ");
  unsigned sum = 0;
  for (const unsigned char c : header) sum += c;
  // Six digits and a NUL replace seven of the spaces; the eighth stays, as the format wants.
  header.replace(148, 7, fmt::format("{:06o}", sum) + '\0');
  return header;
}

// Fills up to a whole 512-byte block: 10 bytes gain 502. The outer modulo keeps empty data, or
// data that already fits, from gaining a block of zeros.
std::string padded(std::string data) {
  data.append((512 - data.size() % 512) % 512, '\0');
  return data;
}

std::string makeTarGz(const std::vector<TarEntry>& entries) {
  std::string tar;
  for (const auto& entry : entries) {
    if (!entry.paxPath.empty()) {
      std::string record = " path=" + entry.paxPath + "\n";
      // A pax record starts with its own length, digits included. " path=plovrin\n" is 14 bytes,
      // so the guess of two digits gives 16, which is right. With 98 bytes the guess is "100",
      // three digits long, so the total is corrected to 101.
      std::string length = std::to_string(record.size() + 2);
      if (length.size() + record.size() != std::stoul(length)) length = std::to_string(record.size() + 3);
      record = length + record;
      tar += tarHeader("PaxHeader", record.size(), 'x') + padded(record);
    }
    tar += tarHeader(entry.name, entry.content.size(), entry.type) + padded(entry.content);
  }
  // Two blocks of zeros mark the end of a tar.
  tar += std::string(1024, '\0');
  return deflated(tar, 16 + MAX_WBITS);
}

TEST(UnpackWindows, TakesTheProgramOfEachForm) {
  const struct {
    std::string name;
    std::string bytes;
    std::string program;
  } cases[] = {
      {"p.zip", makeZip({{"README.md", "read me"}, {"plovrin.exe", kPeProgram}}), kPeProgram},
      {"p.zip", makeZip({{"plovrin.exe", kPeProgram, false}}), kPeProgram},
      {"p.tar.gz", makeTarGz({{"README.md", "read me"}, {"plovrin", kElfProgram}}), kElfProgram},
      // A pax header names the entry in place of its own name field.
      {"p.tar.gz", makeTarGz({{"PaxName", kElfProgram, '0', "plovrin"}}), kElfProgram},
  };
  for (const auto& c : cases) {
    auto got = unpack(c.name, c.bytes);
    ASSERT_TRUE(got) << c.name << ": " << got.error().message();
    EXPECT_EQ(*got, c.program);
  }
}

// A name has to match exactly, so "bin/plovrin.exe" and "../plovrin.exe" count as not found. An
// entry with the right name but the wrong kind or content is found and then refused, with another
// message. Two entries of the right name are refused even when both are good programs.
TEST(UnpackWindows, RefusesWhatIsNotTheProgram) {
  const std::string bigPe = kPeProgram + std::string(1 << 20, '\0');
  const struct {
    std::string name;
    std::string bytes;
    std::string message;
  } cases[] = {
      {"p.zip", makeZip({{"bin/plovrin.exe", kPeProgram}}), "p.zip holds no plovrin.exe"},
      {"p.zip", makeZip({{"../plovrin.exe", kPeProgram}}), "p.zip holds no plovrin.exe"},
      {"p.zip", makeZip({{"plovrin.exe", "C:\\evil.exe", true, 0120777}}),
       "p.zip holds a plovrin.exe that is not a program for this platform"},
      {"p.zip", makeZip({{"plovrin.exe", ""}}),
       "p.zip holds a plovrin.exe that is not a program for this platform"},
      {"p.zip", makeZip({{"plovrin.exe", kElfProgram}}),
       "p.zip holds a plovrin.exe that is not a program for this platform"},
      {"p.tar.gz", makeTarGz({{"/plovrin", kElfProgram}}), "p.tar.gz holds no plovrin binary"},
      {"p.tar.gz", makeTarGz({{"../plovrin", kElfProgram}}), "p.tar.gz holds no plovrin binary"},
      {"p.tar.gz", makeTarGz({{"plovrin", "", '2'}}),
       "p.tar.gz holds a plovrin that is not a program for this platform"},
      {"p.tar.gz", makeTarGz({{"plovrin", "#!/bin/sh\n"}}),
       "p.tar.gz holds a plovrin that is not a program for this platform"},
      {"p.zip", makeZip({{"plovrin.exe", std::string("MZ") + std::string(300, 'j')}}),
       "p.zip holds a plovrin.exe that is not a program for this platform"},
      {"p.zip", makeZip({{"plovrin.exe", kPeProgram}, {"plovrin.exe", kPeProgram}}),
       "p.zip holds more than one plovrin.exe"},
  };
  for (const auto& c : cases) {
    auto got = unpack(c.name, c.bytes);
    ASSERT_FALSE(got) << c.message;
    EXPECT_EQ(got.error().message(), c.message);
  }
}

TEST(UnpackWindows, ABombIsRefusedBeforeItFillsTheMemory) {
  const std::size_t bound = 1 << 20;
  // Exceeds the bound by the length of the program. The zeros compress to almost nothing, so the
  // archive is small and only its unpacked content is too large.
  const std::string huge = kPeProgram + std::string(bound, '\0');
  auto zip = unpack("bomb.zip", makeZip({{"plovrin.exe", huge}}), bound);
  ASSERT_FALSE(zip);
  EXPECT_EQ(zip.error().message(), "bomb.zip holds a plovrin.exe that is not a program for this platform");
  auto tar = unpack("bomb.tar.gz", makeTarGz({{"plovrin", kElfProgram + std::string(bound, '\0')}}), bound);
  ASSERT_FALSE(tar);
  EXPECT_EQ(tar.error().message(), "bomb.tar.gz holds a plovrin that is not a program for this platform");
}

TEST(UnpackWindows, DamagedArchivesSayWhichFile) {
  const std::string zip = makeZip({{"plovrin.exe", kPeProgram}});
  const std::string tar = makeTarGz({{"plovrin", kElfProgram}});
  std::string zipWithoutData = zip;
  // The local header is 30 bytes and the name 11, so the cut takes the last byte of the name and
  // the 19 after it. The directory then starts 20 bytes before the offset in the end record.
  zipWithoutData.erase(40, 20);  // the entry's data, while the directory still points past it
  const struct {
    std::string name;
    std::string bytes;
  } cases[] = {
      {"x.zip", "not an archive at all"},
      {"x.zip", ""},
      {"x.zip", zip.substr(0, zip.size() - 10)},
      {"x.zip", zipWithoutData},
      {"x.zip", makeZip({{"plovrin.exe", kPeProgram, true, 0100755, true}})},
      {"x.tar.gz", "not an archive at all"},
      {"x.tar.gz", ""},
      {"x.tar.gz", tar.substr(0, 40)},
  };
  for (const auto& c : cases) {
    auto got = unpack(c.name, c.bytes);
    ASSERT_FALSE(got);
    // Only the start of the message is compared: it must name the archive, while the cause after
    // it may differ from case to case.
    EXPECT_TRUE(got.error().message().starts_with("open " + c.name + ": ")) << got.error().message();
  }
}

}  // namespace
}  // namespace plovrin::update
