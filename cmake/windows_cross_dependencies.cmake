# Dependencies of the cross build for Windows. Debian ships GoogleTest as
# sources and CLI11 as headers only, so both serve any target: GoogleTest is
# built here with the cross compiler, and CLI11's headers are used from a
# folder of their own (the build machine's include folder as a whole would
# bring its C library's headers along).

set(QUILLFERN_GOOGLETEST_SOURCE /usr/src/googletest
  CACHE PATH "GoogleTest sources to build for the target")
set(QUILLFERN_CLI11_HEADERS /usr/include/CLI
  CACHE PATH "CLI11's header folder")

set(cli11 ${CMAKE_BINARY_DIR}/cli11)
file(MAKE_DIRECTORY ${cli11}/include)
file(CREATE_LINK ${QUILLFERN_CLI11_HEADERS} ${cli11}/include/CLI SYMBOLIC)
file(WRITE ${cli11}/CLI11Config.cmake "\
if(NOT TARGET CLI11::CLI11)
  add_library(CLI11::CLI11 INTERFACE IMPORTED)
  set_target_properties(CLI11::CLI11 PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES ${cli11}/include)
endif()
")
set(CLI11_DIR ${cli11} CACHE PATH "CLI11's package file" FORCE)

if(BUILD_TESTING)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${QUILLFERN_GOOGLETEST_SOURCE}
    ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

  # Under Wine every program start costs a moment, and listing a program's
  # cases means starting it at build time. So each test program is one
  # test here, run whole; its output names any case that fails.
  function(gtest_discover_tests target)
    add_test(NAME ${target} COMMAND ${target})
    set_tests_properties(${target} PROPERTIES LABELS windows)
  endfunction()
endif()
