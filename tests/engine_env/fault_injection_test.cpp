// A change like saving an order line (a few statements over three tables, one
// change) with each write, sync, truncation, removal and file creation it
// makes failing in turn, or a write cut short: after each, every table is
// byte for byte as it was before the change, the error names the file and
// the reason, and the same change then goes through.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "engine/session.h"
#include "engine/sql/executor.h"
#include "tests/engine_env/fault_env.h"

namespace lumi {
namespace {

namespace fs = std::filesystem;
using testing::FaultEnv;

using Files = std::map<std::string, std::string>;  // name -> bytes

// The folder's files, the journal left out (what it holds between changes is
// its own business).
Files Snapshot(const fs::path& folder) {
  Files out;
  for (const auto& e : fs::directory_iterator(folder)) {
    std::string name = e.path().filename().string();
    if (name == "lumi.jnl") continue;
    std::ifstream in(e.path(), std::ios::binary);
    out[name] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return out;
}

// "" when the two are the same, else where they part: a file missing on one
// side, or its first differing byte.
std::string Differences(const Files& got, const Files& want) {
  std::string out;
  for (const auto& [name, bytes] : want) {
    auto it = got.find(name);
    if (it == got.end()) {
      out += name + " is missing; ";
      continue;
    }
    const std::string& g = it->second;
    if (g == bytes) continue;
    size_t at = 0;
    while (at < g.size() && at < bytes.size() && g[at] == bytes[at]) ++at;
    out += name + " differs from byte " + std::to_string(at) + " (" + std::to_string(g.size()) +
           " bytes, " + std::to_string(bytes.size()) + " expected); ";
  }
  for (const auto& [name, bytes] : got)
    if (!want.count(name)) out += name + " should not be there; ";
  return out;
}

// A copy of the tables of `from` (its journal stays behind, so that every
// copy starts the same way: with none).
void CopyTables(const fs::path& from, const fs::path& to) {
  fs::remove_all(to);
  fs::create_directories(to);
  for (const auto& e : fs::directory_iterator(from))
    if (e.path().filename() != "lumi.jnl") fs::copy(e.path(), to / e.path().filename());
}

void RunAll(const fs::path& folder, const std::vector<std::string>& statements) {
  Session s;
  s.SetBaseFolder(folder.string());
  for (const auto& sql : statements) sql::ExecuteText(s, sql);
}

// Items with their stock, orders with their cost, and the orders' lines, each
// tagged on its key; the orders also keep a note in a memo.
void Seed(const fs::path& folder) {
  fs::create_directories(folder);
  RunAll(folder, {
      "CREATE TABLE \"Items.dbf\" (CODE DECIMAL(6,0), NAME CHAR(30), STOCK DECIMAL(12,3))",
      "CREATE TABLE \"Orders.dbf\" (ORDERNO DECIMAL(6,0), COST DECIMAL(14,4), NOTE BLOB(10,1))",
      "CREATE TABLE \"Lines.dbf\" (ORDERNO DECIMAL(6,0), CODE DECIMAL(6,0), QTY DECIMAL(12,3), "
      "PRICE DECIMAL(14,4))",
      "CREATE INDEX CODE ON \"Items.dbf\" (CODE)",
      "CREATE INDEX ORDERNO ON \"Orders.dbf\" (ORDERNO)",
      "CREATE INDEX ORDERNO ON \"Lines.dbf\" (ORDERNO)",
  });
  std::vector<std::string> rows;
  for (int i = 1; i <= 300; ++i)
    rows.push_back("INSERT INTO \"Items.dbf\" VALUES (" + std::to_string(i) + ", \"item " +
                   std::to_string(i) + "\", 100)");
  for (int i = 1; i <= 40; ++i)
    rows.push_back("INSERT INTO \"Orders.dbf\" (ORDERNO, COST, NOTE) VALUES (" +
                   std::to_string(i) + ", 0, \"order " + std::to_string(i) + "\")");
  for (int i = 1; i <= 200; ++i)
    rows.push_back("INSERT INTO \"Lines.dbf\" VALUES (" + std::to_string(1 + i % 40) + ", " +
                   std::to_string(1 + i % 300) + ", 1, 2.5)");
  RunAll(folder, rows);
}

// The change under test: a line added to order 7, its item's stock taken
// down, the order's cost and note brought up to date, an old line removed.
const std::vector<std::string> kLineSave = {
    "BEGIN",
    "INSERT INTO \"Lines.dbf\" VALUES (7, 123, 3, 12.75)",
    "UPDATE \"Items.dbf\" SET STOCK=STOCK-3 WHERE CODE=123",
    "UPDATE \"Orders.dbf\" SET COST=COST+38.25, NOTE=\"order 7, one line more\" WHERE ORDERNO=7",
    "DELETE FROM \"Lines.dbf\" WHERE ORDERNO=8 AND CODE=8",
    "COMMIT",
};

class FaultInjection : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("lumi-faults-" + std::to_string(env::Default().ProcessId()));
    fs::remove_all(root_);
    Seed(root_ / "seed");
    before_ = Snapshot(root_ / "seed");
    // One clean run: the state after the change, and how many operations of
    // each kind it makes.
    CopyTables(root_ / "seed", root_ / "clean");
    env::SetCurrent(&faults_);
    faults_.Arm(FaultEnv::Op::kWrite, 0);
    RunAll(root_ / "clean", kLineSave);
    env::SetCurrent(nullptr);
    after_ = Snapshot(root_ / "clean");
  }
  void TearDown() override {
    env::SetCurrent(nullptr);
    fs::remove_all(root_);
  }

  fs::path root_;
  FaultEnv faults_;
  Files before_, after_;
};

const char* Name(FaultEnv::Op op) {
  switch (op) {
    case FaultEnv::Op::kWrite: return "write";
    case FaultEnv::Op::kSync: return "sync";
    case FaultEnv::Op::kTruncate: return "truncation";
    case FaultEnv::Op::kRemove: return "removal";
    case FaultEnv::Op::kCreate: return "file creation";
  }
  return "?";
}

TEST_F(FaultInjection, EachFailingStepLeavesTheTablesAsTheyWereWithAClearMessage) {
  ASSERT_NE(before_, after_);
  int counted = 0;
  int failed = 0;
  for (FaultEnv::Op op : FaultEnv::kOps) {
    // Syncs fail as a failing device does, the others as a full disk.
    const int error = op == FaultEnv::Op::kSync ? EIO : ENOSPC;
    const int n = [&] {
      FaultEnv count;
      CopyTables(root_ / "seed", root_ / "count");
      env::SetCurrent(&count);
      count.Arm(op, 0);
      RunAll(root_ / "count", kLineSave);
      env::SetCurrent(nullptr);
      fs::remove_all(root_ / "count");
      return count.Count(op);
    }();
    counted += n;
    for (auto how : {FaultEnv::How::kFail, FaultEnv::How::kShort}) {
      if (how == FaultEnv::How::kShort && op != FaultEnv::Op::kWrite) continue;
      for (int nth = 1; nth <= n; ++nth) {
        const std::string what = std::string(Name(op)) + " " + std::to_string(nth) + " of " +
                                 std::to_string(n) +
                                 (how == FaultEnv::How::kShort ? " cut short" : " failing");
        const fs::path folder = root_ / "try";
        CopyTables(root_ / "seed", folder);
        env::SetCurrent(&faults_);
        faults_.Arm(op, nth, how, error);
        std::string message;
        try {
          RunAll(folder, kLineSave);
        } catch (const std::exception& e) {
          message = e.what();
        }
        env::SetCurrent(nullptr);
        ASSERT_TRUE(faults_.fired()) << what << ": the change made fewer operations this time";
        if (message.empty()) {
          // Only the steps after the change is safely on disk may fail
          // without failing it; then it stands whole.
          EXPECT_EQ(Differences(Snapshot(folder), after_), "")
              << what << " (" << faults_.struck() << "): reported as done but not all on disk";
        } else {
          ++failed;
          EXPECT_EQ(Differences(Snapshot(folder), before_), "")
              << what << " (" << faults_.struck() << "): " << message;
          EXPECT_NE(message.find(std::strerror(error)), std::string::npos)
              << what << ": the message does not say why: " << message;
          const std::string file = fs::path(faults_.struck()).filename().string();
          EXPECT_NE(message.find(file), std::string::npos)
              << what << ": the message does not name " << file << ": " << message;
        }
        // Whatever happened, the folder is usable: opening it finds nothing
        // left to undo, and the change goes through (or already has).
        if (!message.empty()) {
          EXPECT_NO_THROW(RunAll(folder, kLineSave)) << what;
          EXPECT_EQ(Differences(Snapshot(folder), after_), "")
              << what << ": the change made again differs";
        }
      }
    }
  }
  EXPECT_GT(counted, 10) << "the change made few operations: the test proves little";
  EXPECT_GT(failed, 0);
}

}  // namespace
}  // namespace lumi
