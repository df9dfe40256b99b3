// What a fuzz target does when a property it checks does not hold: names the
// property and aborts, so libFuzzer keeps the input as a crash. The line goes
// to standard output as well, since runs may discard the target's stderr.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace skyplan {
namespace fuzz {

[[noreturn]] inline void fail(const char* what)
{
    std::fprintf(stdout, "fuzz check failed: %s\n", what);
    std::fflush(stdout);
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

inline void require(bool holds, const char* what)
{
    if (!holds)
        fail(what);
}

} // namespace fuzz
} // namespace skyplan
