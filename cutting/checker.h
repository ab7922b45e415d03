// Verifies a layout against every rule of guillotine cutting and computes its
// waste exactly.
#pragma once

#include <cstdint>
#include <string>

#include "cutting/model.h"

namespace lumi::cutting {

struct CheckResult {
  bool ok = false;
  std::string rule;     // the rule broken first, a short name (see below); empty when ok
  std::string message;  // what broke it, naming the node
  std::int64_t waste = 0;  // when ok: the usable area of every sheet used, less the
                           // leftover, less the items' area
};

// The rules, by name:
//   "tree"       nodes, parents and ids make one tree per sheet; pieces fill their parent
//   "sheets"     sheets numbered 0, 1, ... with none skipped, at most Limits::maxSheets
//   "stages"     1- and 3-cuts vertical, 2- and 4-cuts horizontal, no cut past the 4th
//   "4-cut"      a 3-cut piece is cut once more only into two items or an item and waste
//   "overlap"    two pieces of one parent overlap
//   "item once"  each item exactly once, no unknown item
//   "item size"  an item's piece is its size, or turned where it may turn
//   "defect"     no item covers a defect
//   "1-cut distance", "2-cut distance", "waste size", "leftover"
//   "stack order" items of a stack in their sequence, in the depth-first cut order
CheckResult Check(const Problem& problem, const Layout& layout);

}  // namespace lumi::cutting
