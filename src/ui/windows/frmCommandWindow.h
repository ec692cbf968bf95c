#pragma once
// The command window: a free-text console for the stopped script. Enter evaluates the line
// the caret is on, with side effects allowed, and writes the answer at the end of the box.
// The box is both input and history; nothing is saved.

#include <QWidget>

class QPlainTextEdit;

class TfrmCommandWindow : public QWidget {
    Q_OBJECT
public:
    explicit TfrmCommandWindow(QWidget* parent = nullptr);

    QPlainTextEdit* CommandMemo;

    // Evaluates the caret's line and appends the answer; the caret ends on a fresh line
    // after it, ready for the next command.
    void ExecuteCaretLine();
    bool Busy() const { return busy_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool busy_ = false;
};
