// Release archives read with zlib, for the Windows build (archive_posix.cpp reads them with libarchive):
// a ZIP through its central directory, a gzip-compressed tar as a stream of 512-byte blocks. Every
// size an archive states is checked against the bytes there are and the bound before it is used.

#include <fmt/format.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <variant>

#include "update/archive.h"
#include "update/program_format.h"

namespace plovrin::update {
namespace {

constexpr std::size_t kChunk = 64 * 1024;

// The three readers take little-endian numbers and check no bounds: the caller must know that the
// bytes are there. The casts keep a byte of 0x80 or more from turning negative. The bytes 50 4B
// give 0x4B50.
std::uint32_t le16(std::string_view bytes, std::size_t at) {
  return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
}
std::uint32_t le32(std::string_view bytes, std::size_t at) {
  return le16(bytes, at) | le16(bytes, at + 2) << 16;
}
// The upper half is widened before the shift, since shifting a 32-bit value by 32 places is
// undefined.
std::uint64_t le64(std::string_view bytes, std::size_t at) {
  return le32(bytes, at) | static_cast<std::uint64_t>(le32(bytes, at + 4)) << 32;
}

// Why an archive could not be read, and what became of the entry looked for.
struct Failure {
  // The readers return only a kind, as they do not know the archive's name; unpack builds the
  // message from it.
  enum Kind { unreadable, notAProgram, twoPrograms, cancelled } kind;
  std::string reason;  // for unreadable
};

// Either the value read or the Failure that stopped it. Look for the Failure before taking the
// value.
template <class T>
using Read = std::variant<T, Failure>;

Failure unreadable(std::string reason) { return {Failure::unreadable, std::move(reason)}; }
Failure notAProgram() { return {Failure::notAProgram, {}}; }
Failure twoPrograms() { return {Failure::twoPrograms, {}}; }
Failure cancelled() { return {Failure::cancelled, {}}; }

// ZIP.

struct ZipEntry {
  std::string name;
  std::uint16_t method = 0;
  std::uint32_t crc = 0;
  // 64 bits wide because readZip64Extra may replace the directory's 32-bit values.
  std::uint64_t compressedSize = 0;
  std::uint64_t size = 0;
  std::uint64_t localHeader = 0;
  // Stays true when the directory gives no Unix mode, unless the name ends in a slash.
  bool regularFile = true;
};

// Sizes and offset of 0xFFFFFFFF are in the ZIP64 extra field, in this order, when they are.
void readZip64Extra(std::string_view extra, ZipEntry& entry) {
  // Each record is a 2-byte id, a 2-byte length and that many bytes. One that runs past the field
  // ends the search and leaves the entry as it was.
  for (std::size_t at = 0; at + 4 <= extra.size();) {
    const std::uint32_t id = le16(extra, at), length = le16(extra, at + 2);
    if (at + 4 + length > extra.size()) return;
    if (id == 0x0001) {
      std::size_t field = at + 4;
      const auto take = [&](std::uint64_t& value) {
        // Only a value of 0xFFFFFFFF has a place in the record, so field moves on only when one is
        // replaced. With an ordinary size and a compressedSize of 0xFFFFFFFF, the first eight
        // bytes are the compressedSize.
        if (value != 0xFFFFFFFF || field + 8 > at + 4 + length) return;
        value = le64(extra, field);
        field += 8;
      };
      take(entry.size);
      take(entry.compressedSize);
      take(entry.localHeader);
      return;
    }
    at += 4 + length;
  }
}

// What the reading is watched by: Ctrl+C, and the progress line.
struct Watch {
  const Context& ctx;
  const UnpackProgress& progress;
};

// Returns the content of an entry that is stored (method 0) or deflated (method 8). data must be
// exactly the entry's compressed bytes. Comparing the CRC and the stated size is left to readZip.
Read<std::string> inflateZipEntry(std::string_view data, const ZipEntry& entry, std::size_t maxBytes,
                                  const Watch& watch) {
  if (entry.method == 0) {
    if (entry.size > maxBytes) return notAProgram();
    return std::string(data.substr(0, entry.compressedSize));
  }
  if (entry.method != 8)
    return unreadable(fmt::format("compression method {} is not supported", entry.method));
  z_stream stream{};
  // Negative window bits make zlib expect raw deflate data: a ZIP entry has no zlib or gzip
  // header.
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return unreadable("zlib cannot start");
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  std::string out;
  char buffer[kChunk];
  int status = Z_OK;
  while (status == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    status = inflate(&stream, Z_NO_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END) break;
    const std::size_t got = sizeof buffer - stream.avail_out;
    // Tested before the append, so out stays within maxBytes even when the directory states a
    // smaller size than the data unpacks to.
    if (out.size() + got > maxBytes) {
      inflateEnd(&stream);
      return notAProgram();
    }
    out.append(buffer, got);
    if (watch.progress) watch.progress(out.size());
    if (watch.ctx.cancelled()) {
      inflateEnd(&stream);
      return cancelled();
    }
    // Input used up, no output and no end marker: the data is cut short. The status is still Z_OK,
    // which the check after the loop reports as damage.
    if (got == 0 && status == Z_OK && stream.avail_in == 0) break;
  }
  inflateEnd(&stream);
  if (status != Z_STREAM_END) return unreadable("the entry's compressed data is damaged");
  return out;
}

// Finds the end record, follows it to the central directory and walks the entries there, unpacking
// plovrin.exe on the way. The walk goes on after a match so that a second one is noticed. An empty
// optional means a readable archive without that entry.
Read<std::optional<std::string>> readZip(std::string_view bytes, std::size_t maxBytes, const Watch& watch) {
  // The end record is within the last 22 + 65535 (its comment) bytes.
  constexpr std::size_t kEndRecord = 22;
  if (bytes.size() < kEndRecord) return unreadable("not a ZIP archive");
  std::size_t end = std::string_view::npos;
  // For 100000 bytes the search runs from 99978 down to 34443; an archive of 65557 bytes or fewer
  // is searched to its start.
  const std::size_t lowest = bytes.size() > kEndRecord + 0xFFFF ? bytes.size() - kEndRecord - 0xFFFF : 0;
  // The comparison comes before the decrement, so the body sees size - 22 first and lowest last.
  for (std::size_t at = bytes.size() - kEndRecord + 1; at-- > lowest;) {
    if (le32(bytes, at) == 0x06054b50) {
      end = at;
      break;
    }
  }
  if (end == std::string_view::npos) return unreadable("not a ZIP archive");
  std::uint64_t entries = le16(bytes, end + 10);
  std::uint64_t directory = le32(bytes, end + 16);
  // A ZIP64 archive says where its directory is in a record of its own, found by a locator.
  if ((entries == 0xFFFF || directory == 0xFFFFFFFF) && end >= 20 && le32(bytes, end - 20) == 0x07064b50) {
    // The locator is the 20 bytes before the end record and holds the ZIP64 record's offset at its
    // byte 8.
    const std::uint64_t record = le64(bytes, end - 20 + 8);
    // Measuring what is left after record, instead of adding 56 to it, keeps a huge offset from
    // wrapping round. The later offset checks do the same.
    if (record > bytes.size() || bytes.size() - record < 56 || le32(bytes, record) != 0x06064b50)
      return unreadable("the ZIP64 end record is damaged");
    entries = le64(bytes, record + 32);
    directory = le64(bytes, record + 48);
  }
  std::size_t at = directory;
  std::optional<std::string> found;
  for (std::uint64_t i = 0; i < entries; ++i) {
    // The fixed part of a directory entry is 46 bytes; name, extra field and comment follow. An
    // entry count that is too high ends here, where no signature is found.
    if (at > bytes.size() || bytes.size() - at < 46 || le32(bytes, at) != 0x02014b50)
      return unreadable("the ZIP central directory is damaged");
    ZipEntry entry;
    // The high byte is the system the entry was made on: 0x031E gives 3, Unix.
    const std::uint32_t madeBy = le16(bytes, at + 4) >> 8;
    entry.method = static_cast<std::uint16_t>(le16(bytes, at + 10));
    entry.crc = le32(bytes, at + 16);
    entry.compressedSize = le32(bytes, at + 20);
    entry.size = le32(bytes, at + 24);
    const std::size_t nameLength = le16(bytes, at + 28), extraLength = le16(bytes, at + 30),
                      commentLength = le16(bytes, at + 32);
    // The upper half of the external attributes: 0x81ED0000 gives 0100755, a regular file, and
    // 0xA1FF0000 gives 0120777, a symbolic link.
    const std::uint32_t mode = le32(bytes, at + 38) >> 16;
    entry.localHeader = le32(bytes, at + 42);
    if (bytes.size() - at - 46 < nameLength + extraLength + commentLength)
      return unreadable("the ZIP central directory is damaged");
    entry.name = bytes.substr(at + 46, nameLength);
    readZip64Extra(bytes.substr(at + 46 + nameLength, extraLength), entry);
    // Made on Unix (3), the high half of the attributes is the file's mode: a link is no program.
    if (madeBy == 3 && mode != 0) entry.regularFile = (mode & 0170000) == 0100000;
    if (entry.name.ends_with('/')) entry.regularFile = false;
    // Moved on before the name is compared, so that the continue below cannot leave the walk on
    // the same entry.
    at += 46 + nameLength + extraLength + commentLength;
    if (entry.name != "plovrin.exe") continue;
    if (found) return twoPrograms();

    if (!entry.regularFile) return notAProgram();
    const std::uint64_t local = entry.localHeader;
    if (local > bytes.size() || bytes.size() - local < 30 || le32(bytes, local) != 0x04034b50)
      return unreadable("the entry's local header is damaged");
    // The local header has name and extra lengths of its own, which may differ from the
    // directory's, so the start of the data comes from these. With lengths 11 and 0 it is local +
    // 41.
    const std::uint64_t dataStart = local + 30 + le16(bytes, local + 26) + le16(bytes, local + 28);
    if (dataStart > bytes.size() || bytes.size() - dataStart < entry.compressedSize)
      return unreadable("the entry runs past the end of the archive");
    auto content = inflateZipEntry(bytes.substr(dataStart, entry.compressedSize), entry, maxBytes, watch);
    if (auto* failure = std::get_if<Failure>(&content)) return *failure;
    auto& program = std::get<std::string>(content);
    uLong sum = crc32(0, Z_NULL, 0);
    for (std::size_t from = 0; from < program.size(); from += kChunk) {
      const auto piece = std::min(kChunk, program.size() - from);
      sum = crc32(sum, reinterpret_cast<const Bytef*>(program.data() + from), static_cast<uInt>(piece));
    }
    // The size is compared too, so a stored entry whose two sizes differ fails here.
    if (sum != entry.crc || program.size() != entry.size) return unreadable("the entry fails its CRC check");
    found = std::move(program);
  }
  return found;
}

// gzip-compressed tar.

// The decompressed bytes of a gzip stream, read forward in pieces, never all held at once.
class GunzipStream {
 public:
  // Keeps a pointer into bytes, which must outlive the stream. Adding 16 to the window bits makes
  // zlib expect a gzip header and trailer. A failed start is reported by the first read.
  explicit GunzipStream(std::string_view bytes) {
    ok_ = inflateInit2(&stream_, 16 + MAX_WBITS) == Z_OK;
    stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream_.avail_in = static_cast<uInt>(bytes.size());
  }
  ~GunzipStream() {
    if (ok_) inflateEnd(&stream_);
  }
  GunzipStream(const GunzipStream&) = delete;
  GunzipStream& operator=(const GunzipStream&) = delete;

  // Appends exactly n bytes to out (or skips them when out is null); fails at a damaged stream
  // or before n bytes when the stream ends.
  Status read(std::size_t n, std::string* out) {
    char buffer[kChunk];
    while (n > 0) {
      if (!ok_ || ended_) return Error("unexpected end of the gzip data");
      stream_.next_out = reinterpret_cast<Bytef*>(buffer);
      // Never asks for more than n, so what follows stays in the stream for the next read. For
      // 100000 bytes it asks for 65536 and, once those are filled, for 34464.
      stream_.avail_out = static_cast<uInt>(std::min(n, sizeof buffer));
      const uInt asked = stream_.avail_out;
      const int status = inflate(&stream_, Z_NO_FLUSH);
      // The end may come together with the last bytes wanted, so they are still taken. If some are
      // missing, the next round fails.
      if (status == Z_STREAM_END) ended_ = true;
      if (status != Z_OK && status != Z_STREAM_END) return Error("the gzip data is damaged");
      const std::size_t got = asked - stream_.avail_out;
      if (got == 0 && !ended_ && stream_.avail_in == 0) return Error("unexpected end of the gzip data");
      if (out) out->append(buffer, got);
      n -= got;
    }
    return ok();
  }

 private:
  z_stream stream_{};
  bool ok_ = false;
  bool ended_ = false;
};

// Reads a numeric header field, octal or base-256. Gives nothing for a field without digits or a
// number too large to hold.
std::optional<std::uint64_t> tarNumber(std::string_view field) {
  // Numbers too large for octal digits are base-256 with the high bit of the first byte set.
  if (!field.empty() && (static_cast<unsigned char>(field[0]) & 0x80)) {
    std::uint64_t value = static_cast<unsigned char>(field[0]) & 0x7F;
    for (std::size_t i = 1; i < field.size(); ++i) {
      // Another eight bits fit only while the top eight are clear.
      if (value >> 56) return std::nullopt;
      value = value << 8 | static_cast<unsigned char>(field[i]);
    }
    return value;
  }
  std::uint64_t value = 0;
  std::size_t i = 0;
  while (i < field.size() && field[i] == ' ') ++i;
  bool digits = false;
  // Stops at the first other character, such as the closing NUL or space: "00000001750" gives
  // 1000.
  for (; i < field.size() && field[i] >= '0' && field[i] <= '7'; ++i, digits = true) {
    if (value >> 60) return std::nullopt;
    value = value * 8 + static_cast<std::uint64_t>(field[i] - '0');
  }
  if (!digits) return std::nullopt;
  return value;
}

// A name that fills its field has no NUL; find then gives npos and substr takes the whole field.
std::string cString(std::string_view field) { return std::string(field.substr(0, field.find('\0'))); }

// The "path" record of pax extended attributes ("<length> path=<value>\n"), if present.
std::optional<std::string> paxPath(std::string_view records) {
  while (!records.empty()) {
    const auto space = records.find(' ');
    if (space == std::string_view::npos) return std::nullopt;
    std::size_t length = 0;
    for (const char c : records.substr(0, space)) {
      // Comparing length with the size of the records before each digit stops a long number well
      // before it could overflow.
      if (c < '0' || c > '9' || length > records.size()) return std::nullopt;
      length = length * 10 + static_cast<std::size_t>(c - '0');
    }
    if (length <= space + 1 || length > records.size()) return std::nullopt;
    // The length counts the whole record: its digits, the space and the line break. In "16
    // path=plovrin\n" the space is at 2, and the 12 characters from 3 on are path=plovrin.
    const std::string_view record = records.substr(space + 1, length - space - 2);
    if (record.starts_with("path=")) return std::string(record.substr(5));
    records.remove_prefix(length);
  }
  return std::nullopt;
}

// Walks the tar header by header, each a 512-byte block followed by the entry's content. An
// extended header only leaves a name in longName for a later entry.
Read<std::optional<std::string>> readTarGz(std::string_view bytes, std::size_t maxBytes) {
  constexpr std::size_t kBlock = 512;
  // Extended headers (pax, GNU) are far smaller than this; a larger one is a hostile archive.
  constexpr std::uint64_t kMaxHeaderData = 1 << 20;
  GunzipStream stream(bytes);
  std::optional<std::string> longName;
  for (;;) {
    std::string header;
    if (auto read = stream.read(kBlock, &header); !read) return unreadable(read.error().message());
    // A block of zeros ends the archive, so no entry matched. Data that stops without such a block
    // fails in the read above.
    if (header.find_first_not_of('\0') == std::string::npos) return std::optional<std::string>();
    // The sum is taken with the checksum's own eight bytes counted as spaces, as it was when the
    // header was written.
    unsigned checksum = 0;
    for (std::size_t i = 0; i < kBlock; ++i)
      checksum += (i >= 148 && i < 156) ? ' ' : static_cast<unsigned char>(header[i]);
    const auto stated = tarNumber(std::string_view(header).substr(148, 8));
    if (!stated || *stated != checksum) return unreadable("damaged tar header");
    const auto size = tarNumber(std::string_view(header).substr(124, 12));
    if (!size) return unreadable("damaged tar header");
    const char type = header[156];
    // Content fills whole blocks: 1000 bytes take up 1024, and 0 bytes take up none.
    const std::uint64_t padded = (*size + kBlock - 1) / kBlock * kBlock;

    if (type == 'x' || type == 'L') {
      if (*size > kMaxHeaderData) return unreadable("tar extended header too large");
      std::string data;
      if (auto read = stream.read(static_cast<std::size_t>(padded), &data); !read)
        return unreadable(read.error().message());
      // Drops the padding, so that it is not read as part of a record.
      data.resize(static_cast<std::size_t>(*size));
      // A pax header without a path clears longName, and the entry then goes by the name in its
      // own header.
      longName = type == 'x' ? paxPath(data) : std::optional(cString(data));
      continue;
    }
    std::string name = cString(std::string_view(header).substr(0, 100));
    if (std::string_view(header).substr(257, 5) == "ustar") {
      const std::string prefix = cString(std::string_view(header).substr(345, 155));
      if (!prefix.empty()) name = prefix + "/" + name;
    }
    // Emptied as it is used, so a long name applies to one header only.
    if (longName) name = *std::exchange(longName, std::nullopt);
    if (type == 'g' || name != "plovrin") {
      // Skipped content is still inflated, then thrown away, padding included, so that the next
      // read starts at a header.
      if (auto skip = stream.read(static_cast<std::size_t>(padded), nullptr); !skip)
        return unreadable(skip.error().message());
      continue;
    }
    // '0', NUL and '7' mark regular files; links and directories have other types. The size is
    // compared before any content is read.
    if ((type != '0' && type != '\0' && type != '7') || *size > maxBytes) return notAProgram();
    std::string content;
    if (auto read = stream.read(static_cast<std::size_t>(*size), &content); !read)
      return unreadable(read.error().message());
    return std::optional(std::move(content));
  }
}

}  // namespace

Result<std::string> unpack(std::string_view name, std::string_view bytes, std::string_view platform,
                           const Context& ctx, std::size_t maxBytes, const UnpackProgress& progress) {
  // A ZIP's entry is found through its directory and only that one is inflated, within the bound; the
  // context is looked at before and between its pieces.
  if (ctx.cancelled()) return cancelledError();
  const bool zip = usesZip(platform);
  const std::string wanted = programName(platform);
  auto read = zip ? readZip(bytes, maxBytes, Watch{ctx, progress}) : readTarGz(bytes, maxBytes);
  const auto notAProgramError = [&] {
    return errorf("{} holds a {} that is not a program for this platform", name, wanted);
  };
  if (const auto* failure = std::get_if<Failure>(&read)) {
    if (failure->kind == Failure::notAProgram) return notAProgramError();
    if (failure->kind == Failure::cancelled) return cancelledError();
    if (failure->kind == Failure::twoPrograms) return errorf("{} holds more than one {}", name, wanted);
    return errorf("open {}: {}", name, failure->reason);
  }
  // No Failure and still no content: the archive could be read but has no such entry, which gets a
  // message of its own.
  auto& content = std::get<std::optional<std::string>>(read);
  if (!content)
    return zip ? errorf("{} holds no plovrin.exe", name) : errorf("{} holds no plovrin binary", name);
  // A matching name is not enough: the content must be a program for the platform asked for, not
  // for the one this runs on.
  if (!isProgramFor(*content, platform)) return notAProgramError();
  return std::move(*content);
}

}  // namespace plovrin::update
