# The Windows programs, cross-built and tested under Wine (CTest label
# "windows"), where the MinGW-w64 cross compiler and Wine are installed
# (scripts/setup --windows installs them; CI does so always).
#
# "windows_build" configures and builds the cross build in
# QUILLFERN_WINDOWS_BINARY_DIR with cmake/mingw-w64-x86_64.cmake;
# "windows_tests" then runs that build's tests: the unit tests and the
# dialog's tests as .exe files under Wine, and quillfern-cli.exe against
# this build's quillfern-cli on the same folders.

option(QUILLFERN_WINDOWS_TESTS
  "Cross-build for Windows and test under Wine where the tools are installed" ON)
if(NOT QUILLFERN_WINDOWS_TESTS)
  return()
endif()

find_program(QUILLFERN_MINGW_CXX
  NAMES x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-g++)
find_program(QUILLFERN_WINE NAMES wine64 wine PATHS /usr/lib/wine /usr/lib64/wine)
if(NOT QUILLFERN_MINGW_CXX OR NOT QUILLFERN_WINE)
  message(STATUS "MinGW-w64 or Wine not found: no Windows build or tests "
                 "(scripts/setup --windows installs them)")
  return()
endif()

set(QUILLFERN_WINDOWS_BINARY_DIR ${CMAKE_BINARY_DIR}/windows
  CACHE PATH "Where the tests cross-build the Windows programs")

add_test(NAME windows_build
  COMMAND ${CMAKE_COMMAND}
    -D SOURCE_DIR=${PROJECT_SOURCE_DIR}
    -D BINARY_DIR=${QUILLFERN_WINDOWS_BINARY_DIR}
    -D GENERATOR=${CMAKE_GENERATOR}
    -D WERROR=${QUILLFERN_WERROR}
    -D LINUX_CLI=$<TARGET_FILE:quillfern-cli>
    -P ${CMAKE_CURRENT_LIST_DIR}/windows_build.cmake)
add_test(NAME windows_tests
  COMMAND ${CMAKE_CTEST_COMMAND} --test-dir ${QUILLFERN_WINDOWS_BINARY_DIR}
    --output-on-failure --timeout 600)
# A first build compiles GoogleTest and the core for Windows.
set_tests_properties(windows_build PROPERTIES
  LABELS windows FIXTURES_SETUP windows_build TIMEOUT 2400)
set_tests_properties(windows_tests PROPERTIES
  LABELS windows FIXTURES_REQUIRED windows_build TIMEOUT 1800)
