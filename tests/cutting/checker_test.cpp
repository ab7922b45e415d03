// The checker: every rule of guillotine cutting, on a small hand-made layout
// broken one rule at a time, and the exact waste of the published layouts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "cutting/challenge_files.h"
#include "cutting/checker.h"
#include "tests/cutting/cutting_fixture.h"

namespace lumi::cutting {
namespace {

using testing::FixtureLayout;
using testing::FixtureProblem;

// Returns a reference so that cases can edit the node in place. It throws when no node has the id,
// which ends the test with an error instead of a failed expectation.
Node& ById(Layout& layout, int id) {
  for (Node& n : layout.nodes)
    if (n.id == id) return n;
  throw std::runtime_error("no node " + std::to_string(id));
}

TEST(Checker, AcceptsTheFixtureAndComputesItsWaste) {
  const CheckResult r = Check(FixtureProblem(), FixtureLayout());
  ASSERT_TRUE(r.ok) << r.rule << ": " << r.message;
  EXPECT_EQ(r.waste, testing::kFixtureWaste);
}

// One broken variant: the text reported when the case fails, the single change applied to fresh
// copies of the fixture, and the rule name Check must report.
struct Broken {
  const char* what;
  std::function<void(Problem&, Layout&)> breakIt;
  const char* rule;
};

TEST(Checker, NamesTheRuleABrokenLayoutBreaks) {
  const std::vector<Broken> cases = {
      {"an item twice", [](Problem&, Layout& l) { ById(l, 5).type = 0; }, "item once"},
      {"an item missing", [](Problem&, Layout& l) { ById(l, 9).type = kWaste; }, "item once"},
      {"an unknown item", [](Problem&, Layout& l) { ById(l, 5).type = 7; }, "item once"},
      {"two pieces overlap", [](Problem&, Layout& l) { ById(l, 3).y = 450; }, "overlap"},
      {"a piece missing", [](Problem&, Layout& l) { std::erase_if(l.nodes, [](const Node& n) { return n.id == 7; }); },
       "tree"},
      {"an item on a defect", [](Problem& p, Layout&) { p.defects.push_back({0, 990, 499, 2, 2}); }, "defect"},
      {"a defect on another sheet is harmless but this one is under item 2",
       [](Problem& p, Layout&) { p.defects = {{1, 100, 100, 5, 5}, {0, 1400, 1999, 1, 1}}; }, "defect"},
      {"an item the wrong size", [](Problem& p, Layout&) { p.items[1].height = 401; }, "item size"},
      {"an item turned that may not turn", [](Problem& p, Layout&) { p.items[2].mayTurn = false; }, "item size"},
      {"a 4-cut leaving a piece that needs a further cut",
       [](Problem&, Layout& l) {
         // Node 6 shrinks to 100 high, and a copy of it with id 20 is placed at y 1000 beside it
         // in the same cut.
         ById(l, 6).height = 100;
         Node extra = ById(l, 6);
         extra.id = 20;
         extra.y = 1000;
         l.nodes.push_back(extra);
       },
       "4-cut"},
      {"a 4-cut of two pieces of waste",
       [](Problem&, Layout& l) {
         // Reshapes nodes 2 through 6 so that node 5 becomes waste and node 2 takes item 1. Check
         // must then report the 4-cut rule, as the case name says, rather than an item or overlap
         // rule.
         ById(l, 5).type = kWaste;
         ById(l, 2).type = 1;
         ById(l, 2).height = 400;
         ById(l, 3).y = 400;
         ById(l, 3).height = 700;
         ById(l, 4).y = 400;
         ById(l, 4).height = 700;
         ById(l, 5).y = 400;
         ById(l, 5).height = 500;
         ById(l, 6).y = 900;
       },
       "4-cut"},
      {"a fifth stage", [](Problem&, Layout& l) { l.nodes.push_back({0, 30, 0, 900, 1000, 200, kWaste, 5, 6}); },
       "stages"},
      {"a 2-cut that runs vertically",
       [](Problem&, Layout& l) {
         // Node 9 becomes 400 wide and 3210 high, the full sheet height, so a 2-cut piece spans
         // the sheet vertically.
         ById(l, 9).height = 3210;
         ById(l, 9).width = 400;
       },
       "stages"},
      {"a 1-cut strip of 3501",
       [](Problem&, Layout& l) {
         // Node 11 started at x 1800 with width 4200, ending at 6000. It moves right by 3501 and
         // shrinks by 3501, so it still ends at 6000. The inserted waste strip fills 1800 to 5301,
         // a 1-cut 3501 wide.
         ById(l, 11).x = 1800 + 3501;
         ById(l, 11).width = 4200 - 3501;
         l.nodes.insert(l.nodes.end() - 1, Node{0, 12, 1800, 0, 3501, 3210, kWaste, 1, 0});
       },
       "1-cut distance"},
      {"a waste of 19 mm",
       [](Problem&, Layout& l) {
         // Same split as the previous case with a 19 mm strip: 1800 + 19 = 1819 and 4200 - 19 =
         // 4181, so node 11 still ends at 6000.
         ById(l, 11).x = 1819;
         ById(l, 11).width = 4181;
         l.nodes.insert(l.nodes.end() - 1, Node{0, 12, 1800, 0, 19, 3210, kWaste, 1, 0});
       },
       "waste size"},
      {"a 2-cut piece lower than allowed", [](Problem& p, Layout&) { p.limits.min2Cut = 501; }, "2-cut distance"},
      {"a 1-cut strip narrower than allowed", [](Problem& p, Layout&) { p.limits.min1Cut = 801; }, "1-cut distance"},
      {"a stack out of order",
       [](Problem& p, Layout&) {
         // Swaps the sequence numbers of items 0 and 1, which the fixture cuts in the other order.
         p.items[0].sequence = 2;
         p.items[1].sequence = 1;
       },
       "stack order"},
      {"the leftover on a sheet that is not the last",
       [](Problem&, Layout& l) {
         // Iterates over a copy of the layout, because push_back into l.nodes would invalidate the
         // loop's iterators. Offsetting ids and parents by 100 keeps them unique, and turning
         // items into waste keeps each item placed once.
         for (const Node& n : Layout(l).nodes) {
           Node copy = n;
           copy.sheet = 1;
           copy.id += 100;
           if (copy.parent >= 0) copy.parent += 100;
           if (copy.type >= 0) copy.type = kWaste;
           l.nodes.push_back(copy);
         }
       },
       "leftover"},
      {"a sheet skipped",
       [](Problem&, Layout& l) {
         // Everything moves to sheet 1, leaving sheet 0 empty.
         for (Node& n : l.nodes) n.sheet = 1;
       },
       "sheets"},
      {"more sheets than allowed", [](Problem& p, Layout&) { p.limits.maxSheets = 0; }, "sheets"},
      {"the same node id twice", [](Problem&, Layout& l) { ById(l, 10).id = 9; }, "tree"},
      {"a piece of an item", [](Problem&, Layout& l) { ById(l, 10).parent = 9; ById(l, 10).cut = 3; }, "tree"},
  };
  // Each case starts from new copies, so no change carries over into the next case.
  for (const Broken& c : cases) {
    Problem problem = FixtureProblem();
    Layout layout = FixtureLayout();
    c.breakIt(problem, layout);
    const CheckResult r = Check(problem, layout);
    EXPECT_FALSE(r.ok) << c.what;
    EXPECT_EQ(r.rule, c.rule) << c.what << ": " << r.message;
    EXPECT_FALSE(r.message.empty()) << c.what;
  }
}

// Trims at the sheet's edges: the layout covers the usable area only, and
// the waste counts that area.
TEST(Checker, LaysOutInsideTheTrims) {
  Problem problem = FixtureProblem();
  // A 10 mm trim on each side of a 6020 x 3230 sheet leaves the fixture's 6000 x 3210 usable area.
  // Shifting every node by 10 places the layout inside that area.
  problem.limits.trim = 10;
  problem.limits.sheetWidth = 6020;
  problem.limits.sheetHeight = 3230;
  Layout layout = FixtureLayout();
  for (Node& n : layout.nodes) {
    n.x += 10;
    n.y += 10;
  }
  const CheckResult r = Check(problem, layout);
  ASSERT_TRUE(r.ok) << r.rule << ": " << r.message;
  EXPECT_EQ(r.waste, testing::kFixtureWaste);
  // Shifting x back puts the layout 10 mm left of the usable area, while y stays shifted. Check
  // reports this under the tree rule.
  for (Node& n : layout.nodes) n.x -= 10;
  EXPECT_EQ(Check(problem, layout).rule, "tree");
}

// The published layouts: every one valid, and its waste exactly the area of
// its pieces of waste (counted here leaf by leaf, not as the checker does).
TEST(Checker, AcceptsThePublishedLayoutsWithTheirExactWaste) {
  const auto dir = testing::RoadefDir();
  // The published data is optional, and the test is skipped when the solutions folder is absent.
  if (!std::filesystem::exists(dir / "solutions")) GTEST_SKIP() << "no " << dir << ": published layouts not checked";
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir / "solutions")) {
    const std::string file = entry.path().filename().string();
    // A solution file's instance name is the part of its filename before the first underscore.
    const std::string name = file.substr(0, file.find('_'));
    const Problem problem = ReadInstance((dir / "instances" / name).string());
    const Layout layout = ReadLayout(entry.path().string());
    const CheckResult r = Check(problem, layout);
    ASSERT_TRUE(r.ok) << name << ": " << r.rule << ": " << r.message;
    std::int64_t leaves = 0;
    for (const Node& n : layout.nodes)
      if (n.type == kWaste) leaves += Area(n.width, n.height);
    EXPECT_EQ(r.waste, leaves) << name;
    if (name == "A1") {
      EXPECT_EQ(r.waste, 425486);
    }
    ++files;
  }
  // Every published solution must be found and checked, and there are 49 of them.
  EXPECT_EQ(files, 49);
}

TEST(ChallengeFiles, LayoutRoundTripsThroughTheSolutionFormat) {
  const Layout layout = FixtureLayout();
  std::ostringstream out;
  WriteLayout(layout, out);
  EXPECT_EQ(out.str(), testing::kFixtureLayout);
}

// ReadInstance takes a path prefix and reads `<prefix>_batch.csv`, so each case rewrites
// T_batch.csv. A case passes only if a CuttingError is thrown whose message contains the expected
// text.
TEST(ChallengeFiles, BadInputNamesTheFileAndLine) {
  const auto dir = std::filesystem::temp_directory_path() / "lumi_cutting_files";
  std::filesystem::create_directories(dir);
  struct Case {
    const char* batch;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"ITEM_ID;LENGTH_ITEM;WIDTH_ITEM;STACK;SEQUENCE\n0;100;abc;0;1\n", "_batch.csv, line 2: WIDTH_ITEM is not a whole number"},
      {"ITEM_ID;LENGTH_ITEM;WIDTH_ITEM;STACK;SEQUENCE\n0;100;200;0;1\n0;100;200;0;2\n", "line 3: ITEM_ID must number"},
      {"ITEM_ID;LENGTH_ITEM;WIDTH_ITEM;STACK;SEQUENCE\n0;0;200;0;1\n", "line 2: LENGTH_ITEM must be a positive size"},
      {"ITEM_ID;LENGTH_ITEM;STACK;SEQUENCE\n0;100;0;1\n", "no column WIDTH_ITEM"},
      {"ITEM_ID;LENGTH_ITEM;WIDTH_ITEM;STACK;SEQUENCE\n0;100;200;0;3e9\n", "line 2: SEQUENCE is out of range"},
      {"", "the file is empty"},
  };
  for (const Case& c : cases) {
    // The temporary stream is closed at the end of this statement, so the whole file is on disk
    // before it is read.
    std::ofstream(dir / "T_batch.csv", std::ios::trunc) << c.batch;
    try {
      ReadInstance((dir / "T").string());
      ADD_FAILURE() << "accepted: " << c.batch;
    } catch (const CuttingError& e) {
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
    }
  }
  std::filesystem::remove_all(dir);
  // After the folder is removed, reading a batch that does not exist must also raise CuttingError.
  EXPECT_THROW(ReadInstance((dir / "missing").string()), CuttingError);
}

}  // namespace
}  // namespace lumi::cutting
