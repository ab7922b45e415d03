/*
 * Runs the order dialog: a client list, the orders of the current client and the lines of the
 * current order, held in three queries chained by after-scroll handlers. Moving in CLQ
 * (Clienti.dbf, filtered by the search text) reopens CZ1 (CapCom.dbf by CODCLI, filtered on
 * PREDAT) when the client changed. Moving in CZ1 reopens DE1 (Comenzi.dbf by CODCAP), and the
 * TOTAL and REST sums are recomputed. The buttons fill the client, order, product and payment
 * forms and write through Sx. Then PeComanda or ReafiseazaClient reopens the queries and returns
 * to the record worked on. ArataComenzi must run to build and open the queries, and done closes
 * them.
 */
#include "orders/Comenzi.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStatusBar>
#include <QVBoxLayout>
#include <exception>

#include "admin/Unit4.h"
#include "controls/ConvexButton.h"
#include "controls/TitleBand.h"
#include "orders/Clienti.h"
#include "orders/ComenziIN.h"
#include "orders/Produse.h"
#include "orders/WorkMark.h"
#include "payments/PLATI.h"
#include "reports/Listare.h"
#include "shell/BusyWindow.h"
#include "shell/Erori30.h"
#include "shell/Forms.h"
#include "shell/Globals.h"
#include "shell/SqlText.h"
#include "shell/Unit1.h"
#include "store/DbGrid.h"
#include "store/DbLabel.h"
#include "store/DbMemo.h"
#include "store/Transaction.h"
#include "warehouse/UpperCase.h"

namespace {

std::string Std(const QString& s) { return s.toStdString(); }
QString Text(const lumi::TField& f) { return QString::fromStdString(f.AsString()); }

// The order code that lists no line: the window has no order to show.
constexpr double kNiciOComanda = -1;

// The bold font is inherited by every control placed in the pane. BuildLayout later calls
// DoarTitluIngrosat to set them back to normal weight.
QGroupBox* Panou(QWidget* parent, const char* name, const QString& title) {
  auto* g = new QGroupBox(title, parent);
  g->setObjectName(name);
  QFont f = g->font();
  f.setBold(true);
  g->setFont(f);
  return g;
}

QLabel* Eticheta(QWidget* parent, const char* name, const QString& text) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  return l;
}

// Only a pane's title is bold: its controls go back to the normal weight,
// except those marked to stay bold.
void DoarTitluIngrosat(QGroupBox* panou) {
  // Widgets placed through the pane's layouts are parented to the group box itself, so its direct
  // children cover them.
  for (QWidget* c : panou->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    // This property is set on LTot, LRest and their TOTAL label in PanouComenzi.
    if (c->property("ingrosat").toBool()) continue;
    QFont f = c->font();
    f.setBold(false);
    c->setFont(f);
  }
}

// CZ1 without its after-scroll for a while: the lines are read once, for
// the order it ends on, not for every order it passes on the way.
class FaraUrmarireaLiniilor {
 public:
  // The constructor removes CZ1's after-scroll, and the destructor installs the standard handler
  // again rather than whatever was set before. PeComanda and CLQAfterScroll each use one instance,
  // never inside another.
  explicit FaraUrmarireaLiniilor(TForm7* f) : f_(f) { f_->CZ1.SetAfterScroll(nullptr); }
  ~FaraUrmarireaLiniilor() { Ataseaza(f_); }
  FaraUrmarireaLiniilor(const FaraUrmarireaLiniilor&) = delete;
  FaraUrmarireaLiniilor& operator=(const FaraUrmarireaLiniilor&) = delete;
  static void Ataseaza(TForm7* f) {
    f->CZ1.SetAfterScroll([f](lumi::TQuery&) { f->CZ1AfterScroll(); });
  }

 private:
  TForm7* f_;
};

// A field that FindField does not find is skipped. Both open helpers call this right after Open,
// so every reopening passes through it.
void Formate(lumi::TQuery& q, std::initializer_list<std::pair<const char*, const char*>> formate) {
  for (const auto& [camp, format] : formate) {
    if (lumi::TField* f = q.FindField(camp)) f->SetDisplayFormat(format);
  }
}

}  // namespace

// BuildLayout comes first, because the handlers below and the grids reach widgets it creates.
TForm7::TForm7(QWidget* parent) : QDialog(parent) {
  setObjectName("Form7");
  setWindowTitle("Comenzi");
  setModal(true);
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
  BuildLayout();

  // A new client brings its orders, then the totals; a new order its lines.
  CLQ.SetAfterScroll([this](lumi::TQuery&) {
    UrmeazaClientul();
    CLQAfterScroll();
  });
  // CZ1's after-scroll is installed through Ataseaza, the same handler FaraUrmarireaLiniilor puts
  // back.
  FaraUrmarireaLiniilor::Ataseaza(this);
  // LUCRARE is declared before DE1 is first opened in ArataComenzi. DE1CalcFields fills it for
  // each row, and DBGrid2's first column shows it.
  DE1.AddCalcField("LUCRARE", lumi::FieldKind::kText, 60);
  DE1.SetOnCalcFields([this](lumi::TQuery& q) { DE1CalcFields(q); });
}

// The grids and bound controls read the queries until they are destroyed.
TForm7::~TForm7() {
  // The queries are members and are destroyed before the QDialog base deletes its child widgets,
  // so the grids and labels are detached first.
  for (DbGrid* g : {DBGrid1, DBGrid2, DBGrid3}) g->SetQuery(nullptr);
  for (DbLabel* l : {DBText1, DBText2, DBText3}) l->SetDataSource(nullptr, {});
  DBMemo2->SetDataSource(nullptr, {});
}

// Clients sit on the left at a fixed width. A column beside them holds the client's details over a
// splitter of orders and order lines, stretched 2 to 3. Signals are connected only after every
// pane exists, because the pane builders set the widget pointers.
void TForm7::BuildLayout() {
  const ListWindowFrame frame = BuildListWindowFrame(this, "Gestionare Comenzi", 8);
  QHBoxLayout* corp = frame.body;
  StatusBar1 = frame.statusBar;
  corp->addWidget(PanouClienti());

  auto* dreapta = new QVBoxLayout;
  dreapta->setSpacing(6);
  dreapta->addWidget(PanouDetaliiClient());
  auto* jos = new QSplitter(Qt::Vertical, this);
  jos->setObjectName("Splitter1");
  jos->setChildrenCollapsible(false);
  jos->addWidget(PanouComenzi());
  jos->addWidget(PanouDetaliiComanda());
  jos->setStretchFactor(0, 2);
  jos->setStretchFactor(1, 3);
  dreapta->addWidget(jos, 1);
  corp->addLayout(dreapta, 1);

  // This runs after all panes exist, so the controls of every group box are reset in one place.
  for (QGroupBox* panou : findChildren<QGroupBox*>()) DoarTitluIngrosat(panou);


  // textChanged fires on every edit, so CLQ's filter follows each keystroke.
  connect(Edit1, &QLineEdit::textChanged, this, &TForm7::Edit1Change);
  connect(RadioButton3, &QRadioButton::clicked, this, &TForm7::RadioButton3Click);
  // Both radio buttons share RadioButton3Click, which reads only RadioButton3's state.
  connect(RadioButton4, &QRadioButton::clicked, this, &TForm7::RadioButton3Click);
  const std::pair<QPushButton*, void (TForm7::*)()> butoane[] = {
      {BitBtn1, &TForm7::BitBtn1Click},       {ConvexBtn1, &TForm7::ConvexBtn1Click},
      {ConvexBtn5, &TForm7::ConvexBtn5Click}, {ConvexBtn6, &TForm7::ConvexBtn6Click},
      {ConvexBtn7, &TForm7::ConvexBtn7Click}, {ConvexBtn9, &TForm7::ConvexBtn9Click},
      {ConvexBtn2, &TForm7::ConvexBtn2Click}, {ConvexBtn4, &TForm7::ConvexBtn4Click},
      {ConvexBtn8, &TForm7::ConvexBtn8Click}};
  for (const auto& [buton, handler] : butoane) connect(buton, &QPushButton::clicked, this, handler);
  connect(Marcheazacaexecutat1, &QAction::triggered, this, &TForm7::Marcheazacaexecutat1Click);
  // aboutToShow sets the action's text and state just before the menu appears.
  connect(PopupMenu1, &QMenu::aboutToShow, this, &TForm7::PopupMenu1Popup);
}

// Edit1's text filters CLQ through Edit1Change, and DBGrid1 lists the NUME of CLQ's rows without a
// title row.
QWidget* TForm7::PanouClienti() {
  QGroupBox* panou = Panou(this, "GroupBox1", "CLIENTI");
  panou->setFixedWidth(280);
  auto* l = new QVBoxLayout(panou);
  QLabel* cauta = Eticheta(panou, "Label2", "Cauta Client");
  l->addWidget(cauta);
  Edit1 = new QLineEdit(panou);
  Edit1->setObjectName("Edit1");
  cauta->setBuddy(Edit1);
  Edit1->setMaxLength(40);
  MakeUpperCase(Edit1);
  l->addWidget(Edit1);

  DBGrid1 = new DbGrid(panou);
  DBGrid1->setObjectName("DBGrid1");
  DBGrid1->setAccessibleName("Clienti");
  DBGrid1->SetColumns({{.field = "NUME", .width = 250}});
  DBGrid1->SetTitlesVisible(false);
  DBGrid1->SetQuery(&CLQ);
  l->addWidget(DBGrid1, 1);

  BitBtn1 = ConvexButton(panou, "BitBtn1", "ADAUGA CLIENT");
  ConvexBtn1 = ConvexButton(panou, "ConvexBtn1", "MODIFICA CLIENT");
  l->addWidget(BitBtn1);
  l->addWidget(ConvexBtn1);
  return panou;
}

// The labels and the memo are bound to CLQ, so they follow the current client. The memo spans the
// three rows in the fourth grid column.
QWidget* TForm7::PanouDetaliiClient() {
  QGroupBox* panou = Panou(this, "GroupBox2", "Detalii Client");
  auto* grila = new QGridLayout(panou);
  grila->setVerticalSpacing(2);
  DBText1 = new DbLabel(panou);
  DBText1->setObjectName("DBText1");
  DBText2 = new DbLabel(panou);
  DBText2->setObjectName("DBText2");
  DBText3 = new DbLabel(panou);
  DBText3->setObjectName("DBText3");
  const std::tuple<const char*, const char*, DbLabel*, const char*> randuri[] = {
      {"Label3", "Adresa  : ", DBText1, "ADRESA"},
      {"Label4", "Telefon : ", DBText2, "TEL"},
      {"Label5", "C.F. : ", DBText3, "CF"}};
  int rand = 0;
  for (const auto& [nume, text, camp, coloana] : randuri) {
    grila->addWidget(Eticheta(panou, nume, text), rand, 0);
    camp->setTextInteractionFlags(Qt::TextSelectableByMouse);
    camp->SetDataSource(&CLQ, coloana);
    grila->addWidget(camp, rand++, 1);
  }
  grila->addWidget(Eticheta(panou, "Label6", "Observatii : "), 0, 2, Qt::AlignTop);
  DBMemo2 = new DbMemo(panou);
  DBMemo2->setObjectName("DBMemo2");
  DBMemo2->setFixedHeight(72);
  DBMemo2->SetDataSource(&CLQ, "OBS");
  grila->addWidget(DBMemo2, 0, 3, 3, 1);
  grila->setColumnStretch(1, 1);
  grila->setColumnStretch(3, 1);
  return panou;
}

QWidget* TForm7::PanouComenzi() {
  QGroupBox* panou = Panou(this, "GroupBox3", "Comenzi");
  auto* l = new QVBoxLayout(panou);
  auto* sus = new QHBoxLayout;
  sus->addWidget(Eticheta(panou, "Label7", "Afiseaza"));
  RadioButton3 = new QRadioButton("Comenzile in desfasurare", panou);
  RadioButton3->setObjectName("RadioButton3");
  // RadioButton3 starts checked, and ArataComenzi's call to RadioButton3Click applies the matching
  // PREDAT filter.
  RadioButton3->setChecked(true);
  RadioButton4 = new QRadioButton("Comenzile predate si incasate", panou);
  RadioButton4->setObjectName("RadioButton4");
  for (QRadioButton* r : {RadioButton3, RadioButton4}) sus->addWidget(r);
  sus->addStretch();
  l->addLayout(sus);
  auto* butoane = new QHBoxLayout;
  ConvexBtn5 = ConvexButton(panou, "ConvexBtn5", "ADAUGA COMANDA");
  ConvexBtn6 = ConvexButton(panou, "ConvexBtn6", "MODIFICA COMANDA");
  ConvexBtn7 = ConvexButton(panou, "ConvexBtn7", "STERGE COMANDA");
  ConvexBtn9 = ConvexButton(panou, "ConvexBtn9", "INCASARI");
  for (QPushButton* b : {ConvexBtn5, ConvexBtn6, ConvexBtn7, ConvexBtn9}) {
    b->setMinimumWidth(170);
    butoane->addWidget(b);
  }
  butoane->addStretch();
  l->addLayout(butoane);

  DBGrid3 = new DbGrid(panou);
  DBGrid3->setObjectName("DBGrid3");
  DBGrid3->setAccessibleName("Comenzi");
  const Qt::Alignment centru = Qt::AlignHCenter | Qt::AlignVCenter;
  DBGrid3->SetColumns({
      {.field = "DATA", .title = "DATA", .alignment = centru, .centredTitle = true, .width = 110},
      {.field = "CODCAP", .title = "NR", .width = 90},
      {.field = "TERMEN",
       .title = "TERMEN",
       .alignment = centru,
       .centredTitle = true,
       .width = 110},
      {.field = "COST", .title = "TOTAL", .width = 110},
      {.field = "REST", .title = "REST", .width = 110},
  });
  DBGrid3->SetQuery(&CZ1);
  l->addWidget(DBGrid3, 1);

  auto* total = new QHBoxLayout;
  total->addStretch();
  QLabel* eticheta = Eticheta(panou, "Label8", "TOTAL");
  LTot = Eticheta(panou, "LTot", "0.00");
  LRest = Eticheta(panou, "LRest", "0.00");
  // These three carry the property so that DoarTitluIngrosat leaves them bold. LTot and LRest show
  // the sums from CLQAfterScroll.
  for (QLabel* e : {eticheta, LTot, LRest}) e->setProperty("ingrosat", true);
  for (QLabel* e : {LTot, LRest}) {
    e->setMinimumWidth(110);
    e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  }
  total->addWidget(eticheta);
  total->addWidget(LTot);
  total->addWidget(LRest);
  l->addLayout(total);
  return panou;
}

// DBGrid2 shows DE1's rows. A right-click opens PopupMenu1 at the clicked point, mapped through
// the grid's viewport.
QWidget* TForm7::PanouDetaliiComanda() {
  QGroupBox* panou = Panou(this, "GroupBox4", "Detalii Comanda");
  auto* l = new QVBoxLayout(panou);
  DBGrid2 = new DbGrid(panou);
  DBGrid2->setObjectName("DBGrid2");
  DBGrid2->setAccessibleName("Detalii comanda");
  const Qt::Alignment centru = Qt::AlignHCenter | Qt::AlignVCenter;
  DBGrid2->SetColumns({
      {.field = "LUCRARE", .title = "LUCRARE", .bold = true, .width = 170},
      {.field = "DENUMIRE", .title = "PRODUS", .width = 210},
      {.field = "UM", .title = "UM", .alignment = centru, .centredTitle = true, .width = 44},
      {.field = "CANT", .title = "CANT", .width = 80},
      {.field = "PRET", .title = "PRET U.", .width = 80},
      {.field = "BUC", .title = "Buc.", .width = 50},
      {.field = "EXECUTAT", .title = "GATA", .alignment = centru, .centredTitle = true, .width = 50},
      {.field = "TOTAL", .title = "TOTAL", .bold = true, .width = 90},
      {.field = "LUNG", .title = "LUNGIME", .width = 80},
      {.field = "LAT", .title = "LATIME", .width = 80},
  });
  DBGrid2->SetQuery(&DE1);
  PopupMenu1 = new QMenu(DBGrid2);
  PopupMenu1->setObjectName("PopupMenu1");
  Marcheazacaexecutat1 = PopupMenu1->addAction("Marcheaza ca executat");
  Marcheazacaexecutat1->setObjectName("Marcheazacaexecutat1");
  DBGrid2->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(DBGrid2, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
    PopupMenu1->popup(DBGrid2->viewport()->mapToGlobal(p));
  });
  l->addWidget(DBGrid2, 1);

  auto* butoane = new QHBoxLayout;
  ConvexBtn2 = ConvexButton(panou, "ConvexBtn2", "Adauga &produs");
  ConvexBtn4 = ConvexButton(panou, "ConvexBtn4", "&Sterge produs");
  ConvexBtn8 = ConvexButton(panou, "ConvexBtn8", "&Listeaza comanda");
  for (QPushButton* b : {ConvexBtn2, ConvexBtn4, ConvexBtn8}) {
    b->setMinimumWidth(170);
    butoane->addWidget(b);
  }
  butoane->addStretch();
  l->addLayout(butoane);
  return panou;
}

// The order of steps matters. CLQ opens first so that CZ1 gets the current client's CODCLI, and
// DE1 opens last on no order. Then explicit calls bring the lines and totals to the current client
// and order, and exec blocks until done ends the dialog.
void TForm7::ArataComenzi() {
  Form1()->QueryRst(CLQ);
  CLQ.SQL().Add(Std("SELECT * FROM " + TabelData("Clienti.dbf")));
  CLQ.SQL().Add("ORDER BY NUME");
  CLQ.Open();

  // The geometry is set to the screen's available area before maximizing, so leaving the maximized
  // state keeps that size.
  if (QScreen* ecran = screen()) setGeometry(ecran->availableGeometry());
  setWindowState(windowState() | Qt::WindowMaximized);

  {
    // Signals are blocked while clearing, and Edit1Change is then called once by hand. So CLQ's
    // filter is reset even when Edit1 was already empty and clear would emit nothing.
    const QSignalBlocker liniste(Edit1);
    Edit1->clear();
  }
  Edit1Change();

  Form1()->QueryRst(CZ1);
  CZ1.SQL().Add(Std("SELECT * FROM " + TabelData("CapCom.dbf") + " Z"));
  CZ1.SQL().Add("WHERE Z.CODCLI=:CODCLI");
  CZ1.Prepare();
  DeschideCZ1();
  // RadioButton3Click applies the PREDAT filter and sums the totals. DE1 is not open yet, so its
  // CZ1AfterScroll returns at once.
  RadioButton3Click();

  // The lines are those of the current order only, found through the
  // CODCAP tag, so that a move costs the same on any size of table.
  Form1()->QueryRst(DE1);
  DE1.SQL().Add(Std("SELECT * FROM " + TabelData("Comenzi.dbf") + " C"));
  DE1.SQL().Add("WHERE C.CODCAP=:CODCAP");
  DE1.SQL().Add("ORDER BY TITLU, DENUMIRE");
  // With kNiciOComanda as CODCAP, DE1 opens with no lines until CZ1AfterScroll sets a real order.
  DE1.ParamByName("CODCAP").SetAsFloat(kNiciOComanda);
  DeschideDE1();

  CZ1AfterScroll();
  CLQAfterScroll();
  exec();
}

void TForm7::DeschideCZ1() {
  CZ1.Close();
  // With no client, whether there is none at all or none through the filter, CODCLI is set to
  // NULL, which UrmeazaClientul reads as no client.
  if (CLQ.Active() && !CLQ.IsEmpty()) {
    CZ1.ParamByName("CODCLI").SetAsFloat(CLQ.FieldByName("CODCLI").AsFloat());
  } else {
    CZ1.ParamByName("CODCLI").SetNull();
  }
  CZ1.Open();
  Formate(CZ1, {{"DATA", "dd.MMM.yyyy"},
                {"TERMEN", "dd.MMM.yyyy"},
                {"COST", Formats::kMoney},
                {"REST", Formats::kMoney}});
}

void TForm7::DeschideDE1() {
  DE1.Open();
  Formate(DE1, {{"CANT", Formats::kQuantity},
                {"PRET", Formats::kMoney},
                {"TOTAL", Formats::kMoney},
                {"LUNG", Formats::kQuantity},
                {"LAT", Formats::kQuantity}});
}

// CZ1 is reopened only when the current client differs from its CODCLI parameter. Example:
// parameter 12 with client 12 returns at once; client 15 reopens CZ1 for 15. Before ArataComenzi
// opens CZ1 nothing happens.
void TForm7::UrmeazaClientul() {
  if (!CZ1.Active()) return;
  const lumi::dbf::Value pentru = CZ1.ParamByName("CODCLI").Value();
  const bool areClient = CLQ.Active() && !CLQ.IsEmpty();
  if (!areClient && pentru.is_null()) return;
  if (areClient && !pentru.is_null() &&
      pentru.number() == CLQ.FieldByName("CODCLI").AsFloat()) {
    return;
  }
  DeschideCZ1();
}

void TForm7::Edit1Change() {
  const QString text = Edit1->text();
  // An empty text clears the filter. Otherwise the text, with its quotes escaped by
  // SqlText::Escape, is wrapped as (NUME='...*').
  CLQ.SetFilter(text.isEmpty() ? std::string()
                               : Std("(NUME='" + SqlText::Escape(text, '\'') + "*')"));
  CLQ.SetFiltered(true);
}

void TForm7::RadioButton3Click() {
  // The filter follows RadioButton3. The lines and totals are then recomputed for the orders now
  // listed.
  CZ1.SetFilter(RadioButton3->isChecked() ? "(PREDAT<>'DA')" : "(PREDAT='DA')");
  CZ1.SetFiltered(true);
  CLQAfterScroll();
}

// This does nothing until DE1 has been opened in ArataComenzi.
void TForm7::CZ1AfterScroll() {
  if (!DE1.Active()) return;
  // With no order listed, the lines asked for are those of kNiciOComanda, which means none.
  const double comanda =
      CZ1.Active() && !CZ1.IsEmpty() ? CZ1.FieldByName("CODCAP").AsFloat() : kNiciOComanda;
  const lumi::dbf::Value arata = DE1.ParamByName("CODCAP").Value();
  // The same order as already shown means no reopen. Example: CODCAP 7 both in DE1's parameter and
  // under CZ1 returns here.
  if (!arata.is_null() && arata.number() == comanda) return;
  DE1.Close();
  DE1.ParamByName("CODCAP").SetAsFloat(comanda);
  DeschideDE1();
}

void TForm7::DE1CalcFields(lumi::TQuery& q) {
  // A row with an empty DENUMIRE is a work heading and shows its TITLU in LUCRARE. Product lines
  // leave LUCRARE empty.
  const bool produs = !q.FieldByName("DENUMIRE").AsString().empty();
  q.FieldByName("LUCRARE").SetAsString(produs ? std::string()
                                              : q.FieldByName("TITLU").AsString());
}

void TForm7::CLQAfterScroll() {
  CZ1AfterScroll();
  // The totals restart from zero, so with no order listed both labels show zero.
  totalCost_ = Formats::Amount();
  totalRest_ = Formats::Amount();
  if (CZ1.Active() && !CZ1.IsEmpty()) {
    // Walk the orders listed without the lines following each one and
    // without the grids repainting; stand on the same order afterwards,
    // also when a value cannot be read.
    struct Walk {
      TForm7* f;
      lumi::TQuery::TBookmark semn;
      // This runs on leaving the block, also when AsFloat throws. It returns CZ1 to the saved row
      // and undoes the DisableControls below.
      ~Walk() {
        f->CZ1.GotoBookmark(semn);
        f->CZ1.EnableControls();
      }
    };
    // Declared first, so destroyed last: the GotoBookmark in ~Walk moves CZ1 while its
    // after-scroll is still removed. The lines were already updated by the CZ1AfterScroll call at
    // the top.
    const FaraUrmarireaLiniilor faraLinii(this);
    // DisableControls runs before walk exists, so the EnableControls in ~Walk always has a
    // matching call.
    CZ1.DisableControls();
    const Walk walk{this, CZ1.GetBookmark()};
    lumi::TField& cost = CZ1.FieldByName("COST");
    lumi::TField& rest = CZ1.FieldByName("REST");
    // First and Next walk the filtered query, so only orders the PREDAT filter lists are summed.
    for (CZ1.First(); !CZ1.Eof(); CZ1.Next()) {
      totalCost_ += Formats::Amount::FromDouble(cost.AsFloat());
      totalRest_ += Formats::Amount::FromDouble(rest.AsFloat());
    }
  }
  LTot->setText(totalCost_.ToString00());
  LRest->setText(totalRest_.ToString00());
}

// CZ1 is closed before the statement prepared in Sx runs. Whatever the outcome, PeComanda reopens
// CZ1 on cod along with the lines, and an exception is rethrown only afterwards. So a failing
// statement still leaves the lists reopened.
void TForm7::ExecutaComanda(const QString& cod) {
  CZ1.Close();
  std::exception_ptr eroare;
  try {
    Sx.ExecSQL();
  } catch (...) {
    eroare = std::current_exception();
  }
  PeComanda(cod, QString());
  if (eroare) std::rethrow_exception(eroare);
}

// CLQ is reopened so that a new or changed client is read.
void TForm7::ReafiseazaClient(const QString& cod) {
  CLQ.Close();
  CLQ.Open();
  // Locate fails when the filter on Edit1's text leaves the client out. Clearing Edit1 then fires
  // Edit1Change, which drops the filter, and the search is repeated.
  if (!CLQ.Locate("CODCLI", Std(cod)) && !Edit1->text().isEmpty()) {
    Edit1->clear();
    CLQ.Locate("CODCLI", Std(cod));
  }
}

void TForm7::BitBtn1Click() {
  BusyWindow ocupat(this);
  if (!ocupat) return;
  // StergeFormular empties Form39 before AdaugaClient(true) is called for a new client.
  Form39()->StergeFormular();
  const qint64 cod = Form39()->AdaugaClient(true);
  // -1 means no client was added. Any other value is the new CODCLI, which ReafiseazaClient
  // locates.
  if (cod != -1) ReafiseazaClient(QString::number(cod));
}

void TForm7::ConvexBtn1Click() {
  BusyWindow ocupat(this);
  if (!ocupat) return;
  if (CLQ.IsEmpty()) {
    Form1()->HEroare("Nu aveti ce modifica !", ConvexBtn1);
    return;
  }
  TForm39* f = Form39();
  f->CL1->setText(Text(CLQ.FieldByName("NUME")));
  f->CL2->setText(Text(CLQ.FieldByName("ADRESA")));
  f->CL3->setText(Text(CLQ.FieldByName("TEL")));
  f->CL4->setText(Text(CLQ.FieldByName("CF")));
  // The memo's text is taken from DBMemo2, which shows CLQ's OBS.
  f->CM1->setPlainText(DBMemo2->toPlainText());
  if (f->AdaugaClient(false) == -1) return;
  // CODCLI is read before ReafiseazaClient closes CLQ, because the argument is built before the
  // call.
  ReafiseazaClient(Text(CLQ.FieldByName("CODCLI")));
}

void TForm7::ConvexBtn5Click() {
  BusyWindow ocupat(this);
  if (!ocupat) return;
  if (CLQ.IsEmpty()) {
    Form1()->HEroare("Alegeti mai intai Clientul !", ConvexBtn5);
    return;
  }
  TForm40* f = Form40();
  f->Label6->setText(Text(CLQ.FieldByName("NUME")));
  f->StergeFormular();
  // ComboBox1 is disabled because a new order is always written with PREDAT "NU".
  f->ComboBox1->setEnabled(false);
  if (!f->Adauga("ADAUGARE COMANDA")) return;

  const QString cod = Form1()->CodNou("CODCAP");
  Form1()->QueryRst(Sx);
  auto& l = Sx.SQL();
  l.Add(Std("INSERT INTO " + TabelData("CapCom.dbf")));
  l.Add("(CODCAP, DATA, TERMEN, COST, PREDAT,CODCLI,REST)");
  l.Add("VALUES (");
  // The dates are quoted through Formats::SqlDate, while COST and REST start at 0.
  l.Add(Std(cod + ",\"" + Formats::SqlDate(f->Data1->date()) + "\","));
  l.Add(Std("\"" + Formats::SqlDate(f->data2->date()) + "\","));
  l.Add("0,\"NU\"," + CLQ.FieldByName("CODCLI").AsString() + ",0 )");
  // A new order is in progress: show it even when the delivered ones are listed.
  if (!RadioButton3->isChecked()) {
    const QSignalBlocker liniste(RadioButton3);
    RadioButton3->setChecked(true);
    CZ1.SetFilter("(PREDAT<>'DA')");
  }
  // CZ1 is reopened on the new order's CODCAP even when the INSERT throws.
  ExecutaComanda(cod);
}

void TForm7::ConvexBtn6Click() {
  BusyWindow ocupat(this);
  if (!ocupat) return;
  if (CZ1.IsEmpty()) {
    Form1()->HEroare("Alegeti mai intai o comanda !", ConvexBtn6);
    return;
  }
  TForm40* f = Form40();
  f->StergeFormular();
  f->Label6->setText(Text(CLQ.FieldByName("NUME")));
  f->Label14->setText(Text(CZ1.FieldByName("CODCAP")));
  for (const auto& [data, camp] : {std::pair{f->Data1, "DATA"}, std::pair{f->data2, "TERMEN"}}) {
    const lumi::dbf::Date d = CZ1.FieldByName(camp).AsDateTime();
    // A date that is not valid leaves the date edit as StergeFormular set it.
    if (d.IsValid()) data->setDate(QDate(d.year, d.month, d.day));
  }
  // The combo starts from the list shown: NU with running orders, DA with delivered ones.
  f->ComboBox1->setCurrentText(RadioButton3->isChecked() ? "NU" : "DA");
  const bool achitata =
      Formats::Amount::FromDouble(CZ1.FieldByName("REST").AsFloat()) == Formats::Amount();
  // Only an order whose REST is zero may change its PREDAT state; otherwise the combo is disabled
  // and keeps its text.
  f->ComboBox1->setEnabled(achitata);
  if (!f->Adauga("MODIFICARE COMANDA")) return;

  Form1()->QueryRst(Sx);
  auto& l = Sx.SQL();
  l.Add(Std("UPDATE " + TabelData("CapCom.dbf")));
  l.Add(Std("SET DATA=\"" + Formats::SqlDate(f->Data1->date()) + "\","));
  l.Add(Std("TERMEN=\"" + Formats::SqlDate(f->data2->date()) + "\","));
  l.Add(Std("PREDAT=\"" + f->ComboBox1->currentText() + "\""));
  // Label14 holds the CODCAP read above. It names both the row to update and the order to return
  // to afterwards.
  l.Add(Std("WHERE CODCAP=" + f->Label14->text()));
  ExecutaComanda(f->Label14->text());
}

void TForm7::ConvexBtn2Click() {
  BusyWindow ocupat(this);
  if (!ocupat) return;
  if (CZ1.IsEmpty()) {
    Form1()->HEroare("Alegeti mai intai o comanda !", ConvexBtn2);
    return;
  }
  if (RadioButton4->isChecked()) {
    Form1()->HEroare("Nu puteti adauga produse la comenzi predate !", ConvexBtn2);
    return;
  }
  TForm41* f = Form41();
  f->Label1->setText(Text(CLQ.FieldByName("NUME")));
  f->Label6->setText(Text(CZ1.FieldByName("CODCAP")));
  // The current line's TITLU prefills the product form, so a product joins the work the list
  // stands on.
  if (!DE1.IsEmpty()) f->Edit1->setText(Text(DE1.FieldByName("TITLU")));
  const qint64 cod = f->Adauga("ADAUGARE PRODUS");
  if (cod == -1) return;
  // Adauga returns the new line's code, or -1 when nothing was added. PeComanda then selects that
  // line in DE1 by CODCOM.
  PeComanda(Text(CZ1.FieldByName("CODCAP")), QString::number(cod));
}

void TForm7::ConvexBtn4Click() {
  BusyWindow ocupat(this);
  if (!ocupat) return;
  if (DE1.IsEmpty()) {
    Form1()->HEroare("Nu mai exista nici un produs !", ConvexBtn4);
    return;
  }
  // The codes are read before the confirmation dialogs, while DE1 and CZ1 still stand on the
  // chosen line and order.
  const QString codcap = Text(CZ1.FieldByName("CODCAP"));
  const QString denumire = Text(DE1.FieldByName("DENUMIRE"));
  const QString titlu = Text(DE1.FieldByName("TITLU"));
  const QString codcom = Text(DE1.FieldByName("CODCOM"));
  QString raspuns;
  // A non-empty DENUMIRE marks a product line. An empty one marks a work heading, which
  // DE1CalcFields shows in LUCRARE.
  if (!denumire.isEmpty()) {
    Form30()->Mesaj("Sterg Produsul " + denumire + "\r" + " din Comanda ?", "Confirmation",
                    raspuns, 1);
    if (raspuns != "DA") return;
    // REST is checked against the line's TOTAL before anything is deleted.
    if (!RestulIncape(Formats::Amount::FromDouble(DE1.FieldByName("TOTAL").AsFloat()),
                      ConvexBtn4)) {
      return;
    }
    store::AsOneChange([&] { Form41()->StergeProdus(codcom); });
  } else {
    Form30()->Mesaj("Sterg Lucrarea " + titlu + "\r" + " din Comanda ?", "Confirmation", raspuns,
                    1);
    if (raspuns != "DA") return;
    // The lines of a work follow its heading in the list.
    QStringList linii;
    Formats::Amount total;
    const int titluCol = DE1.FieldByName("TITLU").Index();
    const int codCol = DE1.FieldByName("CODCOM").Index();
    const int totalCol = DE1.FieldByName("TOTAL").Index();
    // Rows are read by index through Cell, from RecNo()+1 on, so DE1 does not move and no
    // after-scroll fires. The scan stops at the first row whose TITLU is NULL or different.
    for (int r = DE1.RecNo() + 1; r < DE1.RecordCount(); ++r) {
      const lumi::dbf::Value t = DE1.Cell(r, titluCol);
      if (t.is_null() || QString::fromStdString(t.text()) != titlu) break;
      linii << Formats::FloatToStr(DE1.Cell(r, codCol).number());
      total += Formats::Amount::FromDouble(DE1.Cell(r, totalCol).number());
    }
    if (!RestulIncape(total, ConvexBtn4)) return;
    // The products are deleted one by one through StergeProdus, then the heading row itself by its
    // CODCOM, all inside one store::AsOneChange call.
    store::AsOneChange([&] {
      for (const QString& linie : linii) Form41()->StergeProdus(linie);
      Form1()->QueryRst(Sx);
      Sx.SQL().Add(Std("DELETE FROM " + TabelData("Comenzi.dbf")));
      Sx.SQL().Add(Std("WHERE CODCOM=" + codcom));
      Sx.ExecSQL();
    });
  }
  // The order list stays on the order worked on.
  PeComanda(codcap, QString());
}

// REST less the amount about to be removed must stay at or above -9999.99. Otherwise the error is
// shown at control and false is returned. Example: REST 100.00 with scazut 10100.00 gives
// -10000.00, which is refused; scazut 10099.99 gives -9999.99, which is allowed.
bool TForm7::RestulIncape(Formats::Amount scazut, QWidget* control) {
  const Formats::Amount rest = Formats::Amount::FromDouble(CZ1.FieldByName("REST").AsFloat());
  if (rest - scazut >= Formats::Amount::Parse("-9999.99")) return true;
  Form1()->HEroare("Restul comenzii nu poate scadea sub -9999.99 !", control);
  return false;
}

void TForm7::ConvexBtn7Click() {
  BusyWindow ocupat(this);
  if (!ocupat) return;
  if (CZ1.IsEmpty()) {
    Form1()->HEroare("Nu aveti ce sterge !", ConvexBtn7);
    return;
  }
  // Only an order without lines can be deleted.
  if (!DE1.IsEmpty()) {
    Form1()->HEroare("Stergeti mai intai produsele din comanda !", ConvexBtn7);
    return;
  }
  QString raspuns;
  Form30()->Mesaj("Sterg Comanda ?", "Confirmation", raspuns, 1);
  if (raspuns != "DA") return;
  Sx.SQL().Clear();
  Sx.SQL().Add(Std("DELETE FROM " + TabelData("CapCom.dbf")));
  Sx.SQL().Add("WHERE CODCAP=" + CZ1.FieldByName("CODCAP").AsString());
  // The deleted order cannot be located again, so an empty code is passed and CZ1 stays where
  // reopening leaves it.
  ExecutaComanda(QString());
}

void TForm7::ConvexBtn9Click() {
  BusyWindow ocupat(this);
  if (!ocupat) return;
  if (CZ1.IsEmpty()) {
    Form1()->HEroare("Alegeti mai intai o comanda !", ConvexBtn9);
    return;
  }
  // A delivered order takes no more payments.
  if (CZ1.FieldByName("PREDAT").AsString() == "DA") {
    Form1()->HEroare("Nu mai puteti opera la o comanda predata !", ConvexBtn9);
    return;
  }
  const QString codcap = Text(CZ1.FieldByName("CODCAP"));
  const Formats::Amount cost = Formats::Amount::FromDouble(CZ1.FieldByName("COST").AsFloat());
  const Formats::Amount rest = Formats::Amount::FromDouble(CZ1.FieldByName("REST").AsFloat());
  auto grupat = [](Formats::Amount a) {
    return Formats::FormatFloat(Formats::kMoneyGrouped, a.ToDouble());
  };
  TForm42* f = Form42();
  f->Label1->setText(Text(CLQ.FieldByName("NUME")));
  f->Label6->setText(codcap);
  f->Label10->setText(grupat(cost));
  f->Label12->setText(grupat(rest));
  // COST less REST is shown as the part already covered.
  f->Label7->setText(grupat(cost - rest));
  // Each receipt has already moved REST with it: the lists only show it.
  if (!f->AdaugaPlata()) return;
  // The order is reopened so that its list row and the totals show the new REST.
  PeComanda(codcap, QString());
}

// Fills the report's captions from Form4's Edit1 and Edit4, the current date and time, the order's
// number, dates and cost, and the client's name. Then the order is listed through ListeazaDeviz.
void TForm7::ConvexBtn8Click() {
  if (DE1.IsEmpty()) {
    Form1()->HEroare("Nu aveti ce lista !", ConvexBtn8);
    return;
  }
  // A date that is not valid prints as an empty text.
  auto zi = [this](const char* camp) {
    const lumi::dbf::Date d = CZ1.FieldByName(camp).AsDateTime();
    return d.IsValid() ? Formats::DateNumeric(QDate(d.year, d.month, d.day)) : QString();
  };
  const QString codcap = Text(CZ1.FieldByName("CODCAP"));
  const Formats::Amount cost = Formats::Amount::FromDouble(CZ1.FieldByName("COST").AsFloat());
  lumi::print::Report& deviz = QRListForm()->QuickRep1;
  deviz.SetCaption("LSoc", Form4()->Edit1->text());
  deviz.SetCaption("LCF", Form4()->Edit4->text());
  deviz.SetCaption("QRLabel5", Formats::DateTimeDotted(QDateTime::currentDateTime()));
  deviz.SetCaption("QRLabel11", "Nr. " + codcap + " / " + zi("DATA"));
  deviz.SetCaption("QRLabel9", Text(CLQ.FieldByName("NUME")));
  deviz.SetCaption("QRLabel13", zi("TERMEN"));
  deviz.SetCaption("QRLabel18", cost.ToString00());
  QRListForm()->ListeazaDeviz(codcap);
}

// The action is enabled only when DE1 has a line. Its text offers the opposite of the line's
// EXECUTAT, and Marcheazacaexecutat1Click reads that text back.
void TForm7::PopupMenu1Popup() {
  const bool linie = DE1.Active() && !DE1.IsEmpty();
  Marcheazacaexecutat1->setEnabled(linie);
  if (!linie) return;
  Marcheazacaexecutat1->setText(DE1.FieldByName("EXECUTAT").AsString() == "DA"
                                    ? "Marcheaza ca Neexecutat"
                                    : "Marcheaza ca Executat");
}

void TForm7::Marcheazacaexecutat1Click() {
  BusyWindow ocupat(this);
  if (!ocupat) return;
  PopupMenu1Popup();  // the mark follows the line as it is now
  if (!Marcheazacaexecutat1->isEnabled()) return;
  const QString codcom = Text(DE1.FieldByName("CODCOM"));
  const QString codmag = Text(DE1.FieldByName("CODMAG"));
  const QString titlu = Text(DE1.FieldByName("TITLU"));
  const QString codcap = Text(CZ1.FieldByName("CODCAP"));
  const QString magazie = TabelData("Magazie.dbf");
  const QString comenzi = TabelData("Comenzi.dbf");
  const QString titluSql = SqlText::Quoted(titlu);
  // A line with a CODMAG may be marked only when its Magazie row has TIP 0. A CODMAG with no
  // Magazie row reads as -1 and is refused too.
  if (!codmag.isEmpty()) {
    Form1()->QueryRst(Sx);
    Sx.SQL().Add(Std("SELECT TIP FROM " + magazie));
    Sx.SQL().Add(Std("WHERE CODMAG=" + codmag));
    Sx.Open();
    const std::int64_t tip = Sx.IsEmpty() ? -1 : Sx.FieldByName("TIP").AsInteger();
    Sx.Close();
    if (tip != 0) {
      Form1()->HEroare("Numai produsele tip MARFA pot fi executate !", DBGrid2);
      return;
    }
  }
  // The text set by PopupMenu1Popup picks the new state: "Neexecutat" means the line is DA and
  // becomes NU.
  const QString x = Marcheazacaexecutat1->text().contains("Neexecutat") ? "NU" : "DA";
  store::AsOneChange([&] {
    Sx.SQL().Clear();
    Sx.SQL().Add(Std("UPDATE " + comenzi));
    Sx.SQL().Add(Std("SET EXECUTAT=\"" + x + "\""));
    // A line with a CODMAG changes alone. A line without one changes every row of the order with
    // the same TITLU.
    if (!codmag.isEmpty()) {
      Sx.SQL().Add(Std("WHERE CODCOM=" + codcom));
    } else {
      Sx.SQL().Add(Std("WHERE (CODCAP=" + codcap + ")"));
      Sx.SQL().Add(Std("AND (TITLU=" + titluSql + ")"));
      // Resetting to NU touches only rows without a CODMAG or whose product has TIP 0, while
      // setting DA covers the whole work.
      if (x == "NU") {
        Sx.SQL().Add("AND ((CODMAG IS NULL) OR (CODMAG IN ( SELECT CODMAG");
        Sx.SQL().Add(Std("FROM " + magazie));
        Sx.SQL().Add("WHERE TIP=0 )))");
      }
    }
    Sx.ExecSQL();
    // After a product line changes, MarcheazaLucrareaDupaLinii gets the order and its work's
    // TITLU, still inside the same change.
    if (!codmag.isEmpty() && !titlu.isEmpty()) MarcheazaLucrareaDupaLinii(Sx, codcap, titlu);
  });
  // DE1 is reopened in full so that the new EXECUTAT shows, and it returns to the line worked on.
  ReafiseazaLiniile(codcom);
}

// Unlike CZ1AfterScroll, this reopens DE1 even when it already shows the current order, so rows
// changed through SQL are read again. An empty codcom leaves DE1 where opening puts it.
void TForm7::ReafiseazaLiniile(const QString& codcom) {
  DE1.Close();
  DE1.ParamByName("CODCAP").SetAsFloat(
      CZ1.Active() && !CZ1.IsEmpty() ? CZ1.FieldByName("CODCAP").AsFloat() : kNiciOComanda);
  DeschideDE1();
  if (!codcom.isEmpty()) DE1.Locate("CODCOM", Std(codcom));
}

void TForm7::PeComanda(const QString& codcap, const QString& codcom) {
  {
    // Inside this block CZ1 reopens and moves to codcap without DE1 following each position. DE1
    // is then reopened once for the order reached, and CLQAfterScroll sums the totals, its
    // CZ1AfterScroll finding DE1 already on that order.
    const FaraUrmarireaLiniilor faraLinii(this);
    DeschideCZ1();
    if (!codcap.isEmpty()) CZ1.Locate("CODCAP", Std(codcap));
  }
  ReafiseazaLiniile(codcom);
  CLQAfterScroll();
}

// accept, reject and closing the window all pass through done, so the queries are closed however
// the dialog ends, before exec in ArataComenzi returns.
void TForm7::done(int result) {
  FormClose();
  QDialog::done(result);
}

void TForm7::FormClose() {
  DE1.Close();
  CZ1.Close();
  CLQ.Close();
}
