# Cross-builds toval.exe for 64-bit Windows with Debian's mingw-w64
# (package g++-mingw-w64-x86-64-posix):
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TOVAL_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TOVAL_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TOVAL_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${TOVAL_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TOVAL_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C++ runtime, libgcc and the threads library go into the program, so
# that toval.exe runs alone, without DLLs beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Programs built here run under Wine on this machine.
find_program(TOVAL_WINE NAMES wine wine64)
if(TOVAL_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TOVAL_WINE})
endif()
