/*
 * Turns the semicolon-separated challenge files into a Problem or a Layout, and writes a Layout
 * back. ReadCsv takes the first nonblank line as the header. It keeps every later nonblank row
 * together with its line number in the file, so each CuttingError, built through Place, names the
 * file and the line. Column finds a column by its title, so the order of the columns in a file
 * does not matter. Every field is parsed by Number, which accepts only whole values within
 * kLargest.
 */
#include "cutting/challenge_files.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

namespace lumi::cutting {
namespace {

constexpr double kLargest = 100000000;  // 100 km, in mm

// rows and lineNumbers run in parallel: lineNumbers[i] is the 1-based line of rows[i], with
// skipped blank lines still counted.
struct CsvFile {
  std::string name;
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> rows;
  std::vector<int> lineNumbers;
};

// A trailing CR is dropped so CRLF files read the same as LF files. getline yields no field after
// a final ';', so one is added back: "a;b;" gives "a", "b" and "".
std::vector<std::string> SplitFields(std::string line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  std::vector<std::string> fields;
  std::string field;
  std::istringstream in(line);
  while (std::getline(in, field, ';')) fields.push_back(field);
  if (!line.empty() && line.back() == ';') fields.emplace_back();
  return fields;
}

// A file with only a header gives zero rows. A file with no nonblank line at all throws.
CsvFile ReadCsv(std::istream& in, const std::string& name) {
  CsvFile file;
  file.name = name;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (line.empty() || line == "\r") continue;
    if (file.header.empty()) {
      file.header = SplitFields(line);
      continue;
    }
    file.rows.push_back(SplitFields(line));
    file.lineNumbers.push_back(number);
  }
  if (file.header.empty()) throw CuttingError(name + ": the file is empty");
  return file;
}

CsvFile ReadCsvFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw CuttingError(path + ": cannot open the file");
  return ReadCsv(in, path);
}

std::string Place(const CsvFile& file, size_t row) {
  return file.name + ", line " + std::to_string(file.lineNumbers[row]);
}

// The value of a column; whole numbers may be written with ".0", as the
// defects file does. Anything else, or a number too large for any sheet
// (whose sums could no longer be computed), is refused with its place.
int Number(const CsvFile& file, size_t row, size_t column, bool allowEmpty = false, int emptyValue = -1) {
  const auto& fields = file.rows[row];
  const std::string text = column < fields.size() ? fields[column] : std::string();
  // A row shorter than the header reads its missing columns as empty.
  if (text.empty()) {
    if (allowEmpty) return emptyValue;
    throw CuttingError(Place(file, row) + ": " + file.header[column] + " is missing");
  }
  // stod reads only a prefix, so used must cover the whole text: "12mm" and "12.5" are refused,
  // and "12.0" gives 12. stod's own exceptions on non-numbers and overflow end in the same
  // message, because used is reset to 0.
  size_t used = 0;
  double value = 0;
  try {
    value = std::stod(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used != text.size() || !std::isfinite(value) || value != std::floor(value))
    throw CuttingError(Place(file, row) + ": " + file.header[column] + " is not a whole number: \"" +
                       text + "\"");
  if (std::fabs(value) > kLargest)
    throw CuttingError(Place(file, row) + ": " + file.header[column] + " is out of range: " + text);
  // The value is at most 1e8 in magnitude, so it fits an int.
  return static_cast<int>(value);
}

// A trailing CR is trimmed from each title before it is compared. A missing column throws, naming
// the file.
size_t Column(const CsvFile& file, const std::string& title) {
  for (size_t i = 0; i < file.header.size(); ++i) {
    std::string h = file.header[i];
    if (!h.empty() && h.back() == '\r') h.pop_back();
    if (h == title) return i;
  }
  throw CuttingError(file.name + ": no column " + title);
}

// Sizes must lie in 1 .. 1,000,000.
int Positive(const CsvFile& file, size_t row, size_t column) {
  const int v = Number(file, row, column);
  if (v <= 0 || v > 1000000)
    throw CuttingError(Place(file, row) + ": " + file.header[column] + " must be a positive size, not " +
                       std::to_string(v));
  return v;
}

// Rows whose NAME is not one of the seven listed are skipped. Each recognised row overwrites its
// limit, and a later row with the same name wins. Values must lie in 0 .. 1,000,000. Limits not
// listed here keep their defaults.
void ReadLimits(const std::string& path, Limits& limits) {
  const CsvFile file = ReadCsvFile(path);
  const size_t name = Column(file, "NAME"), value = Column(file, "VALUE");
  const std::map<std::string, int*> fields = {
      {"nPlates", &limits.maxSheets}, {"widthPlates", &limits.sheetWidth},
      {"heightPlates", &limits.sheetHeight}, {"min1Cut", &limits.min1Cut},
      {"max1Cut", &limits.max1Cut}, {"min2Cut", &limits.min2Cut},
      {"minWaste", &limits.minWaste}};
  for (size_t r = 0; r < file.rows.size(); ++r) {
    const auto it = fields.find(file.rows[r].empty() ? "" : file.rows[r][name]);
    if (it == fields.end()) continue;
    const int v = Number(file, r, value);
    if (v < 0 || v > 1000000) throw CuttingError(Place(file, r) + ": " + it->first + " out of range");
    *it->second = static_cast<int>(v);
  }
}

}  // namespace

// global_param.csv is looked up in the prefix's folder without the prefix, so it is shared by
// every instance there.
Problem ReadInstance(const std::string& prefix) {
  Problem problem;
  const std::filesystem::path folder = std::filesystem::path(prefix).parent_path();
  const std::filesystem::path params = folder / "global_param.csv";
  if (std::filesystem::exists(params)) ReadLimits(params.string(), problem.limits);

  const CsvFile batch = ReadCsvFile(prefix + "_batch.csv");
  const size_t cId = Column(batch, "ITEM_ID"), cLength = Column(batch, "LENGTH_ITEM"),
               cWidth = Column(batch, "WIDTH_ITEM"), cStack = Column(batch, "STACK"),
               cSequence = Column(batch, "SEQUENCE");
  problem.items.resize(batch.rows.size());
  std::vector<bool> seen(batch.rows.size(), false);
  for (size_t r = 0; r < batch.rows.size(); ++r) {
    const int id = Number(batch, r, cId);
    // Each item is stored at index ITEM_ID, so the ids must be exactly 0 .. n-1, each once. This
    // keeps items[i].id == i, which the checker relies on when it indexes items by node type.
    if (id < 0 || id >= static_cast<int>(batch.rows.size()) || seen[id])
      throw CuttingError(Place(batch, r) + ": ITEM_ID must number the items 0, 1, 2, ... once each");
    seen[id] = true;
    Item& item = problem.items[id];
    item.id = static_cast<int>(id);
    // LENGTH_ITEM becomes the width and WIDTH_ITEM the height.
    item.width = Positive(batch, r, cLength);
    item.height = Positive(batch, r, cWidth);
    item.stack = Number(batch, r, cStack);
    item.sequence = Number(batch, r, cSequence);
  }

  // Defect fields are only checked to be whole numbers within kLargest.
  const std::string defectsPath = prefix + "_defects.csv";
  if (std::filesystem::exists(defectsPath)) {
    const CsvFile defects = ReadCsvFile(defectsPath);
    const size_t cPlate = Column(defects, "PLATE_ID"), cX = Column(defects, "X"),
                 cY = Column(defects, "Y"), cW = Column(defects, "WIDTH"), cH = Column(defects, "HEIGHT");
    for (size_t r = 0; r < defects.rows.size(); ++r) {
      Defect d;
      d.sheet = Number(defects, r, cPlate);
      d.x = Number(defects, r, cX);
      d.y = Number(defects, r, cY);
      d.width = Number(defects, r, cW);
      d.height = Number(defects, r, cH);
      problem.defects.push_back(d);
    }
  }
  return problem;
}

Layout ParseLayout(std::istream& in, const std::string& name) {
  const CsvFile file = ReadCsv(in, name);
  const size_t cPlate = Column(file, "PLATE_ID"), cNode = Column(file, "NODE_ID"),
               cX = Column(file, "X"), cY = Column(file, "Y"), cW = Column(file, "WIDTH"),
               cH = Column(file, "HEIGHT"), cType = Column(file, "TYPE"), cCut = Column(file, "CUT"),
               cParent = Column(file, "PARENT");
  Layout layout;
  for (size_t r = 0; r < file.rows.size(); ++r) {
    Node n;
    n.sheet = Number(file, r, cPlate);
    n.id = Number(file, r, cNode);
    n.x = Number(file, r, cX);
    n.y = Number(file, r, cY);
    n.width = Number(file, r, cW);
    n.height = Number(file, r, cH);
    n.type = Number(file, r, cType);
    n.cut = Number(file, r, cCut);
    // An empty PARENT reads as -1, which marks the root of a sheet.
    n.parent = Number(file, r, cParent, true, -1);
    layout.nodes.push_back(n);
  }
  return layout;
}

Layout ReadLayout(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw CuttingError(path + ": cannot open the file");
  return ParseLayout(in, path);
}

// A parent below 0 is written as an empty field, which ParseLayout reads back as -1.
void WriteLayout(const Layout& layout, std::ostream& out) {
  out << "PLATE_ID;NODE_ID;X;Y;WIDTH;HEIGHT;TYPE;CUT;PARENT\n";
  for (const Node& n : layout.nodes) {
    out << n.sheet << ';' << n.id << ';' << n.x << ';' << n.y << ';' << n.width << ';' << n.height
        << ';' << n.type << ';' << n.cut << ';';
    if (n.parent >= 0) out << n.parent;
    out << '\n';
  }
}

// A failed open and a failed write both leave the stream failed, so the one check after the flush
// reports either.
void WriteLayout(const Layout& layout, const std::string& path) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) WriteLayout(layout, out);
  out.flush();
  if (!out) throw CuttingError(path + ": cannot write the file");
}

}  // namespace lumi::cutting
