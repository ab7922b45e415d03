// Runs the solver on a thread of its own, one problem after another, so that
// the window keeps painting; what it finds comes back to the window's thread
// as signals. Stopping keeps the best layout of the problem at work and gives
// the problems not yet started their first layout only.
#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <thread>
#include <vector>

#include "cutting/model.h"
#include "cutting/solver.h"

class CalculPlan : public QObject {
  Q_OBJECT

 public:
  explicit CalculPlan(QObject* parent = nullptr);
  ~CalculPlan() override;  // stops and waits for the thread

  // Starts on copies of the problems, `secunde` for each; does nothing while
  // a run is at work.
  void Porneste(std::vector<lumi::cutting::Problem> probleme, double secunde);
  void Opreste();  // returns at once; Terminat follows
  // Stops and waits for the thread to end; what that run had not yet
  // delivered is dropped.
  void Asteapta();
  bool Lucreaza() const { return lucreaza_; }

 signals:
  void Progres(int problema, const lumi::cutting::Progress& progres);
  void Gata(int problema, const lumi::cutting::Solution& solutie);
  void Esuat(int problema, const QString& mesaj);
  void Terminat();

 private:
  void Ruleaza(int rulare, std::vector<lumi::cutting::Problem> probleme, double secunde);
  // Runs `f` on the window's thread, unless this object is gone by then or a
  // newer run has started or the run was waited for:
  // of the same run.
  template <class F>
  void PeFirulFerestrei(int rulare, F f);

  std::thread fir_;
  std::atomic<bool> oprire_{false};
  bool lucreaza_ = false;
  int rulare_ = 0;  // the run whose results are wanted; read on the window's thread only
};
