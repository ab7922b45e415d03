/*
 * Opens, creates and reads dBASE-style tables: a .dbf file plus, when its fields or header call
 * for them, a .dbt memo file and a .mdx production index beside it. A process-wide registry maps
 * each table's normalized path to a weak pointer of its TableState, so every Table handle to one
 * file shares one state, lock and header; the state's destructor drops its registry entry and its
 * lock. Open and Create first recover any journal left in the table's folder, then find or build
 * the state and Load it. Reads go through the state's usability and record checks before the field
 * codecs, and Scanner reads records in chunks rather than one at a time.
 */
#include "engine/dbf/table.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <unordered_map>

#include "engine/dbf/ascii_case.h"
#include "engine/dbf/field_codec.h"
#include "engine/dbf/index_key.h"
#include "engine/dbf/journal_hooks.h"
#include "engine/dbf/table_state.h"
#include "engine/env/env.h"
#include "engine/error.h"

namespace lumi::dbf {

namespace {

// Bytes a Scanner reads at once; divided by the record length it gives the records per read, e.g.
// 1 MiB over 100-byte records loads 10485 records.
constexpr size_t kScanChunk = 1u << 20;

// Weak pointers keep the registry from holding states alive: the last Table handle to go destroys
// its state, whose destructor then erases the expired entry.
std::unordered_map<std::string, std::weak_ptr<TableState>>& OpenTables() {
  static std::unordered_map<std::string, std::weak_ptr<TableState>> tables;
  return tables;
}

// Two spellings of one file must give one key, e.g. "x/../T.DBF" and "t.dbf" on a case-blind
// system; when making the path absolute fails, the path as given is the key.
std::string TableKey(const std::string& path) {
  std::error_code ec;
  auto p = std::filesystem::absolute(path, ec).lexically_normal();
  std::string key = ec ? path : p.string();
  return env::Current().CaseBlindNames() ? LowerAscii(key) : key;
}

// Error texts from the codecs name the file; this adds the record.
[[noreturn]] void RethrowWithRecord(const EngineError& e, const std::string& path, uint32_t recno) {
  // Only a message that begins with the file's path gets the record, e.g. "t.dbf: bad date"
  // becomes "t.dbf: record 7: bad date"; any other message is thrown unchanged.
  std::string m = e.what();
  std::string prefix = path + ": ";
  if (m.compare(0, prefix.size(), prefix) == 0)
    m.insert(prefix.size(), "record " + std::to_string(recno) + ": ");
  throw EngineError(m);
}

}  // namespace

// ---- TableState ----------------------------------------------------------

TableState::~TableState() {
  // The lock is released only when Open took it. The entry is erased only once expired, because
  // Create may already have put a newer, live state under the same key.
  if (locked && dbf && dbf->fd() >= 0) env::Current().Lock(dbf->fd(), env::LockMode::kNone);
  auto& reg = OpenTables();
  auto it = reg.find(TableKey(path));
  if (it != reg.end() && it->second.expired()) reg.erase(it);
}

// Swaps the extension of the last path component and copies the case of its first letter to the
// new one: "T.DBF" with "dbt" gives "T.DBT", "t.dbf" gives "t.dbt", and "d.x/t" has no extension
// to drop, giving "d.x/t.dbt".
std::string TableState::CompanionPath(const char* ext) const {
  std::string base = path;
  size_t dot = base.rfind('.');
  size_t slash = base.rfind('/');
  bool upper = false;
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
    upper = dot + 1 < base.size() && std::isupper(static_cast<unsigned char>(base[dot + 1]));
    base.resize(dot);
  }
  std::string e = ext;
  if (upper)
    for (char& c : e) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return base + "." + e;
}

// A size mismatch or a missing or unreadable index is only recorded, so the table can still be
// read; CheckSize and CheckWritable raise them later. A missing memo file does throw, since memo
// fields cannot be decoded without it. Open memo and index files are reused while their resolved
// path is unchanged, and the generation is noted so Open can tell when to reload.
void TableState::Load() {
  header = DbfHeader::Read(*dbf);
  size_problem = header.SizeDisagreement(*dbf);
  try {
    cp = &CodePage::ForDriver(header.language_driver, header.driver_name);
  } catch (const EngineError& e) {
    throw EngineError(path + ": " + e.what());
  }
  bool memo_fields = false;
  for (auto& f : header.fields)
    if (f.type == 'M' || f.type == 'B' || f.type == 'G') memo_fields = true;
  memo.reset();
  if (memo_fields) {
    std::string want = CompanionPath("dbt");
    auto found = Table::Resolve(want);
    if (!found) throw EngineError(want + ": the table's memo file is missing");
    if (!dbt || dbt->path() != *found) dbt = DataFile::Open(*found);
    memo = std::make_unique<MemoFile>(dbt, header.iv_memo);
    memo->Load();
  }
  mdx.reset();
  index_problem.clear();
  if (header.production_index) {
    std::string want = CompanionPath("mdx");
    auto found = Table::Resolve(want);
    if (!found) {
      mdx_file.reset();
      index_problem = want + ": the production index is missing; rebuilding the index mends it";
    } else {
      try {
        if (!mdx_file || mdx_file->path() != *found) mdx_file = DataFile::Open(*found);
        mdx = std::make_unique<MdxFile>(mdx_file, header.fields);
      } catch (const EngineError& e) {
        index_problem = e.what();
      }
    }
  } else {
    mdx_file.reset();
  }
  loaded_generation = Generation();
}

// Never throws: any failure is kept in gone, which CheckUsable raises on each later use, and a
// successful load clears it.
void TableState::Reload() {
  try {
    if (!dbf->exists()) {
      gone = path + ": the table no longer exists";
      return;
    }
    Load();
    gone.clear();
  } catch (const std::exception& e) {
    gone = e.what();
  }
}

void TableState::CheckUsable() const {
  if (!gone.empty()) throw EngineError(gone);
}

void TableState::CheckSize() const {
  if (!size_problem.empty()) throw EngineError(size_problem);
}

// Every problem that would make a change leave the table, memo or index inconsistent is refused
// before anything is written, including index tags this code cannot maintain.
void TableState::CheckWritable() const {
  CheckUsable();
  if (dbf->read_only()) throw EngineError(path + ": the table is read-only");
  CheckSize();
  if (!index_problem.empty()) throw EngineError(index_problem);
  if (mdx) {
    for (auto& t : mdx->tags())
      if (!t.maintainable)
        throw EngineError(mdx->path() + ": tag " + t.name + " (" + t.expression +
                          ") cannot be kept up to date by this program; drop the index first");
  }
  if (dbt && dbt->read_only()) throw EngineError(dbt->path() + ": the memo file is read-only");
  if (mdx_file && mdx_file->read_only())
    throw EngineError(mdx_file->path() + ": the index is read-only");
}

// More than one handle in this process fails at once. Other programs hold shared locks, so taking
// an exclusive lock succeeds only when none does; it is dropped back to shared at once, as Open
// took it.
void TableState::CheckExclusive(long handles) {
  if (handles > 1)
    throw EngineError(path + ": the table is in use; this needs exclusive use of it");
  if (dbf->fd() >= 0 && mode != OpenMode::kExclusive) {
    if (!env::Current().Lock(dbf->fd(), env::LockMode::kExclusive))
      throw EngineError(path + ": the table is in use by another program");
    env::Current().Lock(dbf->fd(), env::LockMode::kShared);
  }
}

// Record numbers count from 1, so 0 and anything past the header's count are refused.
void TableState::CheckRecno(uint32_t recno) const {
  CheckUsable();
  if (recno == 0 || recno > header.record_count)
    throw EngineError(path + ": there is no record " + std::to_string(recno));
}

std::string TableState::ReadRecordBytes(uint32_t recno) const {
  CheckRecno(recno);
  std::string rec(header.record_length, '\0');
  dbf->ReadExact(header.RecordOffset(recno), rec.data(), rec.size());
  return rec;
}

// A memo field holds only a block number; block 0 or an empty memo gives an empty Value. Only 'M'
// text passes through the code page, while 'B' and 'G' bytes are kept as they are.
Value TableState::DecodeBytes(const char* bytes, int field, uint32_t recno) const {
  const FieldDef& f = header.fields[static_cast<size_t>(field)];
  try {
    if (f.type == 'M' || f.type == 'B' || f.type == 'G') {
      uint32_t block = DecodeMemoPointer(f, bytes, path);
      if (block == 0) return Value();
      std::string bytes = memo->Read(block);
      if (bytes.empty()) return Value();
      return Value::Text(f.type == 'M' ? cp->Decode(bytes) : bytes);
    }
    return DecodeField(f, bytes, *cp, path);
  } catch (const EngineError& e) {
    RethrowWithRecord(e, path, recno);
  }
}

namespace {
// Today's date as the header holds it, worked out again only when the clock
// has moved on (changes call it once a record).
void HeaderToday(uint8_t ymd[3]) {
  // Thread-local so threads need no lock; the date is worked out again only when time() reaches a
  // new second.
  thread_local std::time_t last = -1;
  thread_local uint8_t today[3];
  std::time_t now = std::time(nullptr);
  if (now != last) {
    TodayYmd(today);
    last = now;
  }
  std::memcpy(ymd, today, 3);
}
}  // namespace

// Bytes 1 to 3 hold the date and 4 to 7 the record count, low byte first, written with one call: a
// count of 300 is stored as 2C 01 00 00.
void TableState::WriteCountAndDate() {
  char b[7];
  uint8_t ymd[3];
  HeaderToday(ymd);
  std::memcpy(b, ymd, 3);
  for (int i = 0; i < 4; ++i) b[3 + i] = static_cast<char>(header.record_count >> (8 * i));
  dbf->Write(1, b, sizeof b);
}

void TableState::WriteDate() {
  uint8_t ymd[3], now[3];
  HeaderToday(ymd);
  // Most changes find today's date there already.
  dbf->ReadExact(1, now, 3);
  // Skipping an unchanged date saves a write on most changes.
  if (std::memcmp(now, ymd, 3) != 0) dbf->Write(1, ymd, 3);
}

void TableState::SetFieldFlag(size_t field, bool on) {
  char b = on ? 1 : 0;
  dbf->Write(header.FieldFlagOffset(field), &b, 1);
}

// Header byte 28; the loaded header is updated too so it matches the file.
void TableState::SetProductionFlag(bool on) {
  char b = on ? 1 : 0;
  dbf->Write(28, &b, 1);
  header.production_index = on;
}

// Only states still held by some handle are reloaded; expired entries are passed over.
void ReloadOpenTables() {
  for (auto& [key, weak] : OpenTables())
    if (auto s = weak.lock()) s->Reload();
}

// ---- AtomicChange --------------------------------------------------------

AtomicChange::AtomicChange() {
  // Inside an active journal the change becomes a savepoint of it, so it can be undone alone;
  // otherwise it runs its own journal.
  outer_ = Journal::Active();
  if (outer_)
    savepoint_ = outer_->Savepoint();
  else
    own_.emplace();
}

// Without Commit an outer journal rolls back to the savepoint; a destructor must not throw, so
// failures of that rollback are dropped.
AtomicChange::~AtomicChange() {
  if (done_) return;
  try {
    if (outer_) outer_->RollbackTo(savepoint_);
    // An own journal rolls back as it goes.
  } catch (...) {
  }
}

void AtomicChange::Commit() {
  if (outer_)
    outer_->ReleaseSavepoint(savepoint_);
  else
    own_->Commit();
  done_ = true;
}

// ---- Table: opening ------------------------------------------------------

std::optional<std::string> Table::Resolve(const std::string& path) {
  // Gives nullopt when no DataFile is open for the path, else whether the open one exists,
  // reopened first when replaced on disk outside a transaction.
  auto known = [](const std::string& p) -> std::optional<bool> {
    if (auto f = DataFile::Find(p)) {
      // Outside a transaction the disk has the last word: the file may have
      // been deleted or replaced by someone else since it was opened.
      if (!Journal::Active() && f->ReplacedOnDisk()) f->Reopen();
      return f->exists();
    }
    return std::nullopt;
  };
  // Tried in order: the exact path as an open file, the exact path as a regular file on disk, then
  // the first name in the folder listing that matches ignoring case and is not an open file known
  // to be deleted.
  if (auto k = known(path)) return *k ? std::optional<std::string>(path) : std::nullopt;
  env::FileInfo st;
  if (env::Current().StatPath(path, &st) && st.regular) return path;
  std::filesystem::path p(path);
  std::string dir = p.has_parent_path() ? p.parent_path().string() : ".";
  std::string name = p.filename().string();
  std::vector<std::string> names;
  if (!env::Current().ListFolder(dir, &names)) return std::nullopt;
  for (const std::string& n : names) {
    if (!EqualsIgnoringCase(n, name)) continue;
    std::string candidate = p.has_parent_path() ? (p.parent_path() / n).string() : n;
    if (auto k = known(candidate); k && !*k) continue;
    return candidate;
  }
  return std::nullopt;
}

namespace {
std::string FolderOf(const std::string& path) {
  const std::filesystem::path p(path);
  return p.has_parent_path() ? p.parent_path().string() : std::string(".");
}
}  // namespace

Table Table::Open(const std::string& path, OpenMode mode) {
  auto found = Resolve(path);
  if (!found) throw EngineError(path + ": the table does not exist");
  // Recovery may restore or delete files, including a table an unfinished transaction created, so
  // the name is resolved again afterwards.
  Journal::Recover(FolderOf(*found));
  found = Resolve(path);
  if (!found) throw EngineError(path + ": the table does not exist");
  std::string key = TableKey(*found);
  auto& reg = OpenTables();
  if (auto it = reg.find(key); it != reg.end()) {
    if (auto s = it->second.lock()) {
      // Exclusive use by either the new or the existing handle rules out sharing the state.
      if (mode == OpenMode::kExclusive || s->mode == OpenMode::kExclusive)
        throw EngineError(*found + ": the table is in use");
      // A table, memo or index replaced behind our back is read anew.
      for (auto* f : {&s->dbf, &s->dbt, &s->mdx_file})
        if (*f && !Journal::Active() && (*f)->ReplacedOnDisk()) (*f)->Reopen();
      if (s->Generation() != s->loaded_generation) s->Reload();
      s->CheckUsable();
      return Table(s);
    }
  }
  auto s = std::make_shared<TableState>();
  s->path = *found;
  s->mode = mode;
  s->dbf = DataFile::Open(*found);
  // With no descriptor no lock is taken and locked stays false, so the destructor releases
  // nothing.
  if (s->dbf->fd() >= 0) {
    auto how = mode == OpenMode::kExclusive ? env::LockMode::kExclusive : env::LockMode::kShared;
    if (!env::Current().Lock(s->dbf->fd(), how))
      throw EngineError(*found + ": the table is in use by another program");
    s->locked = true;
  }
  s->Load();
  reg[key] = s;
  return Table(s);
}

// Names are uppercased before the duplicate check, so "a" and "A" collide; type 'F' is stored as
// 'N'. The record length is only known once the header is built, so its 4000-byte limit is checked
// after Build.
Table Table::Create(const std::string& path, const std::vector<FieldDef>& fields) {
  // An unfinished change a stopped program left in the folder is undone
  // first, as opening a table there would: the new table's own change must
  // not be written beside a journal that still holds another.
  Journal::Recover(FolderOf(path));
  if (Resolve(path)) throw EngineError(path + ": the table already exists");
  if (fields.empty()) throw EngineError(path + ": a table needs at least one field");
  if (fields.size() > 255) throw EngineError(path + ": a table has at most 255 fields");
  DbfHeader h;
  bool has_memo = false;
  for (size_t i = 0; i < fields.size(); ++i) {
    FieldDef f = fields[i];
    for (char& c : f.name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (f.type == 'F') f.type = 'N';
    CheckNewField(f, path);
    for (auto& g : h.fields)
      if (g.name == f.name) throw EngineError(path + ": field " + f.name + " is named twice");
    has_memo = has_memo || f.type == 'M';
    h.fields.push_back(f);
  }
  h.version = has_memo ? 0x8B : 0x03;
  h.language_driver = 0x57;
  std::string bytes = h.Build();
  if (h.record_length > 4000)
    throw EngineError(path + ": a record is at most 4000 bytes (these fields need " +
                      std::to_string(h.record_length) + ")");
  bytes.push_back(0x1A);
  // A table of that name deleted behind our back may still be open here: its
  // handles see it is gone, and the new file gets a state of its own.
  if (auto it = OpenTables().find(TableKey(path)); it != OpenTables().end()) {
    if (auto old = it->second.lock()) old->gone = path + ": the table was deleted";
    OpenTables().erase(it);
  }
  {
    // Table and memo files are made under one AtomicChange, committed only once both are written.
    // The probe state serves only to derive the memo path; a memo file already there under that
    // name is removed before the new one is made.
    AtomicChange change;
    auto dbf = DataFile::Create(path);
    dbf->Write(0, bytes.data(), bytes.size());
    if (has_memo) {
      TableState probe;
      probe.path = path;
      std::string memo_path = probe.CompanionPath("dbt");
      if (auto old = Resolve(memo_path)) DataFile::Open(*old)->Remove();
      auto dbt = DataFile::Create(memo_path);
      std::string base = std::filesystem::path(path).stem().string();
      MemoFile::Initialize(*dbt, true, base);
    }
    change.Commit();
  }
  // Opening after the commit locks the new table and registers its state like any other open.
  return Open(path);
}

Table::Table() = default;
Table::Table(std::shared_ptr<TableState> s) : state_(std::move(s)) {}
Table::Table(const Table&) = default;
Table& Table::operator=(const Table&) = default;
Table::Table(Table&&) noexcept = default;
Table& Table::operator=(Table&&) noexcept = default;
Table::~Table() = default;
void Table::Close() { state_.reset(); }

namespace {
const TableState& Usable(const std::shared_ptr<TableState>& s) {
  if (!s) throw EngineError("the table is not open");
  s->CheckUsable();
  return *s;
}
}  // namespace

const std::string& Table::path() const {
  if (!state_) throw EngineError("the table is not open");
  return state_->path;
}
const std::vector<FieldDef>& Table::fields() const { return Usable(state_).header.fields; }

int Table::FieldIndex(std::string_view name) const {
  const auto& f = fields();
  for (size_t i = 0; i < f.size(); ++i)
    if (EqualsIgnoringCase(f[i].name, name)) return static_cast<int>(i);
  return -1;
}

uint32_t Table::RecordCount() const { return Usable(state_).header.record_count; }
int Table::level() const { return Usable(state_).header.level; }
uint8_t Table::language_driver() const { return Usable(state_).header.language_driver; }
bool Table::has_memo() const { return Usable(state_).memo != nullptr; }

// ---- Table: reading ------------------------------------------------------

Record Table::Read(uint32_t recno) const {
  const TableState& s = Usable(state_);
  std::string rec = s.ReadRecordBytes(recno);
  Record r;
  r.deleted = rec[0] == '*';
  r.values.reserve(s.header.fields.size());
  for (size_t i = 0; i < s.header.fields.size(); ++i)
    r.values.push_back(s.DecodeAt(rec.data(), static_cast<int>(i), recno));
  return r;
}

Value Table::Get(uint32_t recno, int field) const {
  const TableState& s = Usable(state_);
  if (field < 0 || static_cast<size_t>(field) >= s.header.fields.size())
    throw EngineError(s.path + ": there is no field number " + std::to_string(field));
  s.CheckRecno(recno);
  const FieldDef& f = s.header.fields[static_cast<size_t>(field)];
  // Reading just this field's bytes avoids loading the whole record.
  char bytes[256];  // a field is at most 255 bytes wide
  s.dbf->ReadExact(s.header.RecordOffset(recno) + static_cast<uint64_t>(f.offset), bytes,
                   static_cast<size_t>(f.width));
  return s.DecodeBytes(bytes, field, recno);
}

bool Table::IsDeleted(uint32_t recno) const {
  const TableState& s = Usable(state_);
  s.CheckRecno(recno);
  char c;
  s.dbf->ReadExact(s.header.RecordOffset(recno), &c, 1);
  return c == '*';
}

Scanner Table::Scan() const {
  Usable(state_);
  return Scanner(state_);
}

// The count is taken when the scan starts, so records appended during the scan are not visited.
Scanner::Scanner(std::shared_ptr<TableState> s) : state_(std::move(s)) {
  count_ = state_->header.record_count;
}

// After the last record recno_ stays one past the count and current_ is null, so later calls keep
// returning false and Get throws.
bool Scanner::Next() {
  state_->CheckUsable();
  if (recno_ >= count_) {
    current_ = nullptr;
    recno_ = count_ + 1;
    return false;
  }
  ++recno_;
  Position(std::min<size_t>(kScanChunk / state_->header.record_length, count_ - recno_ + 1));
  return true;
}

void Scanner::Position(size_t load) {
  const size_t reclen = state_->header.record_length;
  // The buffer is reused while recno_ lies inside it; otherwise at least one record is read from
  // recno_, bounded by the header's current count as well as the requested load.
  if (recno_ >= buffer_first_ + buffer_records_ || recno_ < buffer_first_) {
    size_t left =
        recno_ <= state_->header.record_count ? state_->header.record_count - recno_ + 1 : 1;
    size_t n = std::max<size_t>(1, std::min(load, left));
    buffer_.resize(n * reclen);
    state_->dbf->ReadExact(state_->header.RecordOffset(recno_), buffer_.data(), buffer_.size());
    buffer_first_ = recno_;
    buffer_records_ = n;
  }
  current_ = buffer_.data() + (recno_ - buffer_first_) * reclen;
}

bool Scanner::deleted() const {
  if (!current_) throw EngineError("the scan has no current record");
  return current_[0] == '*';
}

Value Scanner::Get(int field) const {
  if (!current_) throw EngineError("the scan has no current record");
  if (field < 0 || static_cast<size_t>(field) >= state_->header.fields.size())
    throw EngineError(state_->path + ": there is no field number " + std::to_string(field));
  return state_->DecodeAt(current_, field, recno_);
}

Record Scanner::Read() const {
  Record r;
  r.deleted = deleted();
  for (size_t i = 0; i < state_->header.fields.size(); ++i)
    r.values.push_back(Get(static_cast<int>(i)));
  return r;
}

}  // namespace lumi::dbf
