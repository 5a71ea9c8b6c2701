# Makes the core's embedded R files for the package source exactly as the
# CMake build does:  cmake -DSOURCE=... -DTEMPLATE=... -DVARIABLE=...
# -DOUTPUT=... -P embed.cmake
file(READ ${SOURCE} ${VARIABLE})
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
