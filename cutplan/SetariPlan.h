// What the cutting plan remembers in Lumicraft.ini, section "PLAN DEBITARE":
// the edge trim, the least waste and the time per stock item, and for each
// stock item its sheet and whether its panes may be turned. Values are kept
// as the user typed them; the window checks them before any plan is made.
#pragma once

#include <QString>

struct TextePlan {
  QString margine = "10";  // mm
  QString deseu = "20";    // mm
  QString timp = "20";     // seconds per stock item
};

struct TexteFoaie {
  QString lung = "3210";  // mm
  QString lat = "2250";   // mm
  bool rotire = true;
};

TextePlan CitesteTextePlan();
void ScrieTextePlan(const TextePlan& t);
TexteFoaie CitesteFoaia(qint64 codmag);
void ScrieFoaia(qint64 codmag, const TexteFoaie& t);
