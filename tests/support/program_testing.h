// Headers of programs of each platform for the tests of self-update: enough of an ELF file or a PE
// image for update/program_format.h to tell what it is, with each field that decides set apart.
#pragma once

#include <cstdint>
#include <string>

namespace plovrin::update::testing {

inline void putLe16(std::string& bytes, std::size_t at, std::uint32_t value) {
  bytes[at] = static_cast<char>(value & 0xFF);
  bytes[at + 1] = static_cast<char>(value >> 8 & 0xFF);
}

struct Elf {
  char cls = 2, data = 1;
  std::uint32_t type = 3, machine = 62;
  std::string bytes() const {
    std::string header(
        "\x7f"
        "ELF",
        4);
    header.resize(64, '\0');
    header[4] = cls;
    header[5] = data;
    header[6] = 1;
    putLe16(header, 16, type);
    putLe16(header, 18, machine);
    return header + "junk after the header";
  }
};

struct Pe {
  std::uint32_t machine = 0x8664, characteristics = 0x0022, magic = 0x20B, subsystem = 3;
  std::string bytes() const {
    std::string image("MZ", 2);
    image.resize(0x80 + 24 + 240, '\0');
    putLe16(image, 0x3C, 0x80);
    image.replace(0x80, 4, std::string("PE\0\0", 4));
    putLe16(image, 0x84, machine);
    putLe16(image, 0x84 + 16, 240);  // the optional header's size
    putLe16(image, 0x84 + 18, characteristics);
    putLe16(image, 0x98, magic);
    putLe16(image, 0x98 + 68, subsystem);
    return image;
  }
};

// A program of each platform release archives carry.
inline const std::string kElfProgram = Elf{}.bytes();
inline const std::string kPeProgram = Pe{}.bytes();

}  // namespace plovrin::update::testing
