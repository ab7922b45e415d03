#include "cutting/solver.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <random>

#include "cutting/checker.h"
#include "cutting/cut_tree_builder.h"
#include "cutting/item_search.h"

namespace lumi::cutting {
namespace {

using Clock = std::chrono::steady_clock;

// Partial layouts kept at once, times the items: bounds the memory of a pass
// (a record of about 100 bytes per item placed, were no two layouts to share
// their beginnings; in practice they share nearly all of them).
constexpr std::int64_t kBeamBudget = 4000000;
// The widest beam at all: wider ones gain little, and letting go of them at
// the time limit would take a noticeable part of a second.
constexpr std::int64_t kWidest = 32768;

std::string ItemName(const Item& item) {
  return "item " + std::to_string(item.id) + " (" + std::to_string(item.width) + " x " +
         std::to_string(item.height) + ")";
}

std::vector<std::vector<int>> StacksOf(const Problem& problem) {
  std::map<int, std::vector<int>> byStack;
  for (const Item& item : problem.items) byStack[item.stack].push_back(item.id);
  std::vector<std::vector<int>> stacks;
  for (auto& [stack, items] : byStack) {
    std::stable_sort(items.begin(), items.end(), [&](int a, int b) {
      return problem.items[a].sequence < problem.items[b].sequence;
    });
    stacks.push_back(std::move(items));
  }
  return stacks;
}

// Items that are stacks of their own may come off in any order; lined up
// longest first in a few stacks, they are laid out before they can be left
// for the end, where they would fit nowhere well. Nothing when there are too
// few such items for it to matter.
std::vector<std::vector<int>> LongestFirst(const Problem& problem, const std::vector<std::vector<int>>& stacks,
                                           size_t lines) {
  std::vector<std::vector<int>> result;
  std::vector<int> loose;
  for (const auto& stack : stacks) {
    if (stack.size() == 1) loose.push_back(stack.front());
    else result.push_back(stack);
  }
  if (loose.size() < 2 * lines) return {};
  const auto longest = [&](int i) { return std::max(problem.items[i].width, problem.items[i].height); };
  std::stable_sort(loose.begin(), loose.end(), [&](int a, int b) {
    if (longest(a) != longest(b)) return longest(a) > longest(b);
    return Area(problem.items[a].width, problem.items[a].height) > Area(problem.items[b].width, problem.items[b].height);
  });
  const size_t first = result.size();
  result.resize(first + lines);
  for (size_t i = 0; i < loose.size(); ++i) result[first + i % lines].push_back(loose[i]);
  return result;
}

// How many stacks the free items are lined up in, for each search over them.
constexpr size_t kLines[] = {12, 8, 20};

// Whether an item can lie on an empty usable sheet at all, as given or turned.
bool Fits(const Limits& L, const Item& item) {
  const int maxWidth = std::min(L.max1Cut, L.UsableWidth());
  const auto fits = [&](int w, int h) {
    const int row = h >= L.min2Cut ? h : std::max(L.min2Cut, h + L.minWaste);
    return w <= maxWidth && (row == L.UsableHeight() || row + L.minWaste <= L.UsableHeight());
  };
  return fits(item.width, item.height) || (item.mayTurn && fits(item.height, item.width));
}

class Search {
 public:
  Search(const Problem& problem, const SolveOptions& options)
      : problem_(problem), options_(options), W_(problem.limits.UsableWidth()), H_(problem.limits.UsableHeight()),
        start_(Clock::now()),
        deadline_(start_ + std::chrono::duration_cast<Clock::duration>(
                               std::chrono::duration<double>(options.timeLimitSeconds))) {
    for (const Item& item : problem.items) total_ += Area(item.width, item.height);
  }

  // Passes of growing beam width, for a few ways of guiding the search in
  // turn, until the time is up. The first, narrowest passes run to their end
  // whatever the clock says (they take milliseconds), so that there is always
  // a layout to return.
  Solution Run() {
    const std::vector<std::vector<int>> stacks = StacksOf(problem_);
    std::vector<std::unique_ptr<ItemSearch>> searches;
    std::mt19937_64 random(options_.seed);
    const double drawn = 0.25 + std::uniform_real_distribution<double>(0.0, 1.0)(random);
    const auto add = [&](std::vector<std::vector<int>> order, double bonus) {
      searches.push_back(std::make_unique<ItemSearch>(problem_, std::move(order)));
      searches.back()->set_bonus(bonus);
    };
    if (LongestFirst(problem_, stacks, kLines[0]).empty()) {
      for (double bonus : {0.5, 1.0, drawn}) add(stacks, bonus);
    } else {
      // Many items free to come off in any order: searches over them lined
      // up longest first lead, one over them all keeps the choice open.
      for (size_t lines : kLines)
        if (auto lined = LongestFirst(problem_, stacks, lines); !lined.empty())
          add(std::move(lined), lines == kLines[0] ? drawn : 0.5);
      add(stacks, 1.0);
    }
    const std::int64_t cap = std::clamp<std::int64_t>(kBeamBudget / static_cast<std::int64_t>(problem_.items.size()), 1, kWidest);
    std::vector<bool> done(searches.size(), false);
    bool exhausted = true;
    for (std::int64_t width = 1;; width = std::min(width * 2, cap)) {
      bool any = false;
      for (size_t i = 0; i < searches.size(); ++i) {
        if (done[i]) continue;
        if (width > 1 && TimeUp()) return Result();
        Pass(*searches[i], width);
        done[i] = searches[i]->exhaustive() || width == cap;
        exhausted = exhausted && searches[i]->exhaustive();
        any = any || !done[i];
      }
      if (!any) break;
    }
    // The widest beam memory allows, with other guides, while time remains.
    for (size_t i = 0; !exhausted && !TimeUp(); i = (i + 1) % searches.size()) {
      searches[i]->set_bonus(std::uniform_real_distribution<double>(0.2, 1.5)(random));
      Pass(*searches[i], cap);
    }
    return Result();
  }

 private:
  void Pass(ItemSearch& search, std::int64_t width) {
    const auto strips =
        search.Run(static_cast<int>(width), width == 1 ? ItemSearch::Deadline() : [this] { return TimeUp(); });
    if (!strips.empty()) Keep(strips);
  }

  bool TimeUp() {
    const auto now = Clock::now();
    if (options_.progress && !best_.layout.nodes.empty() && now - lastReport_ >= std::chrono::milliseconds(500))
      Report(now);
    return (options_.stop && options_.stop->load()) || now >= deadline_;
  }

  void Report(Clock::time_point now) {
    lastReport_ = now;
    options_.progress(Progress{std::chrono::duration<double>(now - start_).count(), best_.waste, best_.sheets});
  }

  Solution Result() const {
    if (best_.layout.nodes.empty())
      throw CuttingError("no layout fits the items on " + std::to_string(problem_.limits.maxSheets) + " sheets");
    return best_;
  }

  // Keeps a whole layout when it is better than the best so far and passes
  // the checker; a layout that broke a rule would be a fault of the search,
  // and is never handed out.
  void Keep(const std::vector<Strip>& strips) {
    const Strip& last = strips.back();
    const std::int64_t waste = static_cast<std::int64_t>(last.sheet) * W_ * H_ + Area(last.x + last.width, H_) - total_;
    if (!best_.layout.nodes.empty() && waste >= best_.waste) return;
    Layout layout = BuildCutTree(problem_.limits, strips);
    const CheckResult check = Check(problem_, layout);
    if (!check.ok) return;
    best_.layout = std::move(layout);
    best_.waste = check.waste;
    best_.sheets = last.sheet + 1;
    if (options_.progress) Report(Clock::now());
  }

  const Problem& problem_;
  const SolveOptions& options_;
  const int W_, H_;
  const Clock::time_point start_, deadline_;
  Clock::time_point lastReport_{};
  std::int64_t total_ = 0;
  Solution best_;
};

}  // namespace

void Validate(const Problem& problem, const SolveOptions& options) {
  const Limits& L = problem.limits;
  if (!(options.timeLimitSeconds > 0)) throw CuttingError("the time limit must be more than 0 seconds");
  if (L.sheetWidth <= 0 || L.sheetHeight <= 0) throw CuttingError("the sheet size must be positive");
  if (L.trim < 0) throw CuttingError("the edge trim cannot be negative");
  if (L.UsableWidth() <= 0 || L.UsableHeight() <= 0)
    throw CuttingError("the sheet (" + std::to_string(L.sheetWidth) + " x " + std::to_string(L.sheetHeight) +
                       ") is not larger than its trims of " + std::to_string(L.trim) + " at each edge");
  if (L.minWaste < 0 || L.min1Cut < 0 || L.min2Cut < 0 || L.max1Cut <= 0 || L.maxSheets <= 0)
    throw CuttingError("the cutting limits must not be negative");
  if (L.saw != 0) throw CuttingError("a saw width other than 0 is not supported");
  for (size_t i = 0; i < problem.items.size(); ++i)
    if (problem.items[i].id != static_cast<int>(i))
      throw CuttingError("the items must be numbered 0, 1, 2, ... in order");
  std::int64_t area = 0;
  for (const Item& item : problem.items) {
    if (item.width <= 0 || item.height <= 0) throw CuttingError(ItemName(item) + " has a zero or negative size");
    if (!Fits(L, item))
      throw CuttingError(ItemName(item) + " does not fit the sheet's usable " + std::to_string(L.UsableWidth()) +
                         " x " + std::to_string(L.UsableHeight()) + (item.mayTurn ? "" : " without turning") +
                         " in a strip of at most " + std::to_string(L.max1Cut));
    area += Area(item.width, item.height);
  }
  if (area > Area(L.UsableWidth(), L.UsableHeight()) * L.maxSheets)
    throw CuttingError("the items need more than " + std::to_string(L.maxSheets) + " sheets");
}

Solution Solve(const Problem& problem, const SolveOptions& options) {
  Validate(problem, options);
  if (problem.items.empty()) return Solution{};
  return Search(problem, options).Run();
}

}  // namespace lumi::cutting
