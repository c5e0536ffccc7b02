#pragma once
// SIGINT and SIGTERM close the tool as a user would, so the settings are
// saved and the port released before the program ends.

#include <functional>

// AFechar runs in the event loop, never inside the signal handler.
void FecharAoReceberSinal(std::function<void()> AFechar);
