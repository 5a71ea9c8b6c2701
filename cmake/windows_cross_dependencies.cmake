# Dependencies of the cross build for Windows. Debian ships GoogleTest as
# sources and CLI11 and nlohmann-json as headers only, so they serve any
# target: GoogleTest is built here with the cross compiler, and the headers
# are used from folders of their own (the build machine's include folder as a whole would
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

# nlohmann-json is headers only as well, served the same way.
set(QUILLFERN_NLOHMANN_JSON_HEADERS /usr/include/nlohmann
  CACHE PATH "nlohmann-json's header folder")
set(nlohmann ${CMAKE_BINARY_DIR}/nlohmann_json)
file(MAKE_DIRECTORY ${nlohmann}/include)
file(CREATE_LINK ${QUILLFERN_NLOHMANN_JSON_HEADERS} ${nlohmann}/include/nlohmann
  SYMBOLIC)
file(WRITE ${nlohmann}/nlohmann_jsonConfig.cmake "\
if(NOT TARGET nlohmann_json::nlohmann_json)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES ${nlohmann}/include)
endif()
")
set(nlohmann_json_DIR ${nlohmann} CACHE PATH "nlohmann-json's package file"
  FORCE)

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
