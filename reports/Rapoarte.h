// Reports window: for a period chosen with two date pickers, the goods
// received, the orders taken and the money collected, and, whatever the
// period, the orders not yet delivered, with a column of totals.
//
// Every opening copies what the grids show into four scratch tables beside
// the program (T1.dbf .. T4.dbf), deleted again when the window closes. A
// change of period only filters the grids and recounts the totals, which are
// summed from the shop's tables directly.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include "engine/query.h"

class DbGrid;
class QDateEdit;
class QLabel;
class QStatusBar;
class QTabWidget;

class TForm9 : public QDialog {
  Q_OBJECT

 public:
  explicit TForm9(QWidget* parent = nullptr);
  ~TForm9() override;

  // Builds the scratch tables, opens the grids, computes the totals and shows
  // the window modally, maximised; returns when it closes. When an old
  // scratch table cannot be deleted the user is told so and the window does
  // not open.
  void ArataRaport();

  // Deletes T1.dbf .. T4.dbf, in this order; false after the first that
  // existed and could not be deleted (the later ones are left alone).
  bool StergeTempX();
  // Each creates and fills one scratch table.
  void CreazaTemp1();  // goods received, per kind, date and supplier
  void CreazaTemp2();  // every order with its client
  void CreazaTemp3();  // every receipt with its client
  void CreazaTemp4();  // the orders not delivered
  // "rest de incasat": REST summed over all orders.
  void TotalFix();
  // The change handler of both date pickers: filters the grids by the period
  // and recounts its totals. A change made while a recount runs (the screen
  // keeps painting between statements) is not recounted inside it but once
  // after it, with the dates then shown.
  void Data1Change();
  // A click on a column title orders the grid by that column, keeping its
  // period and its current row; a second click on the same title reverses
  // the order.
  void SMDBGrid1TitleClick(const QString& field);
  void SMDBGrid2TitleClick(const QString& field);
  void SMDBGrid3TitleClick(const QString& field);
  void SMDBGrid4TitleClick(const QString& field);

  // The period; both bounds inclusive. Set once, when the window is made.
  QDateEdit* Data1;
  QDateEdit* Data2;
  // The totals, each shown "0.00".
  QLabel* Label7;   // goods received (kinds 0 and 1)
  QLabel* Label29;  // of which goods
  QLabel* Label28;  // of which auxiliary materials
  QLabel* Label9;   // order lines of the period's orders
  QLabel* Label16;  // of which goods
  QLabel* Label18;  // of which auxiliary materials
  QLabel* Label20;  // of which labour
  QLabel* Label11;  // collected
  QLabel* Label13;  // still to collect, whatever the period

  QTabWidget* PageControl1;
  DbGrid* SMDBGrid1;
  DbGrid* SMDBGrid2;
  DbGrid* SMDBGrid3;
  DbGrid* SMDBGrid4;
  QStatusBar* StatusBar1;

  lumi::TQuery Sx;  // the scratch tables' statements and the total queries
  lumi::TQuery T1;  // goods received, per date and supplier
  lumi::TQuery T2;  // orders
  lumi::TQuery T3;  // receipts
  lumi::TQuery T4;  // orders not delivered

  // The scratch tables' full paths; set at every opening.
  QString CaleT1, CaleT2, CaleT3, CaleT4;

  // The recount guard: 0 while no recount runs, 1 during one, more when the
  // period changed meanwhile.
  int Recalculare = 0;

 protected:
  void done(int result) override;

 private:
  void BuildLayout();
  QWidget* BuildPanel();
  void CreazaTemp(const QString& cale, const char* coloane, const QStringList& insert);
  void ConstruiesteRaportul();
  // Makes scratch table n (1 to 4) and opens its grid on `select`.
  void Construieste(int n, const QStringList& select);
  void DeschideGrila(lumi::TQuery& q);
  void Ordoneaza(lumi::TQuery& q, int linieOrdine, const char* cheie, const QString& field);
  // One recount of the period: the filters and the three groups of totals.
  void Recalculeaza();
  void TotalIntrari(const QString& d1, const QString& d2);
  void TotalComenzi(const QString& d1, const QString& d2);
  void TotalIncasari(const QString& d1, const QString& d2);
  void FormClose();
};
