# What the Windows build adds to the libraries of src/CMakeLists.txt (which includes this file for
# WIN32 targets): Windows' own WinHTTP, BCrypt and shell, zlib and generated Unicode tables in place
# of libcurl, libcrypto, libarchive and utf8proc; plovrin.exe; and the list of test binaries that
# scripts/test-windows runs under Wine.

target_sources(plovrin_support PRIVATE ${PLOVRIN_UNICODE_TABLES})
target_link_libraries(plovrin_support PUBLIC fmt::fmt)

# FOLDERID_RoamingAppData is data, from the uuid library; the shell itself is opened when needed.
target_link_libraries(plovrin_platform PUBLIC uuid)
# The Credential Manager (platform/credential_store_windows.cpp) is advapi32's, a library every
# process has loaded already.
target_link_libraries(plovrin_platform PUBLIC advapi32)

# HTTP through WinHTTP (api/transport_winhttp_windows.cpp). WinHTTP and BCrypt are opened on first
# use (platform/shared_library_windows.cpp), as libcurl and libcrypto are on Linux: version, help and
# completion load neither. SHA-256 through BCrypt, release archives read with zlib
# (update/*_windows.cpp).
target_link_libraries(plovrin_update PUBLIC ZLIB::ZLIB)

# wmain takes the arguments as Windows gives them, in UTF-16 (main_windows.cpp).
add_executable(plovrin main_windows.cpp)
target_link_libraries(plovrin PRIVATE plovrin_cmd)
target_link_options(plovrin PRIVATE -municode)

# The tests of one side alone end in _posix_test.cpp (src/CMakeLists.txt leaves them out here): the
# completion scripts run by bash; the terminal driven through a pseudo-terminal (the Windows console
# is tested in tests/windows); release archives written with libarchive and libcurl, libarchive and
# libcrypto loaded (Windows reads its ZIP releases with zlib, tests/windows/archive_test.cpp, and
# scripts/test-windows updates plovrin.exe end to end from a release the sandbox offers); libcurl's
# side of the transport (WinHTTP: tests/windows/transport_test.cpp); the XDG configuration folder
# and owner-only mode bits (tests/windows/platform_test.cpp); the POSIX loader of shared libraries;
# --jq through libjq (not built for MinGW: jq_windows_test.cpp).

# Single tests that cannot apply on Windows, as a GoogleTest filter per binary:
# - ConcurrentSavesNeverLeaveAFileThatFailsToLoad: Windows cannot replace a file that anyone holds
#   open, and the test's reader, which loads the file without a pause, can hold off a save past its
#   second of retries (on Linux the rename never waits for readers).
set(_windows_filter_config "-ConfigFile.ConcurrentSavesNeverLeaveAFileThatFailsToLoad")

# The test binaries run under Wine, each with its filter: CTest in this build, and
# scripts/test-windows from the list this writes. tests/windows holds the tests of the Windows side
# alone.
function(plovrin_register_tests)
  set(_binaries ${ARGN})
  file(GLOB _windows_tests CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/windows/*_test.cpp)
  if(_windows_tests)
    add_executable(windows_tests ${_windows_tests})
    target_link_libraries(windows_tests PRIVATE plovrin_platform plovrin_api plovrin_update ws2_32
                                                GTest::gtest GTest::gtest_main)
    # The helpers the tests share (support/program_testing.h).
    target_include_directories(windows_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    list(APPEND _binaries windows_tests)
  endif()
  set(_lines)
  foreach(_binary ${_binaries})
    set(_filter)
    string(REPLACE "_tests" "" _lib ${_binary})
    if(DEFINED _windows_filter_${_lib})
      set(_filter "--gtest_filter=${_windows_filter_${_lib}}")
    endif()
    add_test(NAME ${_binary} COMMAND ${_binary} --gtest_brief=1 ${_filter})
    list(APPEND _lines "$<TARGET_FILE:${_binary}> ${_filter}")
  endforeach()
  # A stand-in for the desktop's file manager: plovrin.exe started by it must say that it is a command
  # line tool (scripts/test-windows).
  add_executable(file_manager_stand_in ${PROJECT_SOURCE_DIR}/tests/windows/explorer/explorer.cpp)
  set_target_properties(file_manager_stand_in PROPERTIES OUTPUT_NAME explorer
                                                         RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/stand-in)
  target_link_options(file_manager_stand_in PRIVATE -municode)
  # plovrin.exe as two releases, for the self-update of scripts/test-windows.
  set(_releases)
  foreach(_version 0.98.0 0.99.0)
    plovrin_update_test_release(_release main_windows.cpp ${_version} -municode)
    list(APPEND _releases ${_release})
  endforeach()
  add_custom_target(windows_unit_tests DEPENDS ${_binaries} file_manager_stand_in ${_releases})
  list(JOIN _lines "\n" _text)
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/windows_test_binaries.txt CONTENT "${_text}\n")
endfunction()
