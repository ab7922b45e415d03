/*
 * Keeps a solved plan and a sheet number, and paints that sheet inset by 8 px. Without a plan it
 * paints only the background.
 */
#include "cutplan/VedereFoaie.h"

#include <QPainter>

#include "cutplan/DesenFoaie.h"

VedereFoaie::VedereFoaie(QWidget* parent) : QWidget(parent) {
  setMinimumSize(320, 220);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void VedereFoaie::Arata(const PlanGrupa* plan, int foaie) {
  // An unsolved plan is dropped here, so paintEvent never draws a layout that has no nodes.
  plan_ = plan && plan->Rezolvat() ? plan : nullptr;
  foaie_ = foaie;
  update();
}

void VedereFoaie::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().window());
  if (!plan_) return;
  DeseneazaFoaia(p, QRectF(rect()).adjusted(8, 8, -8, -8), plan_->plan, plan_->solutie.layout, foaie_);
}
