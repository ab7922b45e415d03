// The lumi-cut tool, run as a user would run it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/cutting/cutting_fixture.h"

namespace lumi::cutting {
namespace {

namespace fs = std::filesystem;

// The outcome of one run: the exit code, or -1 when the process did not exit normally, and stdout
// and stderr together.
struct ToolRun {
  int exitCode;
  std::string output;
};

class LumiCutTool : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder is named by process id so that separate test processes do not share it. TearDown
    // removes it with everything in it.
    dir_ = fs::temp_directory_path() / ("lumi_cut_tool_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  ToolRun Tool(const std::string& args) const {
    const fs::path out = dir_ / "tool.out";
    // Both streams go to one file, so the output shows messages and results in the order they were
    // written. `args` reaches the shell as written.
    const std::string cmd = std::string(LUMI_CUT_TOOL) + " " + args + " > " + out.string() + " 2>&1";
    const int rc = std::system(cmd.c_str());
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    // WIFEXITED is false when the process ended by a signal, and that case is reported as -1.
    return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, text.str()};
  }

  fs::path dir_;
};

TEST_F(LumiCutTool, SolvesThenChecksTheSameWaste) {
  const std::string solution = (dir_ / "C3_solution.csv").string();
  const ToolRun solve = Tool("solve " + testing::DataPrefix("C3") + " -t 1 -s 7 -o " + solution);
  ASSERT_EQ(solve.exitCode, 0) << solve.output;
  ASSERT_EQ(solve.output.rfind("waste ", 0), 0u) << solve.output;
  // Cuts the output at the first blank after position 6, the end of "waste ", so it keeps the word
  // and its number.
  const std::string waste = solve.output.substr(0, solve.output.find(' ', 6));
  const ToolRun check = Tool("check " + testing::DataPrefix("C3") + " " + solution);
  EXPECT_EQ(check.exitCode, 0) << check.output;
  // check must print exactly the waste that solve reported, on one line.
  EXPECT_EQ(check.output, waste + "\n");
}

TEST_F(LumiCutTool, CheckNamesTheFirstRuleBroken) {
  // The fixture's layout read against C1's items (two items, other sizes).
  std::ofstream(dir_ / "bad.csv") << testing::kFixtureLayout;
  const ToolRun check = Tool("check " + testing::DataPrefix("C1") + " " + (dir_ / "bad.csv").string());
  // A layout that breaks a rule exits with 1, while the usage and input errors below exit with 2.
  EXPECT_EQ(check.exitCode, 1);
  EXPECT_EQ(check.output.rfind("invalid: item size: ", 0), 0u) << check.output;
}

TEST_F(LumiCutTool, BadUsageAndInputAreRefusedWithAMessage) {
  struct Case {
    std::string args;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"", "usage: lumi-cut solve"},
      {"solve " + testing::DataPrefix("C1") + " -o x.csv", "usage:"},
      {"solve " + testing::DataPrefix("C1") + " -t 0 -o x.csv", "-t needs a positive number of seconds"},
      {"solve " + testing::DataPrefix("C1") + " -t 1 -s -3 -o x.csv", "-s needs a whole number"},
      {"solve " + (dir_ / "nothing").string() + " -t 1 -o x.csv", "nothing_batch.csv: cannot open the file"},
      {"check " + testing::DataPrefix("C1") + " " + (dir_ / "none.csv").string(), "none.csv: cannot open the file"},
      {"solve " + testing::DataPrefix("C1") + " -t 1 -o " + (dir_ / "no" / "such" / "x.csv").string(),
       "x.csv: cannot write the file"},
  };
  // Every case must exit with 2 and print its message somewhere in the output.
  for (const Case& c : cases) {
    const ToolRun run = Tool(c.args);
    EXPECT_EQ(run.exitCode, 2) << c.args << "\n" << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << c.args << "\n" << run.output;
  }
}

}  // namespace
}  // namespace lumi::cutting
