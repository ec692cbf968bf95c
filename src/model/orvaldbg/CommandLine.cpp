/*
 * Parses text for the console debugger: it splits a line into a command name and its arguments,
 * and reads positive numbers, breakpoint requests and assignments. It also shortens paths and
 * multi-line texts for output. The functions keep no state. Those that can fail return the message
 * to show instead of throwing.
 */
#include "model/orvaldbg/CommandLine.h"

#include <QRegularExpression>

TConsoleCommand ParseCommandLine(const QString& line)
{
    TConsoleCommand command;
    // Leading blanks are trimmed first, so "  # note" is a comment too; "Break  a.js:3" gives Name
    // "break" and Arguments "a.js:3".
    const QString text = line.trimmed();
    if (text.isEmpty() || text.startsWith(u'#'))
        return command;
    qsizetype space = 0;
    while (space < text.size() && !text[space].isSpace())
        ++space;
    command.Name = text.left(space).toLower();
    command.Arguments = text.mid(space).trimmed();
    return command;
}

int ParsePositive(const QString& text)
{
    bool ok = false;
    // Text that is not a whole number gives 0, and so do zero and negatives, e.g. "0", "-2" and
    // "x".
    const int value = text.trimmed().toInt(&ok);
    return ok && value > 0 ? value : 0;
}

QString ParseBreakRequest(const QString& arguments, TBreakRequest& request)
{
    request = TBreakRequest();
    QString text = arguments.trimmed();
    if (text.isEmpty())
        return QStringLiteral("usage: break FILE:LINE [if CONDITION] [pass COUNT]");

    QString location;
    if (text.startsWith(u'"')) {
        // The location runs from the opening quote to the first blank after the closing quote, so
        // a quoted name may contain blanks.
        const qsizetype close = text.indexOf(u'"', 1);
        if (close < 0)
            return QStringLiteral("unterminated quote in \"%1\"").arg(text);
        const qsizetype end = text.indexOf(QRegularExpression(QStringLiteral("\\s")), close);
        location = text.left(end < 0 ? text.size() : end);
        text = end < 0 ? QString() : text.mid(end).trimmed();
        location.remove(0, 1);
        // Once the first quote is removed, the closing one sits at close - 1. For "my file.js":12
        // close is 11, and the location becomes my file.js:12.
        location.remove(close - 1, 1);
    } else {
        const qsizetype end = text.indexOf(QRegularExpression(QStringLiteral("\\s")));
        location = text.left(end < 0 ? text.size() : end);
        text = end < 0 ? QString() : text.mid(end).trimmed();
    }
    // The last colon splits, so C:\a.js:5 keeps C:\a.js as FILE. A colon in first place, or no
    // colon, is an error.
    const qsizetype colon = location.lastIndexOf(u':');
    if (colon <= 0)
        return QStringLiteral("expected FILE:LINE, got \"%1\"").arg(location);
    request.File = location.left(colon);
    request.Line = ParsePositive(location.mid(colon + 1));
    if (request.Line <= 0)
        return QStringLiteral("bad line number \"%1\"").arg(location.mid(colon + 1));

    // "pass N" may come first or last; whatever follows "if" up to a trailing "pass N" is
    // the condition.
    static const QRegularExpression passFirst(QStringLiteral("^pass\\s+(\\S+)(?:\\s+(.*))?$"),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression passLast(QStringLiteral("^(.*?)\\s+pass\\s+(\\S+)$"),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression ifWord(QStringLiteral("^if\\s+(.+)$"),
                                           QRegularExpression::CaseInsensitiveOption);
    QString passText;
    // "pass 3 if x" gives count 3 and leaves "if x". For "if x > 1 pass 2" the lazy part of
    // passLast still takes everything up to the last "pass N", since N cannot contain blanks.
    // passLast is used only when the rest begins with "if", so "foo pass 3" keeps its text and
    // fails as unexpected below.
    if (auto m = passFirst.match(text); m.hasMatch()) {
        passText = m.captured(1);
        text = m.captured(2).trimmed();
    } else if (auto m2 = passLast.match(text); m2.hasMatch() && m2.captured(1).startsWith(u"if", Qt::CaseInsensitive)) {
        passText = m2.captured(2);
        text = m2.captured(1).trimmed();
    }
    if (!passText.isEmpty()) {
        bool ok = false;
        request.PassCount = passText.toInt(&ok);
        // A count of 0 is accepted; only text that is not a number, or a negative number, is
        // refused.
        if (!ok || request.PassCount < 0)
            return QStringLiteral("bad pass count \"%1\"").arg(passText);
    }
    if (!text.isEmpty()) {
        const auto m = ifWord.match(text);
        if (!m.hasMatch())
            return QStringLiteral("unexpected \"%1\"").arg(text);
        request.Condition = m.captured(1).trimmed();
    }
    return QString();
}

bool ParseAssignment(const QString& arguments, QString& target, QString& value)
{
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments[i] != u'=')
            continue;
        const QChar before = i > 0 ? arguments[i - 1] : QChar();
        const QChar after = i + 1 < arguments.size() ? arguments[i + 1] : QChar();
        // The "=" in "x <= 3" and "a == b" is skipped, so "x = a == b" splits into x and a == b.
        if (after == u'=' || before == u'=' || before == u'<' || before == u'>' || before == u'!')
            continue;
        target = arguments.left(i).trimmed();
        value = arguments.mid(i + 1).trimmed();
        return !target.isEmpty() && !value.isEmpty();
    }
    return false;
}

QString LastPathPart(const QString& name)
{
    QString part = name;
    const qsizetype query = part.indexOf(u'?');
    if (query >= 0)
        part.truncate(query);
    qsizetype cut = -1;
    for (qsizetype i = part.size() - 1; i >= 0; --i) {
        if (part[i] == u'/' || part[i] == u'\\' || part[i] == u':') {
            cut = i;
            break;
        }
    }
    return cut >= 0 ? part.mid(cut + 1) : part;
}

QString OneLine(const QString& text)
{
    QString result = text;
    // CR LF pairs are replaced first, so each becomes one ": " and not two.
    result.replace(QStringLiteral("\r\n"), QStringLiteral(": "));
    result.replace(u'\n', QStringLiteral(": "));
    result.replace(u'\r', QStringLiteral(": "));
    return result;
}
