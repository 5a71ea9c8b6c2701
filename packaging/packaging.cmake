# Packaging: `cpack -G DEB` in the build folder makes the Debian packages
# of what `cmake --install` installs, one for each component: quillfern-cli
# (component "cli": the command line, no Qt) and quillfern (component
# "gui": the dialog, which depends on the first), so that a server can
# install the command line alone.
set(CPACK_PACKAGE_NAME quillfern)
set(CPACK_PACKAGE_VENDOR "Quillfern developers")
set(CPACK_PACKAGE_CONTACT "Quillfern developers <quillfern@example.org>")
# The summary line of both packages; their descriptions say which is which.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Turns a folder of kinship case files into one R script")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL cli)
if(QUILLFERN_BUILD_GUI)
  list(APPEND CPACK_COMPONENTS_ALL gui)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
# Both come from one source, whose changelog they carry.
set(CPACK_DEBIAN_PACKAGE_SOURCE quillfern)
# dpkg-shlibdeps (from dpkg-dev) finds the libraries the programs link.
# Qt's X11 plugin, which the dialog loads at run time, comes with
# libqt6gui6, one of the libraries it finds for the dialog.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The dialog's package depends on the command line's of the same version.
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)

set(CPACK_DEBIAN_CLI_PACKAGE_NAME quillfern-cli)
set(CPACK_DEBIAN_CLI_PACKAGE_SECTION science)
set(CPACK_COMPONENT_CLI_DESCRIPTION
    "Quillfern reads a folder of Kestrova case files (.kvr) and writes one R
script that, run in R with the Kestrova package, draws every pedigree of
every case into a PNG picture. This package holds the command line,
quillfern-cli, which needs no desktop; quillfern-cli --draw runs the script
in R and writes a report of the pictures.")
# Drawing (--draw, the dialog's "Draw pictures") runs R; converting alone
# does not, so R is recommended rather than required.
set(CPACK_DEBIAN_CLI_PACKAGE_RECOMMENDS "r-base-core")
# The one font every picture is drawn with, whatever else the machine has.
set(CPACK_DEBIAN_CLI_PACKAGE_DEPENDS "fonts-dejavu-core")

set(CPACK_DEBIAN_GUI_PACKAGE_NAME quillfern)
set(CPACK_DEBIAN_GUI_PACKAGE_SECTION science)
set(CPACK_COMPONENT_GUI_DESCRIPTION
    "Quillfern reads a folder of Kestrova case files (.kvr) and writes one R
script that, run in R with the Kestrova package, draws every pedigree of
every case into a PNG picture. This package holds the desktop dialog,
quillfern; the command line comes with quillfern-cli.")
set(CPACK_COMPONENT_GUI_DEPENDS cli)
# The dialog opens the finished script through xdg-open.
set(CPACK_DEBIAN_GUI_PACKAGE_RECOMMENDS "r-base-core, xdg-utils")

# What Debian asks of every package: the licence in its machine-readable
# form and the changelog, compressed, in the package's own documentation
# folder; a manual page for each program, in the package of the program. The changelog's newest entry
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
    set(component_quillfern-cli cli)
    set(summary_quillfern-cli
        "turn a folder of Kestrova case files into one R script and draw it")
    if(QUILLFERN_BUILD_GUI)
      list(APPEND programs quillfern)
      set(component_quillfern gui)
      set(summary_quillfern
          "dialog that turns a folder of Kestrova case files into one R script")
    endif()
    foreach(program ${programs})
      set(page ${CMAKE_BINARY_DIR}/packaging/${program}.1.gz)
      add_custom_command(OUTPUT ${page}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
        COMMAND ${QUILLFERN_HELP2MAN} --no-info --section=1
          "--name=${summary_${program}}"
          --include=${PROJECT_SOURCE_DIR}/packaging/man/${program}.h2m
          --output=${CMAKE_BINARY_DIR}/packaging/${program}.1
          $<TARGET_FILE:${program}>
        COMMAND gzip -9nf ${CMAKE_BINARY_DIR}/packaging/${program}.1
        DEPENDS ${program} ${PROJECT_SOURCE_DIR}/packaging/man/${program}.h2m
        COMMENT "Making the manual page of ${program}"
        VERBATIM)
      list(APPEND packaging_outputs ${page})
      install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
        COMPONENT ${component_${program}})
    endforeach()
  else()
    message(STATUS "help2man not found: no manual pages")
  endif()
  add_custom_target(packaging_files ALL DEPENDS ${packaging_outputs})
  # The user guide, which the manual pages name.
  install(FILES ${debian}/copyright ${changelog}
    ${PROJECT_SOURCE_DIR}/docs/user-guide.md
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/quillfern-cli COMPONENT cli)
  # Completion of the command line's options, their values and paths in
  # bash, where bash-completion looks for it.
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/bash-completion/quillfern-cli
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions
    COMPONENT cli)
  if(BUILD_TESTING)
    add_test(NAME bash_completion
      COMMAND bash ${PROJECT_SOURCE_DIR}/packaging/bash-completion/completion_test.sh
        ${PROJECT_SOURCE_DIR}/packaging/bash-completion/quillfern-cli
        $<TARGET_FILE:quillfern-cli>)
    set_tests_properties(bash_completion PROPERTIES LABELS packaging TIMEOUT 60)
  endif()
  # The example cases, so that a user of the package can try it without
  # the sources.
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/cases
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/quillfern-cli/examples
    COMPONENT cli)
  if(QUILLFERN_BUILD_GUI)
    install(FILES ${debian}/copyright ${changelog}
      DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/quillfern COMPONENT gui)
    # The case files' type, so that a file manager knows them and offers
    # the dialog ("Open with"), and what software centres show of it. The
    # release's date is the changelog's newest entry's.
    set(freedesktop ${PROJECT_SOURCE_DIR}/packaging/freedesktop)
    install(FILES ${freedesktop}/quillfern-mime.xml
      DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/mime/packages
      RENAME quillfern.xml COMPONENT gui)
    file(STRINGS ${debian}/changelog signed REGEX "^ -- " LIMIT_COUNT 1)
    string(REGEX MATCH "([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9])"
      day "${signed}")
    set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
    list(FIND months "${CMAKE_MATCH_2}" month)
    if(month LESS 0)
      message(FATAL_ERROR "packaging/debian/changelog: no date in \"${signed}\"")
    endif()
    math(EXPR month "${month} + 1" OUTPUT_FORMAT DECIMAL)
    if(month LESS 10)
      set(month 0${month})
    endif()
    set(day_of_month ${CMAKE_MATCH_1})
    if(day_of_month LESS 10)
      set(day_of_month 0${day_of_month})
    endif()
    set(RELEASE_DATE "${CMAKE_MATCH_3}-${month}-${day_of_month}")
    configure_file(${freedesktop}/org.example.quillfern.metainfo.xml.in
      ${CMAKE_BINARY_DIR}/packaging/org.example.quillfern.metainfo.xml @ONLY)
    install(FILES ${CMAKE_BINARY_DIR}/packaging/org.example.quillfern.metainfo.xml
      DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo COMPONENT gui)
  endif()

  find_program(QUILLFERN_LINTIAN lintian)
  if(BUILD_TESTING AND QUILLFERN_LINTIAN)
    add_test(NAME deb_package COMMAND ${PROJECT_SOURCE_DIR}/packaging/check-deb
      ${CMAKE_BINARY_DIR} ${PROJECT_VERSION})
    set_tests_properties(deb_package PROPERTIES LABELS packaging TIMEOUT 300)
  endif()
endif()

include(CPack)
