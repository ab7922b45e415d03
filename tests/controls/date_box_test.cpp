// The entry dialogs' date box driven by keys sent where the user's keys go
// (the focused widget): Tab leaves it, the arrows walk its parts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include "controls/DateBox.h"

namespace {

class DateBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto* l = new QVBoxLayout(&form_);
    before_ = new QLineEdit(&form_);
    date_ = new DateBox(&form_, "Data1");
    after_ = new QLineEdit(&form_);
    for (QWidget* w : {static_cast<QWidget*>(before_), static_cast<QWidget*>(date_),
                       static_cast<QWidget*>(after_)}) {
      l->addWidget(w);
    }
    date_->setDate(QDate(2026, 1, 1));
    form_.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form_));
    date_->setFocus(Qt::TabFocusReason);
  }
  static void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyClick(QApplication::focusWidget(), key, mods);
  }
  static void Type(const QString& text) { QTest::keyClicks(QApplication::focusWidget(), text); }

  QWidget form_;
  QLineEdit* before_ = nullptr;
  DateBox* date_ = nullptr;
  QLineEdit* after_ = nullptr;
};

TEST_F(DateBoxTest, ShowsTheDateWithItsMonthNameAndACalendar) {
  EXPECT_EQ(date_->objectName(), "Data1");
  EXPECT_EQ(date_->displayFormat(), "dd.MMM.yyyy");
  EXPECT_TRUE(date_->calendarPopup());
}

// From any part of the date, Tab goes to the next field and Shift+Tab to the
// one before: what is typed after Tab lands there, not in the date.
TEST_F(DateBoxTest, TabLeavesTheBoxFromEveryPart) {
  for (int part = 0; part < 3; ++part) {
    SCOPED_TRACE(part);
    date_->setFocus(Qt::TabFocusReason);
    date_->setCurrentSectionIndex(part);
    Key(Qt::Key_Tab);
    EXPECT_TRUE(after_->hasFocus());
    date_->setFocus(Qt::TabFocusReason);
    date_->setCurrentSectionIndex(part);
    Key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(before_->hasFocus());
  }
  date_->setFocus(Qt::TabFocusReason);
  Type("15");
  Key(Qt::Key_Tab);
  Type("ABC");
  EXPECT_EQ(date_->date(), QDate(2026, 1, 15));
  EXPECT_EQ(after_->text(), "ABC");
}

// Left and Right select the part before or after, and stop at the ends
// without leaving the box; Up and Down change the part selected.
TEST_F(DateBoxTest, ArrowsWalkTheParts) {
  date_->setCurrentSectionIndex(0);
  const struct {
    Qt::Key key;
    int part;
    QDate date;
  } steps[] = {
      {Qt::Key_Right, 1, QDate(2026, 1, 1)}, {Qt::Key_Up, 1, QDate(2026, 2, 1)},
      {Qt::Key_Right, 2, QDate(2026, 2, 1)}, {Qt::Key_Right, 2, QDate(2026, 2, 1)},
      {Qt::Key_Down, 2, QDate(2025, 2, 1)},  {Qt::Key_Left, 1, QDate(2025, 2, 1)},
      {Qt::Key_Left, 0, QDate(2025, 2, 1)},  {Qt::Key_Left, 0, QDate(2025, 2, 1)},
      {Qt::Key_Up, 0, QDate(2025, 2, 2)},
  };
  for (const auto& s : steps) {
    Key(s.key);
    EXPECT_EQ(date_->currentSectionIndex(), s.part);
    EXPECT_EQ(date_->date(), s.date);
    EXPECT_TRUE(date_->hasFocus());
  }
  EXPECT_EQ(date_->findChild<QLineEdit*>()->selectedText(), "02");
}

}  // namespace
