#pragma once
// The "Output" panel: the console of the scripts the debugger starts. Their standard output
// and error streams are shown here (the error stream in its own colour), and the line below
// feeds the standard input of the script started last that still runs.

#include <QList>
#include <QPointer>
#include <QStringDecoder>
#include <QWidget>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QProcess;
class QTimer;

class TfrmOutput : public QWidget {
public:
    explicit TfrmOutput(QWidget* parent = nullptr);
    ~TfrmOutput() override;

    // Starts the program with its arguments in the folder; false with the reason when the
    // process could not be created.
    bool Start(const QString& program, const QStringList& arguments, const QString& folder, QString& error);
    // A process whose starter reads its streams itself (it looks for its own messages in
    // them): the starter hands the output on with Feed and the end with Ended. The input
    // line goes to the process; the panel neither deletes nor waits for it. Returns the
    // run's id.
    int Adopt(QProcess* process, const QString& name);
    void Feed(int run, const QByteArray& data, bool fromStderr);
    void Ended(int run, int exitCode, bool crashed);
    // A line of the debugger's own, set apart from the scripts' output.
    void AddNote(const QString& text);
    // Shows what arrived and is not shown yet (output is shown in batches).
    void FlushOutput();
    // The process that receives the input line, or none.
    QProcess* InputProcess() const;
    int RunningCount() const;

    QPlainTextEdit* OutputMemo = nullptr;
    QLineEdit* InputEdit = nullptr;
    // Checked: scripts start in the desktop's terminal emulator instead of this panel.
    QCheckBox* RunInTerminalBox = nullptr;

    // Whether the character at `position` of the memo came from an error stream.
    bool IsErrorText(int position) const;

    static constexpr qsizetype kMaxPendingChars = 1 << 20;

private:
    struct Run {
        QPointer<QProcess> process;
        QString name;
        int id = 0;
        bool adopted = false;
        QStringDecoder out{QStringDecoder::Utf8};
        QStringDecoder err{QStringDecoder::Utf8};
    };
    struct Chunk {
        QString text;
        bool error = false;
    };
    void append(const QString& text, bool error = false);
    void insert(const QString& text, bool error);
    // Shows at most `maxChars` of the waiting output (all of it when negative).
    void showBatch(qsizetype maxChars);
    void sendInput();
    void finished(Run* run, int exitCode, bool crashed);
    Run* runById(int id) const;

    QList<Run*> runs_;
    int nextRun_ = 1;
    int lineLength_ = 0;
    QChar lastChar_;
    // Output waiting for the next batch; a script that writes faster than it can be shown
    // loses its oldest waiting output, and the panel says how much.
    QList<Chunk> pending_;
    qsizetype pendingChars_ = 0;
    qsizetype droppedChars_ = 0;
    QTimer* flushTimer_ = nullptr;
};
