/*
 * Lets the environment override the built program; an empty value counts as unset.
 */
#include "program_under_test.h"

#include <cstdlib>

namespace xdriver {

const char* ProgramUnderTest(const char* built)
{
    const char* named = std::getenv("CORVANEL_PROGRAM");
    return named && *named ? named : built;
}

} // namespace xdriver
