// The stock item entry dialog: its checks and their messages, the fields it
// gives back, the numeric boxes, the width rule and the completions.
#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "shell/Forms.h"
#include "shell/Unit1.h"
#include "tests/support/Drive.h"
#include "tests/warehouse/warehouse_fixture.h"
#include "warehouse/Magazie.h"
#include "warehouse/MatIN.h"

namespace warehouse_test {
namespace {

// Fixture for the entry dialog on its own. Use runs one modal session of it. Category changes the
// category the way a user would. CurrentItem puts the warehouse list's query on a stored item,
// which the change checks read their minimum from.
class StockEntry : public WarehouseTest {
 protected:
  // One use of the dialog as the warehouse makes it: cleared, opened with
  // `caption`, `steps` run in it. Returns what Adauga returned.
  bool Use(const QString& caption, const std::function<void(TForm38*)>& steps) {
    Form38()->StergeFormular();
    // The handler has to be registered before Adauga is called, because Adauga returns only after
    // the dialog's modal run ends. The steps run inside that run, while the dialog is shown.
    auto seen = drive::onNextModal([&](QWidget*) {
      steps(Form38());
      // If the steps leave the dialog open, for instance after a refused entry that was not
      // cancelled, this closes it so that Adauga can return and the test does not wait forever.
      if (Form38()->isVisible()) Form38()->reject();
    });
    const bool ok = Form38()->Adauga(caption);
    // When this is false the dialog never came up as a modal. The steps, and every expectation
    // inside them, were then silently skipped.
    EXPECT_TRUE(seen->seen);
    return ok;
  }
  // Arrow keys are used rather than setCurrentIndex, so the dialog reacts as it does to a user's
  // choice (the width box hides or shows). The loops step one item at a time, up or down, until
  // the index matches.
  static void Category(TForm38* e, int index) {
    while (e->ComboBox4->currentIndex() < index) drive::pressKey(e, "ComboBox4", Qt::Key_Down);
    while (e->ComboBox4->currentIndex() > index) drive::pressKey(e, "ComboBox4", Qt::Key_Up);
  }
  // Puts the warehouse list on the item `cod`, as when the user picked it.
  void CurrentItem(int cod) {
    // Reopens the list's query on the whole table ordered by CODMAG, so that Locate can find `cod`
    // whatever the window last filtered.
    lumi::TQuery& m1 = Form6()->M1;
    Form1()->QueryRst(m1);
    m1.SQL().Add("SELECT * FROM \"" + TablePath().toStdString() + "\" ORDER BY CODMAG");
    m1.Open();
    // An ASSERT here ends only CurrentItem; the calling test carries on after a failed Locate.
    ASSERT_TRUE(m1.Locate("CODMAG", std::to_string(cod)));
  }
};

// Each case leaves one field missing or too large, and checks that the first failing field gives
// the message and the balloon. Rows 2 and 3 leave several fields empty, yet only the first check
// in the order supplier, name, unit, quantity, price, limits is reported.
TEST_F(StockEntry, ChecksStopAtTheFirstMissingOrWrongField) {
  struct Case {
    int category;
    QString furnizor, denumire, um, cantitate, pret, latime;
    QString message, control;
  };
  // Spaces alone count as missing, and so do "0" and ".". Outside goods (category 1 or 2) the
  // supplier is not asked for, and Edit6 is called "Valoarea". The limits follow the columns:
  // 12345 > 9999.999, 123456 > 99999.99, 100000 > 99999.99 and 100 > 99.999.
  const Case cases[] = {
      {0, "", "SURUB", "BUC", "1", "1", "0", "Nu ati scris furnizorul !", "ComboBox1"},
      {0, "   ", "", "", "0", "0", "0", "Nu ati scris furnizorul !", "ComboBox1"},
      {1, "", "  ", "", "0", "0", "0", "Nu ati scris Denumirea Produsului !", "ComboBox2"},
      {0, "F", "SURUB", "", "1", "1", "0", "Nu ati scris Unitatea de Masura !", "ComboBox3"},
      {0, "F", "SURUB", "BUC", "0", "1", "0", "Nu ati scris Cantitatea !", "Edit2"},
      {0, "F", "SURUB", "BUC", ".", "1", "0", "Nu ati scris Cantitatea !", "Edit2"},
      {0, "F", "SURUB", "BUC", "2", "0", "0", "Nu ati scris Pretul Unitar !", "Edit6"},
      {1, "", "CHIT", "", "0", "0", "0", "Nu ati scris Valoarea !", "Edit6"},
      {2, "", "MONTAJ", "", "5", ".", "0", "Nu ati scris Valoarea !", "Edit6"},
      // Values the table's columns cannot hold are refused at their field.
      {0, "F", "SURUB", "BUC", "12345", "1", "0", "Cantitatea nu poate depasi 9999.999 !", "Edit2"},
      {0, "F", "SURUB", "BUC", "1", "123456", "0", "Pretul Unitar nu poate depasi 99999.99 !",
       "Edit6"},
      {1, "", "CHIT", "", "1", "100000", "0", "Valoarea nu poate depasi 99999.99 !", "Edit6"},
      {0, "F", "SURUB", "BUC", "1", "1", "100", "Latimea nu poate depasi 99.999 !", "Edit1"},
  };
  for (const Case& c : cases) {
    // Several cases share a message, so the quantity is added to tell them apart in a failure.
    const std::string what = c.message.toStdString() + " / " + c.cantitate.toStdString();
    const bool ok = Use("ADAUGARE PRODUS", [&](TForm38* e) {
      Category(e, c.category);
      drive::typeInto(e, "ComboBox1", c.furnizor);
      drive::typeInto(e, "ComboBox2", c.denumire);
      drive::typeInto(e, "ComboBox3", c.um);
      drive::typeInto(e, "Edit2", c.cantitate);
      drive::typeInto(e, "Edit6", c.pret);
      // The width is typed only for goods, since Edit1 is hidden in the other categories.
      if (c.category == 0) drive::typeInto(e, "Edit1", c.latime);
      drive::clickOn(e, "BitBtn1");
      EXPECT_TRUE(e->isVisible()) << what;
      EXPECT_EQ(BalloonText(), c.message) << what;
      ASSERT_NE(BalloonControl(), nullptr) << what;
      EXPECT_EQ(BalloonControl()->objectName(), c.control) << what;
      // Focus on a combo box may rest on its inner line edit, so a descendant of the named box
      // also counts.
      if (c.control.startsWith("ComboBox")) {
        QWidget* box = e->findChild<QWidget*>(c.control);
        QWidget* focus = QApplication::focusWidget();
        EXPECT_TRUE(focus == box || box->isAncestorOf(focus)) << what;
      }
      // Cancelling closes the refused dialog; Adauga then returns false.
      drive::clickOn(e, "BitBtn2");
    });
    EXPECT_FALSE(ok) << what;
  }
  // No refused entry may leave a row in Magazie.dbf.
  EXPECT_TRUE(OnDisk().empty());
}

// Accepted fields are read back from the dialog after Adauga returns. Text is upper-cased, with
// surrounding spaces dropped and inner runs cut to one ("  sc  alfa   srl " gives "SC ALFA SRL").
// Numbers are shown with three decimals.
TEST_F(StockEntry, AcceptedFieldsComeBackCleanedAndRewritten) {
  struct Case {
    int category;
    QString furnizor, denumire, um, cantitate, pret, latime;
    QString furnizorBack, cantitateBack, pretBack, latimeBack;
  };
  // In row 2, 0.0005 is not zero, so it passes the quantity check and comes back as "0.001". An
  // empty width comes back "0.000". For categories 1 and 2 the typed quantity, 7 or even 0, is
  // replaced by 1.
  const Case cases[] = {
      {0, "  sc  alfa   srl ", " geam  4 mm", " mp ", "12", "5.5", "1.2", "SC ALFA SRL", "12.000",
       "5.500", "1.200"},
      {0, "A", "B", "C", "0.0005", "0.001", "", "A", "0.001", "0.001", "0.000"},
      // Outside goods supplier and unit may stay empty and the quantity is 1.
      {1, "", "CHIT", "", "7", "120", "", "", "1", "120.000", "0.000"},
      {2, "", "MONTAJ", "", "0", "80.25", "", "", "1", "80.250", "0.000"},
  };
  for (const Case& c : cases) {
    const bool ok = Use("ADAUGARE PRODUS", [&](TForm38* e) {
      Category(e, c.category);
      drive::typeInto(e, "ComboBox1", c.furnizor);
      drive::typeInto(e, "ComboBox2", c.denumire);
      drive::typeInto(e, "ComboBox3", c.um);
      drive::typeInto(e, "Edit2", c.cantitate);
      drive::typeInto(e, "Edit6", c.pret);
      if (!c.latime.isEmpty()) drive::typeInto(e, "Edit1", c.latime);
      drive::clickOn(e, "BitBtn1");
    });
    const std::string what = c.denumire.toStdString();
    ASSERT_TRUE(ok) << what << ": " << BalloonText().toStdString();
    TForm38* e = Form38();
    EXPECT_EQ(e->ComboBox1->currentText(), c.furnizorBack) << what;
    // The expected name and unit go through Form1()->Curata, so this follows whatever cleaning
    // Curata does instead of a fixed text.
    EXPECT_EQ(e->ComboBox2->currentText(), Form1()->Curata(c.denumire.toUpper())) << what;
    EXPECT_EQ(e->ComboBox3->currentText(), Form1()->Curata(c.um.toUpper())) << what;
    EXPECT_EQ(e->Edit2->text(), c.cantitateBack) << what;
    EXPECT_EQ(e->Edit6->text(), c.pretBack) << what;
    EXPECT_EQ(e->Edit1->text(), c.latimeBack) << what;
    EXPECT_EQ(e->ComboBox4->currentIndex(), c.category) << what;
  }
}

// The stored item has 2.5 of its 10 issued to orders. When changing it, the quantity may not drop
// below 2.5: 2.499 is refused and 2.5 passes. When adding, any positive quantity passes.
TEST_F(StockEntry, ChangedQuantityCannotGoBelowWhatOrdersTook) {
  Seed({.cod = 1,
        .furnizor = "F",
        .denumire = "PROFIL",
        .um = "ML",
        .cantin = 10,
        .pret = 3,
        .stoc = 7.5,
        .iesit = 2.5});
  // The change check takes its minimum from the item the list's query stands on, so it has to be
  // located first.
  CurrentItem(1);
  struct Case {
    QString caption, cantitate;
    bool accepted;
  };
  const Case cases[] = {
      {"MODIFICARE PRODUS", "2", false},
      {"MODIFICARE PRODUS", "2.499", false},
      {"MODIFICARE PRODUS", "2.5", true},
      // Adding has no minimum, whatever item the list stands on.
      {"ADAUGARE PRODUS", "2", true},
  };
  for (const Case& c : cases) {
    const bool ok = Use(c.caption, [&](TForm38* e) {
      drive::typeInto(e, "ComboBox1", "F");
      drive::typeInto(e, "ComboBox2", "PROFIL");
      drive::typeInto(e, "ComboBox3", "ML");
      drive::typeInto(e, "Edit2", c.cantitate);
      drive::typeInto(e, "Edit6", "3");
      drive::clickOn(e, "BitBtn1");
      if (!c.accepted) {
        // The minimum is printed as "2.5", not with three decimals.
        EXPECT_EQ(BalloonText(), "Cantitatea trebuie sa fie minim 2.5, conform comenzilor !");
        EXPECT_EQ(BalloonControl(), static_cast<QWidget*>(e->Edit2));
      }
    });
    EXPECT_EQ(ok, c.accepted) << c.caption.toStdString() << " " << c.cantitate.toStdString();
  }
}

// The clipboard holds "999" so that the paste below has something to insert. The typed line loses
// its letters, its comma, its second point and its minus: "a1b2.,.5-" gives "12.5".
TEST_F(StockEntry, NumericBoxesTakeDigitsAndOnePointOnly) {
  QApplication::clipboard()->setText("999");
  Use("ADAUGARE PRODUS", [&](TForm38* e) {
    // A cleared dialog shows the quantity as "0".
    EXPECT_EQ(e->Edit2->text(), "0");
    drive::typeInto(e, "Edit2", "a1b2.,.5-");
    EXPECT_EQ(e->Edit2->text(), "12.5");
    // The paste adds nothing: the keypad 3 that follows is the only change, giving "12.53".
    QTest::keyClick(e->Edit2, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(e->Edit2, Qt::Key_3, Qt::KeypadModifier);
    EXPECT_EQ(e->Edit2->text(), "12.53");
    QTest::keyClick(e->Edit2, Qt::Key_Backspace);
    EXPECT_EQ(e->Edit2->text(), "12.5");

    // Each box stops at its length: 9, 10 and 7 characters.
    drive::typeInto(e, "Edit2", "12345678901");
    // typeInto replaces the box's text, since "12.5" is not kept. Only the first 9 characters of
    // the 11 typed remain.
    EXPECT_EQ(e->Edit2->text(), "123456789");
    drive::typeInto(e, "Edit6", "12345678901");
    EXPECT_EQ(e->Edit6->text(), "1234567890");
    drive::typeInto(e, "Edit1", "12345678901");
    EXPECT_EQ(e->Edit1->text(), "1234567");
    drive::clickOn(e, "BitBtn2");
  });
}

// The width box and its label show only for goods (index 0).
TEST_F(StockEntry, WidthIsShownForGoodsOnly) {
  Use("ADAUGARE PRODUS", [&](TForm38* e) {
    EXPECT_TRUE(e->Edit1->isVisible());
    EXPECT_TRUE(e->Label7->isVisible());
    drive::typeInto(e, "Edit1", "2.5");
    Category(e, 1);
    EXPECT_FALSE(e->Edit1->isVisible());
    EXPECT_FALSE(e->Label7->isVisible());
    // While it is hidden, a width within its limit keeps its text. Returning to goods then shows
    // "0".
    EXPECT_EQ(e->Edit1->text(), "2.5");  // kept, and stored as the width
    Category(e, 0);
    EXPECT_TRUE(e->Edit1->isVisible());
    EXPECT_EQ(e->Edit1->text(), "0");
    drive::clickOn(e, "BitBtn2");
  });
}

// A width too large for goods, then another category: the width is out of
// sight, so it can neither be checked nor mended there. The item is stored,
// with no width, and no balloon points at a hidden box.
TEST_F(StockEntry, AHiddenWidthNeverStopsTheEntry) {
  // A width of 123 is over 99.999. Leaving goods sets it to "0" at once, so the hidden box cannot
  // stop the entry. Labour needs only a name and a value here.
  const bool ok = Use("ADAUGARE PRODUS", [&](TForm38* e) {
    drive::typeInto(e, "Edit1", "123");
    Category(e, 2);
    EXPECT_EQ(e->Edit1->text(), "0");
    drive::typeInto(e, "ComboBox2", "MANOPERA TAIERE");
    drive::typeInto(e, "Edit6", "10");
    drive::clickOn(e, "BitBtn1");
    // An accepted entry closes the dialog. The balloon text is printed only if it stayed open.
    EXPECT_FALSE(e->isVisible()) << BalloonText().toStdString();
  });
  EXPECT_TRUE(ok);
  EXPECT_EQ(Form38()->Edit1->text(), "0.000");
}

// Keys typed where the user's keys go: a day typed in the entry date, Tab,
// and the supplier typed next lands in the supplier's box.
TEST_F(StockEntry, TabLeavesTheDateBoxForTheSupplier) {
  // The date box has focus when the dialog opens. Typing "15" replaces only the day and keeps the
  // month and year. Tab then moves focus to the supplier box.
  Use("ADAUGARE PRODUS", [&](TForm38* e) {
    e->DataIn->setDate(QDate(2026, 4, 1));
    ASSERT_EQ(QApplication::focusWidget(), e->DataIn);
    QTest::keyClicks(QApplication::focusWidget(), "15");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClicks(QApplication::focusWidget(), "STICLA SRL");
    EXPECT_EQ(e->DataIn->date(), QDate(2026, 4, 15));
    EXPECT_EQ(e->ComboBox1->currentText(), "STICLA SRL");
  });
}

// Each of the three boxes holds exactly one item: the first stored value, in table order, that
// starts with the typed text in any case. When nothing matches, the item is empty. The typed text
// itself is never replaced.
TEST_F(StockEntry, EachBoxOffersOneCompletionFromTheStock) {
  Seed({.cod = 1,
        .furnizor = "SC ALFA SRL",
        .denumire = "GEAM 4MM",
        .um = "MP",
        .cantin = 1,
        .pret = 1,
        .stoc = 1});
  Seed({.cod = 2,
        .furnizor = "SC ALBA",
        .denumire = "GEAM 6MM",
        .um = "ML",
        .cantin = 1,
        .pret = 1,
        .stoc = 1});
  Use("ADAUGARE PRODUS", [&](TForm38* e) {
    QComboBox* f = e->ComboBox1;
    EXPECT_EQ(f->count(), 1);
    EXPECT_EQ(f->itemText(0), "");

    drive::typeInto(e, "ComboBox1", "sc al");
    EXPECT_EQ(f->currentText(), "SC AL");  // typing is never replaced
    EXPECT_EQ(f->count(), 1);
    // Code 1 comes first in the table, so "SC ALFA SRL" is offered even though "SC ALBA" sorts
    // first.
    EXPECT_EQ(f->itemText(0), "SC ALFA SRL");  // the first in the table's order
    QTest::keyClicks(f, "b");
    EXPECT_EQ(f->itemText(0), "SC ALBA");
    QTest::keyClicks(f, "x");
    // "SC ALBX" matches nothing, so the single item becomes empty rather than being removed.
    EXPECT_EQ(f->itemText(0), "");

    drive::typeInto(e, "ComboBox2", "gea");
    EXPECT_EQ(e->ComboBox2->itemText(0), "GEAM 4MM");
    drive::typeInto(e, "ComboBox3", "m");
    // "m" matches both MP and ML; MP belongs to code 1, so it is offered.
    EXPECT_EQ(e->ComboBox3->itemText(0), "MP");

    // Taking the offer puts it in the box; typing on goes on from there.
    f->lineEdit()->clear();
    QTest::keyClicks(f, "sc alf");
    // The popup's view gets the keys, as when the user opens the list: Down reaches the offer and
    // Return takes it.
    f->showPopup();
    QTest::keyClick(f->view()->viewport(), Qt::Key_Down);
    QTest::keyClick(f->view()->viewport(), Qt::Key_Return);
    EXPECT_EQ(f->currentText(), "SC ALFA SRL");
    QTest::keyClicks(f, " 2");
    EXPECT_EQ(f->currentText(), "SC ALFA SRL 2");
    EXPECT_EQ(f->count(), 1);
    // No stored supplier starts with "SC ALFA SRL 2", so the offer is empty again while the typed
    // text stays.
    EXPECT_EQ(f->itemText(0), "");
    drive::clickOn(e, "BitBtn2");
  });
}

// The lookup that "s" starts lets queued events through. The "g" posted to the name box is
// therefore handled during the supplier's lookup, and both boxes end up with their completion.
TEST_F(StockEntry, TypingDuringALookupCompletesEveryBoxChanged) {
  Seed({.cod = 1,
        .furnizor = "SC ALFA SRL",
        .denumire = "GEAM 4MM",
        .um = "MP",
        .cantin = 1,
        .pret = 1,
        .stoc = 1});
  Use("ADAUGARE PRODUS", [&](TForm38* e) {
    // A key for the name box waits in the queue while the supplier box looks
    // up its completion; the lookup lets it through.
    QCoreApplication::postEvent(e->ComboBox2->lineEdit(),
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_G, Qt::NoModifier, "g"));
    QTest::keyClicks(e->ComboBox1, "s");
    EXPECT_EQ(e->ComboBox2->currentText(), "G");
    EXPECT_EQ(e->ComboBox1->itemText(0), "SC ALFA SRL");
    EXPECT_EQ(e->ComboBox2->itemText(0), "GEAM 4MM");
    // And the handler is at rest again.
    QTest::keyClicks(e->ComboBox1, "x");
    EXPECT_EQ(e->ComboBox1->itemText(0), "");
    drive::clickOn(e, "BitBtn2");
  });
}

// Text set by code, before the dialog runs, does not change the offer: it stays empty for "SC".
// Keys typed once the dialog is modal do look up. Sx is active after StergeFormular and inactive
// once Adauga has returned.
TEST_F(StockEntry, FillingTheDialogStartsNoLookup) {
  Seed({.cod = 1,
        .furnizor = "SC ALFA SRL",
        .denumire = "GEAM 4MM",
        .um = "MP",
        .cantin = 1,
        .pret = 1,
        .stoc = 1});
  TForm38* e = Form38();
  e->StergeFormular();
  e->ComboBox1->setEditText("SC");
  EXPECT_EQ(e->ComboBox1->itemText(0), "");
  EXPECT_TRUE(e->Sx.Active());
  auto seen = drive::onNextModal([&](QWidget*) {
    QTest::keyClicks(e->ComboBox1, " A");
    EXPECT_EQ(e->ComboBox1->itemText(0), "SC ALFA SRL");
    drive::clickOn(e, "BitBtn2");
  });
  EXPECT_FALSE(e->Adauga("ADAUGARE PRODUS"));
  EXPECT_FALSE(e->Sx.Active());  // closed with the dialog
}

}  // namespace
}  // namespace warehouse_test
