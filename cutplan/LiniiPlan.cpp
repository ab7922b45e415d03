/*
 * Reads the glass still to be cut from the database and groups it by stock item. One query joins
 * the order lines with their order heads and stock items. It keeps only heads not handed over,
 * stock of type 0 and lines measured in MP. Rows come sorted by stock code, so each group is built
 * from one run of adjacent rows. Lengths are turned from stored metres into whole millimetres on
 * the way.
 */
#include "cutplan/LiniiPlan.h"

#include <algorithm>

#include "engine/query.h"
#include "shell/Formats.h"
#include "shell/Globals.h"

namespace {

std::string Std(const QString& s) { return s.toStdString(); }
QString Text(const lumi::TField& f) { return QString::fromStdString(f.AsString()).trimmed(); }

// Metres with three decimals are whole millimetres; a length too large for
// any sheet is kept large rather than wrapped.
int Milimetri(const lumi::TField& f) {
  const std::int64_t mm = Formats::Quantity::FromDouble(f.AsFloat()).Units();
  constexpr std::int64_t kLimita = 1'000'000'000;
  // The clamp holds extreme values inside int range: a stored 2,000,000 m is 2e9 mm and becomes
  // 1e9 instead of wrapping.
  return static_cast<int>(std::clamp<std::int64_t>(mm, -kLimita, kLimita));
}

}  // namespace

qint64 GrupaPlan::Geamuri() const {
  qint64 n = 0;
  // A line with a negative count adds nothing to the total.
  for (const LiniePlan& l : linii) n += std::max<qint64>(l.buc, 0);
  return n;
}

std::vector<GrupaPlan> CitesteGrupele() {
  lumi::TQuery q;
  q.SQL().Add("SELECT Z.CODMAG, M.DENUMIRE AS PRODUS, Z.CODCAP, Z.CODCOM, Z.TITLU,");
  q.SQL().Add("Z.LUNG, Z.LAT, Z.BUC, Z.EXECUTAT");
  q.SQL().Add(Std("FROM " + TabelData("Comenzi.dbf") + " Z,"));
  q.SQL().Add(Std(TabelData("CapCom.dbf") + " C,"));
  q.SQL().Add(Std(TabelData("Magazie.dbf") + " M"));
  q.SQL().Add("WHERE (Z.CODCAP=C.CODCAP) AND (Z.CODMAG=M.CODMAG)");
  q.SQL().Add("AND (C.PREDAT=\"NU\") AND (M.TIP=0) AND (Z.UM=\"MP\")");
  // The grouping below relies on this order, because a new group starts only when the stock code
  // differs from the previous row's.
  q.SQL().Add("ORDER BY Z.CODMAG, Z.CODCAP, Z.CODCOM");
  q.Open();

  std::vector<GrupaPlan> grupe;
  const lumi::TField& codmag = q.FieldByName("CODMAG");
  for (q.First(); !q.Eof(); q.Next()) {
    // Done lines are skipped before the group check, so a stock item whose lines are all done
    // never gets a group.
    if (Text(q.FieldByName("EXECUTAT")) == "DA") continue;
    // This also opens the first group, when none exists yet.
    if (grupe.empty() || grupe.back().codmag != codmag.AsInteger())
      grupe.push_back({.codmag = codmag.AsInteger(), .denumire = Text(q.FieldByName("PRODUS")), .linii = {}});
    grupe.back().linii.push_back({.codcap = q.FieldByName("CODCAP").AsInteger(),
                                  .codcom = q.FieldByName("CODCOM").AsInteger(),
                                  .titlu = Text(q.FieldByName("TITLU")),
                                  .lungMm = Milimetri(q.FieldByName("LUNG")),
                                  .latMm = Milimetri(q.FieldByName("LAT")),
                                  .buc = q.FieldByName("BUC").AsInteger()});
  }
  q.Close();
  return grupe;
}
