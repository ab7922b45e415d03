/*
 * The cutting-plan dialog reads the glass to cut, lets the user set each product's sheet and the
 * shared trim, waste and time, and runs the solver. It then shows, prints or saves the plans.
 * grupe_, foi_, erori_ and planuri_ share one index per product. foi_ keeps each product's sheet
 * as typed text, while the selected product's values live in the edit fields. PastreazaFoaia
 * copies those fields back before the selection moves or the fields are read. A run goes
 * BtnCalculClick, then CalculPlan's signals, then LaProgres, LaGata and LaEsuat for each product,
 * and LaTerminat at the end. A timer keeps the progress bar moving between reports.
 */
#include "cutplan/PlanDebitare.h"

#include <QCheckBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "controls/ConvexButton.h"
#include "controls/TitleBand.h"
#include "cutplan/CalculPlan.h"
#include "cutplan/DesenFoaie.h"
#include "cutplan/ListarePlan.h"
#include "cutplan/VedereFoaie.h"
#include "printing/report_output.h"
#include "shell/Erori30.h"
#include "shell/Formats.h"
#include "shell/Forms.h"
#include "shell/IniFile.h"
#include "shell/NumberBox.h"
#include "shell/Unit1.h"

namespace cut = lumi::cutting;

namespace {

// kColoane is the count of the columns before it and sizes the table.
enum Coloana { kProdus, kGeamuri, kFoaie, kRotire, kFoi, kDeseu, kColoane };

// A whole number in `box` between `min` and `max`, or nothing after a balloon.
std::optional<int> Intreg(QLineEdit* box, int min, int max, const QString& ce) {
  try {
    const Formats::Quantity q = Formats::Quantity::Parse(box->text().trimmed());
    // Whole numbers only: "12" leaves no remainder after the fraction units, "12.5" does and is
    // refused.
    if (q.Units() % Formats::Quantity::kOne == 0) {
      const std::int64_t v = q.Units() / Formats::Quantity::kOne;
      if (v >= min && v <= max) return static_cast<int>(v);
    }
  } catch (const Formats::ConversionError&) {
  }
  Form1()->HEroare(QString("%1 trebuie sa fie un numar intreg de milimetri, intre %2 si %3.").arg(ce).arg(min).arg(max),
                   box);
  return std::nullopt;
}

void Informeaza(const QString& text, const char* tip) {
  QString raspuns;
  // The reply is not used; the message is only shown.
  Form30()->Mesaj(text, tip, raspuns, 0);
}

QTableWidgetItem* Celula(const QString& text, Qt::Alignment aliniere = Qt::AlignLeft | Qt::AlignVCenter) {
  auto* c = new QTableWidgetItem(text);
  // Without ItemIsEditable a cell can be selected but not edited.
  c->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
  c->setTextAlignment(aliniere);
  return c;
}

}  // namespace

TPlanDebitare::TPlanDebitare(QWidget* parent) : QDialog(parent) {
  setObjectName("FormPlan");
  setWindowTitle("PLAN DE DEBITARE");
  setModal(true);
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
  calcul_ = new CalculPlan(this);
  bara_ = new QTimer(this);
  // Every 200 ms ActualizeazaBara moves the bar with the elapsed time, even when the solver sends
  // no progress.
  bara_->setInterval(200);
  BuildLayout();
  // Signals are connected after BuildLayout, because the slots touch widgets it creates.
  connect(calcul_, &CalculPlan::Progres, this, &TPlanDebitare::LaProgres);
  connect(calcul_, &CalculPlan::Gata, this, &TPlanDebitare::LaGata);
  connect(calcul_, &CalculPlan::Esuat, this, &TPlanDebitare::LaEsuat);
  connect(calcul_, &CalculPlan::Terminat, this, &TPlanDebitare::LaTerminat);
  connect(bara_, &QTimer::timeout, this, &TPlanDebitare::ActualizeazaBara);
}

// The search reads nothing of the window, but its results would arrive at a
// window half destroyed: it ends first.
TPlanDebitare::~TPlanDebitare() { calcul_->Asteapta(); }

void TPlanDebitare::BuildLayout() {
  const ListWindowFrame frame = BuildListWindowFrame(this, "Plan de debitare", 10);
  StatusBar1 = frame.statusBar;
  frame.body->addWidget(PanouSetari());
  frame.body->addWidget(PanouRezultat(), 1);
  // At first nothing is computed: Stop, Print and PDF are disabled and the timer is idle.
  StareCalcul(false);
}

QWidget* TPlanDebitare::PanouSetari() {
  auto* panou = new QWidget(this);
  panou->setObjectName("Panel1");
  panou->setFixedWidth(430);
  auto* stanga = new QVBoxLayout(panou);
  stanga->setContentsMargins(0, 0, 0, 0);

  Grupele = new QTableWidget(0, kColoane, panou);
  Grupele->setObjectName("Grupele");
  Grupele->setAccessibleName("Produse de debitat");
  Grupele->setHorizontalHeaderLabels({"PRODUS", "GEAMURI", "FOAIE (mm)", "ROTIRE", "FOI", "DESEU"});
  Grupele->setSelectionBehavior(QAbstractItemView::SelectRows);
  Grupele->setSelectionMode(QAbstractItemView::SingleSelection);
  Grupele->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Grupele->verticalHeader()->hide();
  Grupele->horizontalHeader()->setSectionResizeMode(kProdus, QHeaderView::Stretch);
  for (int c = kGeamuri; c < kColoane; ++c) Grupele->horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
  QFont bold = Grupele->horizontalHeader()->font();
  bold.setBold(true);
  Grupele->horizontalHeader()->setFont(bold);
  auto* titluGrupe = new QLabel("&Produse (marfa in MP din comenzile nepredate):", panou);
  titluGrupe->setBuddy(Grupele);
  stanga->addWidget(titluGrupe);
  stanga->addWidget(Grupele, 1);
  // currentCellChanged passes the new row first; only the row matters here.
  connect(Grupele, &QTableWidget::currentCellChanged, this, [this](int rand) { GrupaAleasa(rand); });

  auto camp = [&](QFormLayout* f, const char* nume, const QString& eticheta, int lungime) {
    QLineEdit* e = NumberBox(panou, nume, lungime);
    // The dialog filters the box's key presses, so eventFilter can hand them to NumberBoxKey.
    e->installEventFilter(this);
    auto* l = new QLabel(eticheta, panou);
    l->setBuddy(e);
    f->addRow(l, e);
    return e;
  };
  auto* foaie = new QGroupBox("Foaia produsului ales", panou);
  auto* f1 = new QFormLayout(foaie);
  LungFoaie = camp(f1, "LungFoaie", "&Lungime foaie (mm):", 5);
  LatFoaie = camp(f1, "LatFoaie", "L&atime foaie (mm):", 5);
  // Rotation, like the sheet size, belongs to the selected product and is kept in foi_ per
  // product.
  Rotire = new QCheckBox("Geamurile se pot &roti (nu pentru sticla cu model)", foaie);
  Rotire->setObjectName("Rotire");
  f1->addRow(Rotire);
  stanga->addWidget(foaie);

  auto* toate = new QGroupBox("Pentru toate produsele", panou);
  auto* f2 = new QFormLayout(toate);
  Margine = camp(f2, "Margine", "&Margine taiata (mm):", 3);
  Deseu = camp(f2, "Deseu", "&Deseu minim (mm):", 3);
  Timp = camp(f2, "Timp", "&Timp de calcul pe produs (s):", 6);
  stanga->addWidget(toate);

  BtnCalcul = ConvexButton(panou, "BtnCalcul", "CALCULEAZA", "Aseaza geamurile pe foi.");
  BtnOprire = ConvexButton(panou, "BtnOprire", "OPRESTE", "Opreste calculul si pastreaza cel mai bun plan gasit.");
  BtnListare = ConvexButton(panou, "BtnListare", "LISTEAZA", "Listeaza planul, o pagina pe foaie.");
  BtnPdf = ConvexButton(panou, "BtnPdf", "SALVEAZA PDF", "Salveaza planul ca fisier PDF.");
  for (QPushButton* b : {BtnCalcul, BtnOprire, BtnListare, BtnPdf}) {
    // With auto-default off, Enter in a number box does not press one of these buttons.
    b->setAutoDefault(false);
    stanga->addWidget(b);
  }
  connect(BtnCalcul, &QPushButton::clicked, this, &TPlanDebitare::BtnCalculClick);
  connect(BtnOprire, &QPushButton::clicked, this, &TPlanDebitare::BtnOprireClick);
  connect(BtnListare, &QPushButton::clicked, this, &TPlanDebitare::BtnListareClick);
  connect(BtnPdf, &QPushButton::clicked, this, &TPlanDebitare::BtnPdfClick);
  return panou;
}

QWidget* TPlanDebitare::PanouRezultat() {
  auto* panou = new QWidget(this);
  auto* dreapta = new QVBoxLayout(panou);
  dreapta->setContentsMargins(0, 0, 0, 0);
  Rezumat = new QLabel(panou);
  Rezumat->setObjectName("Rezumat");
  Rezumat->setWordWrap(true);
  QFont f = Rezumat->font();
  f.setBold(true);
  Rezumat->setFont(f);
  dreapta->addWidget(Rezumat);
  Desen = new VedereFoaie(panou);
  Desen->setObjectName("Desen");
  Desen->setAccessibleName("Desenul foii");
  dreapta->addWidget(Desen, 1);

  auto* rand = new QHBoxLayout;
  BtnInapoi = ConvexButton(panou, "BtnInapoi", "<", "Foaia dinainte.");
  BtnInainte = ConvexButton(panou, "BtnInainte", ">", "Foaia urmatoare.");
  FoaiaNr = new QLabel(panou);
  FoaiaNr->setObjectName("FoaiaNr");
  FoaiaNr->setAlignment(Qt::AlignCenter);
  FoaiaNr->setMinimumWidth(160);
  BtnInapoi->setAccessibleName("Foaia dinainte");
  BtnInainte->setAccessibleName("Foaia urmatoare");
  for (QPushButton* b : {BtnInapoi, BtnInainte}) {
    b->setAutoDefault(false);
    b->setFixedWidth(48);
  }
  rand->addStretch();
  rand->addWidget(BtnInapoi);
  rand->addWidget(FoaiaNr);
  rand->addWidget(BtnInainte);
  rand->addStretch();
  dreapta->addLayout(rand);
  // ArataFoaia clamps the number, so stepping past the first or last sheet stays put.
  connect(BtnInapoi, &QPushButton::clicked, this, [this] { ArataFoaia(foaie_ - 1); });
  connect(BtnInainte, &QPushButton::clicked, this, [this] { ArataFoaia(foaie_ + 1); });

  Progres = new QProgressBar(panou);
  Progres->setObjectName("Progres");
  Progres->setAccessibleName("Progresul calculului");
  // Thousandths give the bar 0.1% steps; ActualizeazaBara scales to this range. The empty format
  // hides the text until a run starts.
  Progres->setRange(0, 1000);
  Progres->setValue(0);
  Progres->setTextVisible(true);
  Progres->setFormat("");
  dreapta->addWidget(Progres);
  return panou;
}

bool TPlanDebitare::eventFilter(QObject* watched, QEvent* event) {
  auto* box = qobject_cast<QLineEdit*>(watched);
  // When NumberBoxKey takes the key, it is consumed and the box never sees it.
  if (box && event->type() == QEvent::KeyPress && NumberBoxKey(box, static_cast<QKeyEvent*>(event)))
    return true;
  return QDialog::eventFilter(watched, event);
}

void TPlanDebitare::ArataPlan() {
  // Everything is loaded before the window shows; exec then blocks until the dialog closes.
  Incarca();
  if (QScreen* ecran = screen()) setGeometry(ecran->availableGeometry());
  setWindowState(windowState() | Qt::WindowMaximized);
  exec();
}

void TPlanDebitare::Incarca() {
  // Waiting first means no result of an earlier run arrives while planuri_ is cleared and rebuilt.
  calcul_->Asteapta();
  // The plans point into the groups' lines and the picture into the plans.
  Desen->Goleste();
  planuri_.clear();
  // -1 makes PastreazaFoaia do nothing, so no fields are written into the new foi_. It also keeps
  // GrupaAleasa(0) in UmpleGrupele from being skipped as the same row.
  aleasa_ = -1;
  grupe_ = CitesteGrupele();
  foi_.clear();
  for (const GrupaPlan& g : grupe_) foi_.push_back(CitesteFoaia(g.codmag));
  // erori_ gets one empty message per group, the same size as grupe_ and foi_.
  erori_.assign(grupe_.size(), QString());
  const TextePlan t = CitesteTextePlan();
  Margine->setText(t.margine);
  Deseu->setText(t.deseu);
  Timp->setText(t.timp);
  UmpleGrupele();
  Progres->setValue(0);
  Progres->setFormat("");
  StareCalcul(false);
  // ArataRezumat leaves the summary alone when there are no groups, so this text stays.
  if (grupe_.empty()) Rezumat->setText("Nu sunt geamuri de debitat: nici o comanda nepredata nu are marfa in MP.");
}

void TPlanDebitare::UmpleGrupele() {
  // With signals blocked, filling rows cannot fire currentCellChanged and switch groups halfway.
  Grupele->blockSignals(true);
  Grupele->setRowCount(static_cast<int>(grupe_.size()));
  for (int i = 0; i < static_cast<int>(grupe_.size()); ++i) {
    Grupele->setItem(i, kProdus, Celula(grupe_[static_cast<size_t>(i)].denumire));
    Grupele->setItem(i, kGeamuri, Celula(QString::number(grupe_[static_cast<size_t>(i)].Geamuri()), Qt::AlignCenter));
    ActualizeazaRand(i);
  }
  Grupele->blockSignals(false);
  if (!grupe_.empty()) {
    // Once signals are unblocked, this usually calls GrupaAleasa(0) through the signal. The direct
    // call covers a current cell that was already row 0; otherwise it returns at once because
    // aleasa_ is 0.
    Grupele->setCurrentCell(0, kProdus);
    GrupaAleasa(0);
  } else {
    GrupaAleasa(-1);
  }
}

void TPlanDebitare::ActualizeazaRand(int grupa) {
  const auto i = static_cast<size_t>(grupa);
  if (i >= grupe_.size()) return;
  const TexteFoaie& f = foi_[i];
  // Size and rotation show the text as typed, checked only when a run starts.
  Grupele->setItem(grupa, kFoaie, Celula(f.lung + " x " + f.lat, Qt::AlignCenter));
  Grupele->setItem(grupa, kRotire, Celula(f.rotire ? "DA" : "NU", Qt::AlignCenter));
  QString foi, deseu;
  // FOI and DESEU are filled for a solved plan, or marked "-" / "eroare" for a failed one. They
  // stay blank for products not yet computed or still in the run.
  if (i < planuri_.size() && planuri_[i].Rezolvat()) {
    const RezumatPlan r = Rezuma(planuri_[i].plan.problem, planuri_[i].solutie.layout);
    foi = QString::number(r.foi);
    deseu = r.Procent();
  } else if (i < erori_.size() && !erori_[i].isEmpty()) {
    foi = "-";
    deseu = "eroare";
  }
  Grupele->setItem(grupa, kFoi, Celula(foi, Qt::AlignCenter));
  Grupele->setItem(grupa, kDeseu, Celula(deseu, Qt::AlignRight | Qt::AlignVCenter));
}

void TPlanDebitare::PastreazaFoaia() {
  const auto i = static_cast<size_t>(aleasa_);
  if (aleasa_ < 0 || i >= foi_.size()) return;
  // Values are kept as typed, not yet checked, so a half-typed entry survives switching products.
  foi_[i] = {.lung = LungFoaie->text().trimmed(), .lat = LatFoaie->text().trimmed(), .rotire = Rotire->isChecked()};
  ActualizeazaRand(aleasa_);
}

void TPlanDebitare::GrupaAleasa(int rand) {
  // A repeat of the current row returns here, before the fields could be saved over themselves or
  // reloaded.
  if (rand == aleasa_) return;
  PastreazaFoaia();
  aleasa_ = rand;
  const bool are = rand >= 0 && static_cast<size_t>(rand) < grupe_.size();
  // An invalid row (-1) clears the fields.
  const TexteFoaie f = are ? foi_[static_cast<size_t>(rand)] : TexteFoaie{};
  LungFoaie->setText(f.lung);
  LatFoaie->setText(f.lat);
  Rotire->setChecked(f.rotire);
  // A newly chosen product always opens on its first sheet.
  ArataFoaia(0);
}

std::optional<ParametriPlan> TPlanDebitare::CitesteParametrii(qint64& milisecunde) {
  ParametriPlan p;
  // Trim and minimum waste accept 0 to 999 mm; the first bad one stops the check with its balloon.
  const std::optional<int> margine = Intreg(Margine, 0, 999, "Marginea taiata");
  if (!margine) return std::nullopt;
  const std::optional<int> deseu = Intreg(Deseu, 0, 999, "Deseul minim");
  if (!deseu) return std::nullopt;
  p.margineMm = *margine;
  p.deseuMm = *deseu;
  milisecunde = 0;
  try {
    // Quantity units are thousandths, so the seconds typed become milliseconds: "2.5" gives 2500.
    milisecunde = Formats::Quantity::Parse(Timp->text().trimmed()).Units();
  } catch (const Formats::ConversionError&) {
    // A value that cannot be read is marked -1, so it fails the range test below with the same
    // message.
    milisecunde = -1;
  }
  // The time must be over 0 and at most 3,600,000 ms, one hour per product.
  if (milisecunde <= 0 || milisecunde > 3'600'000) {
    Form1()->HEroare("Timpul de calcul pe produs trebuie sa fie mai mare ca 0 si cel mult 3600 de secunde.", Timp);
    return std::nullopt;
  }
  return p;
}

std::optional<FoaiePlan> TPlanDebitare::FoaiaGrupei(int grupa, const ParametriPlan& p) {
  // The group's fields are where the balloon can point.
  Grupele->setCurrentCell(grupa, kProdus);
  FoaiePlan foaie;
  // Sheet sides accept 1 to 99999 mm.
  const std::optional<int> lung = Intreg(LungFoaie, 1, 99999, "Lungimea foii");
  if (!lung) return std::nullopt;
  const std::optional<int> lat = Intreg(LatFoaie, 1, 99999, "Latimea foii");
  if (!lat) return std::nullopt;
  foaie.lungMm = *lung;
  foaie.latMm = *lat;
  foaie.rotire = Rotire->isChecked();
  for (auto [latura, camp] : {std::pair{foaie.lungMm, LungFoaie}, std::pair{foaie.latMm, LatFoaie}}) {
    // Each side must be larger than both trims together: with a 15 mm trim, a 30 mm side is
    // refused and a 31 mm side passes.
    if (latura <= 2 * p.margineMm) {
      Form1()->HEroare(QString("Foaia de %1 x %2 mm nu este mai mare decat marginile taiate de %3 mm la fiecare "
                               "margine.")
                           .arg(foaie.lungMm)
                           .arg(foaie.latMm)
                           .arg(p.margineMm),
                       camp);
      return std::nullopt;
    }
  }
  return foaie;
}

bool TPlanDebitare::LiniileSuntBune(const std::vector<FoaiePlan>& foi, const ParametriPlan& p) {
  QStringList erori;
  // foi must hold one sheet per group, in the same order as grupe_.
  for (size_t i = 0; i < grupe_.size(); ++i) erori << LiniiRefuzate(grupe_[i], foi[i], p);
  if (erori.isEmpty()) return true;
  constexpr int kAratate = 8;
  QStringList text = erori.mid(0, kAratate);
  // At most 8 refused lines are shown; with 11, the last line reads "... si inca 3 linii.".
  if (erori.size() > kAratate) text << QString("... si inca %1 linii.").arg(erori.size() - kAratate);
  Informeaza("Planul nu se poate face:\n" + text.join('\n'), "Error");
  return false;
}

void TPlanDebitare::BtnCalculClick() {
  // A second click during a run is ignored.
  if (calcul_->Lucreaza()) return;
  // The fields are saved before the loop below moves the selection, so edits to the selected
  // product are not lost.
  PastreazaFoaia();
  if (grupe_.empty()) {
    Informeaza("Nu sunt geamuri de debitat: nici o comanda nepredata nu are marfa in MP.", "Information");
    return;
  }
  qint64 milisecunde = 0;
  const std::optional<ParametriPlan> p = CitesteParametrii(milisecunde);
  if (!p) return;
  // The selection is remembered before FoaiaGrupei moves through every group; with nothing
  // selected, row 0 is used.
  const int inapoi = std::max(aleasa_, 0);
  std::vector<FoaiePlan> foi;
  for (int i = 0; i < static_cast<int>(grupe_.size()); ++i) {
    const std::optional<FoaiePlan> f = FoaiaGrupei(i, *p);
    // At the first bad sheet the run stops, and the selection stays on that product so its balloon
    // is in view.
    if (!f) return;
    foi.push_back(*f);
  }
  Grupele->setCurrentCell(inapoi, kProdus);
  // Settings are remembered only after every check has passed.
  if (!LiniileSuntBune(foi, *p)) return;
  Memoreaza();

  planuri_.clear();
  erori_.assign(grupe_.size(), QString());
  std::vector<cut::Problem> probleme;
  for (size_t i = 0; i < grupe_.size(); ++i) {
    // planuri_ is filled for every group before the start, so each signal's index finds its plan.
    // The solver gets its own copies of the problems.
    planuri_.push_back({.produs = grupe_[i].denumire, .plan = ConstruiestePlan(grupe_[i], foi[i], *p), .solutie = {}});
    probleme.push_back(planuri_.back().plan.problem);
  }
  for (int i = 0; i < static_cast<int>(grupe_.size()); ++i) ActualizeazaRand(i);
  // For example, 2500 ms becomes 2.5 s, the time for each product.
  secunde_ = static_cast<double>(milisecunde) / 1000.0;
  // The bar starts at the first product; the clock counts the time spent on the product at work
  // and restarts with each product.
  laLucru_ = 0;
  celMaiBun_.clear();
  ceas_.start();
  StareCalcul(true);
  ArataFoaia(0);
  ActualizeazaBara();
  calcul_->Porneste(std::move(probleme), secunde_);
}

// The entries go to Lumicraft.ini once they are good; a file that cannot be
// written costs the user only the remembering, and says so.
void TPlanDebitare::Memoreaza() {
  try {
    ScrieTextePlan({.margine = Margine->text().trimmed(), .deseu = Deseu->text().trimmed(), .timp = Timp->text().trimmed()});
    // Each product's sheet is written under its stock code, even if it was not changed.
    for (size_t i = 0; i < grupe_.size(); ++i) ScrieFoaia(grupe_[i].codmag, foi_[i]);
  } catch (const IniFile::WriteError& e) {
    Informeaza(QString("Setarile planului nu au putut fi memorate:\n%1").arg(e.what()), "Warning");
  }
}

// This returns at once; the controls come back only in LaTerminat.
void TPlanDebitare::BtnOprireClick() { calcul_->Opreste(); }

bool TPlanDebitare::Calculeaza() const { return calcul_->Lucreaza(); }

void TPlanDebitare::StareCalcul(bool lucreaza) {
  // Inputs are locked during a run, so what is on screen matches the problems being solved.
  for (QWidget* w : std::initializer_list<QWidget*>{LungFoaie, LatFoaie, Rotire, Margine, Deseu, Timp, BtnCalcul})
    w->setEnabled(!lucreaza);
  BtnOprire->setEnabled(lucreaza);
  const bool arePlan = std::any_of(planuri_.begin(), planuri_.end(), [](const PlanGrupa& p) { return p.Rezolvat(); });
  // Printing needs at least one solved plan, and none while solutions are still arriving.
  BtnListare->setEnabled(!lucreaza && arePlan);
  BtnPdf->setEnabled(!lucreaza && arePlan);
  // The timer runs only while the solver works.
  if (lucreaza)
    bara_->start();
  else
    bara_->stop();
}

void TPlanDebitare::LaProgres(int grupa, const cut::Progress& progres) {
  const auto i = static_cast<size_t>(grupa);
  // A report for an index with no plan is ignored.
  if (i >= planuri_.size()) return;
  const RezumatPlan r = Rezuma(planuri_[i].plan.problem, progres);
  // Only the best result so far is kept; the bar shows it next to the time.
  celMaiBun_ = QString("cel mai bun plan: %1, deseu %2").arg(Foi(r.foi), r.Procent());
  ActualizeazaBara();
}

void TPlanDebitare::LaGata(int grupa, const cut::Solution& solutie) {
  const auto i = static_cast<size_t>(grupa);
  if (i >= planuri_.size()) return;
  planuri_[i].solutie = solutie;
  // The product is done, so the bar moves on to the next one; its time counts from this restart.
  laLucru_ = grupa + 1;
  celMaiBun_.clear();
  ceas_.restart();
  ActualizeazaRand(grupa);
  // The drawing is redrawn only when the product that finished is the one shown.
  if (grupa == aleasa_) ArataFoaia(0);
  ActualizeazaBara();
}

void TPlanDebitare::LaEsuat(int grupa, const QString& mesaj) {
  const auto i = static_cast<size_t>(grupa);
  if (i >= erori_.size()) return;
  // The message makes the row show "eroare" and replaces the selected product's summary;
  // LaTerminat lists every error together.
  erori_[i] = mesaj;
  laLucru_ = grupa + 1;
  celMaiBun_.clear();
  ceas_.restart();
  ActualizeazaRand(grupa);
  if (grupa == aleasa_) ArataFoaia(0);
}

void TPlanDebitare::LaTerminat() {
  StareCalcul(false);
  // The bar is filled even when the run was stopped early.
  Progres->setValue(Progres->maximum());
  Progres->setFormat("Calcul terminat");
  // The sheet shown is kept, clamped to the new sheet count.
  ArataFoaia(foaie_);
  QStringList erori;
  for (size_t i = 0; i < erori_.size(); ++i)
    if (!erori_[i].isEmpty()) erori << grupe_[i].denumire + ": " + erori_[i];
  if (!erori.isEmpty()) Informeaza("Planul nu s-a putut face pentru:\n" + erori.join('\n'), "Error");
}

void TPlanDebitare::ActualizeazaBara() {
  const int n = static_cast<int>(planuri_.size());
  // When no product is still at work, the bar is left alone. This also keeps planuri_[laLucru_] in
  // range and keeps the last LaGata from overwriting the final text.
  if (n == 0 || laLucru_ >= n) return;
  // Elapsed time is capped at the time for one product, so a product that runs late does not push
  // into the next one's share.
  const double secunde = std::min(secunde_, static_cast<double>(ceas_.elapsed()) / 1000.0);
  const double total = secunde_ * n;
  // For 3 products of 10 s each, one done and 4 s into the second: 1000 * (10 + 4) / 30 = 466.
  Progres->setValue(static_cast<int>(1000.0 * (secunde_ * laLucru_ + secunde) / total));
  QString text = QString("Produsul %1 din %2 (%3): %4 s din %5 s")
                     .arg(laLucru_ + 1)
                     .arg(n)
                     .arg(planuri_[static_cast<size_t>(laLucru_)].produs)
                     .arg(secunde, 0, 'f', 1)
                     .arg(secunde_, 0, 'f', 1);
  if (!celMaiBun_.isEmpty()) text += ", " + celMaiBun_;
  Progres->setFormat(text);
}

void TPlanDebitare::ArataFoaia(int foaie) {
  const auto i = static_cast<size_t>(aleasa_);
  const PlanGrupa* plan = aleasa_ >= 0 && i < planuri_.size() && planuri_[i].Rezolvat() ? &planuri_[i] : nullptr;
  const int foi = plan ? NumarFoi(plan->solutie.layout) : 0;
  // The sheet is clamped into range: with 3 sheets, 5 becomes 2. Without a solved plan it is 0.
  foaie_ = std::clamp(foaie, 0, std::max(foi - 1, 0));
  Desen->Arata(plan, foaie_);
  FoaiaNr->setText(plan ? QString("Foaia %1 din %2").arg(foaie_ + 1).arg(foi) : QString());
  // Each arrow is enabled only while there is a sheet on its side.
  BtnInapoi->setEnabled(plan && foaie_ > 0);
  BtnInainte->setEnabled(plan && foaie_ + 1 < foi);
  ArataRezumat();
}

void TPlanDebitare::ArataRezumat() {
  if (grupe_.empty()) return;
  const auto i = static_cast<size_t>(aleasa_);
  QString text;
  // The selected product shows its solved summary, its error message, or, before any result, how
  // many panes wait to be placed.
  if (aleasa_ >= 0 && i < planuri_.size() && planuri_[i].Rezolvat()) {
    const RezumatPlan r = Rezuma(planuri_[i].plan.problem, planuri_[i].solutie.layout);
    text = QString("%1: %2, sticla folosita %3 mp, geamuri %4 mp, deseu %5")
               .arg(planuri_[i].produs, Foi(r.foi), MetriPatrati(r.sticla), MetriPatrati(r.geamuri), r.Procent());
  } else if (aleasa_ >= 0 && i < erori_.size() && !erori_[i].isEmpty()) {
    text = grupe_[i].denumire + ": " + erori_[i];
  } else if (aleasa_ >= 0 && i < grupe_.size()) {
    text = QString("%1: %2 geamuri de asezat").arg(grupe_[i].denumire).arg(grupe_[i].Geamuri());
  }
  RezumatPlan total;
  int rezolvate = 0;
  for (const PlanGrupa& p : planuri_) {
    if (!p.Rezolvat()) continue;
    const RezumatPlan r = Rezuma(p.plan.problem, p.solutie.layout);
    total.foi += r.foi;
    total.sticla += r.sticla;
    total.geamuri += r.geamuri;
    total.deseu += r.deseu;
    ++rezolvate;
  }
  // Totals appear only when at least two products are solved; the waste percentage comes from the
  // summed figures.
  if (rezolvate > 1)
    text += QString("\nToate produsele: %1, sticla folosita %2 mp, deseu %3")
                .arg(Foi(total.foi), MetriPatrati(total.sticla), total.Procent());
  Rezumat->setText(text);
}

void TPlanDebitare::BtnListareClick() {
  // Printing during a run is ignored, since solutions are still being written into planuri_.
  if (calcul_->Lucreaza()) return;
  const lumi::print::LaidOutReport pagini = PaginiPlan(planuri_);
  lumi::print::PrintWithDialog(pagini, this);
}

void TPlanDebitare::BtnPdfClick() {
  if (calcul_->Lucreaza()) return;
  const lumi::print::LaidOutReport pagini = PaginiPlan(planuri_);
  lumi::print::SavePdfAs(pagini, this);
}

void TPlanDebitare::done(int result) {
  // Every way of closing passes through done. The wait keeps results from arriving after the
  // window has closed, and StareCalcul stops the bar's timer.
  calcul_->Asteapta();
  StareCalcul(false);
  QDialog::done(result);
}
