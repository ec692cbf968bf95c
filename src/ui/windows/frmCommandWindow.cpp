#include "ui/windows/frmCommandWindow.h"

#include "engine/EvalResult.h"
#include "model/DebuggerOptions.h"
#include "model/SourceManager.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextBlock>
#include <QVBoxLayout>

TfrmCommandWindow::TfrmCommandWindow(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmCommandWindow"));
    setWindowTitle(QStringLiteral("Command Window"));
    setAccessibleName(windowTitle());
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // Closing the window frees it; the main window makes a new one when it is asked for again.
    setAttribute(Qt::WA_DeleteOnClose);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    CommandMemo = new QPlainTextEdit(this);
    CommandMemo->setObjectName(QStringLiteral("CommandMemo"));
    CommandMemo->setAccessibleName(windowTitle());
    CommandMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    CommandMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    CommandMemo->setTabChangesFocus(false);
    CommandMemo->installEventFilter(this);
    layout->addWidget(CommandMemo);
    setFocusProxy(CommandMemo);
}

void TfrmCommandWindow::ExecuteCaretLine()
{
    // The wait for the engine runs the event loop; Enter pressed meanwhile must not start a
    // second evaluation inside the first.
    if (busy_)
        return;
    busy_ = true;
    const QTextBlock caretBlock = CommandMemo->textCursor().block();
    const QString command = caretBlock.isValid() ? caretBlock.text() : QString();
    const bool onLastLine = caretBlock == CommandMemo->document()->lastBlock();

    // Esc pressed while the engine works closes (and frees) this window.
    const QPointer<TfrmCommandWindow> alive(this);
    QString answer;
    try {
        IkyEvalResultPtr result;
        if (SourceManager) {
            // Typed statements are meant to run: side effects are always allowed here.
            SourceManager->Evaluate(command, DebuggerOptions().EvaluateTimeOut, result, true);
            answer = FormatResultText(result.get());
        } else {
            answer = NotAccessibleText;
        }
    } catch (const std::exception& e) {
        answer = QString::fromUtf8(e.what());
    }
    if (!alive)
        return;
    answer.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));

    // The command line stays as typed; the answer goes below the last line and the caret to a
    // fresh line after it, wherever Enter was pressed.
    QTextCursor cursor(CommandMemo->document());
    cursor.beginEditBlock();
    cursor.movePosition(QTextCursor::End);
    if (onLastLine || !cursor.block().text().isEmpty())
        cursor.insertText(QStringLiteral("\n"));
    cursor.insertText(answer);
    cursor.insertText(QStringLiteral("\n"));
    cursor.endEditBlock();
    CommandMemo->setTextCursor(cursor);
    CommandMemo->ensureCursorVisible();
    busy_ = false;
}

bool TfrmCommandWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == CommandMemo && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            ExecuteCaretLine();
            return true;
        }
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            close();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmCommandWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
