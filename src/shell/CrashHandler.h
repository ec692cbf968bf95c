#pragma once
// When the program dies of a fatal signal it leaves a report (signal, back trace, version)
// and says on its next start where the report is.
//
// For testing, the environment variable ORVALER_CRASH_TEST, read once at start, makes the
// program crash on purpose as soon as its window is up: "segv" by a bad memory write,
// "abort" by abort(), "stack" by running out of stack.

#include <QString>

// Where reports go: orvaler/crashes below the user's data folder ($XDG_DATA_HOME).
QString CrashReportDir();

// Installs the handlers. Everything the handler needs (file names, the text of the report's
// head) is prepared here, because in the handler only async-signal-safe calls may be made.
bool InstallCrashHandler(const QString& reportDir, const QString& version);

// The report a crashed earlier run left and nobody was told about yet, or empty; the note
// that points to it is removed, so each report is announced once.
QString TakePreviousCrashReport(const QString& reportDir);

// The test crash requested by ORVALER_CRASH_TEST, or empty.
QString RequestedTestCrash();
[[noreturn]] void CrashForTesting(const QString& how);
