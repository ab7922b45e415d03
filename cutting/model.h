// The cutting problem and its answer, a guillotine cut tree, as plain data.
// Lengths are whole millimetres; x runs to the right and y up from the
// bottom-left corner of a sheet.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace lumi::cutting {

// Thrown for input that cannot be read or makes no sense (a file missing, a
// bad number, a pane larger than its sheet); the text names the place.
class CuttingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Limits {
  int sheetWidth = 6000;   // along x, the direction of the 1-cuts' spacing
  int sheetHeight = 3210;
  int maxSheets = 100;
  int min1Cut = 100;       // least distance between two 1-cuts (not for waste)
  int max1Cut = 3500;      // greatest distance between two 1-cuts (not for the leftover)
  int min2Cut = 100;       // least distance between two 2-cuts (not for waste)
  int minWaste = 20;       // least width and height of any piece of waste
  int trim = 0;            // cut off at each sheet edge before anything else
  int saw = 0;             // width of glass a cut takes away; 0 for glass (scored, not sawn)

  // The part of a sheet the layout may use: the sheet less the trims.
  int UsableWidth() const { return sheetWidth - 2 * trim; }
  int UsableHeight() const { return sheetHeight - 2 * trim; }
};

struct Item {
  int id = 0;          // 0..n-1, the item's index in Problem::items
  int width = 0;       // as given, along x when not turned
  int height = 0;
  bool mayTurn = true; // false for patterned glass, whose pattern has a direction
  int stack = 0;       // items of one stack come off in the order of
  int sequence = 0;    // their sequence numbers (1, 2, ...)
};

// A flaw in a sheet, in sheet coordinates; no item may cover any part of it.
struct Defect {
  int sheet = 0;
  int x = 0, y = 0, width = 0, height = 0;
};

struct Problem {
  Limits limits;
  std::vector<Item> items;
  std::vector<Defect> defects;
};

// What a node of the cut tree is: an item's id (>= 0) or one of these.
enum NodeType : int { kWaste = -1, kBranch = -2, kLeftover = -3 };

// One piece of the cut tree. The sheet itself has cut 0 and no parent; a
// piece made by a cut of level k (1..4) has cut k and its parent's id.
struct Node {
  int sheet = 0;
  int id = 0;
  int x = 0, y = 0, width = 0, height = 0;
  int type = kBranch;
  int cut = 0;
  int parent = -1;  // -1 for a sheet
};

// A layout: the nodes of every sheet used, sheet by sheet, each parent before
// its children. The leftover, if any, is the last 1-cut piece of the last sheet.
struct Layout {
  std::vector<Node> nodes;
};

// Area in mm², wide enough for a hundred sheets.
inline std::int64_t Area(std::int64_t w, std::int64_t h) { return w * h; }

}  // namespace lumi::cutting
