// The estimate of an order: the company and the client, the order's works
// each with its total and its product lines below, and the order's total.
#pragma once

#include "printing/report.h"

// Labels the caller fills: LSoc and LCF (the company's name and fiscal
// code), QRLabel5 (the date), QRLabel11 (the order's number and date),
// QRLabel9 (the client), QRLabel13 (the due date), QRLabel18 (the total).
lumi::print::Report EstimateLayout();
