#pragma once

#include <functional>

// Runs the event loop until `condition` holds or `ms` milliseconds have passed; false on
// timeout. The default bound is sized for a loaded two-core machine.
bool waitFor(const std::function<bool()>& condition, int ms = 20000);
