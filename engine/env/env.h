#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace lumi::env {

// How a file is opened.
enum class OpenMode {
  kRead,         // an existing file, for reading
  kReadWrite,    // an existing file, for reading and writing
  kCreate,       // read and write; made empty when missing
  kCreateNew,    // read and write; fails with EEXIST when the file exists
  kCreateEmpty,  // read and write; made empty whether it existed or not
};

// A lock on a whole file, as other programs (and other opens in this one)
// see it. Taking a lock replaces the one the descriptor held.
enum class LockMode { kNone, kShared, kExclusive };

// What the file system says of a file.
struct FileInfo {
  bool regular = false;  // a plain file (not a folder, a device ...)
  uint64_t size = 0;
  // Together they tell one file from another: the same two numbers for two
  // paths, or for a path now and a descriptor opened earlier, mean one file.
  uint64_t device = 0, id = 0;
};

// Every call the engine makes to the operating system, in one place: files,
// positioned reads and writes, syncs, locks, folders and the memory of big
// buffers. The engine asks Current() each time, so tests can put an Env of
// their own in place (one that makes a chosen write fail, for example).
//
// Files are named by a descriptor, a small number >= 0 that stays valid until
// Close. Failures return false (or -1) with errno set to the POSIX code of
// what went wrong; an implementation for another system maps its errors onto
// those codes, so that callers and messages stay the same everywhere.
// Interrupted calls are retried inside; a caller never sees EINTR.
//
// Paths are UTF-8, with '/' (or, on Windows, '\\') between names.
class Env {
 public:
  virtual ~Env() = default;

  // A descriptor, or -1.
  virtual int Open(const std::string& path, OpenMode mode) = 0;
  virtual void Close(int fd) = 0;
  // Reads up to `n` bytes at `off`: how many were read (fewer only at the end
  // of the file), or -1.
  virtual int64_t ReadAt(int fd, uint64_t off, void* buf, size_t n) = 0;
  // Writes all `n` bytes at `off`; false when any of them could not be
  // written (a part may have been).
  virtual bool WriteAt(int fd, uint64_t off, const void* data, size_t n) = 0;
  // Writes `count` pieces one after another from `off`, as WriteAt would
  // write them joined.
  struct Piece {
    const void* data;
    size_t size;
  };
  virtual bool WriteGather(int fd, uint64_t off, const Piece* pieces, size_t count);
  virtual bool Truncate(int fd, uint64_t size) = 0;
  // Makes the file's data durable (and its size; not necessarily its times).
  virtual bool Sync(int fd) = 0;
  // Starts writing the file's changed data back without waiting, so that the
  // Syncs of several files that follow overlap. Only a hint.
  virtual void StartSync(int fd) { (void)fd; }
  // false with EWOULDBLOCK when another holds a lock that conflicts; never
  // waits.
  virtual bool Lock(int fd, LockMode mode) = 0;
  virtual bool Stat(int fd, FileInfo* info) = 0;

  virtual bool StatPath(const std::string& path, FileInfo* info) = 0;
  virtual bool Remove(const std::string& path) = 0;
  // Makes the folder's entries durable (files made or deleted in it).
  virtual bool SyncFolder(const std::string& folder) = 0;
  // The names in `folder` (without "." and "..").
  virtual bool ListFolder(const std::string& folder, std::vector<std::string>* names) = 0;
  // True where the file system takes a name in any case for the same name
  // (Windows): paths that differ only in the case of letters are one file.
  virtual bool CaseBlindNames() { return false; }
  // A number that tells this process from the others running now.
  virtual uint64_t ProcessId() = 0;
  // `when` as the calendar of the local time zone.
  virtual std::tm LocalTime(std::time_t when) = 0;

  // Address space of `bytes` (a multiple of kHugePage), aligned to a huge
  // page where the system has them: memory comes when first written, and
  // reads as zeros until then. From `huge_from` bytes on, the range asks for
  // huge pages. Throws std::bad_alloc.
  virtual char* Reserve(size_t bytes, size_t huge_from) = 0;
  // Gives back a range Reserve gave, whole.
  virtual void Release(char* p, size_t bytes) = 0;
  // The memory of [p, p + bytes) (inside a reserved range) goes back to the
  // system; the range stays reserved and reads as zeros.
  virtual void Discard(char* p, size_t bytes) = 0;
};

// The Env of this system.
Env& Default();
// The Env the engine uses now: Default() unless a test set another.
Env& Current();
// Puts `env` (nullptr: Default()) in place; returns the one it replaces.
// Descriptors opened before stay in use, so an Env put in place while files
// are open must hand them on to the one that opened them (as a wrapper of
// Default() does).
Env* SetCurrent(Env* env);

}  // namespace lumi::env
