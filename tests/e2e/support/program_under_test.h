// Which program the end-to-end tests drive.
#pragma once

namespace xdriver {

// The program named by CORVANEL_PROGRAM when it is set (an installed /usr/bin/corvanel, as the
// package's installed-program tests run them), otherwise built, the one this build made.
const char* ProgramUnderTest(const char* built);

} // namespace xdriver

// The tests' name for it, where the build tells which program it made.
#ifdef CORVANEL_BUILT_PROGRAM
#define CORVANEL_BINARY (xdriver::ProgramUnderTest(CORVANEL_BUILT_PROGRAM))
#endif
