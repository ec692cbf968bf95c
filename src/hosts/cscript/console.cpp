/*
 * Writes UTF-8 text to the standard streams under one mutex, and reads standard input one byte at
 * a time, returning one line per call.
 */
#include "hosts/cscript/console.h"

#include <cstdio>

namespace orval::hosts {

void Console::write(FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    // The lock covers both the write and the flush, so each caller's text reaches the stream
    // whole.
    std::lock_guard lock(mutex_);
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

void Console::writeOut(const QString& text)
{
    write(stdout, text);
}

void Console::writeErr(const QString& text)
{
    write(stderr, text);
}

bool Console::readLine(QString& line)
{
    QByteArray bytes;
    int c;
    bool any = false;
    while ((c = std::fgetc(stdin)) != EOF) {
        any = true;
        if (c == '\n')
            break;
        bytes.append(char(c));
    }
    // A bare newline still counts as a line and returns true with an empty string. False comes
    // only at end of input with no byte read.
    if (!any)
        return false;
    if (bytes.endsWith('\r'))
        bytes.chop(1);
    line = QString::fromUtf8(bytes);
    return true;
}

bool Console::atEndOfInput()
{
    const int c = std::fgetc(stdin);
    if (c == EOF)
        return true;
    // Peeks by reading one byte and pushing it back.
    std::ungetc(c, stdin);
    return false;
}

} // namespace orval::hosts
