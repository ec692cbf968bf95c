#pragma once
// Values shown to the user (hints, panels, console lines) are cut to a readable length; a mark
// at the cut says so and how long the whole value is. The value itself stays as it is: only its
// display is shortened, so copying or evaluating it again still reaches all of it.

#include <QString>

// Characters of one line of a value that are shown before it is cut.
constexpr int DisplayLineLimit = 200;
// Lines of a value that are shown before it is cut.
constexpr int DisplayLinesLimit = 20;

// The text with every line longer than lineLimit cut, and no more than linesLimit lines; each
// cut carries the mark. Line breaks are "\n" or "\r\n" and are kept as they are.
QString CutForDisplay(const QString& text, int lineLimit = DisplayLineLimit, int linesLimit = DisplayLinesLimit);
// Whether CutForDisplay would change the text.
bool NeedsCutForDisplay(const QString& text, int lineLimit = DisplayLineLimit, int linesLimit = DisplayLinesLimit);
// The mark put after a cut line or value: "... (N characters)" with the length of the whole.
QString DisplayCutMark(qsizetype wholeLength);
