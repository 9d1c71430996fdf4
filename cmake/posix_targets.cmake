# What the Linux build adds to the libraries of src/CMakeLists.txt (which includes this file): the
# libraries it takes from the system, the program with its manual pages, and the checks of its
# start-up.

target_link_libraries(plovrin_support PUBLIC "$<IF:${PLOVRIN_SELF_CONTAINED},fmt::fmt-header-only,fmt::fmt>")
if(UTF8PROC_STATIC_LIBRARY)
  target_link_libraries(plovrin_support PUBLIC
                        "$<IF:${PLOVRIN_SELF_CONTAINED},${UTF8PROC_STATIC_LIBRARY},PkgConfig::UTF8PROC>")
  target_include_directories(plovrin_support PUBLIC ${UTF8PROC_INCLUDE_DIRS})
else()
  target_link_libraries(plovrin_support PUBLIC PkgConfig::UTF8PROC)
endif()

# libcurl, libarchive and libcrypto are opened on first use (platform/shared_library.h), so that
# commands which never need them start without loading them: the program takes only their headers.
target_link_libraries(plovrin_platform PUBLIC ${CMAKE_DL_LIBS})
# The Secret Service through libsecret, opened on first use too (platform/credential_store_posix.cpp).
pkg_check_modules(LIBSECRET REQUIRED libsecret-1)
target_include_directories(plovrin_platform SYSTEM PRIVATE ${LIBSECRET_INCLUDE_DIRS})
target_include_directories(plovrin_api SYSTEM PUBLIC
  $<TARGET_PROPERTY:CURL::libcurl,INTERFACE_INCLUDE_DIRECTORIES>)

# Reading release archives and checking them: libarchive and OpenSSL's libcrypto.
target_include_directories(plovrin_update SYSTEM PUBLIC
  $<TARGET_PROPERTY:LibArchive::LibArchive,INTERFACE_INCLUDE_DIRECTORIES>
  $<TARGET_PROPERTY:OpenSSL::Crypto,INTERFACE_INCLUDE_DIRECTORIES>)

# --jq: libjq is opened on first use like libcurl (frame/jq_filter_posix.cpp); only its headers are taken.
find_path(JQ_INCLUDE_DIR jq.h REQUIRED)
target_include_directories(plovrin_frame SYSTEM PRIVATE ${JQ_INCLUDE_DIR})

add_executable(plovrin main.cpp)
target_link_libraries(plovrin PRIVATE plovrin_cmd)
# The program calls three functions of libm: round, and fegetround and fesetround in libstdc++'s
# floating-point conversions. A release takes them from libm.a, so that `plovrin version` does not
# load libm.so at every start (eight page faults of its 120). lld takes an archive's members
# wherever the archive stands on the line; the GNU linker would leave libm.so to the later -lm.
if(PLOVRIN_LLD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT PLOVRIN_SANITIZE)
  target_link_options(plovrin PRIVATE
    "$<${PLOVRIN_SELF_CONTAINED}:LINKER:--push-state,-Bstatic,-lm,--pop-state>")
endif()
install(TARGETS plovrin RUNTIME DESTINATION bin)

# The manual pages, one per command, written from the command tree into <build>/man/man1 and
# installed beside the program, so that `man plovrin-rate` works after `cmake --install`.
add_executable(plovrin-man-pages man_pages.cpp)
target_link_libraries(plovrin-man-pages PRIVATE plovrin_cmd)
set(PLOVRIN_MAN_DIR ${PROJECT_BINARY_DIR}/man/man1)
add_custom_command(OUTPUT ${PLOVRIN_MAN_DIR}/plovrin.1
                   COMMAND plovrin-man-pages ${PLOVRIN_MAN_DIR}
                   DEPENDS plovrin-man-pages COMMENT "Writing the manual pages")
add_custom_target(man_pages ALL DEPENDS ${PLOVRIN_MAN_DIR}/plovrin.1)
install(DIRECTORY ${PLOVRIN_MAN_DIR}/ DESTINATION share/man/man1 FILES_MATCHING PATTERN "*.1")

# What scripts/bench holds plovrin's start-up to: a hello world built with the same flags.
file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/startup_reference.cpp
     CONTENT "#include <iostream>\nint main() { std::cout << \"hello world\\n\"; }\n")
add_executable(startup_reference EXCLUDE_FROM_ALL ${CMAKE_CURRENT_BINARY_DIR}/startup_reference.cpp)

# The tests of self-update and of the commands write release archives with libarchive
# (update/archive_testing.h).
list(APPEND _test_links_update LibArchive::LibArchive)
list(APPEND _test_links_cmd LibArchive::LibArchive)

function(plovrin_register_tests)
  # The tiers of the tests are CTest labels (`ctest -L command`): the command tests, which run the
  # program's entry point against the fake service (those of the commands and of the frame they
  # share), and the unit tests of the libraries.
  foreach(_binary ${ARGN})
    set(_label unit)
    if(_binary STREQUAL "cmd_tests" OR _binary STREQUAL "frame_tests")
      set(_label command)
    endif()
    gtest_discover_tests(${_binary} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                         PROPERTIES TIMEOUT 120 LABELS ${_label})
  endforeach()
  # The program as three releases, for the self-update scenario (tests/e2e/e2e.sh update), which
  # packs them with scripts/release.
  set(_releases)
  foreach(_version 0.7.0 0.7.1 0.7.2)
    plovrin_update_test_release(_release main.cpp ${_version})
    list(APPEND _releases ${_release})
  endforeach()
  add_custom_target(update_test_releases ALL DEPENDS ${_releases})
  # Commands that need no service start without the libraries that only requests and self-update
  # use: the loader lists every file it loads, and none of theirs may be among them.
  set(_startup_version "version")
  set(_startup_help "--help")
  set(_startup_completion "__complete topics \"\"")
  set(_startup_version_flag "--version")
  foreach(_name version version_flag help completion)
    add_test(NAME startup_loads_no_network_library_${_name}
             COMMAND sh -c "LD_DEBUG=files \"$0\" ${_startup_${_name}}" $<TARGET_FILE:plovrin>)
    set_tests_properties(startup_loads_no_network_library_${_name} PROPERTIES
      ENVIRONMENT "PLOVRIN_CONFIG=${CMAKE_CURRENT_BINARY_DIR}/no-config-here.json"
      FAIL_REGULAR_EXPRESSION "file=lib(curl|archive|crypto|ssl|gnutls|jq|onig|secret)" LABELS startup)
  endforeach()
endfunction()
