// The list of work to execute, printed from the work-in-progress window's
// LISTEAZA: the lines not ticked as done, in the order the window shows
// them, numbered from 1, each item where the layout puts it.
#include <QTest>

#include "engine/query.h"
#include "orders/LUCRU.h"
#include "reports/Listare.h"
#include "shell/Formats.h"
#include "shell/Forms.h"
#include "tests/documents/documents_fixture.h"
#include "tests/support/Drive.h"

namespace documents_test {
namespace {

constexpr double kRowsTop = kTop + 32.0 + 6.1;  // under the title and the column headers

// The sample workshop's open goods lines (102 to do, 105 done, 300 to do)
// and two more to do, in orders due earlier and later.
orders_test::Shop WorkShop() {
  orders_test::Shop s = orders_test::SampleShop();
  for (auto& o : s.orders)
    if (o.cod == 20) o.termen = "05.03.2026";
  s.lines.push_back({.order = 20,
                     .cod = 200,
                     .item = 1,
                     .denumire = "GEAM ȘLEFUIT ĂÂÎ ȚEAVĂ",
                     .um = "MP",
                     .cant = 1.5,
                     .pret = 12.5,
                     .total = 18.75,
                     .lung = 1.5,
                     .lat = 1,
                     .buc = 4});
  s.lines.push_back({.order = 11,
                     .cod = 112,
                     .item = 2,
                     .denumire = "OGLINDA BIZOTATA",
                     .um = "MP",
                     .cant = 0.375,
                     .pret = 25,
                     .total = 9.38,
                     .lung = 0.75,
                     .lat = 0.5,
                     .buc = 12});
  return s;
}

class WorkList : public DocumentsTest {
 protected:
  void InWork(const std::function<void()>& steps) {
    InWindow([] { Form8()->ArataLucru(); }, steps);
  }
};

TEST_F(WorkList, PrintsTheLinesToDoInTheWindowsOrderNumberedFromOne) {
  Seed(WorkShop());
  const auto linesBefore = LinesOnDisk();
  const QDateTime since = QDateTime::currentDateTime();
  std::vector<PdfPage> pages;
  InWork([&] {
    TForm8* w = Form8();
    // 300 ticked as done but not saved: left out like the saved 105.
    ASSERT_TRUE(w->Lx.Locate("CODCOM", "300"));
    w->SMDBGrid1DblClick();
    w->SMDBGrid1TitleClick("TERMEN");
    pages = SavedFromPreview([] { drive::clickOn(Form8(), "BitBtn2"); }, "lucrari.pdf", nullptr,
                             [](QWidget*) {
                               // Open while shown, on the window's ordering.
                               const lumi::TQuery& lx = QRListForm()->Lx;
                               EXPECT_TRUE(lx.Active());
                               ASSERT_EQ(lx.SQL().Count(), 4);
                               EXPECT_EQ(lx.SQL()[2], "WHERE EX2=FALSE");
                               EXPECT_EQ(lx.SQL()[3], "ORDER BY TERMEN");
                             });
  });
  EXPECT_FALSE(QRListForm()->Lx.Active());
  EXPECT_EQ(QRListForm()->Lx.SQL().Count(), 0);
  EXPECT_EQ(LinesOnDisk().size(), linesBefore.size());
  ASSERT_EQ(pages.size(), 1u);
  const PdfPage& page = pages[0];

  // The title centred at the top, the date and time centred below it, with
  // the system's time separator.
  const auto title = LineAt(page, kTop);
  EXPECT_EQ(Joined(title), "LUCRARI DE EXECUTAT");
  EXPECT_NEAR((title.front().xMin + title.back().xMax) / 2, kLeft + kWidth / 2, kTolerance);
  const auto date = LineAt(page, kTop + 6.3);
  EXPECT_TRUE(IsTimeSince(Joined(date), since, &Formats::DateTimeShown)) << Joined(date);
  ASSERT_FALSE(date.empty());
  EXPECT_NEAR((date.front().xMin + date.back().xMax) / 2, kLeft + kWidth / 2, kTolerance);

  struct Header {
    const char* text;
    double at;
    bool byRightEdge;
  };
  for (const Header& h :
       {Header{"Nr.Crt.", 0.0, false}, Header{"PRODUSUL", 16.9, false}, Header{"U.M.", 67.7, false},
        Header{"CANT.", 82.5, false}, Header{"LUNGIME", 103.7, false},
        Header{"LATIME", 142.9, true}, Header{"BUCATI", 168.3, true}}) {
    const PdfWord w = page.One(h.text);
    EXPECT_NEAR(h.byRightEdge ? w.xMax : w.xMin, kLeft + h.at, kTolerance) << h.text;
    EXPECT_NEAR(w.yMin, kTop + 32.0, kTolerance) << h.text;
  }

  // Due 05.03, 10.03 and 12.03; each row: number, name, unit, then the
  // figures by their right edges.
  struct Row {
    std::string number, name, um, cant, lung, lat, buc;
  };
  const Row rows[] = {{"1", "GEAM ŞLEFUIT ĂÂÎ ŢEAVĂ", "MP", "1.500", "1.500", "1.000", "4"},
                      {"2", "GEAM 4MM", "MP", "2.000", "2.000", "1.000", "3"},
                      {"3", "OGLINDA BIZOTATA", "MP", "0.375", "0.750", "0.500", "12"}};
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& r = rows[i];
    SCOPED_TRACE("row " + r.number);
    const double top = kRowsTop + i * 5.3;
    const auto number = LineAt(page, top, 0, kLeft + 16);
    ASSERT_EQ(Joined(number), r.number);
    EXPECT_NEAR(number.back().xMax, kLeft + 11.9, kTolerance);
    const auto name = LineAt(page, top, kLeft + 16, kLeft + 68);
    EXPECT_EQ(Joined(name), r.name);
    EXPECT_NEAR(name.front().xMin, kLeft + 16.9, kTolerance);
    const auto rest = LineAt(page, top, kLeft + 68);
    ASSERT_EQ(rest.size(), 5u);
    EXPECT_EQ(rest[0].text, r.um);
    EXPECT_NEAR(rest[0].xMin, kLeft + 68.8, kTolerance);
    const std::pair<std::string, double> figures[] = {
        {r.cant, 92.3}, {r.lung, 119.3}, {r.lat, 142.9}, {r.buc, 166.2}};
    for (size_t f = 0; f < 4; ++f) {
      EXPECT_EQ(rest[f + 1].text, figures[f].first);
      EXPECT_NEAR(rest[f + 1].xMax, kLeft + figures[f].second, kTolerance) << figures[f].first;
    }
  }
  // Nothing else listed; the signature below the last row.
  EXPECT_TRUE(page.All("CHIT").empty());
  EXPECT_TRUE(page.All("TRANSPORT").empty());
  EXPECT_EQ(page.All("OGLINDA").size(), 1u);  // 105 done, 300 ticked
  EXPECT_TRUE(LineAt(page, kRowsTop + 3 * 5.3).empty());
  const PdfWord signature = page.One("Semnatura,");
  EXPECT_NEAR(signature.xMin, kLeft + 42.3, kTolerance);
  EXPECT_NEAR(signature.yMin, kRowsTop + 3 * 5.3 + 7.4, kTolerance);
}

}  // namespace
}  // namespace documents_test
