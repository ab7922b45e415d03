/*
 * TForm4 is a modal administration window for changing the administrator password, editing the
 * company name and fiscal code, and unlocking the program. IdentificaAdmin is the way in. It opens
 * the window directly when ProgramDeblocat is set or no password is stored. Otherwise it asks
 * through Form5's InputQuery2, scrambles the answer with CodeazaStr and compares it with the
 * stored value. BitBtn1Click stores a new scrambled password, or offers to remove it when both
 * boxes are empty. CitesteSocietate fills the company fields from the SETARI section, and done
 * writes them back whenever the window closes.
 */
#include "admin/Unit4.h"

#include <QApplication>
#include <QCheckBox>
#include <QFont>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QVBoxLayout>

#include "admin/DialogKeys.h"
#include "admin/Unit5.h"
#include "admin/password_scramble.h"
#include "engine/dbf/codepage.h"
#include "shell/Erori30.h"
#include "shell/Forms.h"
#include "shell/Globals.h"
#include "shell/Unit1.h"
#include "shell/Unit3.h"

namespace {

// Where the administrator password is kept, scrambled.
constexpr const char* kValoareParola = "Erori";

// Gives the value last written under kValoareParola; an empty result is treated as "no password"
// by IdentificaAdmin.
QString ParolaStocata() { return Form1()->Citeste_Reg(kValoareParola); }

// Form30's Mesaj returns the pressed answer by reference; callers that need it pass raspuns, the
// rest let it drop.
void Mesaj(const QString& text, const QString& tip, int butoane, QString* raspuns = nullptr) {
  QString r;
  Form30()->Mesaj(text, tip, r, butoane);
  if (raspuns) *raspuns = r;
}

// Both password boxes are built here, so they share one echo mode and one 32-character limit and
// their texts compare like for like.
QLineEdit* CasutaParola(QWidget* parent, const char* name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  e->setEchoMode(QLineEdit::Password);
  e->setStyleSheet("lineedit-password-character: 42;");
  e->setMaxLength(32);
  return e;
}

}  // namespace

TForm4::TForm4(QWidget* parent) : QDialog(parent) {
  setObjectName("Form4");
  setWindowTitle("Administrator program");
  setModal(true);
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);

  GroupBox1 = new QGroupBox(" Schimbare parola  ", this);
  GroupBox1->setObjectName("GroupBox1");
  GroupBox1->setToolTip("Schimbarea parolei administrator.");
  Edit2 = CasutaParola(GroupBox1, "Edit2");
  Edit3 = CasutaParola(GroupBox1, "Edit3");
  BitBtn1 = new QPushButton("&Schimba parola", GroupBox1);
  BitBtn1->setObjectName("BitBtn1");
  BitBtn1->setToolTip("Inlocuieste parola veche cu cea scrisa acum.");
  auto* parole = new QFormLayout(GroupBox1);
  parole->addRow("Parola noua", Edit2);
  parole->addRow("Inca odata", Edit3);
  parole->addRow(QString(), BitBtn1);

  Label5 = new QLabel("Date despre Societate", this);
  Label5->setObjectName("Label5");
  QFont titlu = Label5->font();
  titlu.setBold(true);
  Label5->setFont(titlu);
  Label6 = new QLabel("Denumirea societatii apare in antetul documentele listate", this);
  Label6->setObjectName("Label6");
  Edit1 = new QLineEdit(kDenumireInitiala, this);
  Edit1->setObjectName("Edit1");
  Edit1->setAccessibleName("Denumirea societatii");
  Edit1->setAccessibleDescription(Label6->text());
  Edit4 = new QLineEdit(kFondInitial, this);
  Edit4->setObjectName("Edit4");
  auto* societate = new QFormLayout;
  societate->addRow(Edit1);
  societate->addRow("Cod Fiscal (telefon)", Edit4);

  CheckBox1 = new QCheckBox("DEBLOCARE PROGRAM", this);
  CheckBox1->setObjectName("CheckBox1");
  CheckBox1->setToolTip("Va da dreptul de a modifica date.");

  StatusBar1 = new QStatusBar(this);
  StatusBar1->setObjectName("StatusBar1");
  StatusBar1->setSizeGripEnabled(false);
  StatusBar1->showMessage("ESC - Iesire din Administrare");

  auto* continut = new QVBoxLayout;
  continut->setContentsMargins(12, 12, 12, 6);
  continut->addWidget(GroupBox1);
  continut->addSpacing(8);
  continut->addWidget(Label5);
  continut->addWidget(Label6);
  continut->addLayout(societate);
  continut->addSpacing(8);
  continut->addWidget(CheckBox1, 0, Qt::AlignLeft);
  auto* all = new QVBoxLayout(this);
  all->setContentsMargins(0, 0, 0, 0);
  all->addLayout(continut);
  all->addWidget(StatusBar1);
  // The width is at least 380 and the height follows the layout; the size is then fixed to match
  // the fixed-size window hint.
  setFixedSize(qMax(sizeHint().width(), 380), sizeHint().height());
  FaraButonImplicit(this);

  connect(BitBtn1, &QPushButton::clicked, this, &TForm4::BitBtn1Click);
  connect(CheckBox1, &QCheckBox::clicked, this, &TForm4::CheckBox1Click);
}

// Scrambles the Windows-1250 bytes, then decodes the result through the same code page so it can
// be kept and compared as a QString; callers treat an empty result as failure.
QString TForm4::CodeazaStr(const QString& parola) {
  // The password is scrambled as its Windows-1250 bytes.
  const lumi::dbf::CodePage& cp1250 = lumi::dbf::CodePage::ForNumber(1250);
  std::string bytes, bad;
  // Encode fails when a character has no Windows-1250 byte; the characters that failed, collected
  // in bad, are not reported.
  if (!cp1250.Encode(parola.toStdString(), &bytes, &bad)) return QString();
  return QString::fromStdString(cp1250.Decode(lumi::ScramblePassword(bytes)));
}

void TForm4::CitesteSocietate() {
  // An empty or missing value keeps the constructor's defaults, kDenumireInitiala and
  // kFondInitial.
  const QString denumire = Form1()->CitesteStr_din_Ini("SETARI", "DENUMIRE");
  if (!denumire.isEmpty()) Edit1->setText(denumire);
  const QString fond = Form1()->CitesteStr_din_Ini("SETARI", "FOND");
  if (!fond.isEmpty()) Edit4->setText(fond);
}

void TForm4::ScrieSocietate() {
  Form1()->ScrieStr_in_Ini("SETARI", "DENUMIRE", Edit1->text());
  Form1()->ScrieStr_in_Ini("SETARI", "FOND", Edit4->text());
}

void TForm4::IdentificaAdmin() {
  // Centres the window on the primary screen's free area before the modal exec; without a primary
  // screen Qt places it.
  const auto arata = [this] {
    if (QScreen* s = QGuiApplication::primaryScreen()) {
      move(s->availableGeometry().center() - rect().center());
    }
    exec();
  };
  const QString stocata = ParolaStocata();
  // An already unlocked program opens the window without asking.
  if (ProgramDeblocat) return arata();
  // With no stored password the warning is shown and the window still opens, so a password can be
  // set.
  if (stocata.isEmpty()) {
    Mesaj("        ATENTIE!\r\nNu aveti nici o parola!", "Warning", 0);
    return arata();
  }
  QString parola;
  // Cancelling the prompt returns quietly, with no error message.
  if (!Form5()->InputQuery2("IDENTIFICARE ADMIN", "PAROLA :", parola)) return;
  // Read again: the value is compared as it stands now.
  const QString codata = CodeazaStr(parola);
  // The isEmpty test keeps an unencodable answer from matching a stored value that has been
  // emptied in the meantime.
  if (codata.isEmpty() || codata != ParolaStocata()) {
    Mesaj("PAROLA INCORECTA !", "Error", 0);
    return;
  }
  arata();
}

void TForm4::BitBtn1Click() {
  const QString noua = Edit2->text();
  // The equality test comes first, so one empty box and one filled box is a mismatch, not a
  // request to deactivate.
  if (noua != Edit3->text()) {
    Mesaj("Nu ati scris parola noua la fel in cele doua casute !", "Error", 0);
    QApplication::beep();
    return;
  }
  if (!noua.isEmpty()) {
    const QString codata = CodeazaStr(noua);
    if (codata.isEmpty()) {
      // A letter the stored form cannot hold would make a password nobody can type back.
      Mesaj("Parola contine un caracter care nu poate fi pastrat !", "Error", 0);
      QApplication::beep();
      return;
    }
    // The boxes are cleared only after success; on any error their text stays for correction.
    Form1()->Scrie_Reg(kValoareParola, codata);
    Mesaj("Parola a fost schimbata cu succes!", "Information", 0);
    Edit2->clear();
    Edit3->clear();
    return;
  }
  // Both boxes are empty here. Only the answer "DA" stores an empty value, after which
  // IdentificaAdmin stops asking.
  QString raspuns;
  Mesaj("                        ATENTIE !\r\nDoriti sa dezactivati parola de administrator?",
        "Warning", 1, &raspuns);
  if (raspuns == "DA") Form1()->Scrie_Reg(kValoareParola, QString());
}

// Each click passes the new checked state to Form3's SeteazaDeblocare.
void TForm4::CheckBox1Click() { Form3()->SeteazaDeblocare(CheckBox1->isChecked()); }

// The company fields are saved after every close, Escape included, once the base class has ended
// the dialog.
void TForm4::done(int result) {
  QDialog::done(result);
  ScrieSocietate();
}

void TForm4::keyPressEvent(QKeyEvent* event) {
  // Enter moves from the new password to its repetition, then to the button.
  if (MutaFocusul(event, {{Edit2, Edit3}, {Edit3, BitBtn1}})) return;
  // Any other Enter goes to ApasaButonulCuFocus before the base handler sees it.
  if (ApasaButonulCuFocus(event)) return;
  QDialog::keyPressEvent(event);  // Escape closes the window
}
