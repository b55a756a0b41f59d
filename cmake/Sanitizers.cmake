# AddressSanitizer + UndefinedBehaviorSanitizer for everything built from here on: the component
# layer, the program, the fixtures and the tests, so that the end-to-end tests run instrumented
# programs too. Run the suite with scripts/test-sanitized.sh, which sets the run-time options.
#
# Undefined behaviour never recovers: the first report ends the process, so no test can pass
# while a report scrolls by.
option(CORVANEL_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

if(CORVANEL_SANITIZE)
  set(CORVANEL_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all)
  # Frame pointers: the sanitizers' fast unwinder follows them, so reports show whole stacks.
  # -O1, after the build type's level (the packaging flags bring no level of their own here,
  # cmake/Hardening.cmake): the level the sanitizers are meant for, with less inlining in the
  # reports' stacks, and less processor time to build than at -O2.
  # GCC's -Wmaybe-uninitialized is unreliable under the sanitizers (false alarms inside the
  # standard library's <regex>); the normal build keeps the warning.
  add_compile_options(${CORVANEL_SANITIZER_FLAGS} -fno-omit-frame-pointer -O1
                      $<$<CXX_COMPILER_ID:GNU>:-Wno-maybe-uninitialized>)
  add_link_options(${CORVANEL_SANITIZER_FLAGS})
  # The tests that cannot run under the sanitizers skip themselves by it, each saying why
  # (tests/common/sanitized_build.h).
  add_compile_definitions(CORVANEL_SANITIZED)
endif()

# The tests' own code (CORVANEL_TEST_CODE_FLAGS, tests/CMakeLists.txt) is instrumented too, but
# not optimised: it drives the code under test and waits on the X server, so its speed matters
# nowhere, and instrumenting its inlined framework code at -O1 is what takes the longest to build
# (more than twice as long as at -O0). The code under test keeps -O1.
if(CORVANEL_SANITIZE)
  set(CORVANEL_TEST_CODE_FLAGS -O0)
else()
  set(CORVANEL_TEST_CODE_FLAGS)
endif()
