// The reports window over a seeded Data folder: the orders fixture's shop
// plus deliveries into the warehouse with their dates and suppliers, and
// what the window must show for a period, computed here from those rows
// (never by the window's own statements).
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "tests/orders/orders_fixture.h"

namespace reports_test {

// A stock item as it was received.
struct Delivery {
  int cod = 0;
  QString denumire = {};
  QString datain = {};  // dd.MM.yyyy
  QString furnizor = {};
  double cantin = 0, pret = 0;
  int tip = 0;
};

struct Workshop {
  std::vector<Delivery> deliveries = {};
  orders_test::Shop shop = {};  // its items are ignored: the deliveries are the stock
};

// Deliveries of March 2026 (goods, auxiliary materials, labour; a supplier
// with goods and materials on one day worth 0.1 and 0.2; one in April), the
// sample orders with an old one still open, a delivered one with money due
// and one of a client no longer listed, and receipts around 5 March.
Workshop SampleWorkshop();

// The nine totals in the order Label7, Label29, Label28, Label9, Label16,
// Label18, Label20, Label11, Label13.
QStringList ExpectedTotals(const Workshop& w, QDate d1, QDate d2);
// The rows the tab "  MARFA  " lists for the period, as "supplier|value",
// in its first order (date, then supplier).
QStringList ExpectedGoods(const Workshop& w, QDate d1, QDate d2);
// The order numbers the tabs list, ascending: orders of the period, receipts
// of the period (one entry each) and orders not delivered (any date).
QStringList ExpectedOrders(const Workshop& w, QDate d1, QDate d2);
QStringList ExpectedReceipts(const Workshop& w, QDate d1, QDate d2);
QStringList ExpectedOpenOrders(const Workshop& w);

QDate Day(const char* ddMMyyyy);

class ReportsTest : public orders_test::OrdersTest {
 protected:
  void TearDown() override;

  void SeedWorkshop(const Workshop& w);
  // Opens the window through its operation, runs `steps` in it, then
  // closes it with ESC.
  void InReports(const std::function<void()>& steps);
  // Sets the period as a user would: first date, then last date.
  static void SetPeriod(QDate d1, QDate d2);
  // What the window shows: the nine totals (as ExpectedTotals orders them),
  // "supplier|value" of the goods tab, and the order numbers of a grid,
  // ascending.
  static QStringList ShownTotals();
  static QStringList ShownGoods();
  static QStringList ShownCodes(int grid);
  // Clicks the column title `title` of grid `grid` (1 to 4).
  static void ClickTitle(int grid, const QString& title);
  // Whether a scratch table T<n>.dbf is in the program's folder.
  static bool ScratchOnDisk(int n);
};

}  // namespace reports_test
