/*
 * Stores the rows of a SELECT column by column and hands them back as dbf::Value cells. Append
 * passes each cell to Put, which picks a column's storage kind from its first non-NULL value, or
 * earlier from Reserve. Put switches the column to a vector of whole values once a cell of another
 * kind arrives. Get and IsNull map a visible row through the permutation that Reorder sets.
 * CompareCells and SortKey work on stored positions, so a sort can rank rows before it installs
 * its order.
 */
#include "engine/sql/result_set.h"

#include <cstring>

#include "engine/sql/values.h"

namespace lumi::sql {

// One empty Column per ColumnInfo, so data_ and columns_ have the same length and Append reads
// exactly that many values.
ResultSet::ResultSet(std::vector<ColumnInfo> columns)
    : columns_(std::move(columns)), data_(columns_.size()) {}

// Converts a typed column in place. Every stored row, NULLs included, is read back as a value
// before the typed vectors are dropped, so row positions do not change. The extra reserved slot
// holds the value that the caller pushes next.
void ResultSet::MakeGeneric(Column& c) {
  std::vector<dbf::Value> all;
  all.reserve(rows_ + 1);
  for (size_t r = 0; r < c.null.size(); ++r) all.push_back(Read(c, r));
  c = Column();
  c.store = Store::kGeneric;
  c.generic = std::move(all);
}

// Adds one cell at the end of the column. While the kind is unset, NULLs only grow `null`. When
// the first non-NULL value arrives, the chosen vector is zero-filled up to that row count: after
// two NULLs, a text column gets text_end {0, 0}, and both rows read as empty ranges.
void ResultSet::Put(Column& c, const dbf::Value& v, bool padded) {
  using K = dbf::ValueKind;
  if (c.store == Store::kUnset && !v.is_null()) {
    switch (v.kind()) {
      case K::kNumber:
        c.store = Store::kNumber;
        c.numbers.resize(c.null.size());
        break;
      case K::kText:
        c.store = Store::kText;
        c.text_end.resize(c.null.size());
        break;
      case K::kDate:
        c.store = Store::kDate;
        c.dates.resize(c.null.size());
        break;
      case K::kLogical:
        c.store = Store::kLogical;
        c.logicals.resize(c.null.size());
        break;
      case K::kNull:
        break;
    }
  }
  if (c.store == Store::kGeneric) {
    c.generic.push_back(v);
    return;
  }
  // NULL fits any kind. A non-NULL value of another kind, such as a text after numbers, makes the
  // column generic for good.
  bool fits = v.is_null() || (c.store == Store::kNumber && v.kind() == K::kNumber) ||
              (c.store == Store::kText && v.kind() == K::kText) ||
              (c.store == Store::kDate && v.kind() == K::kDate) ||
              (c.store == Store::kLogical && v.kind() == K::kLogical);
  if (!fits) {
    MakeGeneric(c);
    c.generic.push_back(v);
    return;
  }
  // Each typed store keeps one flag per row, so null.size() is the column's row count. NULL rows
  // still get a 0 placeholder below, which keeps the vectors aligned.
  c.null.push_back(v.is_null() ? 1 : 0);
  switch (c.store) {
    case Store::kNumber:
      c.numbers.push_back(v.is_null() ? 0 : v.number());
      break;
    case Store::kText:
      if (!v.is_null()) {
        // Only trailing blanks are dropped, so 'AB  ' is stored and read back as 'AB'.
        std::string_view t = padded ? TrimRight(v.text()) : std::string_view(v.text());
        c.text.insert(c.text.end(), t.begin(), t.end());
      }
      // The end offset is pushed even for NULL or empty text, so a row's range is always
      // text_end[r-1] to text_end[r].
      c.text_end.push_back(c.text.size());
      break;
    case Store::kDate:
      c.dates.push_back(v.is_null() ? 0 : static_cast<int32_t>(v.date().JulianDay()));
      break;
    case Store::kLogical:
      c.logicals.push_back(!v.is_null() && v.logical());
      break;
    default:
      break;
  }
}

void ResultSet::Append(const dbf::Value* const* values) {
  for (size_t i = 0; i < data_.size(); ++i) {
    // Memo text is kept byte for byte; only character fields are blank-padded.
    const char type = columns_[i].type;
    Put(data_[i], *values[i], type != 'M' && type != 'B' && type != 'G');
  }
  // rows_ counts appended rows; size() reports it until Reorder installs an order.
  ++rows_;
}

void ResultSet::Reserve(size_t rows) {
  for (size_t i = 0; i < data_.size(); ++i) {
    Column& c = data_[i];
    // A column that already holds cells keeps its kind. Computed columns (width 0) are skipped
    // because no field type fixes their kind. Types other than N, F, C, M, D and L are left for
    // Put to decide.
    if (c.store != Store::kUnset || columns_[i].width == 0) continue;
    c.null.reserve(rows);
    switch (columns_[i].type) {
      case 'N':
      case 'F':
        c.store = Store::kNumber;
        c.numbers.reserve(rows);
        break;
      case 'C':
      case 'M':
        c.store = Store::kText;
        c.text_end.reserve(rows);
        break;
      case 'D':
        c.store = Store::kDate;
        c.dates.reserve(rows);
        break;
      case 'L':
        c.store = Store::kLogical;
        c.logicals.reserve(rows);
        break;
      default:
        break;
    }
  }
}

// r is a stored position, not a visible row. An unset column has only NULLs, so any row of it
// reads as an empty value.
dbf::Value ResultSet::Read(const Column& c, size_t r) const {
  if (c.store == Store::kGeneric) return c.generic[r];
  if (c.store == Store::kUnset || c.null[r]) return dbf::Value();
  switch (c.store) {
    case Store::kNumber:
      return dbf::Value::Number(c.numbers[r]);
    case Store::kText: {
      // Row r's text runs from the previous row's end offset to its own; row 0 starts at 0.
      uint64_t begin = r == 0 ? 0 : c.text_end[r - 1];
      return dbf::Value::Text(std::string(c.text.data() + begin, c.text_end[r] - begin));
    }
    case Store::kDate:
      return dbf::Value::FromDate(dbf::Date::FromJulianDay(c.dates[r]));
    case Store::kLogical:
      return dbf::Value::Logical(c.logicals[r] != 0);
    default:
      return dbf::Value();
  }
}

dbf::Value ResultSet::Get(size_t row, size_t column) const {
  // Physical maps the visible row through order_, so after Reorder, Get reads rows in their sorted
  // order.
  return Read(data_[column], Physical(row));
}

bool ResultSet::IsNull(size_t row, size_t column) const {
  const Column& c = data_[column];
  size_t r = Physical(row);
  if (c.store == Store::kGeneric) return c.generic[r].is_null();
  return c.store == Store::kUnset || c.null[r];
}

// a and b index storage directly, as SortKey does, so a sort can compare rows before any Reorder.
// The result is always -1, 0 or 1.
int ResultSet::CompareCells(size_t column, size_t a, size_t b, std::string_view date_format) const {
  const Column& c = data_[column];
  if (c.store == Store::kGeneric) return CompareValues(c.generic[a], c.generic[b], date_format);
  if (c.store == Store::kUnset) return 0;
  if (c.null[a] || c.null[b]) return c.null[a] == c.null[b] ? 0 : (c.null[a] ? -1 : 1);
  switch (c.store) {
    case Store::kNumber:
      return c.numbers[a] < c.numbers[b] ? -1 : (c.numbers[a] > c.numbers[b] ? 1 : 0);
    case Store::kDate:
      return c.dates[a] < c.dates[b] ? -1 : (c.dates[a] > c.dates[b] ? 1 : 0);
    case Store::kLogical:
      // false orders before true.
      return static_cast<int>(c.logicals[a]) - static_cast<int>(c.logicals[b]);
    case Store::kText: {
      uint64_t ba = a == 0 ? 0 : c.text_end[a - 1];
      uint64_t bb = b == 0 ? 0 : c.text_end[b - 1];
      std::string_view x(c.text.data() + ba, c.text_end[a] - ba);
      std::string_view y(c.text.data() + bb, c.text_end[b] - bb);
      // string_view compare orders bytes as unsigned char, the same order as the big-endian prefix
      // that SortKey builds.
      int r = x.compare(y);
      return r < 0 ? -1 : (r > 0 ? 1 : 0);
    }
    default:
      return 0;
  }
}

uint64_t ResultSet::SortKey(size_t column, size_t row, bool* exact) const {
  const Column& c = data_[column];
  *exact = true;
  if (c.store == Store::kUnset) return 0;
  if (c.store == Store::kGeneric) {
    *exact = false;  // mixed kinds: CompareCells decides every pair
    return 1;
  }
  if (c.null[row]) return 0;
  // Keys of values start at 1: the top half of the range for non-negative
  // numbers, below it the negative ones in reverse.
  switch (c.store) {
    case Store::kNumber: {
      double d = c.numbers[row];
      if (d == 0) d = 0;  // -0 sorts with 0
      uint64_t bits;
      std::memcpy(&bits, &d, sizeof d);
      // The sign bit of a non-negative double is set and all bits of a negative one are flipped.
      // 1.0 (0x3FF0000000000000) becomes 0xBFF0000000000000, while -1.0 (0xBFF0000000000000)
      // becomes 0x400FFFFFFFFFFFFF, below every non-negative key.
      uint64_t key = (bits & 0x8000000000000000ull) ? ~bits : bits | 0x8000000000000000ull;
      if (key == 0 || d != d) {  // the very lowest value, or NaN: compare in full
        *exact = false;
        return 1;
      }
      return key;
    }
    case Store::kDate:
      // Adding 2^40 lifts any int32 day far above 0 and keeps the order: day -5 gives 2^40 - 5 and
      // day 0 gives 2^40.
      return static_cast<uint64_t>(static_cast<int64_t>(c.dates[row]) + (int64_t{1} << 40));
    case Store::kLogical:
      // false gives 1 and true gives 2, both above NULL.
      return 1 + c.logicals[row];
    case Store::kText: {
      uint64_t begin = row == 0 ? 0 : c.text_end[row - 1];
      uint64_t n = c.text_end[row] - begin;
      unsigned char b[8] = {0, 0, 0, 0, 0, 0, 0, 0};
      // Up to the first 8 bytes, zero-filled, are read as a big-endian number. "AB" becomes
      // 0x4142000000000000, and after the +1 below, 0x4142000000000001.
      std::memcpy(b, c.text.data() + begin, n < 8 ? n : 8);
      uint64_t key = 0;
      for (unsigned char x : b) key = (key << 8) | x;
      *exact = false;
      // An empty text sorts right after NULL; the key keeps it above 0.
      return key == UINT64_MAX ? key : key + 1;
    }
    default:
      *exact = false;
      return 1;
  }
}

// Composes with an earlier order: each entry of `order` is a visible row, mapped through order_ to
// a stored position. For example, order_ {2,0,1} and order {1,0} give {0,2}.
void ResultSet::Reorder(std::vector<uint32_t> order) {
  if (!order_.empty()) {
    for (auto& o : order) o = order_[o];
  }
  order_ = std::move(order);
}

void ResultSet::KeepColumns(size_t count) {
  // Only trailing columns are dropped; a count at or above the current number leaves the set
  // unchanged.
  if (count >= columns_.size()) return;
  columns_.resize(count);
  data_.resize(count);
}

size_t ResultSet::MemoryBytes() const {
  // Counts capacity rather than size, so room made by Reserve is included. Each generic cell is
  // counted only as sizeof(dbf::Value).
  size_t n = order_.capacity() * sizeof(uint32_t);
  for (const Column& c : data_) {
    n += c.null.capacity() + c.numbers.capacity() * 8 + c.dates.capacity() * 4 +
         c.logicals.capacity() + c.text.capacity() + c.text_end.capacity() * 8 +
         c.generic.capacity() * sizeof(dbf::Value);
  }
  return n;
}

}  // namespace lumi::sql
