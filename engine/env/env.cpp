/*
 * Keeps the process-wide Env in an atomic pointer, falling back to Default() while it is null, and
 * gives every Env a WriteGather built from one WriteAt per piece.
 */
#include "engine/env/env.h"

#include <atomic>

namespace lumi::env {

namespace {
std::atomic<Env*> g_current{nullptr};
}  // namespace

bool Env::WriteGather(int fd, uint64_t off, const Piece* pieces, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    // Stops at the first failed piece; the pieces before it stay written.
    if (!WriteAt(fd, off, pieces[i].data, pieces[i].size)) return false;
    off += pieces[i].size;
  }
  return true;
}

Env& Current() {
  Env* e = g_current.load(std::memory_order_relaxed);
  return e ? *e : Default();
}

Env* SetCurrent(Env* env) {
  Env* was = g_current.exchange(env);
  return was ? was : &Default();
}

}  // namespace lumi::env
