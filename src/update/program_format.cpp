/*
 * Decides from header fields whether an executable suits a platform. isProgramFor picks the ELF or
 * PE check by the platform's name, and both read their numbers through the bounded headerField
 * helpers, so a truncated file is refused instead of read past its end.
 */
#include "update/program_format.h"

#include <cstdint>

namespace plovrin::update {
namespace {

// Little-endian fields; 0 past the end, which no check below accepts.
std::uint32_t headerField16(std::string_view bytes, std::size_t at) {
  if (at + 2 > bytes.size()) return 0;
  // Without the casts a byte from 0x80 up could be sign-extended and set the upper bits. The bytes
  // 64 86 give 0x8664.
  return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
}
std::uint32_t headerField32(std::string_view bytes, std::size_t at) {
  if (at + 4 > bytes.size()) return 0;
  return headerField16(bytes, at) | headerField16(bytes, at + 2) << 16;
}

bool isElfFor(std::string_view bytes, std::uint32_t machine) {
  constexpr std::size_t kHeaderBytes = 64;
  constexpr char kClass64 = 2, kLittleEndian = 1, kCurrentVersion = 1;
  constexpr std::uint32_t kExecutable = 2, kPositionIndependent = 3;
  // The literal is split because a hexadecimal escape takes every hexadecimal digit after it, and
  // the E would count as one.
  if (bytes.size() < kHeaderBytes || !bytes.starts_with("\x7f"
                                                        "ELF")) {
    return false;
  }
  if (bytes[4] != kClass64 || bytes[5] != kLittleEndian || bytes[6] != kCurrentVersion) return false;
  const std::uint32_t type = headerField16(bytes, 16);
  return (type == kExecutable || type == kPositionIndependent) && headerField16(bytes, 18) == machine;
}

bool isConsolePeForAmd64(std::string_view bytes) {
  constexpr std::uint32_t kMachineAmd64 = 0x8664, kPe32Plus = 0x20B, kConsole = 3;
  constexpr std::uint32_t kExecutableImage = 0x0002, kDll = 0x2000;
  if (!bytes.starts_with("MZ")) return false;
  // The field at 0x3C holds the offset of the PE signature; in a file too short to have it this
  // reads 0, which the next line refuses.
  const std::size_t pe = headerField32(bytes, 0x3C);
  // The upper bound must come before substr, which throws when its start lies past the end. The
  // explicit length 4 keeps the two zero bytes in the comparison.
  if (pe < 0x40 || pe > bytes.size() || bytes.substr(pe, 4) != std::string_view("PE\0\0", 4)) return false;
  const std::size_t fileHeader = pe + 4;
  const std::size_t optionalHeader = fileHeader + 20;
  // The file header has the machine at 0, the optional header's size at 16 and these flags at 18.
  // The 70 below is the 68 bytes before the subsystem plus its own 2.
  const std::uint32_t characteristics = headerField16(bytes, fileHeader + 18);
  // The subsystem lies 68 bytes into the optional header, which must be long enough to hold it.
  return headerField16(bytes, fileHeader) == kMachineAmd64 && (characteristics & kExecutableImage) &&
         !(characteristics & kDll) && headerField16(bytes, fileHeader + 16) >= 70 &&
         headerField16(bytes, optionalHeader) == kPe32Plus &&
         headerField16(bytes, optionalHeader + 68) == kConsole;
}

}  // namespace

bool isProgramFor(std::string_view bytes, std::string_view platform) {
  constexpr std::uint32_t kElfAmd64 = 62, kElfArm64 = 183;
  if (platform == "linux-amd64") return isElfFor(bytes, kElfAmd64);
  if (platform == "linux-arm64") return isElfFor(bytes, kElfArm64);
  if (platform == "windows-amd64") return isConsolePeForAmd64(bytes);
  return false;
}

}  // namespace plovrin::update
