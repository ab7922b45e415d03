/*
 * Solves a list of cutting problems one after another on a worker thread. Each problem's progress,
 * solution or failure comes back through signals emitted on the object's own thread. Every message
 * carries the number of the run that sent it, and it is dropped once rulare_ has moved on, which
 * both Porneste and Asteapta do. oprire_ is handed to the solver as its stop flag. lucreaza_ stays
 * set from Porneste until the run's closing queued call or Asteapta clears it.
 */
#include "cutplan/CalculPlan.h"

#include <QMetaObject>
#include <chrono>
#include <exception>
#include <new>

namespace cut = lumi::cutting;

CalculPlan::CalculPlan(QObject* parent) : QObject(parent) {}

CalculPlan::~CalculPlan() { Asteapta(); }

template <class F>
void CalculPlan::PeFirulFerestrei(int rulare, F f) {
  // A queued call with this object as its context is dropped if the object
  // is destroyed first.
  QMetaObject::invokeMethod(
      this,
      [this, rulare, f = std::move(f)] {
        if (rulare == rulare_) f();
      },
      Qt::QueuedConnection);
}

void CalculPlan::Porneste(std::vector<cut::Problem> probleme, double secunde) {
  if (lucreaza_) return;
  // Assigning to a still joinable std::thread would call std::terminate, so the thread of a
  // finished run is joined first.
  if (fir_.joinable()) fir_.join();
  oprire_ = false;
  lucreaza_ = true;
  fir_ = std::thread(&CalculPlan::Ruleaza, this, ++rulare_, std::move(probleme), secunde);
}

void CalculPlan::Opreste() { oprire_ = true; }

void CalculPlan::Asteapta() {
  oprire_ = true;
  if (fir_.joinable()) fir_.join();
  lucreaza_ = false;
  // Calls the joined run has already queued now fail the check in PeFirulFerestrei and are
  // dropped.
  ++rulare_;
}

void CalculPlan::Ruleaza(int rulare, std::vector<cut::Problem> probleme, double secunde) {
  using Ceas = std::chrono::steady_clock;
  for (size_t i = 0; i < probleme.size(); ++i) {
    const int problema = static_cast<int>(i);
    Ceas::time_point ultimul{};
    cut::SolveOptions optiuni;
    optiuni.timeLimitSeconds = secunde;
    optiuni.stop = &oprire_;
    // At most a few reports a second reach the window, whatever the solver sends.
    optiuni.progress = [&](const cut::Progress& progres) {
      const auto acum = Ceas::now();
      // Reports closer than 100 ms to the last one passed are skipped, which leaves at most about
      // ten a second.
      if (acum - ultimul < std::chrono::milliseconds(100)) return;
      ultimul = acum;
      PeFirulFerestrei(rulare, [this, problema, progres] { emit Progres(problema, progres); });
    };
    try {
      cut::Solution solutie = cut::Solve(probleme[i], optiuni);
      PeFirulFerestrei(rulare, [this, problema, s = std::move(solutie)] { emit Gata(problema, s); });
    } catch (const std::bad_alloc&) {
      PeFirulFerestrei(rulare, [this, problema] { emit Esuat(problema, "Nu este destula memorie pentru plan."); });
    } catch (const std::exception& e) {
      const QString mesaj = QString::fromStdString(e.what());
      PeFirulFerestrei(rulare, [this, problema, mesaj] { emit Esuat(problema, mesaj); });
    }
  }
  PeFirulFerestrei(rulare, [this] {
    lucreaza_ = false;
    emit Terminat();
  });
}
