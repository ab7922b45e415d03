#include "cutting/solver.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <random>

#include "cutting/checker.h"
#include "cutting/cut_tree_builder.h"
#include "cutting/strip_builder.h"

namespace lumi::cutting {
namespace {

using Clock = std::chrono::steady_clock;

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

// The strips laid so far, shared between the partial layouts that grew from them.
struct StripLink {
  Strip strip;
  std::shared_ptr<const StripLink> before;
};

struct Partial {
  std::shared_ptr<const StripLink> strips;
  int sheet = 0;
  int x = 0;
  std::vector<int> next;
  int placed = 0;
  std::int64_t area = 0;
};

class Search {
 public:
  Search(const Problem& problem, const SolveOptions& options)
      : problem_(problem), options_(options), builder_(problem, StacksOf(problem)),
        W_(problem.limits.UsableWidth()), H_(problem.limits.UsableHeight()), start_(Clock::now()),
        deadline_(start_ + std::chrono::duration_cast<Clock::duration>(
                               std::chrono::duration<double>(options.timeLimitSeconds))),
        rng_(options.seed) {
    for (const Item& item : problem.items) total_ += Area(item.width, item.height);
  }

  Solution Run() {
    // The first, greedy pass runs to its end whatever the clock says, so that
    // there is always a layout to return.
    Beam(1, 1, 0.0, false);
    for (int width = 1; !TimeUp(); width *= 2) {
      Beam(width, 3, 0.0, true);
      Beam(width, 3, 0.1, true);
    }
    if (best_.layout.nodes.empty())
      throw CuttingError("no layout fits the items on " + std::to_string(problem_.limits.maxSheets) + " sheets");
    return best_;
  }

 private:
  bool TimeUp() const {
    return (options_.stop && options_.stop->load()) || Clock::now() >= deadline_;
  }

  double Elapsed() const { return std::chrono::duration<double>(Clock::now() - start_).count(); }

  void Report(bool always) {
    if (!options_.progress || best_.layout.nodes.empty()) return;
    const auto now = Clock::now();
    if (!always && now - lastReport_ < std::chrono::milliseconds(500)) return;
    lastReport_ = now;
    options_.progress(Progress{Elapsed(), best_.waste, best_.sheets});
  }

  // Beam search over strips: each partial layout grows by its best few
  // strips (by how well they are filled); each grown layout is judged by the
  // waste of a greedy completion of it, and the best `width` go on. Every
  // completion is a whole layout, so the search has answers all along.
  void Beam(int width, size_t branching, double noise, bool timed) {
    const size_t n = problem_.items.size();
    Partial root;
    root.next.assign(builder_.stacks().size(), 0);
    std::vector<Partial> layer{root}, grown;
    std::vector<std::pair<std::int64_t, size_t>> ranked;
    while (!layer.empty()) {
      grown.clear();
      for (const Partial& p : layer) {
        if (timed && TimeUp()) return;
        Grow(p, branching, noise, grown);
      }
      ranked.clear();
      for (size_t i = 0; i < grown.size(); ++i) {
        if (static_cast<size_t>(grown[i].placed) == n) {
          Finish(grown[i]);
          continue;
        }
        if (width == 1 && branching == 1) {
          ranked.emplace_back(0, i);
          continue;
        }
        const Partial done = Complete(grown[i], noise, timed);
        if (static_cast<size_t>(done.placed) != n) return;  // out of time or of sheets
        ranked.emplace_back(Finish(done), i);
      }
      std::sort(ranked.begin(), ranked.end());
      std::vector<Partial> kept;
      for (size_t i = 0; i < ranked.size() && kept.size() < static_cast<size_t>(width); ++i)
        kept.push_back(std::move(grown[ranked[i].second]));
      layer = std::move(kept);
    }
  }

  // The greedy completion of a partial layout: its best strip each time.
  Partial Complete(Partial p, double noise, bool timed) {
    std::vector<Partial> step;
    while (static_cast<size_t>(p.placed) < problem_.items.size()) {
      if (timed && TimeUp()) return p;
      Report(false);
      step.clear();
      Grow(p, 1, noise, step);
      if (step.empty()) return p;
      p = std::move(step.front());
    }
    return p;
  }

  void Grow(const Partial& p, size_t branching, double noise, std::vector<Partial>& out) {
    Partial from = p;
    for (;;) {
      if (from.sheet >= problem_.limits.maxSheets) return;
      const int room = W_ - from.x;
      std::vector<StripBuilder::Built> options;
      const auto& stacks = builder_.stacks();
      for (size_t s = 0; s < stacks.size(); ++s) {
        if (from.next[s] >= static_cast<int>(stacks[s].size())) continue;
        const Item& item = problem_.items[stacks[s][from.next[s]]];
        for (int turn = 0; turn < 2; ++turn) {
          if (turn == 1 && (!item.mayTurn || item.width == item.height)) break;
          builder_.Build(from.sheet, from.x, room, item.id, turn == 1, from.next, options, noise, rng_);
        }
      }
      if (!options.empty()) {
        const auto fill = [this](const StripBuilder::Built& b) {
          return static_cast<double>(b.strip.itemArea) / (static_cast<double>(b.strip.width) * H_);
        };
        std::sort(options.begin(), options.end(),
                  [&](const StripBuilder::Built& a, const StripBuilder::Built& b) { return fill(a) > fill(b); });
        for (size_t i = 0; i < options.size() && i < branching; ++i)
          out.push_back(Extend(from, options[i].strip, options[i].next));
        return;
      }
      // No strip starts here: step past a defect with a strip of waste, or
      // go on to the next sheet.
      const int skip = WasteStep(from.sheet, from.x);
      if (skip > 0) {
        Strip waste;
        waste.sheet = from.sheet;
        waste.x = from.x;
        waste.width = skip;
        from = Extend(from, waste, from.next);
        continue;
      }
      from.sheet += 1;
      from.x = 0;
    }
  }

  // The width of a strip of waste that clears the first defect to the right
  // of x, or 0 when there is none or it would not fit.
  int WasteStep(int sheet, int x) const {
    const Limits& L = problem_.limits;
    int edge = -1;
    for (const Defect& d : problem_.defects) {
      if (d.sheet != sheet) continue;
      const int right = d.x - L.trim + d.width;
      if (right > x && (edge < 0 || right < edge)) edge = right;
    }
    if (edge < 0) return 0;
    const int w = std::max(edge - x, L.minWaste);
    const int rest = W_ - x - w;
    if (w > L.max1Cut || rest < 0 || (rest > 0 && rest < L.minWaste)) return 0;
    return w;
  }

  Partial Extend(const Partial& from, const Strip& strip, const std::vector<int>& next) {
    Partial p;
    p.strips = std::make_shared<const StripLink>(StripLink{strip, from.strips});
    p.sheet = strip.sheet;
    p.x = strip.x + strip.width;
    p.next = next;
    p.area = from.area + strip.itemArea;
    p.placed = 0;
    for (int k : next) p.placed += k;
    return p;
  }

  // The waste of a whole layout; keeps it when it is the best so far.
  std::int64_t Finish(const Partial& p) {
    const std::int64_t waste = static_cast<std::int64_t>(p.sheet) * W_ * H_ + Area(p.x, H_) - total_;
    if (!best_.layout.nodes.empty() && waste >= best_.waste) return waste;
    std::vector<Strip> strips;
    for (const StripLink* link = p.strips.get(); link; link = link->before.get()) strips.push_back(link->strip);
    std::reverse(strips.begin(), strips.end());
    Layout layout = BuildCutTree(problem_.limits, strips);
    const CheckResult check = Check(problem_, layout);
    if (!check.ok) return waste;  // never hand out a layout that breaks a rule
    best_.layout = std::move(layout);
    best_.waste = check.waste;
    best_.sheets = p.sheet + 1;
    Report(true);
    return waste;
  }

  const Problem& problem_;
  const SolveOptions& options_;
  StripBuilder builder_;
  const int W_, H_;
  const Clock::time_point start_, deadline_;
  Clock::time_point lastReport_{};
  std::mt19937_64 rng_;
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
  const StripBuilder builder(problem, {});
  std::int64_t area = 0;
  for (size_t i = 0; i < problem.items.size(); ++i)
    if (problem.items[i].id != static_cast<int>(i)) throw CuttingError("the items must be numbered 0, 1, 2, ... in order");
  for (const Item& item : problem.items) {
    if (item.width <= 0 || item.height <= 0) throw CuttingError(ItemName(item) + " has a zero or negative size");
    if (!builder.Fits(item))
      throw CuttingError(ItemName(item) + " does not fit the sheet's usable " + std::to_string(L.UsableWidth()) +
                         " x " + std::to_string(L.UsableHeight()) +
                         (item.mayTurn ? "" : " without turning"));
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
