# What the Windows build links, included by the top-level CMakeLists.txt for WIN32 targets.
#
# plovrin.exe is linked statically against the C++ runtime, libgcc and winpthread, so that it runs
# on a Windows machine with nothing else installed; everything else it uses (WinHTTP, BCrypt, the
# console, the shell) is part of Windows.

if(PLOVRIN_SANITIZE)
  message(FATAL_ERROR "the sanitizers are not available for MinGW-w64 builds")
endif()
add_link_options(-static -static-libgcc -static-libstdc++)
# Windows 10 (0x0A00): virtual-terminal consoles and the WinHTTP options the transport sets.
add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00 UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN)
# The thread-safe localtime_r and gmtime_r of POSIX, which MinGW offers on request.
add_compile_definitions(_POSIX_THREAD_SAFE_FUNCTIONS=200112L)

find_package(Threads REQUIRED)
set(ZLIB_USE_STATIC_LIBS ON)
find_package(ZLIB REQUIRED)

# nlohmann/json and {fmt} are header-only here, taken from the build machine's Debian packages. Only
# their own folders are made visible, never /usr/include itself, whose C library and Linux builds of
# other libraries must not reach the Windows program.
set(_host_headers ${CMAKE_BINARY_DIR}/host-include)
file(MAKE_DIRECTORY ${_host_headers})
foreach(_dir nlohmann fmt)
  if(NOT EXISTS /usr/include/${_dir})
    message(FATAL_ERROR "/usr/include/${_dir} is missing: scripts/build-windows installs it")
  endif()
  file(CREATE_LINK /usr/include/${_dir} ${_host_headers}/${_dir} SYMBOLIC)
endforeach()
add_library(fmt::fmt INTERFACE IMPORTED)
set_target_properties(fmt::fmt PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${_host_headers}
                                          INTERFACE_COMPILE_DEFINITIONS FMT_HEADER_ONLY=1)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${_host_headers})

# utf8proc is not built for MinGW: its tables are, generated on the build machine from its utf8proc by
# tools/unicode_tables (scripts/build-windows runs it), and support/unicode_windows.cpp reads them.
set(PLOVRIN_UNICODE_TABLES "" CACHE FILEPATH "unicode_tables.cpp written by tools/unicode_tables")
if(NOT EXISTS "${PLOVRIN_UNICODE_TABLES}")
  message(FATAL_ERROR "give -DPLOVRIN_UNICODE_TABLES=<unicode_tables.cpp from tools/unicode_tables>")
endif()

# GoogleTest and GoogleMock built for Windows from the source Debian ships.
if(PLOVRIN_TESTS)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  # Its own CMakeLists.txt names the targets GTest::gtest, GTest::gtest_main and GTest::gmock as the
  # installed package does.
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
endif()
