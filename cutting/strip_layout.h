// The solver's working form of a layout: on each sheet, 1-cut strips of the
// sheet's full height; in a strip, 2-cut rows of the strip's width stacked
// from the bottom; in a row, 3-cut slices side by side, each an item (with
// waste above or below it, cut off by a 4-cut), two items one above the
// other, or waste. Whatever a strip or row leaves at its end is waste.
// Coordinates are in the sheet's usable area (the trims left out).
#pragma once

#include <cstdint>
#include <vector>

namespace lumi::cutting {

struct Slice {
  int width = 0;
  int item[2] = {-1, -1};       // item[0] -1: a slice of waste; item[1]: a second item above the first
  int itemHeight[2] = {0, 0};   // the items' heights as placed (width is the slice's)
  bool itemOnTop = false;       // a single item at the top of its slice, the waste below
};

struct Row {
  int height = 0;
  std::vector<Slice> slices;
};

struct Strip {
  int sheet = 0;
  int x = 0;      // left edge
  int width = 0;
  std::vector<Row> rows;  // none: a strip of waste
  std::int64_t itemArea = 0;
};

}  // namespace lumi::cutting
