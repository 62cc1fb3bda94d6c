# Cross-building for 64-bit Windows with Debian's MinGW-w64 (package mingw-w64). The POSIX
# thread flavour of the compiler is used where it is installed, as Debian's default.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(toolchain_prefix x86_64-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${toolchain_prefix}-gcc-posix ${toolchain_prefix}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${toolchain_prefix}-g++-posix ${toolchain_prefix}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${toolchain_prefix}-windres REQUIRED)

# One self-contained rosette.exe: the C++, GCC and thread runtimes are linked in, so that it needs
# no DLLs but Windows' own. The linker writes no time stamp into it, so that builds of one commit
# are the same.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--no-insert-timestamp")

# Headers and libraries come from the MinGW-w64 tree and from the roots the build adds to
# CMAKE_FIND_ROOT_PATH (such as a cross-built freeglut's prefix); programs, from this machine.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${toolchain_prefix})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
