/*
 * Builds candidate strips greedily for the search. Build fills a first row headed by a given item,
 * offers one strip for each usable width that row suggests, and FillStrip stacks further rows onto
 * each strip. FillRow fills a row by asking Best again and again for the highest-scoring head
 * among the stacks. Where two items of the same width exactly fill a slice, they share it, and
 * defects are stepped over with waste slices at least minWaste wide. The per-stack counts in next
 * are the state passed along: each item taken advances its stack's count and each dropped slice
 * rolls it back. A positive noise multiplies scores by a random factor from rng, so that repeated
 * builds can differ.
 */
#include "cutting/strip_builder.h"

#include <algorithm>

namespace lumi::cutting {

StripBuilder::StripBuilder(const Problem& problem, std::vector<std::vector<int>> stacks)
    : problem_(problem), stacks_(std::move(stacks)),
      W_(problem.limits.UsableWidth()), H_(problem.limits.UsableHeight()) {
  stackOf_.assign(problem.items.size(), 0);
  // shortest_ lets Best skip looking for a pair where the gap above an item is smaller than any
  // item's side.
  for (const Item& item : problem.items) shortest_ = std::min({shortest_, item.width, item.height});
  for (size_t s = 0; s < stacks_.size(); ++s)
    for (int item : stacks_[s]) stackOf_[item] = static_cast<int>(s);
  const int trim = problem.limits.trim;
  for (const Defect& d : problem.defects) {
    // Defects with a negative sheet are ignored, and defects_ grows only up to the highest sheet
    // holding a defect; Clear and SkipDefect treat any sheet beyond it as free.
    if (d.sheet < 0) continue;
    if (static_cast<size_t>(d.sheet) >= defects_.size()) defects_.resize(d.sheet + 1);
    Defect u = d;
    // Shifted by the trim into usable coordinates, the frame that strips, rows and slices use.
    u.x -= trim;
    u.y -= trim;
    defects_[d.sheet].push_back(u);
  }
}

bool StripBuilder::Fits(const Item& item) const {
  const int maxW = std::min(problem_.limits.max1Cut, W_);
  const auto fits = [&](int w, int h) { return w <= maxW && RowHeight(h) <= H_; };
  return fits(item.width, item.height) || (item.mayTurn && fits(item.height, item.width));
}

// An item at least min2Cut tall sets its row's height; a shorter one needs a row of min2Cut, with
// at least minWaste above it. With min2Cut 100 and minWaste 20, an item 90 tall gives a row of
// 110, and one 50 tall gives a row of 100.
int StripBuilder::RowHeight(int h) const {
  const Limits& L = problem_.limits;
  return h >= L.min2Cut ? h : std::max(L.min2Cut, h + L.minWaste);
}

bool StripBuilder::Clear(int sheet, int x, int y, int w, int h) const {
  if (static_cast<size_t>(sheet) >= defects_.size()) return true;
  for (const Defect& d : defects_[sheet])
    if (x < d.x + d.width && d.x < x + w && y < d.y + d.height && d.y < y + h) return false;
  return true;
}

// The right edge of the first defect in the row's band at or after x, or -1.
int StripBuilder::SkipDefect(int sheet, int x, int y, int height) const {
  if (static_cast<size_t>(sheet) >= defects_.size()) return -1;
  const Defect* first = nullptr;
  for (const Defect& d : defects_[sheet]) {
    // Only defects overlapping the band vertically and reaching past x count; of these, the one
    // starting furthest left wins, even if it starts left of x.
    if (d.y >= y + height || d.y + d.height <= y || d.x + d.width <= x) continue;
    if (!first || d.x < first->x) first = &d;
  }
  return first ? first->x + first->width : -1;
}

bool StripBuilder::EndOk(const Fill& fill, int used) const {
  // With endRoom 500 and minWaste 20, used 490 leaves 10 and fails, while 480 leaves 20 and
  // passes.
  const int rest = fill.endRoom - used;
  return rest == 0 || rest >= problem_.limits.minWaste;
}

// Where in its slice an item of w x h can lie clear of defects: at the bottom
// (a second item may go above it) or at the top.
bool StripBuilder::Place(int sheet, int x, int y, int height, int item, int w, int h, Choice& c) const {
  c = Choice();
  c.item[0] = item;
  c.width = w;
  c.height[0] = h;
  if (Clear(sheet, x, y, w, h)) return true;
  // The top is tried only when the item is shorter than the slice; an item on top is never paired.
  if (h < height && Clear(sheet, x, y + height - h, w, h)) {
    c.onTop = true;
    return true;
  }
  return false;
}

// A second item of the same width exactly filling the slice above the first
// (taken from stack s); the first item's own stack offers its next item.
bool StripBuilder::Pair(int sheet, int x, int y, int height, size_t s, const std::vector<int>& next,
                        Choice& c) const {
  const int w = c.width, h = c.height[0];
  for (size_t t = 0; t < stacks_.size(); ++t) {
    // Stack s's next position still holds the first item, which is not yet taken, so that stack
    // offers the item after it.
    const int k = next[t] + (t == s ? 1 : 0);
    if (k >= static_cast<int>(stacks_[t].size())) continue;
    const Item& b = problem_.items[stacks_[t][k]];
    int hb = -1;
    // The second item must match the slice's width and exactly fill the height left, as given or
    // turned; the first stack in order that has one wins.
    if (b.width == w && b.height == height - h) hb = b.height;
    else if (b.mayTurn && b.height == w && b.width == height - h) hb = b.width;
    if (hb > 0 && Clear(sheet, x, y + h, w, hb)) {
      c.item[1] = b.id;
      c.height[1] = hb;
      return true;
    }
  }
  return false;
}

StripBuilder::Choice StripBuilder::Best(int sheet, int x, int y, int height, int room, const Fill& fill,
                                        int used, const std::vector<int>& next, double noise,
                                        std::mt19937_64& rng) const {
  const int mw = problem_.limits.minWaste;
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  Choice best;
  for (size_t s = 0; s < stacks_.size(); ++s) {
    if (next[s] >= static_cast<int>(stacks_[s].size())) continue;
    const Item& a = problem_.items[stacks_[s][next[s]]];
    for (int turn = 0; turn < 2; ++turn) {
      if (turn == 1 && (!a.mayTurn || a.width == a.height)) break;
      const int w = turn ? a.height : a.width, h = turn ? a.width : a.height;
      if (w > room || h > height || (h != height && height - h < mw)) continue;
      // An end that breaks EndOk is still allowed while at least minWaste remains up to maxWidth,
      // because more items or a waste slice may follow.
      if (!EndOk(fill, used + w) && fill.maxWidth - used - w < mw) continue;
      Choice c;
      if (!Place(sheet, x, y, height, a.id, w, h, c)) continue;
      const double widthScore = 0.05 * w / fill.maxWidth;
      // Look for a second item above only where it could make this the best choice.
      const bool pairable = h < height && !c.onTop && height - h >= shortest_ &&
                            (1.0 + widthScore) * (1.0 + noise) > best.score;
      // (1 + widthScore)(1 + noise) is the most a completely filled slice can score after noise,
      // so Pair runs only when that could beat the best.
      const int filled = pairable && Pair(sheet, x, y, height, s, next, c) ? height : h;
      // For a row 300 tall and maxWidth 2000, an item 200 tall and 400 wide scores 0.667 + 0.01;
      // paired to fill the slice, it scores 1.01. Height filled dominates, and width only
      // separates close choices.
      c.score = static_cast<double>(filled) / height + widthScore;
      if (noise > 0) c.score *= 1.0 + noise * unit(rng);
      if (c.score > best.score) best = c;
    }
  }
  return best;
}

bool StripBuilder::FillRow(int sheet, int x, int y, int height, const Fill& fill, int first, bool turned,
                           std::vector<int>& next, Row& row, int& used, double noise,
                           std::mt19937_64& rng) const {
  const int mw = problem_.limits.minWaste;
  // next is changed only through take and drop, so a false return leaves it as it was on entry.
  row = Row();
  row.height = height;
  used = 0;
  const auto take = [&](const Choice& c) {
    Slice slice;
    slice.width = c.width;
    for (int k = 0; k < 2; ++k) {
      slice.item[k] = c.item[k];
      slice.itemHeight[k] = c.height[k];
      if (c.item[k] >= 0) ++next[stackOf_[c.item[k]]];
    }
    slice.itemOnTop = c.onTop;
    row.slices.push_back(slice);
    used += c.width;
  };
  const auto drop = [&] {
    const Slice& slice = row.slices.back();
    for (int k = 1; k >= 0; --k)
      if (slice.item[k] >= 0) --next[stackOf_[slice.item[k]]];
    used -= slice.width;
    row.slices.pop_back();
  };
  if (first >= 0) {
    const Item& f = problem_.items[first];
    const int w = turned ? f.height : f.width, h = turned ? f.width : f.height;
    Choice c;
    // The first item at the row's start, or past the defects in its way.
    for (;;) {
      if (used + w > fill.maxWidth || (!EndOk(fill, used + w) && fill.maxWidth - used - w < mw)) return false;
      if (Place(sheet, x + used, y, height, first, w, h, c)) break;
      const int past = SkipDefect(sheet, x + used, y, height);
      if (past < 0) return false;
      Slice waste;
      // A waste slice at least minWaste wide steps past the defect in the way, and the first item
      // is tried again after it.
      waste.width = std::max(past - (x + used), mw);
      row.slices.push_back(waste);
      used += waste.width;
    }
    if (h < height && !c.onTop) Pair(sheet, x + used, y, height, stackOf_[first], next, c);
    take(c);
  }
  for (;;) {
    const int room = fill.maxWidth - used;
    const Choice c = Best(sheet, x + used, y, height, room, fill, used, next, noise, rng);
    if (c.item[0] >= 0) {
      take(c);
      continue;
    }
    const int past = SkipDefect(sheet, x + used, y, height);
    // Nothing fits here, so the row goes on past the next defect when that waste slice fits the
    // room, and ends otherwise.
    if (past < 0) break;
    const int skip = std::max(past - (x + used), mw);
    if (skip > room) break;
    Slice waste;
    waste.width = skip;
    row.slices.push_back(waste);
    used += skip;
  }
  while (!row.slices.empty() && (row.slices.back().item[0] < 0 || !EndOk(fill, used))) drop();
  return !row.slices.empty();
}

void StripBuilder::Build(int sheet, int x, int room, int first, bool turned, const std::vector<int>& next,
                         std::vector<Built>& out, double noise, std::mt19937_64& rng) const {
  const Limits& L = problem_.limits;
  const int mw = L.minWaste;
  const Item& f = problem_.items[first];
  const int h = turned ? f.width : f.height;
  const int maxW = std::min(L.max1Cut, room);
  const int firstHeight = RowHeight(h);
  // A first row taller than the sheet, or one leaving above it a gap that is not zero but narrower
  // than minWaste, gives no strip.
  if (firstHeight > H_ || (H_ - firstHeight > 0 && H_ - firstHeight < mw)) return;

  std::vector<int> local = next;
  Row row;
  int used = 0;
  // The row may reach maxW, the max1Cut limit, but its end is checked against the whole room.
  if (!FillRow(sheet, x, 0, firstHeight, Fill{maxW, room}, first, turned, local, row, used, noise, rng))
    return;
  // Every beginning of the first row gives a strip width: the whole row, or
  // its first slices with the rows above made to that width. The whole row
  // may also be widened, for wider items to come in the rows above it.
  std::vector<std::pair<int, size_t>> widths;  // width, slices of the first row kept
  int prefix = 0;
  for (size_t k = 0; k < row.slices.size(); ++k) {
    prefix += row.slices[k].width;
    // A prefix that ends in a waste slice gives no width.
    if (row.slices[k].item[0] >= 0) widths.emplace_back(prefix, k + 1);
  }
  int widest = 0;
  for (size_t s = 0; s < stacks_.size(); ++s) {
    if (local[s] >= static_cast<int>(stacks_[s].size())) continue;
    const Item& a = problem_.items[stacks_[s][local[s]]];
    for (int w : {a.width, a.mayTurn ? a.height : 0})
      if (w <= maxW && w > widest) widest = w;
  }
  // widest is the widest head left after the first row, in either orientation and within maxW.
  if (widest >= used + mw) widths.emplace_back(widest, row.slices.size());
  // With room 3000, max1Cut 2990 and minWaste 20, maxW would leave 10, so full becomes 2980 and
  // leaves 20.
  const int full = room - maxW > 0 && room - maxW < mw ? room - mw : maxW;
  if (full >= used + mw && full > widest) widths.emplace_back(full, row.slices.size());

  for (const auto& [prefixWidth, kept] : widths) {
    int width = prefixWidth;
    const int rowWidth = [&] {
      int w = 0;
      for (size_t k = 0; k < kept; ++k) w += row.slices[k].width;
      return w;
    }();
    // With min1Cut 300 and kept slices 290 wide, the width becomes max(300, 310) = 310.
    if (width < L.min1Cut) width = std::max(L.min1Cut, rowWidth + mw);
    if (width > maxW || (room - width > 0 && room - width < mw)) continue;
    // The gap between the strip's width and its kept slices must be none or at least minWaste.
    if (width != rowWidth && width - rowWidth < mw) continue;
    Built built;
    // The counts are rebuilt from the caller's next plus the kept slices only, because local also
    // counts the slices cut off the first row.
    built.next = next;
    Row head;
    head.height = row.height;
    head.slices.assign(row.slices.begin(), row.slices.begin() + kept);
    for (const Slice& c : head.slices)
      for (int i = 0; i < 2; ++i)
        if (c.item[i] >= 0) ++built.next[stackOf_[c.item[i]]];
    Strip& strip = built.strip;
    strip.sheet = sheet;
    strip.x = x;
    strip.width = width;
    strip.rows.push_back(std::move(head));
    FillStrip(strip, built.next, noise, rng);
    // itemArea totals every item in the strip, including the rows above the first.
    for (const Row& r : strip.rows)
      for (const Slice& c : r.slices)
        for (int i = 0; i < 2; ++i)
          if (c.item[i] >= 0) strip.itemArea += static_cast<std::int64_t>(c.width) * c.itemHeight[i];
    out.push_back(std::move(built));
  }
}

// Stacks rows on the strip's first until no item fits: each row the best
// filled of those headed by the largest items that may come next.
void StripBuilder::FillStrip(Strip& strip, std::vector<int>& next, double noise, std::mt19937_64& rng) const {
  const int mw = problem_.limits.minWaste;
  const int width = strip.width;
  int y = 0;
  for (const Row& r : strip.rows) y += r.height;
  struct Head {
    int item;
    bool turned;
    long long area;
  };
  std::vector<Head> heads;
  std::vector<int> trial;
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (;;) {
    heads.clear();
    for (size_t s = 0; s < stacks_.size(); ++s) {
      if (next[s] >= static_cast<int>(stacks_[s].size())) continue;
      const Item& a = problem_.items[stacks_[s][next[s]]];
      for (int turn = 0; turn < 2; ++turn) {
        if (turn == 1 && (!a.mayTurn || a.width == a.height)) break;
        const int w = turn ? a.height : a.width, rh = RowHeight(turn ? a.width : a.height);
        const int rest = H_ - y - rh;
        // A head counts only if it fits the strip's width and its row leaves none or at least
        // minWaste of the sheet's height.
        if (w > width || rest < 0 || (rest > 0 && rest < mw)) continue;
        heads.push_back({a.id, turn == 1, static_cast<long long>(a.width) * a.height});
      }
    }
    if (heads.empty()) break;
    // Both orientations of an item share its area; only the kHeads largest heads are tried.
    std::sort(heads.begin(), heads.end(), [](const Head& a, const Head& b) { return a.area > b.area; });
    constexpr size_t kHeads = 6;
    double bestScore = -1;
    Row bestRow;
    std::vector<int> bestNext;
    for (size_t i = 0; i < heads.size() && i < kHeads; ++i) {
      const Item& a = problem_.items[heads[i].item];
      const int rh = RowHeight(heads[i].turned ? a.width : a.height);
      trial = next;
      Row candidate;
      int rowUsed = 0;
      // Each candidate row works on a copy of next, so the rows not chosen leave the counts
      // untouched.
      if (!FillRow(strip.sheet, strip.x, y, rh, Fill{width, width}, a.id, heads[i].turned, trial, candidate,
                   rowUsed, noise, rng))
        continue;
      long long area = 0;
      for (const Slice& c : candidate.slices)
        for (int k = 0; k < 2; ++k)
          if (c.item[k] >= 0) area += static_cast<long long>(c.width) * c.itemHeight[k];
      // A row's score is the share of its area that items cover.
      double score = static_cast<double>(area) / (static_cast<double>(width) * rh);
      if (noise > 0) score *= 1.0 + noise * unit(rng);
      if (score > bestScore) {
        bestScore = score;
        bestRow = std::move(candidate);
        bestNext = trial;
      }
    }
    if (bestScore < 0) break;
    y += bestRow.height;
    strip.rows.push_back(std::move(bestRow));
    next = std::move(bestNext);
  }
}

}  // namespace lumi::cutting
