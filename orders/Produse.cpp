/*
 * A modal dialog that adds a product line to an order, and removes one again. Adauga opens Sx on
 * the store items that have stock or are labour, runs the dialog and returns the code it wrote.
 * While the dialog is open, typing in ComboBox1 locates Sx on the name, and the unit, stock and
 * price labels follow that record. The save checks the amounts against the stock and the column
 * limits. Then, as one change, it inserts the line, takes the goods or the value from the store,
 * and adds the line's total to the order's cost and rest and to its work's heading. StergeProdus
 * undoes exactly those steps from the stored line, with Sy carrying every single statement.
 */
#include "orders/Produse.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStatusBar>
#include <QVBoxLayout>

#include "controls/NumarF.h"
#include "orders/Comenzi.h"
#include "orders/DialogButtons.h"
#include "shell/BusyWindow.h"
#include "shell/Erori30.h"
#include "shell/Forms.h"
#include "shell/Globals.h"
#include "shell/SqlText.h"
#include "shell/Unit1.h"
#include "store/DbLabel.h"
#include "store/Transaction.h"
#include "warehouse/UpperCase.h"

namespace {

using Formats::Amount;
using Formats::Quantity;

// The TIP codes of Magazie.dbf: goods counted in their unit against a STOC, auxiliaries whose PRET
// is the value left to use, and labour, which takes nothing from the store.
constexpr int kMarfa = 0;
constexpr int kAuxiliare = 1;
constexpr int kManopera = 2;

// The largest values the columns of Comenzi.dbf and CapCom.dbf hold:
// money DECIMAL(8,2), quantities and dimensions DECIMAL(8,3).
const Amount kBaniMaxim = Amount::Parse("99999.99");
const Amount kRestMinim = Amount::Parse("-9999.99");
const Quantity kCantitateMaxima = Quantity::Parse("9999.999");

std::string Std(const QString& s) { return s.toStdString(); }
QString Text(const lumi::TField& f) { return QString::fromStdString(f.AsString()); }

// Ten-thousandths, the precision the dimensions are typed with.
using Dimensiune = Formats::FixedPoint<4>;

// A numeric box of `intregi` integer and `zecimale` decimal digits; the length leaves room for the
// point, so CantX gets 5 + 1 + 3 = 9.
TNumericF* CasetaNumar(QWidget* parent, const char* name, int intregi, int zecimale, int lungime) {
  auto* e = new TNumericF(parent);
  e->setObjectName(name);
  e->MaskInt = intregi;
  e->MaskZec = zecimale;
  e->setMaxLength(lungime);
  return e;
}

}  // namespace

TForm41::TForm41(QWidget* parent) : QDialog(parent) {
  setObjectName("Form41");
  setModal(true);
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  BuildLayout();
}

// Members are destroyed before the base class deletes the child widgets, so the labels would
// outlive Sx; they are detached from it first.
TForm41::~TForm41() {
  for (DbLabel* l : {DBText1, DBText2, DBText3}) l->SetDataSource(nullptr, {});
}

void TForm41::BuildLayout() {
  auto* root = new QVBoxLayout(this);
  auto* grila = new QGridLayout;
  grila->setHorizontalSpacing(12);
  grila->setVerticalSpacing(6);
  root->addLayout(grila);

  Label1 = new QLabel(this);
  Label1->setObjectName("Label1");
  Label6 = new QLabel(this);
  Label6->setObjectName("Label6");
  Edit1 = new QLineEdit(this);
  Edit1->setObjectName("Edit1");
  Edit1->setMaxLength(60);
  MakeUpperCase(Edit1);
  ComboBox1 = new QComboBox(this);
  ComboBox1->setObjectName("ComboBox1");
  ComboBox1->setEditable(true);
  ComboBox1->setInsertPolicy(QComboBox::NoInsert);
  ComboBox1->setCompleter(nullptr);  // the one completion is the list item
  ComboBox1->setStyleSheet("QComboBox::drop-down { width: 0px; border: none; }");
  ComboBox1->lineEdit()->setMaxLength(40);
  MakeUpperCase(ComboBox1->lineEdit());
  DBText1 = new DbLabel(this);
  DBText1->setObjectName("DBText1");
  DBText2 = new DbLabel(this);
  DBText2->setObjectName("DBText2");
  DBText3 = new DbLabel(this);
  DBText3->setObjectName("DBText3");
  // The three labels show the unit, stock and price of Sx's current record, so each Locate on the
  // product name changes what they show.
  DBText1->SetDataSource(&Sx, "UM");
  DBText2->SetDataSource(&Sx, "STOC", Formats::kQuantity);
  DBText3->SetDataSource(&Sx, "PRET", Formats::kMoney);
  Label5 = new QLabel("CANTITATE", this);
  Label5->setObjectName("Label5");
  CantX = CasetaNumar(this, "CantX", 5, 3, 9);
  SpinEdit1 = new QSpinBox(this);
  SpinEdit1->setObjectName("SpinEdit1");
  SpinEdit1->setRange(1, 999);
  SpinEdit1->setAlignment(Qt::AlignRight);
  LungX = CasetaNumar(this, "LungX", 5, 4, 10);
  LatX = CasetaNumar(this, "LatX", 5, 4, 10);

  auto eticheta = [this](const char* name, const QString& text) {
    auto* l = new QLabel(text, this);
    l->setObjectName(name);
    return l;
  };
  QLabel* detalii = eticheta("Label11", "DETALII");
  const std::pair<QLabel*, QWidget*> randuri[] = {
      {eticheta("Label2", "CLIENT "), Label1},      {eticheta("Label3", "COMANDA NR."), Label6},
      {eticheta("Label4", "LUCRARE"), Edit1},       {eticheta("Label7", "PRODUSUL"), ComboBox1},
      {eticheta("Label8", "U.M."), DBText1},        {eticheta("Label9", "STOC"), DBText2},
      {eticheta("Label10", "PRET UNIT."), DBText3}, {Label5, CantX},
      {eticheta("Label12", "BUC."), SpinEdit1},     {detalii, nullptr},
      {eticheta("Label13", "Lungime"), LungX},      {eticheta("Label14", "Latime"), LatX},
  };
  int rand = 0;
  // Each row puts a bold caption in column 0 and its field in column 1; the DETALII row has a
  // caption only.
  for (const auto& [e, camp] : randuri) {
    QFont bold = e->font();
    bold.setBold(true);
    e->setFont(bold);
    grila->addWidget(e, rand, 0);
    if (camp != nullptr) grila->addWidget(camp, rand, 1);
    // The caption names an entry field; beside a figure it is only text.
    if (camp != nullptr && !qobject_cast<QLabel*>(camp)) e->setBuddy(camp);
    ++rand;
  }
  for (QLabel* l : {Label1, Label6}) {
    QFont bold = l->font();
    bold.setBold(true);
    l->setFont(bold);
  }
  Edit1->setMinimumWidth(380);
  for (QWidget* w : std::initializer_list<QWidget*>{CantX, SpinEdit1, LungX, LatX})
    w->setMaximumWidth(120);

  BitBtn1 = SaveButton(this);
  BitBtn1->setDefault(false);  // Enter moves between the boxes; LatX saves
  BitBtn1->setAutoDefault(false);
  BitBtn2 = CancelButton(this);
  root->addSpacing(8);
  root->addLayout(ButtonRow(BitBtn1, BitBtn2));
  StatusBar1 = new QStatusBar(this);
  StatusBar1->setObjectName("StatusBar1");
  StatusBar1->setSizeGripEnabled(false);
  StatusBar1->addWidget(
      new QLabel("ESC - inchide fereastra; Enter - salt la alta casuta;", StatusBar1));
  root->addWidget(StatusBar1);

  QWidget* ordine[] = {Edit1, ComboBox1, CantX, SpinEdit1, LungX, LatX, BitBtn1, BitBtn2};
  for (int i = 0; i + 1 < 8; ++i) setTabOrder(ordine[i], ordine[i + 1]);
  // The combo's line edit is watched as well as the combo, since the keys typed into an editable
  // combo reach its line edit.
  for (QObject* o : std::initializer_list<QObject*>{Edit1, ComboBox1, ComboBox1->lineEdit(), CantX,
                                                    SpinEdit1, LungX, LatX}) {
    o->installEventFilter(this);
  }
  connect(ComboBox1, &QComboBox::editTextChanged, this,
          [this](const QString&) { ComboBox1Change(); });
  // A change of length or width recomputes the quantity for goods sold by area or by length.
  connect(LungX, &QLineEdit::textChanged, this, &TForm41::Edit3Change);
  connect(LatX, &QLineEdit::textChanged, this, &TForm41::Edit3Change);
  connect(BitBtn1, &QPushButton::clicked, this, &TForm41::BitBtn1Click);
  connect(BitBtn2, &QPushButton::clicked, this, &TForm41::BitBtn2Click);
  setFixedSize(sizeHint());
}

// Enter is taken as a move to the next box. The line edit is mapped to its combo because
// EnterTab's order lists the combo. When EnterTab does not know the box, it returns false and the
// key goes on as usual.
bool TForm41::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut &&
      (watched == ComboBox1 || watched == ComboBox1->lineEdit())) {
    ComboBox1Exit();
  }
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      QWidget* box = watched == ComboBox1->lineEdit() ? ComboBox1 : qobject_cast<QWidget*>(watched);
      return EnterTab(box);
    }
  }
  return QDialog::eventFilter(watched, event);
}

// Only the first six boxes move on: Enter in SpinEdit1, the fourth, focuses LungX. Enter in LatX
// focuses the save button and clicks it, so the last box saves the form.
bool TForm41::EnterTab(QWidget* box) {
  QWidget* ordine[] = {Edit1, ComboBox1, CantX, SpinEdit1, LungX, LatX, BitBtn1};
  for (int i = 0; i < 6; ++i) {
    if (ordine[i] != box) continue;
    ordine[i + 1]->setFocus(Qt::TabFocusReason);
    if (box == LatX) BitBtn1->click();
    return true;
  }
  return false;
}

// Returns the code of the last record the dialog wrote, a new line or a new work's heading, or -1
// when nothing was written.
qint64 TForm41::Adauga(const QString& caption) {
  setWindowTitle(caption);
  rezultat_ = -1;
  SpinEdit1->setValue(1);
  {
    // Signals are held so that rebuilding the list does not run ComboBox1Change on a half-built
    // combo; the single empty item is the slot the completion writes into.
    const QSignalBlocker liniste(ComboBox1);
    const QString text = ComboBox1->currentText();
    ComboBox1->clear();
    ComboBox1->addItem(QString());
    ComboBox1->setCurrentIndex(-1);
    ComboBox1->setEditText(text);
  }
  Form1()->QueryRst(Sx);
  // Items with stock, plus labour (TIP=2), which has no stock of its own.
  Sx.SQL().Add(Std("SELECT * FROM " + TabelData("Magazie.dbf")));
  Sx.SQL().Add("WHERE (STOC>0) OR (TIP=2)");
  Sx.SQL().Add("ORDER BY DENUMIRE");
  Sx.Open();
  // With nothing to offer, the dialog is not shown and -1 is returned.
  if (Sx.IsEmpty()) {
    Sx.Close();
    QString raspuns;
    Form30()->Mesaj("NU AVETI PRODUSE IN MAGAZIE !", "Error", raspuns, 0);
    return -1;
  }
  // The list stands on the product the box still shows from the last use,
  // so that the labels and the save agree with it; a name no longer offered
  // is cleared.
  textAnterior_.clear();
  // With the previous text emptied, the text the box still holds counts as typed afresh.
  ComboBox1Change();
  if (!ComboBox1->currentText().isEmpty() &&
      !Sx.Locate("DENUMIRE", Std(ComboBox1->currentText()),
                 {.case_insensitive = true, .partial_key = true})) {
    ComboBox1->setEditText(QString());
  }
  Edit1->setFocus();
  exec();
  Sx.Close();
  return rezultat_;
}

// Locates the first name that begins with the typed text, ignoring case, and keeps the typed text
// shown while Sx moves to that item. aCrescut holds when the text only grew at its end, as "CAB"
// to "CABL".
void TForm41::ComboBox1Change() {
  QLineEdit* edit = ComboBox1->lineEdit();
  const QString text = ComboBox1->currentText();
  const bool aCrescut = text.size() > textAnterior_.size() && text.startsWith(textAnterior_);
  textAnterior_ = text;
  if (Sx.Active() && !text.isEmpty() &&
      Sx.Locate("DENUMIRE", Std(text), {.case_insensitive = true, .partial_key = true})) {
    const QString nume = Text(Sx.FieldByName("DENUMIRE"));
    const QSignalBlocker liniste(ComboBox1);
    // The found name goes into item 0, the only item, and no item is selected, so the box keeps
    // the text as typed.
    if (ComboBox1->count() == 0) ComboBox1->addItem(QString());
    ComboBox1->setItemText(0, nume);
    ComboBox1->setCurrentIndex(-1);
    ComboBox1->setEditText(text);
    // Typing that extends the text towards the offered name completes it,
    // the part not typed selected so that the next key replaces it.
    if (aCrescut && edit->hasFocus() && nume.size() > text.size() &&
        nume.startsWith(text, Qt::CaseInsensitive)) {
      ComboBox1->setEditText(nume);
      // Example: with "CAB" typed and "CABLU" found, the box shows "CABLU" with "LU" selected.
      // Since textAnterior_ becomes the full name, a Backspace that deletes the tail leaves a
      // shorter text that is not completed again.
      edit->setSelection(nume.size(), static_cast<int>(text.size() - nume.size()));
      textAnterior_ = nume;
    } else {
      edit->setCursorPosition(static_cast<int>(text.size()));
    }
  }
  // Auxiliaries are entered as a value and the rest as a quantity; this caption is also what the
  // refusal of a zero entry names.
  const bool valoare = !ComboBox1->currentText().isEmpty() && Sx.Active() && !Sx.IsEmpty() &&
                       Sx.FieldByName("TIP").AsInteger() == kAuxiliare;
  Label5->setText(valoare ? "VALOARE" : "CANTITATE");
}

// Leaving the product box on a labour item fills the amount with its unit price, which the user
// may then change.
void TForm41::ComboBox1Exit() {
  ComboBox1Change();
  if (Sx.Active() && !Sx.IsEmpty() && Sx.FieldByName("TIP").AsInteger() == kManopera) {
    CantX->setText(Formats::FloatToStr(Sx.FieldByName("PRET").AsFloat()));
  }
}

// Only goods priced per square metre (MP) or per metre (ML, M) get their quantity from the
// dimensions; other items keep what was typed.
void TForm41::Edit3Change() {
  if (!Sx.Active() || Sx.IsEmpty() || Sx.FieldByName("TIP").AsInteger() != kMarfa) return;
  const QString um = Text(Sx.FieldByName("UM"));
  if (um != "MP" && um != "ML" && um != "M") return;
  // In whole ten-thousandths, so that the cut to thousandths never falls a
  // unit short (in doubles 0.29 x 100 is 28.999999999999996).
  const std::int64_t l = Dimensiune::FromDouble(LungX->ValoareNumerica()).Units();
  const std::int64_t w = Dimensiune::FromDouble(LatX->ValoareNumerica()).Units();
  std::int64_t miimi = 0;
  // Example: 1.2 by 0.75 is 12000 by 7500 ten-thousandths, and 90000000 / 100000 = 900
  // thousandths, 0.900 MP.
  if (um == "MP") {
    miimi = l * w / 100000;  // 1e-8 to 1e-3, cut toward zero
  } else {
    // The perimeter plus eight times the item's LATIME, added only when there is a perimeter. For
    // 1.2 by 0.75 with LATIME 0.02 this gives 39000 + 1600 = 40600, cut to 4060 thousandths, 4.060
    // M.
    std::int64_t p = 2 * l + 2 * w;
    if (p > 0) p += 8 * Dimensiune::FromDouble(Sx.FieldByName("LATIME").AsFloat()).Units();
    miimi = p / 10;
  }
  CantX->setText(Quantity::FromUnits(miimi).ToSql());
}

// Each box is rewritten in the four-decimal form only when its text differs, so an unchanged box
// sends no change signal. CantX is done first, so a recalculation set off by rewriting LungX or
// LatX is what remains in it.
void TForm41::FormaNormala() {
  for (TNumericF* box : {CantX, LungX, LatX}) {
    const QString normal = Dimensiune::FromDouble(box->ValoareNumerica()).ToSql();
    if (normal != box->text()) box->setText(normal);
  }
}

// Searches Form7's DE1 rows for a TITLU exactly equal to the title, case and spaces counted.
// Returns false when that list is closed or has no TITLU.
bool TForm41::LucrareaExista(const QString& titlu) const {
  const lumi::TQuery& de1 = Form7()->DE1;
  if (!de1.Active()) return false;
  const lumi::TField* f = const_cast<lumi::TQuery&>(de1).FindField("TITLU");
  if (f == nullptr) return false;
  for (int r = 0; r < de1.RecordCount(); ++r) {
    const lumi::dbf::Value v = de1.Cell(r, f->Index());
    if (!v.is_null() && QString::fromStdString(v.text()) == titlu) return true;
  }
  return false;
}

// A title that names a new work still gets its heading written, even though the line is refused,
// and rezultat_ then carries the heading's code.
void TForm41::Refuza(const QString& mesaj, QWidget* control, bool lucrareNoua) {
  if (lucrareNoua) rezultat_ = LucrareNoua();
  control->setFocus();
  Form1()->HEroare(mesaj, control);
}

// Runs the SELECT on Sy and reads the named fields of its first row as amounts, in the order
// asked; each is zero when no row matches.
std::vector<Formats::Amount> TForm41::Citeste(const QStringList& linii,
                                              std::initializer_list<const char*> campuri) {
  Form1()->QueryRst(Sy);
  for (const QString& l : linii) Sy.SQL().Add(Std(l));
  Sy.Open();
  std::vector<Amount> valori;
  for (const char* camp : campuri)
    valori.push_back(Sy.IsEmpty() ? Amount() : Amount::FromDouble(Sy.FieldByName(camp).AsFloat()));
  Sy.Close();
  return valori;
}

// The checks stop at the first failure, in this order: product, amount, dimensions, stock, column
// limits. Only after all pass are codes taken and rows written.
void TForm41::BitBtn1Click() {
  BusyWindow ocupat(this);
  if (!ocupat) return;
  const QString t = Edit1->text();
  const QString n = ComboBox1->currentText();
  const int b = SpinEdit1->value();
  if (b <= 0) {
    SpinEdit1->setFocus();
    Form1()->HEroare("Numar de bucati incorect !", SpinEdit1);
    return;
  }
  const bool lucrareNoua = !t.isEmpty() && !LucrareaExista(t);
  // With no product, only a new work can be saved. If an earlier refused try already created the
  // work, rezultat_ holds its code and the dialog closes with it.
  if (n.isEmpty()) {
    if (lucrareNoua) rezultat_ = LucrareNoua();
    if (rezultat_ == -1) {
      ComboBox1->setFocus();
      Form1()->HEroare("Nu ati specificat produsul !", ComboBox1);
      return;
    }
    accept();
    return;
  }
  // The item the typing stands on is, as a rule, the one named: no need to
  // look through the whole stock list for it.
  const bool peProdus =
      Sx.Active() && !Sx.IsEmpty() && Sx.FieldByName("DENUMIRE").AsString() == Std(n);
  // The exact-name Locate runs only when the current record is not already that name.
  if (!peProdus && !Sx.Locate("DENUMIRE", Std(n))) {
    Refuza("Nu avem produsul ales in magazie !", ComboBox1, lucrareNoua);
    return;
  }
  const int k = static_cast<int>(Sx.FieldByName("TIP").AsInteger());
  const QString codmag = Text(Sx.FieldByName("CODMAG"));
  const QString um = Text(Sx.FieldByName("UM"));
  const Amount pret = Amount::FromDouble(Sx.FieldByName("PRET").AsFloat()).RoundedToCents();
  const Quantity stoc = Quantity::FromDouble(Sx.FieldByName("STOC").AsFloat());

  FormaNormala();
  // The quantity of goods is kept to the thousandth, a value or an amount to
  // the cent; the box then shows exactly what is stored.
  const double tastat = CantX->ValoareNumerica();
  const Quantity cantitate = Quantity::FromDouble(tastat);
  const Amount suma = Amount::FromDouble(tastat).RoundedToCents();
  // q is both the text the box is left showing and the text written into the line's CANT or PRET.
  const QString q = k == kMarfa ? cantitate.ToSql() : suma.ToSql();
  if (q != CantX->text()) CantX->setText(q);
  const bool zero = k == kMarfa ? cantitate <= Quantity() : suma <= Amount();
  if (zero) {
    Refuza("Nu ati trecut " + Label5->text() + " !", CantX, lucrareNoua);
    return;
  }
  const Quantity lung = Quantity::FromDouble(LungX->ValoareNumerica());
  const Quantity lat = Quantity::FromDouble(LatX->ValoareNumerica());
  // Dimensions may be zero; they are checked against the DECIMAL(8,3) range of LUNG and LAT.
  if (lung < Quantity() || lung > kCantitateMaxima) {
    Refuza(lung < Quantity() ? "Lungimea nu poate fi negativa !"
                             : "Lungimea nu poate depasi 9999.999 !",
           LungX, lucrareNoua);
    return;
  }
  if (lat < Quantity() || lat > kCantitateMaxima) {
    Refuza(
        lat < Quantity() ? "Latimea nu poate fi negativa !" : "Latimea nu poate depasi 9999.999 !",
        LatX, lucrareNoua);
    return;
  }
  // Goods must cover all pieces: 2.500 per piece for 4 pieces needs 10.000 in stock, so a stock of
  // 9.500 is refused.
  if (k == kMarfa && cantitate.Times(b) > stoc) {
    Refuza("Nu aveti cantitatea in stoc !", CantX, lucrareNoua);
    return;
  }
  // For auxiliaries PRET is the value still available, so the value of all pieces must fit in it;
  // labour has no stock check.
  if (k == kAuxiliare && pret < suma.Times(b)) {
    Refuza("Nu aveti Valoarea in stoc !", CantX, lucrareNoua);
    return;
  }
  if (k == kMarfa && cantitate > kCantitateMaxima) {
    Refuza("Cantitatea nu poate depasi 9999.999 !", CantX, lucrareNoua);
    return;
  }
  if (k == kAuxiliare && suma > kBaniMaxim) {
    Refuza("Valoarea nu poate depasi 99999.99 !", CantX, lucrareNoua);
    return;
  }
  // The line's total, rounded to the cent once: the same text goes into the
  // line, the order and the work, so their totals always agree.
  const Amount v =
      k == kMarfa ? Formats::Times(pret, cantitate).Times(b).RoundedToCents() : suma.Times(b);
  const QString codcap = Label6->text();
  // The order's current cost and rest, zero when Label6's code finds no order, so that the checks
  // below can tell whether adding the line stays within DECIMAL(8,2).
  const std::vector<Amount> comanda =
      Citeste({"SELECT COST, REST FROM " + TabelData("CapCom.dbf"), "WHERE CODCAP=" + codcap},
              {"COST", "REST"});
  const Amount cost = comanda[0], rest = comanda[1];
  // A work's total sits on its heading line, the one with no product name. A line without a title,
  // or for a work not yet written, adds to no existing total.
  const Amount lucrare =
      t.isEmpty() || lucrareNoua
          ? Amount()
          : Citeste({"SELECT TOTAL FROM " + TabelData("Comenzi.dbf"),
                     "WHERE (CODCAP=" + codcap +
                         ") AND (DENUMIRE IS NULL) AND (TITLU=" + SqlText::Quoted(t) + ")"},
                    {"TOTAL"})[0];
  // The first limit exceeded, in this order, names the refusal.
  const char* preaMare = v > kBaniMaxim             ? "Valoarea liniei nu poate depasi 99999.99 !"
                         : cost + v > kBaniMaxim    ? "Totalul comenzii nu poate depasi 99999.99 !"
                         : rest + v > kBaniMaxim    ? "Restul comenzii nu poate depasi 99999.99 !"
                         : lucrare + v > kBaniMaxim ? "Totalul lucrarii nu poate depasi 99999.99 !"
                                                    : nullptr;
  if (preaMare != nullptr) {
    Refuza(preaMare, CantX, lucrareNoua);
    return;
  }

  // A new work needs its own code for its heading, taken before the line's code.
  const QString codLucrare = lucrareNoua ? Form1()->CodNou("CODCOM") : QString();
  const QString c = Form1()->CodNou("CODCOM");
  const QString r = pret.ToString00();
  const QString buc = QString::number(b);
  const QString val = v.ToSql();
  // The heading, the line and the three updates are grouped as one change.
  store::AsOneChange([&] {
    if (lucrareNoua) InsereazaLucrarea(codLucrare, codcap, t);
    QStringList l = {
        "INSERT INTO " + TabelData("Comenzi.dbf"),
        "(CODCAP,CODCOM,DENUMIRE,CODMAG,UM,TITLU,CANT,PRET,EXECUTAT,TOTAL,LUNG,LAT,BUC)",
        "VALUES (",
        codcap + ",",
        c + ",",
        SqlText::Quoted(n) + ",",
        codmag + ",",
        SqlText::Quoted(um) + ",",
        t.isEmpty() ? "NULL," : SqlText::Quoted(t) + ","};
    // Goods store the quantity and unit price and start as "NU" in EXECUTAT. An auxiliary stores 1
    // with its value as price, and labour stores 1 with its unit price; both are marked "DA".
    if (k == kMarfa)
      l << q + "," << r + ","
        << "\"NU\",";
    if (k == kAuxiliare)
      l << "1," << q + ","
        << "\"DA\",";
    if (k == kManopera)
      l << "1," << r + ","
        << "\"DA\",";
    l << val + ",";
    l << lung.ToSql() + "," + lat.ToSql() + "," + buc + ")";
    Executa(l);
    // Goods give up quantity x pieces from STOC and auxiliaries their value from PRET;
    // ActualizeazaStoc leaves labour alone.
    ActualizeazaStoc(codmag, k == kMarfa ? cantitate.Times(b).ToSql() : suma.Times(b).ToSql(), k);
    AdaugaLaComanda(codcap, val);
    AdaugaLaLucrare(codcap, t, val);
  });
  Sx.Close();
  rezultat_ = c.toLongLong();
  accept();
}

void TForm41::BitBtn2Click() { reject(); }

// Every way out of the dialog, whether save, cancel or Esc, closes the item list.
void TForm41::done(int result) {
  Sx.Close();
  QDialog::done(result);
}

// Each statement replaces Sy's text. After it runs, pending events other than keys and clicks are
// handled, so the window keeps repainting between writes while input waits.
void TForm41::Executa(const QStringList& linii) {
  Form1()->QueryRst(Sy);
  for (const QString& l : linii) Sy.SQL().Add(Std(l));
  Sy.ExecSQL();
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// The amount is SQL text and may be negative, as "(-2.700)" from StergeProdus. STOC-(-2.700) then
// puts 2.700 back, and IESIT+(-2.700) takes it off the goods issued.
void TForm41::ActualizeazaStoc(const QString& codmag, const QString& cantitate, int tip) {
  if (tip == kManopera) return;
  QStringList l = {"UPDATE " + TabelData("Magazie.dbf")};
  if (tip == kMarfa) {
    l << "SET STOC=STOC-" + cantitate + ","
      << "IESIT=IESIT+" + cantitate;
  } else {
    l << "SET PRET=PRET-" + cantitate;
  }
  l << "WHERE CODMAG=" + codmag;
  Executa(l);
}

// A line's total adds to both the order's cost and what is left to pay; a negative total takes it
// off both.
void TForm41::AdaugaLaComanda(const QString& codcap, const QString& suma) {
  Executa({"UPDATE " + TabelData("CapCom.dbf"), "SET COST=COST+" + suma + ",", "REST=REST+" + suma,
           "WHERE CODCAP=" + codcap});
}

// The work's heading is the line of this order with this title and no product; with no title or no
// heading nothing changes.
void TForm41::AdaugaLaLucrare(const QString& codcap, const QString& titlu, const QString& suma) {
  if (titlu.isEmpty()) return;
  Form1()->QueryRst(Sy);
  Sy.SQL().Add(Std("SELECT CODCOM FROM " + TabelData("Comenzi.dbf")));
  Sy.SQL().Add(Std("WHERE (DENUMIRE IS NULL) AND (TITLU=" + SqlText::Quoted(titlu) + ")"));
  Sy.SQL().Add(Std("AND (CODCAP=" + codcap + ")"));
  Sy.Open();
  if (Sy.IsEmpty()) {
    Sy.Close();
    return;
  }
  const QString cod = Text(Sy.FieldByName("CODCOM"));
  Sy.SQL().Clear();
  Executa({"UPDATE " + TabelData("Comenzi.dbf"), "SET TOTAL=TOTAL+" + suma, "WHERE CODCOM=" + cod});
}

// A heading carries no product and starts at a total of 0, marked "NU".
void TForm41::InsereazaLucrarea(const QString& cod, const QString& codcap, const QString& titlu) {
  Executa({"INSERT INTO " + TabelData("Comenzi.dbf"), "(CODCAP,CODCOM,TITLU,EXECUTAT,TOTAL)",
           "VALUES (", codcap + ",", cod + ",", SqlText::Quoted(titlu) + ",\"NU\",0 )"});
}

// Writes the work in its own change for the order at Form7's CZ1 record, has Form7 show its lines
// on the new heading, and returns its code.
qint64 TForm41::LucrareNoua() {
  const QString cod = Form1()->CodNou("CODCOM");
  const QString codcap = Text(Form7()->CZ1.FieldByName("CODCAP"));
  store::AsOneChange([&] { InsereazaLucrarea(cod, codcap, Edit1->text()); });
  Form7()->ReafiseazaLiniile(cod);
  return cod.toLongLong();
}

// Only a product line is removed; a missing code or a heading (no DENUMIRE) is left untouched.
void TForm41::StergeProdus(const QString& codcom) {
  Form1()->QueryRst(Sy);
  Sy.SQL().Add(Std("SELECT * FROM " + TabelData("Comenzi.dbf")));
  Sy.SQL().Add(Std("WHERE CODCOM=" + codcom));
  Sy.Open();
  if (Sy.IsEmpty() || Sy.FieldByName("DENUMIRE").AsString().empty()) {
    Sy.Close();
    return;
  }
  const QString codcap = Text(Sy.FieldByName("CODCAP"));
  const QString codmag = Text(Sy.FieldByName("CODMAG"));
  const QString titlu = Text(Sy.FieldByName("TITLU"));
  // The line's amounts as stored: what was taken is given back exactly.
  const Quantity cant = Quantity::FromDouble(Sy.FieldByName("CANT").AsFloat());
  const Amount total = Amount::FromDouble(Sy.FieldByName("TOTAL").AsFloat()).RoundedToCents();
  const std::int64_t buc = Sy.FieldByName("BUC").AsInteger();
  Sy.Close();

  // tip stays 0, goods, when the line has no item or the item is gone from the store.
  int tip = 0;
  if (!codmag.isEmpty()) {
    Form1()->QueryRst(Sy);
    Sy.SQL().Add(Std("SELECT * FROM " + TabelData("Magazie.dbf")));
    Sy.SQL().Add(Std("WHERE CODMAG=" + codmag));
    Sy.Open();
    tip = Sy.IsEmpty() ? 0 : static_cast<int>(Sy.FieldByName("TIP").AsInteger());
    Sy.Close();
  }
  // Example: a goods line of 0.900 x 3 pieces totalling 33.75 takes 33.75 off the work and the
  // order and puts 2.700 back in STOC; an auxiliary line gets its 33.75 back into PRET.
  const QString inapoi = "(-" + total.ToSql() + ")";
  store::AsOneChange([&] {
    Executa({"DELETE FROM " + TabelData("Comenzi.dbf"), "WHERE CODCOM=" + codcom});
    AdaugaLaLucrare(codcap, titlu, inapoi);
    AdaugaLaComanda(codcap, inapoi);
    // Returning here ends only the grouped change's function: a line with no item has no stock to
    // restore.
    if (codmag.isEmpty()) return;
    if (tip == kMarfa) {
      ActualizeazaStoc(codmag, "(-" + cant.Times(buc).ToSql() + ")", kMarfa);
    } else {
      ActualizeazaStoc(codmag, inapoi, tip);
    }
  });
}
