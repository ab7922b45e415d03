// Writing a backup archive and listing the files that go into it.
#include <zlib.h>

#include <fstream>
#include <limits>
#include <memory>
#include <system_error>
#include <unordered_map>

#include "admin/archive_io.h"
#include "admin/archive_names.h"
#include "admin/backup_archive.h"
#include "engine/dbf/journal_file.h"

namespace lumi::archive {
namespace fs = std::filesystem;
namespace {

// The tables' journal between transactions holds nothing of the shop's data
// (only images of changes long finished). One that still holds a transaction
// goes along: the tables beside it need it to be put right.
bool EndedJournal(const fs::path& file) {
  // Both tests must hold: a file with any other name is never dropped here, and HoldsLive is asked
  // only about the journal.
  return file.filename() == dbf::journal_file::kName &&
         !dbf::journal_file::HoldsLive(file.string());
}

// Adds the regular files found directly in root/folder, each with its stored name, in the order
// the directory yields them; a missing folder adds nothing, and entries that are neither folders
// nor regular files go to skipped when it is given.
void AppendFolder(std::vector<SourceFile>& files, std::vector<fs::path>* skipped,
                  const fs::path& root, std::string_view folder) {
  // The folder's bytes are taken as UTF-8, whatever the machine's locale.
  const fs::path dir = root / fs::path(std::u8string(folder.begin(), folder.end()));
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return;
  fs::directory_iterator it(dir, ec);
  // The error_code form of increment ends the loop with ec set, so a failed read of the folder is
  // reported once, after it.
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    // The entry itself, not what a link points to: a link could lead the
    // archive to any file of the machine.
    std::error_code kind;
    const fs::file_status status = it->symlink_status(kind);
    // Subfolders are passed over and not reported: only files at the folder's top level are
    // archived.
    if (fs::is_directory(status)) continue;
    if (kind || !fs::is_regular_file(status)) {
      if (skipped) skipped->push_back(it->path());
      continue;
    }
    // Checked only after the entry is known to be a regular file.
    if (EndedJournal(it->path())) continue;
    // When StoredName yields nothing, the whole listing fails rather than quietly leaving the file
    // out.
    auto name = StoredName(folder, it->path());
    if (!name) {
      throw ArchiveError("Numele fisierului " + PathText(it->path()) +
                         " nu poate fi pastrat in arhiva.");
    }
    files.push_back({it->path(), std::move(*name)});
  }
  if (ec) throw ArchiveError("Nu pot citi folderul " + PathText(dir) + ": " + ec.message());
}

// A name beside the archive that is not taken, to write into until complete.
fs::path UnusedSibling(const fs::path& archive) {
  // Tries archive.part, then archive.part1, archive.part2 and so on; a name whose existence cannot
  // be checked is passed over as well.
  for (int n = 0;; ++n) {
    fs::path candidate = archive;
    candidate += n == 0 ? ".part" : ".part" + std::to_string(n);
    std::error_code ec;
    if (!fs::exists(candidate, ec) && !ec) return candidate;
  }
}

// Owns the zlib stream of one member. Level 9 with windowBits 15 gives a zlib-wrapped stream, with
// its header and Adler-32 trailer. Copying is deleted because deflateEnd must run once for each
// stream.
class Deflater {
 public:
  Deflater() {
    if (deflateInit2(&zs_, 9, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
      throw ArchiveError("Nu pot porni compresia (memorie insuficienta).");
    }
  }
  ~Deflater() { deflateEnd(&zs_); }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  // Compresses the bytes into out; with finish, ends the stream.
  void Feed(const char* data, std::size_t size, bool finish, std::ofstream& out) {
    // deflate only reads through next_in; the cast fits zlib's non-const field.
    zs_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    zs_.avail_in = static_cast<uInt>(size);
    int rc;
    // A full output buffer means more output may be waiting, and when finishing, deflate is called
    // until it reports the stream's end.
    do {
      zs_.next_out = buffer_;
      zs_.avail_out = sizeof buffer_;
      rc = deflate(&zs_, finish ? Z_FINISH : Z_NO_FLUSH);
      out.write(reinterpret_cast<const char*>(buffer_),
                static_cast<std::streamsize>(sizeof buffer_ - zs_.avail_out));
    } while (zs_.avail_out == 0 || (finish && rc != Z_STREAM_END));
  }

 private:
  // Zeroed, so zalloc, zfree and opaque are null and zlib uses its default allocator.
  z_stream zs_{};
  Bytef buffer_[kChunk];
};

// A member is a 32-bit name length, the name, the file's 32-bit size, then its deflated contents.
// The size is taken before reading, and the reads are checked against it.
void WriteMember(const SourceFile& file, std::ofstream& out) {
  std::ifstream in(file.path, std::ios::binary);
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(file.path, ec);
  if (!in || ec) throw ArchiveError("Nu pot citi fisierul " + PathText(file.path) + ".");
  // 2147483647 bytes still fit the size field; 2147483648 is refused.
  if (size > static_cast<std::uintmax_t>(std::numeric_limits<std::int32_t>::max())) {
    throw ArchiveError("Fisierul " + PathText(file.path) +
                       " are 2 GiB sau mai mult si nu poate fi pastrat in arhiva.");
  }
  std::string head;
  PutInt32(head, static_cast<std::int32_t>(file.storedName.size()));
  head += file.storedName;
  PutInt32(head, static_cast<std::int32_t>(size));
  out.write(head.data(), static_cast<std::streamsize>(head.size()));

  // make_unique keeps the Deflater, with its kChunk-byte buffer, off the stack.
  auto deflater = std::make_unique<Deflater>();
  auto chunk = std::make_unique<char[]>(kChunk);
  std::uintmax_t left = size;
  // do-while, so an empty file still makes one Feed with finish set: want is 0, gcount is 0, and a
  // complete empty stream is written.
  do {
    const std::size_t want = left < kChunk ? static_cast<std::size_t>(left) : kChunk;
    in.read(chunk.get(), static_cast<std::streamsize>(want));
    // A short read means the file shrank after its size was taken.
    if (static_cast<std::size_t>(in.gcount()) != want) {
      throw ArchiveError("Fisierul " + PathText(file.path) + " s-a schimbat in timpul salvarii.");
    }
    left -= want;
    deflater->Feed(chunk.get(), want, left == 0, out);
    if (!out) break;
  } while (left > 0);
  // Exactly size bytes were read; another byte means the file grew meanwhile.
  if (in.peek() != std::ifstream::traits_type::eof()) {
    throw ArchiveError("Fisierul " + PathText(file.path) + " s-a schimbat in timpul salvarii.");
  }
}

}  // namespace

std::vector<SourceFile> ListSourceFiles(const fs::path& root, std::vector<fs::path>* skipped) {
  std::vector<SourceFile> files;
  AppendFolder(files, skipped, root, kDataFolder);
  AppendFolder(files, skipped, root, kArchiveFolder);
  // Such an archive would be refused when restored.
  std::unordered_map<std::string, const SourceFile*> seen;
  for (const SourceFile& f : files) {
    // emplace keeps the first file under a name, so the error names both. The pointers stay valid
    // because files is not changed after this point.
    const auto [first, added] = seen.emplace(ComparableName(f.storedName), &f);
    if (!added) {
      throw ArchiveError("Fisierele " + PathText(first->second->path) + " si " + PathText(f.path) +
                         " ar avea acelasi nume pe Windows, care nu deosebeste literele mari de "
                         "cele mici; nu pot fi pastrate in aceeasi arhiva.");
    }
  }
  return files;
}

void WriteArchive(const fs::path& archive, const std::vector<SourceFile>& files,
                  const Progress& progress) {
  // The member count is written as a 32-bit value.
  if (files.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    throw ArchiveError("Prea multe fisiere pentru o arhiva.");
  }
  // Everything is written under a .part name and renamed only when complete, so a half-written
  // archive never takes the archive's name.
  const fs::path part = UnusedSibling(archive);
  const auto cannotWrite = [&] {
    return ArchiveError("Nu pot scrie arhiva " + PathText(archive) +
                        " (discul este plin sau nu poate fi scris).");
  };
  try {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    if (!out) throw cannotWrite();
    std::string count;
    PutInt32(count, static_cast<std::int32_t>(files.size()));
    out.write(count.data(), static_cast<std::streamsize>(count.size()));
    for (std::size_t i = 0; i < files.size(); ++i) {
      // Called before each member with (i, n): with 3 files, (0,3), (1,3) and (2,3); there is no
      // call for (3,3).
      if (progress) progress(static_cast<int>(i), static_cast<int>(files.size()));
      WriteMember(files[i], out);
      if (!out) throw cannotWrite();
    }
    // Buffered bytes reach the disk only here, so a full disk may show up only at close.
    out.close();
    if (!out) throw cannotWrite();
    std::error_code ec;
    // The rename replaces an archive already at that name.
    fs::rename(part, archive, ec);
    if (ec) throw cannotWrite();
  } catch (...) {
    std::error_code ignored;
    fs::remove(part, ignored);
    throw;
  }
}

}  // namespace lumi::archive
