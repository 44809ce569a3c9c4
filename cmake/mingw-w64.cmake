# Cross build of tevo.exe for 64-bit Windows with Debian's mingw-w64 compiler
# (g++-mingw-w64-x86-64-posix; zlib from libz-mingw-w64-dev). The tests run
# under Wine (wine64):
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release
#   cmake --build build-win && ctest --test-dir build-win
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TEVO_MINGW_TRIPLE x86_64-w64-mingw32)
# The posix flavour of the compiler: std::thread and friends over winpthreads.
find_program(CMAKE_C_COMPILER NAMES ${TEVO_MINGW_TRIPLE}-gcc-posix ${TEVO_MINGW_TRIPLE}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${TEVO_MINGW_TRIPLE}-g++-posix ${TEVO_MINGW_TRIPLE}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${TEVO_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TEVO_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test executables run under Wine through wine-run.sh (quiet, no window, one
# lasting Wine server), with the prefix (made on the first run, in about half
# a minute) inside the build folder unless WINEPREFIX names another.
find_program(TEVO_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(TEVO_WINE)
  if(DEFINED ENV{WINEPREFIX})
    set(TEVO_WINEPREFIX $ENV{WINEPREFIX})
  else()
    set(TEVO_WINEPREFIX ${CMAKE_BINARY_DIR}/wine)
  endif()
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_COMMAND} -E env WINEPREFIX=${TEVO_WINEPREFIX}
      sh ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh ${TEVO_WINE})
endif()
