// Names as long as their columns allow (40 characters for a product, 60 for
// a work) are cut before the figures of their row, in each document, so
// that no figure is printed over.
#include <QTest>

#include "orders/Comenzi.h"
#include "orders/LUCRU.h"
#include "reports/Listare.h"
#include "shell/Forms.h"
#include "tests/documents/documents_fixture.h"
#include "tests/support/Drive.h"
#include "warehouse/Magazie.h"

namespace documents_test {
namespace {

// Both the seeded item and the goods line use this name, so the one string reaches the inventory
// row, the work list row and the estimate's product row.
const QString kProduct = "GEAM SECURIZAT MATUIT, MARGINI SLEFUITE";  // 40
// The title of both order lines; the estimate prints it on its own row above the product, so the
// work-name column's limit is tested with it.
const QString kWork = "VITRINA FRIGORIFICA CU USI GLISANTE SI POLITE DIN STICLA";

// Each test starts from one product, one client and one order whose two lines give the four
// documents' rows.
class LongNames : public DocumentsTest {
 protected:
  void SetUp() override {
    DocumentsTest::SetUp();
    orders_test::Shop s;
    // The stock of 12.5 becomes the inventory's "12.50"; with cantin 20 and iesit 7.5 the item
    // still counts as in stock, so the inventory lists it.
    s.items = {{.cod = 1,
                .denumire = kProduct,
                .um = "MP",
                .cantin = 20,
                .pret = 10,
                .stoc = 12.5,
                .iesit = 7.5}};
    s.clients = {{.cod = 1, .nume = "ALFA SRL"}};
    s.orders = {{.cod = 40, .client = 1, .cost = 75, .rest = 75}};
    s.lines = {{.order = 40, .cod = 400, .total = 75, .titlu = kWork},
               {.order = 40,
                .cod = 401,
                .item = 1,
                .denumire = kProduct,
                .um = "MP",
                .cant = 7.5,
                .pret = 10,
                .total = 75,
                .lung = 2.5,
                .lat = 1.5,
                .titlu = kWork,
                .buc = 2}};
    Seed(s);
  }
};

TEST_F(LongNames, AreCutBeforeTheFiguresOfTheirRow) {
  std::vector<PdfPage> inventory, work, estimate;
  InWindow([] { Form6()->ArataMagazie(); },
           [&] {
             inventory =
                 SavedFromPrinterOffer([] { drive::clickOn(Form6(), "ConvexBtn4"); }, "i.pdf");
           });
  InWindow([] { Form8()->ArataLucru(); },
           [&] { work = SavedFromPreview([] { drive::clickOn(Form8(), "BitBtn2"); }, "l.pdf"); });
  InOrders(
      [&] { estimate = SavedFromPreview([] { drive::clickOn(Form7(), "ConvexBtn8"); }, "d.pdf"); });
  ASSERT_EQ(inventory.size(), 1u);
  ASSERT_EQ(work.size(), 1u);
  ASSERT_EQ(estimate.size(), 1u);

  // One row of one document: where the name starts, the edge it must not pass, and the figure that
  // must follow the name.
  struct Case {
    const char* what;
    const PdfPage& page;
    double top, from, limit;  // the name starts at `from` and must end by `limit`
    std::string firstWord;
    double figureEdge;  // the right edge of the figure that follows
    std::string figure;
  };
  // The first row sits 6.1 mm under column headers at kTop + 32.0, as in the work list.
  const double rows = kTop + 32.0 + 6.1;
  // The estimate prints the work row first and the product row one row (5.3 mm) below it.
  const Case cases[] = {
      {"inventory", inventory[0], kTop + 19.3 + 6.1, 0.0, 69.0, "GEAM", 83.9, "12.50"},
      {"work list", work[0], rows, 16.9, 16.9 + 51.0, "GEAM", 92.3, "7.500"},
      {"estimate's work", estimate[0], rows, 0.0, 84.0, "VITRINA", 93.9, "0.000"},
      {"estimate's product", estimate[0], rows + 5.3, 33.9, 33.9 + 49.0, "GEAM", 93.9, "2.500"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Takes only the words that start between the name's own column and the limit, so a figure
    // past the limit is not counted as part of the name.
    const auto name = LineAt(c.page, c.top, kLeft + c.from - kTolerance, kLeft + c.limit);
    // A name shortened to fewer than three words would mean it was dropped rather than cut at the
    // column's edge.
    ASSERT_GE(name.size(), 3u);  // cut, not dropped
    EXPECT_EQ(name.front().text, c.firstWord);
    EXPECT_NEAR(name.front().xMin, kLeft + c.from, kTolerance);
    EXPECT_LE(name.back().xMax, kLeft + c.limit + kTolerance);
    // Takes the words right of the limit; the figure is found among them by its right edge,
    // because other words may come before it.
    const auto after = LineAt(c.page, c.top, kLeft + c.limit);
    ASSERT_FALSE(after.empty());
    const auto figure = std::find_if(after.begin(), after.end(), [&](const PdfWord& w) {
      return std::abs(w.xMax - (kLeft + c.figureEdge)) < kTolerance;
    });
    ASSERT_NE(figure, after.end());
    EXPECT_EQ(figure->text, c.figure);
    // The cut name must end before the figure begins, so no figure is printed over.
    EXPECT_GT(figure->xMin, name.back().xMax);
  }
}

}  // namespace
}  // namespace documents_test
