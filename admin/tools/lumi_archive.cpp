// lumi-archive: reads and writes the program's backup archives, so that a
// backup can be checked or looked into without restoring it.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "admin/archive_io.h"
#include "admin/archive_names.h"
#include "admin/backup_archive.h"

namespace {
namespace fs = std::filesystem;
using namespace lumi::archive;

constexpr const char* kUsage =
    "usage: lumi-archive list FILE        members with their sizes\n"
    "       lumi-archive verify FILE      read every member through, write nothing\n"
    "       lumi-archive extract FILE DIR write the members into DIR/Data and DIR/Arhiva\n"
    "       lumi-archive create FILE DIR  archive the regular files of DIR/Data and DIR/Arhiva\n"
    "                                     into FILE\n";

// Argument bytes are taken as UTF-8, not in the locale's encoding.
fs::path PathArg(const char* arg) {
  const std::string_view s(arg);
  return fs::path(std::u8string(s.begin(), s.end()));
}

// VerifyArchive reads every member through before anything is printed, so a damaged archive prints
// no rows, only the error.
int List(const fs::path& file) {
  std::uint64_t total = 0;
  const auto members = VerifyArchive(file);
  for (const Member& m : members) {
    std::printf("%12u %12llu  %s\n", m.size, static_cast<unsigned long long>(m.streamLength),
                PrintableName(m.storedName).c_str());
    // The total is 64-bit, so many members near the 2 GiB limit do not overflow it.
    total += m.size;
  }
  std::printf("%zu files, %llu bytes\n", members.size(), static_cast<unsigned long long>(total));
  return 0;
}

int Verify(const fs::path& file) {
  const auto members = VerifyArchive(file);
  std::printf("%s: OK, %zu files\n", PathText(file).c_str(), members.size());
  return 0;
}

int Extract(const fs::path& file, const fs::path& dir) {
  // Verified first, so a damaged archive writes nothing at all.
  const auto members = VerifyArchive(file);
  // The archive is read a second time, now writing.
  ExtractArchive(file, dir);
  std::printf("%zu files written under %s\n", members.size(), PathText(dir).c_str());
  return 0;
}

// Only Data is required; a missing Arhiva folder adds nothing to the archive.
int Create(const fs::path& file, const fs::path& dir) {
  if (!fs::is_directory(dir / "Data")) {
    std::fprintf(stderr, "lumi-archive: %s has no Data folder\n", PathText(dir).c_str());
    return 1;
  }
  std::vector<fs::path> skipped;
  const auto files = ListSourceFiles(dir, &skipped);
  WriteArchive(file, files);
  // Skipped entries are printed only after the archive has been written.
  for (const fs::path& p : skipped) {
    std::string shown = PathText(p);
    for (char& c : shown) {
      // Control bytes become '?', so a name holding a newline stays on one line; UTF-8 bytes above
      // 0x7F are kept, thanks to the unsigned cast.
      if (static_cast<unsigned char>(c) < 32 || c == 0x7F) c = '?';
    }
    std::printf("skipped %s: not a regular file\n", shown.c_str());
  }
  std::printf("%zu files archived into %s\n", files.size(), PathText(file).c_str());
  return 0;
}

}  // namespace

// Exits with 2 on wrong usage, 1 when a command fails, and 0 otherwise.
int main(int argc, char** argv) {
  const std::string_view command = argc > 1 ? argv[1] : "";
  // Each command needs exactly its own number of arguments; any extra argument brings up the usage
  // text.
  const bool oneArg = argc == 3 && (command == "list" || command == "verify");
  const bool twoArgs = argc == 4 && (command == "extract" || command == "create");
  if (!oneArg && !twoArgs) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  try {
    const fs::path file = PathArg(argv[2]);
    if (command == "list") return List(file);
    if (command == "verify") return Verify(file);
    if (command == "extract") return Extract(file, PathArg(argv[3]));
    // Only create can remain at this point.
    return Create(file, PathArg(argv[3]));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "lumi-archive: %s\n", e.what());
    return 1;
  }
}
