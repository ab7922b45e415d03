/*
 * Shows a modal window of reports on purchases and receipts. It has four tabs, each a grid over a
 * query on a temporary table T1 to T4, and a side panel with the period and the totals.
 * ArataRaport sets the tables' paths and calls StergeTempX. ConstruiesteRaportul then builds every
 * table and total behind a progress counter, and the window opens maximised. Clicking a column
 * title reorders that tab by rewriting its query's ORDER BY line, and closing the window closes
 * the queries and calls StergeTempX again.
 */
#include "reports/Rapoarte.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "controls/TitleBand.h"
#include "reports/PasiSeparati.h"
#include "shell/Erori30.h"
#include "shell/ErrorGuard.h"
#include "shell/Formats.h"
#include "shell/Forms.h"
#include "shell/Globals.h"
#include "shell/Unit1.h"
#include "shell/Unit3.h"
#include "shell/Unit7.h"
#include "store/DataStore.h"
#include "store/DbGrid.h"

namespace {

std::string Std(const QString& s) { return s.toStdString(); }

QFont Bold(QFont f) {
  f.setBold(true);
  return f;
}

// Inside the bold group boxes, captions and pickers are plain.
QFont Plain(QFont f) {
  f.setBold(false);
  return f;
}

constexpr Qt::Alignment kCentru = Qt::AlignHCenter | Qt::AlignVCenter;

// A grid column with a bold title; centred columns align both ways, and the others keep the
// default alignment.
QueryModel::Column Coloana(const char* camp, const char* titlu, int latime, bool centrat = false) {
  return {.field = camp,
          .title = titlu,
          .alignment = centrat ? kCentru : Qt::Alignment(),
          .boldTitle = true,
          .width = latime};
}

}  // namespace

TForm9::TForm9(QWidget* parent) : QDialog(parent) {
  setObjectName("Form9");
  setWindowTitle("Rapoarte");
  setModal(true);
  // A top-level window with minimise and maximise buttons, since ArataRaport shows it maximised.
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
  BuildLayout();
}

// The grids read the queries until they are destroyed; let them go first.
TForm9::~TForm9() {
  for (DbGrid* g : {SMDBGrid1, SMDBGrid2, SMDBGrid3, SMDBGrid4}) g->SetQuery(nullptr);
}

void TForm9::BuildLayout() {
  const ListWindowFrame frame = BuildListWindowFrame(this, "Rapoarte Cumparari - Incasari", 10);
  StatusBar1 = frame.statusBar;
  frame.body->addWidget(BuildPanel());

  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName("PageControl1");
  frame.body->addWidget(PageControl1, 1);
  // grid and query are references, so assigning t.grid below stores the new grid in the matching
  // SMDBGrid member.
  struct Tab {
    const char* caption;
    const char* heading;
    QColor colour;
    DbGrid*& grid;
    lumi::TQuery& query;
    std::vector<QueryModel::Column> columns;
  };
  Tab taburi[] = {
      {"  MARFA  ", "intrari de marfa", QColor(0x00, 0x00, 0x80), SMDBGrid1, T1,
       {Coloana("FURNIZOR", "FURNIZOR", 320), Coloana("DATAIN", "DATA IN.", 110, true),
        Coloana("TOTAL", "VALOARE", 130)}},
      {"  COMENZI  ", "comenzi", QColor(0x80, 0x00, 0x00), SMDBGrid2, T2,
       {Coloana("NUME", "CLIENT", 300), Coloana("DATA", "DATA", 110, true),
        Coloana("TERMEN", "TERMEN", 110, true), Coloana("CODCAP", "NR.COM.", 80),
        Coloana("COST", "COST", 110), Coloana("REST", "REST", 110),
        Coloana("PREDAT", "PREDAT", 70, true)}},
      {"  INCASARI  ", "bani incasati", QColor(0x00, 0x60, 0x00), SMDBGrid3, T3,
       {Coloana("DATA", "DATA", 110, true), Coloana("CODCAP", "Nr.COM.", 80),
        Coloana("NUME", "CLIENT", 300), Coloana("SUMA", "SUMA", 110),
        Coloana("DOCJUS", "DOC.JUSTIFICATIV", 300)}},
      {"  COMENZI IN LUCRU  ", "comenzi in lucru", QColor(0x80, 0x00, 0x80), SMDBGrid4, T4,
       {Coloana("CODCAP", "Nr.COM.", 80), Coloana("NUME", "CLIENT", 300),
        Coloana("DATA", "DATA", 110, true), Coloana("TERMEN", "TERMEN", 110, true),
        Coloana("COST", "COST", 110), Coloana("REST", "REST", 110)}},
  };
  // n numbers the tabs from 1, giving TabSheet1, Titlu1, SMDBGrid1 and so on, in the order of
  // taburi.
  int n = 1;
  for (Tab& t : taburi) {
    auto* pagina = new QWidget(PageControl1);
    pagina->setObjectName(QString("TabSheet%1").arg(n));
    auto* l = new QVBoxLayout(pagina);
    l->setContentsMargins(6, 6, 6, 6);
    auto* titlu = new QLabel(t.heading, pagina);
    titlu->setObjectName(QString("Titlu%1").arg(n));
    QFont f = Bold(titlu->font());
    f.setPointSize(f.pointSize() + 4);
    titlu->setFont(f);
    QPalette p = titlu->palette();
    p.setColor(QPalette::WindowText, t.colour);
    titlu->setPalette(p);
    titlu->setAlignment(Qt::AlignHCenter);
    l->addWidget(titlu);
    t.grid = new DbGrid(pagina);
    t.grid->setObjectName(QString("SMDBGrid%1").arg(n));
    t.grid->setAccessibleName(t.heading);
    // The column list is moved out; taburi is not read again after this loop.
    t.grid->SetColumns(std::move(t.columns));
    t.grid->SetTitlesClickable(true);
    t.grid->SetQuery(&t.query);
    l->addWidget(t.grid, 1);
    PageControl1->addTab(pagina, t.caption);
    ++n;
  }
  // The handlers need only the field name, so the column index the signal also carries is dropped.
  connect(SMDBGrid1, &DbGrid::TitleClick, this, [this](int, const QString& f) { SMDBGrid1TitleClick(f); });
  connect(SMDBGrid2, &DbGrid::TitleClick, this, [this](int, const QString& f) { SMDBGrid2TitleClick(f); });
  connect(SMDBGrid3, &DbGrid::TitleClick, this, [this](int, const QString& f) { SMDBGrid3TitleClick(f); });
  connect(SMDBGrid4, &DbGrid::TitleClick, this, [this](int, const QString& f) { SMDBGrid4TitleClick(f); });
}

QWidget* TForm9::BuildPanel() {
  auto* panou = new QWidget(this);
  panou->setObjectName("Panel1");
  panou->setFixedWidth(250);
  auto* stanga = new QVBoxLayout(panou);
  stanga->setContentsMargins(0, 0, 0, 0);
  stanga->setSpacing(10);

  auto* perioada = new QGroupBox("IN PERIOADA", panou);
  perioada->setObjectName("GroupBox1");
  perioada->setFont(Bold(perioada->font()));
  auto* grilaPerioada = new QGridLayout(perioada);
  const QDate azi = QDate::currentDate();
  auto picker = [&](const char* name, const char* caption, QDate d, int rand) {
    auto* e = new QDateEdit(d, perioada);
    e->setObjectName(name);
    e->setDisplayFormat("dd.MMM.yyyy");
    e->setCalendarPopup(true);
    e->setFont(Plain(e->font()));
    auto* eticheta = new QLabel(caption, perioada);
    eticheta->setFont(Plain(eticheta->font()));
    eticheta->setBuddy(e);
    grilaPerioada->addWidget(eticheta, rand, 0);
    grilaPerioada->addWidget(e, rand, 1);
    return e;
  };
  // The period starts 30 days before today and ends today.
  Data1 = picker("Data1", "de la", azi.addDays(-30), 0);
  Data2 = picker("Data2", "pana la", azi, 1);
  stanga->addWidget(perioada);

  auto* totaluri = new QGroupBox("TOTALURI", panou);
  totaluri->setObjectName("GroupBox2");
  totaluri->setFont(Bold(totaluri->font()));
  auto* grila = new QGridLayout(totaluri);
  grila->setVerticalSpacing(4);
  int rand = 0;
  auto text = [&](const QString& t, int coloana) {
    auto* l = new QLabel(t, totaluri);
    l->setFont(Plain(l->font()));
    grila->addWidget(l, rand, coloana);
    return l;
  };
  // A total: its caption (indented under "din care :") and its amount.
  auto total = [&](const char* name, const QString& caption, bool parte) {
    // A part's caption sits in column 1, indented past the narrow column 0; a main total's caption
    // is laid across columns 0 and 1.
    QLabel* c = text(caption, parte ? 1 : 0);
    if (!parte) grila->addWidget(c, rand, 0, 1, 2);
    auto* suma = new QLabel("0.00", totaluri);
    suma->setObjectName(name);
    suma->setFont(parte ? Plain(suma->font()) : Bold(suma->font()));
    suma->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    suma->setAccessibleName(caption.trimmed());
    c->setBuddy(suma);
    // The amount always takes column 2, and the row then advances so the next total goes below.
    grila->addWidget(suma, rand++, 2);
    return suma;
  };
  auto dinCare = [&] {
    text("din care :", 0);
    ++rand;
  };
  Label7 = total("Label7", "marfa intrata", false);
  dinCare();
  Label29 = total("Label29", "- marfa", true);
  Label28 = total("Label28", "- auxiliare", true);
  // An 8-pixel empty row separates one group of totals from the next.
  grila->setRowMinimumHeight(rand++, 8);
  Label9 = total("Label9", "comenzi", false);
  dinCare();
  Label16 = total("Label16", "- marfa", true);
  Label18 = total("Label18", "- auxiliare", true);
  Label20 = total("Label20", "- manopera", true);
  grila->setRowMinimumHeight(rand++, 8);
  Label11 = total("Label11", "incasat", false);
  grila->setRowMinimumHeight(rand++, 8);
  Label13 = total("Label13", "rest de incasat", false);
  // Column 0 is only the 14-pixel indent, and column 2 takes the spare width, so the amounts line
  // up at the right edge.
  grila->setColumnMinimumWidth(0, 14);
  grila->setColumnStretch(2, 1);
  stanga->addWidget(totaluri);
  stanga->addStretch();

  // A change of either date goes through the error report here: it comes
  // from a control's signal, which must not carry an exception.
  for (QDateEdit* e : {Data1, Data2}) {
    connect(e, &QDateEdit::dateChanged, this, [this] {
      try {
        Data1Change();
      } catch (...) {
        ArataEroarea(std::current_exception());
      }
    });
  }
  return panou;
}

void TForm9::ArataRaport() {
  // The counter runs from 0 to 100; ConstruiesteRaportul moves it to 20, 40, 60, 80, 85 and 100.
  ContorMax = 100;
  Contor()->Label1->setText("Creez raportul...");
  Contor()->ContorPos(0);
  Contor()->Arata(Form3());
  Recalculare = 0;

  CaleT1 = store::CaleTabela(CaleProgram, "T1.dbf");
  CaleT2 = store::CaleTabela(CaleProgram, "T2.dbf");
  CaleT3 = store::CaleTabela(CaleProgram, "T3.dbf");
  CaleT4 = store::CaleTabela(CaleProgram, "T4.dbf");

  // When StergeTempX fails, nothing is built, the window is not shown and the user is asked to
  // restart.
  if (!StergeTempX()) {
    // The counter goes first: it stays on top and would hide the message.
    Contor()->Distruge(Form3());
    QString raspuns;
    Form30()->Mesaj("Problema de Windows!\rRestartati calculatorul si reincercati !", "Error",
                    raspuns, 0);
    return;
  }

  // The failure is held so the counter can be taken down first and the error shown after it; the
  // window still opens with whatever was built.
  std::exception_ptr eroare;
  try {
    ConstruiesteRaportul();
  } catch (...) {
    eroare = std::current_exception();
  }
  Contor()->Distruge(Form3());
  ArataEroarea(eroare);
  // The window is set to the screen's available area and also maximised before the modal loop
  // starts.
  if (QScreen* ecran = screen()) setGeometry(ecran->availableGeometry());
  setWindowState(windowState() | Qt::WindowMaximized);
  exec();
}

void TForm9::ConstruiesteRaportul() {
  // The totals start at "0.00" at every opening, and each table and total is
  // built on its own, so that one failure never leaves the last opening's
  // figures on screen as if current. The first failure is reported.
  for (QLabel* l : {Label7, Label29, Label28, Label9, Label16, Label18, Label20, Label11, Label13})
    l->setText("0.00");
  // All four queries go through QueryRst before any step runs, not inside each step.
  for (lumi::TQuery* q : {&T1, &T2, &T3, &T4}) Form1()->QueryRst(*q);
  PasiSeparati pas;
  pas([&] {
    // The select is kept one clause per SQL line, because Ordoneaza replaces the ORDER BY line by
    // its index: 3 here and 2 for the other three tables.
    Construieste(1, {"SELECT FURNIZOR, DATAIN, SUM(VALOARE) AS TOTAL", "FROM \"" + CaleT1 + "\"",
                     "GROUP BY DATAIN, FURNIZOR", "ORDER BY DATAIN, FURNIZOR"});
  });
  Contor()->ContorPos(20);
  pas([&] { Construieste(2, {"SELECT *", "FROM \"" + CaleT2 + "\"", "ORDER BY DATA, NUME"}); });
  Contor()->ContorPos(40);
  pas([&] { Construieste(3, {"SELECT *", "FROM \"" + CaleT3 + "\"", "ORDER BY DATA, NUME"}); });
  Contor()->ContorPos(60);
  pas([&] {
    Construieste(4, {"SELECT *", "FROM \"" + CaleT4 + "\"", "ORDER BY DATA, TERMEN, NUME"});
  });
  Contor()->ContorPos(80);
  // The totals follow the tables, and Data1Change runs last; it is the same call a change of
  // either date makes.
  pas([&] { TotalFix(); });
  Contor()->ContorPos(85);
  pas([&] { Data1Change(); });
  Contor()->ContorPos(100);
  // Every step has run by this point, and only the first failure is rethrown.
  pas.Arunca();
}

void TForm9::Construieste(int n, const QStringList& select) {
  const std::pair<void (TForm9::*)(), lumi::TQuery*> tabele[] = {{&TForm9::CreazaTemp1, &T1},
                                                                 {&TForm9::CreazaTemp2, &T2},
                                                                 {&TForm9::CreazaTemp3, &T3},
                                                                 {&TForm9::CreazaTemp4, &T4}};
  // n counts from 1, so tab 1 takes the first pair, CreazaTemp1 and T1. The temporary table is
  // made before its query is given its text and opened.
  const auto& [creaza, grila] = tabele[n - 1];
  (this->*creaza)();
  for (const QString& linie : select) grila->SQL().Add(Std(linie));
  DeschideGrila(*grila);
}

void TForm9::DeschideGrila(lumi::TQuery& q) {
  q.Open();
  const std::pair<const char*, const char*> formate[] = {
      {"DATAIN", "dd.MMM.yyyy"}, {"DATA", "dd.MMM.yyyy"},    {"TERMEN", "dd.MMM.yyyy"},
      {"TOTAL", Formats::kMoney}, {"COST", Formats::kMoney}, {"REST", Formats::kMoney},
      {"SUMA", Formats::kMoney}};
  for (const auto& [camp, format] : formate) {
    // Only fields the query has are formatted; T1's grouped sum gets the money format through its
    // alias TOTAL.
    if (lumi::TField* f = q.FindField(camp)) f->SetDisplayFormat(format);
  }
}

void TForm9::Ordoneaza(lumi::TQuery& q, int linieOrdine, const char* cheie, const QString& field) {
  if (!q.Active() || field.isEmpty()) return;
  // The current row's key is kept so the same row can be found after reopening; an empty query
  // keeps nothing.
  const std::string valoare = q.IsEmpty() ? std::string() : q.FieldByName(cheie).AsString();
  // A second click on the title it is ordered by turns the order round.
  const std::string ordine = Std("ORDER BY " + field);
  // Example: "ORDER BY DATA, NUME" clicked on NUME becomes "ORDER BY NUME"; a second click gives
  // "ORDER BY NUME DESC", and a third, no longer equal to "ORDER BY NUME", gives "ORDER BY NUME"
  // again.
  q.SQL().Set(linieOrdine, q.SQL()[linieOrdine] == ordine ? ordine + " DESC" : ordine);
  DeschideGrila(q);  // the period's filter stays in force
  // Locate moves to the first row with the kept value, so when several rows share it the selection
  // may land on another of them.
  if (!valoare.empty()) q.Locate(cheie, valoare);
}

// T1 has no order code column, so its row is found again by its total.
void TForm9::SMDBGrid1TitleClick(const QString& field) { Ordoneaza(T1, 3, "TOTAL", field); }
void TForm9::SMDBGrid2TitleClick(const QString& field) { Ordoneaza(T2, 2, "CODCAP", field); }
void TForm9::SMDBGrid3TitleClick(const QString& field) { Ordoneaza(T3, 2, "CODCAP", field); }
void TForm9::SMDBGrid4TitleClick(const QString& field) { Ordoneaza(T4, 2, "CODCAP", field); }

void TForm9::done(int result) {
  // FormClose runs before the dialog ends, whatever closed it.
  FormClose();
  QDialog::done(result);
}

void TForm9::FormClose() {
  for (lumi::TQuery* q : {&T1, &T2, &T3, &T4}) {
    q->Close();
    q->SQL().Clear();
  }
  Sx.SQL().Clear();
  // StergeTempX runs only after every query on the temporary tables has been closed.
  StergeTempX();
}
