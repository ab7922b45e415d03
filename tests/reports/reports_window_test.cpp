// The reports window driven as the workshop uses it: opened through its
// operation, the period changed with its pickers, the grids ordered by their
// titles; every figure checked against sums computed in the test from the
// rows seeded.
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTabWidget>
#include <QToolButton>
#include <algorithm>
#include <memory>
#include <stdexcept>

#include "engine/query.h"
#include "reports/Rapoarte.h"
#include "shell/Forms.h"
#include "shell/Globals.h"
#include "shell/Unit3.h"
#include "shell/Unit7.h"
#include "store/DbGrid.h"
#include "tests/reports/reports_fixture.h"
#include "tests/support/Drive.h"

namespace reports_test {
namespace {

TForm9* W() { return Form9(); }

// Makes the statement containing `part` fail, `times` times.
void FailStatement(const std::string& part, int times = 1) {
  auto left = std::make_shared<int>(times);
  lumi::DefaultSession().SetStatementHook([part, left](const std::string& sql) {
    if (*left > 0 && sql.find(part) != std::string::npos) {
      --*left;
      throw std::runtime_error("disc plin");
    }
  });
}

TEST_F(ReportsTest, ShowsThePeriodsFiguresAndRemovesItsTablesOnClosing) {
  const Workshop w = SampleWorkshop();
  SeedWorkshop(w);
  // The window is made with the last thirty days.
  EXPECT_EQ(W()->Data1->date(), QDate::currentDate().addDays(-30));
  EXPECT_EQ(W()->Data2->date(), QDate::currentDate());
  EXPECT_EQ(W()->Data1->displayFormat(), "dd.MMM.yyyy");
  // Opened from the toolbar's "Rapoarte".
  Form3()->SeteazaDeblocare(true);
  auto seen = drive::onNextModal([&](QWidget* win) {
    EXPECT_EQ(win, W());
    EXPECT_EQ(win->windowTitle(), "Rapoarte");
    EXPECT_TRUE(win->isMaximized());
    for (int n = 1; n <= 4; ++n) EXPECT_TRUE(ScratchOnDisk(n)) << n;
    const QStringList tabs = {"  MARFA  ", "  COMENZI  ", "  INCASARI  ", "  COMENZI IN LUCRU  "};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(W()->PageControl1->tabText(i), tabs[i]);
    // Every figure for a period of movement, and the orders in progress of
    // any date (13 is of January).
    struct Case {
      const char* name;
      QDate d1, d2;
    };
    const Case cases[] = {
        {"March", Day("01.03.2026"), Day("31.03.2026")},
        {"early March: receipts of the 5th, not the 6th", Day("01.03.2026"), Day("05.03.2026")},
        {"one day of materials only, after a period of goods", Day("05.03.2026"),
         Day("05.03.2026")},
        {"the 6th: its receipt only", Day("06.03.2026"), Day("06.03.2026")},
        {"a year of no movement", Day("01.01.2025"), Day("31.12.2025")},
        {"the old order's month", Day("01.01.2026"), Day("31.01.2026")},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      SetPeriod(c.d1, c.d2);
      EXPECT_EQ(ShownTotals(), ExpectedTotals(w, c.d1, c.d2));
      EXPECT_EQ(ShownGoods(), ExpectedGoods(w, c.d1, c.d2));
      EXPECT_EQ(ShownCodes(2), ExpectedOrders(w, c.d1, c.d2));
      EXPECT_EQ(ShownCodes(3), ExpectedReceipts(w, c.d1, c.d2));
      EXPECT_EQ(ShownCodes(4), ExpectedOpenOrders(w));
      EXPECT_EQ(W()->Recalculare, 0);
    }
    // The cases above are meant to show these; a change of the sample that
    // lost them would make the table above prove less.
    EXPECT_EQ(ExpectedTotals(w, Day("05.03.2026"), Day("05.03.2026"))[1], "0.00");
    EXPECT_NE(ExpectedTotals(w, Day("05.03.2026"), Day("05.03.2026"))[2], "0.00");
    EXPECT_EQ(ExpectedTotals(w, Day("01.01.2025"), Day("31.12.2025")).mid(0, 8),
              QStringList(8, "0.00"));
    EXPECT_NE(ExpectedTotals(w, Day("01.01.2025"), Day("31.12.2025"))[8], "0.00");
    EXPECT_TRUE(ExpectedOpenOrders(w).contains("13"));
    drive::pressKey(win, "SMDBGrid1", Qt::Key_Escape);
  });
  drive::clickOn(Form3(), "ToolButton7");
  EXPECT_TRUE(seen->seen);
  for (int n = 1; n <= 4; ++n) EXPECT_FALSE(ScratchOnDisk(n)) << n;
  EXPECT_FALSE(Contor()->isVisible());
  EXPECT_TRUE(Form3()->isEnabled());
}

// The grids are filled in the columns their titles name, with the formats
// of money and dates.
TEST_F(ReportsTest, GridsShowTheirColumnsUnderTheirTitles) {
  SeedWorkshop(SampleWorkshop());
  InReports([&] {
    SetPeriod(Day("01.03.2026"), Day("31.03.2026"));
    const QStringList titles[] = {
        {"FURNIZOR", "DATA IN.", "VALOARE"},
        {"CLIENT", "DATA", "TERMEN", "NR.COM.", "COST", "REST", "PREDAT"},
        {"DATA", "Nr.COM.", "CLIENT", "SUMA", "DOC.JUSTIFICATIV"},
        {"Nr.COM.", "CLIENT", "DATA", "TERMEN", "COST", "REST"},
    };
    DbGrid* const grids[] = {W()->SMDBGrid1, W()->SMDBGrid2, W()->SMDBGrid3, W()->SMDBGrid4};
    for (int g = 0; g < 4; ++g) {
      QStringList shown;
      for (int c = 0; c < grids[g]->model()->columnCount(); ++c)
        shown << grids[g]->model()->headerData(c, Qt::Horizontal).toString();
      EXPECT_EQ(shown, titles[g]);
    }
    const QLocale l;
    const QString march2 = "02." + l.monthName(3, QLocale::ShortFormat) + ".2026";
    EXPECT_EQ(Listed(W()->SMDBGrid1, 1)[0], march2);
    EXPECT_EQ(Listed(W()->SMDBGrid1, 2)[0], "1750.00");
    // The first order of the period by date and client: ALFA SRL's 10.
    const QStringList first = {Listed(W()->SMDBGrid2, 0)[0], Listed(W()->SMDBGrid2, 3)[0],
                               Listed(W()->SMDBGrid2, 4)[0], Listed(W()->SMDBGrid2, 5)[0],
                               Listed(W()->SMDBGrid2, 6)[0]};
    EXPECT_EQ(first, QStringList({"ALFA SRL", "10", "175.00", "75.00", "NU"}));
    EXPECT_EQ(Listed(W()->SMDBGrid3, 4)[0], "CHITANTA 7");
  });
}

// The counter moves through its steps as the tables are built, and is gone,
// with the toolbar given back, once the window shows.
TEST_F(ReportsTest, TheProgressCounterFollowsTheBuild) {
  SeedWorkshop(SampleWorkshop());
  QStringList seen;
  lumi::DefaultSession().SetStatementHook([&](const std::string& sql) {
    const std::pair<const char*, const char*> marks[] = {
        {"T1.dbf\"\n(", "T1"}, {"T2.dbf\"\n(", "T2"},      {"T3.dbf\"\n(", "T3"},
        {"T4.dbf\"\n(", "T4"}, {"SUM(REST)", "rest"}, {"AS TTT", "period"}};
    for (const auto& [part, step] : marks)
      if (sql.find(part) != std::string::npos)
        seen << QString(step) + " " + Contor()->Label2->text();
  });
  auto shown = drive::onNextModal([&](QWidget*) {
    EXPECT_EQ(Contor()->Label2->text(), "100%");
    EXPECT_FALSE(Contor()->isVisible());
    EXPECT_TRUE(Form3()->isEnabled());
    drive::pressKey(W(), "SMDBGrid1", Qt::Key_Escape);
  });
  W()->ArataRaport();
  EXPECT_TRUE(shown->seen);
  EXPECT_EQ(Contor()->Label1->text(), "Creez raportul...");
  EXPECT_EQ(seen, QStringList({"T1 0%", "T2 20%", "T3 40%", "T4 60%", "rest 80%", "period 85%"}));
}

// Two changes of period while a recount runs give one more recount, with
// both new dates, not two and not a nested one.
TEST_F(ReportsTest, DatesChangedDuringARecountGiveOneMoreRecount) {
  const Workshop w = SampleWorkshop();
  SeedWorkshop(w);
  InReports([&] {
    SetPeriod(Day("01.01.2025"), Day("31.12.2025"));
    int recounts = 0;
    bool changed = false;
    lumi::DefaultSession().SetStatementHook([&](const std::string& sql) {
      if (sql.find("AS TTT") != std::string::npos) ++recounts;
      if (!changed && sql.find("SUM(CANTIN*PRET) AS TOTAL") != std::string::npos) {
        changed = true;  // the user picks both dates while the totals are summed
        SetPeriod(Day("01.03.2026"), Day("31.03.2026"));
        EXPECT_EQ(W()->Recalculare, 3);
      }
    });
    W()->Data1->setDate(Day("01.02.2026"));
    EXPECT_EQ(recounts, 2);
    EXPECT_EQ(W()->Recalculare, 0);
    EXPECT_EQ(ShownTotals(), ExpectedTotals(w, Day("01.03.2026"), Day("31.03.2026")));
    EXPECT_EQ(ShownGoods(), ExpectedGoods(w, Day("01.03.2026"), Day("31.03.2026")));
  });
}

// A recount that fails is reported, shows "0.00" for the group it could not
// sum and the period's figures for the others, and lets the next change of
// period recount as usual.
TEST_F(ReportsTest, AFailedRecountIsFollowedByAGoodOne) {
  const Workshop w = SampleWorkshop();
  SeedWorkshop(w);
  InReports([&] {
    SetPeriod(Day("01.03.2026"), Day("31.03.2026"));
    drive::ErrorReports errors;
    FailStatement("SUM(Z.TOTAL) AS TOT1");
    W()->Data2->setDate(Day("20.03.2026"));
    EXPECT_EQ(errors.texts(), QStringList({"disc plin"}));
    EXPECT_EQ(W()->Recalculare, 0);
    QStringList expected = ExpectedTotals(w, Day("01.03.2026"), Day("20.03.2026"));
    for (int i = 3; i <= 6; ++i) expected[i] = "0.00";  // the orders' group
    EXPECT_EQ(ShownTotals(), expected);
    EXPECT_EQ(ShownCodes(2), ExpectedOrders(w, Day("01.03.2026"), Day("20.03.2026")));

    W()->Data1->setDate(Day("02.03.2026"));
    EXPECT_EQ(errors.texts().size(), 1);
    EXPECT_EQ(ShownTotals(), ExpectedTotals(w, Day("02.03.2026"), Day("20.03.2026")));
  });
}

// A statement that fails while the window is built is reported; the window
// still opens with all the rest built, and no total of the last opening
// stays on screen.
TEST_F(ReportsTest, AFailureWhileBuildingLeavesTheRestCurrent) {
  const Workshop w = SampleWorkshop();
  SeedWorkshop(w);
  const QDate d1 = Day("01.03.2026"), d2 = Day("31.03.2026");
  W()->Data1->setDate(d1);
  W()->Data2->setDate(d2);
  InReports([] {});  // totals of a first opening on screen
  struct Case {
    const char* name;
    std::string failing;
    int emptyGrid;      // 0: none
    int zeroFrom, zeroTo;  // totals shown "0.00" (indexes of ExpectedTotals)
  };
  const Case cases[] = {
      {"goods table", "T1.dbf\"\nSELECT", 1, -1, -1},
      {"orders table", "T2.dbf\"\nSELECT", 2, -1, -1},
      {"receipts table", "T3.dbf\"\nSELECT", 3, -1, -1},
      {"orders in progress", "T4.dbf\"\nSELECT", 4, -1, -1},
      {"rest to collect", "SUM(REST)", 0, 8, 8},
      {"period's goods total", "SUM(CANTIN*PRET) AS TOTAL", 0, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    drive::ErrorReports errors;
    FailStatement(c.failing);
    InReports([&] {
      EXPECT_EQ(errors.texts(), QStringList({"disc plin"}));
      EXPECT_FALSE(Contor()->isVisible());
      EXPECT_TRUE(Form3()->isEnabled());
      QStringList expected = ExpectedTotals(w, d1, d2);
      for (int i = c.zeroFrom; i >= 0 && i <= c.zeroTo; ++i) expected[i] = "0.00";
      EXPECT_EQ(ShownTotals(), expected);
      const QStringList grids[] = {ExpectedGoods(w, d1, d2), ExpectedOrders(w, d1, d2),
                                   ExpectedReceipts(w, d1, d2), ExpectedOpenOrders(w)};
      const QStringList shown[] = {ShownGoods(), ShownCodes(2), ShownCodes(3), ShownCodes(4)};
      for (int g = 0; g < 4; ++g)
        EXPECT_EQ(shown[g], g + 1 == c.emptyGrid ? QStringList() : grids[g]) << "grid " << g + 1;
      // The period can still be changed; the rest is summed only on opening.
      SetPeriod(d1.addDays(1), d2);
      QStringList after = ExpectedTotals(w, d1.addDays(1), d2);
      if (c.zeroTo == 8) after[8] = "0.00";
      EXPECT_EQ(ShownTotals(), after);
      SetPeriod(d1, d2);
    });
    lumi::DefaultSession().SetStatementHook(nullptr);
  }
}

// One delivery worth more than the shop's own money columns hold is summed
// and listed like any other.
TEST_F(ReportsTest, ADeliveryWorth110000IsListedAndSummed) {
  Workshop w = SampleWorkshop();
  w.deliveries.push_back({9, "GEAM FLOTAT", "12.03.2026", "STICLA SA", 2000, 55, 0});
  SeedWorkshop(w);
  drive::ErrorReports errors;
  InReports([&] {
    SetPeriod(Day("12.03.2026"), Day("12.03.2026"));
    EXPECT_EQ(ShownGoods(), QStringList({"STICLA SA|110000.00"}));
    EXPECT_EQ(W()->Label29->text(), "110000.00");
    SetPeriod(Day("01.03.2026"), Day("31.03.2026"));
    EXPECT_EQ(ShownTotals(), ExpectedTotals(w, Day("01.03.2026"), Day("31.03.2026")));
    EXPECT_EQ(ShownGoods(), ExpectedGoods(w, Day("01.03.2026"), Day("31.03.2026")));
  });
  EXPECT_EQ(errors.texts(), QStringList());
}

// A click on a title orders the grid by its column and keeps its period and
// its row; a second click on it reverses the order. The goods tab's row is
// found again by its summed value (0.1 + 0.2 for MIXT SRL).
TEST_F(ReportsTest, TitleClicksOrderTheGridKeepingThePeriodAndTheRow) {
  const Workshop w = SampleWorkshop();
  SeedWorkshop(w);
  InReports([&] {
    const QDate d1 = Day("01.03.2026"), d2 = Day("31.03.2026");
    SetPeriod(d1, d2);
    lumi::TQuery& t1 = W()->T1;
    ASSERT_TRUE(t1.Locate("FURNIZOR", "MIXT SRL"));
    ClickTitle(1, "VALOARE");
    EXPECT_EQ(t1.SQL()[3], "ORDER BY TOTAL");
    EXPECT_EQ(Listed(W()->SMDBGrid1, 0),
              QStringList({"ALFA DOP", "MIXT SRL", "CHIMICA", "STICLA SA"}));
    EXPECT_EQ(t1.FieldByName("FURNIZOR").AsString(), "MIXT SRL");
    ClickTitle(1, "VALOARE");
    EXPECT_EQ(t1.SQL()[3], "ORDER BY TOTAL DESC");
    EXPECT_EQ(Listed(W()->SMDBGrid1, 0),
              QStringList({"STICLA SA", "CHIMICA", "MIXT SRL", "ALFA DOP"}));
    EXPECT_EQ(t1.FieldByName("FURNIZOR").AsString(), "MIXT SRL");
    ClickTitle(1, "FURNIZOR");
    EXPECT_EQ(t1.SQL()[3], "ORDER BY FURNIZOR");
    EXPECT_EQ(t1.FieldByName("FURNIZOR").AsString(), "MIXT SRL");

    lumi::TQuery& t2 = W()->T2;
    ASSERT_TRUE(t2.Locate("CODCAP", "30"));
    ClickTitle(2, "CLIENT");
    EXPECT_EQ(t2.SQL()[2], "ORDER BY NUME");
    QStringList names = Listed(W()->SMDBGrid2, 0);
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(names, sorted);
    EXPECT_EQ(t2.FieldByName("CODCAP").AsInteger(), 30);
    ClickTitle(2, "CLIENT");
    std::reverse(sorted.begin(), sorted.end());
    EXPECT_EQ(Listed(W()->SMDBGrid2, 0), sorted);
    EXPECT_EQ(t2.FieldByName("CODCAP").AsInteger(), 30);

    ASSERT_TRUE(W()->T4.Locate("CODCAP", "13"));
    ClickTitle(4, "TERMEN");
    EXPECT_EQ(W()->T4.SQL()[2], "ORDER BY TERMEN");
    EXPECT_EQ(W()->T4.FieldByName("CODCAP").AsInteger(), 13);

    // Still the period's rows only.
    EXPECT_EQ(ShownGoods().size(), ExpectedGoods(w, d1, d2).size());
    EXPECT_EQ(ShownCodes(2), ExpectedOrders(w, d1, d2));
    EXPECT_EQ(ShownCodes(4), ExpectedOpenOrders(w));
  });
}

// The tables are built anew at every opening: a receipt recorded between
// two openings shows in the second.
TEST_F(ReportsTest, ReopeningShowsAReceiptAddedMeanwhile) {
  Workshop w = SampleWorkshop();
  SeedWorkshop(w);
  const QDate d1 = Day("01.03.2026"), d2 = Day("31.03.2026");
  W()->Data1->setDate(d1);
  W()->Data2->setDate(d2);
  InReports([&] { EXPECT_EQ(ShownCodes(3), ExpectedReceipts(w, d1, d2)); });
  lumi::TQuery q;
  q.SQL().Add("INSERT INTO " + Table("Plati.dbf").toStdString() +
              " (CODPL,CODCAP,CODCLI,DATA,DOCJUS,SUMA) VALUES (6,30,3,\"31.03.2026\",\"CHITANTA 20\",25)");
  q.ExecSQL();
  q.SQL().Clear();
  q.SQL().Add("UPDATE " + Table("CapCom.dbf").toStdString() + " SET REST=0 WHERE CODCAP=30");
  q.ExecSQL();
  w.shop.receipts.push_back({.cod = 6, .order = 30, .client = 3, .data = "31.03.2026",
                             .docjus = "CHITANTA 20", .suma = 25});
  for (orders_test::Order& o : w.shop.orders)
    if (o.cod == 30) o.rest = 0;
  InReports([&] {
    EXPECT_EQ(W()->Data1->date(), d1);  // the period is kept between openings
    EXPECT_EQ(ShownCodes(3), ExpectedReceipts(w, d1, d2));
    EXPECT_TRUE(ShownCodes(3).contains("30"));
    EXPECT_EQ(ShownTotals(), ExpectedTotals(w, d1, d2));
  });
}

// An old table that cannot be deleted stops the opening with the message,
// leaving the tables after it as they are.
TEST_F(ReportsTest, AnOldTableThatCannotGoStopsTheOpening) {
  SeedWorkshop(SampleWorkshop());
  auto make = [](const QString& name) {
    QFile f(CaleProgram + "/" + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
  };
  make("T1.dbf");
  make("T3.dbf");
  ASSERT_TRUE(QDir(CaleProgram).mkpath("t2.DBF/sub"));  // a folder: no file delete removes it
  auto seen = drive::pressInNextModal("OK");
  W()->ArataRaport();
  EXPECT_TRUE(seen->seen);
  EXPECT_EQ(seen->objectName, "Form30");
  EXPECT_EQ(seen->text, "Problema de Windows!\nRestartati calculatorul si reincercati !");
  EXPECT_FALSE(W()->isVisible());
  EXPECT_FALSE(ScratchOnDisk(1));
  EXPECT_TRUE(ScratchOnDisk(2));
  EXPECT_TRUE(ScratchOnDisk(3));
  EXPECT_FALSE(Contor()->isVisible());
  EXPECT_TRUE(Form3()->isEnabled());
  // Once it can go, the window opens again.
  ASSERT_TRUE(QDir(CaleProgram + "/t2.DBF").removeRecursively());
  InReports([] { EXPECT_TRUE(ScratchOnDisk(2)); });
}

}  // namespace
}  // namespace reports_test
