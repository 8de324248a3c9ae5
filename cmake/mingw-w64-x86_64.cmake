# Cross-builds for 64-bit Windows with Debian's MinGW-w64 compilers, either
# thread model (g++-mingw-w64-x86-64-win32 or -posix).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingw_triple x86_64-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${mingw_triple}-gcc ${mingw_triple}-gcc-win32
  ${mingw_triple}-gcc-posix REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${mingw_triple}-g++ ${mingw_triple}-g++-win32
  ${mingw_triple}-g++-posix REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${mingw_triple}-windres)

# Headers and libraries of the target only; programs are the build machine's.
set(CMAKE_FIND_ROOT_PATH /usr/${mingw_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# A release checker.exe is handed over as one file: without its symbols it is a third of the size.
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT "-s")
