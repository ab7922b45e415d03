// Receipts against an order from the orders window's "INCASARI": the amount
// checked in whole cents against what is left, each receipt written with
// the order's REST as one change, and the running figures on screen.
#include <QApplication>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "engine/session.h"
#include "orders/Comenzi.h"
#include "payments/AddPLATA.h"
#include "payments/PLATI.h"
#include "shell/Forms.h"
#include "store/DbGrid.h"
#include "tests/orders/orders_fixture.h"
#include "tests/support/Drive.h"

namespace orders_test {
namespace {

// The sample shop gets three more orders of client code 4, each with amounts chosen for the cent
// checks, and a zero receipt on order 10.
class Payments : public OrdersTest {
 protected:
  void SetUp() override {
    OrdersTest::SetUp();
    Shop shop = SampleShop();
    // Orders with exactly these amounts left, each with a line of that value.
    shop.orders.push_back({.cod = 40, .client = 4, .cost = 1024.13, .rest = 1024.13});
    shop.orders.push_back({.cod = 41, .client = 4, .cost = 1.11, .rest = 1.11});
    shop.orders.push_back({.cod = 42, .client = 4, .cost = 2500, .rest = 2500});
    // Each new order has one line whose total equals the order's cost.
    shop.lines.push_back({.order = 40, .cod = 400, .item = 4, .denumire = "TRANSPORT",
                          .cant = 1, .pret = 50, .total = 1024.13, .executat = "DA", .buc = 1});
    shop.lines.push_back({.order = 41, .cod = 410, .item = 4, .denumire = "TRANSPORT",
                          .cant = 1, .pret = 50, .total = 1.11, .executat = "DA", .buc = 1});
    shop.lines.push_back({.order = 42, .cod = 420, .item = 4, .denumire = "TRANSPORT",
                          .cant = 1, .pret = 50, .total = 2500, .executat = "DA", .buc = 1});
    // The zero receipt on order 10 is listed first by date as AVANS, and it leaves that order's
    // figures at 175 / 100 / 75.
    shop.receipts.push_back(
        {.cod = 4, .order = 10, .client = 1, .data = "02.03.2026", .docjus = "AVANS", .suma = 0});
    Seed(shop);
  }
  TForm42* P() const { return Form42(); }
  TForm43* E() const { return Form43(); }
  // The three figures are the total, the paid amount and the rest, as "175.00 | 100.00 | 75.00"
  // shows (175 − 100 = 75).
  QString Figures() const {
    return P()->Label10->text() + " | " + P()->Label7->text() + " | " + P()->Label12->text();
  }
  // "INCASARI" on the current order, `steps` run in the payments window.
  void InPayments(const std::function<void()>& steps) {
    // The handler is armed before the click because the window is modal and the click does not
    // return until it closes. The steps run inside that handler.
    auto seen = drive::onNextModal([&](QWidget*) {
      steps();
      // If the steps left the window open, BitBtn3 closes it so that the click on ConvexBtn9 can
      // return.
      if (P()->isVisible()) drive::clickOn(P(), "BitBtn3");
    });
    drive::clickOn(Form7(), "ConvexBtn9");
    EXPECT_TRUE(seen->seen) << "no payments window";
  }
  // "ADAUGA PLATA", the amount and document typed; returns the refusal, if any.
  QString Pay(const QString& amount, const QString& doc = {}, QDate date = {}) {
    // This stays empty when the amount is accepted.
    QString refused;
    auto seen = drive::onNextModal([&](QWidget*) {
      // An invalid date, the default, leaves the date the entry opened with.
      if (date.isValid()) E()->Data1->setDate(date);
      if (!doc.isEmpty()) drive::typeInto(E(), "Edit1", doc);
      E()->Edit2->setText(amount);
      drive::clickOn(E(), "BitBtn1");
      // If the entry is still open after BitBtn1, the amount was refused. The balloon is read, and
      // then BitBtn2 cancels so the modal ends.
      if (E()->isVisible()) {
        refused = BalloonText();
        drive::clickOn(E(), "BitBtn2");
      }
    });
    drive::clickOn(P(), "BitBtn1");
    EXPECT_TRUE(seen->seen) << "no receipt entry";
    return refused;
  }
  double Rest(int order) const {
    // The rest is read from disk, so it shows only what was written and not what the window
    // displays. It is -1 when the order is missing.
    for (const Order& o : OrdersOnDisk())
      if (o.cod == order) return o.rest;
    return -1;
  }
  int ReceiptsOf(int order) const {
    int n = 0;
    // Each match adds the bool as 0 or 1.
    for (const Receipt& r : ReceiptsOnDisk()) n += r.order == order;
    return n;
  }
};

TEST_F(Payments, ShowTheOrderItsFiguresAndItsReceiptsByDate) {
  InOrders([&] {
    ChooseClient("ALFA SRL");
    InPayments([&] {
      EXPECT_EQ(P()->windowTitle(), "PLATI");
      EXPECT_EQ(P()->Label1->text(), "ALFA SRL");
      EXPECT_EQ(P()->Label6->text(), "10");
      EXPECT_EQ(Figures(), "175.00 | 100.00 | 75.00");
      // The AVANS receipt, dated 02.03.2026, comes before CHITANTA 7, with amounts 0.00 and
      // 100.00.
      EXPECT_EQ(Listed(P()->DBGrid3, 1), QStringList({"AVANS", "CHITANTA 7"})) << "by date";
      EXPECT_EQ(Listed(P()->DBGrid3, 2), QStringList({"0.00", "100.00"}));
      QStringList titles;
      for (int c = 0; c < 3; ++c) titles << P()->DBGrid3->model()->headerData(c, Qt::Horizontal).toString();
      EXPECT_EQ(titles, QStringList({"DATA", "DOC.JUSTIFICATIV", "SUMA"}));
    });
  });
}

// Keys typed where the user's keys go: a day typed in the receipt's date,
// Tab, and the document's name lands in its own box.
TEST_F(Payments, TabLeavesTheDateBoxForTheDocument) {
  InOrders([&] {
    ChooseClient("ALBU ION");
    ChooseOrder(42);
    InPayments([&] {
      auto seen = drive::onNextModal([&](QWidget*) {
        // The receipt entry opens with focus on its date.
        ASSERT_EQ(QApplication::focusWidget(), E()->Data1);
        // "07" changes only the day, so the stored date keeps the current month and year.
        QTest::keyClicks(QApplication::focusWidget(), "07");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClicks(QApplication::focusWidget(), "CHITANTA 9");
        EXPECT_EQ(E()->Edit1->text(), "CHITANTA 9");
        E()->Edit2->setText("10");
        drive::clickOn(E(), "BitBtn1");
      });
      drive::clickOn(P(), "BitBtn1");
      EXPECT_TRUE(seen->seen);
    });
  });
  const QDate today = QDate::currentDate();
  bool found = false;
  for (const Receipt& r : ReceiptsOnDisk()) {
    if (r.order != 42) continue;
    found = true;
    EXPECT_EQ(r.docjus, "CHITANTA 9");
    EXPECT_EQ(r.data, QDate(today.year(), today.month(), 7).toString("dd.MM.yyyy"));
  }
  EXPECT_TRUE(found);
}

TEST_F(Payments, AmountsAreComparedWithTheRestInWholeCents) {
  struct Case {
    int order;
    const char* amount;
    const char* refusal;  // empty: accepted
    double rest;          // REST on disk afterwards
  };
  const Case cases[] = {
      {40, "1024.13", "", 0},  // exactly the rest, which doubles get wrong
      {41, "1.11", "", 0},
      {42, "0", "Nu ati specificat Suma !", 2500},
      {42, "", "Nu ati specificat Suma !", 2500},
      {42, ".", "Nu ati specificat Suma !", 2500},
      {42, "2500.01", "Suma e mai mare decat Restul !", 2500},
      {42, "12.345", "", 2487.65},                        // kept to the cent before it is compared
      {20, "0.01", "Suma e mai mare decat Restul !", 0},  // nothing left to collect
  };
  InOrders([&] {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string("order ") + std::to_string(c.order) + ", " + c.amount);
      // Order 20 belongs to client code 2, and the other orders belong to client code 4.
      ChooseClient(c.order == 20 ? "BETA GLASS" : "ALBU ION");
      ChooseOrder(c.order);
      // Each case opens and closes the payments window, so the rest is read after the window
      // closes.
      InPayments([&] { EXPECT_EQ(Pay(c.amount), c.refusal); });
      // An exact double comparison holds because the amount is kept to the cent: "12.345" pays
      // 12.35, and 2500 − 12.35 leaves 2487.65.
      EXPECT_EQ(Rest(c.order), c.rest);
    }
  });
  EXPECT_EQ(BrokenInvariants(), QStringList());
}

TEST_F(Payments, AReceiptAndItsBalanceMoveTogether) {
  InOrders([&] {
    ChooseClient("ALBU ION");
    ChooseOrder(42);
    InPayments([&] {
      // The figures show a thousands separator.
      EXPECT_EQ(Figures(), "2,500.00 | 0.00 | 2,500.00");
      // The document "  OP   17 " is stored as "OP 17", and the date 2026-03-05 as 05.03.2026.
      EXPECT_EQ(Pay("1200", "  OP   17 ", QDate(2026, 3, 5)), "");
      EXPECT_EQ(Figures(), "2,500.00 | 1,200.00 | 1,300.00") << "thousands kept after a change";
      EXPECT_EQ(Rest(42), 1300) << "written with the receipt, not when the window closes";
      // A document of blanks only is stored as null.
      EXPECT_EQ(Pay("100", "   "), "");
      // The rest is now 2500 − 1200 − 100 − 50 = 1150.
      EXPECT_EQ(Pay("50"), "");
      // A cancelled entry writes nothing.
      auto cancel = drive::onNextModal([&](QWidget*) { drive::clickOn(E(), "BitBtn2"); });
      drive::clickOn(P(), "BitBtn1");
      EXPECT_EQ(ReceiptsOf(42), 3);

      // Delete the last one again (NU first: nothing happens).
      ClickRow(P()->DBGrid3, 2);
      // The answer is armed before the click because the question is modal.
      auto no = drive::pressInNextModal("NU");
      drive::clickOn(P(), "BitBtn2");
      EXPECT_EQ(no->text, "Sterg plata ?");
      EXPECT_EQ(ReceiptsOf(42), 3);
      ClickRow(P()->DBGrid3, 2);
      drive::pressInNextModal("DA");
      drive::clickOn(P(), "BitBtn2");
      EXPECT_EQ(ReceiptsOf(42), 2);
      EXPECT_EQ(Figures(), "2,500.00 | 1,300.00 | 1,200.00");
    });
    EXPECT_EQ(CurrentOrder(), 42);
    // Column 4 of the orders grid, in the row of order 42, shows the new rest.
    EXPECT_EQ(Listed(Form7()->DBGrid3, 4).value(Orders().indexOf("42")), "1200.00")
        << "the orders list shows the new rest";
  });
  EXPECT_EQ(Rest(42), 1200);
  std::vector<Receipt> receipts;
  for (const Receipt& r : ReceiptsOnDisk())
    if (r.order == 42) receipts.push_back(r);
  ASSERT_EQ(receipts.size(), 2u);
  EXPECT_EQ(receipts[0].docjus, "OP 17");
  EXPECT_EQ(receipts[0].data, "05.03.2026");
  // The receipt takes its client, code 4, from the order.
  EXPECT_EQ(receipts[0].client, 4);
  EXPECT_TRUE(IsNull("Plati.dbf", "CODPL", receipts[1].cod, "DOCJUS")) << "blanks only";
  EXPECT_EQ(BrokenInvariants(), QStringList());
}

TEST_F(Payments, EnterSavesAndEscapeCancels) {
  InOrders([&] {
    ChooseClient("ALBU ION");
    ChooseOrder(42);
    InPayments([&] {
      auto esc = drive::onNextModal([&](QWidget* e) {
        drive::typeInto(e, "Edit2", "10");
        // Escape throws away the 10 that was typed.
        QTest::keyClick(e, Qt::Key_Escape);
      });
      drive::clickOn(P(), "BitBtn1");
      EXPECT_EQ(ReceiptsOf(42), 0);
      auto enter = drive::onNextModal([&](QWidget* e) {
        drive::typeInto(e, "Edit2", "10.5");
        // Return saves 10.5, so the rest becomes 2500 − 10.5 = 2489.5.
        drive::pressKey(e, "Edit2", Qt::Key_Return);
      });
      drive::clickOn(P(), "BitBtn1");
      EXPECT_EQ(ReceiptsOf(42), 1);
      EXPECT_EQ(Rest(42), 2489.5);
    });
  });
}

TEST_F(Payments, RefusedWhereNothingCanBePaid) {
  InOrders([&] {
    ChooseClient("ALBU ION");
    ChooseOrder(41);
    InPayments([&] {
      // Nothing to delete yet.
      drive::clickOn(P(), "BitBtn2");
      EXPECT_EQ(BalloonText(), "Nu aveti ce sterge !");
    });
    // With the delivered filter on, the chosen client's listed order is delivered, and payments
    // are refused.
    QTest::mouseClick(Form7()->RadioButton4, Qt::LeftButton, {}, QPoint(6, 6));
    ChooseClient("ALFA SRL");
    drive::clickOn(Form7(), "ConvexBtn9");
    EXPECT_EQ(BalloonText(), "Nu mai puteti opera la o comanda predata !");
    // This client has no orders listed, so the window asks for an order first.
    ChooseClient("O'NEIL DESIGN");
    drive::clickOn(Form7(), "ConvexBtn9");
    EXPECT_EQ(BalloonText(), "Alegeti mai intai o comanda !");
  });
}

TEST_F(Payments, AFailedWriteLeavesReceiptsAndBalanceAsTheyWere) {
  InOrders([&] {
    ChooseClient("ALBU ION");
    ChooseOrder(42);
    InPayments([&] {
      // failAt 1 and 2 make the first and then the second statement inside the transaction throw.
      // These are the receipt and the order's REST written as one change.
      for (int failAt = 1; failAt <= 2; ++failAt) {
        int seen = 0;
        lumi::DefaultSession().SetStatementHook([&](const std::string&) {
          // The hook throws only inside a transaction, so reads made outside it are never counted
          // or failed.
          if (lumi::DefaultSession().InTransaction() && ++seen == failAt)
            throw std::runtime_error("disk full");
        });
        // The error reports raised while this object is in scope are collected for the check
        // below.
        drive::ErrorReports reports;
        Pay("300");
        // The hook is cleared before the checks, so the disk reads below run without it.
        lumi::DefaultSession().SetStatementHook(nullptr);
        EXPECT_EQ(reports.texts(), QStringList({"disk full"})) << failAt;
        // After the failure no receipt is left and REST is back at 2500, so both writes were
        // undone together.
        EXPECT_EQ(ReceiptsOf(42), 0);
        EXPECT_EQ(Rest(42), 2500);
        EXPECT_EQ(Figures(), "2,500.00 | 0.00 | 2,500.00");
        EXPECT_EQ(Listed(P()->DBGrid3, 2), QStringList()) << "the list is shown again";
      }
    });
  });
  EXPECT_EQ(BrokenInvariants(), QStringList());
}

}  // namespace
}  // namespace orders_test
