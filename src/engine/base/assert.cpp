/*
 * Prints the failed condition, its reason and its place to stderr, then aborts the process without
 * returning.
 */
#include "engine/base/assert.h"

#include <cstdio>
#include <cstdlib>

namespace Kelvara {

void AssertFailed(const char* condition, const char* reason, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: assertion failed: %s (%s)\n", file, line, reason, condition);
    std::fflush(stderr);
    std::abort();
}

}  // namespace Kelvara
