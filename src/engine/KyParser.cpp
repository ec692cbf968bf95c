/*
 * Builds a table of cumulative line ends from the editor's line lengths and answers lookups both
 * ways by searching or indexing it. Prepare must run before the lookups, which read only its
 * tables.
 */
#include "engine/KyParser.h"

#include <algorithm>

void TOrvalParser::Prepare(const QStringList& lines, bool hasCRLF)
{
    m_lineLengths.clear();
    m_lineLengths.reserve(lines.size());
    for (const QString& line : lines)
        m_lineLengths.append(int(line.size()));
    m_lineBreakLength = hasCRLF ? 2 : 1;
    if (lines.isEmpty())
        return;

    m_lineEnds.clear();
    m_lineEnds.reserve(lines.size());
    // Ends include the line break: lines of length 3 and 5 with CRLF give ends 4 and 11, and
    // LineStart(1) is 5.
    int end = m_lineLengths[0] + m_lineBreakLength - 1;
    m_lineEnds.append(end);
    for (qsizetype i = 1; i < m_lineLengths.size(); ++i) {
        end += m_lineLengths[i] + m_lineBreakLength;
        m_lineEnds.append(end);
    }
}

int TOrvalParser::LineOfPosition(int position) const
{
    // First line whose end is at or after the position.
    const auto it = std::lower_bound(m_lineEnds.cbegin(), m_lineEnds.cend(), position);
    if (it == m_lineEnds.cend())
        return -1;
    return int(it - m_lineEnds.cbegin());
}

int TOrvalParser::LineStart(int line) const
{
    if (line == 0)
        return 0;
    if (line > 0 && line < m_lineEnds.size())
        return m_lineEnds[line - 1] + 1;
    return -1;
}

int TOrvalParser::LineLength(int line) const
{
    if (line >= 0 && line < m_lineLengths.size())
        return m_lineLengths[line] + m_lineBreakLength;
    return -1;
}
