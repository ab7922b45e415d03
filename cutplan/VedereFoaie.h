// The window's picture of one sheet of a plan, repainted as the plan changes.
#pragma once

#include <QWidget>

struct PlanGrupa;

class VedereFoaie : public QWidget {
  Q_OBJECT

 public:
  explicit VedereFoaie(QWidget* parent = nullptr);

  // Shows sheet `foaie` of `plan` (which must outlive the showing), or nothing.
  void Arata(const PlanGrupa* plan, int foaie);
  void Goleste() { Arata(nullptr, 0); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const PlanGrupa* plan_ = nullptr;
  int foaie_ = 0;
};
