/*
 * Reads and checks the header of a dBase table held in a DataFile, builds the header of a new
 * level-3 table, and checks field definitions for new tables. Read takes the fixed prefix, refuses
 * FoxPro, dBase II and encrypted tables, picks level 3 or 7 from the version byte, then walks the
 * field descriptors up to the 0x0D terminator, giving each field its offset in the record.
 * SizeDisagreement runs on a header Read accepted and reports a file size that does not fit its
 * counts. Build goes the other way: it derives lengths and offsets from the fields and lays them
 * into fresh bytes.
 */
#include "engine/dbf/dbf_header.h"

#include <cctype>
#include <ctime>

#include "engine/dbf/data_file.h"
#include "engine/env/env.h"
#include "engine/error.h"

namespace lumi::dbf {

namespace {

// Header integers are little-endian: bytes 0x10 0x02 read as 0x0210, 528.
uint16_t U16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Marked noreturn, so callers go on as if every check passed.
[[noreturn]] void Damaged(const DataFile& f, const std::string& what) {
  throw EngineError(f.path() + ": not a valid dBase table (" + what + ")");
}

// The last four types are accepted only in level-7 tables.
bool KnownType(char t, int level) {
  switch (t) {
    case 'C':
    case 'N':
    case 'F':
    case 'D':
    case 'L':
    case 'M':
    case 'B':
    case 'G':
      return true;
    case 'I':
    case '+':
    case 'O':
    case '@':
      return level == 7;
    default:
      return false;
  }
}

// The width a type must have, or 0 when any width is allowed.
int FixedWidth(char t) {
  switch (t) {
    case 'D':
      return 8;
    case 'L':
      return 1;
    case 'M':
    case 'B':
    case 'G':
      return 10;
    case 'I':
    case '+':
      return 4;
    case 'O':
    case '@':
      return 8;
    default:
      return 0;
  }
}

}  // namespace

void TodayYmd(uint8_t out[3]) {
  std::tm tm = env::Current().LocalTime(std::time(nullptr));
  out[0] = static_cast<uint8_t>(tm.tm_year);  // years since 1900
  out[1] = static_cast<uint8_t>(tm.tm_mon + 1);
  out[2] = static_cast<uint8_t>(tm.tm_mday);
}

DbfHeader DbfHeader::Read(const DataFile& f) {
  unsigned char h[68];
  // One byte past the 32-byte prefix is needed for at least the terminator; the 68-byte buffer
  // also fits the level-7 prefix.
  if (f.size() < 32 + 1) Damaged(f, "the file is too short");
  f.ReadExact(0, h, 32);
  DbfHeader hd;
  hd.version = h[0];
  switch (hd.version) {
    case 0x30:
    case 0x31:
    case 0x32:
    case 0xF5:
    case 0xFB:
      throw EngineError(f.path() + ": a FoxPro table, not a dBase table; it cannot be opened");
    case 0x02:
      throw EngineError(f.path() + ": a dBase II or FoxBASE table, which cannot be opened");
    default:
      break;
  }
  // Only the low three bits choose the level: 0x8B gives 3, with the memo bit (7) and the IV-memo
  // bit (3) set.
  int lvl = hd.version & 0x07;
  if (lvl == 3) {
    hd.level = 3;
  } else if (lvl == 4) {
    hd.level = 7;
  } else {
    Damaged(f, "unknown version byte");
  }
  // A nonzero byte 15 marks the table encrypted.
  if (h[15] != 0) throw EngineError(f.path() + ": the table is encrypted and cannot be opened");
  hd.has_memo_file = (hd.version & 0x80) != 0;
  // Level-7 memo files always use block headers, whatever bit 3 says.
  hd.iv_memo = (hd.version & 0x08) != 0 || hd.level == 7;
  hd.record_count = U32(h + 4);
  hd.header_length = U16(h + 8);
  hd.record_length = U16(h + 10);
  hd.production_index = h[28] == 0x01;
  hd.language_driver = h[29];
  // Level-3 descriptors start at byte 32 and take 32 bytes each; level-7 ones start at 68 and take
  // 48.
  uint32_t first = 32, step = 32;
  if (hd.level == 7) {
    if (f.size() < 68 + 1) Damaged(f, "the file is too short");
    f.ReadExact(0, h, 68);
    // The driver name ends at its first NUL or at byte 63.
    for (int i = 32; i < 64 && h[i]; ++i) hd.driver_name.push_back(static_cast<char>(h[i]));
    first = 68;
    step = 48;
  }
  // The header must leave room for the terminator after the fixed part and lie inside the file.
  if (hd.header_length < first + 1 || hd.header_length > f.size())
    Damaged(f, "the header length is wrong");
  // Descriptors run up to the 0x0D terminator, inside the header length.
  std::string desc(hd.header_length - first, '\0');
  f.ReadExact(first, desc.data(), desc.size());
  uint32_t pos = 0;
  // Field offsets start at 1 because a record's first byte is the deletion flag, not a field.
  int offset = 1;
  for (;;) {
    if (pos >= desc.size()) Damaged(f, "the field list has no end mark");
    if (desc[pos] == 0x0D) break;
    // A whole descriptor must fit before any of its bytes are read.
    if (pos + step > desc.size()) Damaged(f, "the field list runs past the header");
    const unsigned char* d = reinterpret_cast<const unsigned char*>(desc.data() + pos);
    FieldDef fd;
    int name_len = hd.level == 7 ? 32 : 11;
    // The name stops at its first NUL; trailing spaces are then trimmed.
    for (int i = 0; i < name_len && d[i]; ++i) fd.name.push_back(static_cast<char>(d[i]));
    while (!fd.name.empty() && fd.name.back() == ' ') fd.name.pop_back();
    if (hd.level == 7) {
      fd.type = static_cast<char>(d[32]);
      fd.width = d[33];
      fd.decimals = d[34];
    } else {
      fd.type = static_cast<char>(d[11]);
      fd.width = d[16];
      fd.decimals = d[17];
    }
    // Upper-casing lets a lower-case type letter pass the checks below.
    fd.type = static_cast<char>(std::toupper(static_cast<unsigned char>(fd.type)));
    if (fd.name.empty()) Damaged(f, "a field has no name");
    if (!KnownType(fd.type, hd.level))
      throw EngineError(f.path() + ": field " + fd.name + " has a type (" +
                        std::string(1, fd.type) + ") this program cannot read");
    // Types with a fixed width must have exactly that width; any type must be at least 1 wide.
    if (fd.width == 0 || (FixedWidth(fd.type) && fd.width != FixedWidth(fd.type)))
      Damaged(f, "field " + fd.name + " has a wrong width");
    // N 5 with 5 decimals is refused; zero decimals always pass.
    if ((fd.type == 'N' || fd.type == 'F') && fd.decimals >= fd.width && fd.decimals != 0)
      Damaged(f, "field " + fd.name + " has more decimals than its width allows");
    // Decimals are kept only for numeric types, so other types carry 0.
    if (fd.type != 'N' && fd.type != 'F') fd.decimals = 0;
    fd.offset = offset;
    offset += fd.width;
    // Offsets are stored from the start of the file, not from the descriptor area.
    hd.descriptor_offsets.push_back(first + pos);
    hd.fields.push_back(std::move(fd));
    pos += step;
  }
  if (hd.fields.empty()) Damaged(f, "the table has no fields");
  // The record length must be 1 plus the widths: fields of 10 and 8 need 19.
  if (offset != hd.record_length) Damaged(f, "the record length does not match the fields");
  // Computed in 64 bits so that count times length cannot overflow; extra bytes pass here and are
  // reported by SizeDisagreement.
  uint64_t need = hd.header_length + static_cast<uint64_t>(hd.record_count) * hd.record_length;
  if (need > f.size())
    throw EngineError(f.path() + ": the file is damaged: its header counts " +
                      std::to_string(hd.record_count) + " records, more than the file holds");
  return hd;
}

std::string DbfHeader::SizeDisagreement(const DataFile& f) const {
  const uint64_t end = header_length + static_cast<uint64_t>(record_count) * record_length;
  const uint64_t size = f.size();
  auto described = [&](const std::string& what) {
    return f.path() + ": the header does not agree with the file's size: " +
           std::to_string(record_count) + " records of " + std::to_string(record_length) +
           " bytes after a header of " + std::to_string(header_length) + " bytes end at byte " +
           std::to_string(end) + ", " + what +
           "; the table can be read but not changed until it is mended";
  };
  // One extra byte is allowed for the end mark: a header of 65 with 2 records of 19 ends at 103,
  // so 104 bytes pass and 105 are reported.
  if (size > end + 1)
    return described("but the file holds " + std::to_string(size) + " bytes");
  // A file that ends exactly where the last record does, on the end mark, has
  // the mark inside that record: its header length or count is one off.
  if (size == end && record_count > 0) {
    // Reached only when the file ends exactly where the records do; an end mark as the last byte
    // means the counts are one off.
    char last = 0;
    f.ReadExact(size - 1, &last, 1);
    if (last == 0x1A) return described("and the end mark is the last record's last byte");
  }
  return {};
}

std::string DbfHeader::Build() {
  // The version keeps whatever the caller set; only the level is forced to 3.
  level = 3;
  // One 32-byte descriptor per field plus the terminator: 3 fields give 129.
  header_length = static_cast<uint16_t>(32 + 32 * fields.size() + 1);
  std::string h(header_length, '\0');
  h[0] = static_cast<char>(version);
  uint8_t ymd[3];
  TodayYmd(ymd);
  for (int i = 0; i < 3; ++i) h[1 + i] = static_cast<char>(ymd[i]);
  // The record count goes into bytes 4..7 low byte first.
  for (int i = 0; i < 4; ++i) h[4 + i] = static_cast<char>(record_count >> (8 * i));
  int offset = 1;
  descriptor_offsets.clear();
  for (size_t i = 0; i < fields.size(); ++i) {
    FieldDef& fd = fields[i];
    fd.offset = offset;
    offset += fd.width;
    size_t d = 32 + 32 * i;
    descriptor_offsets.push_back(static_cast<uint32_t>(d));
    // At most 10 name bytes are copied, so byte 10 of the 11-byte name slot stays NUL.
    for (size_t k = 0; k < fd.name.size() && k < 10; ++k) h[d + k] = fd.name[k];
    h[d + 11] = fd.type;
    h[d + 16] = static_cast<char>(fd.width);
    h[d + 17] = static_cast<char>(fd.decimals);
  }
  // The same rule Read checks: 1 plus the sum of the widths.
  record_length = static_cast<uint16_t>(offset);
  h[8] = static_cast<char>(header_length & 0xFF);
  h[9] = static_cast<char>(header_length >> 8);
  h[10] = static_cast<char>(record_length & 0xFF);
  h[11] = static_cast<char>(record_length >> 8);
  h[28] = production_index ? 1 : 0;
  h[29] = static_cast<char>(language_driver);
  h[header_length - 1] = 0x0D;
  return h;
}

// Checks run in order and the first failure throws, naming the table and field.
void CheckNewField(const FieldDef& f, const std::string& table) {
  auto bad = [&](const std::string& why) {
    throw EngineError(table + ": field " + f.name + ": " + why);
  };
  if (f.name.empty() || f.name.size() > 10) bad("a field name has 1 to 10 characters");
  // Reached only with a non-empty name, since bad throws.
  if (!std::isalpha(static_cast<unsigned char>(f.name[0])))
    bad("a field name starts with a letter");
  for (char c : f.name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
      bad("a field name holds only letters, digits and _");
  switch (f.type) {
    case 'C':
      if (f.width < 1 || f.width > 254) bad("a text field is 1 to 254 characters wide");
      break;
    case 'N':
    case 'F':
      if (f.width < 1 || f.width > 20) bad("a numeric field is 1 to 20 characters wide");
      // A nonzero decimal count needs room for a digit and the point: width 5 allows up to 3.
      if (f.decimals < 0 || (f.decimals > 0 && f.decimals > f.width - 2) || f.decimals > 18)
        bad("too many decimals for the field's width");
      break;
    case 'D':
      if (f.width != 8) bad("a date field is 8 wide");
      break;
    case 'L':
      if (f.width != 1) bad("a logical field is 1 wide");
      break;
    case 'M':
      if (f.width != 10) bad("a memo field is 10 wide");
      break;
    default:
      // Only C, N, F, D, L and M can be created, though Read accepts more types.
      bad(std::string("type ") + f.type + " cannot be created");
  }
}

}  // namespace lumi::dbf
