#pragma once

#include <functional>

// Starts the program's own file again with the arguments it was started with, after an upgrade
// or a data initialization; the running one closes itself.
void RestartProgram();

// Replaces what RestartProgram does (tests); an empty function restores the default. Returns
// the previous one.
using TRestartFn = std::function<void()>;
TRestartFn SetRestartHandler(TRestartFn fn);
