#pragma once
// Counts heap allocations in the program that links tests/support: tests and benchmarks that
// promise "no allocation per frame" read it around the frames they check.
//
//   const long before = AllocCounter::Count();
//   RunFrames(60);
//   EXPECT_EQ(AllocCounter::Count() - before, 0);

namespace Kelvara::AllocCounter {

// Every operator new (and new[]) since the program started, from any thread.
long Count();

}  // namespace Kelvara::AllocCounter
