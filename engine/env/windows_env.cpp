// The Env of Windows: Win32 calls on handles, with the handles' errors mapped
// onto the POSIX codes the engine reads.
#ifdef _WIN32

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <new>

#include "engine/env/env.h"

namespace lumi::env {

namespace {

// Locks are taken on one byte far past the end of any table: Windows locks
// are mandatory, and a lock on the data itself would stop this program's own
// reads and writes through other handles. Everyone who locks the file locks
// this byte, so they see each other as flock's callers do.
constexpr DWORD kLockOffsetHigh = 0x40000000;  // 2^62

// A chunk of one ReadFile or WriteFile (their counts are 32-bit).
constexpr size_t kChunk = size_t{1} << 30;

void SetErrno(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
    case ERROR_INVALID_DRIVE:
      errno = ENOENT;
      break;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      errno = EEXIST;
      break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      errno = EACCES;
      break;
    case ERROR_WRITE_PROTECT:
      errno = EROFS;
      break;
    case ERROR_LOCK_VIOLATION:
      errno = EWOULDBLOCK;
      break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      errno = ENOSPC;
      break;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      errno = ENOMEM;
      break;
    case ERROR_INVALID_HANDLE:
      errno = EBADF;
      break;
    case ERROR_DIRECTORY:
      errno = ENOTDIR;
      break;
    default:
      errno = EIO;
  }
}

bool Fail() {
  SetErrno(GetLastError());
  return false;
}

std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), w.data(), n);
  return w;
}

std::string Narrow(const wchar_t* w) {
  int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return {};
  std::string s(static_cast<size_t>(n - 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w, -1, s.data(), n, nullptr, nullptr);
  return s;
}

OVERLAPPED At(uint64_t off) {
  OVERLAPPED o{};
  o.Offset = static_cast<DWORD>(off);
  o.OffsetHigh = static_cast<DWORD>(off >> 32);
  return o;
}

void Fill(const BY_HANDLE_FILE_INFORMATION& bh, FileInfo* info) {
  info->regular = (bh.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  info->size = (static_cast<uint64_t>(bh.nFileSizeHigh) << 32) | bh.nFileSizeLow;
  info->device = bh.dwVolumeSerialNumber;
  info->id = (static_cast<uint64_t>(bh.nFileIndexHigh) << 32) | bh.nFileIndexLow;
}

class WindowsEnv final : public Env {
 public:
  int Open(const std::string& path, OpenMode mode) override {
    DWORD access = GENERIC_READ, how = OPEN_EXISTING;
    switch (mode) {
      case OpenMode::kRead: break;
      case OpenMode::kReadWrite: access |= GENERIC_WRITE; break;
      case OpenMode::kCreate: access |= GENERIC_WRITE, how = OPEN_ALWAYS; break;
      case OpenMode::kCreateNew: access |= GENERIC_WRITE, how = CREATE_NEW; break;
      case OpenMode::kCreateEmpty: access |= GENERIC_WRITE, how = CREATE_ALWAYS; break;
    }
    // Others may read, write and delete the file while it is open here, as
    // on POSIX systems: the locks, not the sharing mode, keep programs apart.
    HANDLE h = CreateFileW(Wide(path).c_str(), access,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, how,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      Fail();
      return -1;
    }
    std::lock_guard<std::mutex> hold(mutex_);
    auto free = std::find_if(files_.begin(), files_.end(),
                             [](const Entry& e) { return e.handle == INVALID_HANDLE_VALUE; });
    if (free == files_.end()) free = files_.insert(files_.end(), Entry{});
    free->handle = h;
    free->lock = LockMode::kNone;
    return static_cast<int>(free - files_.begin());
  }

  void Close(int fd) override {
    HANDLE h;
    {
      std::lock_guard<std::mutex> hold(mutex_);
      if (fd < 0 || static_cast<size_t>(fd) >= files_.size()) return;
      h = files_[static_cast<size_t>(fd)].handle;
      files_[static_cast<size_t>(fd)] = Entry{};
    }
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);  // its locks go with it
  }

  int64_t ReadAt(int fd, uint64_t off, void* buf, size_t n) override {
    HANDLE h = Handle(fd);
    if (h == INVALID_HANDLE_VALUE) return -1;
    char* out = static_cast<char*>(buf);
    size_t got = 0;
    while (got < n) {
      OVERLAPPED o = At(off + got);
      DWORD r = 0;
      if (!ReadFile(h, out + got, static_cast<DWORD>(std::min(n - got, kChunk)), &r, &o)) {
        if (GetLastError() == ERROR_HANDLE_EOF) break;
        Fail();
        return -1;
      }
      if (r == 0) break;
      got += r;
    }
    return static_cast<int64_t>(got);
  }

  bool WriteAt(int fd, uint64_t off, const void* data, size_t n) override {
    HANDLE h = Handle(fd);
    if (h == INVALID_HANDLE_VALUE) return false;
    const char* p = static_cast<const char*>(data);
    size_t done = 0;
    while (done < n) {
      OVERLAPPED o = At(off + done);
      DWORD w = 0;
      if (!WriteFile(h, p + done, static_cast<DWORD>(std::min(n - done, kChunk)), &w, &o))
        return Fail();
      if (w == 0) {
        errno = ENOSPC;
        return false;
      }
      done += w;
    }
    return true;
  }

  bool Truncate(int fd, uint64_t size) override {
    HANDLE h = Handle(fd);
    if (h == INVALID_HANDLE_VALUE) return false;
    FILE_END_OF_FILE_INFO eof{};
    eof.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
    if (!SetFileInformationByHandle(h, FileEndOfFileInfo, &eof, sizeof eof)) return Fail();
    return true;
  }

  bool Sync(int fd) override {
    HANDLE h = Handle(fd);
    if (h == INVALID_HANDLE_VALUE) return false;
    return FlushFileBuffers(h) ? true : Fail();
  }

  bool Lock(int fd, LockMode mode) override {
    HANDLE h = Handle(fd);
    if (h == INVALID_HANDLE_VALUE) return false;
    LockMode held;
    {
      std::lock_guard<std::mutex> hold(mutex_);
      held = files_[static_cast<size_t>(fd)].lock;
    }
    if (held == mode) return true;
    // A handle that holds a lock conflicts with itself: the old one goes
    // first, as flock converts a lock.
    if (held != LockMode::kNone) Unlock(h);
    bool ok = mode == LockMode::kNone || Take(h, mode);
    DWORD error = ok ? 0 : GetLastError();
    if (!ok && held != LockMode::kNone && !Take(h, held)) held = LockMode::kNone;
    SetLock(fd, ok ? mode : held);
    if (!ok) {
      SetErrno(error == ERROR_IO_PENDING ? ERROR_LOCK_VIOLATION : error);
      return false;
    }
    return true;
  }

  bool Stat(int fd, FileInfo* info) override {
    HANDLE h = Handle(fd);
    if (h == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION bh;
    if (!GetFileInformationByHandle(h, &bh)) return Fail();
    Fill(bh, info);
    return true;
  }

  bool StatPath(const std::string& path, FileInfo* info) override {
    // Opened for no access at all (folders too), which no sharing mode
    // of another program refuses.
    HANDLE h = CreateFileW(Wide(path).c_str(), 0,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return Fail();
    BY_HANDLE_FILE_INFORMATION bh;
    bool ok = GetFileInformationByHandle(h, &bh) != 0;
    if (!ok) Fail();
    CloseHandle(h);
    if (ok) Fill(bh, info);
    return ok;
  }

  bool Remove(const std::string& path) override {
    return DeleteFileW(Wide(path).c_str()) ? true : Fail();
  }

  // NTFS writes a folder's entries through its own log; a folder cannot be
  // opened for flushing without rights a user does not have.
  bool SyncFolder(const std::string&) override { return true; }

  bool ListFolder(const std::string& folder, std::vector<std::string>* names) override {
    std::wstring pattern = Wide(folder.empty() ? std::string(".") : folder);
    if (pattern.back() != L'/' && pattern.back() != L'\\') pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileW(pattern.c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return Fail();
    do {
      std::string n = Narrow(found.cFileName);
      if (n != "." && n != "..") names->push_back(n);
    } while (FindNextFileW(h, &found));
    FindClose(h);
    return true;
  }

  bool CaseBlindNames() override { return true; }

  uint64_t ProcessId() override { return GetCurrentProcessId(); }

  std::tm LocalTime(std::time_t when) override {
    std::tm tm{};
    localtime_s(&tm, &when);
    return tm;
  }

  // Committed at once: the system gives the pages when first touched, and
  // they read as zeros. Large pages need a privilege a user rarely has, so
  // `huge_from` is not used.
  char* Reserve(size_t bytes, size_t) override {
    void* p = VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!p) throw std::bad_alloc();
    return static_cast<char*>(p);
  }

  void Release(char* p, size_t) override { VirtualFree(p, 0, MEM_RELEASE); }

  void Discard(char* p, size_t bytes) override {
    // Decommitted and committed again: the pages come back as zeros.
    VirtualFree(p, bytes, MEM_DECOMMIT);
    if (!VirtualAlloc(p, bytes, MEM_COMMIT, PAGE_READWRITE)) throw std::bad_alloc();
  }

 private:
  struct Entry {
    HANDLE handle = INVALID_HANDLE_VALUE;
    LockMode lock = LockMode::kNone;
  };

  HANDLE Handle(int fd) {
    std::lock_guard<std::mutex> hold(mutex_);
    if (fd < 0 || static_cast<size_t>(fd) >= files_.size() ||
        files_[static_cast<size_t>(fd)].handle == INVALID_HANDLE_VALUE) {
      errno = EBADF;
      return INVALID_HANDLE_VALUE;
    }
    return files_[static_cast<size_t>(fd)].handle;
  }

  void SetLock(int fd, LockMode mode) {
    std::lock_guard<std::mutex> hold(mutex_);
    files_[static_cast<size_t>(fd)].lock = mode;
  }

  static bool Take(HANDLE h, LockMode mode) {
    OVERLAPPED o{};
    o.OffsetHigh = kLockOffsetHigh;
    DWORD flags = LOCKFILE_FAIL_IMMEDIATELY;
    if (mode == LockMode::kExclusive) flags |= LOCKFILE_EXCLUSIVE_LOCK;
    return LockFileEx(h, flags, 0, 1, 0, &o) != 0;
  }

  static void Unlock(HANDLE h) {
    OVERLAPPED o{};
    o.OffsetHigh = kLockOffsetHigh;
    UnlockFileEx(h, 0, 1, 0, &o);
  }

  std::mutex mutex_;
  std::vector<Entry> files_;  // by descriptor
};

}  // namespace

Env& Default() {
  static WindowsEnv env;
  return env;
}

}  // namespace lumi::env

#endif  // _WIN32
