# The Windows programs, cross-built and tested under Wine (CTest label
# "windows"), where the MinGW-w64 cross compiler and Wine are installed
# (scripts/setup --windows installs them; CI does so always).
#
# "windows_build" configures and builds the cross build in
# QUILLFERN_WINDOWS_BINARY_DIR with cmake/mingw-w64-x86_64.cmake; then
# each of that build's tests runs as a test of this build: the unit tests
# and the dialog's tests as .exe files under Wine, and quillfern-cli.exe
# against this build's quillfern-cli on the same folders.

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
# Every test of the cross build is reported here as a test of its own,
# named windows_<name>: a GoogleTest case skipped inside one shows it as
# skipped. windows_tests_listed fails when the cross build has a test that
# is missing from this list.
set(windows_tests
  base_tests casefile_tests ordinary_tests convert_tests batch_tests os_tests
  picture_tests process_pool_tests report_tests dialog_tests cli_tests
  driver_output_tests subprocess_win_tests
  win_tests win32_platform_operations_test installer draw
  drawing_run_wine_test dialog_draw_wine_test cli_interrupt_wine_test)
foreach(name examples ordinary dvi nested refusals names)
  list(APPEND windows_tests
    cli_same_script_${name} cli_same_script_${name}_recursive)
endforeach()
set(runner ${CMAKE_CURRENT_LIST_DIR}/run-windows-test)
foreach(name IN LISTS windows_tests)
  add_test(NAME windows_${name}
    COMMAND sh ${runner} ${CMAKE_CTEST_COMMAND}
      ${QUILLFERN_WINDOWS_BINARY_DIR} ${name})
  set_tests_properties(windows_${name} PROPERTIES
    LABELS windows FIXTURES_REQUIRED windows_build SKIP_RETURN_CODE 77
    TIMEOUT 1500)
endforeach()
add_test(NAME windows_tests_listed
  COMMAND sh ${runner} ${CMAKE_CTEST_COMMAND}
    ${QUILLFERN_WINDOWS_BINARY_DIR} --known ${windows_tests})
# A first build compiles GoogleTest and the core for Windows. It is the
# longest test and every windows_ test waits for it: a high cost makes a
# fresh build (with no timings of earlier runs) start it first.
set_tests_properties(windows_build PROPERTIES
  LABELS windows FIXTURES_SETUP windows_build TIMEOUT 2400 COST 1000)
set_tests_properties(windows_tests_listed PROPERTIES
  LABELS windows FIXTURES_REQUIRED windows_build)
