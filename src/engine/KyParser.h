#pragma once
// The script line map: converts between character positions in a document (how the script
// engine names places) and line numbers of the text shown in the editor.

#include <QList>
#include <QStringList>

class TOrvalParser {
public:
    TOrvalParser() = default;

    // Rebuilds the table for the given lines. An empty list keeps the previous table
    // (and leaves LineLength without lines), as a unit whose editor is still empty would.
    void Prepare(const QStringList& lines, bool hasCRLF);

    // Line containing the position, or -1 when it lies beyond the last line end.
    int LineOfPosition(int position) const;
    // Position of the line's first character, or -1.
    int LineStart(int line) const;
    // Length of the line including its line break, or -1.
    int LineLength(int line) const;

    int LineBreakLength() const { return m_lineBreakLength; }
    const QList<int>& LineEnds() const { return m_lineEnds; }
    int LineCount() const { return int(m_lineLengths.size()); }

private:
    // The lengths of the editor's lines are copied at Prepare: the editor may change or
    // free its list at any time, and the map must never read a list it does not own.
    QList<int> m_lineLengths;
    int m_lineBreakLength = 1;
    // For each line, the position of its last character, line break included; ascending,
    // which is what lets LineOfPosition use a binary search.
    QList<int> m_lineEnds;
};
