/*
 * Builds the cut tree for a list of strips. TreeWriter appends nodes to the layout and gives each
 * node its index as id; BuildCutTree adds a sheet root, then each strip on that sheet. Each strip
 * becomes a 1-cut piece, its rows 2-cut pieces and its slices 3-cut pieces, and a slice holding
 * two items, or an item and waste, becomes two 4-cut pieces. Strips are read in order and must be
 * grouped by sheet.
 */
#include "cutting/cut_tree_builder.h"

#include <algorithm>

namespace lumi::cutting {
namespace {

class TreeWriter {
 public:
  TreeWriter(const Limits& limits, Layout& layout) : limits_(limits), layout_(layout) {}

  int Add(int sheet, int x, int y, int w, int h, int type, int cut, int parent) {
    Node n;
    n.sheet = sheet;
    // The id is the node's index, so a parent added before its children always has the smaller id.
    n.id = static_cast<int>(layout_.nodes.size());
    // Callers give positions within the usable area; the trim shifts them to sheet coordinates.
    n.x = x + limits_.trim;
    n.y = y + limits_.trim;
    n.width = w;
    n.height = h;
    n.type = type;
    n.cut = cut;
    n.parent = parent;
    layout_.nodes.push_back(n);
    return n.id;
  }

  void AddStrip(const Strip& s, int sheetNode) {
    if (s.rows.empty()) {
      Add(s.sheet, s.x, 0, s.width, limits_.UsableHeight(), kWaste, 1, sheetNode);
      return;
    }
    const int strip = Add(s.sheet, s.x, 0, s.width, limits_.UsableHeight(), kBranch, 1, sheetNode);
    int y = 0;
    for (const Row& r : s.rows) {
      AddRow(s, r, y, strip);
      y += r.height;
    }
    // Whatever is left above the last row becomes waste as a 2-cut piece.
    if (y < limits_.UsableHeight()) Add(s.sheet, s.x, y, s.width, limits_.UsableHeight() - y, kWaste, 2, strip);
  }

 private:
  void AddRow(const Strip& s, const Row& r, int y, int strip) {
    const int row = Add(s.sheet, s.x, y, s.width, r.height, kBranch, 2, strip);
    int x = s.x;
    for (const Slice& c : r.slices) {
      AddSlice(s.sheet, c, x, y, r.height, row);
      x += c.width;
    }
    if (x < s.x + s.width) Add(s.sheet, x, y, s.x + s.width - x, r.height, kWaste, 3, row);
  }

  void AddSlice(int sheet, const Slice& c, int x, int y, int height, int row) {
    if (c.item[0] < 0) {
      Add(sheet, x, y, c.width, height, kWaste, 3, row);
      return;
    }
    // A lone item as tall as its row is the 3-cut piece itself, with no 4-cut.
    if (c.item[1] < 0 && c.itemHeight[0] == height) {
      Add(sheet, x, y, c.width, height, c.item[0], 3, row);
      return;
    }
    const int slice = Add(sheet, x, y, c.width, height, kBranch, 3, row);
    if (c.item[1] >= 0) {
      Add(sheet, x, y, c.width, c.itemHeight[0], c.item[0], 4, slice);
      Add(sheet, x, y + c.itemHeight[0], c.width, c.itemHeight[1], c.item[1], 4, slice);
    } else if (c.itemOnTop) {
      Add(sheet, x, y, c.width, height - c.itemHeight[0], kWaste, 4, slice);
      Add(sheet, x, y + height - c.itemHeight[0], c.width, c.itemHeight[0], c.item[0], 4, slice);
    } else {
      Add(sheet, x, y, c.width, c.itemHeight[0], c.item[0], 4, slice);
      Add(sheet, x, y + c.itemHeight[0], c.width, height - c.itemHeight[0], kWaste, 4, slice);
    }
  }

  const Limits& limits_;
  Layout& layout_;
};

}  // namespace

Layout BuildCutTree(const Limits& limits, const std::vector<Strip>& strips) {
  Layout layout;
  TreeWriter writer(limits, layout);
  const int W = limits.UsableWidth(), H = limits.UsableHeight();
  // The sheet count comes from the last strip, so sheets with no strips before it still get a
  // root.
  const int sheets = strips.empty() ? 0 : strips.back().sheet + 1;
  size_t next = 0;
  for (int sheet = 0; sheet < sheets; ++sheet) {
    const int root = writer.Add(sheet, 0, 0, W, H, kBranch, 0, -1);
    int x = 0;
    for (; next < strips.size() && strips[next].sheet == sheet; ++next) {
      writer.AddStrip(strips[next], root);
      x = strips[next].x + strips[next].width;
    }
    if (x >= W) continue;
    if (sheet + 1 == sheets) {
      writer.Add(sheet, x, 0, W - x, H, kLeftover, 1, root);
      continue;
    }
    // The rest of a sheet that is not the last is waste, in strips no wider than allowed.
    while (x < W) {
      int w = W - x;
      // This leaves at least minWaste for the next piece. With 3510 left and max1Cut 3500, w is
      // 3490 and 20 remain.
      if (w > limits.max1Cut) w = std::max(limits.minWaste, std::min(limits.max1Cut, w - limits.minWaste));
      writer.Add(sheet, x, 0, w, H, kWaste, 1, root);
      x += w;
    }
  }
  return layout;
}

}  // namespace lumi::cutting
