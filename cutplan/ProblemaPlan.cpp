#include "cutplan/ProblemaPlan.h"

#include <map>
#include <tuple>

#include "shell/Formats.h"

namespace cut = lumi::cutting;

namespace {

QString Linia(const GrupaPlan& grupa, const LiniePlan& l) {
  return QString("Comanda %1, linia %2 (%3)").arg(l.codcap).arg(l.codcom).arg(grupa.denumire);
}

// A pane side fits along a usable length when it takes it whole or leaves a
// piece the table can break off.
bool Incape(int latura, int lungime, int deseu) {
  return latura == lungime || static_cast<std::int64_t>(latura) + deseu <= lungime;
}

bool IncapePeFoaie(const LiniePlan& l, const FoaiePlan& foaie, const ParametriPlan& p) {
  const int lung = foaie.lungMm - 2 * p.margineMm;
  const int lat = foaie.latMm - 2 * p.margineMm;
  const auto drept = [&](int a, int b) { return Incape(a, lung, p.deseuMm) && Incape(b, lat, p.deseuMm); };
  return drept(l.lungMm, l.latMm) || (foaie.rotire && drept(l.latMm, l.lungMm));
}

}  // namespace

QStringList LiniiRefuzate(const GrupaPlan& grupa, const FoaiePlan& foaie, const ParametriPlan& p) {
  QStringList erori;
  for (const LiniePlan& l : grupa.linii) {
    if (l.lungMm <= 0 || l.latMm <= 0) {
      erori << Linia(grupa, l) +
                   QString(": lungimea si latimea trebuie sa fie mai mari ca 0 (acum %1 x %2 mm).")
                       .arg(l.lungMm)
                       .arg(l.latMm);
    } else if (l.buc <= 0) {
      erori << Linia(grupa, l) + QString(": numarul de bucati trebuie sa fie mai mare ca 0 (acum %1).").arg(l.buc);
    } else if (!IncapePeFoaie(l, foaie, p)) {
      erori << Linia(grupa, l) +
                   QString(": geamul de %1 x %2 mm nu incape pe foaia de %3 x %4 mm cu marginea de %5 mm%6.")
                       .arg(l.lungMm)
                       .arg(l.latMm)
                       .arg(foaie.lungMm)
                       .arg(foaie.latMm)
                       .arg(p.margineMm)
                       .arg(foaie.rotire ? QString(" si deseul minim de %1 mm").arg(p.deseuMm)
                                         : QString(" fara sa fie rotit"));
    }
  }
  if (erori.isEmpty() && grupa.Geamuri() > kGeamuriMaxime) {
    erori << QString("%1: %2 de geamuri sunt prea multe pentru un plan; se pot aseza cel mult %3 "
                     "de geamuri pe produs.")
                 .arg(grupa.denumire)
                 .arg(grupa.Geamuri())
                 .arg(kGeamuriMaxime);
  }
  return erori;
}

ProblemaPlan ConstruiestePlan(const GrupaPlan& grupa, const FoaiePlan& foaie, const ParametriPlan& p) {
  ProblemaPlan plan;
  cut::Limits& L = plan.problem.limits;
  L.sheetWidth = foaie.lungMm;
  L.sheetHeight = foaie.latMm;
  L.trim = p.margineMm;
  L.minWaste = p.deseuMm;
  // The workshop's table scores any strip: no least or greatest distance
  // between cuts, only the least piece of waste.
  L.min1Cut = 0;
  L.min2Cut = 0;
  L.max1Cut = std::max(1, L.UsableWidth());
  L.saw = 0;

  // Panes of one size are interchangeable, so they form one stack: the order
  // the stack imposes costs nothing and the search sees far fewer choices.
  std::map<std::tuple<int, int>, int> stive;
  std::map<int, int> urmatorul;
  for (const LiniePlan& l : grupa.linii) {
    const auto stiva = stive.emplace(std::make_tuple(l.lungMm, l.latMm), static_cast<int>(stive.size())).first->second;
    for (qint64 k = 1; k <= l.buc; ++k) {
      cut::Item item;
      item.id = static_cast<int>(plan.problem.items.size());
      item.width = l.lungMm;
      item.height = l.latMm;
      item.mayTurn = foaie.rotire;
      item.stack = stiva;
      item.sequence = ++urmatorul[stiva];
      plan.problem.items.push_back(item);
      plan.geamuri.push_back({.linie = &l, .bucata = static_cast<int>(k)});
    }
  }
  // Each pane fits a sheet alone, so this many sheets always suffice.
  L.maxSheets = std::max<int>(1, static_cast<int>(plan.problem.items.size()));
  return plan;
}

QString RezumatPlan::Procent() const {
  if (sticla <= 0) return "0.00 %";
  const std::int64_t sutimi = (deseu * 10000 + sticla / 2) / sticla;  // hundredths of a percent
  return Formats::Amount::FromUnits(sutimi * 100).ToString00() + " %";
}

RezumatPlan Rezuma(const cut::Problem& problem, const cut::Layout& layout) {
  RezumatPlan r;
  std::int64_t rest = 0;
  for (const cut::Node& n : layout.nodes) {
    if (n.cut == 0) ++r.foi;
    if (n.type == cut::kLeftover) rest += cut::Area(n.width, n.height);
    if (n.type >= 0) r.geamuri += cut::Area(n.width, n.height);
  }
  r.sticla = cut::Area(problem.limits.sheetWidth, problem.limits.sheetHeight) * r.foi - rest;
  r.deseu = r.sticla - r.geamuri;
  return r;
}

RezumatPlan Rezuma(const cut::Problem& problem, const cut::Progress& progres) {
  const cut::Limits& L = problem.limits;
  RezumatPlan r;
  r.foi = progres.sheets;
  for (const cut::Item& item : problem.items) r.geamuri += cut::Area(item.width, item.height);
  // The solver counts the waste inside the trims; the trims are waste too.
  const std::int64_t margini =
      cut::Area(L.sheetWidth, L.sheetHeight) - cut::Area(L.UsableWidth(), L.UsableHeight());
  r.deseu = progres.bestWaste + margini * r.foi;
  r.sticla = r.geamuri + r.deseu;
  return r;
}

QString Foi(int n) { return n == 1 ? QString("1 foaie") : QString("%1 foi").arg(n); }

QString MetriPatrati(std::int64_t mm2) {
  return Formats::Quantity::FromUnits((mm2 + 500) / 1000).ToString000();
}
