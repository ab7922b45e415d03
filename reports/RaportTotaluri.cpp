// The reports window's totals: the rest still to collect, computed once per
// opening, and the period's totals with the grids' filters, recounted at
// every change of period. Amounts are summed in fixed point.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QDateEdit>
#include <QLabel>

#include "reports/PasiSeparati.h"
#include "reports/Rapoarte.h"
#include "shell/Formats.h"
#include "shell/Forms.h"
#include "shell/Globals.h"
#include "shell/Unit1.h"

namespace {

std::string Std(const QString& s) { return s.toStdString(); }

Formats::Amount Suma(const lumi::TField& f) { return Formats::Amount::FromDouble(f.AsFloat()); }

// A long recount lets the window messages waiting run between its
// statements, so that the screen keeps painting; a date changed meanwhile
// comes back through the recount guard. A recount of a few milliseconds does
// not: painting the grids between its statements would cost more than they do.
class Picteaza {
 public:
  Picteaza() { ceas_.start(); }
  void DupaInstructiune() {
    if (ceas_.elapsed() < 50) return;
    QCoreApplication::processEvents();
    ceas_.restart();
  }

 private:
  QElapsedTimer ceas_;
};

}  // namespace

void TForm9::TotalFix() {
  Label13->setText("0.00");
  Form1()->QueryRst(Sx);
  Sx.SQL().Add("SELECT SUM(REST) AS TOTAL");
  Sx.SQL().Add(Std("FROM \"" + CaleData + "\\CapCom.dbf\""));
  Sx.SQL().Add("WHERE REST<>0");
  Sx.Open();
  Label13->setText(Suma(Sx.FieldByName("TOTAL")).ToString00());
  Sx.SQL().Clear();
}

void TForm9::Data1Change() {
  if (Recalculare > 0) {
    ++Recalculare;
    return;
  }
  // The guard is let go in every case: a failed recount must not leave
  // every later change of period doing nothing.
  struct Elibereaza {
    int& garda;
    ~Elibereaza() { garda = 0; }
  } elibereaza{Recalculare};
  std::exception_ptr eroare;
  do {
    Recalculare = 1;
    try {
      Recalculeaza();
    } catch (...) {
      if (!eroare) eroare = std::current_exception();
    }
  } while (Recalculare > 1);
  if (eroare) std::rethrow_exception(eroare);
}

void TForm9::Recalculeaza() {
  const QString d1 = Formats::SqlDate(Data1->date());
  const QString d2 = Formats::SqlDate(Data2->date());
  // Each group on its own: one that fails shows "0.00" and the others are
  // still those of the period shown.
  PasiSeparati pas;
  pas([&] {
    T1.SetFilter(Std("(DATAIN>='" + d1 + "') AND (DATAIN<='" + d2 + "')"));
    T1.SetFiltered(true);
  });
  pas([&] {
    T2.SetFilter(Std("(DATA>='" + d1 + "') AND (DATA<='" + d2 + "')"));
    T2.SetFiltered(true);
  });
  pas([&] {
    T3.SetFilter(Std("(DATA>='" + d1 + "') AND (DATA<='" + d2 + "')"));
    T3.SetFiltered(true);
  });
  Picteaza picteaza;
  pas([&] { TotalIntrari(d1, d2); });
  picteaza.DupaInstructiune();
  pas([&] { TotalComenzi(d1, d2); });
  picteaza.DupaInstructiune();
  pas([&] { TotalIncasari(d1, d2); });
  picteaza.DupaInstructiune();
  pas.Arunca();
}

void TForm9::TotalIntrari(const QString& d1, const QString& d2) {
  for (QLabel* l : {Label7, Label28, Label29}) l->setText("0.00");
  Form1()->QueryRst(Sx);
  Sx.SQL().Add("SELECT TIP,SUM(CANTIN*PRET) AS TOTAL");
  Sx.SQL().Add(Std("FROM \"" + CaleData + "\\Magazie.dbf\""));
  Sx.SQL().Add(Std("WHERE (DATAIN>=\"" + d1 + "\") AND (DATAIN<=\"" + d2 + "\") AND (TIP<2)"));
  Sx.SQL().Add("GROUP BY TIP");
  Sx.Open();
  Formats::Amount suma;
  const lumi::TField& tip = Sx.FieldByName("TIP");
  const lumi::TField& total = Sx.FieldByName("TOTAL");
  for (Sx.First(); !Sx.Eof(); Sx.Next()) {
    const Formats::Amount valoare = Suma(total);
    suma += valoare;
    (tip.AsInteger() != 0 ? Label28 : Label29)->setText(valoare.ToString00());
  }
  Label7->setText(suma.ToString00());
  Sx.SQL().Clear();
}

void TForm9::TotalComenzi(const QString& d1, const QString& d2) {
  for (QLabel* l : {Label9, Label16, Label18, Label20}) l->setText("0.00");
  Form1()->QueryRst(Sx);
  Sx.SQL().Add("SELECT M.TIP,SUM(Z.TOTAL) AS TOT1");
  Sx.SQL().Add(Std("FROM \"" + CaleData + "\\Comenzi.dbf\" Z,"));
  Sx.SQL().Add(Std("\"" + CaleData + "\\CapCom.dbf\" C,"));
  Sx.SQL().Add(Std("\"" + CaleData + "\\Magazie.dbf\" M"));
  Sx.SQL().Add(Std("WHERE (Z.CODCAP=C.CODCAP) AND (Z.CODMAG=M.CODMAG) AND (C.DATA>=\"" + d1 +
                   "\") AND (C.DATA<=\"" + d2 + "\")"));
  Sx.SQL().Add("GROUP BY M.TIP");
  Sx.Open();
  QLabel* const peTip[] = {Label16, Label18, Label20};
  Formats::Amount suma;
  const lumi::TField& tip = Sx.FieldByName("TIP");
  const lumi::TField& total = Sx.FieldByName("TOT1");
  for (Sx.First(); !Sx.Eof(); Sx.Next()) {
    const Formats::Amount valoare = Suma(total);
    suma += valoare;
    // A kind outside 0..2 (or none) only counts in the sum.
    const std::int64_t t = tip.IsNull() ? -1 : tip.AsInteger();
    if (t >= 0 && t <= 2) peTip[t]->setText(valoare.ToString00());
  }
  Label9->setText(suma.ToString00());
  Sx.SQL().Clear();
}

void TForm9::TotalIncasari(const QString& d1, const QString& d2) {
  Label11->setText("0.00");
  Form1()->QueryRst(Sx);
  Sx.SQL().Add("SELECT SUM(SUMA) AS TTT");
  Sx.SQL().Add(Std("FROM \"" + CaleData + "\\Plati.dbf\""));
  Sx.SQL().Add(Std("WHERE (DATA>=\"" + d1 + "\") AND (DATA<=\"" + d2 + "\")"));
  Sx.Open();
  Label11->setText(Suma(Sx.FieldByName("TTT")).ToString00());
  Sx.SQL().Clear();
}
