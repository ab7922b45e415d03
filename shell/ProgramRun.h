// The program from its start to its end: one running copy, the eighteen
// windows, the event loop.
#pragma once

#include <functional>

class TAplicatie;

// Runs the program in `app`. Returns at once, with 0, when another copy is
// running (it has been brought to the front). `pornit`, when given, runs
// once the windows are up, before the event loop starts.
int RuleazaProgramul(TAplicatie& app, const std::function<void()>& pornit = {});
