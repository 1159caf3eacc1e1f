#pragma once
// KELVARA_ASSERT(condition, reason): a programmer's mistake, stopped where it happens with its
// reason. On in the dev and sanitizer builds (KELVARA_ASSERTS=1), gone in release. Bad data or a
// bad environment is never asserted: it gets a log line and a safe fallback.
//
//   KELVARA_ASSERT(view != nullptr, "step has no face view");

namespace Kelvara {
[[noreturn]] void AssertFailed(const char* condition, const char* reason, const char* file,
                               int line);
}  // namespace Kelvara

#if defined(KELVARA_ASSERTS) && KELVARA_ASSERTS
#define KELVARA_ASSERT(condition, reason)                                    \
    do {                                                                     \
        if (!(condition))                                                    \
            ::Kelvara::AssertFailed(#condition, reason, __FILE__, __LINE__); \
    } while (false)
#else
#define KELVARA_ASSERT(condition, reason) \
    do {                                  \
        (void)sizeof(!(condition));       \
    } while (false)
#endif
