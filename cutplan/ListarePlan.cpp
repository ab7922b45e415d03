/*
 * Builds the printed pages of the cutting plan. For each sheet of each solved plan, Macheta gives
 * the report layout and Etichete gives one row per pane. print::LayOut turns them into pages, and
 * the sheet's drawing is added to the first of those pages. The pages of all sheets are then
 * gathered in order, and a "Pag. x din y" footer is put on each once the total is known. Each
 * drawing is painted through a pointer to its plan when the page is output.
 */
#include "cutplan/ListarePlan.h"

#include <QDate>
#include <QPainter>
#include <algorithm>

#include "cutplan/DesenFoaie.h"
#include "printing/report.h"
#include "printing/row_table.h"

namespace print = lumi::print;

namespace {

// The drawing starts this many millimetres below the top of the first page, under the heading
// texts.
constexpr double kAntet = 22.0;      // the heading above the drawing
// Limits the drawing's height in millimetres, so a tall sheet still leaves room for its rows.
constexpr double kDesenMaxim = 150.0;

std::string Std(const QString& s) { return s.toStdString(); }

print::Report Macheta(const PlanGrupa& p, int foaie, int foi, double inaltimeDesen) {
  const RezumatPlan r = Rezuma(p.plan.problem, p.solutie.layout);
  const lumi::cutting::Limits& L = p.plan.problem.limits;
  print::Report raport;
  raport.title = "Plan de debitare";
  // The title band is tall enough for the heading, the drawing and a 4 mm gap, so the column
  // header and rows start below the drawing.
  raport.titleBand = {
      kAntet + inaltimeDesen + 4.0,
      {print::Text("PLAN DE DEBITARE", print::BandCentre(0), print::Bold(14)),
       print::Text(QDate::currentDate().toString("dd.MM.yyyy"), print::BandRight(1.5)),
       print::Text(QString("%1 - foaia %2 din %3").arg(p.produs).arg(foaie + 1).arg(foi), print::BandLeft(8),
                   print::Bold(11)),
       print::Text(QString("Foaie %1 x %2 mm, margine %3 mm.  Produsul: %4, sticla folosita %5 mp, "
                           "deseu %6")
                       .arg(L.sheetWidth)
                       .arg(L.sheetHeight)
                       .arg(L.trim)
                       .arg(Foi(r.foi))
                       .arg(MetriPatrati(r.sticla))
                       .arg(r.Procent()),
                   print::BandLeft(14), {"Arial", 9, false})}};
  const print::ReportFont cap = print::Bold(9);
  // Each heading uses the same x as its field in the detail band, so the values line up under
  // their headings.
  raport.columnHeader = {6.0,
                         {print::Text("NR.", print::RightEdgeAt(9), cap), print::Text("COMANDA", print::At(13), cap),
                          print::Text("LINIA", print::At(34), cap), print::Text("LUCRARE", print::At(52), cap),
                          print::Text("DIMENSIUNI (mm)", print::At(106), cap),
                          print::Text("BUCATA", print::At(138), cap), print::Text("ROTIT", print::At(157), cap)},
                         print::FrameLine::Normal};
  const print::ReportFont rand{"Arial", 9, false};
  print::ReportItem lucrare = print::Field("TITLU", print::At(52), rand);
  // The work title is limited to 52 mm, so from 52 it ends at 104, just before the size column at
  // 106.
  lucrare.widthMm = 52.0;
  raport.detail = {5.0,
                   {print::Field("NR", print::RightEdgeAt(9), print::Bold(9)), print::Field("CODCAP", print::At(13), rand),
                    print::Field("CODCOM", print::At(34), rand), lucrare, print::Field("DIM", print::At(106), rand),
                    print::Field("BUCATA", print::At(138), rand), print::Field("ROTIT", print::At(157), rand)}};
  return raport;
}

print::RowTable Etichete(const PlanGrupa& p, int foaie) {
  // These column names are the ones the detail fields read, so a name changed here must also
  // change in Macheta.
  print::RowTable randuri({"NR", "CODCAP", "CODCOM", "TITLU", "DIM", "BUCATA", "ROTIT"});
  for (const GeamAsezat& g : GeamuriPeFoaie(p.plan, p.solutie.layout, foaie)) {
    const LiniePlan& l = *g.geam->linie;
    // The size is the size ordered, not the placed one; ROTIT says whether the pane was turned.
    // The piece reads like "3/5", the third of the line's five panes.
    randuri.Add({std::to_string(g.nr), std::to_string(l.codcap), std::to_string(l.codcom), Std(l.titlu),
                 Std(QString("%1 x %2").arg(l.lungMm).arg(l.latMm)),
                 Std(QString("%1/%2").arg(g.geam->bucata).arg(l.buc)), g.rotit ? "DA" : ""});
  }
  return randuri;
}

}  // namespace

print::LaidOutReport PaginiPlan(const std::vector<PlanGrupa>& planuri) {
  print::LaidOutReport tot;
  tot.title = "Plan de debitare";
  for (const PlanGrupa& p : planuri) {
    // Plans without a solution print nothing.
    if (!p.Rezolvat()) continue;
    const lumi::cutting::Limits& L = p.plan.problem.limits;
    const int foi = NumarFoi(p.solutie.layout);
    for (int foaie = 0; foaie < foi; ++foaie) {
      // Each sheet starts from the default page setup. The last one left in tot.page also places
      // the page numbers.
      tot.page = print::PageSetup{};
      const double latime = tot.page.PrintableWidthMm();
      // The drawing is as wide as the printable area and as high as the sheet's proportions ask,
      // capped at 150 mm. With 180 mm printable, a 3000 x 2000 sheet gets 120 mm and a 2000 x 3000
      // sheet gets 150 mm. DeseneazaFoaia then draws that taller sheet narrower and centred.
      const double inaltime = std::min(kDesenMaxim, latime * L.sheetHeight / L.sheetWidth);
      print::RowTable randuri = Etichete(p, foaie);
      print::LaidOutReport pagini = print::LayOut(Macheta(p, foaie, foi, inaltime), randuri);
      // The painter runs when the page is output, long after this loop. It holds a pointer into
      // planuri, so that vector must not be changed or moved while the pages live.
      const PlanGrupa* plan = &p;
      // Only the first page of a sheet gets the drawing, in the space the title band keeps free.
      // Rows that overflow go on to following pages without it.
      pagini.pages.front().drawings.push_back(
          {.leftMm = 0,
           .topMm = kAntet,
           .widthMm = latime,
           .heightMm = inaltime,
           .paint = [plan, foaie](QPainter& painter, const QRectF& zona) {
             DeseneazaFoaia(painter, zona, plan->plan, plan->solutie.layout, foaie);
           }});
      for (print::LaidOutPage& pagina : pagini.pages) tot.pages.push_back(std::move(pagina));
    }
  }
  // Numbered across the whole plan.
  const int numar = static_cast<int>(tot.pages.size());
  // Numbering waits until all sheets are gathered, because the total is only known then.
  for (int i = 0; i < numar; ++i) {
    tot.pages[static_cast<size_t>(i)].texts.push_back({.text = QString("Pag. %1 din %2").arg(i + 1).arg(numar),
                                                       .font = {"Arial", 8, false},
                                                       .align = print::HAlign::Right,
                                                       .anchorXMm = tot.page.PrintableWidthMm(),
                                                       .topMm = tot.page.PrintableHeightMm() - 4.0,
                                                       .widthMm = {}});
  }
  // When no plan is solved, one blank page is still returned.
  if (tot.pages.empty()) tot.pages.emplace_back();
  return tot;
}
