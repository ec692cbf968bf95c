#pragma once
// The Evaluate/Modify dialog: evaluates an expression in the stopped script and shows the
// value as text, or assigns a new value to the expression. One floating instance, kept for the
// life of the program; closing it only hides it, so both histories survive.

#include <QDialog>

class QAction;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

class TfrmEvaluate : public QDialog {
    Q_OBJECT
public:
    explicit TfrmEvaluate(QWidget* parent = nullptr);

    QLabel* lblExpression;
    QComboBox* txtExpression;
    QLabel* lblResult;
    QPlainTextEdit* txtResult;
    QLabel* lblNewValue;
    QComboBox* NewValueComboBox;
    QAction* ModifyAction;
    QPushButton* ModifyButton;

    // Puts the expression into the expression box, evaluates it unless it is blank, and shows
    // the dialog centred on its owner.
    void ShowWithExpression(const QString& expression);
    void EvaluateExpression();
    void ModifyActionExecute();
    // An evaluation of this dialog is waiting for the engine.
    bool Busy() const { return busy_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Evaluates a text with the debugger options; the result's Value, or the failure's message
    // when `failed` is set.
    QString EvaluateText(const QString& text, bool& failed);
    void SetBusy(bool busy);

    bool busy_ = false;
};
