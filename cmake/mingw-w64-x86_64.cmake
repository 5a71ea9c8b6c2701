# Cross build for 64-bit Windows with the MinGW-w64 compilers (Debian
# g++-mingw-w64-x86-64):
#   cmake -S . -B build-windows -G Ninja \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# Programs and tests run under Wine (Debian wine64) when it is installed.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QUILLFERN_MINGW_TRIPLE x86_64-w64-mingw32)

# The "posix" thread model gives the complete C++ thread library; the
# "win32" one of this compiler generation lacks std::mutex and friends.
find_program(CMAKE_C_COMPILER
  NAMES ${QUILLFERN_MINGW_TRIPLE}-gcc-posix ${QUILLFERN_MINGW_TRIPLE}-gcc
  REQUIRED)
find_program(CMAKE_CXX_COMPILER
  NAMES ${QUILLFERN_MINGW_TRIPLE}-g++-posix ${QUILLFERN_MINGW_TRIPLE}-g++
  REQUIRED)
find_program(CMAKE_RC_COMPILER
  NAMES ${QUILLFERN_MINGW_TRIPLE}-windres windres
  REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/${QUILLFERN_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every program carries its C and C++ run-time and the thread library, so
# that each .exe runs on its own, without DLLs beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Tests, and GoogleTest's listing of them, run the programs through Wine in
# a prefix of their own below the build tree.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(QUILLFERN_WINE NAMES wine64 wine
    PATHS /usr/lib/wine /usr/lib64/wine
    NO_CMAKE_FIND_ROOT_PATH)
  if(QUILLFERN_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR
      ${CMAKE_CURRENT_LIST_DIR}/run-under-wine ${QUILLFERN_WINE}
      ${CMAKE_BINARY_DIR}/wine-prefix)
  endif()
endif()
