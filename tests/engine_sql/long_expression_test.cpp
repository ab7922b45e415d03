// Statements of any length end in a result or a clear error, never in a
// crash: chains of operators are built by a loop into a tree as deep as the
// chain, which the later steps walk recursively, so the tree's height is
// bounded where it is built.
#include <gtest/gtest.h>

#include <string>

#include "engine/error.h"
#include "engine/query.h"
#include "engine/sql/executor.h"
#include "tests/engine_dbf/test_dir.h"

namespace lumi {
namespace {

// Each test gets a fresh TestDir folder as the session's base, holding Magazie.dbf with two rows:
// CODMAG 1 named "A" and CODMAG 2 named "B".
class LongExpressions : public ::testing::Test {
 protected:
  void SetUp() override {
    session_.SetBaseFolder(dir_.path());
    sql::ExecuteText(session_, "CREATE TABLE \"Magazie.dbf\" (CODMAG DECIMAL(6,0), DENUMIRE CHAR(20))");
    sql::ExecuteText(session_, "INSERT INTO \"Magazie.dbf\" VALUES (1, \"A\"), (2, \"B\")");
  }
  // `first` followed by `count` times `link`.
  static std::string Chain(const std::string& first, const std::string& link, int count) {
    std::string s = first;
    // Reserving the final length up front means the loop never reallocates; for example,
    // Chain("1", "+1", 3) gives "1+1+1+1".
    s.reserve(first.size() + link.size() * count);
    for (int i = 0; i < count; ++i) s += link;
    return s;
  }

  // `levels` calls one inside another, each on a chain of `links` concatenations.
  static std::string Nested(int levels, int links) {
    std::string s = "DENUMIRE";
    // Each level wraps the previous text, so Nested(2, 1) is UPPER(UPPER(DENUMIRE||"x")||"x"),
    // which is two calls deep around chains of one link.
    for (int i = 0; i < levels; ++i) s = "UPPER(" + Chain(s, "||\"x\"", links) + ")";
    return s;
  }

  // dir_ is declared before session_, so it is built first and destroyed last, after the session
  // is gone.
  dbf::testing::TestDir dir_;
  Session session_;
};

TEST_F(LongExpressions, ChainsPastTheBoundAreRefusedWithAClearError) {
  const std::string from = " FROM \"Magazie.dbf\"";
  struct Case {
    const char* what;
    std::string sql;
  } cases[] = {
      {"sum of 20 000 terms", "SELECT " + Chain("1", "+1", 20000) + " AS X" + from},
      {"100 000 ANDs", "SELECT *" + from + " WHERE " + Chain("CODMAG=1", " AND CODMAG=1", 100000)},
      {"30 000 concatenations", "SELECT " + Chain("DENUMIRE", "||\"x\"", 30000) + " AS X" + from},
      {"products inside a sum", "SELECT " + Chain("2*2", "+2*2*2", 5000) + " AS X" + from},
      {"NOT upon NOT", "SELECT *" + from + " WHERE " + Chain("", "NOT ", 50000) + "CODMAG=1"},
      {"chains in nested calls", "SELECT " + Nested(60, 40) + " AS X" + from},
      {"chain in a subquery's WHERE",
       "SELECT *" + from + " WHERE CODMAG IN (SELECT CODMAG" + from + " WHERE " +
           Chain("CODMAG=1", " OR CODMAG=2", 5000) + ")"},
      {"ORs in an UPDATE",
       "UPDATE \"Magazie.dbf\" SET DENUMIRE=\"Z\" WHERE " + Chain("CODMAG=1", " OR CODMAG=2", 50000)},
  };
  // Only an EngineError is caught, so any other exception fails the test, and a statement that
  // runs is reported by its label.
  for (const auto& c : cases) {
    try {
      sql::ExecuteText(session_, c.sql);
      ADD_FAILURE() << c.what << ": ran";
    } catch (const EngineError& e) {
      EXPECT_NE(std::string(e.what()).find("nests too deeply"), std::string::npos)
          << c.what << ": " << e.what();
    }
  }
  // Nothing was changed by the refused UPDATE.
  auto r = sql::ExecuteText(session_, "SELECT DENUMIRE" + from + " ORDER BY CODMAG");
  // The last case's UPDATE would match every row; row 1 still reading "A" shows it wrote nothing.
  EXPECT_EQ(r.rows->Get(0, 0).text(), "A");
}

TEST_F(LongExpressions, ChainsWithinTheBoundGiveTheirResult) {
  const std::string from = " FROM \"Magazie.dbf\"";
  auto sum = sql::ExecuteText(session_, "SELECT " + Chain("1", "+1", 900) + " AS X" + from);
  ASSERT_EQ(sum.rows->size(), 2u);
  // 900 links after the first term give 901, once for each of the two table rows.
  EXPECT_EQ(sum.rows->Get(0, 0).number(), 901);

  auto text = sql::ExecuteText(session_, "SELECT " + Chain("DENUMIRE", "||\"x\"", 500) + " AS X" +
                                             from + " WHERE CODMAG=2");
  ASSERT_EQ(text.rows->size(), 1u);
  EXPECT_EQ(text.rows->Get(0, 0).text(), "B" + std::string(500, 'x'));

  auto nested = sql::ExecuteText(session_, "SELECT " + Nested(10, 40) + " AS X" + from +
                                              " WHERE CODMAG=1");
  ASSERT_EQ(nested.rows->size(), 1u);
  // Every level's "x" ends up inside at least one later UPPER, so all 400 come out as "X".
  EXPECT_EQ(nested.rows->Get(0, 0).text(), "A" + std::string(400, 'X'));

  auto ors = sql::ExecuteText(session_, "SELECT CODMAG" + from + " WHERE " +
                                            Chain("CODMAG=7", " OR CODMAG=7", 800) + " OR CODMAG=2");
  ASSERT_EQ(ors.rows->size(), 1u);
  EXPECT_EQ(ors.rows->Get(0, 0).number(), 2);
}

TEST_F(LongExpressions, RecordFiltersAreBoundTheSameWay) {
  TQuery q(&session_);
  q.SQL().Add("SELECT * FROM \"Magazie.dbf\" ORDER BY CODMAG");
  q.Open();
  q.SetFilter(Chain("CODMAG=1", " OR CODMAG=1", 100000));
  // SetFilter accepts the long text, and the refusal comes only when the filter is switched on.
  EXPECT_THROW(q.SetFiltered(true), EngineError);
  q.SetFiltered(false);
  // 301 terms are within the bound, so the same path gives the row.
  q.SetFilter(Chain("CODMAG=2", " OR CODMAG=2", 300));
  q.SetFiltered(true);
  q.First();
  ASSERT_FALSE(q.Eof());
  EXPECT_EQ(q.FieldByName("CODMAG").AsInteger(), 2);
}

}  // namespace
}  // namespace lumi
