// Damaged and foreign files: a clear error naming the file, never a crash.
// A missing or damaged index leaves the table readable and is mended by
// dropping and re-creating it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "engine/dbf/table.h"
#include "engine/error.h"
#include "engine/session.h"
#include "engine/sql/executor.h"
#include "tests/engine_dbf/test_dir.h"

namespace lumi::dbf {
namespace {

using testing::ReadFile;
using testing::TestDir;
using testing::WriteFile;

// Builds a two-record table with a memo field and an index once per test, then keeps each file's
// bytes so every case can damage a fresh copy.
class DamagedFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The memo field makes the table keep a .dbt file beside the .dbf.
    Table t = Table::Create(
        dir_ / "Clienti.dbf",
        {FieldDef::Numeric("CODCLI", 10, 0), FieldDef::Char("NUME", 20), FieldDef::Memo("OBS")});
    // The tag creates the .mdx file whose bytes are kept and damaged below.
    t.CreateTag("CODCLI", "CODCLI");
    t.Append({Value::Number(1), Value::Text("Ana"), Value::Text("prima notă")});
    t.Append({Value::Number(2), Value::Text("Ion"), Value::Text("a doua notă")});
    t.Close();
    dbf_ = ReadFile(dir_ / "Clienti.dbf");
    dbt_ = ReadFile(dir_ / "Clienti.dbt");
    mdx_ = ReadFile(dir_ / "Clienti.mdx");
  }

  // Each case damages one file, so all three are written back first; otherwise one case's damage
  // would carry into the next.
  void Restore() {
    WriteFile(dir_ / "Clienti.dbf", dbf_);
    WriteFile(dir_ / "Clienti.dbt", dbt_);
    WriteFile(dir_ / "Clienti.mdx", mdx_);
  }

  // Overwrites bytes.size() characters of a copy, starting at `at`; for example With("abcd", 1,
  // "XY") gives "aXYd".
  static std::string With(std::string s, size_t at, const std::string& bytes) {
    return s.replace(at, bytes.size(), bytes);
  }

  TestDir dir_;
  std::string dbf_, dbt_, mdx_;
};

TEST_F(DamagedFiles, OpeningReportsTheFileAndTheFault) {
  // A 32-byte table header, one 32-byte descriptor for each of the three fields and the end mark:
  // 129 bytes before the first record.
  const size_t header = 32 + 3 * 32 + 1;
  struct Case {
    const char* what;
    std::string dbf;
    const char* file;
    const char* in_message;
  } cases[] = {
      {"empty file", "", "Clienti.dbf", "too short"},
      {"cut inside the header", dbf_.substr(0, 40), "Clienti.dbf", "not a valid dBase table"},
      {"cut inside the records", dbf_.substr(0, header + 20), "Clienti.dbf",
       "more than the file holds"},
      {"record count past the end", With(dbf_, 4, std::string("\x10\x27\0\0", 4)), "Clienti.dbf",
       "more than the file holds"},
      {"header length past the end", With(dbf_, 8, std::string("\xFF\x7F", 2)), "Clienti.dbf",
       "header length"},
      {"header length too small", With(dbf_, 8, std::string("\x10\0", 2)), "Clienti.dbf",
       "header length"},
      {"record length lies", With(dbf_, 10, std::string("\x30\0", 2)), "Clienti.dbf",
       "record length"},
      {"no end mark after the fields", With(dbf_, header - 1, " "), "Clienti.dbf", "field list"},
      {"unknown field type", With(dbf_, 32 + 32 + 11, "X"), "Clienti.dbf", "type (X)"},
      {"a date field 9 wide", With(With(dbf_, 32 + 32 + 11, "D"), 32 + 32 + 16, "\x09"),
       "Clienti.dbf", "width"},
      {"FoxPro table", With(dbf_, 0, "\x30"), "Clienti.dbf", "FoxPro"},
      {"Visual FoxPro with memo", With(dbf_, 0, "\xF5"), "Clienti.dbf", "FoxPro"},
      {"dBase II", With(dbf_, 0, "\x02"), "Clienti.dbf", "dBase II"},
      {"encrypted", With(dbf_, 15, "\x01"), "Clienti.dbf", "encrypted"},
      {"multi-byte language driver", With(dbf_, 29, "\x4D"), "Clienti.dbf", "multi-byte"},
  };
  // Opening must fail with an EngineError that names the file and the fault; if a damaged file
  // opens, the case fails.
  for (auto& c : cases) {
    Restore();
    WriteFile(dir_ / "Clienti.dbf", c.dbf);
    try {
      Table::Open(dir_ / "Clienti.dbf");
      ADD_FAILURE() << c.what << ": opened";
    } catch (const EngineError& e) {
      std::string m = e.what();
      EXPECT_NE(m.find(c.file), std::string::npos) << c.what << ": " << m;
      EXPECT_NE(m.find(c.in_message), std::string::npos) << c.what << ": " << m;
    }
  }
}

// A header whose count or length disagrees with the file's size would have
// changes overwrite records or write behind the end mark: the table opens and
// reads as far as its header goes, and every change is refused, naming the file.
TEST_F(DamagedFiles, AHeaderThatDisagreesWithTheFileSizeRefusesEveryChange) {
  // The same 129-byte header as above.
  const size_t header = 32 + 3 * 32 + 1;
  struct Case {
    const char* what;
    std::string dbf;
    uint32_t readable;  // records the header counts
  } cases[] = {
      {"counts fewer records than the file holds", With(dbf_, 4, std::string("\x01\0\0\0", 4)), 1},
      {"header length one too long",
       With(dbf_, 8, std::string(1, static_cast<char>(header + 1)) + std::string(1, '\0')), 2},
      {"bytes after the end mark", dbf_ + "xx", 2},
  };
  // Each damaged header still opens: the table reads only the records the header counts, and every
  // change then fails.
  for (auto& c : cases) {
    Restore();
    WriteFile(dir_ / "Clienti.dbf", c.dbf);
    Table t = Table::Open(dir_ / "Clienti.dbf");
    EXPECT_EQ(t.RecordCount(), c.readable) << c.what;
    // Only the first case counts one record, so it alone checks that record 1 still reads.
    if (c.readable == 1) {
      EXPECT_EQ(t.Get(1, 1), Value::Text("Ana")) << c.what;
    }
    // The writes, the index upkeep and even a lookup through the index are refused alike, because
    // each would trust the header's layout.
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"append", [&] { t.Append({Value::Number(3), Value::Text("Eva")}); }},
        {"append many",
         [&] { t.AppendMany({{Value::Number(3)}, {Value::Number(4)}}); }},
        {"update", [&] { t.Update(1, {{1, Value::Text("Ane")}}); }},
        {"delete", [&] { t.MarkDeleted(1); }},
        {"rebuild the index", [&] { t.RebuildIndex(); }},
        {"drop the index", [&] { t.DropIndex(); }},
        {"look up through the index", [&] { t.FindEqual("CODCLI", Value::Number(1)); }},
    };
    for (auto& [name, change] : changes) {
      try {
        change();
        ADD_FAILURE() << c.what << ": " << name << " went through";
      } catch (const EngineError& e) {
        std::string m = e.what();
        EXPECT_NE(m.find("Clienti.dbf"), std::string::npos) << c.what << ": " << m;
        EXPECT_NE(m.find("does not agree with the file's size"), std::string::npos)
            << c.what << ": " << m;
      }
    }
    // After every refusal the table and its index are byte for byte as they were, so no refused
    // change wrote anything.
    t.Close();
    EXPECT_EQ(ReadFile(dir_ / "Clienti.dbf"), c.dbf) << c.what;
    EXPECT_EQ(ReadFile(dir_ / "Clienti.mdx"), mdx_) << c.what;
  }
  // A file that ends with its last record, without the end mark, is sound.
  Restore();
  // Drops only the last byte, the end mark after the records.
  WriteFile(dir_ / "Clienti.dbf", dbf_.substr(0, dbf_.size() - 1));
  Table t = Table::Open(dir_ / "Clienti.dbf");
  // An append, an index lookup and the check all succeed, so a missing end mark is not treated as
  // a header that disagrees with the file.
  t.Append({Value::Number(3), Value::Text("Eva")});
  EXPECT_EQ(t.FindEqual("CODCLI", Value::Number(3)), std::vector<uint32_t>{3});
  EXPECT_EQ(t.VerifyIndex(), std::nullopt);
}

// Memo faults are reported only when the memo is read, and the message names the memo file.
TEST_F(DamagedFiles, MemoFaultsNameTheMemoFile) {
  struct Case {
    const char* what;
    std::function<void()> damage;
    const char* in_message;
  } cases[] = {
      {"pointer past the memo file",
       [&] { WriteFile(dir_ / "Clienti.dbf", With(dbf_, 32 + 3 * 32 + 1 + 1 + 30, "     99999")); },
       "past the end"},
      {"entry without its mark",
       [&] { WriteFile(dir_ / "Clienti.dbt", With(dbt_, 512, std::string(2, '\0'))); }, "damaged"},
      {"entry length past the end",
       [&] { WriteFile(dir_ / "Clienti.dbt", With(dbt_, 516, std::string("\xFF\xFF\0\0", 4))); },
       "damaged"},
      {"not a number",
       [&] { WriteFile(dir_ / "Clienti.dbf", With(dbf_, 32 + 3 * 32 + 1 + 1 + 30, "      x1  ")); },
       "memo block number"},
  };
  // The first and last cases damage record 1's memo pointer, which starts after the deletion flag
  // and the 10- and 20-character fields; the other two damage the .dbt itself.
  for (auto& c : cases) {
    Restore();
    c.damage();
    // Opening still succeeds, because the memo is read only when the field is read.
    Table t = Table::Open(dir_ / "Clienti.dbf");
    try {
      t.Get(1, 2);
      ADD_FAILURE() << c.what << ": read";
    } catch (const EngineError& e) {
      std::string m = e.what();
      // "Clienti.db" matches both .dbf and .dbt, so either file's name passes.
      EXPECT_NE(m.find("Clienti.db"), std::string::npos) << c.what << ": " << m;
      EXPECT_NE(m.find(c.in_message), std::string::npos) << c.what << ": " << m;
    }
    // A bad memo does not spoil the record's other fields.
    EXPECT_EQ(t.Get(1, 1), Value::Text("Ana"));  // the rest of the record reads
  }
  Restore();
  // With the memo file gone, opening itself fails and names the missing .dbt.
  std::filesystem::remove(dir_ / "Clienti.dbt");
  try {
    Table::Open(dir_ / "Clienti.dbf");
    ADD_FAILURE() << "opened without its memo file";
  } catch (const EngineError& e) {
    EXPECT_NE(std::string(e.what()).find("Clienti.dbt"), std::string::npos) << e.what();
  }
}

// A missing or damaged index leaves the records readable, but changes and lookups through the
// index fail until the index is dropped and re-created.
TEST_F(DamagedFiles, AMissingOrDamagedIndexIsReportedAndMendedByARebuild) {
  struct Case {
    const char* what;
    std::function<void()> damage;
  } cases[] = {
      {"index missing though byte 28 is set",
       [&] { std::filesystem::remove(dir_ / "Clienti.mdx"); }},
      {"index header damaged",
       [&] { WriteFile(dir_ / "Clienti.mdx", With(mdx_, 20, std::string("\x07\0\x99\x99", 4))); }},
      {"index cut short", [&] { WriteFile(dir_ / "Clienti.mdx", mdx_.substr(0, 600)); }},
      {"tag root outside the file",
       [&] { WriteFile(dir_ / "Clienti.mdx", With(mdx_, 2048, std::string("\xFF\xFF\0\0", 4))); }},
  };
  for (auto& c : cases) {
    Restore();
    c.damage();
    Table t = Table::Open(dir_ / "Clienti.dbf");
    EXPECT_EQ(t.Get(2, 1), Value::Text("Ion")) << c.what;
    // A damaged index makes VerifyIndex return a value; a sound index gives nullopt.
    ASSERT_TRUE(t.VerifyIndex().has_value()) << c.what;
    try {
      // The append is refused because the index could not be kept in step with the table; the
      // message names the .mdx and says to rebuild.
      t.Append({Value::Number(3)});
      ADD_FAILURE() << c.what << ": changed a table whose index cannot be kept";
    } catch (const EngineError& e) {
      std::string m = e.what();
      EXPECT_NE(m.find("Clienti.mdx"), std::string::npos) << c.what << ": " << m;
      EXPECT_NE(m.find("rebuild"), std::string::npos) << c.what << ": " << m;
    }
    // Lookups through the index fail as well, rather than answering from an index that cannot be
    // read.
    EXPECT_THROW(t.FindEqual("CODCLI", Value::Number(1)), EngineError) << c.what;
    // The refused append added no record.
    EXPECT_EQ(t.RecordCount(), 2u);
    // Dropping the index and creating the tag again mends it: new records are indexed and the
    // check passes.
    t.DropIndex();
    t.CreateTag("CODCLI", "CODCLI");
    t.Append({Value::Number(3)});
    EXPECT_EQ(t.FindEqual("CODCLI", Value::Number(3)), std::vector<uint32_t>{3}) << c.what;
    EXPECT_EQ(t.VerifyIndex(), std::nullopt) << c.what;
  }
}

// One leaf entry's record number changed (5 to 6): every lookup that reaches
// it reports the damaged index and its mend instead of answering with the
// wrong record or with none.
TEST(DamagedLeaf, LookupsReachingAWrongRecordReportTheIndex) {
  TestDir dir;
  {
    Table t = Table::Create(dir / "Magazie.dbf",
                            {FieldDef::Numeric("CODMAG", 6, 0), FieldDef::Char("DENUMIRE", 12)});
    t.CreateTag("CODMAG", "CODMAG");
    t.CreateTag("DENUMIRE", "DENUMIRE");
    // Nine records, "PRODUS 00001" to "PRODUS 00009", each with its own number as CODMAG.
    for (int i = 1; i <= 9; ++i)
      t.Append({Value::Number(i), Value::Text("PRODUS 0000" + std::to_string(i))});
  }
  std::string mdx = ReadFile(dir / "Magazie.mdx");
  // A leaf entry is the record number (4 bytes, little-endian) and the key.
  const size_t key = mdx.find("PRODUS 00005");
  ASSERT_NE(key, std::string::npos);
  // The key must occur only once, so the edit below hits the entry for record 5 and nothing else.
  ASSERT_EQ(mdx.find("PRODUS 00005", key + 1), std::string::npos);
  ASSERT_EQ(mdx.substr(key - 4, 4), std::string("\x05\0\0\0", 4));
  // Only the low byte changes, so this entry now points at record 6 while its key still says
  // record 5.
  mdx[key - 4] = 6;
  WriteFile(dir / "Magazie.mdx", mdx);

  Table t = Table::Open(dir / "Magazie.dbf");
  auto p5 = Value::Text("PRODUS 00005");
  // Each lookup reaches the damaged entry: the exact key, the ranges around it and starting from
  // it, a limited range of five from the start, and a prefix that matches all nine keys.
  const std::pair<const char*, std::function<std::vector<uint32_t>()>> lookups[] = {
      {"equal", [&] { return t.FindEqual("DENUMIRE", p5); }},
      {"range around it",
       [&] {
         return t.FindRange("DENUMIRE", KeyBound{Value::Text("PRODUS 00004")},
                            KeyBound{Value::Text("PRODUS 00006")});
       }},
      {"range from it", [&] { return t.FindRange("DENUMIRE", KeyBound{p5, true}, std::nullopt); }},
      {"limited range", [&] { return t.FindRange("DENUMIRE", std::nullopt, std::nullopt, 5); }},
      {"prefix", [&] { return t.FindPrefix("DENUMIRE", "PRODUS 0000"); }},
  };
  // None may return records; each must name the index file, the tag and the mend.
  for (auto& [what, lookup] : lookups) {
    try {
      auto found = lookup();
      ADD_FAILURE() << what << ": answered " << found.size() << " records";
    } catch (const EngineError& e) {
      std::string m = e.what();
      EXPECT_NE(m.find("Magazie.mdx"), std::string::npos) << what << ": " << m;
      EXPECT_NE(m.find("DENUMIRE"), std::string::npos) << what << ": " << m;
      EXPECT_NE(m.find("rebuilding the index mends it"), std::string::npos) << what << ": " << m;
    }
  }
  // Lookups that stay clear of the damaged entry still answer.
  EXPECT_EQ(t.FindEqual("DENUMIRE", Value::Text("PRODUS 00003")), std::vector<uint32_t>{3});
  // The CODMAG tag is sound, so its lookup for 5 still answers.
  EXPECT_EQ(t.FindEqual("CODMAG", Value::Number(5)), std::vector<uint32_t>{5});

  // A statement whose lookup cannot be trusted reads the table instead: the
  // right row, where the damaged entry gave none; a change reports the damage.
  lumi::Session session;
  // Statements find "Magazie.dbf" in this folder.
  session.SetBaseFolder(dir.path());
  const std::string select = "SELECT CODMAG FROM \"Magazie.dbf\" WHERE DENUMIRE=\"PRODUS 00005\"";
  // Runs the SELECT twice, once on the damaged index and once after the rebuild; both times it
  // must return the one row with CODMAG 5.
  for (int mended = 0; mended < 2; ++mended) {
    auto r = sql::ExecuteText(session, select);
    ASSERT_EQ(r.rows->size(), 1u) << mended;
    EXPECT_EQ(r.rows->Get(0, 0).number(), 5) << mended;
    if (!mended) {
      // The UPDATE is refused while the DENUMIRE tag is damaged, though the SELECT was still
      // answered.
      EXPECT_THROW(sql::ExecuteText(session, "UPDATE \"Magazie.dbf\" SET DENUMIRE=\"PRODUS 00050\" "
                                             "WHERE CODMAG=5"),
                   EngineError);
      // Rebuilding mends the index for the second pass and for the lookups below.
      t.RebuildIndex();
    }
  }
  // After the rebuild the damaged entry points at record 5 again.
  EXPECT_EQ(t.FindEqual("DENUMIRE", p5), std::vector<uint32_t>{5});
  EXPECT_EQ(t.Get(5, 0), Value::Number(5));
}

}  // namespace
}  // namespace lumi::dbf
