// Program entry.
#include "shell/ErrorGuard.h"
#include "shell/ProgramRun.h"

// The exit code is the event loop's, or 0 for a second copy.
int main(int argc, char** argv) {
  TAplicatie app(argc, argv);
  return RuleazaProgramul(app);
}
