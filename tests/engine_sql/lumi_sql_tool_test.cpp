// The lumi-sql shell run as a user would: a script in, tab-separated results
// out, the engine's message with the statement's line on an error.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

struct Output {
  std::string out, err;
  int status = -1;
};

// Runs the tool on `script` with `folder` as its folder (a fresh one of its
// own when empty, removed afterwards).
Output RunTool(const std::string& args, const std::string& script, std::string folder = "") {
  std::string dir =
      (std::filesystem::temp_directory_path() / ("lumi_sql_tool_" + std::to_string(getpid())))
          .string();
  std::filesystem::create_directories(dir);
  if (folder.empty()) folder = dir;
  std::ofstream(dir + "/script.sql", std::ios::binary) << script;
  std::string cmd = std::string(LUMI_SQL_BINARY) + " " + args + " " + folder + " " + dir +
                    "/script.sql >" + dir + "/out 2>" + dir + "/err";
  Output o;
  int rc = std::system(cmd.c_str());
  o.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  auto slurp = [](const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  o.out = slurp(dir + "/out");
  o.err = slurp(dir + "/err");
  std::filesystem::remove_all(dir);
  return o;
}

TEST(LumiSqlTool, PrintsResultsAsTabSeparatedRows) {
  Output o = RunTool("--date-format dd/MM/yyyy", R"(
CREATE TABLE "Magazie.dbf" (CODMAG DECIMAL(10,0), DATAIN DATE, DENUMIRE CHAR(40),
  PRET DECIMAL(8,2), GATA BOOLEAN, OBS BLOB(1,1));
-- a comment line
INSERT INTO "Magazie.dbf" VALUES (1, "05/03/2026", "GEAM; ""4MM""", 12.5, TRUE,
  'rand 1
	tab \ bara');
INSERT INTO "Magazie.dbf" (CODMAG) VALUES (2);
SELECT * FROM "MAGAZIE.DBF" ORDER BY CODMAG;
SELECT SUM(PRET) / 3 AS TREIME, COUNT(*) AS N FROM "Magazie.dbf";
)");
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out,
            "CODMAG\tDATAIN\tDENUMIRE\tPRET\tGATA\tOBS\n"
            "1\t05/03/2026\tGEAM; \"4MM\"\t12.50\tTRUE\trand 1\\n\\ttab \\\\ bara\n"
            "2\t\t\t\t\t\n"
            "TREIME\tN\n"
            "4.16666666666667\t2\n");
}

TEST(LumiSqlTool, StopsAtTheFirstErrorWithItsLine) {
  Output o =
      RunTool("",
              "CREATE TABLE \"A.dbf\" (K DECIMAL(4,0));\n\nINSERT INTO \"A.dbf\" VALUES (1);\n"
              "SELECT X\n  FROM \"A.dbf\";\nSELECT K FROM \"A.dbf\";\n");
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "lumi-sql: line 4: Unknown column X\n");
}

TEST(LumiSqlTool, RefusesABadDateFormat) {
  Output o = RunTool("--date-format MM.yyyy", "");
  EXPECT_NE(o.status, 0);
  EXPECT_NE(o.err.find("needs a day"), std::string::npos) << o.err;
}

// A BEGIN that the input never commits: its changes are rolled back, and the
// run fails, naming the BEGIN's line, so that a script cut short is not taken
// for one that did its work.
TEST(LumiSqlTool, FailsOnATransactionLeftOpen) {
  const std::string folder =
      (std::filesystem::temp_directory_path() / ("lumi_sql_open_" + std::to_string(getpid())))
          .string();
  std::filesystem::create_directories(folder);
  Output o = RunTool("",
                     "CREATE TABLE \"A.dbf\" (K DECIMAL(4,0));\nINSERT INTO \"A.dbf\" VALUES (1);\n"
                     "BEGIN;\nINSERT INTO \"A.dbf\" VALUES (2);\n",
                     folder);
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err,
            "lumi-sql: line 3: BEGIN without COMMIT at the end of the input; its changes were "
            "rolled back\n");
  Output after = RunTool("", "SELECT K FROM \"A.dbf\";", folder);
  EXPECT_EQ(after.status, 0) << after.err;
  EXPECT_EQ(after.out, "K\n1\n");
  Output committed = RunTool("", "BEGIN;\nINSERT INTO \"A.dbf\" VALUES (3);\nCOMMIT;\n", folder);
  EXPECT_EQ(committed.status, 0) << committed.err;
  std::filesystem::remove_all(folder);
}

// Statements the tool must refuse with the whole of a clear message: numbers
// past the range of a finite value, NUL bytes (which would be stored raw or
// cut the message short) and other control bytes outside a text.
TEST(LumiSqlTool, RefusesWhatCannotBeComputedOrStored) {
  using namespace std::string_literals;
  const std::string table =
      "CREATE TABLE \"A.dbf\" (K DECIMAL(4,0), T CHAR(10), D DATE);\n"
      "INSERT INTO \"A.dbf\" VALUES (1, 'a', '2026-03-05');\n"
      "INSERT INTO \"A.dbf\" VALUES (2, 'b', '2026-03-06');\n";
  struct Case {
    std::string statement, message;
  } cases[] = {
      {"SELECT 1e300*1e300 AS X FROM \"A.dbf\"",
       "Number out of range: 1e+300 * 1e+300 is too large"},
      {"SELECT K FROM \"A.dbf\" WHERE K * 1e308 * 10 > 0",
       "Number out of range: 1e+308 * 10 is too large"},
      {"SELECT SUM(1e308 + K) AS S FROM \"A.dbf\"",
       "Number out of range: the SUM of these rows is too large"},
      {"SELECT D + 1e300 AS X FROM \"A.dbf\"", "Date out of range: 2026-03-05 + 1e+300"},
      {"SELECT K FROM \"A.dbf\" WHERE K < 1e999",
       "Number out of range: 1e999 at line 1, column 33"},
      {"INSERT INTO \"A.dbf\" VALUES (3, 'x\0y')"s,
       "A text may not hold a NUL byte (line 1, column 34)"},
      {"SELECT K\0 FROM \"A.dbf\""s, "Unexpected character byte 0x00 at line 1, column 9"},
      {"SELECT K\x01 FROM \"A.dbf\"", "Unexpected character byte 0x01 at line 1, column 9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    Output o = RunTool("", table + c.statement + ";\nSELECT K FROM \"A.dbf\";\n");
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "lumi-sql: line 4: " + c.message + "\n");
  }
}

// Control bytes other than NUL may be stored in a text; printed, each is
// escaped so that a row stays one line and the terminal sees no raw byte.
TEST(LumiSqlTool, PrintsControlBytesEscaped) {
  Output o = RunTool("",
                     "CREATE TABLE \"A.dbf\" (T CHAR(10));\n"
                     "INSERT INTO \"A.dbf\" VALUES ('a\x01\x1b[2J\x7f\tz');\n"
                     "SELECT T FROM \"A.dbf\";\n");
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "T\na\\x01\\x1b[2J\\x7f\\tz\n");
}

TEST(LumiSqlTool, SaysWhenTheFolderIsMissing) {
  const std::string missing = (std::filesystem::temp_directory_path() /
                               ("lumi_sql_no_such_folder_" + std::to_string(getpid())))
                                  .string();
  Output o = RunTool("", "SELECT K FROM \"A.dbf\";\n", missing);
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.err, "lumi-sql: folder " + missing + " does not exist\n");
  EXPECT_FALSE(std::filesystem::exists(missing));
}

}  // namespace
