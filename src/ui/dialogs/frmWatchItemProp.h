#pragma once
// The watch properties dialog: edits one watch, or makes a new one, with its display format.
// It works on a copy that belongs to no list; only OK hands the copy to the watch list.

#include "ui/dialogs/PropMode.h"

#include <QDialog>

#include <functional>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TWatchItem;


class TfrmWatchItemProp : public QDialog {
    Q_OBJECT
public:
    explicit TfrmWatchItemProp(QWidget* parent = nullptr);
    ~TfrmWatchItemProp() override;

    // Shows the dialog modally for `watch` (pmEdit) or for a new watch of `expression`
    // (pmAdd); true when the watch list was changed.
    bool Execute(TWatchItem* watch, const QString& expression, TPropMode mode);

    QComboBox* txtExpr = nullptr;
    QLineEdit* txtDigits = nullptr;
    QCheckBox* chkEnabled = nullptr;
    QGroupBox* rgFormat = nullptr;
    QRadioButton* FormatButtons[3] = {};
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
    std::unique_ptr<TWatchItem> WorkCopy;

    int FormatIndex() const;
    void SetFormatIndex(int index);

    // Reports a text the user typed that cannot be taken; the dialog stays open. Tests
    // replace it to see the text without a modal loop.
    std::function<void(const QString& message)> showMessage;

    void LoadControls();
    // Reads the controls into WorkCopy; throws with the message to show when they cannot be taken.
    void ReadControls();

private:
    void rgFormatClick();
    void btnOkClick();

    QButtonGroup* formatGroup_ = nullptr;
};
