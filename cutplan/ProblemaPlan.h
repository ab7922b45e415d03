// A group's glass as a cutting problem: each line's pieces become that many
// panes, identical panes one stack; and the checks that refuse, line by line,
// what no layout could hold. Also the figures of a finished layout.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "cutplan/LiniiPlan.h"
#include "cutting/model.h"
#include "cutting/solver.h"

// The stock sheet of one stock item.
struct FoaiePlan {
  int lungMm = 3210;   // along the sheet's length, the panes' LUNG
  int latMm = 2250;
  bool rotire = true;  // a pane may lie turned (float glass; not patterned glass)
};

// What every group shares.
struct ParametriPlan {
  int margineMm = 10;  // cut off at each sheet edge
  int deseuMm = 20;    // the least piece of waste the table can break off
};

// More panes than this for one stock item are refused: the search would not
// finish its first layout in a time anyone waits for.
inline constexpr qint64 kGeamuriMaxime = 2000;

// The pane an item of the problem stands for.
struct GeamPlan {
  const LiniePlan* linie = nullptr;
  int bucata = 1;  // 1 .. the line's pieces
};

struct ProblemaPlan {
  lumi::cutting::Problem problem;
  std::vector<GeamPlan> geamuri;  // by item id
};

// One message per line the plan cannot take (a size or a number of pieces of
// zero or less, a pane that does not fit its sheet), naming the order and the
// line; empty when every line is good. Also refuses too many panes.
QStringList LiniiRefuzate(const GrupaPlan& grupa, const FoaiePlan& foaie,
                          const ParametriPlan& parametri);

// The problem of a group whose lines LiniiRefuzate accepts; the group must
// outlive it.
ProblemaPlan ConstruiestePlan(const GrupaPlan& grupa, const FoaiePlan& foaie,
                              const ParametriPlan& parametri);

// The figures of a layout, in mm²: the glass used is the sheets' whole area
// less the piece left on the last sheet, which goes back to the stock; the
// waste is that glass less the panes, edge trims included.
struct RezumatPlan {
  int foi = 0;
  std::int64_t sticla = 0;
  std::int64_t geamuri = 0;
  std::int64_t deseu = 0;

  QString Procent() const;  // the waste as a share of the glass used, "5.25 %"
};
RezumatPlan Rezuma(const lumi::cutting::Problem& problem, const lumi::cutting::Layout& layout);
// The same figures from the solver's progress, for the bar while it works.
RezumatPlan Rezuma(const lumi::cutting::Problem& problem, const lumi::cutting::Progress& progres);

// "1 foaie", "3 foi".
QString Foi(int n);
// mm² as square metres, "12.345".
QString MetriPatrati(std::int64_t mm2);

// A stock item's plan: its problem and, once solved, the layout found.
struct PlanGrupa {
  QString produs;
  ProblemaPlan plan;
  lumi::cutting::Solution solutie;  // no nodes until solved
  bool Rezolvat() const { return !solutie.layout.nodes.empty(); }
};
