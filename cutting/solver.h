// The solver: lays the items out on the sheets with guillotine cuts, keeping
// the waste as small as it can find within a time limit.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "cutting/model.h"

namespace lumi::cutting {

struct Progress {
  double elapsedSeconds = 0;
  std::int64_t bestWaste = 0;  // of the best layout so far, as Check computes it
  int sheets = 0;              // sheets that layout uses
};

struct SolveOptions {
  double timeLimitSeconds = 20;  // must be positive; the solver returns by then
  std::uint64_t seed = 1;        // draws one of the guides the search tries; the same
                                 // seed gives the same search, which goes as far as the time allows
  // Set (from any thread) to stop at once with the best layout so far.
  const std::atomic<bool>* stop = nullptr;
  // Called on the solving thread with each better layout, and about every
  // half second; it must return quickly.
  std::function<void(const Progress&)> progress;
};

struct Solution {
  Layout layout;
  std::int64_t waste = 0;
  int sheets = 0;
};

// Refuses a problem no layout can satisfy, or a bad option, with a
// CuttingError naming the item or the field: a zero or negative size, a pane
// larger than its sheet (in every way it may lie), a sheet no larger than its
// trims, a time limit that is not positive, more sheets needed than allowed.
void Validate(const Problem& problem, const SolveOptions& options);

// Validates, then searches until the time limit or the stop flag and returns
// the best layout found; every layout it returns passes Check. A first layout
// is always built, however short the time.
Solution Solve(const Problem& problem, const SolveOptions& options);

}  // namespace lumi::cutting
