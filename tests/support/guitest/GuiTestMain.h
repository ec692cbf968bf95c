#pragma once

#include <QString>

// A directory private to this test run; the registry file and the debug-manager
// directory live in it, and tests may put their scripts there.
QString GuiTestDir();
