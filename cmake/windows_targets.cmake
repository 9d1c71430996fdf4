# The libraries, plovrin.exe and the unit tests of the Windows build; src/CMakeLists.txt includes
# this in place of its own target list for WIN32 targets. Each library is the same folder as on
# Linux; what differs is the side of each platform concern that is built (files ending in
# _windows.cpp, by plovrin_library) and what is used: Windows' own WinHTTP, BCrypt and shell, zlib
# and generated tables in place of libcurl, libcrypto, libarchive and utf8proc.

plovrin_library(plovrin_support support)
target_sources(plovrin_support PRIVATE ${PLOVRIN_UNICODE_TABLES})
target_link_libraries(plovrin_support PUBLIC fmt::fmt nlohmann_json::nlohmann_json Threads::Threads)

plovrin_library(plovrin_platform platform)
set_source_files_properties(platform/posix.cpp PROPERTIES HEADER_FILE_ONLY ON)
# FOLDERID_RoamingAppData is data, from the uuid library; the shell itself is opened when needed.
target_link_libraries(plovrin_platform PUBLIC plovrin_support uuid)

plovrin_library(plovrin_cli cli)
target_link_libraries(plovrin_cli PUBLIC plovrin_support)

plovrin_library(plovrin_config config)
target_link_libraries(plovrin_config PUBLIC plovrin_support plovrin_platform)

# HTTP through WinHTTP (api/transport_winhttp.cpp). WinHTTP and BCrypt are opened on first use
# (api/shared_library_windows.cpp), as libcurl and libcrypto are on Linux: version, help and
# completion load neither.
plovrin_library(plovrin_api api)
set_source_files_properties(api/transport_curl.cpp api/curl_library.cpp PROPERTIES HEADER_FILE_ONLY ON)
target_link_libraries(plovrin_api PUBLIC plovrin_support)

# SHA-256 through BCrypt, release archives read with zlib (update/*_windows.cpp).
plovrin_library(plovrin_update update)
set_source_files_properties(update/archive.cpp update/archive_library.cpp update/checksum.cpp
                            update/crypto_library.cpp PROPERTIES HEADER_FILE_ONLY ON)
target_link_libraries(plovrin_update PUBLIC plovrin_api plovrin_platform ZLIB::ZLIB)

plovrin_library(plovrin_ui ui)
target_link_libraries(plovrin_ui PUBLIC plovrin_support)

plovrin_library(plovrin_tui_term tui/term)
target_link_libraries(plovrin_tui_term PUBLIC plovrin_support plovrin_platform)

plovrin_library(plovrin_tui tui)
target_link_libraries(plovrin_tui PUBLIC plovrin_tui_term plovrin_api plovrin_ui)

plovrin_library(plovrin_cmd cmd)
target_link_libraries(plovrin_cmd PUBLIC plovrin_cli plovrin_config plovrin_api plovrin_ui plovrin_platform
                                          plovrin_update plovrin_tui)

# wmain takes the arguments as Windows gives them, in UTF-16 (main_windows.cpp).
add_executable(plovrin main_windows.cpp)
target_link_libraries(plovrin PRIVATE plovrin_cmd)
target_link_options(plovrin PRIVATE -municode)

target_precompile_headers(plovrin_api PRIVATE <nlohmann/json.hpp> <fmt/format.h> <string> <vector> <map>)
target_precompile_headers(plovrin_cmd PRIVATE <nlohmann/json.hpp> <fmt/format.h> <string> <vector> <map>)

if(PLOVRIN_TESTS)
  # The unit tests that build for Windows, from the same sources as on Linux, and tests/windows with
  # those of the Windows side alone. The files left out need what Windows has not: a pseudo-terminal
  # (the terminal and interactive-mode pty tests), libarchive to write fixtures, the shared-library
  # loader of libcurl and libcrypto, mkdtemp, and the POSIX sockets of the fake service (api, tui and
  # cmd tests).
  set(_not_for_windows completion_test terminal_pty_test archive_test replace_test libraries_test)
  set(_windows_test_binaries)
  foreach(lib support cli ui tui_term update)
    set(_sources ${plovrin_${lib}_TESTS})
    foreach(_name ${_not_for_windows})
      list(FILTER _sources EXCLUDE REGEX "/${_name}\\.cpp$")
    endforeach()
    if(_sources)
      add_executable(${lib}_tests ${_sources})
      target_link_libraries(${lib}_tests PRIVATE plovrin_${lib} GTest::gtest GTest::gtest_main)
      target_include_directories(${lib}_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
      list(APPEND _windows_test_binaries ${lib}_tests)
    endif()
  endforeach()
  file(GLOB _windows_tests CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/windows/*_test.cpp)
  if(_windows_tests)
    add_executable(windows_tests ${_windows_tests})
    target_link_libraries(windows_tests PRIVATE plovrin_platform plovrin_api plovrin_update ws2_32
                                                GTest::gtest GTest::gtest_main)
    list(APPEND _windows_test_binaries windows_tests)
  endif()
  foreach(_binary ${_windows_test_binaries})
    add_test(NAME ${_binary} COMMAND ${_binary} --gtest_brief=1)
    list(APPEND _windows_test_files "$<TARGET_FILE:${_binary}>")
  endforeach()
  # What scripts/test-windows builds and runs.
  add_custom_target(windows_unit_tests DEPENDS ${_windows_test_binaries})
  list(JOIN _windows_test_files "\n" _windows_test_lines)
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/windows_test_binaries.txt CONTENT "${_windows_test_lines}\n")
endif()
