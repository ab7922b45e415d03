#pragma once

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <map>
#include <string>

#include "engine/env/env.h"

namespace lumi::testing {

// The system's Env with one chosen operation made to fail: the n-th write,
// sync, truncation, removal or file creation from now on fails as a full disk
// or a failing device would, or a write is cut short (half its bytes reach the
// file, then the disk is full). Everything else, and everything after the
// fault, goes to the system's Env unchanged.
class FaultEnv : public env::Env {
 public:
  enum class Op { kWrite, kSync, kTruncate, kRemove, kCreate };
  static constexpr Op kOps[] = {Op::kWrite, Op::kSync, Op::kTruncate, Op::kRemove, Op::kCreate};
  enum class How { kFail, kShort };

  FaultEnv() : base_(env::Default()) {}

  // The `nth` (from 1) operation of kind `op` counted from now fails with
  // `error`; 0 fails none (the operations are only counted).
  void Arm(Op op, int nth, How how = How::kFail, int error = ENOSPC) {
    counts_.clear();
    op_ = op, nth_ = nth, how_ = how, error_ = error;
    fired_ = false;
  }
  int Count(Op op) const {
    auto it = counts_.find(op);
    return it == counts_.end() ? 0 : it->second;
  }
  bool fired() const { return fired_; }
  // The file the fault struck.
  const std::string& struck() const { return struck_; }

  int Open(const std::string& path, env::OpenMode mode) override {
    if (mode != env::OpenMode::kRead && mode != env::OpenMode::kReadWrite &&
        Strike(Op::kCreate, path))
      return -1;
    int fd = base_.Open(path, mode);
    if (fd >= 0) paths_[fd] = path;
    return fd;
  }
  void Close(int fd) override {
    paths_.erase(fd);
    base_.Close(fd);
  }
  int64_t ReadAt(int fd, uint64_t off, void* buf, size_t n) override {
    return base_.ReadAt(fd, off, buf, n);
  }
  bool WriteAt(int fd, uint64_t off, const void* data, size_t n) override {
    Piece p{data, n};
    return WriteGather(fd, off, &p, 1);
  }
  bool WriteGather(int fd, uint64_t off, const Piece* pieces, size_t count) override {
    if (!Strike(Op::kWrite, PathOf(fd))) return base_.WriteGather(fd, off, pieces, count);
    if (how_ == How::kShort) {
      // The first half of the bytes goes out.
      size_t total = 0;
      for (size_t i = 0; i < count; ++i) total += pieces[i].size;
      for (size_t i = 0, half = total / 2; i < count && half > 0; ++i) {
        size_t n = std::min(half, pieces[i].size);
        base_.WriteAt(fd, off, pieces[i].data, n);
        off += n, half -= n;
      }
    }
    errno = error_;
    return false;
  }
  bool Truncate(int fd, uint64_t size) override {
    return !Strike(Op::kTruncate, PathOf(fd)) && base_.Truncate(fd, size);
  }
  bool Sync(int fd) override { return !Strike(Op::kSync, PathOf(fd)) && base_.Sync(fd); }
  void StartSync(int fd) override { base_.StartSync(fd); }
  bool Lock(int fd, env::LockMode mode) override { return base_.Lock(fd, mode); }
  bool Stat(int fd, env::FileInfo* info) override { return base_.Stat(fd, info); }
  bool StatPath(const std::string& path, env::FileInfo* info) override {
    return base_.StatPath(path, info);
  }
  bool Remove(const std::string& path) override {
    return !Strike(Op::kRemove, path) && base_.Remove(path);
  }
  bool SyncFolder(const std::string& folder) override {
    return !Strike(Op::kSync, folder) && base_.SyncFolder(folder);
  }
  bool ListFolder(const std::string& folder, std::vector<std::string>* names) override {
    return base_.ListFolder(folder, names);
  }
  bool CaseBlindNames() override { return base_.CaseBlindNames(); }
  uint64_t ProcessId() override { return base_.ProcessId(); }
  std::tm LocalTime(std::time_t when) override { return base_.LocalTime(when); }
  char* Reserve(size_t bytes, size_t huge_from) override {
    return base_.Reserve(bytes, huge_from);
  }
  void Release(char* p, size_t bytes) override { base_.Release(p, bytes); }
  void Discard(char* p, size_t bytes) override { base_.Discard(p, bytes); }

 private:
  // Counts an operation; true (errno set) when it is the one to fail.
  bool Strike(Op op, const std::string& path) {
    if (++counts_[op] != nth_ || op != op_ || fired_) return false;
    fired_ = true;
    struck_ = path;
    errno = error_;
    return true;
  }
  std::string PathOf(int fd) const {
    auto it = paths_.find(fd);
    return it == paths_.end() ? std::string() : it->second;
  }

  env::Env& base_;
  std::map<Op, int> counts_;
  std::map<int, std::string> paths_;
  Op op_ = Op::kWrite;
  int nth_ = 0;
  How how_ = How::kFail;
  int error_ = ENOSPC;
  bool fired_ = false;
  std::string struck_;
};

}  // namespace lumi::testing
