/*
 * Runs a program for the script and exposes its pipes as text streams. WshExec starts the process
 * and shares one ExecProcess with three TextStreams: the two readers pull decoded chunks from the
 * out and err buffers, and the writer feeds the program's input. Every pull, and every Status or
 * ExitCode read, calls pump. pump drains both pipes into the buffers and records the exit once the
 * process is no longer running. The readers hold shared pointers to the process state, while the
 * input writer holds only a weak one.
 */
#include "script/hostobjects/wshexec.h"

#include "script/hostobjects/commandline.h"
#include "script/hostobjects/fspath.h"
#include "script/hostobjects/hostenvironment.h"
#include "script/hostobjects/textstream.h"

#include <QProcess>
#include <QStringDecoder>
#include <QThread>

namespace orval::script::host {

// This is a per-buffer cap checked by pump. Once either out or err holds this many bytes, pump
// reads neither pipe until the script drains that buffer.
constexpr qsizetype kHeldOutput = 64 * 1024 * 1024;

// This is the state shared by WshExec and its stream closures. out and err hold bytes read but not
// yet handed to a reader; finished and exitCode are set by noteEnd, which pump calls only while
// finished is false.
struct ExecProcess {
    QProcess process;
    QByteArray out, err;
    bool finished = false;
    int exitCode = 0;
    int64_t pid = 0; // kept: QProcess forgets it once the program has ended

    // Moves whatever the program wrote into the buffers and notes its end; waits up to
    // `ms` for something to happen.
    void pump(int ms)
    {
        // Output nobody reads is held up to a limit; past it the program waits on its pipe
        // until the script reads, instead of the host's memory filling up.
        if (out.size() >= kHeldOutput || err.size() >= kHeldOutput) {
            // Over the cap the call still spends its wait without reading, so a caller looping on
            // pull waits instead of spinning.
            if (ms > 0)
                QThread::msleep(unsigned(ms));
            return;
        }
        // While the program runs, waitForFinished(ms) is the wait itself and returns early when
        // the program ends; a program already stopped but not yet noted is recorded by the else
        // branch.
        if (!finished && process.state() != QProcess::NotRunning) {
            if (process.waitForFinished(ms) || process.state() == QProcess::NotRunning)
                noteEnd();
        } else if (!finished) {
            noteEnd();
        }
        // Reading after the end is noted collects the last bytes the program wrote before it
        // exited.
        out += process.readAllStandardOutput();
        err += process.readAllStandardError();
    }

    void noteEnd()
    {
        finished = true;
        // A crash or kill gives -1 instead of the exit code QProcess reports.
        exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    // The next piece of one channel's output; false once the program has ended and the
    // channel is empty.
    bool pull(QByteArray ExecProcess::*buffer, QStringDecoder& decoder, QString& chunk)
    {
        // The loop ends on a non-empty chunk, on the end of the program or on a stop request. The
        // decoder keeps its state between calls, so a character whose bytes arrive in two reads
        // comes out whole in the later chunk.
        for (;;) {
            pump(0);
            if (!(this->*buffer).isEmpty()) {
                chunk = decoder.decode(this->*buffer);
                (this->*buffer).clear();
                if (!chunk.isEmpty())
                    return true;
                // Bytes that only begin a character decode to nothing, so the loop reads more
                // instead of returning an empty chunk.
                continue;
            }
            // This is reached only with an empty buffer, so every byte already read is returned
            // before the end is reported.
            if (finished)
                return false;
            if (hostEnvironment().stopRequested())
                return false;
            // Waiting in 20 ms slices lets a stop request end the wait within one slice.
            pump(20);
        }
    }
};

namespace {

enum Member { StdOut, StdErr, StdIn, Status, ExitCode, ProcessID, Terminate };

const MemberTable& members()
{
    static const MemberTable table{{"StdOut", StdOut},       {"StdErr", StdErr},
                                   {"StdIn", StdIn},         {"Status", Status},
                                   {"ExitCode", ExitCode},   {"ProcessID", ProcessID},
                                   {"Terminate", Terminate}};
    return table;
}

// Each stream gets its own decoder, owned by the closure so that it lives as long as the reader.
Ref<TextStream> outputStream(const std::shared_ptr<ExecProcess>& process, QByteArray ExecProcess::*buffer)
{
    auto decoder = std::make_shared<QStringDecoder>(QStringDecoder::Utf8);
    return TextStream::chunkReader([process, buffer, decoder](QString& chunk) {
        return process->pull(buffer, *decoder, chunk);
    });
}

} // namespace

WshExec::WshExec(const QString& command) : process_(std::make_shared<ExecProcess>())
{
    // The text is split into program and arguments here and no shell sees it, so quoting follows
    // splitCommandLine alone.
    const QStringList parts = splitCommandLine(command);
    if (parts.isEmpty() || parts.first().isEmpty())
        raise(err::InvalidCall);
    process_->process.start(fspath::toNative(parts.first()), parts.mid(1));
    // A timeout of -1 waits without limit until the start succeeds or fails.
    if (!process_->process.waitForStarted(-1))
        raise(int32_t(0x80070002u), QStringLiteral("The system cannot find the file specified."));
    // The pid is captured now because processId returns zero once the program has ended.
    process_->pid = process_->process.processId();
    stdOut_ = outputStream(process_, &ExecProcess::out);
    stdErr_ = outputStream(process_, &ExecProcess::err);
    // The input closures hold a weak pointer: once the state is gone, write and close do nothing,
    // and text written after the program ended is dropped.
    std::weak_ptr<ExecProcess> weak = process_;
    stdIn_ = TextStream::writer(
        [weak](const QString& text) {
            if (auto p = weak.lock(); p && !p->finished)
                p->process.write(text.toUtf8());
        },
        [weak] {
            if (auto p = weak.lock())
                p->process.closeWriteChannel();
        });
}

WshExec::~WshExec()
{
    // A program still running is killed, and the destructor waits up to 2 s for it to go.
    if (process_->process.state() != QProcess::NotRunning) {
        process_->process.kill();
        process_->process.waitForFinished(2000);
    }
}

Variant WshExec::invoke(const QString& name, unsigned kinds, Args& args)
{
    const int id = members().find(name);
    if (id < 0)
        raise(err::NotSupported);
    if (isPut(kinds))
        raise(err::WrongArguments);
    // No member takes arguments, and puts were refused above.
    checkCount(args, 0, 0);
    switch (id) {
    // The same stream objects are returned on each access, so a reader's state survives repeated
    // use.
    case StdOut: return Variant(Ref<Dispatch>(stdOut_.get()));
    case StdErr: return Variant(Ref<Dispatch>(stdErr_.get()));
    case StdIn: return Variant(Ref<Dispatch>(stdIn_.get()));
    case Status:
        process_->pump(0);
        // Status is 1 once the end has been noted and 0 while the program runs.
        return int32_t(process_->finished ? 1 : 0);
    case ExitCode:
        process_->pump(0);
        // ExitCode reads 0 until the program is seen to end.
        return int32_t(process_->finished ? process_->exitCode : 0);
    case ProcessID:
        return int32_t(process_->pid);
    case Terminate:
        // terminate comes first and kill follows if the program is still running after 3 s; the
        // final pump records the end and the exit code.
        if (!process_->finished && process_->process.state() != QProcess::NotRunning) {
            process_->process.terminate();
            if (!process_->process.waitForFinished(3000))
                process_->process.kill();
            process_->process.waitForFinished(2000);
        }
        process_->pump(0);
        return {};
    }
    raise(err::NotSupported);
}

std::vector<InspectMember> WshExec::inspect()
{
    // Pure reads only: no pumping, the state as last seen.
    return {{QStringLiteral("Status"), int32_t(process_->finished ? 1 : 0), QStringLiteral(".Status")},
            {QStringLiteral("ExitCode"), int32_t(process_->finished ? process_->exitCode : 0),
             QStringLiteral(".ExitCode")},
            {QStringLiteral("ProcessID"), int32_t(process_->pid), QStringLiteral(".ProcessID")}};
}

} // namespace orval::script::host
