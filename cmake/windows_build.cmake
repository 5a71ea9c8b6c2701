# Configures and builds the cross build for Windows (cmake -P): SOURCE_DIR,
# BINARY_DIR, GENERATOR, WERROR and LINUX_CLI (the Linux quillfern-cli that
# quillfern-cli.exe is compared with) come from cmake/windows_tests.cmake.
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BINARY_DIR} -G ${GENERATOR}
    -D CMAKE_TOOLCHAIN_FILE=${SOURCE_DIR}/cmake/mingw-w64-x86_64.cmake
    -D CMAKE_BUILD_TYPE=Release
    # -O3 makes this compiler (GCC 12) warn falsely of overlapping copies
    # in std::string; -O2 does not.
    "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG"
    -D QUILLFERN_WERROR=${WERROR}
    -D QUILLFERN_LINUX_CLI=${LINUX_CLI}
  COMMAND_ERROR_IS_FATAL ANY)
execute_process(
  COMMAND ${CMAKE_COMMAND} --build ${BINARY_DIR} --parallel 2
  COMMAND_ERROR_IS_FATAL ANY)
