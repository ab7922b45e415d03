// The inventory printed from the warehouse window's "Listeaza Inventar": the
// list as the window shows it, in two columns over as many pages as it
// takes, and the list and its grid left on the row the user chose.
#include <QTest>

#include "engine/query.h"
#include "shell/Formats.h"
#include "shell/Forms.h"
#include "store/DbGrid.h"
#include "tests/documents/documents_fixture.h"
#include "tests/support/Drive.h"
#include "warehouse/Magazie.h"

namespace documents_test {
namespace {

constexpr double kColumn2 = kLeft + (kWidth - 2.0) / 2 + 2.0;  // two columns 2 mm apart
constexpr double kHeaderTop = kTop + 19.3;                     // under the title

class Inventory : public DocumentsTest {
 protected:
  // Opens the warehouse, runs `steps` in it and closes it.
  void InWarehouse(const std::function<void()>& steps) {
    InWindow([] { Form6()->ArataMagazie(); }, steps);
  }

  std::vector<PdfPage> PrintInventory(const QString& name) {
    return SavedFromPrinterOffer([] { drive::clickOn(Form6(), "ConvexBtn4"); }, name);
  }

  // Both columns' headers where a page's columns begin, with the double line
  // under them left to the picture.
  static void ExpectColumnHeaders(const PdfPage& page, double top) {
    for (double column : {kLeft, kColumn2}) {
      const auto header = LineAt(page, top, column - kTolerance, column + 80);
      ASSERT_EQ(Joined(header), "DENUMIRE PRODUS STOC");
      EXPECT_NEAR(header.front().xMin, column, kTolerance);
      EXPECT_NEAR(header.back().xMin, column + 74.1, kTolerance);
    }
  }
  static void ExpectFooter(const PdfPage& page, int number) {
    const auto footer = LineAt(page, kFooterTop);
    ASSERT_EQ(Joined(footer), "Pag. " + std::to_string(number));
    EXPECT_NEAR(footer.front().xMin, kLeft + 150.3, kTolerance);
  }
};

TEST_F(Inventory, AnEmptyListPrintsOnePageWithTheDateTitleHeadersAndPageOne) {
  const QDateTime since = QDateTime::currentDateTime();
  std::vector<PdfPage> pages;
  InWarehouse([&] { pages = PrintInventory("gol.pdf"); });
  ASSERT_EQ(pages.size(), 1u);
  const PdfPage& page = pages[0];

  // The date and time at the top, by its right edge at the band's right edge.
  const auto date = LineAt(page, kTop);
  ASSERT_EQ(date.size(), 2u);
  EXPECT_TRUE(IsTimeSince(Joined(date), since, &Formats::DateTimeDotted)) << Joined(date);
  EXPECT_NEAR(date.back().xMax, kLeft + kWidth, kTolerance);
  const PdfWord title = page.One("INVENTAR");
  EXPECT_NEAR(title.Middle(), kLeft + kWidth / 2, kTolerance);
  EXPECT_NEAR(title.yMin, kTop + 8.5, kTolerance);
  EXPECT_NEAR(title.xMax - title.xMin, TextWidthMm("INVENTAR", lumi::print::Bold(14)), kTolerance);

  ExpectColumnHeaders(page, kHeaderTop);
  ExpectFooter(page, 1);
  EXPECT_EQ(page.words.size(), 2u + 1 + 2 * 3 + 2);  // nothing else
}

TEST_F(Inventory, ALongListRunsDownBothColumnsOfEachPageInTheWindowsOrder) {
  orders_test::Shop shop;
  // 100 goods in stock, listed; goods sold out and auxiliary materials the
  // window does not show (by default: goods in stock) are not printed.
  for (int i = 1; i <= 100; ++i) {
    shop.items.push_back({.cod = i,
                          .denumire = QString("PRODUS %1").arg(i, 3, 10, QChar('0')),
                          .um = "MP",
                          .cantin = i * 1.5,
                          .stoc = i * 1.5});
  }
  shop.items[6].denumire = "STICLĂ ÎNCÂLZITĂ ȘI ȚEAVĂ";  // typed with comma below
  shop.items.push_back({.cod = 101, .denumire = "VANDUT", .um = "MP", .cantin = 2, .iesit = 2});
  shop.items.push_back(
      {.cod = 102, .denumire = "CHIT", .um = "KG", .cantin = 1, .stoc = 1, .tip = 1});
  Seed(shop);

  std::vector<PdfPage> pages;
  InWarehouse([&] { pages = PrintInventory("inventar.pdf"); });
  // 45 rows a column under the title: 90 on the first page, 10 on the next.
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].All("INVENTAR").size(), 1u);
  EXPECT_TRUE(pages[1].All("INVENTAR").empty());
  ExpectColumnHeaders(pages[0], kHeaderTop);
  ExpectColumnHeaders(pages[1], kTop);
  ExpectFooter(pages[0], 1);
  ExpectFooter(pages[1], 2);

  for (int i = 0; i < 100; ++i) {
    SCOPED_TRACE("item " + std::to_string(i + 1));
    const int page = i < 90 ? 0 : 1;
    const int onPage = i < 90 ? i : i - 90;
    const int perColumn = page == 0 ? 45 : 48;
    const double column = onPage < perColumn ? kLeft : kColumn2;
    const double top = (page == 0 ? kHeaderTop : kTop) + 6.1 + (onPage % perColumn) * 5.3;
    const auto row = LineAt(pages[page], top, column - kTolerance, column + 85);
    ASSERT_GE(row.size(), 2u);
    const std::string stock = QString::number((i + 1) * 1.5, 'f', 2).toStdString();
    const std::string name = shop.items[i].denumire.toStdString();
    EXPECT_EQ(Joined(row), (i == 6 ? "STICLĂ ÎNCÂLZITĂ ŞI ŢEAVĂ" : name) + " " + stock);
    EXPECT_NEAR(row.front().xMin, column, kTolerance);
    EXPECT_NEAR(row.back().xMax, column + 83.9, kTolerance);
  }
  for (const PdfPage& page : pages) {
    EXPECT_TRUE(page.All("VANDUT").empty());
    EXPECT_TRUE(page.All("CHIT").empty());
  }
}

TEST_F(Inventory, PrintingLeavesTheListOnTheChosenRowSoTheNextDeleteTakesThatItem) {
  orders_test::Shop shop;
  for (int i = 1; i <= 5; ++i)
    shop.items.push_back(
        {.cod = i, .denumire = QString("GEAM %1").arg(i), .um = "MP", .cantin = 3, .stoc = 3});
  Seed(shop);

  InWarehouse([&] {
    TForm6* w = Form6();
    ClickRow(w->SMDBGrid1, 2);
    ASSERT_EQ(w->M1.FieldByName("DENUMIRE").AsString(), "GEAM 3");

    const auto pages = PrintInventory("inventar.pdf");
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].All("GEAM").size(), 5u);  // every row printed

    EXPECT_EQ(w->M1.RecNo(), 2);
    EXPECT_EQ(w->SMDBGrid1->currentIndex().row(), 2);
    auto asked = drive::pressInNextModal("DA");
    drive::clickOn(w, "ConvexBtn3");
    EXPECT_TRUE(asked->seen);
  });
  QStringList left;
  for (const auto& item : ItemsOnDisk()) left << item.denumire;
  EXPECT_EQ(left, QStringList({"GEAM 1", "GEAM 2", "GEAM 4", "GEAM 5"}));
}

}  // namespace
}  // namespace documents_test
