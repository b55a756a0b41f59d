// Whether the sanitizers instrument this build (cmake/Sanitizers.cmake). The few tests that
// cannot run under them skip themselves there, each saying why, and run in every other build.
#pragma once

#ifdef CORVANEL_SANITIZED
inline constexpr bool kSanitizedBuild = true;
#else
inline constexpr bool kSanitizedBuild = false;
#endif

// The reason of the tests that fault on purpose.
inline constexpr const char* kFaultsAreUndefinedBehaviour =
    "the null store and the division by zero are undefined behaviour that "
    "UndefinedBehaviorSanitizer reports, ending the program before the processor fault the test "
    "exists to raise";
