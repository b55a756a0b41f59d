# Builds for another processor with Debian's cross compiler against a Debian root file system of
# that architecture, whose headers and libraries it uses and in which the programs built run
# (through chroot, emulated where this machine cannot run them). Named by the environment:
#   CORVANEL_FOREIGN_ROOT       the root file system
#   CORVANEL_FOREIGN_COMPILER   the cross compiler's prefix (i686-linux-gnu, aarch64-linux-gnu)
#   CORVANEL_FOREIGN_MULTIARCH  the root's library folder under /usr/lib (i386-linux-gnu, ...)
#   CORVANEL_FOREIGN_PROCESSOR  CMAKE_SYSTEM_PROCESSOR (i686, aarch64)
# scripts/test-foreign.sh makes the root, sets these and uses this file.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR $ENV{CORVANEL_FOREIGN_PROCESSOR})
set(CMAKE_LIBRARY_ARCHITECTURE $ENV{CORVANEL_FOREIGN_MULTIARCH})
set(CMAKE_C_COMPILER $ENV{CORVANEL_FOREIGN_COMPILER}-gcc)
set(CMAKE_CXX_COMPILER $ENV{CORVANEL_FOREIGN_COMPILER}-g++)
set(CMAKE_SYSROOT $ENV{CORVANEL_FOREIGN_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR chroot $ENV{CORVANEL_FOREIGN_ROOT})
set(ENV{PKG_CONFIG_SYSROOT_DIR} $ENV{CORVANEL_FOREIGN_ROOT})
set(ENV{PKG_CONFIG_LIBDIR}
    "$ENV{CORVANEL_FOREIGN_ROOT}/usr/lib/$ENV{CORVANEL_FOREIGN_MULTIARCH}/pkgconfig:$ENV{CORVANEL_FOREIGN_ROOT}/usr/share/pkgconfig")
