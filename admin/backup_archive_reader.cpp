// Reading a backup archive back: verifying it whole, and writing its members.
#include <zlib.h>

#include <fstream>
#include <memory>
#include <optional>
#include <system_error>
#include <unordered_map>

#include "admin/archive_io.h"
#include "admin/archive_names.h"
#include "admin/backup_archive.h"

namespace lumi::archive {
namespace fs = std::filesystem;
namespace {

// The archive, read in chunks; knows the offset of the next unread byte.
class Input {
 public:
  // The buffer holds kChunk bytes; pos_ and end_ index into it.
  explicit Input(const fs::path& path) : in_(path, std::ios::binary), buffer_(kChunk) {}
  bool IsOpen() const { return static_cast<bool>(in_); }

  // base_ counts the bytes of all earlier chunks, so offsets continue across refills.
  std::uint64_t Offset() const { return base_ + pos_; }
  const unsigned char* Data() const { return buffer_.data() + pos_; }
  std::size_t Available() const { return end_ - pos_; }
  void Consume(std::size_t n) { pos_ += n; }

  // Reads the next chunk once the buffer is used up; false at the end of the file.
  bool Fill() {
    // A new chunk is read only when every buffered byte has been consumed.
    if (pos_ < end_) return true;
    base_ += end_;
    pos_ = end_ = 0;
    // A short read sets the stream's fail state, so after the last partial chunk no further read
    // is tried.
    if (!in_) return false;
    in_.read(reinterpret_cast<char*>(buffer_.data()), static_cast<std::streamsize>(kChunk));
    end_ = static_cast<std::size_t>(in_.gcount());
    return end_ > 0;
  }

  // Copies across chunk boundaries. It returns false when the file ends before n bytes, possibly
  // after copying part of them.
  bool Read(void* out, std::size_t n) {
    auto* dst = static_cast<unsigned char*>(out);
    while (n > 0) {
      if (!Fill()) return false;
      const std::size_t take = std::min(n, Available());
      std::copy_n(Data(), take, dst);
      Consume(take);
      dst += take;
      n -= take;
    }
    return true;
  }

  std::optional<std::int32_t> ReadInt32() {
    unsigned char raw[4];
    if (!Read(raw, sizeof raw)) return std::nullopt;
    return GetInt32(raw);
  }

  // Consumes nothing; it is true only when no unread byte remains.
  bool AtEnd() { return !Fill(); }

 private:
  std::ifstream in_;
  std::vector<unsigned char> buffer_;
  std::uint64_t base_ = 0;  // offset of buffer_[0]
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
};

// Receives each member's bytes as they are inflated.
class Sink {
 public:
  virtual ~Sink() = default;
  // ReadMember calls Begin, then Write any number of times, then End, for each member; a null sink
  // means verify only.
  virtual void Begin(const Member&, const fs::path& place) = 0;
  virtual void Write(const unsigned char* data, std::size_t size) = 0;
  virtual void End() = 0;
};

class Inflater {
 public:
  Inflater() {
    // A fresh Inflater per member keeps each zlib stream independent, and the destructor frees
    // zlib's state even when an error is thrown.
    if (inflateInit(&zs_) != Z_OK) throw ArchiveError("Nu pot porni decompresia.");
  }
  ~Inflater() { inflateEnd(&zs_); }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;
  z_stream& Stream() { return zs_; }

 private:
  z_stream zs_{};
};

class Reader {
 public:
  Reader(const fs::path& archive, Sink* sink) : archive_(archive), input_(archive), sink_(sink) {}

  std::vector<Member> Run(const fs::path& root, const Progress& progress) {
    // Every fault below throws ArchiveError through Damaged, so a caller sees either the whole
    // list or an exception.
    if (!input_.IsOpen()) throw ArchiveError("Nu pot citi arhiva " + PathText(archive_) + ".");
    const auto count = input_.ReadInt32();
    if (!count) Damaged("nu are nici macar numarul de fisiere");
    // A count of zero is valid, and the file must then end right after it.
    if (*count < 0) Damaged("numarul de fisiere (" + std::to_string(*count) + ") nu este valid");
    std::vector<Member> members;
    for (int k = 1; k <= *count; ++k) {
      // Progress is reported from 1 before each member is read.
      if (progress) progress(k, *count);
      members.push_back(ReadMember(k, root));
    }
    // Bytes after the last member make the whole archive invalid.
    if (!input_.AtEnd()) Damaged("dupa ultimul fisier urmeaza date necunoscute");
    return members;
  }

 private:
  [[noreturn]] void Damaged(const std::string& why) const {
    throw ArchiveError("Arhiva " + PathText(archive_) + " este deteriorata: " + why + ".");
  }
  [[noreturn]] void Truncated(int k) const {
    Damaged("se termina inaintea sfarsitului fisierului " + std::to_string(k));
  }

  Member ReadMember(int k, const fs::path& root) {
    Member m;
    // The offset is taken before L, so it marks the start of the member's record.
    m.offset = input_.Offset();
    const auto length = input_.ReadInt32();
    if (!length) Truncated(k);
    // The bound is checked before resize, so a corrupt length cannot request a huge allocation.
    if (*length <= 0 || *length > kMaxNameLength) {
      Damaged("fisierul " + std::to_string(k) + " are un nume de " + std::to_string(*length) +
              " octeti");
    }
    m.storedName.resize(static_cast<std::size_t>(*length));
    if (!input_.Read(m.storedName.data(), m.storedName.size())) Truncated(k);
    const std::string label = std::to_string(k) + " (" + PrintableName(m.storedName) + ")";
    // The name is checked before the duplicate map, so seen_ only holds names that could be
    // placed.
    const auto place = PlaceOf(m.storedName, root);
    if (!place) Damaged("fisierul " + label + " are un nume nepermis");
    // Checked before anything is written: a second member of one name would
    // replace the first.
    const auto [first, added] = seen_.emplace(ComparableName(m.storedName), label);
    if (!added) Damaged("fisierul " + label + " are acelasi nume ca fisierul " + first->second);
    const auto size = input_.ReadInt32();
    if (!size) Truncated(k);
    // A non-negative 32-bit size always fits the uint32_t field.
    if (*size < 0) Damaged("fisierul " + label + " are marimea " + std::to_string(*size));
    m.size = static_cast<std::uint32_t>(*size);

    const std::uint64_t start = input_.Offset();
    if (sink_) sink_->Begin(m, *place);
    Inflate(m.size, k, label);
    if (sink_) sink_->End();
    // Inflate consumes input only up to the stream's end, so this is the stream's own length and
    // the next member's L follows at once.
    m.streamLength = input_.Offset() - start;
    return m;
  }

  // Inflates one zlib stream; it must end, with a good checksum, after exactly size bytes.
  void Inflate(std::uint32_t size, int k, const std::string& label) {
    Inflater inflater;
    z_stream& zs = inflater.Stream();
    std::uint64_t produced = 0;
    for (;;) {
      // Running out of file before Z_STREAM_END means the member was cut short.
      if (!input_.Fill()) Truncated(k);
      zs.next_in = const_cast<Bytef*>(input_.Data());
      zs.avail_in = static_cast<uInt>(input_.Available());
      zs.next_out = out_.data();
      zs.avail_out = static_cast<uInt>(out_.size());
      const int rc = inflate(&zs, Z_NO_FLUSH);
      // Only the bytes inflate took are consumed; what follows the stream's end stays buffered for
      // the next member.
      input_.Consume(input_.Available() - zs.avail_in);
      const std::size_t got = out_.size() - zs.avail_out;
      produced += got;
      // The check runs before Write, so output beyond S never reaches the sink. For example, with
      // S = 100 and 120 bytes produced, nothing of that call is written.
      if (produced > size)
        Damaged("fisierul " + label + " are mai mult de " + std::to_string(size) + " octeti");
      if (sink_ && got > 0) sink_->Write(out_.data(), got);
      if (rc == Z_STREAM_END) break;
      // Z_BUF_ERROR only means no progress with the current buffers, so the loop refills and tries
      // again; any other code is corruption.
      if (rc != Z_OK && rc != Z_BUF_ERROR) Damaged("datele fisierului " + label + " sunt stricate");
    }
    // A stream that ends early, for example 90 bytes when S is 100, is also refused.
    if (produced != size) {
      Damaged("fisierul " + label + " are " + std::to_string(produced) + " octeti in loc de " +
              std::to_string(size));
    }
  }

  fs::path archive_;
  Input input_;
  Sink* sink_;
  std::unordered_map<std::string, std::string> seen_;  // comparable name -> its member's label
  std::vector<unsigned char> out_ = std::vector<unsigned char>(kChunk);
};

// Writes each member into a staging folder and moves it into place once it is
// complete; members never live in sub-folders, so staged names cannot collide.
class FileSink : public Sink {
 public:
  // The staging folder lies inside root; the destructor removes it with anything left in it, after
  // success or after a throw.
  explicit FileSink(const fs::path& root) : staging_(root / ".lumi-restore") {}
  ~FileSink() override {
    out_.close();
    std::error_code ignored;
    fs::remove_all(staging_, ignored);
  }

  void Begin(const Member&, const fs::path& place) override {
    place_ = place;
    std::error_code ec;
    fs::create_directories(staging_, ec);
    // Errors from creating folders are ignored here; they surface as the open below failing.
    fs::create_directories(place.parent_path(), ec);
    temp_ = staging_ / place.filename();
    // trunc overwrites a staged file left from a member of the same file name in the other folder.
    out_.open(temp_, std::ios::binary | std::ios::trunc);
    if (!out_) CannotWrite();
  }
  void Write(const unsigned char* data, std::size_t size) override {
    out_.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out_) CannotWrite();
  }
  void End() override {
    out_.close();
    // Closing flushes the last bytes, so a full disk can first show up here.
    if (!out_) CannotWrite();
    std::error_code ec;
    // The rename happens only after the whole stream has been written and closed; a failure leaves
    // the earlier file at place as it was.
    fs::rename(temp_, place_, ec);
    if (ec) CannotWrite();
  }

 private:
  [[noreturn]] void CannotWrite() const {
    throw ArchiveError("Nu pot scrie fisierul " + PathText(place_) +
                       " (discul este plin sau nu poate fi scris).");
  }

  fs::path staging_;
  fs::path place_;
  fs::path temp_;
  std::ofstream out_;
};

}  // namespace

// With a null sink, nothing is opened for writing and the root only serves to build the paths
// PlaceOf checks.
std::vector<Member> VerifyArchive(const fs::path& archive) {
  // Names are checked against a root that is never written to.
  return Reader(archive, nullptr).Run(fs::path("root"), {});
}

void ExtractArchive(const fs::path& archive, const fs::path& root, const Progress& progress) {
  // The sink is declared before the Reader, so when Run throws, unwinding still reaches ~FileSink,
  // which removes the staging folder.
  FileSink sink(root);
  Reader(archive, &sink).Run(root, progress);
}

}  // namespace lumi::archive
