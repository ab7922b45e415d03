/*
 * Builds the common pieces of the entry dialogs: a caption grid, and the save and cancel buttons
 * in a row. Each widget made here is parented to the dialog passed in. A returned layout gets its
 * owner only when the caller adds it to another layout. AddSaveCancel creates both buttons, hands
 * them back through its pointer arguments and chains the Tab order from the fields to them.
 */
#include "orders/DialogButtons.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

QPushButton* SaveButton(QWidget* dialog) {
  auto* b = new QPushButton("MEMOREAZA", dialog);
  b->setObjectName("BitBtn1");
  b->setIcon(dialog->style()->standardIcon(QStyle::SP_DialogApplyButton));
  b->setDefault(true);
  return b;
}

QPushButton* CancelButton(QWidget* dialog) {
  auto* b = new QPushButton("RENUNT", dialog);
  b->setObjectName("BitBtn2");
  b->setIcon(dialog->style()->standardIcon(QStyle::SP_DialogCancelButton));
  // With auto-default off, Tab onto RENUNT does not make it the default, so Enter still presses
  // MEMOREAZA.
  b->setAutoDefault(false);
  return b;
}

QHBoxLayout* ButtonRow(QPushButton* save, QPushButton* cancel) {
  auto* row = new QHBoxLayout;
  // The stretch before the buttons pushes both of them to the right edge.
  row->addStretch();
  row->addWidget(save);
  row->addWidget(cancel);
  return row;
}

QGridLayout* EntryRows(QWidget* dialog, const std::vector<EntryRow>& rows) {
  auto* grila = new QGridLayout;
  grila->setHorizontalSpacing(12);
  grila->setVerticalSpacing(8);
  int rand = 0;
  for (const EntryRow& r : rows) {
    auto* eticheta = new QLabel(r.caption, dialog);
    eticheta->setObjectName(r.name);
    QFont bold = eticheta->font();
    bold.setBold(true);
    eticheta->setFont(bold);
    // The caption names its field for the accessibility interface; a caption
    // beside a figure shown in a label is only text.
    if (!qobject_cast<QLabel*>(r.field)) eticheta->setBuddy(r.field);
    const bool inalt = qobject_cast<QPlainTextEdit*>(r.field) != nullptr;
    // A plain-text editor spans several lines, so its caption sits at the top; other captions keep
    // the default vertical centring.
    grila->addWidget(eticheta, rand, 0, inalt ? Qt::AlignTop : Qt::Alignment());
    grila->addWidget(r.field, rand++, 1);
  }
  return grila;
}

void AddSaveCancel(QWidget* dialog, QVBoxLayout* root, QPushButton** save, QPushButton** cancel,
                   std::initializer_list<QWidget*> fields) {
  *save = SaveButton(dialog);
  *cancel = CancelButton(dialog);
  root->addSpacing(8);
  root->addLayout(ButtonRow(*save, *cancel));
  // Chains each field to the next and then the last field to MEMOREAZA. With one field only the
  // field-to-save link is set, and with none only save to cancel.
  QWidget* inainte = nullptr;
  for (QWidget* w : fields) {
    if (inainte != nullptr) QWidget::setTabOrder(inainte, w);
    inainte = w;
  }
  if (inainte != nullptr) QWidget::setTabOrder(inainte, *save);
  QWidget::setTabOrder(*save, *cancel);
}
