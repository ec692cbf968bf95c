#pragma once
// Splits a Windows-style command text into a program and its arguments, so that a command
// given to WScript.Shell's Run is started directly, never handed to a shell.
//
// The program name ends at the first blank, or is everything up to the closing quote when it
// starts with one. In the arguments blanks separate unless quoted; 2n backslashes before a
// quote give n backslashes and the quote opens or closes quoting, 2n+1 give n and a literal
// quote; "" inside quotes is a literal quote; other backslashes are kept as they are.

#include <QString>
#include <QStringList>

namespace orval::script::host {

// First element: the program; the rest: its arguments. Empty for a blank text.
QStringList splitCommandLine(const QString& command);

} // namespace orval::script::host
