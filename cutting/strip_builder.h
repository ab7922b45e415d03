// Builds one 1-cut strip at a time from the items that may come next: each
// stack's first item not yet cut. Rows are filled greedily, tallest fitting
// item first, skipping past defects; the choices can be shaken by a noise
// factor so that restarts explore other strips.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "cutting/model.h"
#include "cutting/strip_layout.h"

namespace lumi::cutting {

class StripBuilder {
 public:
  // stacks: each stack's item ids in their sequence order; next[] below
  // counts, per stack, the items already cut.
  StripBuilder(const Problem& problem, std::vector<std::vector<int>> stacks);

  const std::vector<std::vector<int>>& stacks() const { return stacks_; }

  struct Built {
    Strip strip;
    std::vector<int> next;  // the stacks' positions after the strip
  };

  // Strips at x of sheet, at most room wide, whose first row starts with item
  // first (turned or not), taking items in cutting order from the stacks'
  // positions in next; one strip per width the first row suggests, added to
  // out. None when no strip can start with that item there.
  void Build(int sheet, int x, int room, int first, bool turned, const std::vector<int>& next,
             std::vector<Built>& out, double noise, std::mt19937_64& rng) const;

  // Whether an item fits a usable sheet at all, as given or turned.
  bool Fits(const Item& item) const;

 private:
  struct Choice {
    int item[2] = {-1, -1};
    int width = 0;
    int height[2] = {0, 0};
    bool onTop = false;
    double score = -1;
  };
  struct Fill {
    int maxWidth;     // the row may reach x + maxWidth
    int endRoom;      // the row's end must leave 0 or at least minWaste up to x + endRoom
  };

  void FillStrip(Strip& strip, std::vector<int>& next, double noise, std::mt19937_64& rng) const;
  bool FillRow(int sheet, int x, int y, int height, const Fill& fill, int first, bool turned,
               std::vector<int>& next, Row& row, int& used, double noise, std::mt19937_64& rng) const;
  Choice Best(int sheet, int x, int y, int height, int room, const Fill& fill, int used,
              const std::vector<int>& next, double noise, std::mt19937_64& rng) const;
  bool Place(int sheet, int x, int y, int height, int item, int w, int h, Choice& c) const;
  bool Pair(int sheet, int x, int y, int height, size_t s, const std::vector<int>& next, Choice& c) const;
  bool EndOk(const Fill& fill, int used) const;
  bool Clear(int sheet, int x, int y, int w, int h) const;
  int SkipDefect(int sheet, int x, int y, int height) const;
  int RowHeight(int h) const;

  const Problem& problem_;
  std::vector<std::vector<int>> stacks_;
  int shortest_ = 1 << 30;                     // the least side of any item
  std::vector<int> stackOf_;                  // per item, its index in stacks_
  std::vector<std::vector<Defect>> defects_;  // per sheet, in usable coordinates
  int W_, H_;
};

}  // namespace lumi::cutting
