/*
 * Stops at once if another copy is already running; otherwise it listens for later copies, builds
 * the windows, runs the event loop and destroys the windows again.
 */
#include "shell/ProgramRun.h"

#include "shell/ErrorGuard.h"
#include "shell/Forms.h"
#include "shell/Globals.h"
#include "shell/SingleCopy.h"
#include "shell/Unit1.h"

int RuleazaProgramul(TAplicatie& app, const std::function<void()>& pornit) {
  CopieUnica copie(TitluProgram);
  // A later copy ends here with 0, before any window exists.
  if (copie.TrezesteCopiaPornita()) return 0;
  copie.Asculta();
  app.Pregateste();
  CreeazaFerestrele();
  Form1()->show();
  if (pornit) pornit();
  const int rc = app.exec();
  // The windows go only after the event loop returns, so the exit code is read first.
  DistrugeFerestrele();
  return rc;
}
