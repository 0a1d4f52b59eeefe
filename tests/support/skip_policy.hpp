// A test that does not run is a check that did not happen, so a skip fails the run unless it is a
// choice made on purpose and said so: OPTERM_SKIP_BY_CHOICE prints the reason behind a fixed
// marker, which ctest reports as "Skipped" and the test program's main (test_main.cpp) lets pass. A
// plain GTEST_SKIP makes the test program fail.
#pragma once

#include <gtest/gtest.h>

namespace opterm_test {
inline constexpr const char* kSkippedByChoice = "skipped by choice: ";
}  // namespace opterm_test

#define OPTERM_SKIP_BY_CHOICE(reason) GTEST_SKIP() << ::opterm_test::kSkippedByChoice << (reason)
