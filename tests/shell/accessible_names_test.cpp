// Every entry field of every window the program creates has a name for the
// desktop's accessibility interface (a screen reader, or a tool that drives
// the program), mostly from the caption beside it, and every grid column is
// named by its title.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTextEdit>

#include "orders/Comenzi.h"
#include "orders/ComenziIN.h"
#include "orders/Produse.h"
#include "payments/AddPLATA.h"
#include "shell/Forms.h"
#include "warehouse/Magazie.h"
#include "warehouse/MatIN.h"

namespace {

// A box the user types into or picks from. The line edit inside a combo box
// or a date box is part of that box, not a field of its own.
bool IsField(QWidget* w, QWidget* window) {
  if (!qobject_cast<QLineEdit*>(w) && !qobject_cast<QComboBox*>(w) &&
      !qobject_cast<QAbstractSpinBox*>(w) && !qobject_cast<QPlainTextEdit*>(w) &&
      !qobject_cast<QTextEdit*>(w)) {
    return false;
  }
  for (QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget()) {
    if (qobject_cast<QComboBox*>(p) || qobject_cast<QAbstractSpinBox*>(p) ||
        qobject_cast<QAbstractItemView*>(p)) {
      return false;
    }
  }
  return true;
}

QString Where(QWidget* w, QWidget* window) {
  return window->objectName() + "." +
         (w->objectName().isEmpty() ? w->metaObject()->className() : w->objectName());
}

TEST(AccessibleNames, EveryFieldAndGridColumnOfEveryWindowIsNamed) {
  CreeazaFerestrele();
  const std::vector<QWidget*> windows = Ferestrele();
  ASSERT_FALSE(windows.empty());
  QStringList unnamed;
  int fields = 0;
  for (QWidget* window : windows) {
    for (QWidget* w : window->findChildren<QWidget*>()) {
      if (auto* grid = qobject_cast<QTableView*>(w)) {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(grid);
        ASSERT_NE(iface, nullptr);
        QAccessibleTableInterface* table = iface->tableInterface();
        ASSERT_NE(table, nullptr);
        if (iface->text(QAccessible::Name).isEmpty()) unnamed << Where(w, window);
        for (int c = 0; c < table->columnCount(); ++c) {
          if (grid->isColumnHidden(c)) continue;
          if (table->columnDescription(c).trimmed().isEmpty()) {
            unnamed << Where(w, window) + " column " + QString::number(c);
          }
        }
        continue;
      }
      if (!IsField(w, window)) continue;
      ++fields;
      QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
      ASSERT_NE(iface, nullptr) << Where(w, window).toStdString();
      if (iface->text(QAccessible::Name).trimmed().isEmpty()) unnamed << Where(w, window);
    }
  }
  EXPECT_GT(fields, 0);
  EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join("\n").toStdString();
  DistrugeFerestrele();
}

QString NameOf(QWidget* w) {
  return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name);
}

// A field is named by the caption the user sees beside it, and follows it
// when the caption changes; a grid column by its title.
TEST(AccessibleNames, FieldsTakeTheirCaptionsAndColumnsTheirTitles) {
  CreeazaFerestrele();
  const struct {
    QWidget* window;
    const char* field;
    const char* name;
  } cases[] = {
      {Form38(), "DataIn", "DATA INTRARII"}, {Form38(), "ComboBox2", "DENUMIRE PRODUS"},
      {Form38(), "Edit1", "LATIMEA"},        {Form40(), "data2", "TERMEN DE PREDARE"},
      {Form43(), "Edit2", "SUMA"},           {Form41(), "CantX", "CANTITATE"},
      {Form6(), "Edit1", "Denumirea"},       {Form7(), "Edit1", "Cauta Client"},
  };
  for (const auto& c : cases) {
    QWidget* w = c.window->findChild<QWidget*>(c.field);
    ASSERT_NE(w, nullptr) << c.field;
    EXPECT_EQ(NameOf(w).trimmed().toStdString(), c.name) << c.field;
  }
  Form41()->findChild<QLabel*>("Label5")->setText("VALOARE");
  EXPECT_EQ(NameOf(Form41()->findChild<QWidget*>("CantX")), "VALOARE");

  auto* grid = Form7()->findChild<QTableView*>("DBGrid2");
  ASSERT_NE(grid, nullptr);
  QAccessibleTableInterface* table = QAccessible::queryAccessibleInterface(grid)->tableInterface();
  QStringList titles;
  for (int c = 0; c < 3; ++c) titles << table->columnDescription(c);
  EXPECT_EQ(titles, QStringList({"LUCRARE", "PRODUS", "UM"}));
  DistrugeFerestrele();
}

}  // namespace
