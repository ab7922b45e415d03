// The estimate of an order, printed from the orders window's "&Listeaza
// comanda": the company from the administration window, the order's number,
// dates, client and stored total, and its works each with its name in bold
// on the line of its total and its products below.
#include <QLineEdit>
#include <QPushButton>

#include "admin/Unit4.h"
#include "engine/query.h"
#include "orders/Comenzi.h"
#include "printing/report_error.h"
#include "reports/Listare.h"
#include "shell/Formats.h"
#include "shell/Forms.h"
#include "tests/documents/documents_fixture.h"
#include "tests/support/Drive.h"
#include "tests/support/Gallery.h"

namespace documents_test {
namespace {

using lumi::print::Bold;
using lumi::print::ReportFont;

constexpr double kRowsTop = kTop + 32.0 + 6.1;
const ReportFont kRegular{};
const ReportFont kSmall{"Arial", 9.0, false};

// The estimate's column headers, where the layout puts them.
void ExpectColumnHeaders(const PdfPage& page) {
  const auto headers = LineAt(page, kTop + 32.0);
  ASSERT_EQ(Joined(headers), "LUCRAREA PRODUSUL DIMENSIUNI U.M. CANT. PRET BUC. VALOARE");
  const double at[] = {0.0, 33.9, 86.8, 110.1, 120.7, 133.3, 146.1};
  for (size_t i = 0; i < std::size(at); ++i)
    EXPECT_NEAR(headers[i].xMin, kLeft + at[i], kTolerance) << headers[i].text;
  EXPECT_NEAR(headers.back().xMax, kLeft + kWidth, kTolerance);
}

// The summary after `rows` detail rows: the stored total by the band's right
// edge, the signature below.
void ExpectSummary(const PdfPage& page, int rows, const std::string& total) {
  const double top = kRowsTop + rows * 5.3;
  const auto line = LineAt(page, top);
  ASSERT_EQ(Joined(line), "TOTAL DEVIZ : " + total);
  EXPECT_NEAR(line.front().xMin, kLeft + 110.1, kTolerance);
  EXPECT_NEAR(line.back().xMax, kLeft + kWidth, kTolerance);
  EXPECT_NEAR(line.back().xMax - line.back().xMin, TextWidthMm(line.back().text.c_str(), Bold()),
              kTolerance);
  const PdfWord signature = page.One("Semnatura,");
  EXPECT_NEAR(signature.xMin, kLeft + 42.3, kTolerance);
  EXPECT_NEAR(signature.yMin, top + 7.4, kTolerance);
}

class Estimate : public DocumentsTest {};

TEST_F(Estimate, ShowsTheCompanyTheOrderItsWorksAndItsStoredTotal) {
  orders_test::Shop shop = orders_test::SampleShop();
  for (auto& o : shop.orders)
    if (o.cod == 10) o.cost = 180;  // stored; the lines add up to 175
  Seed(shop);
  Form4()->Edit1->setText("SC STICLĂRIA ÎNCÂNTAREA SRL");
  Form4()->Edit4->setText("RO 4455667");

  const QDateTime since = QDateTime::currentDateTime();
  std::vector<PdfPage> pages;
  QString suggested;
  InOrders([&] {
    ChooseClient("ALFA SRL");
    ChooseOrder(10);
    pages = SavedFromPreview([] { drive::clickOn(Form7(), "ConvexBtn8"); }, "deviz.pdf", &suggested,
                             [](QWidget*) {
                               const lumi::TQuery& dx = QRListForm()->Dx;
                               EXPECT_TRUE(dx.Active());
                               ASSERT_EQ(dx.SQL().Count(), 4);
                               EXPECT_EQ(dx.SQL()[2], "WHERE CODCAP=10");
                               if (!gallery::Folder().isEmpty()) gallery::Shot("deviz-preview");
                             });
  });
  EXPECT_EQ(suggested, "Deviz 10.pdf");
  EXPECT_FALSE(QRListForm()->Dx.Active());
  EXPECT_EQ(QRListForm()->Dx.SQL().Count(), 0);
  ASSERT_EQ(pages.size(), 1u);
  const PdfPage& page = pages[0];

  // Title band: company name and fiscal code at the left, the date at the
  // right, the heading and the order's number centred, client and due date.
  const auto company = LineAt(page, kTop, 0, kLeft + 100);
  EXPECT_EQ(Joined(company), "SC STICLĂRIA ÎNCÂNTAREA SRL");
  EXPECT_NEAR(company.front().xMin, kLeft, kTolerance);
  const auto date = LineAt(page, kTop, kLeft + 100);
  EXPECT_TRUE(IsTimeSince(Joined(date), since, &Formats::DateTimeDotted)) << Joined(date);
  ASSERT_FALSE(date.empty());
  EXPECT_NEAR(date.back().xMax, kLeft + kWidth, kTolerance);
  const auto fiscal = LineAt(page, kTop + 4.2);
  EXPECT_EQ(Joined(fiscal), "RO 4455667");
  EXPECT_NEAR(fiscal.front().xMin, kLeft, kTolerance);

  struct Centred {
    double down;
    std::string text;
    ReportFont font;
  };
  for (const Centred& c : {Centred{8.5, "DEVIZ DE LUCRARE,", Bold(14)},
                           Centred{14.8, "Nr. 10 / 01.03.2026", Bold()}}) {
    const auto line = LineAt(page, kTop + c.down);
    EXPECT_EQ(Joined(line), c.text);
    ASSERT_FALSE(line.empty());
    EXPECT_NEAR((line.front().xMin + line.back().xMax) / 2, kLeft + kWidth / 2, kTolerance);
    EXPECT_NEAR(line.back().xMax - line.front().xMin,
                TextWidthMm(QString::fromStdString(c.text), c.font), kTolerance)
        << c.text;
  }
  struct Detail {
    double down;
    std::string caption, value;
  };
  for (const Detail& d : {Detail{21.2, "Nume si prenume client :", "ALFA SRL"},
                          Detail{25.4, "Termen de predare :", "10.03.2026"}}) {
    const auto caption = LineAt(page, kTop + d.down, 0, kLeft + 40);
    EXPECT_EQ(Joined(caption), d.caption);
    ASSERT_FALSE(caption.empty());
    EXPECT_NEAR(caption.front().xMin, kLeft, kTolerance);
    const auto value = LineAt(page, kTop + d.down, kLeft + 40);
    EXPECT_EQ(Joined(value), d.value);
    ASSERT_FALSE(value.empty());
    EXPECT_NEAR(value.front().xMin, kLeft + 40.2, kTolerance);
  }
  ExpectColumnHeaders(page);

  // By work title, then product: the line outside any work first, each
  // work's heading (bold name, zeros and its total), then its products in
  // alphabetical order with the work column empty.
  struct Row {
    std::string work, product;
    std::vector<std::string> figures;  // LUNG X LAT UM CANT PRET BUC TOTAL
  };
  const Row rows[] = {
      {"", "TRANSPORT", {"0.000", "X", "0.000", "BUC", "1.000", "50.00", "1.00", "50.00"}},
      {"FEREASTRA BAIE", "", {"0.000", "X", "0.000", "0.000", "0.00", "0.00", "25.00"}},
      {"", "OGLINDA", {"1.000", "X", "1.000", "MP", "1.000", "25.00", "1.00", "25.00"}},
      {"USA INTRARE", "", {"0.000", "X", "0.000", "0.000", "0.00", "0.00", "100.00"}},
      {"", "CHIT", {"0.000", "X", "0.000", "KG", "1.000", "25.00", "1.00", "25.00"}},
      {"", "GEAM 4MM", {"2.000", "X", "1.000", "MP", "2.000", "12.50", "3.00", "75.00"}},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& r = rows[i];
    SCOPED_TRACE("row " + std::to_string(i + 1));
    const double top = kRowsTop + i * 5.3;
    const auto work = LineAt(page, top, 0, kLeft + 33);
    EXPECT_EQ(Joined(work), r.work);
    if (!work.empty()) {
      EXPECT_NEAR(work.front().xMin, kLeft, kTolerance);
      EXPECT_NEAR(work.back().xMax - work.front().xMin,
                  TextWidthMm(QString::fromStdString(r.work), Bold()), kTolerance);
    }
    const auto product = LineAt(page, top, kLeft + 33, kLeft + 80);
    EXPECT_EQ(Joined(product), r.product);
    if (!product.empty()) {
      EXPECT_NEAR(product.front().xMin, kLeft + 33.9, kTolerance);
      EXPECT_NEAR(product.back().xMax - product.front().xMin,
                  TextWidthMm(QString::fromStdString(r.product), kSmall), kTolerance);
    }
    std::vector<PdfWord> figures = LineAt(page, top, kLeft + 80);
    std::vector<std::string> texts;
    for (const PdfWord& w : figures) texts.push_back(w.text);
    ASSERT_EQ(texts, r.figures);
    // LUNG, X, LAT, [UM,] CANT, PRET, BUC, TOTAL by their edges.
    const bool unit = figures.size() == 8;
    EXPECT_NEAR(figures[0].xMax, kLeft + 93.9, kTolerance);
    EXPECT_NEAR(figures[1].xMin, kLeft + 95.2, kTolerance);
    EXPECT_NEAR(figures[2].xMax, kLeft + 106.6, kTolerance);
    if (unit) {
      EXPECT_NEAR(figures[3].xMin, kLeft + 110.1, kTolerance);
    }
    const size_t c = unit ? 4 : 3;
    EXPECT_NEAR(figures[c].xMax, kLeft + 129.9, kTolerance);
    EXPECT_NEAR(figures[c + 1].xMax, kLeft + 142.6, kTolerance);
    EXPECT_NEAR(figures[c + 2].xMax, kLeft + 153.2, kTolerance);
    EXPECT_NEAR(figures[c + 3].xMax, kLeft + kWidth, kTolerance);
    EXPECT_NEAR(figures[c + 3].xMax - figures[c + 3].xMin,
                TextWidthMm(figures[c + 3].text.c_str(), kSmall), kTolerance);
  }
  ExpectSummary(page, static_cast<int>(std::size(rows)), "180.00");
}

TEST_F(Estimate, AnOrderWithoutLinesIsRefusedAtTheButtonAndPrintsHeadersAndTotalDirectly) {
  Seed(orders_test::SampleShop());
  InOrders([&] {
    ChooseClient("BETA GLASS");
    ChooseOrder(20);
    drive::clickOn(Form7(), "ConvexBtn8");  // no preview opens
    EXPECT_EQ(BalloonText(), "Nu aveti ce lista !");
    EXPECT_EQ(BalloonControl(), static_cast<QWidget*>(Form7()->ConvexBtn8));
  });

  TQRListForm* f = QRListForm();
  f->QuickRep1.SetCaption("QRLabel11", "Nr. 20 / 01.03.2026");
  f->QuickRep1.SetCaption("QRLabel18", "0.00");
  const auto pages = SavedFromPreview([f] { f->ListeazaDeviz("20"); }, "gol.pdf");
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(Joined(LineAt(pages[0], kTop + 8.5)), "DEVIZ DE LUCRARE,");
  EXPECT_EQ(Joined(LineAt(pages[0], kTop + 14.8)), "Nr. 20 / 01.03.2026");
  ExpectColumnHeaders(pages[0]);
  ExpectSummary(pages[0], 0, "0.00");
  EXPECT_FALSE(f->Dx.Active());

  // A code that is not a number never reaches the statement.
  EXPECT_THROW(f->ListeazaDeviz("20 OR CODCAP>0"), lumi::print::ReportError);
  EXPECT_FALSE(f->Dx.Active());
  EXPECT_EQ(f->Dx.SQL().Count(), 0);
}

}  // namespace
}  // namespace documents_test
