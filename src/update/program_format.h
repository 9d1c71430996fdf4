// Whether the bytes of a release's executable are a program the platform can run, read from the
// executable's own header rather than from its first bytes alone: an ELF file for another machine
// or a Windows program in a Linux release starts with the right magic bytes too, and once installed
// would fail with "Exec format error".
#pragma once

#include <string_view>

namespace plovrin::update {

// linux-amd64 and linux-arm64: a 64-bit little-endian ELF file for x86-64 or AArch64, executable or
// position-independent. windows-amd64: a PE32+ image for x86-64, an executable (no DLL) of the
// console subsystem. Any other platform has no program that passes.
bool isProgramFor(std::string_view bytes, std::string_view platform);

}  // namespace plovrin::update
