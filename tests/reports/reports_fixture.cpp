/*
 * Builds a sample workshop, seeds it into the Data folder and drives the reports window, next to
 * plain C++ sums of the same rows that say what the window must show. SeedWorkshop must run before
 * InReports. Tests call SetPeriod, the Shown* readers and ClickTitle only inside the steps passed
 * to InReports, while the modal window is open. The Expected* functions read only the Workshop
 * value, never the database, so a figure is checked against arithmetic done apart from the
 * window's statements.
 */
#include "tests/reports/reports_fixture.h"

#include <QDateEdit>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QTest>
#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include "engine/query.h"
#include "reports/Rapoarte.h"
#include "shell/Formats.h"
#include "shell/Forms.h"
#include "shell/Globals.h"
#include "store/DbGrid.h"
#include "tests/support/Drive.h"

namespace reports_test {

using Formats::Amount;
using Formats::Quantity;

// A string not in dd.MM.yyyy, including an empty one, gives an invalid QDate.
QDate Day(const char* ddMMyyyy) { return QDate::fromString(ddMMyyyy, "dd.MM.yyyy"); }

namespace {

// Both ends are inclusive, so a one-day period such as 05.03 to 05.03 matches that day.
bool In(const QString& day, QDate d1, QDate d2) {
  const QDate d = Day(day.toLatin1().constData());
  return d >= d1 && d <= d2;
}

// 100 received at 12.5 gives 1250.00, in the app's fixed-point money rather than in double.
Amount Value(const Delivery& d) {
  return Formats::Times(Amount::FromDouble(d.pret), Quantity::FromDouble(d.cantin));
}

// Orders and receipts of a client absent from this list are left out of every expected list.
bool ClientListed(const orders_test::Shop& s, int client) {
  return std::any_of(s.clients.begin(), s.clients.end(),
                     [&](const orders_test::Client& c) { return c.cod == client; });
}

// Sorts the numbers before turning them into text, so {22, 4, 13} gives "4", "13", "22"; sorting
// the text would put "13" before "4".
QStringList Ascending(const std::vector<int>& codes) {
  std::vector<int> sorted = codes;
  std::sort(sorted.begin(), sorted.end());
  QStringList out;
  for (int c : sorted) out << QString::number(c);
  return out;
}

// An empty value becomes NULL, for example the transport delivery's supplier. Any other value is
// double-quoted with inner quotes doubled, so A"B becomes "A""B".
std::string Lit(const QString& s) {
  return s.isEmpty() ? "NULL" : "\"" + QString(s).replace("\"", "\"\"").toStdString() + "\"";
}

}  // namespace

Workshop SampleWorkshop() {
  Workshop w;
  w.deliveries = {
      {1, "GEAM 4MM", "02.03.2026", "STICLA SA", 100, 12.5, 0},
      {2, "OGLINDA", "02.03.2026", "STICLA SA", 20, 25, 0},
      {3, "CHIT", "05.03.2026", "CHIMICA", 1, 75, 1},
      {4, "TRANSPORT", "01.03.2026", "", 1, 50, 2},
      {5, "BANDA", "20.03.2026", "MIXT SRL", 1, 0.1, 0},
      {6, "PASTA", "20.03.2026", "MIXT SRL", 1, 0.2, 1},
      {7, "DOP", "10.03.2026", "ALFA DOP", 1, 0.05, 0},
      {8, "GEAM 6MM", "15.04.2026", "STICLA SA", 10, 30, 0},
  };
  orders_test::Shop& s = w.shop;
  s = orders_test::SampleShop();
  // The deliveries are the stock: line items are matched against delivery codes only.
  s.items.clear();
  s.orders.push_back({.cod = 13, .client = 1, .data = "15.01.2026", .termen = "30.01.2026"});
  s.orders.push_back({.cod = 22, .client = 2, .data = "03.03.2026", .predat = "DA", .cost = 30,
                      .rest = 30});
  s.orders.push_back({.cod = 40, .client = 99, .cost = 60, .rest = 50});
  s.lines.push_back({.order = 22, .cod = 220, .item = 4, .denumire = "TRANSPORT", .um = "BUC",
                     .cant = 1, .pret = 30, .total = 30, .buc = 1});
  s.lines.push_back({.order = 40, .cod = 400, .item = 1, .denumire = "GEAM 4MM", .um = "MP",
                     .cant = 4.8, .pret = 12.5, .total = 60, .lung = 2, .lat = 1.2, .buc = 2});
  // A line whose item is no longer in the warehouse.
  s.lines.push_back({.order = 11, .cod = 112, .item = 9, .denumire = "VITRALIU", .um = "MP",
                     .cant = 1, .pret = 20, .total = 20, .buc = 1});
  // Dated the 6th, next to the receipt of the 5th below, so a period ending on the 5th takes only
  // one of them.
  s.receipts.push_back({.cod = 4, .order = 11, .client = 1, .data = "06.03.2026",
                        .docjus = "CHITANTA 12", .suma = 15});
  s.receipts.push_back({.cod = 5, .order = 40, .client = 99, .data = "05.03.2026",
                        .docjus = "OP 2", .suma = 10});
  return w;
}

// kind maps each delivery code to its tip. Goods and materials (tip 0 and 1) are summed by
// delivery date. Order lines are summed by the kind of their item when their order's date is in
// the period. For March, tip 0 is 1250 + 500 + 0.10 + 0.05 = 1750.15, and tip 1 is 75 + 0.20 =
// 75.20.
QStringList ExpectedTotals(const Workshop& w, QDate d1, QDate d2) {
  Amount goods[2], lines[3], paid, rest;
  std::map<int, int> kind;
  for (const Delivery& d : w.deliveries) {
    kind[d.cod] = d.tip;
    if (d.tip < 2 && In(d.datain, d1, d2)) goods[d.tip] += Value(d);
  }
  for (const orders_test::Line& l : w.shop.lines) {
    if (!kind.count(l.item)) continue;  // a heading, or an item gone
    for (const orders_test::Order& o : w.shop.orders) {
      if (o.cod == l.order && In(o.data, d1, d2)) lines[kind[l.item]] += Amount::FromDouble(l.total);
    }
  }
  for (const orders_test::Receipt& r : w.shop.receipts)
    if (In(r.data, d1, d2)) paid += Amount::FromDouble(r.suma);
  // The rest is summed over every order, whatever its date or client.
  for (const orders_test::Order& o : w.shop.orders) rest += Amount::FromDouble(o.rest);
  const Amount all[] = {goods[0] + goods[1], goods[0],          goods[1],
                        lines[0] + lines[1] + lines[2], lines[0],
                        lines[1],           lines[2],           paid,
                        rest};
  QStringList out;
  for (const Amount& a : all) out << a.ToString00();
  return out;
}

QStringList ExpectedGoods(const Workshop& w, QDate d1, QDate d2) {
  // A row per kind, date and supplier, kept to the cent; then the kinds merged.
  std::map<std::tuple<int, QDate, QString>, Amount> perKind;
  for (const Delivery& d : w.deliveries)
    if (d.tip < 2) perKind[{d.tip, Day(d.datain.toLatin1().constData()), d.furnizor}] += Value(d);
  std::map<std::pair<QDate, QString>, Amount> rows;
  for (const auto& [key, value] : perKind) {
    const auto& [tip, day, supplier] = key;
    if (day >= d1 && day <= d2) rows[{day, supplier}] += value.RoundedToCents();
  }
  QStringList out;
  for (const auto& [key, value] : rows) out << key.second + "|" + value.ToString00();
  return out;
}

QStringList ExpectedOrders(const Workshop& w, QDate d1, QDate d2) {
  std::vector<int> codes;
  for (const orders_test::Order& o : w.shop.orders)
    if (ClientListed(w.shop, o.client) && In(o.data, d1, d2)) codes.push_back(o.cod);
  return Ascending(codes);
}

// One entry per receipt, holding its order number, so an order paid twice in the period appears
// twice.
QStringList ExpectedReceipts(const Workshop& w, QDate d1, QDate d2) {
  std::vector<int> codes;
  for (const orders_test::Receipt& r : w.shop.receipts)
    if (ClientListed(w.shop, r.client) && In(r.data, d1, d2)) codes.push_back(r.order);
  return Ascending(codes);
}

// Not filtered by date: "DA" in predat is the only thing that removes an order.
QStringList ExpectedOpenOrders(const Workshop& w) {
  std::vector<int> codes;
  for (const orders_test::Order& o : w.shop.orders)
    if (ClientListed(w.shop, o.client) && o.predat != "DA") codes.push_back(o.cod);
  return Ascending(codes);
}

// The hook is cleared before the base teardown, so a test's hook, which may capture the test's
// locals, does not see the base's statements.
void ReportsTest::TearDown() {
  lumi::DefaultSession().SetStatementHook(nullptr);
  OrdersTest::TearDown();
}

// Each delivery is received whole: STOC equals CANTIN, IESIT is 0. The query text is cleared per
// row so that the INSERTs do not pile up.
void ReportsTest::SeedWorkshop(const Workshop& w) {
  Seed(w.shop);
  lumi::TQuery q;
  for (const Delivery& d : w.deliveries) {
    q.SQL().Clear();
    q.SQL().Add("INSERT INTO " + Table("Magazie.dbf").toStdString() +
                " (CODMAG,DATAIN,FURNIZOR,DENUMIRE,UM,CANTIN,LATIME,PRET,STOC,IESIT,TIP) VALUES (" +
                std::to_string(d.cod) + "," + Lit(d.datain) + "," + Lit(d.furnizor) + "," +
                Lit(d.denumire) + ",\"MP\"," + QString::number(d.cantin, 'f', 3).toStdString() +
                ",0," + QString::number(d.pret, 'f', 2).toStdString() + "," +
                QString::number(d.cantin, 'f', 3).toStdString() + ",0," + std::to_string(d.tip) +
                ")");
    q.ExecSQL();
  }
}

// The handler is set before ArataRaport because the window is modal and the call returns only once
// the window is closed. The steps may already have closed it, hence the visibility check before
// ESC.
void ReportsTest::InReports(const std::function<void()>& steps) {
  auto seen = drive::onNextModal([&](QWidget* w) {
    steps();
    if (w->isVisible()) drive::pressKey(w, "SMDBGrid1", Qt::Key_Escape);
  });
  Form9()->ArataRaport();
  EXPECT_TRUE(seen->seen);
  EXPECT_FALSE(Form9()->isVisible());
}

void ReportsTest::SetPeriod(QDate d1, QDate d2) {
  Form9()->Data1->setDate(d1);
  Form9()->Data2->setDate(d2);
}

// The same order as ExpectedTotals, so the two lists compare index by index.
QStringList ReportsTest::ShownTotals() {
  TForm9* f = Form9();
  QStringList out;
  for (QLabel* l : {f->Label7, f->Label29, f->Label28, f->Label9, f->Label16, f->Label18,
                    f->Label20, f->Label11, f->Label13})
    out << l->text();
  return out;
}

QStringList ReportsTest::ShownGoods() {
  const QStringList suppliers = Listed(Form9()->SMDBGrid1, 0);
  const QStringList values = Listed(Form9()->SMDBGrid1, 2);
  QStringList out;
  // values.value(i) gives an empty string where the value column has fewer rows.
  for (int i = 0; i < suppliers.size(); ++i) out << suppliers[i] + "|" + values.value(i);
  return out;
}

// The CODCAP column is found by its field, not by its position, since the grids place it
// differently.
QStringList ReportsTest::ShownCodes(int grid) {
  TForm9* f = Form9();
  DbGrid* const grids[] = {f->SMDBGrid1, f->SMDBGrid2, f->SMDBGrid3, f->SMDBGrid4};
  DbGrid* g = grids[grid - 1];
  for (int c = 0; c < g->model()->columnCount(); ++c) {
    if (g->Model()->ColumnField(c) != "CODCAP") continue;
    std::vector<int> codes;
    for (const QString& t : Listed(g, c)) codes.push_back(t.toInt());
    return Ascending(codes);
  }
  ADD_FAILURE() << "grid " << grid << " shows no CODCAP";
  return {};
}

void ReportsTest::ClickTitle(int grid, const QString& title) {
  TForm9* f = Form9();
  DbGrid* const grids[] = {f->SMDBGrid1, f->SMDBGrid2, f->SMDBGrid3, f->SMDBGrid4};
  DbGrid* g = grids[grid - 1];
  // The grid's tab is made current before the click, so its header is the one on screen.
  f->PageControl1->setCurrentIndex(grid - 1);
  QHeaderView* h = g->horizontalHeader();
  for (int c = 0; c < g->model()->columnCount(); ++c) {
    if (g->model()->headerData(c, Qt::Horizontal).toString() != title) continue;
    // Clicks the middle of the titled section, in viewport coordinates.
    const int x = h->sectionViewportPosition(c) + h->sectionSize(c) / 2;
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(x, h->height() / 2));
    return;
  }
  ADD_FAILURE() << "no column titled " << title.toStdString();
}

// Matches case-insensitively and counts folders too, so a folder named t2.DBF reports T2 as
// present.
bool ReportsTest::ScratchOnDisk(int n) {
  const QString name = QString("T%1.dbf").arg(n);
  for (const QString& f : QDir(CaleProgram).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot))
    if (f.compare(name, Qt::CaseInsensitive) == 0) return true;
  return false;
}

}  // namespace reports_test
