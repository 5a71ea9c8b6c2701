# Packaging: `cpack -G DEB` in the build folder makes a Debian package of
# everything `cmake --install` installs.
set(CPACK_PACKAGE_NAME quillfern)
set(CPACK_PACKAGE_VENDOR "Quillfern developers")
set(CPACK_PACKAGE_CONTACT "Quillfern developers <quillfern@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Turns a folder of kinship case files into one R script")
set(CPACK_PACKAGE_DESCRIPTION
    "Quillfern reads a folder of Kestrova case files (.kvr) and writes one R
script that, run in R with the Kestrova package, draws every pedigree of
every case into a PNG picture. It comes as a desktop dialog (quillfern)
and a command line (quillfern-cli).")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
# dpkg-shlibdeps (from dpkg-dev) finds the libraries the programs link.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's X11 plugin, which the dialog loads at run time, comes with
# libqt6gui6, one of the libraries found above.
if(QUILLFERN_BUILD_GUI)
  # The dialog opens the finished script through xdg-open.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
endif()
# The script is run in R; quillfern-cli --draw runs R itself.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "r-base-core")

# What Debian asks of every package: the licence in its machine-readable
# form and the changelog, compressed, in the package's documentation
# folder; a manual page for each program. The changelog's newest entry
# must name the project's version, so that the package says one version.
if(UNIX AND NOT CMAKE_CROSSCOMPILING)
  set(debian ${PROJECT_SOURCE_DIR}/packaging/debian)
  file(STRINGS ${debian}/changelog newest LIMIT_COUNT 1)
  if(NOT newest MATCHES "^quillfern \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "packaging/debian/changelog: the newest entry is "
                        "\"${newest}\", not version ${PROJECT_VERSION}")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${debian}/changelog)
  set(docdir ${CMAKE_INSTALL_DATAROOTDIR}/doc/quillfern)
  set(changelog ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
  add_custom_command(OUTPUT ${changelog}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
    COMMAND ${CMAKE_COMMAND} -E copy ${debian}/changelog
      ${CMAKE_BINARY_DIR}/packaging/changelog
    COMMAND gzip -9nf ${CMAKE_BINARY_DIR}/packaging/changelog
    DEPENDS ${debian}/changelog
    COMMENT "Compressing the Debian changelog"
    VERBATIM)
  set(packaging_outputs ${changelog})

  # Manual pages made from each program's --help and --version, so that
  # they cannot drift from the programs.
  find_program(QUILLFERN_HELP2MAN help2man)
  if(QUILLFERN_HELP2MAN)
    set(programs quillfern-cli)
    set(summary_quillfern-cli
        "turn a folder of Kestrova case files into one R script and draw it")
    if(QUILLFERN_BUILD_GUI)
      list(APPEND programs quillfern)
      set(summary_quillfern
          "dialog that turns a folder of Kestrova case files into one R script")
    endif()
    foreach(program ${programs})
      set(page ${CMAKE_BINARY_DIR}/packaging/${program}.1.gz)
      add_custom_command(OUTPUT ${page}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
        COMMAND ${QUILLFERN_HELP2MAN} --no-info --section=1
          "--name=${summary_${program}}"
          --output=${CMAKE_BINARY_DIR}/packaging/${program}.1
          $<TARGET_FILE:${program}>
        COMMAND gzip -9nf ${CMAKE_BINARY_DIR}/packaging/${program}.1
        DEPENDS ${program}
        COMMENT "Making the manual page of ${program}"
        VERBATIM)
      list(APPEND packaging_outputs ${page})
      install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    endforeach()
  else()
    message(STATUS "help2man not found: no manual pages")
  endif()
  add_custom_target(packaging_files ALL DEPENDS ${packaging_outputs})
  install(FILES ${debian}/copyright ${changelog} DESTINATION ${docdir})

  find_program(QUILLFERN_LINTIAN lintian)
  if(BUILD_TESTING AND QUILLFERN_LINTIAN)
    add_test(NAME deb_package COMMAND ${PROJECT_SOURCE_DIR}/packaging/check-deb
      ${CMAKE_BINARY_DIR} ${PROJECT_VERSION})
    set_tests_properties(deb_package PROPERTIES LABELS packaging TIMEOUT 300)
  endif()
endif()

include(CPack)
