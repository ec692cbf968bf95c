/*
 * Routes failure lines to an installable sink or, without one, to stderr when ORVAL_TRACE is set;
 * the formatting helpers build each line and hand it to TraceFailure. The sink is shared
 * process-wide and guarded by one mutex that covers only reading and swapping it.
 */
#include "util/trace.h"

#include "util/exception.h"

#include <QtGlobal>
#include <cstdio>
#include <mutex>

namespace {

std::mutex& traceMutex()
{
    static std::mutex m;
    return m;
}

TraceSink& currentSink()
{
    static TraceSink sink;
    return sink;
}

} // namespace

void TraceFailure(const QString& line)
{
    TraceSink sink;
    {
        std::lock_guard lock(traceMutex());
        // Copies the sink so that a concurrent SetTraceSink cannot destroy it while it runs.
        sink = currentSink();
    }
    if (sink) {
        // Called outside the lock so that a sink may trace in turn.
        sink(line);
        return;
    }
    // Checked per line rather than once, so a developer can flip it in a debugger session.
    if (qEnvironmentVariableIntValue("ORVAL_TRACE") != 0) {
        const QByteArray bytes = line.toLocal8Bit();
        std::fprintf(stderr, "%s\n", bytes.constData());
        std::fflush(stderr);
    }
}

QString FormatFailureLine(const QString& where, const std::exception& e)
{
    return where + QStringLiteral(" Raised.") + ExceptionText(e);
}

QString FormatFailureLine(const QString& className, const QString& operation,
                          const QString& step, const std::exception& e)
{
    // With class Editor, operation Save and step Write the prefix is "Editor.Save Write"; an empty
    // step gives "Editor.Save".
    QString where = className + QLatin1Char('.') + operation;
    if (!step.isEmpty())
        where += QLatin1Char(' ') + step;
    return FormatFailureLine(where, e);
}

void TraceException(const QString& where, const std::exception& e)
{
    TraceFailure(FormatFailureLine(where, e));
}

void TraceException(const QString& className, const QString& operation, const QString& step,
                    const std::exception& e)
{
    TraceFailure(FormatFailureLine(className, operation, step, e));
}

void TraceUnknownException(const QString& where)
{
    TraceFailure(where + QStringLiteral(" Raised.Unknown:unknown exception"));
}

TraceSink SetTraceSink(TraceSink sink)
{
    std::lock_guard lock(traceMutex());
    TraceSink previous = std::move(currentSink());
    currentSink() = std::move(sink);
    return previous;
}
