#pragma once
// The "Output" panel: the console of the scripts the debugger starts. Their standard output
// and error streams are shown here, and the line below feeds the standard input of the
// script started last that still runs.

#include <QList>
#include <QPointer>
#include <QStringDecoder>
#include <QWidget>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QProcess;

class TfrmOutput : public QWidget {
public:
    explicit TfrmOutput(QWidget* parent = nullptr);
    ~TfrmOutput() override;

    // Starts the program with its arguments in the folder; false with the reason when the
    // process could not be created.
    bool Start(const QString& program, const QStringList& arguments, const QString& folder, QString& error);
    // A line of the debugger's own, set apart from the scripts' output.
    void AddNote(const QString& text);
    // The process that receives the input line, or none.
    QProcess* InputProcess() const;
    int RunningCount() const;

    QPlainTextEdit* OutputMemo = nullptr;
    QLineEdit* InputEdit = nullptr;
    // Checked: scripts start in the desktop's terminal emulator instead of this panel.
    QCheckBox* RunInTerminalBox = nullptr;

private:
    struct Run {
        QPointer<QProcess> process;
        QString name;
        QStringDecoder out{QStringDecoder::Utf8};
        QStringDecoder err{QStringDecoder::Utf8};
    };
    void append(const QString& text);
    void sendInput();
    void finished(Run* run, int exitCode, bool crashed);

    QList<Run*> runs_;
    int lineLength_ = 0;
};
