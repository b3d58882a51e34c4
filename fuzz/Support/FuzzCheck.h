#pragma once

#include <cstdio>
#include <cstdlib>

// Ends the run with a finding when a promise of the reader under test does
// not hold for the input; libFuzzer keeps the input as a crash.
inline void fuzzCheck(bool holds, const char* promise) {
    if (!holds) {
        std::fprintf(stderr, "Broken promise: %s\n", promise);
        std::abort();
    }
}
