// The lumi-archive tool, run as a user would run it.
#include <gtest/gtest.h>

#include "tests/admin/archive_fixture.h"

namespace lumi::archive {
namespace {

using namespace lumi::testing;

struct ToolRun {
  int exitCode;
  std::string output;
};

// Builds one shell command that runs the tool with `args` as given and sends stdout and stderr to
// tool.out inside `dir`, so both streams land in one string. The exit code is WEXITSTATUS after a
// normal exit, or -1 when the process ended any other way, such as by a signal.
ToolRun Tool(const TempFolder& dir, const std::string& args) {
  const fs::path out = dir / "tool.out";
  const std::string cmd =
      std::string(LUMI_ARCHIVE_TOOL) + " " + args + " > " + out.string() + " 2>&1";
  const int rc = std::system(cmd.c_str());
  return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, ReadFile(out)};
}

TEST(LumiArchiveTool, CreateListVerifyExtract) {
  TempFolder dir;
  // The three files total 70000 + 0 + 4 = 70004 bytes, which is the total the listing must report;
  // the empty .dbt checks that a zero-length entry is still listed and extracted.
  WriteFile(dir / "shop" / "Data" / "Clienti.dbf", RandomBytes(70000, 5));
  WriteFile(dir / "shop" / "Data" / "Clienti.dbt", "");
  WriteFile(dir / "shop" / "Arhiva" / "note.txt", "note");
  const std::string archive = (dir / "a.rsv").string();

  EXPECT_EQ(Tool(dir, "create " + archive + " " + (dir / "shop").string()).exitCode, 0);
  const ToolRun list = Tool(dir, "list " + archive);
  EXPECT_EQ(list.exitCode, 0);
  // The searched text is seven spaces plus five digits, which expects the listing to right-align
  // sizes in a field of twelve characters.
  EXPECT_NE(list.output.find("       70000"), std::string::npos) << list.output;
  // Entries are named relative to the shop folder, with backslash separators whatever the host
  // system uses.
  EXPECT_NE(list.output.find("Data\\Clienti.dbt"), std::string::npos) << list.output;
  EXPECT_NE(list.output.find("Arhiva\\note.txt"), std::string::npos) << list.output;
  EXPECT_NE(list.output.find("3 files, 70004 bytes"), std::string::npos) << list.output;
  EXPECT_EQ(Tool(dir, "verify " + archive).exitCode, 0);
  EXPECT_EQ(Tool(dir, "extract " + archive + " " + (dir / "out").string()).exitCode, 0);
  // The extracted tree must match the source tree entry for entry, as compared by Snapshot.
  EXPECT_EQ(Snapshot(dir / "out"), Snapshot(dir / "shop"));
}

// A link in Data does not carry the file it points to into the archive; the
// tool says which entries it left out.
TEST(LumiArchiveTool, CreateStoresRegularFilesOnlyAndSaysWhatItSkipped) {
  TempFolder dir;
  WriteFile(dir / "secret", "root:x:0:0");
  WriteFile(dir / "shop" / "Data" / "Clienti.dbf", "c");
  // The link points to a file outside the shop folder, so following it would archive `secret`.
  fs::create_symlink(dir / "secret", dir / "shop" / "Data" / "passwd");
  const std::string archive = (dir / "a.rsv").string();
  const ToolRun create = Tool(dir, "create " + archive + " " + (dir / "shop").string());
  EXPECT_EQ(create.exitCode, 0);
  // The output is compared whole: one skip line naming the link, then a count that includes only
  // the regular file.
  EXPECT_EQ(create.output, "skipped " + (dir / "shop" / "Data" / "passwd").string() +
                               ": not a regular file\n1 files archived into " + archive + "\n");
  const ToolRun list = Tool(dir, "list " + archive);
  EXPECT_EQ(list.output.find("passwd"), std::string::npos) << list.output;
  EXPECT_NE(list.output.find("1 files, 1 bytes"), std::string::npos) << list.output;
}

TEST(LumiArchiveTool, DamagedArchiveFailsAndExtractsNothing) {
  TempFolder dir;
  std::string bytes = ArchiveBytes({{"Data\\a.dbf", "aaaa"}, {"Data\\b.dbf", RandomBytes(999, 2)}});
  // Dropping the last three bytes truncates the second entry, while the first entry stays intact.
  WriteFile(dir / "bad.rsv", bytes.substr(0, bytes.size() - 3));
  const ToolRun verify = Tool(dir, "verify " + (dir / "bad.rsv").string());
  EXPECT_EQ(verify.exitCode, 1);
  EXPECT_NE(verify.output.find("este deteriorata"), std::string::npos) << verify.output;
  EXPECT_EQ(
      Tool(dir, "extract " + (dir / "bad.rsv").string() + " " + (dir / "out").string()).exitCode,
      1);
  // The first entry is intact, yet it must not be written either: a damaged archive extracts
  // nothing.
  EXPECT_FALSE(fs::exists(dir / "out" / "Data" / "a.dbf"));
}

TEST(LumiArchiveTool, WrongUsageExplainsItself) {
  TempFolder dir;
  const ToolRun run = Tool(dir, "unpack x");
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.output.find("usage: lumi-archive"), std::string::npos);
  // Here the source folder has no Data subfolder, so create fails with 1 rather than the usage
  // code 2.
  EXPECT_EQ(Tool(dir, "create " + (dir / "a.rsv").string() + " " + dir.path().string()).exitCode,
            1);  // no Data folder there
}

}  // namespace
}  // namespace lumi::archive
