// The production index of a Table: tags, lookups, checking and rebuilding.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>

#include "engine/dbf/field_codec.h"
#include "engine/dbf/index_key.h"
#include "engine/dbf/key_order.h"
#include "engine/dbf/table.h"
#include "engine/dbf/table_state.h"
#include "engine/error.h"

namespace lumi::dbf {

// Reads the whole table in chunks of about 1 MB and builds one key per record, in record order.
// Keys are concatenated in `keys`, each `key_length` bytes long. OrderKeys then sorts them by the
// field's key type. Records are numbered from 1.
SortedKeys SortKeys(const TableState& s, const FieldDef& f) {
  SortedKeys out;
  out.key_length = static_cast<size_t>(KeyLength(f));
  const uint32_t reclen = s.header.record_length;
  const uint32_t count = s.header.record_count;
  out.keys.reserve(static_cast<size_t>(count) * out.key_length);
  // Records per read. For example, a 200-byte record gives 1048576 / 200 = 5242 records; a record
  // longer than 1 MB still gives 1.
  const size_t per = std::max<size_t>(1, (1u << 20) / reclen);
  std::string chunk;
  for (uint32_t first = 1; first <= count; first += static_cast<uint32_t>(per)) {
    // The last chunk is shorter. With 12000 records and 5242 per read, chunks start at 1, 5243 and
    // 10485, and the last holds 12000 - 10485 + 1 = 1516 records.
    size_t n = std::min<size_t>(per, count - first + 1);
    chunk.resize(n * reclen);
    s.dbf->ReadExact(s.header.RecordOffset(first), chunk.data(), chunk.size());
    for (size_t r = 0; r < n; ++r) {
      const char* field = chunk.data() + r * reclen + f.offset;
      if (f.type == 'C')
        out.keys.append(field, out.key_length);  // the key is the field's bytes
      else
        out.keys += KeyFromField(f, field);
    }
  }
  out.order = OrderKeys(KeyType(f), out.keys, out.key_length);
  return out;
}

// The caller must pass a tag whose field is not negative; VerifyIndex skips such tags and
// RebuildIndex rejects them before getting here.
SortedKeys CollectKeys(const TableState& s, int tag) {
  const MdxTag& t = s.mdx->tags()[static_cast<size_t>(tag)];
  return SortKeys(s, s.header.fields[static_cast<size_t>(t.field)]);
}

namespace {

// Every public method enters through here, so a closed or unusable table fails before any member
// of the state is touched.
TableState& State(const std::shared_ptr<TableState>& s) {
  if (!s) throw EngineError("the table is not open");
  s->CheckUsable();
  return *s;
}

// The cast to unsigned char keeps bytes above 127 from reaching toupper as negative values.
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The tag to look up through; throws when the index cannot serve it.
int LookupTag(const TableState& s, std::string_view name) {
  // The header must agree with the file before the index is trusted. A recorded index_problem
  // stops every lookup with its own message.
  s.CheckSize();
  if (!s.index_problem.empty()) throw EngineError(s.index_problem);
  int t = s.mdx ? s.mdx->FindTag(name) : -1;
  if (t < 0) throw EngineError(s.path + ": there is no index tag " + std::string(name));
  const MdxTag& tag = s.mdx->tags()[static_cast<size_t>(t)];
  // Tags with no field, and descending tags, cannot serve lookups.
  if (tag.field < 0 || tag.descending)
    throw EngineError(s.mdx->path() + ": tag " + tag.name + " cannot be used for lookups");
  return t;
}

uint32_t CheckedRecno(const TableState& s, uint32_t recno) {
  // Record numbers run from 1 to record_count, so 0 or anything past the count means the leaf
  // entry is wrong.
  if (recno == 0 || recno > s.header.record_count)
    throw EngineError(s.mdx->path() + ": the index lists record " + std::to_string(recno) +
                      ", which the table does not have; rebuilding the index mends it");
  return recno;
}

// Reads the records of a list of record numbers, taken in the list's order.
// The records of a run of equal keys come in record order, so records near
// each other are read together: one read per 64 KB of the table, not one per
// record.
class NearbyRecords {
 public:
  // A span covers at most 64 KB of records, and at least one. For example, a 100-byte record gives
  // 655 records per span.
  NearbyRecords(const TableState& s, const std::vector<uint32_t>& recnos, size_t to)
      : s_(s),
        recnos_(recnos),
        to_(to),
        span_records_(std::max<uint32_t>(1, (64u << 10) / s.header.record_length)) {}

  // The bytes of record recnos[i] (i < to).
  const char* Get(size_t i) {
    const uint32_t recno = recnos_[i];
    const size_t reclen = s_.header.record_length;
    // A record already in the current span costs no read.
    if (recno < first_ || recno >= first_ + count_) {
      // From this record to the last of the following ones within reach.
      uint32_t last = recno;
      // The span grows while the following record numbers do not decrease and stay within
      // span_records_ of this one. For example, recnos 10, 12, 15, 900 with a span of 655 read
      // records 10 to 15 in one go; 900 starts a new read.
      for (size_t j = i + 1; j < to_ && recnos_[j] >= last && recnos_[j] - recno < span_records_;
           ++j)
        last = recnos_[j];
      first_ = recno;
      count_ = last - recno + 1;
      span_.resize(static_cast<size_t>(count_) * reclen);
      s_.dbf->ReadExact(s_.header.RecordOffset(first_), span_.data(), span_.size());
    }
    return span_.data() + static_cast<size_t>(recno - first_) * reclen;
  }

 private:
  // Both are references, so the state and the list must outlive this reader.
  const TableState& s_;
  const std::vector<uint32_t>& recnos_;
  size_t to_;
  uint32_t span_records_;
  std::string span_;
  uint32_t first_ = 0, count_ = 0;  // the records span_ holds
};

// N keys of blank fields equal the key of 0: the record decides. Keeps, of
// out[from, to), the records whose field is blank (`keep_blank`) or not.
void KeepByBlankField(const TableState& s, int field, bool keep_blank, std::vector<uint32_t>* out,
                      size_t from, size_t to) {
  const FieldDef& f = s.header.fields[static_cast<size_t>(field)];
  std::vector<uint32_t>& v = *out;
  // The reader looks at the same vector that the loop compacts. Writes go only to positions up to
  // i, while the reader looks ahead only past i, so the entries it still needs are untouched.
  NearbyRecords records(s, v, to);
  size_t kept = from;
  for (size_t i = from; i < to; ++i) {
    const char* bytes = records.Get(i) + f.offset;
    if (IsBlank(bytes, static_cast<size_t>(f.width)) == keep_blank) v[kept++] = v[i];
  }
  // Only the dropped part of [from, to) is erased. Entries after `to` shift down and keep their
  // order.
  v.erase(v.begin() + static_cast<ptrdiff_t>(kept), v.begin() + static_cast<ptrdiff_t>(to));
}

// What a lookup found: the records, and the key of the index entry that led
// to each (the tag's key length apiece).
struct Found {
  std::vector<uint32_t> recnos;
  // The keys are concatenated with no separators. Checked recovers each key's length as
  // keys.size() / recnos.size(), so every key added must be equally long.
  std::string keys;
  void Add(uint32_t recno, std::string_view key) {
    recnos.push_back(recno);
    keys.append(key);
  }
};

// A lookup answers from the index alone. A damaged entry (a record number
// changed in a leaf) would lead it to a record that does not hold the key,
// and the statement, checking the record again, would quietly find nothing
// where the record it wanted is. So every record found is read back and must
// hold the key of its entry; else the index is reported damaged.
std::vector<uint32_t> Checked(const TableState& s, const MdxTag& t, Found found) {
  const FieldDef& f = s.header.fields[static_cast<size_t>(t.field)];
  const size_t n = found.recnos.size();
  // With nothing found, the length is 0 and the loop does not run.
  const size_t key_length = n ? found.keys.size() / n : 0;
  NearbyRecords records(s, found.recnos, n);
  for (size_t i = 0; i < n; ++i) {
    const std::string_view entry(found.keys.data() + i * key_length, key_length);
    // The key is rebuilt from the record's current bytes and compared under the tag's key type,
    // not byte for byte.
    if (CompareKeys(t.type, KeyFromField(f, records.Get(i) + f.offset), entry) != 0)
      throw EngineError(s.mdx->path() + ": tag " + t.name + " is damaged: it lists record " +
                        std::to_string(found.recnos[i]) +
                        " under a key that record does not hold; rebuilding the index mends it");
  }
  return std::move(found.recnos);
}

}  // namespace

std::vector<TagInfo> Table::Tags() const {
  const TableState& s = State(state_);
  std::vector<TagInfo> out;
  if (!s.mdx) return out;
  // A table without an index has no tags, not an error.
  for (auto& t : s.mdx->tags()) out.push_back({t.name, t.expression, t.type});
  return out;
}

void Table::CreateTag(const std::string& tag, const std::string& field) {
  TableState& s = State(state_);
  s.CheckWritable();
  // Names are stored upper-cased. For example, "cust_id" becomes "CUST_ID" and passes; "9abc"
  // fails because the first character must be a letter.
  std::string name = Upper(tag);
  bool good =
      !name.empty() && name.size() <= 10 && std::isalpha(static_cast<unsigned char>(name[0]));
  for (char c : name) good = good && (std::isalnum(static_cast<unsigned char>(c)) || c == '_');
  if (!good)
    throw EngineError(s.path + ": '" + tag +
                      "' is not a valid tag name (1 to 10 letters, digits or _)");
  int fi = FieldIndex(field);
  if (fi < 0) throw EngineError(s.path + ": there is no field " + field);
  const FieldDef& f = s.header.fields[static_cast<size_t>(fi)];
  // A key length of 0 marks a field type that cannot be keyed.
  if (KeyLength(f) == 0) throw EngineError(s.path + ": field " + f.name + " cannot be indexed");
  if (s.mdx && s.mdx->FindTag(name) >= 0)
    throw EngineError(s.path + ": the index already has a tag " + name);
  // Every file write below belongs to this change. A throw before Commit leaves it uncommitted.
  AtomicChange change;
  if (!s.mdx) {
    std::string path = s.CompanionPath("mdx");
    std::shared_ptr<DataFile> file;
    // An .mdx on disk that the state does not hold is reused, emptied to zero length, rather than
    // opened as an index.
    if (auto old = Resolve(path)) {
      file = DataFile::Open(*old);  // left over from elsewhere: replaced
      file->Truncate(0);
    } else {
      file = DataFile::Create(path);
    }
    // The index is named after the table's file stem. For example, "orders.dbf" gives "orders".
    MdxFile::Initialize(*file, std::filesystem::path(s.path).stem().string());
    s.mdx_file = file;
    s.mdx = std::make_unique<MdxFile>(file, s.header.fields);
    s.SetProductionFlag(true);
  }
  // The new tag is filled from a full scan of the table before it is added.
  SortedKeys entries = SortKeys(s, f);
  s.mdx->AddTag(name, f, fi, entries);
  s.SetFieldFlag(static_cast<size_t>(fi), true);
  s.WriteDate();
  change.Commit();
}

void Table::DropIndex() {
  TableState& s = State(state_);
  // Only read-only access is refused here; CheckWritable is not called.
  if (s.dbf->read_only()) throw EngineError(s.path + ": the table is read-only");
  s.CheckSize();
  AtomicChange change;
  std::shared_ptr<DataFile> file = s.mdx_file;
  // When no index is loaded, a companion .mdx on disk is removed only if the header claims a
  // production index.
  if (!file) {
    if (auto old = Resolve(s.CompanionPath("mdx")); old && s.header.production_index)
      file = DataFile::Open(*old);
  }
  if (file) file->Remove();
  if (s.header.production_index) s.SetProductionFlag(false);
  // Each field's flag byte is read from the file, and only the set ones are written back.
  for (size_t i = 0; i < s.header.fields.size(); ++i) {
    unsigned char b;
    s.dbf->ReadExact(s.header.FieldFlagOffset(i), &b, 1);
    if (b) s.SetFieldFlag(i, false);
  }
  change.Commit();
  // The in-memory index is released only after the commit succeeds.
  s.mdx.reset();
  s.mdx_file.reset();
  s.index_problem.clear();
}

std::vector<uint32_t> Table::FindEqual(std::string_view tag, const Value& key, size_t limit) const {
  const TableState& s = State(state_);
  int ti = LookupTag(s, tag);
  const MdxTag& t = s.mdx->tags()[static_cast<size_t>(ti)];
  const FieldDef& f = s.header.fields[static_cast<size_t>(t.field)];
  std::optional<std::string> k = KeyFromValue(f, key, *s.cp);
  std::vector<uint32_t> out;
  // A value that yields no key for this field matches nothing.
  if (!k) return out;
  bool want_null = key.is_null();
  // A zero or empty-text key also matches NULL fields; only the record tells.
  bool check = t.type == 'N' && IsZeroBcd(*k);
  // A non-null value whose key is blank would match only blank entries, so it finds nothing.
  if (!want_null && IsBlankKey(t.type, *k)) return out;
  const KeyProbe probe(t.type, *k, t.key_length);
  Found found;
  // The scan starts at the first entry for the key and stops at the first entry whose key differs
  // under the probe.
  for (MdxFile::Cursor c = s.mdx->SeekKey(ti, *k); c.valid(); c.Next()) {
    if (probe.Compare(c.key().data()) != 0) break;
    found.Add(CheckedRecno(s, c.recno()), c.key());
    // Collecting stops once more than `limit` records are found, so at most limit + 1 come back
    // and the caller can tell the limit was exceeded.
    if (found.recnos.size() > limit) return Checked(s, t, std::move(found));
  }
  out = Checked(s, t, std::move(found));
  // A NULL query keeps the blank fields among the zero-key records, and a zero query keeps the
  // others.
  if (check) KeepByBlankField(s, t.field, want_null, &out, 0, out.size());
  return out;
}

std::vector<uint32_t> Table::FindRange(std::string_view tag, const std::optional<KeyBound>& low,
                                       const std::optional<KeyBound>& high, size_t limit) const {
  const TableState& s = State(state_);
  int ti = LookupTag(s, tag);
  const MdxTag& t = s.mdx->tags()[static_cast<size_t>(ti)];
  const FieldDef& f = s.header.fields[static_cast<size_t>(t.field)];
  std::optional<std::string> lo, hi;
  std::vector<uint32_t> out;
  auto bound_key = [&](const KeyBound& b) -> std::optional<std::string> {
    // A NULL bound makes the range empty, as does text the code page cannot encode.
    if (b.key.is_null()) return std::nullopt;
    if (t.type == 'C') {
      // A text bound too long for the field still bounds: compare its first bytes.
      if (b.key.kind() != ValueKind::kText)
        throw EngineError("field " + f.name + ": a text key expected, not " + ToDebugString(b.key));
      std::string bytes, bad;
      if (!s.cp->Encode(b.key.text(), &bytes, &bad)) return std::nullopt;
      return bytes;
    }
    return KeyFromValue(f, b.key, *s.cp);
  };
  if (low) {
    lo = bound_key(*low);
    if (!lo) return out;
  }
  if (high) {
    hi = bound_key(*high);
    if (!hi) return out;
  }
  // Text keys are padded with blanks; so are the bounds.
  for (std::optional<std::string>* b : {&lo, &hi})
    if (*b && t.type == 'C' && (*b)->size() < t.key_length) (*b)->resize(t.key_length, ' ');
  auto cmp = [&](std::string_view key, const std::string& bound) {
    return CompareKeys(t.type, key, bound);
  };
  // With no low bound, the start function stays empty and the scan begins at the tag's first
  // entry.
  MdxFile::StartFn start;
  if (lo)
    start = [&](std::string_view k) {
      int c = cmp(k, *lo);
      return low->inclusive ? c >= 0 : c > 0;
    };
  // The entries with the key of 0 on an N tag lie together, out[zeros_from,
  // zeros_to): the NULL fields among them are dropped at the end.
  size_t zeros_from = SIZE_MAX, zeros_to = 0;
  Found found;
  for (MdxFile::Cursor c = s.mdx->Seek(ti, start); c.valid(); c.Next()) {
    std::string_view k = c.key();
    if (hi) {
      int r = cmp(k, *hi);
      // Entries are in key order, so the first one beyond the high bound ends the scan.
      if (r > 0 || (r == 0 && !high->inclusive)) break;
    }
    uint32_t recno = CheckedRecno(s, c.recno());
    // The zero keys are contiguous. For example, if positions 3 to 5 hold them, zeros_from is 3
    // and zeros_to ends at 6, one past the entry about to be added.
    if (t.type == 'N' && IsZeroBcd(k)) {
      zeros_from = std::min(zeros_from, found.recnos.size());
      zeros_to = found.recnos.size() + 1;
    } else if (IsBlankKey(t.type, k)) {
      continue;
    }
    found.Add(recno, k);
    if (found.recnos.size() > limit) return Checked(s, t, std::move(found));
  }
  out = Checked(s, t, std::move(found));
  // Checked keeps the order of `found`, so the zero range still covers the same entries.
  if (zeros_from != SIZE_MAX) KeepByBlankField(s, t.field, false, &out, zeros_from, zeros_to);
  return out;
}

std::vector<uint32_t> Table::FindPrefix(std::string_view tag, std::string_view utf8_prefix) const {
  const TableState& s = State(state_);
  int ti = LookupTag(s, tag);
  const MdxTag& t = s.mdx->tags()[static_cast<size_t>(ti)];
  if (t.type != 'C') throw EngineError(s.path + ": tag " + t.name + " does not hold text");
  std::string p, bad;
  std::vector<uint32_t> out;
  if (!s.cp->Encode(utf8_prefix, &p, &bad)) return out;
  // A prefix longer than the key can match no entry.
  if (p.size() > t.key_length) return out;
  auto head = [&](std::string_view k) { return std::memcmp(k.data(), p.data(), p.size()); };
  Found found;
  // An empty prefix makes head 0 for every key, so every non-blank entry comes back. FindPrefix
  // has no limit.
  MdxFile::Cursor c = s.mdx->Seek(ti, [&](std::string_view k) { return head(k) >= 0; });
  for (; c.valid(); c.Next()) {
    std::string_view k = c.key();
    if (head(k) != 0) break;
    uint32_t recno = CheckedRecno(s, c.recno());
    if (!IsBlankKey('C', k)) found.Add(recno, k);
  }
  return Checked(s, t, std::move(found));
}

std::optional<std::string> Table::VerifyIndex() const {
  const TableState& s = State(state_);
  // A known problem is reported before any tag is examined.
  if (!s.index_problem.empty()) return s.index_problem;
  if (!s.mdx) return std::nullopt;
  const uint32_t count = s.header.record_count;
  for (size_t ti = 0; ti < s.mdx->tags().size(); ++ti) {
    const MdxTag& t = s.mdx->tags()[ti];
    // Tags with no field or not marked maintainable are not checked.
    if (t.field < 0 || !t.maintainable) continue;
    // The tree structure is checked before any entry is compared.
    std::string tree = s.mdx->CheckTree(static_cast<int>(ti));
    if (!tree.empty()) return "tag " + t.name + ": " + tree;
    SortedKeys want;
    try {
      want = CollectKeys(s, static_cast<int>(ti));
    } catch (const std::exception& e) {
      return std::string(e.what());
    }
    // Indexed by record number, so slot 0 is unused.
    std::vector<char> seen(static_cast<size_t>(count) + 1, 0);
    std::optional<std::string> fault;
    size_t pos = 0;
    try {
      MdxFile::Cursor c = s.mdx->Seek(static_cast<int>(ti), MdxFile::StartFn());
      for (; c.valid() && !fault; c.Next()) {
        std::string_view k = c.key();
        uint32_t recno = c.recno();
        if (recno == 0 || recno > count) {
          fault = "tag " + t.name + ": lists record " + std::to_string(recno) +
                  ", past the table's end";
        } else if (seen[recno]) {
          fault = "tag " + t.name + ": lists record " + std::to_string(recno) + " twice";
        } else if (pos >= want.size() || want.recno(pos) != recno ||
                   CompareKeys(t.type, want.key(pos), k) != 0) {
          // An expected value of 0 means the index has more entries than the table has records.
          uint32_t expected = pos < want.size() ? want.recno(pos) : 0;
          fault = "tag " + t.name + ": at position " + std::to_string(pos + 1) +
                  " the index holds record " + std::to_string(recno) +
                  ", the table's order has record " + std::to_string(expected);
        } else {
          seen[recno] = 1;
          ++pos;
        }
      }
    } catch (const std::exception& e) {
      return std::string(e.what());
    }
    if (fault) return fault;
    // The index ended early. The first sorted record it did not reach is reported.
    if (pos != want.size())
      return "tag " + t.name + ": record " + std::to_string(want.recno(pos)) + " is missing";
  }
  return std::nullopt;
}

void Table::RebuildIndex() {
  TableState& s = State(state_);
  if (!s.mdx) {
    // A header that claims an index that could not be loaded is an error. A table without an index
    // has nothing to rebuild.
    if (s.header.production_index)
      throw EngineError(s.index_problem.empty() ? s.path + ": the index cannot be rebuilt"
                                                : s.index_problem);
    return;
  }
  if (s.dbf->read_only()) throw EngineError(s.path + ": the table is read-only");
  s.CheckSize();
  // Every tag must map to a field before anything is rewritten, so a rebuild never changes only
  // some of the tags.
  for (auto& t : s.mdx->tags())
    if (t.field < 0)
      throw EngineError(s.mdx->path() + ": tag " + t.name + " cannot be rebuilt by this program");
  AtomicChange change;
  // Each tag is refilled from a fresh scan of the table.
  s.mdx->Rebuild([&](int tag) { return CollectKeys(s, tag); });
  change.Commit();
  // A stale problem is cleared only once the rebuild is committed.
  s.index_problem.clear();
}

}  // namespace lumi::dbf
