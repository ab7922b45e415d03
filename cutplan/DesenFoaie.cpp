/*
 * Paints one sheet of a cutting layout and lists the panes that lie on it. DeseneazaFoaia scales
 * sheet millimetres into the target rectangle and first covers the whole sheet with white and
 * hatching. It then paints each leftover piece and each pane over that, so only the parts neither
 * one covers stay hatched as waste. GeamuriPeFoaie gives the drawing, and the printed list, the
 * same pane numbers and the same turned flag. ScrieInDreptunghi fits each label by shrinking the
 * font and, if it still cannot fit, by dropping lines.
 */
#include "cutplan/DesenFoaie.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPen>
#include <algorithm>

namespace cut = lumi::cutting;

namespace {

const QColor kGeam(204, 228, 245);
const QColor kContur(20, 60, 110);
const QColor kRest(238, 238, 238);
const QColor kHasura(110, 110, 110);

// Writes the lines centred in `r`, as large as they fit up to `maxPx`, leaving
// out the last lines when even the smallest size is too large.
void ScrieInDreptunghi(QPainter& p, const QRectF& r, QStringList linii, double maxPx) {
  // Below this size a label is thought unreadable, so lines are dropped instead.
  const double minPx = 5.0;
  while (!linii.isEmpty()) {
    QFont font("Arial");
    // The first size tried shares 80% of the height among the lines. For a box 100 px high with 3
    // lines and a cap of 40, that gives min(40, 26.7) = 26.7 px.
    double px = std::min(maxPx, r.height() * 0.8 / linii.size());
    // Each failed try is 10% smaller, so 26.7 goes to 24, then 21.6, and so on, until the size
    // falls under minPx.
    for (; px >= minPx; px *= 0.9) {
      font.setPixelSize(std::max(1, static_cast<int>(px)));
      const QFontMetricsF m(font, p.device());
      double lat = 0;
      for (const QString& l : linii) lat = std::max(lat, m.horizontalAdvance(l));
      // The text fits when the widest line uses at most 92% of the width and all lines together
      // use at most 95% of the height, which leaves a small border.
      if (lat <= r.width() * 0.92 && m.height() * linii.size() <= r.height() * 0.95) break;
    }
    // The loop only ends with px under minPx when no size fitted.
    if (px >= minPx) {
      p.setFont(font);
      p.setPen(Qt::black);
      p.drawText(r, Qt::AlignCenter, linii.join('\n'));
      return;
    }
    // The last line is the least important, such as the size below a pane's number and label. If
    // every line is dropped, nothing is written.
    linii.removeLast();
  }
}

// Diagonal lines over the whole sheet; what is not waste is painted over them.
// Drawn as lines rather than a pattern brush, whose pattern is a few device
// pixels wide and vanishes on a printer.
void Hasureaza(QPainter& p, const QRectF& r, double linie) {
  p.save();
  p.setClipRect(r);
  QPen pen(kHasura);
  pen.setWidthF(linie * 0.6);
  p.setPen(pen);
  // The spacing is at least 4 device units, so a small drawing keeps readable hatching. A wide one
  // gets about 90 lines across.
  const double pas = std::max(4.0, r.width() / 90.0);
  // Each line rises one height over one height. Starting a full height left of the sheet lets the
  // lower-left corner be crossed too. The clip cuts off what overhangs.
  for (double x = r.left() - r.height(); x < r.right(); x += pas)
    p.drawLine(QPointF(x, r.bottom()), QPointF(x + r.height(), r.top()));
  // restore gives back the clip and pen that were in force before, so the panes drawn next are not
  // clipped by this call.
  p.restore();
}

}  // namespace

QString Eticheta(const GeamPlan& geam) {
  // geam.linie must point to a line. The label is "C" with the order code, followed by the work
  // title only when there is one.
  QString text = QString("C%1").arg(geam.linie->codcap);
  if (!geam.linie->titlu.isEmpty()) text += " " + geam.linie->titlu;
  return text;
}

int NumarFoi(const cut::Layout& layout) {
  int foi = 0;
  // Sheets are counted as the highest sheet index plus one, so an empty layout has 0 sheets.
  for (const cut::Node& n : layout.nodes) foi = std::max(foi, n.sheet + 1);
  return foi;
}

std::vector<GeamAsezat> GeamuriPeFoaie(const ProblemaPlan& plan, const cut::Layout& layout, int foaie) {
  std::vector<GeamAsezat> geamuri;
  for (const cut::Node& n : layout.nodes) {
    // A node counts as a pane only when its type indexes plan.geamuri; other nodes, such as
    // leftovers, are skipped.
    if (n.sheet != foaie || n.type < 0 || static_cast<size_t>(n.type) >= plan.geamuri.size()) continue;
    // The same index into problem.items gives the size the pane was ordered in, before any turn.
    const cut::Item& item = plan.problem.items[static_cast<size_t>(n.type)];
    // Numbers follow the order of the nodes on this sheet, 1 for the first pane found.
    geamuri.push_back({.nr = static_cast<int>(geamuri.size()) + 1,
                       .geam = &plan.geamuri[static_cast<size_t>(n.type)],
                       .x = n.x,
                       .y = n.y,
                       .lung = n.width,
                       .lat = n.height,
                       .rotit = n.width != item.width || n.height != item.height});
  }
  return geamuri;
}

void DeseneazaFoaia(QPainter& p, const QRectF& zona, const ProblemaPlan& plan, const cut::Layout& layout,
                    int foaie) {
  const cut::Limits& L = plan.problem.limits;
  // A sheet or area with no size draws nothing, which also keeps the scale from dividing by zero.
  if (L.sheetWidth <= 0 || L.sheetHeight <= 0 || zona.width() <= 0 || zona.height() <= 0) return;
  // The smaller ratio keeps the proportions. A 3000 x 2000 sheet in a 600 x 600 area gets min(0.2,
  // 0.3) = 0.2, so it is 600 x 400 and sits 100 units from the top.
  const double scara = std::min(zona.width() / L.sheetWidth, zona.height() / L.sheetHeight);
  const QRectF foaiaPe(zona.center().x() - L.sheetWidth * scara / 2, zona.center().y() - L.sheetHeight * scara / 2,
                       L.sheetWidth * scara, L.sheetHeight * scara);
  // Sheet millimetres, y up from the bottom edge, to the device.
  const auto dreptunghi = [&](int x, int y, int w, int h) {
    // y counts up from the sheet's bottom edge, so a node at y = 0 ends at foaiaPe.bottom().
    return QRectF(foaiaPe.left() + x * scara, foaiaPe.bottom() - (y + h) * scara, w * scara, h * scara);
  };
  // Line width grows with the drawing, one unit per 600 across, never under 1, so a large printed
  // page keeps its outlines visible.
  const double linie = std::max(1.0, foaiaPe.width() / 600.0);

  p.setRenderHint(QPainter::Antialiasing, false);
  p.fillRect(foaiaPe, Qt::white);
  Hasureaza(p, foaiaPe, linie);

  QPen contur(kContur);
  contur.setWidthF(linie);
  // Leftovers are filled grey over the hatching, so they read as reusable glass and not as waste.
  for (const cut::Node& n : layout.nodes) {
    if (n.sheet != foaie || n.type != cut::kLeftover) continue;
    const QRectF r = dreptunghi(n.x, n.y, n.width, n.height);
    p.fillRect(r, kRest);
    p.setPen(contur);
    p.setBrush(Qt::NoBrush);
    p.drawRect(r);
    // Leftover labels are capped smaller than pane labels (1/22 of the sheet height against 1/18).
    ScrieInDreptunghi(p, r, {"REST", QString("%1 x %2").arg(n.width).arg(n.height)}, foaiaPe.height() / 22);
  }
  // Pane fills cover the hatching in the same way; the label gives the placed size, turned when
  // the pane is turned.
  for (const GeamAsezat& g : GeamuriPeFoaie(plan, layout, foaie)) {
    const QRectF r = dreptunghi(g.x, g.y, g.lung, g.lat);
    p.setPen(contur);
    p.setBrush(kGeam);
    p.drawRect(r);
    ScrieInDreptunghi(p, r,
                      {QString::number(g.nr), Eticheta(*g.geam), QString("%1 x %2").arg(g.lung).arg(g.lat)},
                      foaiaPe.height() / 18);
  }
  // The outline is drawn last and thicker, so it lies over pane edges that touch the border of the
  // sheet.
  QPen margine(Qt::black);
  margine.setWidthF(linie * 1.5);
  p.setPen(margine);
  p.setBrush(Qt::NoBrush);
  p.drawRect(foaiaPe);
}
