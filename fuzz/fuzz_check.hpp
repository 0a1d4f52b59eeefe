// What a fuzz target does when a fact it checks does not hold: it names the fact and aborts, so
// that libFuzzer reports a finding and keeps the input as its reproducer.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace fuzz {

inline void check(bool holds, const char* fact) {
    if (!holds) {
        std::fprintf(stderr, "fuzz check failed: %s\n", fact);
        std::abort();
    }
}

}  // namespace fuzz
