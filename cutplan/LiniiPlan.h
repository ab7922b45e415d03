// The glass to cut: the goods lines in square metres of the orders not yet
// delivered, grouped by their stock item. Read only; nothing is written.
#pragma once

#include <QString>
#include <vector>

// One order line: `buc` panes of `lungMm` x `latMm`. The values are as stored
// (a size of zero or less, or no pieces, is refused before any plan is made).
struct LiniePlan {
  qint64 codcap = 0;  // the order
  qint64 codcom = 0;  // the line
  QString titlu;      // the work it belongs to; empty for a line outside any work
  int lungMm = 0;     // LUNG, metres to whole millimetres
  int latMm = 0;      // LAT
  qint64 buc = 0;
};

// The lines of one stock item, by order and line.
struct GrupaPlan {
  qint64 codmag = 0;
  QString denumire;  // the stock item's name
  std::vector<LiniePlan> linii;

  qint64 Geamuri() const;  // the panes of every line
};

// The groups, by stock item code. Lines marked done ("DA") are left out:
// their panes are cut already. Engine errors pass through.
std::vector<GrupaPlan> CitesteGrupele();
