#pragma once
// Developer trace of failures that the program catches and carries on from.
//
// An operation that fails in a step catches the exception and hands one line to
// TraceFailure: "<Class>.<Operation> <Step> Raised.<ExceptionClass>:<message>" (the step
// and its space are left out when there is none). The trace is off by default and the line
// is discarded; ORVAL_TRACE=1 in the environment sends each line to stderr. Tests may
// install a sink of their own to see the lines.

#include <QString>
#include <exception>
#include <functional>

void TraceFailure(const QString& line);

// "<where> Raised.<class>:<message>", where `where` is "Class.Operation" or
// "Class.Operation Step".
QString FormatFailureLine(const QString& where, const std::exception& e);
QString FormatFailureLine(const QString& className, const QString& operation,
                          const QString& step, const std::exception& e);

// TraceFailure(FormatFailureLine(...)) in one call, for catch blocks.
void TraceException(const QString& where, const std::exception& e);
void TraceException(const QString& className, const QString& operation, const QString& step,
                    const std::exception& e);
// For `catch (...)`, where nothing is known about what was thrown.
void TraceUnknownException(const QString& where);

using TraceSink = std::function<void(const QString& line)>;
// Replaces the destination of the trace (an empty sink restores the default: discard, or
// stderr under ORVAL_TRACE=1). Returns the sink that was installed before.
TraceSink SetTraceSink(TraceSink sink);
