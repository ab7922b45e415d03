/*
 * Checks a layout against a problem and returns either its waste or the first rule it breaks.
 * Check builds a new TreeChecker for each call. Index maps node ids, links each child to its
 * parent, and finds exactly one root per sheet. Run then walks the sheets in order, depth-first,
 * with the children in cutting order. Along the way it checks that each set of children tiles its
 * parent, and checks the cut levels, strip sizes, item sizes, defects and stack order. The first
 * breach throws a Failure, which Check turns into a rule and a message.
 */
#include "cutting/checker.h"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <vector>

namespace lumi::cutting {
namespace {

// Thrown by Fail and caught only in Check, so it never leaves this file.
class Failure {
 public:
  Failure(std::string rule, std::string message) : rule_(std::move(rule)), message_(std::move(message)) {}
  const std::string& rule() const { return rule_; }
  const std::string& message() const { return message_; }

 private:
  std::string rule_;
  std::string message_;
};

std::string NodeName(const Node& n) {
  return "node " + std::to_string(n.id) + " (sheet " + std::to_string(n.sheet) + ")";
}

[[noreturn]] void Fail(const std::string& rule, const std::string& message) {
  throw Failure(rule, message);
}

// Rectangles count as overlapping only when they share area. A node spanning x 0..100 does not
// cover a defect that starts at x 100.
bool Covers(const Node& n, const Defect& d) {
  return n.x < d.x + d.width && d.x < n.x + n.width && n.y < d.y + d.height && d.y < n.y + n.height;
}

class TreeChecker {
 public:
  TreeChecker(const Problem& problem, const Layout& layout) : problem_(problem), layout_(layout) {}

  // Waste is the usable area of all sheets, less the single leftover piece, less the area of every
  // item. Example: two sheets of 1000 x 1000 usable, a leftover of 300 x 1000 and items totalling
  // 1,500,000 give 2,000,000 - 300,000 - 1,500,000 = 200,000. Visiting the sheets in order
  // matters: the leftover is allowed only on the last one, and stack order is judged in this
  // order.
  std::int64_t Run() {
    Index();
    used_.assign(problem_.items.size(), false);
    lastInStack_.clear();
    std::int64_t area = 0;
    for (size_t s = 0; s < roots_.size(); ++s) {
      const Node& root = *roots_[s];
      area += Area(root.width, root.height);
      Visit(root, s + 1 == roots_.size());
    }
    for (const Item& item : problem_.items)
      if (!used_[item.id]) Fail("item once", "item " + std::to_string(item.id) + " is missing");
    std::int64_t items = 0;
    for (const Item& item : problem_.items) items += Area(item.width, item.height);
    return area - leftover_ - items;
  }

 private:
  // Node ids must be unique and every node must have positive area. The sheet count is the highest
  // sheet index plus one, so a sheet index with no root fails as skipped.
  void Index() {
    if (layout_.nodes.empty()) Fail("tree", "the layout has no nodes");
    for (const Node& n : layout_.nodes) {
      if (!byId_.emplace(n.id, &n).second) Fail("tree", "node id " + std::to_string(n.id) + " appears twice");
      if (n.width <= 0 || n.height <= 0) Fail("tree", NodeName(n) + " has no area");
    }
    int sheets = 0;
    for (const Node& n : layout_.nodes) sheets = std::max(sheets, n.sheet + 1);
    if (sheets > problem_.limits.maxSheets)
      Fail("sheets", "the layout uses " + std::to_string(sheets) + " sheets, more than " +
                         std::to_string(problem_.limits.maxSheets));
    roots_.assign(sheets, nullptr);
    for (const Node& n : layout_.nodes) {
      if (n.sheet < 0) Fail("sheets", NodeName(n) + " is on a negative sheet");
      // A node without a parent is a sheet root and must be at cut level 0.
      if (n.parent < 0) {
        if (n.cut != 0) Fail("tree", NodeName(n) + " has no parent but is not a sheet (cut 0)");
        if (roots_[n.sheet]) Fail("tree", "sheet " + std::to_string(n.sheet) + " appears twice");
        roots_[n.sheet] = &n;
        continue;
      }
      const auto p = byId_.find(n.parent);
      if (p == byId_.end()) Fail("tree", NodeName(n) + " names an unknown parent " + std::to_string(n.parent));
      const Node& parent = *p->second;
      if (parent.sheet != n.sheet) Fail("tree", NodeName(n) + " has its parent on another sheet");
      if (n.cut > 4) Fail("stages", NodeName(n) + " is made by a cut of level " + std::to_string(n.cut));
      // The level grows by exactly one per generation, so with the check above, levels run 0 to 4.
      if (n.cut != parent.cut + 1)
        Fail("stages", NodeName(n) + " is cut at level " + std::to_string(n.cut) + " from a piece of level " +
                           std::to_string(parent.cut));
      if (parent.type != kBranch)
        Fail("tree", NodeName(n) + " is cut from " + NodeName(parent) + ", which is not a branch");
      children_[parent.id].push_back(&n);
    }
    const Limits& lim = problem_.limits;
    // Each root must be exactly the usable area: placed at (trim, trim) and sized UsableWidth x
    // UsableHeight.
    for (int s = 0; s < sheets; ++s) {
      const Node* root = roots_[s];
      if (!root) Fail("sheets", "sheet " + std::to_string(s) + " is skipped");
      if (root->x != lim.trim || root->y != lim.trim || root->width != lim.UsableWidth() ||
          root->height != lim.UsableHeight())
        Fail("tree", NodeName(*root) + " is not the sheet's usable area");
    }
  }

  // Children of a piece in cutting order (left to right, or bottom to top),
  // checked to fill it exactly.
  std::vector<const Node*> Pieces(const Node& n) {
    // Children of an even-level piece are ordered by x, those of an odd-level piece by y. Each
    // child must span the whole piece across that direction and start where the previous one
    // ended. Example: a piece at x 10, width 500, is filled by children at x 10 (width 200) and x
    // 210 (width 300), ending at 510. Ending short is reported as "tree", ending beyond as
    // "overlap".
    auto it = children_.find(n.id);
    if (it == children_.end()) Fail("tree", NodeName(n) + " is a branch that is not cut");
    std::vector<const Node*> kids = it->second;
    const bool vertical = (n.cut % 2) == 0;  // children of cut 1 and 3 lie side by side
    std::sort(kids.begin(), kids.end(), [vertical](const Node* a, const Node* b) {
      return vertical ? a->x < b->x : a->y < b->y;
    });
    int pos = vertical ? n.x : n.y;
    for (const Node* k : kids) {
      const int start = vertical ? k->x : k->y, size = vertical ? k->width : k->height;
      const bool across = vertical ? (k->y == n.y && k->height == n.height) : (k->x == n.x && k->width == n.width);
      if (!across)
        Fail("stages", NodeName(*k) + " is not cut " + (vertical ? "vertically" : "horizontally") +
                           " across its parent");
      if (start < pos) Fail("overlap", NodeName(*k) + " overlaps the piece before it");
      if (start > pos) Fail("tree", NodeName(*k) + " leaves a gap in its parent with no piece");
      pos = start + size;
    }
    if (pos != (vertical ? n.x + n.width : n.y + n.height))
      Fail(pos > (vertical ? n.x + n.width : n.y + n.height) ? "overlap" : "tree",
           NodeName(n) + " is not filled exactly by its pieces");
    return kids;
  }

  // Branches recurse into their ordered children. Leaves are waste, the leftover or an item, whose
  // type is the item's index.
  void Visit(const Node& n, bool lastSheet) {
    const Limits& lim = problem_.limits;
    if (n.type == kBranch) {
      const auto kids = Pieces(n);
      const bool single = kids.size() == 1;  // a piece passed on whole: no cut
      if (n.cut == 3 && !single) CheckFourCut(n, kids);
      for (size_t i = 0; i < kids.size(); ++i) {
        const Node& k = *kids[i];
        if (k.type == kLeftover) {
          // Only the last 1-cut child of the last sheet may be the leftover, so at most one
          // leftover area is subtracted in Run.
          if (k.cut != 1 || !lastSheet || i + 1 != kids.size())
            Fail("leftover", NodeName(k) + ": only the last 1-cut piece of the last sheet may be the leftover");
          leftover_ = Area(k.width, k.height);
        }
        CheckDistance(k);
        Visit(k, lastSheet);
      }
      return;
    }
    if (n.cut == 0) Fail("tree", NodeName(n) + ": a sheet must be a branch");
    if (n.type == kWaste) {
      // Both sides of a waste piece must reach minWaste.
      if (n.width < lim.minWaste || n.height < lim.minWaste)
        Fail("waste size", NodeName(n) + " is waste of " + std::to_string(n.width) + " x " +
                               std::to_string(n.height) + ", smaller than " + std::to_string(lim.minWaste));
      return;
    }
    if (n.type == kLeftover) return;
    if (n.type < 0) Fail("tree", NodeName(n) + " has an unknown type " + std::to_string(n.type));
    CheckItem(n);
  }

  // Every 1-cut strip except the leftover, waste included, may be at most max1Cut wide. Only
  // non-waste strips must reach min1Cut. At level 2, non-waste pieces must be at least min2Cut
  // high.
  void CheckDistance(const Node& k) {
    const Limits& lim = problem_.limits;
    if (k.cut == 1 && k.type != kLeftover) {
      if (k.width > lim.max1Cut)
        Fail("1-cut distance", NodeName(k) + " is a strip " + std::to_string(k.width) + " wide, more than " +
                                   std::to_string(lim.max1Cut));
      if (k.type != kWaste && k.width < lim.min1Cut)
        Fail("1-cut distance", NodeName(k) + " is a strip " + std::to_string(k.width) + " wide, less than " +
                                   std::to_string(lim.min1Cut));
    }
    if (k.cut == 2 && k.type != kWaste && k.height < lim.min2Cut)
      Fail("2-cut distance", NodeName(k) + " is " + std::to_string(k.height) + " high, less than " +
                                 std::to_string(lim.min2Cut));
  }

  // A 4-cut must give exactly two pieces: two items, or an item and waste.
  void CheckFourCut(const Node& n, const std::vector<const Node*>& kids) {
    int items = 0, waste = 0;
    for (const Node* k : kids) {
      if (k->type >= 0) ++items;
      else if (k->type == kWaste) ++waste;
    }
    if (kids.size() != 2 || items + waste != 2 || items == 0)
      Fail("4-cut", NodeName(n) + " is cut by 4-cuts into pieces other than two items or an item and waste");
  }

  // Items are marked used so that a repeat is caught here and an absence is caught in Run. A
  // turned size is accepted only when mayTurn is set. Only defects on the item's own sheet are
  // tested.
  void CheckItem(const Node& n) {
    if (n.type >= static_cast<int>(problem_.items.size()))
      Fail("item once", NodeName(n) + " names an unknown item " + std::to_string(n.type));
    const Item& item = problem_.items[n.type];
    if (used_[item.id]) Fail("item once", "item " + std::to_string(item.id) + " is cut twice");
    used_[item.id] = true;
    const bool asGiven = n.width == item.width && n.height == item.height;
    const bool turned = item.mayTurn && n.width == item.height && n.height == item.width;
    if (!asGiven && !turned)
      Fail("item size", NodeName(n) + " is " + std::to_string(n.width) + " x " + std::to_string(n.height) +
                            ", not the size of item " + std::to_string(item.id));
    for (const Defect& d : problem_.defects)
      if (d.sheet == n.sheet && Covers(n, d))
        Fail("defect", "item " + std::to_string(item.id) + " covers a defect at " + std::to_string(d.x) + ", " +
                           std::to_string(d.y) + " of sheet " + std::to_string(d.sheet));
    // Within a stack, sequences must rise strictly in visiting order, and the first item seen may
    // have any sequence. Example: 1 then 3 passes, but 3 then 2 fails.
    auto [it, fresh] = lastInStack_.emplace(item.stack, item.sequence);
    if (!fresh) {
      if (item.sequence <= it->second)
        Fail("stack order", "item " + std::to_string(item.id) + " (stack " + std::to_string(item.stack) +
                                ", sequence " + std::to_string(item.sequence) + ") comes after sequence " +
                                std::to_string(it->second));
      it->second = item.sequence;
    }
  }

  const Problem& problem_;
  const Layout& layout_;
  std::unordered_map<int, const Node*> byId_;
  std::unordered_map<int, std::vector<const Node*>> children_;
  std::vector<const Node*> roots_;
  std::vector<bool> used_;
  std::map<int, int> lastInStack_;
  std::int64_t leftover_ = 0;
};

}  // namespace

// On failure, ok stays false and waste keeps its default; rule and message describe the first
// breach found.
CheckResult Check(const Problem& problem, const Layout& layout) {
  CheckResult result;
  try {
    result.waste = TreeChecker(problem, layout).Run();
    result.ok = true;
  } catch (const Failure& f) {
    result.rule = f.rule();
    result.message = f.message();
  }
  return result;
}

}  // namespace lumi::cutting
