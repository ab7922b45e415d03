// Turns the solver's strips into the cut tree that the checker and the files speak.
#pragma once

#include <vector>

#include "cutting/model.h"
#include "cutting/strip_layout.h"

namespace lumi::cutting {

// The layout of the strips given, sheet by sheet in order, with what each
// sheet leaves at its right made waste (or, on the last sheet, the leftover).
Layout BuildCutTree(const Limits& limits, const std::vector<Strip>& strips);

}  // namespace lumi::cutting
