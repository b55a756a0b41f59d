# The release build is compiled and linked as Debian builds its packages: with the flags of
# dpkg-buildflags (strong stack protector, _FORTIFY_SOURCE, format security as an error,
# read-only relocations). They are read when configuring, so DEB_BUILD_OPTIONS,
# DEB_BUILD_MAINT_OPTIONS and DEB_<FLAGS>_APPEND in the environment act here as in a package
# build. They come after CMake's own flags for the build type, so that they win where they differ.
# To Debian's defaults we add every other hardening feature (hardening=+all): -z now (all
# relocations made read-only once the loader has bound every symbol at start, which costs the
# start nothing: nearly every imported function is called while the program starts anyway),
# stack-clash protection (a large stack frame is probed page by page, so it cannot jump over the
# guard page) and control-flow protection (-fcf-protection: indirect branches land only on marked
# places where the processor enforces it). Debian 12's dpkg-buildflags knows only the first, so
# the other two are added here, where the compiler has them for the target. DEB_BUILD_MAINT_OPTIONS=hardening=-bindnow in the
# environment still takes -z now away. Debian's package build (build type None) gets them too.
#
# Every path of the source and build folders is written relative to them in what the compiler
# emits (debug information, __FILE__): the program's build-id is a hash of the whole linked
# file, debug information included, so two builds of the same sources in folders of other names
# give the same bytes only so.
find_program(DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT DPKG_BUILDFLAGS)
  message(FATAL_ERROR "dpkg-buildflags (package dpkg-dev) is missing: make deps installs it")
endif()

function(corvanel_read_build_flags variable kind)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env
                          "DEB_BUILD_MAINT_OPTIONS=hardening=+all $ENV{DEB_BUILD_MAINT_OPTIONS}"
                          ${DPKG_BUILDFLAGS} --get ${kind}
                  OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(flags UNIX_COMMAND "${flags}")
  # dpkg-buildflags maps the folder it runs in, which need not be the source folder.
  list(FILTER flags EXCLUDE REGEX "^-f(file|debug|macro)-prefix-map=")
  # Under the sanitizers the fortified calls would go around their checks of every access, and
  # the optimisation level is the sanitized build's own (cmake/Sanitizers.cmake).
  if(CORVANEL_SANITIZE)
    list(FILTER flags EXCLUDE REGEX "^-D_FORTIFY_SOURCE|^-O")
  endif()
  set(${variable} ${flags} PARENT_SCOPE)
endfunction()

corvanel_read_build_flags(CORVANEL_CPPFLAGS CPPFLAGS)
corvanel_read_build_flags(CORVANEL_CFLAGS CFLAGS)
corvanel_read_build_flags(CORVANEL_CXXFLAGS CXXFLAGS)
corvanel_read_build_flags(CORVANEL_LDFLAGS LDFLAGS)

include(CheckCXXCompilerFlag)
foreach(flag -fstack-clash-protection -fcf-protection)
  string(MAKE_C_IDENTIFIER "CORVANEL_COMPILER_HAS${flag}" accepted)
  check_cxx_compiler_flag(${flag} ${accepted})
  if(${accepted})
    list(APPEND CORVANEL_CFLAGS ${flag})
    list(APPEND CORVANEL_CXXFLAGS ${flag})
  endif()
endforeach()

set(release $<CONFIG:Release,RelWithDebInfo,None>)
add_compile_options(
  "$<${release}:$<$<COMPILE_LANGUAGE:C>:${CORVANEL_CPPFLAGS};${CORVANEL_CFLAGS}>>"
  "$<${release}:$<$<COMPILE_LANGUAGE:CXX>:${CORVANEL_CPPFLAGS};${CORVANEL_CXXFLAGS}>>")
add_link_options("$<${release}:${CORVANEL_LDFLAGS}>")

# The build folder's mapping comes last: the compiler takes the last one that matches, and the
# build folder may lie inside the source folder.
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.
                    -ffile-prefix-map=${PROJECT_BINARY_DIR}=build)
