#include "reports/InventoryLayout.h"

using namespace lumi::print;

Report InventoryLayout() {
  Report r;
  r.title = "Inventar";
  r.page.columns = 2;
  r.page.columnGapMm = 2.0;
  r.titleBand = {19.3,
                 {Label("Data1", {}, BandRight()), Text("INVENTAR", BandCentre(8.5), Bold(14))}};
  r.columnHeader = {6.1,
                    {Text("DENUMIRE PRODUS", BandLeft(), Bold()), Text("STOC", At(74.1), Bold())},
                    FrameLine::Double};
  // A long name is cut before it reaches the stock figure of its row.
  ReportItem name = Field("DENUMIRE", BandLeft());
  name.widthMm = 69.0;
  r.detail = {5.3, {name, Field("STOC", RightEdgeAt(83.9), {}, "0.00")}};
  r.pageFooter = {6.3, {PageNumber("Pag. ", At(150.3))}};
  return r;
}
