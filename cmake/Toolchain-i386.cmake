# Builds for i386 (32-bit x86) with Debian's i686 cross compiler against a Debian i386 root file
# system named by the environment variable CORVANEL_I386_ROOT, whose headers and libraries it
# uses and in which the programs built run (through chroot). scripts/test-i386.sh makes the root
# and uses this file.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
set(CMAKE_C_COMPILER i686-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)
set(CMAKE_SYSROOT $ENV{CORVANEL_I386_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR chroot $ENV{CORVANEL_I386_ROOT})
set(ENV{PKG_CONFIG_SYSROOT_DIR} $ENV{CORVANEL_I386_ROOT})
set(ENV{PKG_CONFIG_LIBDIR}
    "$ENV{CORVANEL_I386_ROOT}/usr/lib/i386-linux-gnu/pkgconfig:$ENV{CORVANEL_I386_ROOT}/usr/share/pkgconfig")
