#ifndef TESTSUPPORT_CASEGUARD_H
#define TESTSUPPORT_CASEGUARD_H

#include <chrono>

namespace testsupport {

// The time limit of one case before the scale (TARNELL_TEST_TIME_LIMIT of
// cmake/TestTimeLimits.cmake): the test programs' main (TestMain.cpp) ends
// the program, showing its stacks, when a case has not ended a little
// before that, scaled and capped (hangLimit). A program that checks the
// guard itself lowers it before main.
extern std::chrono::milliseconds caseTimeLimit;

} // namespace testsupport

#endif
