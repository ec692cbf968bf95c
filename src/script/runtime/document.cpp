/*
 * Builds and queries a Document's indexes: line starts computed from the text at construction, and
 * statements sorted by start (longer first on ties) once the compiler calls finish(). Statement
 * lookups binary-search the sorted list; line and column lookups binary-search the line starts.
 */
#include "script/runtime/document.h"

#include <algorithm>

namespace orval::script {

void Document::indexLines()
{
    lineStarts_.clear();
    lineStarts_.push_back(0);
    const int n = int(text_.size());
    const QChar* d = text_.constData();
    for (int i = 0; i < n; ++i) {
        if (d[i] == u'\r') {
            // A CR LF pair counts as one line break, and a lone CR or LF also ends a line.
            // Example: "a\r\nb" gives line starts 0 and 3.
            if (i + 1 < n && d[i + 1] == u'\n')
                ++i;
            lineStarts_.push_back(uint32_t(i + 1));
        } else if (d[i] == u'\n') {
            lineStarts_.push_back(uint32_t(i + 1));
        }
    }
}

void Document::finish()
{
    ordered_.clear();
    ordered_.reserve(storage_.size());
    for (auto& s : storage_)
        ordered_.push_back(&s);
    // On a shared start the longer statement sorts first, so an enclosing statement precedes those
    // nested in it; stable_sort keeps insertion order for exact duplicates.
    std::stable_sort(ordered_.begin(), ordered_.end(), [](const Statement* a, const Statement* b) {
        return a->start != b->start ? a->start < b->start : a->length > b->length;
    });
    // index is rewritten to the sorted position so it matches statements().
    for (size_t i = 0; i < ordered_.size(); ++i)
        ordered_[i]->index = uint32_t(i);
}

std::vector<Statement*> Document::statementsStartingIn(uint32_t start, uint32_t length) const
{
    // Computed in 64 bits so start + length cannot wrap.
    const uint64_t end = uint64_t(start) + length;
    auto it = std::lower_bound(ordered_.begin(), ordered_.end(), start,
                               [](const Statement* s, uint32_t pos) { return s->start < pos; });
    std::vector<Statement*> out;
    for (; it != ordered_.end() && (*it)->start < end; ++it)
        out.push_back(*it);
    return out;
}

Statement* Document::statementAt(uint32_t position) const
{
    // it is the first statement that starts after the position.
    auto it = std::upper_bound(ordered_.begin(), ordered_.end(), position,
                               [](uint32_t pos, const Statement* s) { return pos < s->start; });
    // Walking back from the last statement that starts at or before the position, the first
    // one that still covers it is the innermost.
    for (auto back = it; back != ordered_.begin();) {
        --back;
        if (uint64_t((*back)->start) + (*back)->length > position)
            return *back;
        // The walk gives up after 64 statements, so an enclosing statement further back is not
        // found and the next statement is returned instead.
        if (it - back > 64)
            break; // long runs of earlier statements cannot all be enclosing; stop looking
    }
    // With no covering statement, the first one after the position is returned, or null past the
    // last.
    return it != ordered_.end() ? *it : nullptr;
}

int Document::lineOf(uint32_t position) const
{
    auto it = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), position);
    return int(it - lineStarts_.begin()) - 1;
}

int Document::columnOf(uint32_t position) const
{
    return int(position - lineStarts_[size_t(lineOf(position))]);
}

uint32_t Document::lineStart(int line) const
{
    if (line < 0)
        return 0;
    // Past the last line the text's end is returned, so a range can end there.
    if (size_t(line) >= lineStarts_.size())
        return uint32_t(text_.size());
    return lineStarts_[size_t(line)];
}

QString Document::lineText(int line) const
{
    if (line < 0 || size_t(line) >= lineStarts_.size())
        return {};
    uint32_t from = lineStarts_[size_t(line)];
    uint32_t to = size_t(line) + 1 < lineStarts_.size() ? lineStarts_[size_t(line) + 1] : uint32_t(text_.size());
    QString s = text_.mid(from, to - from);
    // The line's own terminator is dropped; a CR LF pair needs two chops.
    while (s.endsWith(u'\n') || s.endsWith(u'\r'))
        s.chop(1);
    return s;
}

} // namespace orval::script
