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
  # The unit and command tests that build for Windows, from the same sources as on Linux, against the
  # same FakeService (tests/fake_service, served over Winsock here) through WinHTTP; tests/windows
  # holds those of the Windows side alone.
  set(_test_links_support plovrin_support)
  set(_test_links_platform plovrin_platform)
  set(_test_links_cli plovrin_cli)
  set(_test_links_config plovrin_config)
  set(_test_links_api plovrin_api plovrin_fake_service)
  set(_test_links_ui plovrin_ui)
  set(_test_links_update plovrin_update plovrin_fake_service)
  set(_test_links_cmd plovrin_cmd plovrin_test_support plovrin_fake_service)
  set(_test_links_tui_term plovrin_tui_term)
  set(_test_links_tui plovrin_tui plovrin_fake_service)

  # Test files that cannot apply on Windows, by name:
  # - completion_test: the completion scripts are run by bash, which Windows has not.
  # - terminal_pty_test, run_pty_test: they drive the terminal through a pseudo-terminal; the Windows
  #   console is tested in tests/windows.
  # - archive_test, libraries_test, replace_test, update_test (of cmd): their release archives are
  #   written with libarchive, and they load libcurl, libarchive and libcrypto, none of which is built
  #   for MinGW; Windows reads its ZIP releases with zlib (tests/windows/archive_test.cpp), and
  #   scripts/test-windows updates plovrin.exe end to end from a release the sandbox offers.
  # - transport_curl_test, shared_library_test: libcurl's side of the transport and the POSIX
  #   loader; WinHTTP is tested in tests/windows/transport_test.cpp.
  # - config_posix_test: the XDG configuration folder and owner-only mode bits; Windows keeps the
  #   configuration under the user's roaming application data, private to the user by its access list
  #   (tests/windows/platform_test.cpp).
  set(_not_for_windows completion_test terminal_pty_test run_pty_test archive_test replace_test libraries_test
                       update_test transport_curl_test shared_library_test config_posix_test)

  # Single tests that cannot apply on Windows, as a GoogleTest filter per binary:
  # - ConcurrentSavesNeverLeaveAFileThatFailsToLoad: Windows cannot replace a file that anyone holds
  #   open, and the test's reader, which loads the file without a pause, can hold off a save past its
  #   second of retries (on Linux the rename never waits for readers).
  set(_windows_filter_config "-ConfigFile.ConcurrentSavesNeverLeaveAFileThatFailsToLoad")

  # The command tests (cmd) and those of the interactive mode (tui) build from the same fixture but are
  # not run here yet.
  set(_windows_test_binaries)
  foreach(lib support platform cli config api ui update tui_term)
    set(_sources ${plovrin_${lib}_TESTS})
    foreach(_name ${_not_for_windows})
      list(FILTER _sources EXCLUDE REGEX "/${_name}\\.cpp$")
    endforeach()
    if(_sources)
      add_executable(${lib}_tests ${_sources})
      target_link_libraries(${lib}_tests PRIVATE ${_test_links_${lib}} GTest::gtest GTest::gtest_main)
      target_include_directories(${lib}_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
      set_target_properties(${lib}_tests PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 6)
      list(APPEND _windows_test_binaries ${lib}_tests)
    endif()
  endforeach()
  if(TARGET cmd_tests)
    target_precompile_headers(cmd_tests REUSE_FROM plovrin_cmd)
  endif()
  if(TARGET api_tests)
    target_precompile_headers(api_tests REUSE_FROM plovrin_api)
  endif()
  file(GLOB _windows_tests CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/windows/*_test.cpp)
  if(_windows_tests)
    add_executable(windows_tests ${_windows_tests})
    target_link_libraries(windows_tests PRIVATE plovrin_platform plovrin_api plovrin_update ws2_32
                                                GTest::gtest GTest::gtest_main)
    list(APPEND _windows_test_binaries windows_tests)
  endif()
  # scripts/test-windows runs each line: the binary, then its arguments.
  set(_windows_test_lines)
  foreach(_binary ${_windows_test_binaries})
    set(_filter)
    string(REPLACE "_tests" "" _lib ${_binary})
    if(DEFINED _windows_filter_${_lib})
      set(_filter "--gtest_filter=${_windows_filter_${_lib}}")
    endif()
    add_test(NAME ${_binary} COMMAND ${_binary} --gtest_brief=1 ${_filter})
    list(APPEND _windows_test_lines "$<TARGET_FILE:${_binary}> ${_filter}")
  endforeach()
  # What scripts/test-windows builds and runs.
  add_custom_target(windows_unit_tests DEPENDS ${_windows_test_binaries})
  list(JOIN _windows_test_lines "\n" _windows_test_text)
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/windows_test_binaries.txt CONTENT "${_windows_test_text}\n")
endif()
