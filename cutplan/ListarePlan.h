// The printed cutting plan: one page per sheet, the sheet's drawing on top and
// below it the list of its panes, one label per pane (its number on the
// drawing, order, line, work, size, which piece of the line, turned or not).
#pragma once

#include <vector>

#include "cutplan/ProblemaPlan.h"
#include "printing/report_layout.h"

// The pages of every solved plan, in order. The plans must outlive the pages:
// the drawings are painted from them.
lumi::print::LaidOutReport PaginiPlan(const std::vector<PlanGrupa>& planuri);
