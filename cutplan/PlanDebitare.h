// The cutting plan window: the glass of the open orders in square metres,
// grouped by stock item, laid out on the stock sheets with guillotine cuts.
// The sheet of each stock item, the edge trim, the least waste and the time
// are asked here and remembered; the search runs on a thread of its own while
// the window shows its progress and can stop it; the sheets are drawn, and
// the plan printed or saved as PDF, one page per sheet with a label per pane.
// Nothing is written to the tables.
#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QString>
#include <optional>
#include <vector>

#include "cutplan/LiniiPlan.h"
#include "cutplan/ProblemaPlan.h"
#include "cutplan/SetariPlan.h"

class CalculPlan;
class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTableWidget;
class QTimer;
class VedereFoaie;

class TPlanDebitare : public QDialog {
  Q_OBJECT

 public:
  explicit TPlanDebitare(QWidget* parent = nullptr);
  ~TPlanDebitare() override;

  // Reads the lines and the settings and shows the window modally,
  // maximised; returns when it is closed.
  void ArataPlan();
  // Reads the lines and the settings again (ArataPlan does it first).
  void Incarca();

  void BtnCalculClick();  // checks the entries and starts the search
  void BtnOprireClick();  // stops it with the best layouts so far
  void BtnListareClick();
  void BtnPdfClick();

  bool Calculeaza() const;  // the search is at work
  const std::vector<GrupaPlan>& Grupe() const { return grupe_; }
  const std::vector<PlanGrupa>& Planuri() const { return planuri_; }

  QTableWidget* Grupele;
  QLineEdit* LungFoaie;
  QLineEdit* LatFoaie;
  QCheckBox* Rotire;
  QLineEdit* Margine;
  QLineEdit* Deseu;
  QLineEdit* Timp;
  QPushButton* BtnCalcul;
  QPushButton* BtnOprire;
  QPushButton* BtnListare;
  QPushButton* BtnPdf;
  QPushButton* BtnInapoi;
  QPushButton* BtnInainte;
  QLabel* FoaiaNr;
  QLabel* Rezumat;
  QProgressBar* Progres;
  VedereFoaie* Desen;
  QStatusBar* StatusBar1;

 protected:
  void done(int result) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildLayout();
  QWidget* PanouSetari();
  QWidget* PanouRezultat();
  void UmpleGrupele();
  void GrupaAleasa(int rand);
  void PastreazaFoaia();  // the fields of the chosen group into foi_
  // The entries checked; false after a balloon at the first bad one.
  std::optional<ParametriPlan> CitesteParametrii(qint64& milisecunde);
  std::optional<FoaiePlan> FoaiaGrupei(int grupa, const ParametriPlan& p);
  bool LiniileSuntBune(const std::vector<FoaiePlan>& foi, const ParametriPlan& p);
  void Memoreaza();
  void StareCalcul(bool lucreaza);

  void LaProgres(int grupa, const lumi::cutting::Progress& progres);
  void LaGata(int grupa, const lumi::cutting::Solution& solutie);
  void LaEsuat(int grupa, const QString& mesaj);
  void LaTerminat();
  void ActualizeazaBara();
  void ActualizeazaRand(int grupa);
  void ArataFoaia(int foaie);
  void ArataRezumat();

  std::vector<GrupaPlan> grupe_;
  std::vector<TexteFoaie> foi_;  // as typed, by group
  std::vector<PlanGrupa> planuri_;
  std::vector<QString> erori_;
  int aleasa_ = -1;  // the chosen group
  int foaie_ = 0;    // the sheet shown
  // Progress of the search: the group at work, since when, its best so far.
  int laLucru_ = 0;
  double secunde_ = 0;
  QElapsedTimer ceas_;
  QString celMaiBun_;
  CalculPlan* calcul_;
  QTimer* bara_;
};
