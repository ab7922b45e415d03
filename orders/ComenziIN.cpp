/*
 * A modal dialog for an order's heading: client, order number, the date taken, the delivery
 * deadline and whether it was delivered. StergeFormular puts a fresh order number, today's date in
 * both date boxes and "NU" into the fields. Adauga then shows the dialog and returns true only
 * when MEMOREAZA passed the date check. Any other way of closing returns false.
 */
#include "orders/ComenziIN.h"

#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "controls/DateBox.h"
#include "orders/DialogButtons.h"
#include "shell/Unit1.h"
#include "shell/Forms.h"

TForm40::TForm40(QWidget* parent) : QDialog(parent) {
  setObjectName("Form40");
  setModal(true);
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

  auto* root = new QVBoxLayout(this);
  Label6 = new QLabel(this);
  Label6->setObjectName("Label6");
  // The ten-character starting text is already in place when setFixedSize measures the dialog at
  // the end of the constructor.
  Label14 = new QLabel("0000000000", this);
  Label14->setObjectName("Label14");
  for (QLabel* l : {Label6, Label14}) {
    QFont bold = l->font();
    bold.setBold(true);
    l->setFont(bold);
  }
  Data1 = new DateBox(this, "Data1");
  data2 = new DateBox(this, "data2");
  ComboBox1 = new QComboBox(this);
  ComboBox1->setObjectName("ComboBox1");
  ComboBox1->addItems({"NU", "DA"});
  root->addLayout(EntryRows(this, {{"Label1", "CLIENT :", Label6},
                                   {"Label2", "COMANDA NR.", Label14},
                                   {"Label3", "DATA PRELUARII", Data1},
                                   {"Label4", "TERMEN DE PREDARE", data2},
                                   {"Label5", "A FOST PREDATA", ComboBox1}}));
  Label6->setMinimumWidth(260);
  AddSaveCancel(this, root, &BitBtn1, &BitBtn2, {Data1, data2, ComboBox1});
  connect(BitBtn1, &QPushButton::clicked, this, &TForm40::BitBtn1Click);
  connect(BitBtn2, &QPushButton::clicked, this, &TForm40::BitBtn2Click);
  // Runs after every row and the buttons are laid out, so the fixed size fits all of them.
  setFixedSize(sizeHint());
}

void TForm40::StergeFormular() {
  // The shown number is whatever Form1's CodExistent gives for CODCAP; this dialog only displays
  // it.
  Label14->setText(Form1()->CodExistent("CODCAP"));
  Data1->setDate(QDate::currentDate());
  data2->setDate(QDate::currentDate());
  ComboBox1->setCurrentText("NU");
}

bool TForm40::Adauga(const QString& caption) {
  setWindowTitle(caption);
  // Reset on each call, so RENUNT, the close button or Escape leave it false from an earlier run.
  rezultat_ = false;
  Data1->setFocus();
  exec();
  return rezultat_;
}

void TForm40::BitBtn1Click() {
  // Equal dates pass. A deadline of 9 March against a taking date of 10 March shows the error and
  // keeps the dialog open.
  if (data2->date() < Data1->date()) {
    Form1()->HEroare("Datele calendaristice nu sunt corecte !", Data1);
    return;
  }
  rezultat_ = true;
  accept();
}

void TForm40::BitBtn2Click() { reject(); }
