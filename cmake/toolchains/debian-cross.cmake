# Cross-building for another Debian architecture (ROSETTE_DEBIAN_ARCH: i386, arm64, armel, armhf,
# ppc64el, riscv64, s390x or mips64el) with Debian's cross compiler for it
# (crossbuild-essential-ARCH), against that architecture's builds of the libraries installed
# beside this machine's own (multiarch: libgl-dev:ARCH and so on; scripts/deps.sh --cross ARCH).
# The programs built here run on this machine natively where its kernel runs them (i386 on
# amd64), and otherwise under QEMU's user-mode emulator, which finds their libraries where
# multiarch puts them.
if(NOT ROSETTE_DEBIAN_ARCH)
    set(ROSETTE_DEBIAN_ARCH "$ENV{ROSETTE_DEBIAN_ARCH}")
endif()
if(NOT ROSETTE_DEBIAN_ARCH)
    message(FATAL_ERROR "Name the Debian architecture to build for in ROSETTE_DEBIAN_ARCH (arm64, say)")
endif()
# Handed on to the try_compile projects, which run this file again.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ROSETTE_DEBIAN_ARCH)

# The architecture's GNU names, as dpkg knows them.
foreach(variable IN ITEMS DEB_HOST_GNU_TYPE DEB_HOST_GNU_CPU DEB_HOST_MULTIARCH)
    execute_process(COMMAND dpkg-architecture -a ${ROSETTE_DEBIAN_ARCH} -q ${variable}
        OUTPUT_VARIABLE ${variable} OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)
endforeach()

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${DEB_HOST_GNU_CPU})
set(CMAKE_LIBRARY_ARCHITECTURE ${DEB_HOST_MULTIARCH})
find_program(CMAKE_C_COMPILER NAMES ${DEB_HOST_GNU_TYPE}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${DEB_HOST_GNU_TYPE}-g++ REQUIRED)

# QEMU, where this machine's kernel cannot run the architecture's programs itself; arch-test
# tries that with -n, leaving any emulator out. QEMU names the processor as GNU does, but for
# PowerPC, which it calls ppc (qemu-ppc64le for powerpc64le).
execute_process(COMMAND arch-test -n ${ROSETTE_DEBIAN_ARCH} RESULT_VARIABLE not_native OUTPUT_QUIET ERROR_QUIET)
if(not_native)
    string(REGEX REPLACE "^powerpc" "ppc" qemu_cpu ${DEB_HOST_GNU_CPU})
    find_program(ROSETTE_QEMU NAMES qemu-${qemu_cpu}-static qemu-${qemu_cpu} REQUIRED)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${ROSETTE_QEMU} -L /)
endif()

# pkg-config, which CMake asks for GLUT among others, reads the architecture's libraries'
# descriptions, not this machine's.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${DEB_HOST_MULTIARCH}/pkgconfig:/usr/share/pkgconfig)
