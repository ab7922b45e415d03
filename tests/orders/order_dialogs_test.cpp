// The order header and client dialogs, opened from the orders window's
// buttons and checked in CapCom.dbf, Clienti.dbf and the code counters.
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "orders/Clienti.h"
#include "orders/Comenzi.h"
#include "orders/ComenziIN.h"
#include "shell/Formats.h"
#include "shell/Forms.h"
#include "shell/Unit1.h"
#include "store/DbGrid.h"
#include "store/DbMemo.h"
#include "tests/orders/orders_fixture.h"
#include "tests/support/Drive.h"

namespace orders_test {
namespace {

// Each test starts from the sample shop and makes its checks on disk after the dialogs close. In
// that sample the order counter CODCAP stands at 31 and the client counter CODCLI at 5.
class OrderDialogs : public OrdersTest {
 protected:
  void SetUp() override {
    OrdersTest::SetUp();
    // Seeding comes after the base SetUp, so each test gets its own copy of the sample data to
    // change.
    Seed(SampleShop());
  }
  TForm7* F() const { return Form7(); }
  void Search(const QString& text) {
    // The box is cleared first so the text replaces what was there. An empty text leaves the box
    // empty without typing anything.
    F()->Edit1->clear();
    if (!text.isEmpty()) drive::typeInto(F(), "Edit1", text);
  }
  const Order* OrderOnDisk(int cod) const {
    // The orders are read again into a member vector, so the returned pointer outlives the call.
    // It stays valid only until the next OrderOnDisk call reloads the vector, and it is nullptr
    // when no order has that code.
    orders_ = OrdersOnDisk();
    for (const Order& o : orders_)
      if (o.cod == cod) return &o;
    return nullptr;
  }
  const Client* ClientOnDisk(const QString& name) const {
    // The name is compared exactly, so callers pass the cleaned upper-case form. When two rows
    // share a name, the first one read wins.
    clients_ = ClientsOnDisk();
    for (const Client& c : clients_)
      if (c.nume == name) return &c;
    return nullptr;
  }
  // Today is formatted by Formats::SqlDate, so it compares directly with the stored date text.
  static QString Today() { return Formats::SqlDate(QDate::currentDate()); }

  // These are mutable because the const lookups must keep alive the vectors their pointers point
  // into.
  mutable std::vector<Order> orders_;
  mutable std::vector<Client> clients_;
};

TEST_F(OrderDialogs, NewOrderTakesTheNumberShownOnlyWhenSaved) {
  InOrders([&] {
    ChooseClient("BETA GLASS");
    InDialog("ConvexBtn5", [&](QWidget*) {
      TForm40* d = Form40();
      EXPECT_EQ(d->windowTitle(), "ADAUGARE COMANDA");
      EXPECT_EQ(d->Label6->text(), "BETA GLASS");
      // Before any order is saved, Label14 already shows the next code from the counter.
      EXPECT_EQ(d->Label14->text(), "31");
      EXPECT_EQ(d->Data1->date(), QDate::currentDate());
      EXPECT_EQ(d->data2->date(), QDate::currentDate());
      EXPECT_EQ(d->ComboBox1->currentText(), "NU");
      EXPECT_FALSE(d->ComboBox1->isEnabled()) << "a new order cannot be delivered";
      // BitBtn2 closes without saving. The counter stays at 31 and no order 31 is written, so the
      // number is only taken on a save.
      drive::clickOn(d, "BitBtn2");
    });
    EXPECT_EQ(Counter("CODCAP"), "31");
    EXPECT_EQ(OrderOnDisk(31), nullptr);

    InDialog("ConvexBtn5", [&](QWidget*) {
      TForm40* d = Form40();
      EXPECT_EQ(d->Label14->text(), "31") << "the number offered again after RENUNT";
      F()->ConvexBtn5Click();              // a second start while the first is open does nothing
      d->ComboBox1->setCurrentText("DA");  // whatever the list shows
      d->data2->setDate(QDate::currentDate().addDays(7));
      drive::clickOn(d, "BitBtn1");
    });
  });
  // Saving took code 31, so the counter moves on to 32.
  EXPECT_EQ(Counter("CODCAP"), "32");
  const Order* o = OrderOnDisk(31);
  ASSERT_NE(o, nullptr);
  // Client code 2 is the client chosen before the dialog opened.
  EXPECT_EQ(o->client, 2);
  EXPECT_EQ(o->data, Today());
  EXPECT_EQ(o->termen, Formats::SqlDate(QDate::currentDate().addDays(7)));
  EXPECT_EQ(o->predat, "NU");
  // A new order starts with no cost and nothing left to collect.
  EXPECT_EQ(o->cost, 0);
  EXPECT_EQ(o->rest, 0);
  EXPECT_EQ(OrdersOnDisk().size(), SampleShop().orders.size() + 1);
}

TEST_F(OrderDialogs, NewOrderIsListedAndCurrent) {
  InOrders([&] {
    ChooseClient("ALFA SRL");
    // Also from the list of delivered orders, which would hide it.
    QTest::mouseClick(F()->RadioButton4, Qt::LeftButton, {}, QPoint(6, 6));
    // With the delivered filter on, only order 12 is listed for this client.
    EXPECT_EQ(Orders(), QStringList({"12"}));
    InDialog("ConvexBtn5", [&](QWidget*) { drive::clickOn(Form40(), "BitBtn1"); });
    // After the save the window switches back to the orders in progress, so the new order can be
    // seen.
    EXPECT_TRUE(F()->RadioButton3->isChecked());
    EXPECT_EQ(Orders(), QStringList({"10", "11", "31"}));
    EXPECT_EQ(CurrentOrder(), 31);
    // The new order comes last, at row 2 of the three orders listed.
    EXPECT_EQ(F()->DBGrid3->currentIndex().row(), 2);
    EXPECT_EQ(Listed(F()->DBGrid2, 1), QStringList()) << "the new order has no lines";
    // 215.00 is the sum of the listed costs, 175 for order 10 plus 40 for order 11. The new order
    // adds 0.
    EXPECT_EQ(F()->LTot->text(), "215.00");
  });
}

TEST_F(OrderDialogs, DeliveryTermIsNeverBeforeTheIntakeDate) {
  InOrders([&] {
    ChooseClient("ALBU ION");
    InDialog("ConvexBtn5", [&](QWidget*) {
      TForm40* d = Form40();
      // A delivery term one day before the intake date is refused. The dialog stays open and the
      // balloon points at Data1.
      d->Data1->setDate(QDate(2026, 3, 10));
      d->data2->setDate(QDate(2026, 3, 9));
      drive::clickOn(d, "BitBtn1");
      EXPECT_TRUE(d->isVisible());
      EXPECT_EQ(BalloonText(), "Datele calendaristice nu sunt corecte !");
      EXPECT_EQ(BalloonControl(), d->Data1);
      d->data2->setDate(QDate(2026, 3, 10));  // the same day will do
      drive::clickOn(d, "BitBtn1");
      EXPECT_FALSE(d->isVisible());
    });
  });
  const Order* o = OrderOnDisk(31);
  ASSERT_NE(o, nullptr);
  // Dates are stored as dd.MM.yyyy text. The order belongs to client code 4.
  EXPECT_EQ(o->data, "10.03.2026");
  EXPECT_EQ(o->termen, "10.03.2026");
  EXPECT_EQ(o->client, 4);
}

// Keys typed where the user's keys go: a day typed in the intake date, Tab,
// and the next day typed lands in the delivery term, not in the date left.
TEST_F(OrderDialogs, TabLeavesTheDateBoxForTheNextField) {
  InOrders([&] {
    ChooseClient("ALBU ION");
    InDialog("ConvexBtn5", [&](QWidget*) {
      TForm40* d = Form40();
      // Focus starts on Data1 when the dialog opens. ASSERT ends the lambda early if it does not.
      ASSERT_EQ(QApplication::focusWidget(), d->Data1);
      // Typing "10" changes only the day of today's date and leaves the month and year, so the
      // checks below rebuild the expected dates from the current year and month.
      QTest::keyClicks(QApplication::focusWidget(), "10");
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QTest::keyClicks(QApplication::focusWidget(), "20");
      EXPECT_EQ(d->Data1->date().day(), 10);
      EXPECT_EQ(d->data2->date().day(), 20);
      drive::clickOn(d, "BitBtn1");
    });
  });
  const Order* o = OrderOnDisk(31);
  ASSERT_NE(o, nullptr);
  const QDate today = QDate::currentDate();
  EXPECT_EQ(o->data, QDate(today.year(), today.month(), 10).toString("dd.MM.yyyy"));
  EXPECT_EQ(o->termen, QDate(today.year(), today.month(), 20).toString("dd.MM.yyyy"));
}

TEST_F(OrderDialogs, ChangingAnOrderAndItsDeliveredFlag) {
  InOrders([&] {
    ChooseClient("ALFA SRL");
    // An existing order is chosen, so Label14 shows its own code and not a new one.
    ChooseOrder(11);
    InDialog("ConvexBtn6", [&](QWidget*) {
      TForm40* d = Form40();
      EXPECT_EQ(d->windowTitle(), "MODIFICARE COMANDA");
      EXPECT_EQ(d->Label6->text(), "ALFA SRL");
      EXPECT_EQ(d->Label14->text(), "11");
      EXPECT_EQ(d->Data1->date(), QDate(2026, 3, 2));
      EXPECT_EQ(d->data2->date(), QDate(2026, 3, 12));
      EXPECT_EQ(d->ComboBox1->currentText(), "NU");
      EXPECT_FALSE(d->ComboBox1->isEnabled()) << "40.00 still to collect";
      d->data2->setDate(QDate(2026, 3, 20));
      drive::clickOn(d, "BitBtn1");
    });
    // After the change, the same order stays current.
    EXPECT_EQ(CurrentOrder(), 11);

    // This client's orders have nothing left to collect, so the delivered flag can be set.
    ChooseClient("BETA GLASS");
    InDialog("ConvexBtn6", [&](QWidget*) {
      TForm40* d = Form40();
      EXPECT_TRUE(d->ComboBox1->isEnabled()) << "nothing left to collect";
      d->ComboBox1->setCurrentText("DA");
      drive::clickOn(d, "BitBtn1");
    });
    // Setting DA moves the order out of the in-progress list, which becomes empty for this client.
    EXPECT_EQ(Orders(), QStringList()) << "a delivered order leaves the orders in progress";

    // The delivered filter is clicked at a fixed point inside the radio button, not at its centre.
    QTest::mouseClick(F()->RadioButton4, Qt::LeftButton, {}, QPoint(6, 6));
    EXPECT_EQ(Orders(), QStringList({"20", "21"}));
    ChooseOrder(21);
    InDialog("ConvexBtn6", [&](QWidget*) {
      TForm40* d = Form40();
      EXPECT_EQ(d->ComboBox1->currentText(), "DA");
      // Setting NU sends order 21 back to the orders in progress, so only order 20 stays listed as
      // delivered.
      d->ComboBox1->setCurrentText("NU");
      drive::clickOn(d, "BitBtn1");
    });
    EXPECT_EQ(Orders(), QStringList({"20"}));

    // With no order listed there is nothing to change.
    ChooseClient("ALBU ION");
    // With no order listed, the change button is refused and the balloon points at the button
    // itself.
    drive::clickOn(F(), "ConvexBtn6");
    EXPECT_EQ(BalloonText(), "Alegeti mai intai o comanda !");
    EXPECT_EQ(BalloonControl(), F()->ConvexBtn6);
  });
  EXPECT_EQ(OrderOnDisk(11)->termen, "20.03.2026");
  // Order 11 keeps its intake date, and only its term moved to 20.03.2026.
  EXPECT_EQ(OrderOnDisk(11)->data, "02.03.2026");
  EXPECT_EQ(OrderOnDisk(11)->predat, "NU");
  EXPECT_EQ(OrderOnDisk(11)->cost, 40);
  EXPECT_EQ(OrderOnDisk(20)->predat, "DA");
  EXPECT_EQ(OrderOnDisk(21)->predat, "NU");
  EXPECT_EQ(Counter("CODCAP"), "31") << "changes take no number";
}

TEST_F(OrderDialogs, NewClientIsCleanedStoredAndCurrent) {
  InOrders([&] {
    InDialog("BitBtn1", [&](QWidget*) {
      TForm39* d = Form39();
      EXPECT_EQ(d->windowTitle(), "ADAUGARE CLIENT");
      EXPECT_EQ(d->focusWidget(), d->CL1);
      // The name is trimmed, runs of blanks become one blank, and it is upper-cased with its
      // quotes kept, so "  d\"arc   'x'  glass " is stored as D"ARC 'X' GLASS.
      drive::typeInto(d, "CL1", "  d\"arc   'x'  glass ");
      drive::typeInto(d, "CL2", "Str. \"Lunga\"   5 ");
      // In the notes, the blank and whitespace-only lines at the end are dropped. The blank line
      // inside and the inner spaces stay, and line ends are stored as CR LF.
      d->CM1->setPlainText("RAND 1\n\n  RAND 3  \n   \n\n");
      drive::clickOn(d, "BitBtn1");
    });
    EXPECT_EQ(CurrentClient(), "D\"ARC 'X' GLASS");
    EXPECT_EQ(Clients().size(), 5);
  });
  const Client* c = ClientOnDisk("D\"ARC 'X' GLASS");
  ASSERT_NE(c, nullptr);
  // The new client takes code 5 from the counter, which moves on to 6.
  EXPECT_EQ(c->cod, 5);
  EXPECT_EQ(Counter("CODCLI"), "6");
  // The address is trimmed and its blanks collapsed, but its case is kept.
  EXPECT_EQ(c->adresa, "Str. \"Lunga\" 5");
  // Phone and CF were left empty, and they are stored as null rather than as blanks.
  EXPECT_TRUE(IsNull("Clienti.dbf", "CODCLI", 5, "TEL"));
  EXPECT_TRUE(IsNull("Clienti.dbf", "CODCLI", 5, "CF"));
  EXPECT_EQ(c->obs, "RAND 1\r\n\r\n  RAND 3  \r\n") << "blank lines at the end go, the rest stays";
}

TEST_F(OrderDialogs, NamesAreRequiredAndNewOnesUnique) {
  InOrders([&] {
    InDialog("BitBtn1", [&](QWidget*) {
      TForm39* d = Form39();
      // A name of blanks only counts as no name.
      drive::typeInto(d, "CL1", "   ");
      drive::clickOn(d, "BitBtn1");
      EXPECT_EQ(BalloonText(), "Nu ati scris Numele !");
      EXPECT_EQ(BalloonControl(), d->CL1);
      // The duplicate check runs on the cleaned name, so " alfa    srl " matches the existing
      // client.
      drive::typeInto(d, "CL1", " alfa    srl ");
      drive::clickOn(d, "BitBtn1");
      EXPECT_EQ(BalloonText(), "Numele exista deja in baza de date !");
      EXPECT_EQ(d->CL1->text(), "ALFA SRL") << "the box shows the cleaned name";
      EXPECT_TRUE(d->isVisible());
      drive::clickOn(d, "BitBtn2");
    });
    // The refused add and the cancel took no code and wrote no row.
    EXPECT_EQ(Counter("CODCLI"), "5");
    EXPECT_EQ(ClientsOnDisk().size(), 4u);

    // A rename to a name already there is accepted; the notes come from the
    // window and go back as they were.
    ChooseClient("ALFA SRL");
    InDialog("ConvexBtn1", [&](QWidget*) {
      TForm39* d = Form39();
      EXPECT_EQ(d->windowTitle(), "MODIFICARE CLIENT");
      EXPECT_EQ(d->CL1->text(), "ALFA SRL");
      EXPECT_EQ(d->CL2->text(), "STR. MORII 4, IASI");
      EXPECT_EQ(d->CL3->text(), "0232111222");
      EXPECT_EQ(d->CL4->text(), "RO123456");
      EXPECT_EQ(d->CM1->toPlainText().trimmed(), "CLIENT VECHI\nPLATESTE LA TERMEN");
      // When changing a client, a name already in use is accepted, unlike when adding one.
      d->CL1->setText("BETA GLASS");
      // The cleared phone is written as null, as the check on TEL below shows.
      d->CL3->clear();
      drive::clickOn(d, "BitBtn1");
    });
    // The renamed client, code 1, stays current and keeps its orders.
    EXPECT_EQ(F()->CLQ.FieldByName("CODCLI").AsInteger(), 1);
    EXPECT_EQ(Orders(), QStringList({"10", "11"}));
  });
  EXPECT_EQ(Counter("CODCLI"), "5");
  const std::vector<Client> clients = ClientsOnDisk();
  ASSERT_EQ(clients.size(), 4u);
  // Two rows are now named BETA GLASS. clients[0] is the renamed one, as its old address shows.
  EXPECT_EQ(clients[0].nume, "BETA GLASS");
  EXPECT_EQ(clients[1].nume, "BETA GLASS");
  EXPECT_EQ(clients[0].adresa, "STR. MORII 4, IASI");
  EXPECT_TRUE(IsNull("Clienti.dbf", "CODCLI", 1, "TEL"));
  // The notes were shown in CM1 with LF line ends and are written back with CR LF and a final line
  // end.
  EXPECT_EQ(clients[0].obs, "CLIENT VECHI\r\nPLATESTE LA TERMEN\r\n");
}

TEST_F(OrderDialogs, WhatIsSavedStaysInSightOfTheSearch) {
  InOrders([&] {
    // No sample client matches "ZZ", so the list is empty.
    Search("ZZ");
    ASSERT_EQ(Clients(), QStringList());
    // With no client listed, both a new order and a client change are refused, each with its
    // balloon on the button clicked.
    const std::pair<const char*, const char*> refusals[] = {
        {"ConvexBtn5", "Alegeti mai intai Clientul !"}, {"ConvexBtn1", "Nu aveti ce modifica !"}};
    for (const auto& [button, message] : refusals) {
      drive::clickOn(F(), button);
      EXPECT_EQ(BalloonText(), message);
      EXPECT_EQ(BalloonControl(), F()->findChild<QWidget*>(button));
    }
    // A client the search lets through keeps the search.
    InDialog("BitBtn1", [&](QWidget*) {
      drive::typeInto(Form39(), "CL1", "ZZ TOP");
      drive::clickOn(Form39(), "BitBtn1");
    });
    // The new client matches the search, so the box keeps "ZZ".
    EXPECT_EQ(F()->Edit1->text(), "ZZ");
    EXPECT_EQ(Clients(), QStringList({"ZZ TOP"}));
    // One it would hide clears it.
    InDialog("BitBtn1", [&](QWidget*) {
      drive::typeInto(Form39(), "CL1", "NOU CLIENT");
      drive::clickOn(Form39(), "BitBtn1");
    });
    // This name does not match "ZZ", so the search is cleared and the new client is listed and
    // current. The list then holds the 4 sample clients and the 2 new ones.
    EXPECT_EQ(F()->Edit1->text(), "");
    EXPECT_EQ(CurrentClient(), "NOU CLIENT");
    EXPECT_EQ(Clients().size(), 6);
  });
}

TEST_F(OrderDialogs, EnterSavesAndEscapeCancels) {
  InOrders([&] {
    ChooseClient("ALBU ION");
    InDialog("ConvexBtn5", [&](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
    InDialog("BitBtn1", [&](QWidget* w) {
      drive::typeInto(w, "CL1", "RENUNTAT");
      // Escape cancels the client dialog even after a name was typed.
      QTest::keyClick(w, Qt::Key_Escape);
    });
    EXPECT_EQ(OrdersOnDisk().size(), SampleShop().orders.size());
    EXPECT_EQ(ClientsOnDisk().size(), 4u);

    // Return pressed in the date box saves the order, which takes code 31.
    InDialog("ConvexBtn5", [&](QWidget*) { drive::pressKey(Form40(), "Data1", Qt::Key_Return); });
    InDialog("BitBtn1", [&](QWidget* w) {
      drive::typeInto(w, "CL1", "CU ENTER");
      drive::pressKey(w, "CL1", Qt::Key_Return);
    });
  });
  EXPECT_NE(OrderOnDisk(31), nullptr);
  EXPECT_NE(ClientOnDisk("CU ENTER"), nullptr);
}

TEST_F(OrderDialogs, LongNotesRoundTrip) {
  QStringList lines;
  // The 200 lines carry quotes, slashes and punctuation, so the check covers long notes and these
  // characters.
  for (int i = 0; i < 200; ++i)
    lines << QString("RANDUL %1: \"GEAM\" 'TERMOPAN' 4/16/4 ;,.").arg(i);
  InOrders([&] {
    ChooseClient("BETA GLASS");
    InDialog("ConvexBtn1", [&](QWidget*) {
      // The editor receives the lines joined with LF.
      Form39()->CM1->setPlainText(lines.join('\n'));
      drive::clickOn(Form39(), "BitBtn1");
    });
    // The orders window's memo shows the notes with a line end added at the close.
    EXPECT_EQ(F()->DBMemo2->toPlainText(), lines.join('\n') + "\n");
  });
  // On disk each line ends with CR LF, the last one included.
  EXPECT_EQ(ClientOnDisk("BETA GLASS")->obs, lines.join("\r\n") + "\r\n");
}

}  // namespace
}  // namespace orders_test
