// The date box of the entry dialogs: the date as "dd.MMM.yyyy", with a
// calendar to pick it from. Tab and Shift+Tab leave the box as they leave any
// other field, so that a date typed and followed by Tab lets the next field
// take what is typed next; Left and Right move between day, month and year.
#pragma once

#include <QDateEdit>

class DateBox : public QDateEdit {
  Q_OBJECT

 public:
  DateBox(QWidget* parent, const char* name);

 protected:
  bool event(QEvent* event) override;
};
