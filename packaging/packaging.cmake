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

include(CPack)
