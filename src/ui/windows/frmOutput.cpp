#include "ui/windows/frmOutput.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {
// A script that prints without end must not eat the debugger's memory: old lines go, and a
// line without end is broken so that no single line grows without bound.
const int kMaxOutputLines = 10000;
const int kMaxLineLength = 4096;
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
    OutputMemo->setMaximumBlockCount(kMaxOutputLines);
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
}

TfrmOutput::~TfrmOutput()
{
    // The scripts' pipes end with this panel; a script still running is stopped rather than
    // left writing into a closed pipe.
    for (Run* run : runs_) {
        if (QProcess* p = run->process) {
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
    run->name = arguments.isEmpty() ? QFileInfo(program).fileName() : QFileInfo(arguments.last()).fileName();
    auto* p = new QProcess;
    run->process = p;
    p->setProgram(program);
    p->setArguments(arguments);
    p->setWorkingDirectory(folder);
    p->setProcessChannelMode(QProcess::SeparateChannels);
    connect(p, &QProcess::readyReadStandardOutput, this, [this, run] {
        if (run->process)
            append(run->out(run->process->readAllStandardOutput()));
    });
    connect(p, &QProcess::readyReadStandardError, this, [this, run] {
        if (!run->process)
            return;
        append(run->err(run->process->readAllStandardError()));
    });
    connect(p, &QProcess::finished, this, [this, run](int code, QProcess::ExitStatus status) {
        finished(run, code, status == QProcess::CrashExit);
    });
    p->start();
    if (!p->waitForStarted(10000)) {
        error = p->errorString();
        p->disconnect(this);
        p->kill();
        delete p;
        delete run;
        return false;
    }
    runs_ << run;
    AddNote(QStringLiteral("Started %1").arg(arguments.isEmpty() ? program : arguments.last()));
    return true;
}

void TfrmOutput::AddNote(const QString& text)
{
    const QString all = OutputMemo->document()->toPlainText();
    // A note starts on a line of its own, also after output without a final line break.
    append(QStringLiteral("%1[%2]\n").arg(all.isEmpty() || all.endsWith(u'\n') ? QString() : QStringLiteral("\n"), text));
}

QProcess* TfrmOutput::InputProcess() const
{
    for (auto it = runs_.crbegin(); it != runs_.crend(); ++it)
        if ((*it)->process && (*it)->process->state() == QProcess::Running)
            return (*it)->process;
    return nullptr;
}

int TfrmOutput::RunningCount() const
{
    int n = 0;
    for (Run* run : runs_)
        if (run->process && run->process->state() != QProcess::NotRunning)
            ++n;
    return n;
}

void TfrmOutput::append(const QString& text)
{
    if (text.isEmpty())
        return;
    QScrollBar* bar = OutputMemo->verticalScrollBar();
    const bool atEnd = bar->value() == bar->maximum();
    QString broken;
    broken.reserve(text.size());
    for (QChar c : text) {
        if (c == u'\n') {
            lineLength_ = 0;
        } else if (++lineLength_ > kMaxLineLength) {
            broken += u'\n';
            lineLength_ = 1;
        }
        broken += c;
    }
    QTextCursor cursor(OutputMemo->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(broken);
    if (atEnd)
        bar->setValue(bar->maximum());
}

void TfrmOutput::sendInput()
{
    QProcess* p = InputProcess();
    const QString line = InputEdit->text();
    if (!p) {
        AddNote(QStringLiteral("No running script reads input"));
        return;
    }
    append(line + u'\n');
    p->write(line.toUtf8() + '\n');
    InputEdit->clear();
}

void TfrmOutput::finished(Run* run, int exitCode, bool crashed)
{
    if (run->process) {
        append(run->out(run->process->readAllStandardOutput()));
        append(run->err(run->process->readAllStandardError()));
    }
    AddNote(crashed ? QStringLiteral("%1 ended abnormally").arg(run->name)
                    : QStringLiteral("%1 ended with exit code %2").arg(run->name).arg(exitCode));
    runs_.removeOne(run);
    if (run->process)
        run->process->deleteLater();
    delete run;
}
