// Tables as a Windows user names them and as two programs share them: a path
// written with backslashes, a drive letter or other capitals is the one table;
// a table or journal another program holds locked is refused with a message
// and leaves everything as it was. Another program is played by a second
// descriptor of this one, which the locks of both systems tell apart as they
// tell programs apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>

#include "engine/env/env.h"
#include "engine/session.h"
#include "engine/sql/executor.h"
#include "tests/support/temp_folder.h"

namespace lumi {
namespace {

namespace fs = std::filesystem;

double Number(Session& s, const std::string& sql) {
  auto r = sql::ExecuteText(s, sql);
  dbf::Value v = r.rows->Get(0, 0);
  return v.is_null() ? 0 : v.number();
}

std::string Upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
  return s;
}

class Sharing : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = testing::MakeTempFolder("lumi-sharing-");
    fs::create_directory(root_ / "Data");
    // The folder as a Windows user types it: backslashes throughout (and, on
    // Windows, the drive letter temp_directory_path gives).
    data_ = root_.string() + "\\Data\\";
    std::replace(data_.begin(), data_.end(), '/', '\\');
    sql::ExecuteText(s_, "CREATE TABLE \"" + data_ + "Items.dbf\" (CODE DECIMAL(6,0), STOCK DECIMAL(8,0))");
    sql::ExecuteText(s_, "CREATE INDEX CODE ON \"" + data_ + "Items.dbf\" (CODE)");
    sql::ExecuteText(s_, "INSERT INTO \"" + data_ + "Items.dbf\" VALUES (1, 10), (2, 20)");
  }
  void TearDown() override {
    s_.ReleaseTables();
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  double Stock(int code) {
    return Number(s_, "SELECT STOCK FROM \"" + data_ + "Items.dbf\" WHERE CODE=" +
                          std::to_string(code));
  }

  Session s_;
  fs::path root_;
  std::string data_;
};

TEST_F(Sharing, OneTableWhateverTheSeparatorsAndCapitals) {
  // The file's name in other capitals finds the table on every system; on
  // Windows the folders' names may be in other capitals too.
  const std::string folder = env::Default().CaseBlindNames() ? Upper(data_) : data_;
  std::string slashed = data_;
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  sql::ExecuteText(s_, "BEGIN");
  sql::ExecuteText(s_, "UPDATE \"" + folder + "ITEMS.DBF\" SET STOCK=STOCK-1 WHERE CODE=1");
  sql::ExecuteText(s_, "UPDATE \"" + slashed + "items.dbf\" SET STOCK=STOCK-1 WHERE CODE=1");
  sql::ExecuteText(s_, "INSERT INTO \"" + data_ + "Items.dbf\" VALUES (3, 30)");
  // Every spelling sees every change of the open transaction.
  EXPECT_EQ(Number(s_, "SELECT STOCK FROM \"" + slashed + "ITEMS.dbf\" WHERE CODE=1"), 8);
  EXPECT_EQ(Number(s_, "SELECT COUNT(*) AS N FROM \"" + folder + "items.DBF\""), 3);
  sql::ExecuteText(s_, "COMMIT");
  s_.ReleaseTables();
  EXPECT_EQ(Stock(1), 8);
  EXPECT_EQ(Number(s_, "SELECT COUNT(*) AS N FROM \"" + data_ + "Items.dbf\" WHERE CODE>=1"), 3)
      << "the index lost a row";
  // No second file was made for another spelling.
  int files = 0;
  for (const auto& e : fs::directory_iterator(root_ / "Data"))
    files += e.path().extension() != ".jnl";
  EXPECT_EQ(files, 2);  // Items.dbf and Items.mdx
}

TEST_F(Sharing, ATableAnotherProgramHoldsIsRefusedAndLeftAsItWas) {
  s_.ReleaseTables();
  env::Env& other = env::Default();
  const int fd = other.Open((root_ / "Data" / "Items.dbf").string(), env::OpenMode::kReadWrite);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(other.Lock(fd, env::LockMode::kExclusive));
  try {
    sql::ExecuteText(s_, "UPDATE \"" + data_ + "Items.dbf\" SET STOCK=0");
    ADD_FAILURE() << "a table held by another program was changed";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("in use by another program"), std::string::npos)
        << e.what();
  }
  other.Close(fd);
  EXPECT_EQ(Stock(2), 20);
  // While this program has the table open, another can still read it.
  const int reader = other.Open((root_ / "Data" / "Items.dbf").string(), env::OpenMode::kRead);
  ASSERT_GE(reader, 0);
  char head[4];
  EXPECT_EQ(other.ReadAt(reader, 0, head, 4), 4);
  EXPECT_FALSE(other.Lock(reader, env::LockMode::kExclusive))
      << "another program could take the table for itself while it is open here";
  other.Close(reader);
}

TEST_F(Sharing, AChangeWhileAnotherProgramCommitsIsRefusedAndLeftAsItWas) {
  env::Env& other = env::Default();
  const std::string journal = (root_ / "Data" / "lumi.jnl").string();
  const int fd = other.Open(journal, env::OpenMode::kCreate);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(other.Lock(fd, env::LockMode::kExclusive));  // its commit under way
  try {
    sql::ExecuteText(s_, "BEGIN");
    sql::ExecuteText(s_, "UPDATE \"" + data_ + "Items.dbf\" SET STOCK=5 WHERE CODE=2");
    sql::ExecuteText(s_, "INSERT INTO \"" + data_ + "Items.dbf\" VALUES (4, 40)");
    sql::ExecuteText(s_, "COMMIT");
    ADD_FAILURE() << "committed beside another program's commit";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("the journal is in use"), std::string::npos) << e.what();
  }
  if (s_.InTransaction()) s_.Rollback();
  other.Close(fd);
  EXPECT_EQ(Stock(2), 20);
  EXPECT_EQ(Number(s_, "SELECT COUNT(*) AS N FROM \"" + data_ + "Items.dbf\""), 2);
  // Once the other is done, the same change goes through.
  sql::ExecuteText(s_, "UPDATE \"" + data_ + "Items.dbf\" SET STOCK=5 WHERE CODE=2");
  EXPECT_EQ(Stock(2), 5);
}

}  // namespace
}  // namespace lumi
