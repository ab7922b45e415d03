// The stock inventory on paper: the warehouse list in two columns, a name
// and a stock figure per row, with the date it was printed and page numbers.
#pragma once

#include "printing/report.h"

// The label "Data1" is left empty for the caller to fill with the date.
lumi::print::Report InventoryLayout();
