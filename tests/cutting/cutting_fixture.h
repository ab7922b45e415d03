// A small hand-made layout that uses every kind of piece, for the checker's
// and the files' tests; the paths of the copied and published instances.
#pragma once

#include <filesystem>
#include <sstream>
#include <string>

#include "cutting/challenge_files.h"
#include "cutting/model.h"

namespace lumi::cutting::testing {

inline std::string DataPrefix(const std::string& name) { return std::string(CUTTING_DATA) + "/" + name; }

inline std::filesystem::path RoadefDir() { return std::filesystem::path(ROADEF_DIR); }

// Three items on one sheet of 6000 x 3210:
//   strip 0..1000: item 0 (1000 x 500, stack 0 first) as a whole 2-cut piece;
//     above it a row 600 high holding item 1 (1000 x 400, stack 0 second)
//     with 200 of waste above it (a 4-cut); waste to the top.
//   strip 1000..1800: item 2 (given 2000 x 800, turned) with waste above.
//   the leftover from 1800.
// Waste: 1800 x 3210 - (500000 + 400000 + 1600000) = 3278000.
inline Problem FixtureProblem() {
  Problem p;
  p.items = {{0, 1000, 500, true, 0, 1}, {1, 1000, 400, true, 0, 2}, {2, 2000, 800, true, 1, 1}};
  return p;
}

inline constexpr const char* kFixtureLayout =
    "PLATE_ID;NODE_ID;X;Y;WIDTH;HEIGHT;TYPE;CUT;PARENT\n"
    "0;0;0;0;6000;3210;-2;0;\n"
    "0;1;0;0;1000;3210;-2;1;0\n"
    "0;2;0;0;1000;500;0;2;1\n"
    "0;3;0;500;1000;600;-2;2;1\n"
    "0;4;0;500;1000;600;-2;3;3\n"
    "0;5;0;500;1000;400;1;4;4\n"
    "0;6;0;900;1000;200;-1;4;4\n"
    "0;7;0;1100;1000;2110;-1;2;1\n"
    "0;8;1000;0;800;3210;-2;1;0\n"
    "0;9;1000;0;800;2000;2;2;8\n"
    "0;10;1000;2000;800;1210;-1;2;8\n"
    "0;11;1800;0;4200;3210;-3;1;0\n";

inline constexpr std::int64_t kFixtureWaste = 3278000;

inline Layout FixtureLayout() {
  std::istringstream in(kFixtureLayout);
  return ParseLayout(in, "fixture");
}

}  // namespace lumi::cutting::testing
