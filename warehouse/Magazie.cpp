/*
 * Shows the stock items of Magazie.dbf in a maximised modal window, with a total value and buttons
 * to add, change, delete and print them. M1 holds the listed rows and is narrowed by a filter
 * built from the two radio groups and the search text. Sx carries every other statement: the SUM
 * behind the total, and the INSERT, UPDATE and DELETE written from the TForm38 dialog's fields.
 * After each statement ExecutaSiReafiseaza reopens M1, returns to the item and recomputes the
 * total. Filtru6 builds the same conditions in two quotings, one for M1's filter and one for Sx's
 * SQL.
 */
#include "warehouse/Magazie.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QVBoxLayout>
#include <exception>

#include "controls/ConvexButton.h"
#include "controls/TitleBand.h"
#include "printing/report_output.h"
#include "reports/Listare.h"
#include "reports/QueryRows.h"
#include "shell/Erori30.h"
#include "shell/Forms.h"
#include "shell/Globals.h"
#include "shell/SqlText.h"
#include "shell/Unit1.h"
#include "store/DbGrid.h"
#include "warehouse/MatIN.h"
#include "warehouse/RadioGroup.h"
#include "warehouse/UpperCase.h"

namespace {

// The categories, in the order of TIP.
const QStringList kCategorii = {"Marfa", "Materiale Auxiliare", "Manopera"};
// Index of "Manopera" in kCategorii, hence also its TIP value; items of this category are listed
// and totalled with no STOC condition.
constexpr int kManopera = 2;
// Index of "Stocurile lichidate" in RadioGroup1, where index 0 is the existing stocks.
constexpr int kLichidate = 1;

// Query text lines are std::string, so every QString piece is converted before Add.
std::string Std(const QString& s) { return s.toStdString(); }

}  // namespace

// Modal, yet with the minimise and maximise buttons of a main window; every widget and connection
// comes from BuildLayout.
TForm6::TForm6(QWidget* parent) : QDialog(parent) {
  setObjectName("Form6");
  setWindowTitle("MAGAZIE");
  setModal(true);
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
  BuildLayout();
}

// The grid reads M1 until it is destroyed; let it go before M1 does.
TForm6::~TForm6() { SMDBGrid1->SetQuery(nullptr); }

void TForm6::BuildLayout() {
  // The frame supplies the body row the two columns go into and the status bar kept below.
  const ListWindowFrame frame = BuildListWindowFrame(this, "MAGAZIE - Intrari, Gestiune", 10);
  QHBoxLayout* corp = frame.body;
  StatusBar1 = frame.statusBar;

  // Left: the choices, the search and the buttons.
  auto* stanga = new QVBoxLayout;
  stanga->setSpacing(8);
  auto* panouStanga = new QWidget(this);
  panouStanga->setObjectName("Panel1");
  panouStanga->setFixedWidth(230);
  panouStanga->setLayout(stanga);
  stanga->setContentsMargins(0, 0, 0, 0);
  corp->addWidget(panouStanga);

  RadioGroup1 = new TRadioGroup("RadioGroup1", " AFISEAZA ",
                                {"Stocurile existente", "Stocurile lichidate"}, this);
  // Index 0 on both groups: the first list opened shows the existing stocks of Marfa.
  RadioGroup1->SetItemIndex(0);
  RadioGroup2 = new TRadioGroup("RadioGroup2", " CATEGORIA ", kCategorii, this);
  RadioGroup2->SetItemIndex(0);
  stanga->addWidget(RadioGroup1);
  stanga->addWidget(RadioGroup2);

  auto* cautare = new QGroupBox(" CAUTARE PRODUS ", this);
  cautare->setObjectName("GroupBox1");
  auto* cautareLayout = new QVBoxLayout(cautare);
  auto* eticheta = new QLabel("Denumirea", cautare);
  eticheta->setObjectName("Label2");
  Edit1 = new QLineEdit(cautare);
  Edit1->setObjectName("Edit1");
  eticheta->setBuddy(Edit1);
  MakeUpperCase(Edit1);
  cautareLayout->addWidget(eticheta);
  cautareLayout->addWidget(Edit1);
  stanga->addWidget(cautare);

  ConvexBtn1 = ConvexButton(this, "ConvexBtn1", "Adauga Produs", "Adauga un produs nou in magazie.");
  ConvexBtn2 =
      ConvexButton(this, "ConvexBtn2", "Modifica Produs", "Modifica Produsul selectat din tabel.");
  ConvexBtn3 = ConvexButton(this, "ConvexBtn3", "Sterge Produs", "Sterge Produsul selectat.");
  ConvexBtn4 = ConvexButton(this, "ConvexBtn4", "Listeaza Inventar", "Listeaza Tabelul afisat.");
  // Not auto-default, so no button becomes the dialog's default and Enter in the search box
  // presses none of them.
  for (QPushButton* b : {ConvexBtn1, ConvexBtn2, ConvexBtn3, ConvexBtn4}) {
    b->setAutoDefault(false);
    stanga->addWidget(b);
  }
  stanga->addStretch();

  // Right: the list and its total.
  auto* dreapta = new QVBoxLayout;
  dreapta->setSpacing(4);
  corp->addLayout(dreapta, 1);
  auto* inventar = new QLabel("INVENTAR", this);
  inventar->setObjectName("Label4");
  QFont fi = inventar->font();
  fi.setBold(true);
  fi.setPointSize(fi.pointSize() + 2);
  inventar->setFont(fi);
  inventar->setAlignment(Qt::AlignHCenter);
  dreapta->addWidget(inventar);

  SMDBGrid1 = new DbGrid(this);
  SMDBGrid1->setObjectName("SMDBGrid1");
  SMDBGrid1->setAccessibleName("Produsele din magazie");
  const Qt::Alignment centru = Qt::AlignHCenter | Qt::AlignVCenter;
  // Only these eight fields are shown; other fields of SELECT *, such as CODMAG and IESIT read by
  // the buttons, stay in M1 unshown.
  SMDBGrid1->SetColumns({
      {.field = "DATAIN",
       .title = "DATA INT.",
       .alignment = centru,
       .boldTitle = true,
       .width = 96},
      {.field = "DENUMIRE", .title = "DENUMIRE", .boldTitle = true, .width = 280},
      {.field = "FURNIZOR", .title = "FURNIZOR", .boldTitle = true, .width = 220},
      {.field = "UM", .title = "UM", .alignment = centru, .boldTitle = true, .width = 44},
      {.field = "CANTIN", .title = "CANT.IN.", .boldTitle = true, .width = 86},
      {.field = "LATIME", .title = "LATIME", .boldTitle = true, .width = 72},
      {.field = "PRET", .title = "PRET", .boldTitle = true, .width = 86},
      {.field = "STOC", .title = "STOC", .boldTitle = true, .width = 86},
  });
  SMDBGrid1->SetQuery(&M1);
  dreapta->addWidget(SMDBGrid1, 1);

  Label3 = new QLabel("TOTAL : 0", this);
  Label3->setObjectName("Label3");
  QFont ft3 = Label3->font();
  ft3.setBold(true);
  Label3->setFont(ft3);
  Label3->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  dreapta->addWidget(Label3);


  // All three filter controls share one handler: a change of choice, or each keystroke in the
  // search box, re-filters M1 and recomputes the total without re-running the list query.
  connect(RadioGroup1, &TRadioGroup::Click, this, &TForm6::RadioGroup2Click);
  connect(RadioGroup2, &TRadioGroup::Click, this, &TForm6::RadioGroup2Click);
  connect(Edit1, &QLineEdit::textChanged, this, &TForm6::RadioGroup2Click);
  connect(ConvexBtn1, &QPushButton::clicked, this, &TForm6::ConvexBtn1Click);
  connect(ConvexBtn2, &QPushButton::clicked, this, &TForm6::ConvexBtn2Click);
  connect(ConvexBtn3, &QPushButton::clicked, this, &TForm6::ConvexBtn3Click);
  connect(ConvexBtn4, &QPushButton::clicked, this, &TForm6::ConvexBtn4Click);
}

// The full path of the table in double quotes, as the FROM, INSERT INTO, UPDATE and DELETE texts
// use it.
QString TForm6::CaleMagazie() const { return "\"" + CaleData + "\\Magazie.dbf\""; }

// Entry point of the window: it lists every item ordered by CODMAG, narrows the list with the
// filter, shows the total, then maximises and blocks in exec until the window closes.
void TForm6::ArataMagazie() {
  Form1()->QueryRst(M1);
  M1.SQL().Add("SELECT *");
  M1.SQL().Add(Std("FROM " + CaleMagazie()));
  M1.SQL().Add("ORDER BY CODMAG");
  DeschideLista();
  // The filter is set after opening, in the single-quoted form; the total's SQL uses the
  // double-quoted form.
  M1.SetFilter(Std(Filtru6('\'')));
  M1.SetFiltered(true);
  ArataTotal();

  if (QScreen* ecran = screen()) setGeometry(ecran->availableGeometry());
  setWindowState(windowState() | Qt::WindowMaximized);
  exec();
}

// Builds the conditions for the current choices. ghilimea picks the form: '"' gives Sx's SQL with
// a leading WHERE, and any other quote gives M1's filter. Example: existing stocks of Marfa give
// (STOC>0)(TIP=0) before PuneAnd, or WHERE (STOC>0)(TIP=0) for SQL. Manopera gives only (TIP=2),
// whatever stock choice is made.
QString TForm6::Filtru6(QChar ghilimea) {
  const bool sql = ghilimea == '"';
  QString conditii;
  if (RadioGroup2->ItemIndex() != kManopera) {
    if (RadioGroup1->ItemIndex() == 0) conditii += "(STOC>0)";
    if (RadioGroup1->ItemIndex() == kLichidate) conditii += "(STOC=0)";
  }
  conditii += "(TIP=" + QString::number(RadioGroup2->ItemIndex()) + ")";
  if (sql) conditii = "WHERE " + conditii;
  conditii = Form1()->PuneAnd(conditii);
  // The search text goes in as typed, its quotes doubled, after the other
  // conditions are joined, so that nothing in it is taken for SQL or for a
  // join between conditions. Its % and _ are letters to be found, as they are
  // for the list's filter, so the total's LIKE escapes them.
  if (!Form1()->Curata(Edit1->text()).isEmpty()) {
    // Reached only when Curata leaves some text, yet the raw text is matched. In SQL it becomes a
    // LIKE with % after it, so "CAB" finds names starting with CAB; in the filter it gets a *
    // after it.
    const QString text = Edit1->text();
    if (sql) {
      conditii += " AND (DENUMIRE LIKE \"" + SqlText::Escape(SqlText::LikeLiteral(text), '"') +
                  "%\" ESCAPE \"\\\")";
    } else {
      conditii += " AND (DENUMIRE='" + SqlText::Escape(text, '\'') + "*')";
    }
  }
  return conditii;
}

// Only the filter and the total change here; M1 is not reopened, so the grid keeps its query.
void TForm6::RadioGroup2Click() {
  M1.SetFilter(Std(Filtru6('\'')));
  ArataTotal();
}

// Sums STOC*PRET through Sx over the rows that the SQL form of Filtru6 selects. Manopera and
// liquidated stocks return a default Amount without a query. Sx's text is replaced here, so this
// must not run between writing a statement into Sx and executing it.
Formats::Amount TForm6::TotalMag() {
  if (RadioGroup2->ItemIndex() == kManopera || RadioGroup1->ItemIndex() == kLichidate) {
    return Formats::Amount();
  }
  Sx.SQL().Clear();
  Sx.SQL().Add("SELECT SUM(STOC*PRET) AS TOTAL");
  Sx.SQL().Add(Std("FROM " + CaleMagazie()));
  Sx.SQL().Add(Std(Filtru6('"')));
  Sx.Open();
  const Formats::Amount total = Formats::Amount::FromDouble(Sx.FieldByName("TOTAL").AsFloat());
  Sx.Close();
  return total;
}

void TForm6::ArataTotal() { Label3->setText("TOTAL STOC = " + TotalMag().ToString00()); }

// Opens M1 and sets display formats only for the fields it has: FindField gives null for a missing
// field, which is skipped. IESIT is formatted though no grid column shows it.
void TForm6::DeschideLista() {
  M1.Open();
  const std::pair<const char*, const char*> formate[] = {
      {"DATAIN", "dd.MMM.yyyy"}, {"CANTIN", Formats::kQuantity}, {"LATIME", Formats::kQuantity},
      {"PRET", Formats::kMoney}, {"STOC", Formats::kQuantity},   {"IESIT", Formats::kQuantity}};
  for (const auto& [camp, format] : formate) {
    if (lumi::TField* f = M1.FindField(camp)) f->SetDisplayFormat(format);
  }
}

// Runs the statement already written into Sx with M1 closed, then reopens the list, returns to the
// item coded cod when one is given, and recomputes the total. ExecSQL must come before ArataTotal,
// which rewrites Sx's text.
void TForm6::ExecutaSiReafiseaza(const QString& cod) {
  M1.Close();
  try {
    Sx.ExecSQL();
  } catch (...) {
    // The list must not stay empty after a failed statement: show it again,
    // then let the error be reported.
    const std::exception_ptr eroare = std::current_exception();
    DeschideLista();
    if (!cod.isEmpty()) M1.Locate("CODMAG", Std(cod));
    ArataTotal();
    std::rethrow_exception(eroare);
  }
  DeschideLista();
  if (!cod.isEmpty()) M1.Locate("CODMAG", Std(cod));
  ArataTotal();
}

void TForm6::ConvexBtn1Click() {
  // The form is cleared first and then prefilled, with the list's category and with the search
  // text as the name.
  TForm38* f = Form38();
  f->StergeFormular();
  f->ComboBox4->setCurrentIndex(RadioGroup2->ItemIndex());
  // Setting the index in code does not emit activated, so the width rule is applied here.
  f->ComboBox4Change();
  f->ComboBox2->setEditText(Edit1->text());
  if (!f->Adauga("ADAUGARE PRODUS")) return;

  // A fresh CODMAG, also used to locate the new row after the insert.
  const QString cod = Form1()->CodNou("CODMAG");
  const QString cantitate = f->Edit2->text();
  Form1()->QueryRst(Sx);
  auto& l = Sx.SQL();
  l.Add(Std("INSERT INTO " + CaleMagazie()));
  l.Add("(CODMAG,DATAIN,FURNIZOR,DENUMIRE,UM,CANTIN,LATIME,PRET,STOC,IESIT,TIP)");
  l.Add(Std("VALUES (" + cod + ",\"" + Formats::SqlDate(f->DataIn->date()) + "\","));
  l.Add(Std("\"" + SqlText::Escape(f->ComboBox1->currentText()) + "\",\"" +
            SqlText::Escape(f->ComboBox2->currentText()) + "\","));
  l.Add(Std("\"" + SqlText::Escape(f->ComboBox3->currentText()) + "\"," + cantitate + ","));
  // A new item starts with STOC equal to the quantity entered and IESIT at 0.
  l.Add(Std(f->Edit1->text() + "," + f->Edit6->text() + "," + cantitate + ",0,"));
  l.Add(Std(QString::number(f->ComboBox4->currentIndex()) + " )"));
  ExecutaSiReafiseaza(cod);
}

void TForm6::ConvexBtn2Click() {
  // Change and delete both read M1's current row, so an empty list is refused first.
  if (M1.IsEmpty()) {
    Form1()->HEroare("Alegeti mai intai produsul !", ConvexBtn2);
    return;
  }
  const QString cod = QString::fromStdString(M1.FieldByName("CODMAG").AsString());
  TForm38* f = Form38();
  f->StergeFormular();
  const lumi::dbf::Date d = M1.FieldByName("DATAIN").AsDateTime();
  if (d.IsValid()) f->DataIn->setDate(QDate(d.year, d.month, d.day));
  f->ComboBox1->setEditText(QString::fromStdString(M1.FieldByName("FURNIZOR").AsString()));
  f->ComboBox2->setEditText(QString::fromStdString(M1.FieldByName("DENUMIRE").AsString()));
  f->ComboBox3->setEditText(QString::fromStdString(M1.FieldByName("UM").AsString()));
  f->Edit2->setText(Formats::FormatFloat(Formats::kQuantity, M1.FieldByName("CANTIN").AsFloat()));
  f->Edit6->setText(Formats::FormatFloat(Formats::kMoney, M1.FieldByName("PRET").AsFloat()));
  f->ComboBox4->setCurrentIndex(static_cast<int>(M1.FieldByName("TIP").AsInteger()));
  // Applied before the width is filled in: showing the width resets it to "0", so LATIME is
  // written into Edit1 only afterwards.
  f->ComboBox4Change();
  f->Edit1->setText(Formats::FormatFloat(Formats::kQuantity, M1.FieldByName("LATIME").AsFloat()));
  if (!f->Adauga("MODIFICARE PRODUS")) return;

  const QString cantitate = f->Edit2->text();
  // The stock is recomputed from the new quantity less what has left. Example: CANTIN changed from
  // 10 to 12 with IESIT 4 gives STOC 8. The dialog refuses a quantity below IESIT, which keeps
  // STOC from going below 0.
  const double stoc = Formats::StrToFloat(cantitate) - M1.FieldByName("IESIT").AsFloat();
  Form1()->QueryRst(Sx);
  auto& l = Sx.SQL();
  l.Add(Std("UPDATE " + CaleMagazie()));
  l.Add(Std("SET DATAIN=\"" + Formats::SqlDate(f->DataIn->date()) + "\","));
  l.Add(Std("FURNIZOR=\"" + SqlText::Escape(f->ComboBox1->currentText()) + "\","));
  l.Add(Std("DENUMIRE=\"" + SqlText::Escape(f->ComboBox2->currentText()) + "\","));
  l.Add(Std("UM=\"" + SqlText::Escape(f->ComboBox3->currentText()) + "\","));
  l.Add(Std("CANTIN=" + cantitate + ","));
  l.Add(Std("LATIME=" + f->Edit1->text() + ","));
  l.Add(Std("PRET=" + f->Edit6->text() + ","));
  l.Add(Std("TIP=" + QString::number(f->ComboBox4->currentIndex()) + ","));
  l.Add(Std("STOC=" + Formats::FloatToStr(stoc)));
  l.Add(Std("WHERE CODMAG=" + cod));
  ExecutaSiReafiseaza(cod);
}

void TForm6::ConvexBtn3Click() {
  if (M1.IsEmpty()) {
    Form1()->HEroare("Selectati mai intai produsul !", ConvexBtn3);
    return;
  }
  // An item with something already taken out (IESIT above 0) cannot be deleted.
  if (M1.FieldByName("IESIT").AsFloat() > 0) {
    Form1()->HEroare("Retrageti mai intai produsul din comenzi !", ConvexBtn3);
    return;
  }
  QString raspuns;
  Form30()->Mesaj("SIGUR VRETI SA STERGEM PRODUSUL DIN MAGAZIE ?", "Confirmation", raspuns, 1);
  // Only the answer "DA" goes on; any other answer leaves the item in place.
  if (raspuns != "DA") return;
  Sx.SQL().Clear();
  Sx.SQL().Add(Std("DELETE FROM " + CaleMagazie()));
  Sx.SQL().Add("WHERE CODMAG=" + M1.FieldByName("CODMAG").AsString());
  // The row is gone, so the list reopens with no item to return to.
  ExecutaSiReafiseaza(QString());
}

// The inventory prints M1 as shown, read through its cells: the list and its
// grid stay on the row the user chose.
void TForm6::ConvexBtn4Click() {
  TQRListForm* f = QRListForm();
  // The Data1 caption shows the moment of printing.
  f->InventarL.SetCaption("Data1", Formats::DateTimeDotted(QDateTime::currentDateTime()));
  QueryRows randuri(M1);
  lumi::print::PrintToDefaultPrinter(f->InventarL, randuri, this);
}

// Accept, reject and the window's close button all pass through done, so the query texts are
// cleared on every close.
void TForm6::done(int result) {
  FormClose();
  QDialog::done(result);
}

void TForm6::FormClose() {
  Sx.SQL().Clear();
  M1.SQL().Clear();
}
