/*
 * Edits one watch expression on a working copy, WorkCopy. Execute fills the copy from the watch or
 * from the given text, and LoadControls splits any display suffix off into the format buttons and
 * the Digits field. OK runs ReadControls, which joins them back into the expression; bad input
 * shows a message and keeps the dialog open. After OK, Execute adds the copy to the source
 * manager's watch list, or assigns it onto the watch if the list still holds it. The format
 * buttons' ids 0 to 2 are compared and exchanged directly with the suffix kinds.
 */
#include "ui/dialogs/frmWatchItemProp.h"

#include "ui/dialogs/DialogButtons.h"
#include "engine/FormatSuffix.h"
#include "model/SourceManager.h"
#include "model/WatchItems.h"
#include "util/exception.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// A failure the dialog reports to the user and stays open for.
class EWatchPropError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Splits a display suffix off `text`; `written` tells whether the suffix carried its own
// digit count, since a bare ",f" reads back with the default count.
int SplitSuffix(QString& text, int& digits, bool& written)
{
    // The number of characters the parse removed separates a written count from a bare ",f":
    // "x,f3" becoming "x" removes 3, which is more than 2, while "x,f" removes only 2.
    const qsizetype before = text.size();
    const int kind = ParseFormatSuffix(text, digits);
    written = kind == fsFloat && before - text.size() > 2;
    return kind;
}

}  // namespace

TfrmWatchItemProp::TfrmWatchItemProp(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmWatchItemProp"));
    setWindowTitle(QStringLiteral("Watch Properties"));
    setAccessibleName(windowTitle());
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    txtExpr = new QComboBox(this);
    txtExpr->setObjectName(QStringLiteral("txtExpr"));
    txtExpr->setEditable(true);
    txtExpr->setInsertPolicy(QComboBox::NoInsert);
    txtExpr->setMinimumWidth(260);
    txtDigits = new QLineEdit(this);
    txtDigits->setObjectName(QStringLiteral("txtDigits"));
    chkEnabled = new QCheckBox(QStringLiteral("E&nabled:"), this);
    chkEnabled->setObjectName(QStringLiteral("chkEnabled"));
    // Right-to-left puts the box after its caption, matching the labels on the left.
    chkEnabled->setLayoutDirection(Qt::RightToLeft);

    rgFormat = new QGroupBox(this);
    rgFormat->setObjectName(QStringLiteral("rgFormat"));
    rgFormat->setAccessibleName(QStringLiteral("Format"));
    formatGroup_ = new QButtonGroup(this);
    auto* formatRow = new QHBoxLayout(rgFormat);
    const char* const captions[] = {"Defau&lt", "He&xadecimal", "&Floating point"};
    for (int i = 0; i < 3; ++i) {
        FormatButtons[i] = new QRadioButton(QString::fromUtf8(captions[i]), rgFormat);
        formatGroup_->addButton(FormatButtons[i], i);
        formatRow->addWidget(FormatButtons[i]);
    }
    FormatButtons[0]->setChecked(true);
    // idClicked comes only from user clicks, not from setChecked, so code that checks a button
    // calls rgFormatClick itself.
    connect(formatGroup_, &QButtonGroup::idClicked, this, [this] { rgFormatClick(); });

    auto* form = new QFormLayout;
    auto* exprLabel = new QLabel(QStringLiteral("&Expression:"), this);
    exprLabel->setBuddy(txtExpr);
    auto* digitsLabel = new QLabel(QStringLiteral("&Digits:"), this);
    digitsLabel->setBuddy(txtDigits);
    form->addRow(exprLabel, txtExpr);
    auto* digitsRow = new QHBoxLayout;
    digitsRow->addWidget(txtDigits);
    digitsRow->addStretch();
    digitsRow->addWidget(chkEnabled);
    form->addRow(digitsLabel, digitsRow);

    auto* buttons = MakeOkCancelRow(this, btnOk, btnCancel);
    connect(btnOk, &QPushButton::clicked, this, &TfrmWatchItemProp::btnOkClick);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(rgFormat);
    layout->addLayout(buttons);

    // The default message is a modal warning box; tests may replace it.
    showMessage = [this](const QString& message) {
        QMessageBox::warning(this, windowTitle(), message);
    };
    // Default is checked, so the Digits field starts disabled and empty.
    rgFormatClick();
    // A dialog border: no resizing, no maximising.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // This replaces every earlier flag, including the help-button setting above, leaving a title
    // and a close button only.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
}

TfrmWatchItemProp::~TfrmWatchItemProp() = default;

int TfrmWatchItemProp::FormatIndex() const
{
    // checkedId is -1 when no button is checked; that reads as Default.
    return std::max(formatGroup_->checkedId(), 0);
}

void TfrmWatchItemProp::SetFormatIndex(int index)
{
    // A kind outside 0 to 2 leaves the current button unchanged.
    if (index >= 0 && index < 3)
        FormatButtons[index]->setChecked(true);
}

void TfrmWatchItemProp::rgFormatClick()
{
    const bool floating = FormatIndex() == fsFloat;
    txtDigits->setEnabled(floating);
    if (!floating)
        txtDigits->clear();
}

void TfrmWatchItemProp::LoadControls()
{
    QString expression = WorkCopy->Expression();
    int digits = 0;
    bool written = false;
    const int kind = SplitSuffix(expression, digits, written);
    txtExpr->setEditText(expression);
    // A bare ",f" shows no count, so that OK gives ",f" back and not ",f11".
    txtDigits->setText(written ? QString::number(digits) : QString());
    SetFormatIndex(kind);
    chkEnabled->setChecked(WorkCopy->Enabled());
    // SetFormatIndex does not emit idClicked, so the Digits field's enabled state is updated here.
    rgFormatClick();
}

void TfrmWatchItemProp::ReadControls()
{
    QString expr = txtExpr->currentText().trimmed();
    if (expr.isEmpty())
        throw EWatchPropError("No expression entered");
    int digits = 0;
    bool written = false;
    int kind = SplitSuffix(expr, digits, written);
    QString digitsText;
    // A count written in the expression wins over the Digits field: "a,f4" with "7" in the field
    // gives "a,f4". A field holding "0" counts as no count.
    if (written && digits != 0) {
        digitsText = QString::number(digits);
    } else {
        digitsText = txtDigits->text();
        digitsText.remove(u' ');
        if (digitsText == QStringLiteral("0"))
            digitsText.clear();
    }
    // The check accepts any integer text; "abc" raises the message, and the text is not changed.
    if (!digitsText.isEmpty()) {
        bool ok = false;
        digitsText.toInt(&ok);
        if (!ok)
            throw EWatchPropError(QStringLiteral("'%1' is not a valid integer value").arg(digitsText).toStdString());
    }
    // A suffix typed into the expression wins over the format buttons.
    if (kind == fsNone)
        kind = FormatIndex();
    QString letter;
    if (kind == fsHex)
        letter = QStringLiteral("h");
    else if (kind == fsFloat)
        letter = QStringLiteral("f");
    else
        digitsText.clear();
    // The digits are used for floating point only: "a" with digits "3" gives "a,f3", hexadecimal
    // gives "a,h", and Default gives "a".
    WorkCopy->SetExpression(letter.isEmpty() ? expr : expr + u',' + letter + (kind == fsHex ? QString() : digitsText));
    WorkCopy->SetEnabled(chkEnabled->isChecked());
}

void TfrmWatchItemProp::btnOkClick()
{
    try {
        ReadControls();
    } catch (const EWatchPropError& e) {
        // Only EWatchPropError is handled here; other exceptions from ReadControls propagate.
        if (showMessage)
            showMessage(QString::fromUtf8(e.what()));
        return;
    }
    accept();
}

bool TfrmWatchItemProp::Execute(TWatchItem* watch, const QString& expression, TPropMode mode)
{
    WorkCopy = std::make_unique<TWatchItem>(QString(), true);
    // pmEdit with a null watch takes the expression path, as pmAdd does.
    if (mode == pmEdit && watch)
        WorkCopy->Assign(*watch);
    else
        WorkCopy->SetExpression(expression);
    LoadControls();
    txtExpr->setFocus();
    // Selecting the whole expression lets typing replace it.
    txtExpr->lineEdit()->selectAll();
    // The size is fixed first so rect() gives the final size for centring on the parent's screen,
    // or else on the primary screen.
    adjustSize();
    if (QScreen* screen = (parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen()))
        move(screen->availableGeometry().center() - rect().center());
    const bool ok = exec() == QDialog::Accepted;
    // A cancelled dialog, or one whose project went away, drops the copy and changes no list.
    if (!ok || !SourceManager || !SourceManager->Project()) {
        WorkCopy.reset();
        return false;
    }
    if (mode == pmAdd) {
        // The list takes ownership of the copy, which leaves WorkCopy empty.
        SourceManager->WatchItems()->Add(std::move(WorkCopy));
    } else if (watch && SourceManager->WatchItems()->IndexOf(watch) >= 0) {
        // The watch keeps its identity; only its values are copied in.
        watch->Assign(*WorkCopy);
        WorkCopy.reset();
    } else {
        // The watch left the list while the dialog was open.
        WorkCopy.reset();
        return false;
    }
    return true;
}
