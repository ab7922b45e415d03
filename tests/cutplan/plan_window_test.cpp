// The cutting plan window driven through its controls over the sample
// workshop: the goods lines in MP of the open orders become one group per
// glass, every layout found passes the checker and holds each pane once, bad
// lines and entries are refused by name before anything starts, the search
// stops on request and when the window closes, the printed plan has a page
// per sheet, and the tables' bytes never change.
#include <QCheckBox>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>
#include <QThread>
#include <map>

#include "cutplan/DesenFoaie.h"
#include "cutplan/ListarePlan.h"
#include "cutplan/PlanDebitare.h"
#include "cutting/checker.h"
#include "orders/LUCRU.h"
#include "printing/page_painter.h"
#include "shell/Forms.h"
#include "shell/Globals.h"
#include "tests/orders/orders_fixture.h"
#include "tests/support/Drive.h"
#include "tests/support/Gallery.h"

namespace orders_test {
namespace {

// The sample workshop (GEAM 4MM: 3 panes 2 x 1 m in order 10; OGLINDA: one
// 1 x 1 m pane in order 30, the one of order 10 done) with more glass: a
// second line of 4 mm in another order and work, a done line, a line of a
// delivered order and a goods line in another unit, which the plan leaves out.
Shop GlassShop() {
  Shop s = SampleShop();
  s.items.push_back({.cod = 5, .denumire = "SCANDURA", .um = "ML", .cantin = 10, .stoc = 10, .tip = 0});
  s.lines.push_back({.order = 11, .cod = 111, .item = 1, .denumire = "GEAM 4MM", .um = "MP", .cant = 0.375,
                     .lung = 0.75, .lat = 0.5, .titlu = "VITRINA", .buc = 4});
  s.lines.push_back({.order = 11, .cod = 112, .item = 1, .denumire = "GEAM 4MM", .um = "MP", .cant = 1,
                     .executat = "DA", .lung = 1, .lat = 1, .buc = 2});
  s.lines.push_back({.order = 12, .cod = 121, .item = 1, .denumire = "GEAM 4MM", .um = "MP", .cant = 1,
                     .lung = 1, .lat = 1, .buc = 5});
  s.lines.push_back({.order = 30, .cod = 301, .item = 5, .denumire = "SCANDURA", .um = "ML", .cant = 2,
                     .lung = 2, .lat = 0.1, .buc = 1});
  return s;
}

// Each Data file's name and the hash of its bytes.
std::map<QString, QByteArray> Bytes(const QString& folder) {
  std::map<QString, QByteArray> out;
  for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files)) {
    if (f.fileName().compare("Lumicraft.ini", Qt::CaseInsensitive) == 0) continue;
    QFile file(f.filePath());
    if (file.open(QIODevice::ReadOnly))
      out[f.fileName()] = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
  }
  return out;
}

class PlanWindow : public OrdersTest {
 protected:
  void SetUp() override {
    OrdersTest::SetUp();
    Seed(GlassShop());
  }

  // The Data folder seeded anew with `shop`, under fresh windows.
  void Reseed(const Shop& shop) {
    TearDown();
    lumi::DefaultSession().ReleaseTables();
    QDir(CaleData).removeRecursively();
    OrdersTest::SetUp();
    Seed(shop);
  }

  // A window of its own, shown as ArataPlan shows it but not modally, so the
  // test can drive it.
  std::unique_ptr<TPlanDebitare> Open() {
    auto w = std::make_unique<TPlanDebitare>();
    w->Incarca();
    w->resize(1200, 760);
    w->show();
    drive::activate(w.get());
    return w;
  }

  static void Set(QLineEdit* box, const QString& text) { box->setText(text); }

  // Waits for the search to end, keeping the events flowing; false on timeout.
  static bool WaitForEnd(TPlanDebitare& w, int ms = 20000) {
    QElapsedTimer t;
    t.start();
    while (w.Calculeaza() && t.elapsed() < ms) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      QThread::msleep(5);
    }
    QCoreApplication::processEvents();
    return !w.Calculeaza();
  }

  static QStringList Products(const TPlanDebitare& w) {
    QStringList out;
    for (const GrupaPlan& g : w.Grupe()) out << QString("%1:%2").arg(g.denumire).arg(g.Geamuri());
    return out;
  }
};

// Every layout passes the checker and holds each pane of each line exactly
// once (the pieces of a line numbered 1..BUC).
void ExpectSound(const PlanGrupa& p) {
  ASSERT_TRUE(p.Rezolvat()) << p.produs.toStdString();
  const lumi::cutting::CheckResult check = lumi::cutting::Check(p.plan.problem, p.solutie.layout);
  EXPECT_TRUE(check.ok) << check.rule << ": " << check.message;
  std::map<std::pair<qint64, int>, int> seen;
  for (int s = 0; s < NumarFoi(p.solutie.layout); ++s)
    for (const GeamAsezat& g : GeamuriPeFoaie(p.plan, p.solutie.layout, s)) ++seen[{g.geam->linie->codcom, g.geam->bucata}];
  std::map<std::pair<qint64, int>, int> expected;
  for (const GeamPlan& g : p.plan.geamuri) expected[{g.linie->codcom, g.bucata}] = 1;
  EXPECT_EQ(seen, expected) << p.produs.toStdString();
}

TEST_F(PlanWindow, OpenOrdersGlassInTwoGroupsLaidOutAndNothingWritten) {
  const auto before = Bytes(CaleData);
  auto w = Open();
  // Order 12 is delivered, line 112 and 105 done, SCANDURA not in MP.
  EXPECT_EQ(Products(*w), QStringList({"GEAM 4MM:7", "OGLINDA:1"}));
  std::map<qint64, std::pair<int, int>> sizes;
  for (const LiniePlan& l : w->Grupe()[0].linii) sizes[l.codcom] = {l.lungMm, l.latMm};
  EXPECT_EQ(sizes, (std::map<qint64, std::pair<int, int>>{{102, {2000, 1000}}, {111, {750, 500}}}));

  // OGLINDA on a smaller sheet that may not turn; a short search.
  w->Grupele->setCurrentCell(1, 0);
  Set(w->LungFoaie, "1500");
  Set(w->LatFoaie, "1200");
  w->Rotire->setChecked(false);
  Set(w->Timp, "0.2");
  drive::clickOn(w.get(), "BtnCalcul");
  EXPECT_TRUE(w->Calculeaza());
  EXPECT_FALSE(w->BtnCalcul->isEnabled());
  EXPECT_TRUE(w->BtnOprire->isEnabled());
  ASSERT_TRUE(WaitForEnd(*w));

  ASSERT_EQ(w->Planuri().size(), 2u);
  for (const PlanGrupa& p : w->Planuri()) ExpectSound(p);
  const lumi::cutting::Limits& oglinda = w->Planuri()[1].plan.problem.limits;
  EXPECT_EQ(std::make_pair(oglinda.sheetWidth, oglinda.sheetHeight), std::make_pair(1500, 1200));
  EXPECT_FALSE(w->Planuri()[1].plan.problem.items[0].mayTurn);
  // 3 x 2 m² + 4 x 0.375 m² of 4 mm need more than the 3.19 x 2.23 m left
  // of a sheet within its trims, and fit on two.
  const RezumatPlan r = Rezuma(w->Planuri()[0].plan.problem, w->Planuri()[0].solutie.layout);
  EXPECT_EQ(r.foi, 2);
  EXPECT_EQ(r.geamuri, 3 * 2000 * 1000 + 4 * 750 * 500);
  EXPECT_EQ(r.sticla - r.deseu, r.geamuri);
  EXPECT_TRUE(w->Rezumat->text().contains("OGLINDA: 1 foaie")) << w->Rezumat->text().toStdString();
  EXPECT_TRUE(w->Rezumat->text().contains("Toate produsele: 3 foi"));
  EXPECT_TRUE(w->BtnPdf->isEnabled());
  if (!gallery::Folder().isEmpty()) {
    w->Grupele->setCurrentCell(0, 0);
    w->setWindowState(Qt::WindowMaximized);
    gallery::Shot("plan_debitare");
  }
  w->close();
  EXPECT_EQ(Bytes(CaleData), before);

  // The entries are remembered, the sheet and the turning per stock item.
  auto again = Open();
  EXPECT_EQ(again->Timp->text(), "0.2");
  EXPECT_EQ(again->Margine->text(), "10");
  EXPECT_TRUE(again->Rotire->isChecked());
  again->Grupele->setCurrentCell(1, 0);
  EXPECT_EQ(again->LungFoaie->text() + "x" + again->LatFoaie->text(), "1500x1200");
  EXPECT_FALSE(again->Rotire->isChecked());
}

// Settings that cannot be remembered are said to be so, and the plan is made
// all the same.
TEST_F(PlanWindow, SettingsThatCannotBeWrittenAreReportedAndThePlanGoesOn) {
  // A folder where the file should be.
  ASSERT_TRUE(QFile::remove(CaleData + "/Lumicraft.ini"));
  ASSERT_TRUE(QDir().mkpath(CaleData + "/Lumicraft.ini"));
  auto w = Open();
  Set(w->Timp, "0.1");
  auto seen = drive::pressInNextModal("OK");
  drive::clickOn(w.get(), "BtnCalcul");
  ASSERT_TRUE(seen->seen);
  EXPECT_TRUE(seen->text.startsWith("Setarile planului nu au putut fi memorate")) << seen->text.toStdString();
  ASSERT_TRUE(WaitForEnd(*w));
  ASSERT_EQ(w->Planuri().size(), 2u);
  for (const PlanGrupa& p : w->Planuri()) ExpectSound(p);
}

// Lines no layout can hold are refused, all of them, by order and line, in
// one message, and nothing starts.
TEST_F(PlanWindow, BadLinesRefusedByOrderAndLine) {
  struct Case {
    const char* what;
    Line line;
    bool rotire;
    QString expected;  // "" when the line is good
  };
  const Line base{.order = 30, .cod = 310, .item = 2, .denumire = "OGLINDA", .um = "MP", .cant = 1, .buc = 1};
  auto with = [&](double lung, double lat, int buc) {
    Line l = base;
    l.lung = lung;
    l.lat = lat;
    l.buc = buc;
    return l;
  };
  const Case cases[] = {
      {"larger than the sheet", with(3.5, 2.4, 1), true,
       "Comanda 30, linia 310 (OGLINDA): geamul de 3500 x 2400 mm nu incape pe foaia de 3210 x 2250 mm"},
      {"fits only turned, may not turn", with(2.2, 3.0, 1), false, "Comanda 30, linia 310 (OGLINDA): geamul de 2200 x 3000 mm"},
      {"fits turned", with(2.2, 3.0, 1), true, ""},
      {"zero width", with(1, 0, 1), true, "Comanda 30, linia 310 (OGLINDA): lungimea si latimea trebuie sa fie mai mari ca 0"},
      {"negative length", with(-1, 1, 1), true, "lungimea si latimea trebuie sa fie mai mari ca 0 (acum -1000 x 1000 mm)"},
      {"no pieces", with(1, 1, 0), true, "Comanda 30, linia 310 (OGLINDA): numarul de bucati trebuie sa fie mai mare ca 0"},
      // The usable sheet is 3190 long: a pane leaving less than the least
      // waste (20) beside it cannot be cut out; one taking it whole can.
      {"leaves a sliver", with(3.18, 1, 1), true, "geamul de 3180 x 1000 mm nu incape"},
      {"takes the usable length whole", with(3.19, 2.23, 1), true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Shop shop = GlassShop();
    shop.lines.push_back(c.line);
    Reseed(shop);
    auto w = Open();
    w->Grupele->setCurrentCell(1, 0);
    w->Rotire->setChecked(c.rotire);
    Set(w->Timp, "0.1");
    if (c.expected.isEmpty()) {
      drive::clickOn(w.get(), "BtnCalcul");
      ASSERT_TRUE(WaitForEnd(*w));
      ASSERT_EQ(w->Planuri().size(), 2u);
      ExpectSound(w->Planuri()[1]);
      continue;
    }
    auto seen = drive::pressInNextModal("OK");
    drive::clickOn(w.get(), "BtnCalcul");
    ASSERT_TRUE(seen->seen);
    EXPECT_TRUE(seen->text.simplified().contains(c.expected)) << seen->text.toStdString();
    EXPECT_FALSE(w->Calculeaza());
    EXPECT_TRUE(w->Planuri().empty());
  }
}

// A bad entry gets a balloon at its field and starts nothing.
TEST_F(PlanWindow, BadEntriesRefusedAtTheirField) {
  struct Case {
    const char* field;
    QString value;
    QString balloon;
  };
  const Case cases[] = {
      {"Timp", "0", "Timpul de calcul pe produs trebuie sa fie mai mare ca 0"},
      {"Timp", "abc", "Timpul de calcul pe produs trebuie sa fie mai mare ca 0"},
      {"Margine", "2.5", "Marginea taiata trebuie sa fie un numar intreg de milimetri"},
      {"Deseu", "", "Deseul minim trebuie sa fie un numar intreg de milimetri"},
      {"LungFoaie", "0", "Lungimea foii trebuie sa fie un numar intreg de milimetri, intre 1 si 99999"},
      // Trims of 10 mm at each edge leave nothing of a 20 mm sheet.
      {"LatFoaie", "20", "Foaia de 3210 x 20 mm nu este mai mare decat marginile taiate de 10 mm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    auto w = Open();
    Set(drive::child<QLineEdit>(w.get(), c.field), c.value);
    drive::clickOn(w.get(), "BtnCalcul");
    EXPECT_TRUE(BalloonText().startsWith(c.balloon)) << BalloonText().toStdString();
    EXPECT_EQ(BalloonControl(), drive::child<QWidget>(w.get(), c.field));
    EXPECT_FALSE(w->Calculeaza());
    EXPECT_TRUE(w->Planuri().empty());
  }
  // A bad sheet of the second group is shown with that group chosen.
  auto w = Open();
  w->Grupele->setCurrentCell(1, 0);
  Set(w->LungFoaie, "0");
  w->Grupele->setCurrentCell(0, 0);
  drive::clickOn(w.get(), "BtnCalcul");
  EXPECT_EQ(w->Grupele->currentRow(), 1);
  EXPECT_EQ(BalloonControl(), w->LungFoaie);
}

// Many panes and a long time: OPRESTE ends the search at once with a sound
// layout, and closing the window while it works returns promptly.
TEST_F(PlanWindow, StopsOnRequestAndWhenClosed) {
  Shop shop = GlassShop();
  for (int i = 0; i < 60; ++i)
    shop.lines.push_back({.order = 20, .cod = 400 + i, .item = 1, .denumire = "GEAM 4MM", .um = "MP", .cant = 1,
                          .lung = 0.3 + 0.013 * i, .lat = 0.2 + 0.017 * (i % 23), .buc = 1 + i % 3});
  Reseed(shop);

  auto w = Open();
  Set(w->Timp, "60");
  drive::clickOn(w.get(), "BtnCalcul");
  QTest::qWait(400);
  ASSERT_TRUE(w->Calculeaza());
  // The window kept going meanwhile: the bar shows the time used and the
  // best layout so far.
  EXPECT_GT(w->Progres->value(), 0);
  EXPECT_TRUE(w->Progres->format().startsWith("Produsul 1 din 2 (GEAM 4MM): ")) << w->Progres->format().toStdString();
  EXPECT_TRUE(w->Progres->format().contains(" s din 60.0 s")) << w->Progres->format().toStdString();
  EXPECT_TRUE(w->Progres->format().contains("cel mai bun plan: ")) << w->Progres->format().toStdString();
  if (!gallery::Folder().isEmpty()) gallery::Shot("plan_debitare_calcul");
  QElapsedTimer t;
  t.start();
  drive::clickOn(w.get(), "BtnOprire");
  ASSERT_TRUE(WaitForEnd(*w, 10000));
  EXPECT_LT(t.elapsed(), 10000);
  for (const PlanGrupa& p : w->Planuri()) ExpectSound(p);
  EXPECT_EQ(w->Progres->format(), "Calcul terminat");

  drive::clickOn(w.get(), "BtnCalcul");
  QTest::qWait(200);
  ASSERT_TRUE(w->Calculeaza());
  t.restart();
  w->close();
  EXPECT_FALSE(w->Calculeaza());
  EXPECT_LT(t.elapsed(), 10000);
}

// The printed plan: a page per sheet with the drawing and a label per pane.
TEST_F(PlanWindow, PrintedPlanHasAPagePerSheetWithTheLabels) {
  auto w = Open();
  Set(w->Timp, "0.2");
  drive::clickOn(w.get(), "BtnCalcul");
  ASSERT_TRUE(WaitForEnd(*w));
  const lumi::print::LaidOutReport pages = PaginiPlan(w->Planuri());
  int sheets = 0;
  for (const PlanGrupa& p : w->Planuri()) sheets += NumarFoi(p.solutie.layout);
  ASSERT_EQ(static_cast<int>(pages.pages.size()), sheets);

  const QString pdf = dir_.filePath("plan.pdf");
  lumi::print::WritePdf(pages, pdf);
  QProcess text;
  text.start("pdftotext", {"-layout", pdf, "-"});
  ASSERT_TRUE(text.waitForFinished(20000));
  const QString t = QString::fromUtf8(text.readAllStandardOutput());
  EXPECT_EQ(t.count('\f'), sheets);
  EXPECT_TRUE(t.contains("GEAM 4MM - foaia 2 din 2")) << t.toStdString();
  EXPECT_TRUE(t.contains("OGLINDA - foaia 1 din 1"));
  // The labels: order 11's four panes of its work VITRINA, each by its piece.
  for (int k = 1; k <= 4; ++k)
    EXPECT_TRUE(t.contains(QRegularExpression(QString("11\\s+111\\s+VITRINA\\s+750 x 500\\s+%1/4").arg(k))));
  EXPECT_TRUE(t.contains("C10 USA INTRARE"));  // on the drawing
  EXPECT_TRUE(t.contains("Pag. 3 din 3"));
  if (!gallery::Folder().isEmpty()) {
    QProcess::execute("pdftoppm", {"-png", "-r", "70", pdf, gallery::Folder() + "/plan_debitare_pagina"});
  }
}

// The button of the work-in-progress window opens the plan over its lines.
TEST_F(PlanWindow, OpenedFromTheWorkInProgress) {
  QStringList products;
  auto outer = drive::onNextModal([&](QWidget* lucru) {
    auto inner = drive::onNextModal([&](QWidget* plan) {
      auto* w = qobject_cast<TPlanDebitare*>(plan);
      if (w) products = Products(*w);
      drive::pressKey(plan, "Grupele", Qt::Key_Escape);
    });
    drive::clickOn(lucru, "BitBtn3");
    EXPECT_TRUE(inner->seen);
    drive::pressKey(lucru, "SMDBGrid1", Qt::Key_Escape);
  });
  Form8()->ArataLucru();
  EXPECT_TRUE(outer->seen);
  EXPECT_EQ(products, QStringList({"GEAM 4MM:7", "OGLINDA:1"}));
}

}  // namespace
}  // namespace orders_test
