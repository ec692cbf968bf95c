/*
 * Runs scripts as child processes, or takes in processes started elsewhere, and shows their output
 * in a read-only memo. Each run decodes its output and error bytes as UTF-8 with a decoder per
 * stream. Incoming text goes through append into a list of pending chunks, capped at
 * kMaxPendingChars by dropping the oldest. A single-shot timer then calls showBatch, which passes
 * up to kMaxBatchChars to insert; insert breaks long lines and colours and marks error text. Notes
 * flush all pending output first, so they follow what came before them. A run stays in runs_ until
 * finished removes it, whether the end came from the process's own signal or from Ended.
 */
#include "ui/windows/frmOutput.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScrollBar>
#include <QTextCharFormat>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {
// A script that prints without end must not eat the debugger's memory: old lines go, and a
// line without end is broken so that no single line grows without bound.
const int kMaxOutputLines = 10000;
// insert counts characters across calls, so a line is broken before its 4097th character whether
// it arrived in one piece or in many.
const int kMaxLineLength = 4096;
// Output is shown in batches: a script that writes in many small pieces costs one update
// of the memo per batch, not one per piece, and the user's input is served in between.
const int kBatchMs = 30;
// What one batch shows at most; the rest waits for the next turn, so a flood costs the event
// loop one batch at a time.
const qsizetype kMaxBatchChars = 64 * 1024;
// Marks text of an error stream in the memo's character formats.
const int kErrorProperty = QTextFormat::UserProperty + 1;
}

TfrmOutput::TfrmOutput(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmOutput"));
    setWindowTitle(QStringLiteral("Output"));
    setAccessibleName(QStringLiteral("Output"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    OutputMemo = new QPlainTextEdit(this);
    OutputMemo->setObjectName(QStringLiteral("OutputMemo"));
    OutputMemo->setAccessibleName(QStringLiteral("Output"));
    OutputMemo->setReadOnly(true);
    // Once the memo holds more than kMaxOutputLines blocks, the document drops its first blocks,
    // so the most recent lines are kept.
    OutputMemo->setMaximumBlockCount(kMaxOutputLines);
    // There is no soft wrapping: insert splits over-long lines itself, and the view scrolls
    // sideways.
    OutputMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont mono(QStringLiteral("Monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    OutputMemo->setFont(mono);
    layout->addWidget(OutputMemo, 1);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(2, 0, 2, 2);
    auto* label = new QLabel(QStringLiteral("Input:"), this);
    InputEdit = new QLineEdit(this);
    InputEdit->setObjectName(QStringLiteral("InputEdit"));
    InputEdit->setAccessibleName(QStringLiteral("Input"));
    InputEdit->setToolTip(QStringLiteral("A line for the running script's standard input (Enter sends it)"));
    label->setBuddy(InputEdit);
    RunInTerminalBox = new QCheckBox(QStringLiteral("Run in terminal"), this);
    RunInTerminalBox->setObjectName(QStringLiteral("RunInTerminalBox"));
    RunInTerminalBox->setToolTip(QStringLiteral("Start scripts in the desktop's terminal emulator instead of this panel"));
    row->addWidget(label);
    row->addWidget(InputEdit, 1);
    row->addWidget(RunInTerminalBox);
    layout->addLayout(row);

    connect(InputEdit, &QLineEdit::returnPressed, this, &TfrmOutput::sendInput);

    // append starts this timer only when it is not already running. A batch therefore waits at
    // most kBatchMs after its first piece arrived, however many pieces follow.
    flushTimer_ = new QTimer(this);
    flushTimer_->setSingleShot(true);
    connect(flushTimer_, &QTimer::timeout, this, [this] { showBatch(kMaxBatchChars); });
}

TfrmOutput::~TfrmOutput()
{
    // The scripts' pipes end with this panel; a script still running is stopped rather than
    // left writing into a closed pipe.
    for (Run* run : runs_) {
        if (QProcess* p = run->process; p && run->adopted) {
            // Its starter owns it and hears of its end.
            if (p->state() != QProcess::NotRunning)
                p->kill();
        } else if (p) {
            // Disconnecting first keeps kill and waitForFinished from reaching finished, which
            // would remove entries from runs_ while this loop walks it.
            p->disconnect(this);
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(2000);
            }
            delete p;
        }
        delete run;
    }
}

bool TfrmOutput::Start(const QString& program, const QStringList& arguments, const QString& folder, QString& error)
{
    auto* run = new Run;
    run->id = nextRun_++;
    // The run's name is the file name of the last argument, or of the program when there are none.
    // For example, program python3 with arguments -u scripts/a.py gives a.py.
    run->name = arguments.isEmpty() ? QFileInfo(program).fileName() : QFileInfo(arguments.last()).fileName();
    auto* p = new QProcess;
    run->process = p;
    p->setProgram(program);
    p->setArguments(arguments);
    p->setWorkingDirectory(folder);
    p->setProcessChannelMode(QProcess::SeparateChannels);
    // Each handler captures the Run pointer and checks the QPointer, which becomes null if the
    // process is deleted. A decoder keeps a multi-byte character split across two reads until its
    // remaining bytes arrive.
    connect(p, &QProcess::readyReadStandardOutput, this, [this, run] {
        if (run->process)
            append(run->out(run->process->readAllStandardOutput()));
    });
    connect(p, &QProcess::readyReadStandardError, this, [this, run] {
        if (!run->process)
            return;
        append(run->err(run->process->readAllStandardError()), true);
    });
    // finished reads what is left in the pipes, writes the end note and deletes the run.
    connect(p, &QProcess::finished, this, [this, run](int code, QProcess::ExitStatus status) {
        finished(run, code, status == QProcess::CrashExit);
    });
    p->start();
    // This waits up to ten seconds. On failure the run was never listed or shown, and the process
    // and run are freed here; disconnecting first stops the kill from reporting an end for it.
    if (!p->waitForStarted(10000)) {
        error = p->errorString();
        p->disconnect(this);
        p->kill();
        delete p;
        delete run;
        return false;
    }
    runs_ << run;
    // The note shows the full last argument, while the end note uses only the run's file name.
    AddNote(QStringLiteral("Started %1").arg(arguments.isEmpty() ? program : arguments.last()));
    return true;
}

// No signals are connected to an adopted process: its output and its end reach the panel only
// through Feed and Ended with the returned id.
int TfrmOutput::Adopt(QProcess* process, const QString& name)
{
    auto* run = new Run;
    run->id = nextRun_++;
    run->adopted = true;
    run->process = process;
    run->name = QFileInfo(name).fileName();
    runs_ << run;
    AddNote(QStringLiteral("Started %1").arg(name));
    return run->id;
}

TfrmOutput::Run* TfrmOutput::runById(int id) const
{
    for (Run* run : runs_)
        if (run->id == id)
            return run;
    return nullptr;
}

void TfrmOutput::Feed(int id, const QByteArray& data, bool fromStderr)
{
    // An id without a run is ignored, for example one whose end was already reported through
    // Ended.
    if (Run* run = runById(id))
        append(fromStderr ? run->err(data) : run->out(data), fromStderr);
}

void TfrmOutput::Ended(int id, int exitCode, bool crashed)
{
    if (Run* run = runById(id))
        finished(run, exitCode, crashed);
}

void TfrmOutput::AddNote(const QString& text)
{
    // Flushing first puts the note after all output received so far, and leaves lastChar_ equal to
    // the memo's last character.
    FlushOutput();
    // A note starts on a line of its own, also after output without a final line break.
    insert(QStringLiteral("%1[%2]\n").arg(lastChar_.isNull() || lastChar_ == u'\n' ? QString() : QStringLiteral("\n"), text),
           false);
}

bool TfrmOutput::IsErrorText(int position) const
{
    // A cursor's charFormat is that of the character before it, so the cursor moves one past
    // position to read the format of the character at position.
    QTextCursor cursor(OutputMemo->document());
    cursor.setPosition(position);
    cursor.movePosition(QTextCursor::NextCharacter);
    return cursor.charFormat().boolProperty(kErrorProperty);
}

QProcess* TfrmOutput::InputProcess() const
{
    // The search runs from the newest run back, so the input goes to the latest process in the
    // Running state; starting and ended ones are skipped.
    for (auto it = runs_.crbegin(); it != runs_.crend(); ++it)
        if ((*it)->process && (*it)->process->state() == QProcess::Running)
            return (*it)->process;
    return nullptr;
}

int TfrmOutput::RunningCount() const
{
    int n = 0;
    // Unlike InputProcess, this also counts processes that are still starting.
    for (Run* run : runs_)
        if (run->process && run->process->state() != QProcess::NotRunning)
            ++n;
    return n;
}

void TfrmOutput::append(const QString& text, bool error)
{
    if (text.isEmpty())
        return;
    // Text from the same stream as the last chunk is merged into it, so each chunk is a stretch of
    // a single stream.
    if (!pending_.isEmpty() && pending_.last().error == error)
        pending_.last().text += text;
    else
        pending_.append(Chunk{text, error});
    pendingChars_ += text.size();
    // lastChar_ is the last character received, shown or not; insert overwrites it only once
    // nothing is waiting.
    lastChar_ = text.back();
    // Characters are cut from the front of the oldest chunks and counted in droppedChars_. For
    // example, with 1,048,576 characters pending and 100 more arriving, 100 are cut from the first
    // chunk.
    while (pendingChars_ > kMaxPendingChars && !pending_.isEmpty()) {
        Chunk& oldest = pending_.first();
        const qsizetype cut = std::min(oldest.text.size(), pendingChars_ - kMaxPendingChars);
        oldest.text.remove(0, cut);
        pendingChars_ -= cut;
        droppedChars_ += cut;
        if (oldest.text.isEmpty())
            pending_.removeFirst();
    }
    if (!flushTimer_->isActive())
        flushTimer_->start(kBatchMs);
}

void TfrmOutput::FlushOutput()
{
    showBatch(-1);
}

void TfrmOutput::showBatch(qsizetype maxChars)
{
    flushTimer_->stop();
    // The notice goes where the dropped text would have appeared. It starts a new line only when
    // the memo's current line is not empty.
    if (droppedChars_ > 0) {
        const qsizetype dropped = std::exchange(droppedChars_, 0);
        insert(QStringLiteral("%1[%2 characters of output were left out]\n")
                   .arg(lineLength_ == 0 ? QString() : QStringLiteral("\n"))
                   .arg(dropped),
               false);
    }
    // A negative maxChars takes everything pending. For example, with 100K pending and a budget of
    // 64K, 64K is shown, 36K remains, and the timer is restarted with zero delay.
    qsizetype budget = maxChars < 0 ? pendingChars_ : maxChars;
    while (!pending_.isEmpty() && budget > 0) {
        Chunk& first = pending_.first();
        const qsizetype n = std::min(first.text.size(), budget);
        const Chunk part{first.text.left(n), first.error};
        first.text.remove(0, n);
        if (first.text.isEmpty())
            pending_.removeFirst();
        pendingChars_ -= n;
        budget -= n;
        insert(part.text, part.error);
    }
    // A backlog goes on at the next turn of the event loop, after what else waits there.
    if (!pending_.isEmpty())
        flushTimer_->start(0);
}

void TfrmOutput::insert(const QString& text, bool error)
{
    if (text.isEmpty())
        return;
    QScrollBar* bar = OutputMemo->verticalScrollBar();
    // The view follows new output only when it was already at the end, so a user reading further
    // up stays in place.
    const bool atEnd = bar->value() == bar->maximum();
    QString broken;
    broken.reserve(text.size());
    // lineLength_ carries over between calls. For example, after 4000 characters of a line, a
    // 200-character piece without a newline is broken before its 97th character, and the carried
    // character counts as 1.
    for (QChar c : text) {
        if (c == u'\n') {
            lineLength_ = 0;
        } else if (++lineLength_ > kMaxLineLength) {
            broken += u'\n';
            lineLength_ = 1;
        }
        broken += c;
    }
    QTextCharFormat format;
    if (error) {
        format.setForeground(QColor(0xB0, 0x10, 0x10));
        format.setProperty(kErrorProperty, true);
    }
    QTextCursor cursor(OutputMemo->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(broken, format);
    // While more text waits, append has already set lastChar_ to the last character received, so
    // it is left alone.
    if (pending_.isEmpty())
        lastChar_ = broken.back();
    if (atEnd)
        bar->setValue(bar->maximum());
}

void TfrmOutput::sendInput()
{
    QProcess* p = InputProcess();
    const QString line = InputEdit->text();
    // With no running process, the line stays in the edit and only a note is shown.
    if (!p) {
        AddNote(QStringLiteral("No running script reads input"));
        return;
    }
    // The sent line is echoed as ordinary output, then written as UTF-8 with a newline.
    append(line + u'\n');
    p->write(line.toUtf8() + '\n');
    InputEdit->clear();
}

void TfrmOutput::finished(Run* run, int exitCode, bool crashed)
{
    // For a run started here, anything still in the pipes is read first so it appears above the
    // end note. An adopted run's output is left for its starter to Feed.
    if (run->process && !run->adopted) {
        append(run->out(run->process->readAllStandardOutput()));
        append(run->err(run->process->readAllStandardError()), true);
    }
    AddNote(crashed ? QStringLiteral("%1 ended abnormally").arg(run->name)
                    : QStringLiteral("%1 ended with exit code %2").arg(run->name).arg(exitCode));
    runs_.removeOne(run);
    // deleteLater is used because this can run from inside the process's own finished signal.
    if (run->process && !run->adopted)
        run->process->deleteLater();
    delete run;
}
