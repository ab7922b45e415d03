#include "cutting/item_search.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <unordered_set>

namespace lumi::cutting {
namespace {

enum Mode : int { kSlice, kOnTop, kRow, kStrip, kSheet };

}  // namespace

// One item put in, with what the layout needs to be built again from the list.
struct ItemSearch::Record {
  int mode = kStrip;
  int item = -1;
  int w = 0, h = 0;
  int skip = 0;        // waste slice before the item, past a defect
  bool top = false;    // at the top of its slice, the waste below
  int sheet = 0, x1 = 0, rowHeight = 0;
  int stripWidth = 0;  // the open strip's width after the item
  std::shared_ptr<const Record> before;
};

struct ItemSearch::Geometry {
    int sheet = 0;
    int x1 = 0, w1 = 0;        // the open strip: left edge, width so far (0: none)
    int y2 = 0, h2 = 0;        // the open row: bottom, height (0: none)
    int rowEnd = 0;            // the open row's right end
    int closedMax = -1;        // widest of the strip's closed rows, -1 when none
    int sliceW = 0, sliceH = 0;
    bool stackable = false;    // the last slice holds one item at its bottom, room above
    int rowGap = 0;            // least room above an item in the open row
    bool rowLocked = false;    // the open row holds an item at a slice's top, or two items in a slice
    std::int64_t placed = 0;
};

struct ItemSearch::State {
  Geometry g;
  std::vector<int> next;
  std::uint64_t nextKey = 0;  // a hash of next
  std::shared_ptr<const Record> last;
};

struct ItemSearch::Candidate {
  double guide = 0;
  int parent = 0;
  std::uint64_t key = 0;  // equal for the same layout reached in another order
  Geometry g;
  Record r;
};

ItemSearch::ItemSearch(const Problem& problem, std::vector<std::vector<int>> stacks)
    : problem_(problem), stacks_(std::move(stacks)), W_(problem.limits.UsableWidth()),
      H_(problem.limits.UsableHeight()) {
  stackOf_.assign(problem.items.size(), 0);
  std::mt19937_64 random(20181);
  for (size_t s = 0; s < stacks_.size(); ++s) {
    for (int item : stacks_[s]) stackOf_[item] = static_cast<int>(s);
    keys_.emplace_back();
    for (size_t k = 0; k <= stacks_[s].size(); ++k) keys_.back().push_back(random());
  }
  for (const Defect& d : problem.defects) {
    if (d.sheet < 0 || d.sheet >= problem.limits.maxSheets) continue;  // on no sheet the layout may use
    if (static_cast<size_t>(d.sheet) >= defects_.size()) defects_.resize(d.sheet + 1);
    Defect u = d;
    u.x -= problem.limits.trim;
    u.y -= problem.limits.trim;
    defects_[d.sheet].push_back(u);
  }
}

bool ItemSearch::Clear(int sheet, int x, int y, int w, int h) const {
  if (static_cast<size_t>(sheet) >= defects_.size()) return true;
  for (const Defect& d : defects_[sheet])
    if (x < d.x + d.width && d.x < x + w && y < d.y + d.height && d.y < y + h) return false;
  return true;
}

// A strip narrower than the least 1-cut distance is widened with waste.
int ItemSearch::EffectiveWidth(int w) const {
  const Limits& L = problem_.limits;
  return w >= L.min1Cut ? w : std::max(L.min1Cut, w + L.minWaste);
}

bool ItemSearch::StripFits(int x1, int width) const {
  const Limits& L = problem_.limits;
  const int eff = EffectiveWidth(width);
  if (eff > L.max1Cut || x1 + eff > W_) return false;
  const int rest = W_ - x1 - eff;
  return rest == 0 || rest >= L.minWaste;
}

// Where an item w x h can go in a slice of the given height starting at x:
// at the bottom, at the top, or after a slice of waste past the defects in
// its way (skip).
bool ItemSearch::PlaceFirst(int sheet, int x, int y, int w, int h, int height, int& skip, bool& top) const {
  const int mw = problem_.limits.minWaste;
  skip = 0;
  for (int attempt = 0; attempt < 3; ++attempt) {
    const int at = x + skip;
    top = false;
    if (Clear(sheet, at, y, w, h)) return true;
    top = true;
    if (h < height && height - h >= mw && Clear(sheet, at, y + height - h, w, h)) return true;
    int past = -1;
    for (const Defect& d : defects_[sheet])
      if (at < d.x + d.width && d.x < at + w && y < d.y + d.height && d.y < y + height)
        past = std::max(past, d.x + d.width);
    if (past < 0) return false;
    skip = std::max(past - x, skip + mw);
  }
  return false;
}

bool ItemSearch::Insert(const State& s, int item, bool turned, int mode, Candidate& c) const {
  const Limits& L = problem_.limits;
  const int mw = L.minWaste;
  const Item& it = problem_.items[item];
  const int w = turned ? it.height : it.width, h = turned ? it.width : it.height;
  Geometry g = s.g;
  Record& r = c.r;
  r = Record();
  r.mode = mode;
  r.item = item;
  r.w = w;
  r.h = h;

  // The open row grows to end (relative to the strip), widening the strip if
  // it must; every row's end keeps 0 or at least minWaste to the strip's edge.
  const auto widen = [&](int end) {
    if (end < g.w1 && g.w1 - end < mw) return false;
    const int width = std::max(g.w1, end);
    if (width > g.w1 && g.closedMax == g.w1 && width - g.w1 < mw) return false;
    if (!StripFits(g.x1, width)) return false;
    g.w1 = width;
    return true;
  };
  const auto rowHeight = [&](int ih) { return ih >= L.min2Cut ? ih : std::max(L.min2Cut, ih + mw); };
  const auto topFits = [&](int y, int height) {
    const int rest = H_ - y - height;
    return rest == 0 || rest >= mw;
  };

  switch (mode) {
    case kOnTop: {
      if (!g.stackable || w != g.sliceW || h != g.h2 - g.sliceH) return false;
      if (!Clear(g.sheet, g.rowEnd - g.sliceW, g.y2 + g.sliceH, w, h)) return false;
      g.stackable = false;
      g.rowLocked = true;
      break;
    }
    case kSlice: {
      if (g.h2 == 0) return false;
      if (h > g.h2) {
        // A taller item raises the open row, where every item already in it
        // keeps room enough above it, and none has to move.
        const int raise = h - g.h2;
        if (g.rowLocked || g.rowGap + raise < mw || g.y2 + h > H_ || !topFits(g.y2, h)) return false;
        g.rowGap += raise;
        g.h2 = h;
      }
      if (h != g.h2 && g.h2 - h < mw) return false;
      if (!PlaceFirst(g.sheet, g.rowEnd, g.y2, w, h, g.h2, r.skip, r.top)) return false;
      const int end = g.rowEnd + r.skip + w - g.x1;
      if (!widen(end)) return false;
      g.rowEnd = g.x1 + end;
      g.rowGap = std::min(g.rowGap, g.h2 - h);
      g.rowLocked = g.rowLocked || r.top;
      break;
    }
    case kRow: {
      const int y = g.y2 + g.h2, height = rowHeight(h);
      if (g.h2 == 0 || w > L.max1Cut || y + height > H_ || !topFits(y, height)) return false;
      g.closedMax = std::max(g.closedMax, g.rowEnd - g.x1);
      g.y2 = y;
      g.h2 = height;
      if (!PlaceFirst(g.sheet, g.x1, y, w, h, height, r.skip, r.top)) return false;
      if (!widen(r.skip + w)) return false;
      g.rowEnd = g.x1 + r.skip + w;
      g.rowGap = height - h;
      g.rowLocked = r.top;
      break;
    }
    case kStrip:
    case kSheet: {
      const int height = rowHeight(h);
      if (height > H_ || !topFits(0, height)) return false;
      if (mode == kSheet && (g.w1 == 0 || g.sheet + 1 >= L.maxSheets)) return false;
      Geometry n;
      n.sheet = mode == kSheet ? g.sheet + 1 : g.sheet;
      n.x1 = mode == kSheet ? 0 : g.x1 + (g.w1 > 0 ? EffectiveWidth(g.w1) : 0);
      n.h2 = height;
      n.placed = g.placed;
      g = n;
      if (!PlaceFirst(g.sheet, g.x1, 0, w, h, height, r.skip, r.top)) return false;
      if (!widen(r.skip + w)) return false;
      g.rowEnd = g.x1 + r.skip + w;
      g.rowGap = height - h;
      g.rowLocked = r.top;
      break;
    }
  }
  if (mode != kOnTop) {
    g.sliceW = w;
    g.sliceH = h;
    g.stackable = !r.top && h < g.h2;
  }
  g.placed += static_cast<std::int64_t>(w) * h;
  r.sheet = g.sheet;
  r.x1 = g.x1;
  r.rowHeight = g.h2;
  r.stripWidth = g.w1;
  c.g = g;
  const double passed = (static_cast<double>(g.sheet) * W_ + g.x1) * H_ + static_cast<double>(g.w1) * g.y2 +
                        static_cast<double>(g.rowEnd - g.x1) * g.h2;
  c.guide = (passed - static_cast<double>(g.placed)) / std::pow(static_cast<double>(g.placed), 1.0 + bonus_);
  return true;
}

void ItemSearch::Expand(const State& s, int parent, std::vector<Candidate>& heap, size_t width) {
  const auto worse = [](const Candidate& a, const Candidate& b) { return a.guide < b.guide; };
  Candidate c;
  c.parent = parent;
  for (size_t k = 0; k < stacks_.size(); ++k) {
    if (s.next[k] >= static_cast<int>(stacks_[k].size())) continue;
    const Item& item = problem_.items[stacks_[k][s.next[k]]];
    for (int turn = 0; turn < 2; ++turn) {
      if (turn == 1 && (!item.mayTurn || item.width == item.height)) break;
      for (int mode = kSlice; mode <= kSheet; ++mode) {
        if (!Insert(s, item.id, turn == 1, mode, c)) continue;
        c.key = Key(c.g, s.nextKey ^ keys_[k][s.next[k]] ^ keys_[k][s.next[k] + 1]);
        if (heap.size() < width) {
          heap.push_back(c);
          std::push_heap(heap.begin(), heap.end(), worse);
          continue;
        }
        truncated_ = true;
        if (c.guide < heap.front().guide) {
          std::pop_heap(heap.begin(), heap.end(), worse);
          heap.back() = c;
          std::push_heap(heap.begin(), heap.end(), worse);
        }
      }
    }
  }
}

std::uint64_t ItemSearch::Key(const Geometry& g, std::uint64_t nextKey) {
  std::uint64_t key = nextKey;
  for (std::int64_t v : {std::int64_t{g.sheet}, std::int64_t{g.x1}, std::int64_t{g.w1}, std::int64_t{g.y2},
                         std::int64_t{g.h2}, std::int64_t{g.rowEnd}, std::int64_t{g.closedMax},
                         std::int64_t{g.sliceW}, std::int64_t{g.sliceH}, std::int64_t{g.stackable},
                         std::int64_t{g.rowGap}, std::int64_t{g.rowLocked}, g.placed})
    key = (key ^ static_cast<std::uint64_t>(v)) * 0x100000001b3ULL + 0x9e3779b97f4a7c15ULL;
  return key;
}

std::vector<Strip> ItemSearch::Run(int width, const Deadline& stop) {
  const size_t n = problem_.items.size();
  std::vector<State> layer(1), grown;
  layer[0].next.assign(stacks_.size(), 0);
  std::vector<Candidate> heap;
  std::unordered_set<std::uint64_t> seen;
  // Twice the width is drawn, so that after dropping layouts reached twice
  // in different orders the beam is still full.
  const size_t draw = static_cast<size_t>(width) * 2;
  heap.reserve(draw);
  truncated_ = false;
  for (size_t depth = 0; depth < n; ++depth) {
    heap.clear();
    for (size_t i = 0; i < layer.size(); ++i) {
      if (stop && stop()) return {};
      Expand(layer[i], static_cast<int>(i), heap, draw);
    }
    if (heap.empty()) return {};
    std::sort(heap.begin(), heap.end(), [](const Candidate& a, const Candidate& b) { return a.guide < b.guide; });
    grown.clear();
    seen.clear();
    for (Candidate& c : heap) {
      if (grown.size() == static_cast<size_t>(width)) {
        truncated_ = true;
        break;
      }
      if (!seen.insert(c.key).second) continue;
      const State& parent = layer[c.parent];
      State s;
      s.g = c.g;
      s.next = parent.next;
      ++s.next[stackOf_[c.r.item]];
      s.nextKey = parent.nextKey ^ keys_[stackOf_[c.r.item]][parent.next[stackOf_[c.r.item]]] ^
                  keys_[stackOf_[c.r.item]][s.next[stackOf_[c.r.item]]];
      c.r.before = parent.last;
      s.last = std::make_shared<const Record>(std::move(c.r));
      grown.push_back(std::move(s));
    }
    layer.swap(grown);
  }
  const auto used = [this](const State& s) {
    return static_cast<std::int64_t>(s.g.sheet) * W_ + s.g.x1 + EffectiveWidth(s.g.w1);
  };
  const State* best = nullptr;
  for (const State& s : layer)
    if (!best || used(s) < used(*best)) best = &s;
  return best ? Rebuild(*best) : std::vector<Strip>{};
}

std::vector<Strip> ItemSearch::Rebuild(const State& s) const {
  std::vector<const Record*> records;
  for (const Record* r = s.last.get(); r; r = r->before.get()) records.push_back(r);
  std::reverse(records.begin(), records.end());
  std::vector<Strip> strips;
  for (const Record* r : records) {
    if (r->mode == kStrip || r->mode == kSheet) {
      Strip strip;
      strip.sheet = r->sheet;
      strip.x = r->x1;
      strips.push_back(strip);
    }
    Strip& strip = strips.back();
    if (r->mode == kStrip || r->mode == kSheet || r->mode == kRow) {
      Row row;
      row.height = r->rowHeight;
      strip.rows.push_back(row);
    }
    auto& slices = strip.rows.back().slices;
    if (r->mode == kOnTop) {
      slices.back().item[1] = r->item;
      slices.back().itemHeight[1] = r->h;
    } else {
      if (r->skip > 0) {
        Slice waste;
        waste.width = r->skip;
        slices.push_back(waste);
      }
      Slice slice;
      slice.width = r->w;
      slice.item[0] = r->item;
      slice.itemHeight[0] = r->h;
      slice.itemOnTop = r->top;
      slices.push_back(slice);
    }
    strip.width = r->stripWidth;
    strip.rows.back().height = r->rowHeight;  // a taller item may have raised the row
    strip.itemArea += static_cast<std::int64_t>(r->w) * r->h;
  }
  for (Strip& strip : strips) strip.width = EffectiveWidth(strip.width);
  return strips;
}

}  // namespace lumi::cutting
