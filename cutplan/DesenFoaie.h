// One sheet of a cutting layout as a picture, for the window and the printed
// plan alike: the panes numbered and labelled with their order and work, the
// piece left on the last sheet plain, and all the rest, trims included,
// hatched as waste.
#pragma once

#include <QRectF>
#include <QString>
#include <vector>

#include "cutplan/ProblemaPlan.h"

class QPainter;

// A pane where it lies on its sheet, in sheet millimetres (y up from the
// bottom edge), numbered 1, 2, ... on its sheet in the order it comes off.
struct GeamAsezat {
  int nr = 0;
  const GeamPlan* geam = nullptr;
  int x = 0, y = 0, lung = 0, lat = 0;
  bool rotit = false;
};

// The panes of sheet `foaie` (0-based).
std::vector<GeamAsezat> GeamuriPeFoaie(const ProblemaPlan& plan, const lumi::cutting::Layout& layout,
                                       int foaie);
int NumarFoi(const lumi::cutting::Layout& layout);

// Paints the sheet as large as fits in `zona`, centred, keeping its proportions.
void DeseneazaFoaia(QPainter& p, const QRectF& zona, const ProblemaPlan& plan,
                    const lumi::cutting::Layout& layout, int foaie);

// "C12 USA INTRARE": the order and the work, as a pane is labelled.
QString Eticheta(const GeamPlan& geam);
