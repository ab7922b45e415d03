#include "controls/DateBox.h"

#include <QKeyEvent>

DateBox::DateBox(QWidget* parent, const char* name) : QDateEdit(parent) {
  setObjectName(name);
  setDisplayFormat("dd.MMM.yyyy");
  setCalendarPopup(true);
}

bool DateBox::event(QEvent* event) {
  // Seen before the box's own handling, which would take Tab to the next
  // part of the date and leave the box only from the last one.
  if (event->type() != QEvent::KeyPress) return QDateEdit::event(event);
  const auto* key = static_cast<QKeyEvent*>(event);
  if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return QDateEdit::event(event);
  switch (key->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      QWidget::focusNextPrevChild(key->key() == Qt::Key_Tab &&
                                  !(key->modifiers() & Qt::ShiftModifier));
      return true;
    case Qt::Key_Left:
    case Qt::Key_Right: {
      const int part = currentSectionIndex() + (key->key() == Qt::Key_Right ? 1 : -1);
      if (part >= 0 && part < sectionCount()) setCurrentSectionIndex(part);
      setSelectedSection(currentSection());
      return true;
    }
    default:
      return QDateEdit::event(event);
  }
}
