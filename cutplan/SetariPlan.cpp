/*
 * Reads and writes the cutting plan's remembered settings as text under one section. A stored
 * value is trimmed, and one that comes back empty falls back to the default in TextePlan or
 * TexteFoaie. The keys for one stock item carry its code, so each item keeps its own sheet.
 */
#include "cutplan/SetariPlan.h"

#include "shell/Forms.h"
#include "shell/Unit1.h"

namespace {

const QString kSectiune = "PLAN DEBITARE";

QString Citeste(const QString& cheie, const QString& implicit) {
  const QString v = Form1()->CitesteStr_din_Ini(kSectiune, cheie).trimmed();
  return v.isEmpty() ? implicit : v;
}

void Scrie(const QString& cheie, const QString& valoare) { Form1()->ScrieStr_in_Ini(kSectiune, cheie, valoare); }

// The name and the code are joined with no separator: "LUNG" and 17 give "LUNG17".
QString Cheie(const char* nume, qint64 codmag) { return QString("%1%2").arg(nume).arg(codmag); }

}  // namespace

TextePlan CitesteTextePlan() {
  const TextePlan implicit;
  return {.margine = Citeste("MARGINE", implicit.margine),
          .deseu = Citeste("DESEU", implicit.deseu),
          .timp = Citeste("TIMP", implicit.timp)};
}

void ScrieTextePlan(const TextePlan& t) {
  Scrie("MARGINE", t.margine);
  Scrie("DESEU", t.deseu);
  Scrie("TIMP", t.timp);
}

// Turning is allowed unless the stored text is exactly "NU". A missing key reads as "DA", so
// turning is allowed.
TexteFoaie CitesteFoaia(qint64 codmag) {
  const TexteFoaie implicit;
  return {.lung = Citeste(Cheie("LUNG", codmag), implicit.lung),
          .lat = Citeste(Cheie("LAT", codmag), implicit.lat),
          .rotire = Citeste(Cheie("ROTIRE", codmag), "DA") != "NU"};
}

// Turning is written as "DA" or "NU", the only two texts CitesteFoaia tells apart.
void ScrieFoaia(qint64 codmag, const TexteFoaie& t) {
  Scrie(Cheie("LUNG", codmag), t.lung);
  Scrie(Cheie("LAT", codmag), t.lat);
  Scrie(Cheie("ROTIRE", codmag), t.rotire ? "DA" : "NU");
}
