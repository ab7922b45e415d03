// The list of work to execute: the goods lines not yet done, numbered, with
// their sizes and pieces, and a place to sign at the end.
#pragma once

#include "printing/report.h"

// The label "DataL" is left empty for the caller to fill with the date.
lumi::print::Report WorkListLayout();
