/*
 * Splits one command text into a program path and a list of arguments. The program name is read by
 * its own simpler rule; after it, arguments are read one after another until the text ends.
 */
#include "script/hostobjects/commandline.h"

namespace orval::script::host {

namespace {

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

} // namespace

QStringList splitCommandLine(const QString& command)
{
    QStringList out;
    const qsizetype n = command.size();
    qsizetype i = 0;
    while (i < n && isBlank(command.at(i)))
        ++i;
    if (i >= n)
        return out;

    // The program name: no backslash rules.
    QString program;
    if (command.at(i) == QLatin1Char('"')) {
        ++i;
        while (i < n && command.at(i) != QLatin1Char('"'))
            program += command.at(i++);
        // A quoted program name with no closing quote takes the rest of the text; text right after
        // the closing quote starts the first argument, with no blank needed.
        if (i < n)
            ++i; // closing quote
    } else {
        while (i < n && !isBlank(command.at(i)))
            program += command.at(i++);
    }
    out << program;

    for (;;) {
        while (i < n && isBlank(command.at(i)))
            ++i;
        if (i >= n)
            break;
        QString arg;
        bool quoted = false;
        while (i < n) {
            const QChar c = command.at(i);
            if (c == QLatin1Char('\\')) {
                qsizetype slashes = 0;
                while (i < n && command.at(i) == QLatin1Char('\\')) {
                    ++slashes;
                    ++i;
                }
                // Worked example: in the argument a\\\"b three backslashes come before the quote,
                // so one backslash and a literal quote are kept and the argument becomes a\"b.
                if (i < n && command.at(i) == QLatin1Char('"')) {
                    arg += QString(slashes / 2, QLatin1Char('\\'));
                    if (slashes % 2) {
                        arg += QLatin1Char('"');
                        ++i;
                    }
                    // an even count leaves the quote to the code below
                } else {
                    arg += QString(slashes, QLatin1Char('\\'));
                }
                continue;
            }
            if (c == QLatin1Char('"')) {
                // A doubled quote inside quotes is one literal quote and quoting stays on; an
                // argument written as "" outside quotes toggles quoting twice and still adds an
                // empty argument.
                if (quoted && i + 1 < n && command.at(i + 1) == QLatin1Char('"')) {
                    arg += QLatin1Char('"');
                    i += 2;
                    continue;
                }
                quoted = !quoted;
                ++i;
                continue;
            }
            if (!quoted && isBlank(c))
                break;
            arg += c;
            ++i;
        }
        out << arg;
    }
    return out;
}

} // namespace orval::script::host
