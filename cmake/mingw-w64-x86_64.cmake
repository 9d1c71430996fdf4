# Cross-building plovrin.exe for Windows x64 with Debian's MinGW-w64 (g++-mingw-w64-x86-64-posix:
# the POSIX thread model, which std::thread and std::mutex need).
#   cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${_triple}-windres)

# Libraries and headers come from the MinGW sysroot only: the build machine's own /usr/include
# (glibc, Linux builds of every dependency) must never leak into the Windows program.
set(CMAKE_FIND_ROOT_PATH /usr/${_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Tests and try_run results run under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)

# LLVM's archiver writes the libraries in under a second each, where MinGW's ar took close to a
# minute for the largest (a unity build's objects hold many thousands of template symbols).
find_program(PLOVRIN_LLVM_AR NAMES llvm-ar-14 llvm-ar)
find_program(PLOVRIN_LLVM_RANLIB NAMES llvm-ranlib-14 llvm-ranlib)
if(PLOVRIN_LLVM_AR AND PLOVRIN_LLVM_RANLIB)
  set(CMAKE_AR ${PLOVRIN_LLVM_AR})
  set(CMAKE_RANLIB ${PLOVRIN_LLVM_RANLIB})
endif()

