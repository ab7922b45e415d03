// lumi-cut: lays out an instance's items on its sheets, or checks a layout.
//
//   lumi-cut solve INSTANCE_PREFIX -t SECONDS [-s SEED] -o SOLUTION.csv
//   lumi-cut check INSTANCE_PREFIX SOLUTION.csv
//
// INSTANCE_PREFIX names the files PREFIX_batch.csv and PREFIX_defects.csv,
// with global_param.csv in the same folder. Exit status: 0 done (or the layout
// is valid), 1 the layout breaks a rule, 2 bad usage or input.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "cutting/challenge_files.h"
#include "cutting/checker.h"
#include "cutting/solver.h"

namespace {

using namespace lumi::cutting;

int Usage() {
  std::cerr << "usage: lumi-cut solve INSTANCE_PREFIX -t SECONDS [-s SEED] -o SOLUTION.csv\n"
               "       lumi-cut check INSTANCE_PREFIX SOLUTION.csv\n";
  return 2;
}

double ParseSeconds(const std::string& text) {
  size_t used = 0;
  double v = 0;
  try {
    v = std::stod(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used != text.size() || !(v > 0) || v > 1e6) throw CuttingError("-t needs a positive number of seconds, not \"" + text + "\"");
  return v;
}

std::uint64_t ParseSeed(const std::string& text) {
  size_t used = 0;
  unsigned long long v = 0;
  try {
    v = std::stoull(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used != text.size() || text.empty() || text[0] == '-') throw CuttingError("-s needs a whole number, not \"" + text + "\"");
  return v;
}

int SolveCommand(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string prefix = argv[2];
  SolveOptions options;
  bool haveTime = false;
  std::string out;
  for (int i = 3; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) return Usage();
    if (arg == "-t") options.timeLimitSeconds = ParseSeconds(argv[++i]), haveTime = true;
    else if (arg == "-s") options.seed = ParseSeed(argv[++i]);
    else if (arg == "-o") out = argv[++i];
    else return Usage();
  }
  if (!haveTime || out.empty()) return Usage();
  const Problem problem = ReadInstance(prefix);
  const Solution solution = Solve(problem, options);
  WriteLayout(solution.layout, out);
  std::cout << "waste " << solution.waste << " sheets " << solution.sheets << "\n";
  return 0;
}

int CheckCommand(int argc, char** argv) {
  if (argc != 4) return Usage();
  const Problem problem = ReadInstance(argv[2]);
  const Layout layout = ReadLayout(argv[3]);
  const CheckResult result = Check(problem, layout);
  if (!result.ok) {
    std::cout << "invalid: " << result.rule << ": " << result.message << "\n";
    return 1;
  }
  std::cout << "waste " << result.waste << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string command = argv[1];
  try {
    if (command == "solve") return SolveCommand(argc, argv);
    if (command == "check") return CheckCommand(argc, argv);
  } catch (const CuttingError& e) {
    std::cerr << "lumi-cut: " << e.what() << "\n";
    return 2;
  }
  return Usage();
}
