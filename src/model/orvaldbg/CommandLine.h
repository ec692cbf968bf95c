#pragma once
// Parsing of the console debugger's command lines, kept apart from the session so that it
// can be tested on its own.

#include <QString>
#include <QStringList>

struct TConsoleCommand {
    QString Name;       // lower case
    QString Arguments;  // the rest of the line, trimmed
};

// Splits "name rest of line"; empty Name for a blank line or a comment ("#" first).
TConsoleCommand ParseCommandLine(const QString& line);

// "FILE:LINE [if CONDITION] [pass COUNT]" (the two options in either order). FILE may be
// quoted with double quotes; LINE counts from 1.
struct TBreakRequest {
    QString File;
    int Line = 0;  // from 1
    QString Condition;
    int PassCount = 0;
};
// Returns an empty text on success, otherwise the error message.
QString ParseBreakRequest(const QString& arguments, TBreakRequest& request);

// "TARGET = VALUE": splits at the first "=" that is not part of "==", "<=", ">=", "<>" or
// "!=". Returns false when there is none or either side is blank.
bool ParseAssignment(const QString& arguments, QString& target, QString& value);

// A whole number from 1, for N and LINE arguments; 0 when the text is not one.
int ParsePositive(const QString& text);

// The last part of a path or address (after the last "/", "\" or ":"), without a query.
QString LastPathPart(const QString& name);

// One text on one line: line breaks become ": " (a script error's source and description
// come as two lines).
QString OneLine(const QString& text);
