#include "reports/EstimateLayout.h"

using namespace lumi::print;

namespace {

const ReportFont kSmall{"Arial", 9.0, false};

// The order's details: a caption at the band's left edge, its value at 40.2 mm.
std::vector<ReportItem> TitleItems() {
  return {Label("LSoc", {}, BandLeft()),
          Label("LCF", {}, BandLeft(4.2)),
          Label("QRLabel5", {}, BandRight()),
          Text("DEVIZ DE LUCRARE,", BandCentre(8.5), Bold(14)),
          Label("QRLabel11", {}, BandCentre(14.8), Bold()),
          Text("Nume si prenume client :", BandLeft(21.2)),
          Label("QRLabel9", {}, At(40.2, 21.2)),
          Text("Termen de predare        :", BandLeft(25.4)),
          Label("QRLabel13", {}, At(40.2, 25.4))};
}

}  // namespace

Report EstimateLayout() {
  Report r;
  r.title = "Deviz";
  r.titleBand = {32.0, TitleItems()};
  r.columnHeader = {6.1,
                    {Text("LUCRAREA", BandLeft(), Bold()), Text("PRODUSUL", At(33.9), Bold()),
                     Text("DIMENSIUNI", At(86.8), Bold()), Text("U.M.", At(110.1), Bold()),
                     Text("CANT.", At(120.7), Bold()), Text("PRET", At(133.3), Bold()),
                     Text("BUC.", At(146.1), Bold()), Text("VALOARE", BandRight(), Bold())},
                    FrameLine::Double};
  // A work's name runs over the empty product column of its heading row and
  // is cut before the first figure; a product's name is cut before its length.
  ReportItem work = Field("LUCRARE", BandLeft(), Bold());
  work.widthMm = 84.0;
  ReportItem product = Field("DENUMIRE", At(33.9), kSmall);
  product.widthMm = 49.0;
  r.detail = {5.3,
              {work, product, Field("LUNG", RightEdgeAt(93.9), kSmall, "0.000"),
               Text("X", At(95.2)), Field("LAT", RightEdgeAt(106.6), kSmall, "0.000"),
               Field("UM", At(110.1), kSmall), Field("CANT", RightEdgeAt(129.9), kSmall, "0.000"),
               Field("PRET", RightEdgeAt(142.6), kSmall, "0.00"),
               Field("BUC", RightEdgeAt(153.2), kSmall, "0.00"),
               Field("TOTAL", BandRight(), kSmall, "0.00")}};
  r.summary = {16.1,
               {Text("TOTAL DEVIZ :", At(110.1), Bold()),
                Label("QRLabel18", {}, BandRight(), Bold()), Text("Semnatura,", At(42.3, 7.4))}};
  return r;
}
