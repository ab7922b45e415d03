// The solver: every layout it returns passes the checker, it keeps to its
// time limit and its stop flag, and it refuses impossible input by name.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "cutting/challenge_files.h"
#include "cutting/checker.h"
#include "cutting/solver.h"
#include "tests/cutting/cutting_fixture.h"

namespace lumi::cutting {
namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

void ExpectValid(const Problem& problem, const Solution& s, const std::string& name) {
  const CheckResult r = Check(problem, s.layout);
  ASSERT_TRUE(r.ok) << name << ": " << r.rule << ": " << r.message;
  EXPECT_EQ(r.waste, s.waste) << name;
  int sheets = 0;
  for (const Node& n : s.layout.nodes) sheets = std::max(sheets, n.sheet + 1);
  EXPECT_EQ(sheets, s.sheets) << name;
}

TEST(Solver, TinyInstancesGiveCheckedLayouts) {
  for (int i = 1; i <= 10; ++i) {
    const std::string name = "C" + std::to_string(i);
    const Problem problem = ReadInstance(testing::DataPrefix(name));
    SolveOptions options;
    options.timeLimitSeconds = 1;
    const Solution s = Solve(problem, options);
    ExpectValid(problem, s, name);
  }
}

// Two of the challenge's instances at 5 s: the time is kept, and the waste is
// within a few times the best known (a guard against a search gone astray,
// not a measure: bench/cutting measures).
TEST(Solver, ChallengeInstancesWithinTheirTime) {
  struct Case {
    const char* name;
    std::int64_t bestKnown;
  };
  for (const Case& c : {Case{"A2", 4107449}, Case{"A5", 2593503}}) {
    const Problem problem = ReadInstance(testing::DataPrefix(c.name));
    SolveOptions options;
    options.timeLimitSeconds = 5;
    const auto start = Clock::now();
    const Solution s = Solve(problem, options);
    EXPECT_LT(Seconds(start), 5.5) << c.name;
    ExpectValid(problem, s, c.name);
    EXPECT_LT(s.waste, 4 * c.bestKnown) << c.name;
  }
}

TEST(Solver, StopsAtOnceOnTheStopFlagWithItsBestLayout) {
  const Problem problem = ReadInstance(testing::DataPrefix("A5"));
  std::atomic<bool> stop{false};
  std::vector<Progress> reports;
  SolveOptions options;
  options.timeLimitSeconds = 60;
  options.stop = &stop;
  options.progress = [&](const Progress& p) { reports.push_back(p); };
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    stop = true;
  });
  const auto start = Clock::now();
  const Solution s = Solve(problem, options);
  stopper.join();
  EXPECT_LT(Seconds(start), 1.7);
  ExpectValid(problem, s, "A5");
  // Reports come with each better layout and every half second between: the
  // time goes on, the waste never rises, and the last is what was returned.
  ASSERT_GE(reports.size(), 2u);
  for (size_t i = 1; i < reports.size(); ++i) {
    EXPECT_GE(reports[i].elapsedSeconds, reports[i - 1].elapsedSeconds);
    EXPECT_LE(reports[i].bestWaste, reports[i - 1].bestWaste);
  }
  EXPECT_EQ(reports.back().bestWaste, s.waste);
  EXPECT_GE(reports.back().elapsedSeconds, 0.5);
}

// Odd shapes and settings that the challenge's instances do not have: items
// below the least strip width or row height, an item exactly a strip's
// largest size, trims, panes that may not turn, defects at the sheet's edges.
TEST(Solver, OddShapesAndSettingsStillGiveCheckedLayouts) {
  struct Case {
    const char* what;
    Problem problem;
  };
  std::vector<Case> cases;
  {
    Problem p;
    for (int i = 0; i < 30; ++i) p.items.push_back({i, 40 + i, 30, true, i % 3, i / 3 + 1});
    cases.push_back({"small items", p});
  }
  {
    Problem p;
    p.items = {{0, 3500, 3210, true, 0, 1}, {1, 3210, 3500, true, 1, 1}, {2, 2500, 3210, false, 2, 1}};
    cases.push_back({"items a whole strip high", p});
  }
  {
    Problem p = ReadInstance(testing::DataPrefix("C5"));
    p.limits.trim = 15;
    p.limits.sheetWidth = 3030;
    p.limits.sheetHeight = 2280;
    for (Item& item : p.items) item.mayTurn = item.id % 2 == 0;
    for (Item& item : p.items)
      if (std::min(item.width, item.height) > 2250 || std::max(item.width, item.height) > 3000) item.mayTurn = true;
    cases.push_back({"trims, a workshop sheet, panes that may not turn", p});
  }
  {
    Problem p;
    for (int i = 0; i < 12; ++i) p.items.push_back({i, 700, 500, true, 0, i + 1});
    for (int s = 0; s < 3; ++s)
      for (int k = 0; k < 40; ++k) p.defects.push_back({s, 150 * k, (k * 397) % 3200, 3, 3});
    p.defects.push_back({0, 0, 0, 5, 5});
    p.defects.push_back({0, 5995, 3205, 5, 5});
    cases.push_back({"many defects, two at the corners", p});
  }
  for (const Case& c : cases) {
    SolveOptions options;
    options.timeLimitSeconds = 0.5;
    Solution s;
    ASSERT_NO_THROW(s = Solve(c.problem, options)) << c.what;
    ExpectValid(c.problem, s, c.what);
  }
  EXPECT_TRUE(Solve(Problem{}, SolveOptions{}).layout.nodes.empty());
}

TEST(Solver, RefusesImpossibleInputNamingItsCause) {
  struct Case {
    const char* what;
    std::function<void(Problem&, SolveOptions&)> change;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"a pane larger than the sheet", [](Problem& p, SolveOptions&) { p.items[1] = {1, 7000, 3300, true, 0, 2}; },
       "item 1 (7000 x 3300) does not fit"},
      {"a pane that fits only turned, and may not turn",
       [](Problem& p, SolveOptions&) { p.items[2] = {2, 1000, 3300, false, 1, 1}; },
       "item 2 (1000 x 3300) does not fit the sheet's usable 6000 x 3210 without turning"},
      {"a zero size", [](Problem& p, SolveOptions&) { p.items[0].width = 0; }, "item 0 (0 x 500) has a zero or negative size"},
      {"a negative size", [](Problem& p, SolveOptions&) { p.items[2].height = -800; }, "item 2 (2000 x -800) has a zero"},
      {"a sheet no larger than its trims",
       [](Problem& p, SolveOptions&) {
         p.limits.sheetHeight = 2000;
         p.limits.trim = 1000;
       },
       "the sheet (6000 x 2000) is not larger than its trims of 1000"},
      {"a time limit of 0", [](Problem&, SolveOptions& o) { o.timeLimitSeconds = 0; }, "time limit"},
      {"a saw that takes glass away", [](Problem& p, SolveOptions&) { p.limits.saw = 4; }, "saw width"},
      {"more glass than the sheets allowed",
       [](Problem& p, SolveOptions&) {
         p.limits.maxSheets = 1;
         for (int i = 3; i < 10; ++i) p.items.push_back({i, 3000, 3000, true, 2, i});
       },
       "the items need more than 1 sheets"},
  };
  for (const Case& c : cases) {
    Problem problem = testing::FixtureProblem();
    SolveOptions options;
    options.timeLimitSeconds = 1;
    c.change(problem, options);
    const auto start = Clock::now();
    try {
      Solve(problem, options);
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const CuttingError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
    }
    EXPECT_LT(Seconds(start), 0.2) << c.what;
  }
}

}  // namespace
}  // namespace lumi::cutting
