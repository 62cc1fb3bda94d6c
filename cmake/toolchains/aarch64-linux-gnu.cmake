# Cross-building for Debian arm64 (Raspberry Pi boards, ARM laptops) with Debian's cross compiler
# (crossbuild-essential-arm64), against the arm64 builds of the libraries installed beside this
# machine's own (multiarch: libgl-dev:arm64 and so on; scripts/deps.sh --arm64). The programs
# built here run on this machine under QEMU's user-mode emulator, which finds their libraries
# where multiarch puts them.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

find_program(CMAKE_C_COMPILER NAMES aarch64-linux-gnu-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES aarch64-linux-gnu-g++ REQUIRED)
find_program(ROSETTE_QEMU_AARCH64 NAMES qemu-aarch64-static qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${ROSETTE_QEMU_AARCH64} -L /)

# pkg-config, which CMake asks for GLUT among others, reads the arm64 libraries' descriptions,
# not this machine's.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/pkgconfig:/usr/share/pkgconfig)
