// The Env of POSIX systems (Linux first: sync_file_range and transparent
// huge pages are used where they exist).
#ifndef _WIN32

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "engine/env/env.h"

namespace lumi::env {

namespace {

// Two MiB (2 << 20 = 2,097,152 bytes): the alignment Reserve gives, and the extra it maps so that
// an aligned start can be cut out of the mapping.
constexpr size_t kHugePage = size_t{2} << 20;

// Maps an OpenMode onto open(2) flags; Open adds O_CLOEXEC so that descriptors are not inherited
// by programs this process starts.
int Flags(OpenMode mode) {
  switch (mode) {
    case OpenMode::kRead: return O_RDONLY;
    case OpenMode::kReadWrite: return O_RDWR;
    case OpenMode::kCreate: return O_RDWR | O_CREAT;
    case OpenMode::kCreateNew: return O_RDWR | O_CREAT | O_EXCL;
    case OpenMode::kCreateEmpty: return O_RDWR | O_CREAT | O_TRUNC;
  }
  // Reached only for a value outside the enum; such a value opens read-only.
  return O_RDONLY;
}

void Fill(const struct stat& st, FileInfo* info) {
  info->regular = S_ISREG(st.st_mode);
  info->size = static_cast<uint64_t>(st.st_size);
  info->device = static_cast<uint64_t>(st.st_dev);
  info->id = static_cast<uint64_t>(st.st_ino);
}

class PosixEnv final : public Env {
 public:
  int Open(const std::string& path, OpenMode mode) override {
    int fd;
    // Retried while a signal interrupts the call; 0644 matters only when O_CREAT makes the file,
    // and the process umask still narrows it.
    do fd = ::open(path.c_str(), Flags(mode) | O_CLOEXEC, 0644);
    while (fd < 0 && errno == EINTR);
    return fd;
  }

  void Close(int fd) override { ::close(fd); }

  // Loops because pread may return fewer bytes than asked; a return of 0 is the end of the file,
  // so the count comes back short there.
  int64_t ReadAt(int fd, uint64_t off, void* buf, size_t n) override {
    char* out = static_cast<char*>(buf);
    size_t got = 0;
    while (got < n) {
      ssize_t r = ::pread(fd, out + got, n - got, static_cast<off_t>(off + got));
      if (r < 0) {
        if (errno == EINTR) continue;
        return -1;
      }
      if (r == 0) break;
      got += static_cast<size_t>(r);
    }
    return static_cast<int64_t>(got);
  }

  // Loops over short writes, each one continuing at off + done; a failure after some progress
  // returns false with those bytes already in the file.
  bool WriteAt(int fd, uint64_t off, const void* data, size_t n) override {
    const char* p = static_cast<const char*>(data);
    size_t done = 0;
    while (done < n) {
      ssize_t w = ::pwrite(fd, p + done, n - done, static_cast<off_t>(off + done));
      if (w < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      done += static_cast<size_t>(w);
    }
    return true;
  }

  // Replaces the per-piece loop with pwritev, so a batch of pieces goes out in as few calls as the
  // kernel allows.
  bool WriteGather(int fd, uint64_t off, const Piece* pieces, size_t count) override {
    // A mutable copy of the pieces: short writes advance iov_base and shrink iov_len in place.
    std::vector<iovec> run(count);
    for (size_t i = 0; i < count; ++i)
      run[i] = {const_cast<void*>(pieces[i].data), pieces[i].size};
    size_t first = 0;
    while (first < run.size()) {
      // pwritev takes at most IOV_MAX entries; with 2500 pieces and an IOV_MAX of 1024, the first
      // call offers 1024 of them.
      size_t n = std::min<size_t>(run.size() - first, IOV_MAX);
      ssize_t w = ::pwritev(fd, &run[first], static_cast<int>(n), static_cast<off_t>(off));
      if (w < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      off += static_cast<uint64_t>(w);
      // Steps past what was written, part of an entry included.
      for (size_t done = static_cast<size_t>(w); done > 0 && first < run.size();) {
        // Entries of 10 and 20 bytes with w = 15: the first is used up and skipped, and the second
        // starts 5 bytes in with 15 left.
        size_t take = std::min(done, run[first].iov_len);
        run[first].iov_base = static_cast<char*>(run[first].iov_base) + take;
        run[first].iov_len -= take;
        done -= take;
        if (run[first].iov_len == 0) ++first;
      }
      while (first < run.size() && run[first].iov_len == 0) ++first;
    }
    return true;
  }

  bool Truncate(int fd, uint64_t size) override {
    int r;
    do r = ::ftruncate(fd, static_cast<off_t>(size));
    while (r != 0 && errno == EINTR);
    return r == 0;
  }

  // fdatasync flushes the data and the metadata needed to read it back, such as the size, but not
  // the times, which is what Sync promises.
  bool Sync(int fd) override { return ::fdatasync(fd) == 0; }

  // Offset 0 with length 0 covers the whole file; without the flag this does nothing, which a hint
  // allows.
  void StartSync(int fd) override {
#ifdef SYNC_FILE_RANGE_WRITE
    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#else
    (void)fd;
#endif
  }

  bool Lock(int fd, LockMode mode) override {
    // flock replaces the lock this descriptor held, so going from shared to exclusive needs no
    // unlock first.
    int how = mode == LockMode::kNone ? LOCK_UN : mode == LockMode::kShared ? LOCK_SH : LOCK_EX;
    int r;
    // LOCK_NB makes a conflicting lock fail at once with EWOULDBLOCK instead of waiting.
    do r = ::flock(fd, how | LOCK_NB);
    while (r != 0 && errno == EINTR);
    return r == 0;
  }

  bool Stat(int fd, FileInfo* info) override {
    struct stat st;
    if (::fstat(fd, &st) != 0) return false;
    Fill(st, info);
    return true;
  }

  bool StatPath(const std::string& path, FileInfo* info) override {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return false;
    Fill(st, info);
    return true;
  }

  bool Remove(const std::string& path) override { return ::unlink(path.c_str()) == 0; }

  // The entries of a folder become durable through fsync on a descriptor for the folder itself,
  // opened only for this and closed before returning.
  bool SyncFolder(const std::string& folder) override {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
  }

  bool ListFolder(const std::string& folder, std::vector<std::string>* names) override {
    DIR* d = ::opendir(folder.c_str());
    if (!d) return false;
    // readdir returns null at the end of the listing; the names arrive in no set order and are
    // appended after whatever the vector held.
    while (dirent* e = ::readdir(d)) {
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
        names->push_back(e->d_name);
    }
    ::closedir(d);
    return true;
  }

  uint64_t ProcessId() override { return static_cast<uint64_t>(::getpid()); }

  // localtime_r fills the caller's tm, so concurrent calls do not share the static buffer that
  // localtime uses.
  std::tm LocalTime(std::time_t when) override {
    std::tm tm{};
    ::localtime_r(&when, &tm);
    return tm;
  }

  char* Reserve(size_t bytes, size_t huge_from) override {
    // Maps one huge page more than asked, so that a 2 MiB-aligned start followed by `bytes` fits;
    // MAP_NORESERVE lets the range be larger than what could be committed now.
    char* start = static_cast<char*>(::mmap(nullptr, bytes + kHugePage, PROT_READ | PROT_WRITE,
                                            MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0));
    if (start == MAP_FAILED) throw std::bad_alloc();
    // Rounds start up to a multiple of kHugePage: a start of 0x7f0000100000 becomes
    // 0x7f0000200000.
    char* aligned = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(start) + kHugePage - 1) /
                                            kHugePage * kHugePage);
    // Unmaps the head before the aligned start, 0x100000 bytes in the example.
    if (aligned > start) ::munmap(start, static_cast<size_t>(aligned - start));
    // The tail is kHugePage minus the head: 2 MiB minus 1 MiB gives 1 MiB in the example, and 2
    // MiB when start was already aligned.
    size_t tail = static_cast<size_t>(start + bytes + kHugePage - (aligned + bytes));
    if (tail) ::munmap(aligned + bytes, tail);
#ifdef MADV_HUGEPAGE
    // Only the part from huge_from on is advised for transparent huge pages; when huge_from >=
    // bytes, none of it is.
    if (bytes > huge_from) ::madvise(aligned + huge_from, bytes - huge_from, MADV_HUGEPAGE);
#else
    (void)huge_from;
#endif
    return aligned;
  }

  // Takes the range exactly as Reserve returned it, after its trimming.
  void Release(char* p, size_t bytes) override { ::munmap(p, bytes); }

  // MADV_DONTNEED on private anonymous memory drops the pages, so the next read finds zeros.
  void Discard(char* p, size_t bytes) override { ::madvise(p, bytes, MADV_DONTNEED); }
};

}  // namespace

// A function-local static, built once on the first call even when threads reach it together, and
// kept until the process ends.
Env& Default() {
  static PosixEnv env;
  return env;
}

}  // namespace lumi::env

#endif  // _WIN32
