// Beam search that builds layouts one item at a time, in cutting order: each
// item goes into the open row as a new slice, above the last item of that
// slice (a 4-cut), into a new row of the open strip, a new strip, or a new
// sheet. Partial layouts with the same number of items are compared by the
// waste in the glass they have passed over, relative to the area they have
// placed (raised to 1 + bonus, so that placing large items early pays), and
// the best `width` of them go on. Layouts reached twice in different orders
// count once.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "cutting/model.h"
#include "cutting/strip_layout.h"

namespace lumi::cutting {

class ItemSearch {
 public:
  using Deadline = std::function<bool()>;  // true once the search must stop

  ItemSearch(const Problem& problem, std::vector<std::vector<int>> stacks);

  // One pass with the given beam width. Returns the strips of the best whole
  // layout it reached, or nothing when it was stopped (or found no layout).
  std::vector<Strip> Run(int width, const Deadline& stop);

  // Whether the last pass kept every partial layout: a wider beam would find nothing new.
  bool exhaustive() const { return !truncated_; }

  // How much the guide favours placing large items early (0: not at all).
  void set_bonus(double bonus) { bonus_ = bonus; }
  double bonus() const { return bonus_; }

 private:
  struct Record;
  struct Geometry;
  struct State;
  struct Candidate;

  void Expand(const State& s, int parent, std::vector<Candidate>& heap, size_t width);
  bool Insert(const State& s, int item, bool turned, int mode, Candidate& c) const;
  bool PlaceFirst(int sheet, int x, int y, int w, int h, int height, int& skip, bool& top) const;
  bool Clear(int sheet, int x, int y, int w, int h) const;
  int EffectiveWidth(int w) const;
  bool StripFits(int x1, int width) const;
  std::vector<Strip> Rebuild(const State& s) const;

  const Problem& problem_;
  std::vector<std::vector<int>> stacks_;
  static std::uint64_t Key(const Geometry& g, std::uint64_t nextKey);
  std::vector<int> stackOf_;
  std::vector<std::vector<std::uint64_t>> keys_;  // per stack and position, for hashing
  std::vector<std::vector<Defect>> defects_;
  int W_, H_;
  double bonus_ = 0;
  bool truncated_ = false;
};

}  // namespace lumi::cutting
