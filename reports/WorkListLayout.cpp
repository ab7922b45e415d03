/*
 * Lays out the printed list of work to execute as bands: a centred title with the date label
 * beneath it, a column header closed by a double line, one detail row per record with its running
 * number, the three sizes shown to three decimals and the pieces in bold, and a signature place in
 * the summary.
 */
#include "reports/WorkListLayout.h"

using namespace lumi::print;

Report WorkListLayout() {
  Report r;
  r.title = "Lucrari de executat";
  r.titleBand = {
      32.0,
      {Text("LUCRARI DE EXECUTAT", BandCentre(), Bold(14)), Label("DataL", {}, BandCentre(6.3))}};
  r.columnHeader = {6.1,
                    {Text("Nr.Crt.", BandLeft(), Bold()), Text("PRODUSUL", At(16.9), Bold()),
                     Text("U.M.", At(67.7), Bold()), Text("CANT.", At(82.5), Bold()),
                     Text("LUNGIME", At(103.7), Bold()), Text("LATIME", RightEdgeAt(142.9), Bold()),
                     Text("BUCATI", RightEdgeAt(168.3), Bold())},
                    FrameLine::Double};
  // A long name is cut before the unit.
  ReportItem name = Field("DENUMIRE", At(16.9));
  // From 16.9 the name ends at 67.9, just short of the unit field that starts at 68.8.
  name.widthMm = 51.0;
  r.detail = {5.3,
              {RowNumber(RightEdgeAt(11.9)), name, Field("UM", At(68.8)),
               Field("CANT", RightEdgeAt(92.3), {}, "0.000"),
               Field("LUNG", RightEdgeAt(119.3), {}, "0.000"),
               Field("LAT", RightEdgeAt(142.9), {}, "0.000"),
               Field("BUC", RightEdgeAt(166.2), Bold(), "0")},
              FrameLine::Normal};
  r.summary = {16.1, {Text("Semnatura,", At(42.3, 7.4))}};
  return r;
}
