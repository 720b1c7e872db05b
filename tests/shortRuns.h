// Under the sanitizers the whole programs run several times slower. The
// sanitizer build defines PIM2_SHORT_RUNS: its whole-program tests play a
// shorter part of each run and compare what falls within it; the normal
// build plays each run whole.
#pragma once

#ifdef PIM2_SHORT_RUNS
inline constexpr bool kShortRuns = true;
#else
inline constexpr bool kShortRuns = false;
#endif
