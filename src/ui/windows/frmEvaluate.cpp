/*
 * Builds a non-modal dialog with an editable expression box, a read-only result box and an
 * editable new-value box, and sends their text to the source manager. EvaluateExpression evaluates
 * the expression as typed. ModifyActionExecute evaluates "expression=new value" as an assignment.
 * Both go through EvaluateText, which reads the debugger options on every call and turns an
 * exception into its message. busy_ stops a second evaluation from starting while one waits, and
 * also disables Modify. Each combo box keeps its own history and adds a text only when its
 * evaluation did not throw.
 */
#include "ui/windows/frmEvaluate.h"

#include "engine/EvalResult.h"
#include "model/DebuggerOptions.h"
#include "model/SourceManager.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

TfrmEvaluate::TfrmEvaluate(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmEvaluate"));
    setWindowTitle(QStringLiteral("Evaluate"));
    setAccessibleName(windowTitle());
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setModal(false);
    setSizeGripEnabled(true);
    resize(420, 300);

    auto* layout = new QVBoxLayout(this);
    lblExpression = new QLabel(QStringLiteral("&Evaluate :"), this);
    txtExpression = new QComboBox(this);
    txtExpression->setObjectName(QStringLiteral("txtExpression"));
    txtExpression->setEditable(true);
    // The history is kept by the dialog itself: every evaluated text, repeats included.
    txtExpression->setInsertPolicy(QComboBox::NoInsert);
    txtExpression->setDuplicatesEnabled(true);
    txtExpression->setAccessibleName(QStringLiteral("Evaluate"));
    lblExpression->setBuddy(txtExpression);

    lblResult = new QLabel(QStringLiteral("Result:"), this);
    txtResult = new QPlainTextEdit(this);
    txtResult->setObjectName(QStringLiteral("txtResult"));
    txtResult->setReadOnly(true);
    txtResult->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    txtResult->setAccessibleName(QStringLiteral("Result"));
    lblResult->setBuddy(txtResult);

    lblNewValue = new QLabel(QStringLiteral("&New Value :"), this);
    NewValueComboBox = new QComboBox(this);
    NewValueComboBox->setObjectName(QStringLiteral("NewValueComboBox"));
    NewValueComboBox->setEditable(true);
    // Same policy as the expression box: only ModifyActionExecute fills the new-value history.
    NewValueComboBox->setInsertPolicy(QComboBox::NoInsert);
    NewValueComboBox->setDuplicatesEnabled(true);
    NewValueComboBox->setAccessibleName(QStringLiteral("New Value"));
    lblNewValue->setBuddy(NewValueComboBox);

    ModifyAction = new QAction(QStringLiteral("&Modify"), this);
    ModifyAction->setObjectName(QStringLiteral("ModifyAction"));
    connect(ModifyAction, &QAction::triggered, this, &TfrmEvaluate::ModifyActionExecute);
    ModifyButton = new QPushButton(ModifyAction->text(), this);
    ModifyButton->setObjectName(QStringLiteral("ModifyButton"));
    // Enter belongs to the two boxes; the button is only clicked.
    ModifyButton->setAutoDefault(false);
    ModifyButton->setDefault(false);
    connect(ModifyButton, &QPushButton::clicked, ModifyAction, &QAction::trigger);
    // The button mirrors the action's enabled state, which SetBusy switches.
    connect(ModifyAction, &QAction::changed, ModifyButton,
            [this] { ModifyButton->setEnabled(ModifyAction->isEnabled()); });

    layout->addWidget(lblExpression);
    layout->addWidget(txtExpression);
    layout->addWidget(lblResult);
    layout->addWidget(txtResult, 1);
    layout->addWidget(lblNewValue);
    layout->addWidget(NewValueComboBox);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ModifyButton);
    layout->addLayout(buttons);

    txtExpression->installEventFilter(this);
    NewValueComboBox->installEventFilter(this);
    // An editable combo box receives its keys in its line edit, so the filter is installed on
    // both.
    if (txtExpression->lineEdit())
        txtExpression->lineEdit()->installEventFilter(this);
    if (NewValueComboBox->lineEdit())
        NewValueComboBox->lineEdit()->installEventFilter(this);
}

void TfrmEvaluate::ShowWithExpression(const QString& expression)
{
    txtExpression->setEditText(expression);
    // A blank or whitespace-only expression is placed in the box but not evaluated, and the
    // previous result stays.
    if (!expression.trimmed().isEmpty())
        EvaluateExpression();
    // Centred only while hidden, so a visible dialog the user has moved stays where it is. The
    // frame rectangle keeps its size and takes the centre of the owner's window.
    if (!isVisible() && parentWidget()) {
        QRect r = frameGeometry();
        r.moveCenter(parentWidget()->window()->frameGeometry().center());
        move(r.topLeft());
    }
    show();
    raise();
    activateWindow();
    txtExpression->setFocus();
}

void TfrmEvaluate::SetBusy(bool busy)
{
    busy_ = busy;
    ModifyAction->setEnabled(!busy);
}

QString TfrmEvaluate::EvaluateText(const QString& text, bool& failed)
{
    failed = false;
    try {
        // With no source manager the fixed text comes back with failed still false, so the caller
        // adds the text to its history.
        if (!SourceManager)
            return NotAccessibleText;
        // Options are read on every call, so a changed timeout or side-effect setting applies from
        // the next evaluation.
        const TDebuggerEnvOptions& options = DebuggerOptions();
        const bool allowSideEffects = options.AllowSideEffects;
        const int timeOut = options.EvaluateTimeOut;
        IkyEvalResultPtr result;
        SourceManager->Evaluate(text, timeOut, result, allowSideEffects);
        // The value, and for an object a second line with its members.
        QString shown = FormatResultText(result.get());
        shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        return shown;
    } catch (const std::exception& e) {
        failed = true;
        // The exception's message becomes the shown result.
        return QString::fromUtf8(e.what());
    }
}

void TfrmEvaluate::EvaluateExpression()
{
    // The wait for the engine runs the event loop; a second Enter meanwhile would start an
    // evaluation inside this one.
    if (busy_)
        return;
    SetBusy(true);
    const QString text = txtExpression->currentText();
    bool failed = false;
    const QPointer<TfrmEvaluate> alive(this);
    const QString value = EvaluateText(text, failed);
    // Hiding the dialog meanwhile keeps it; only the program's end frees it.
    if (!alive)
        return;
    // Failed or not, the result box shows what came back and the typed text stays in the box.
    txtResult->setPlainText(value);
    if (!failed)
        txtExpression->addItem(text);
    txtExpression->setEditText(text);
    SetBusy(false);
}

void TfrmEvaluate::ModifyActionExecute()
{
    if (busy_)
        return;
    SetBusy(true);
    const QString expression = txtExpression->currentText();
    const QString newValue = NewValueComboBox->currentText();
    bool failed = false;
    const QPointer<TfrmEvaluate> alive(this);
    // Runs under the same side-effect option as any expression. Expression "x" with new value "5"
    // gives the text "x=5".
    const QString value = EvaluateText(expression + QStringLiteral("=") + newValue, failed);
    if (!alive)
        return;
    if (!failed)
        NewValueComboBox->addItem(newValue);
    NewValueComboBox->setEditText(newValue);
    txtResult->setPlainText(value);
    SetBusy(false);
}

bool TfrmEvaluate::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter can arrive at either the combo box or its line edit, and both count.
            const bool inExpression = watched == txtExpression || watched == txtExpression->lineEdit();
            const bool inNewValue = watched == NewValueComboBox || watched == NewValueComboBox->lineEdit();
            if (inExpression) {
                EvaluateExpression();
                return true;
            }
            if (inNewValue) {
                if (ModifyAction->isEnabled())
                    ModifyAction->trigger();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}
