#pragma once
// "Customize...": every command of the editor command table with its keys under the current
// mapping. The user picks a command, presses a key combination in the capture field, sees
// which command already has it, and assigns or removes keys. The dialog edits a copy; the
// caller takes Mapping() on OK.

#include "ui/editor/keymapping.h"

#include <QDialog>
#include <QLineEdit>

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// A field that shows the key combination pressed in it. Plain Tab and Shift+Tab still move
// the focus, Esc and Enter still reach the dialog, Backspace empties the field.
class TKeyCaptureEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TKeyCaptureEdit(QWidget* parent = nullptr);
    int ShortCut() const { return shortCut_; }
    void SetShortCut(int shortCut);

signals:
    void ShortCutChanged(int shortCut);

protected:
    bool event(QEvent* e) override;

private:
    bool captures(const QKeyEvent* e) const;
    int shortCut_ = 0;
};

class TKeyMappingDialog : public QDialog {
    Q_OBJECT
public:
    TKeyMappingDialog(const TSyntKeyMapping& mapping, QWidget* parent = nullptr);

    const TSyntKeyMapping& Mapping() const { return working_; }
    // Selects the row of a command; false when the table has none.
    bool SelectCommand(int command);
    int SelectedCommand() const;
    QTreeWidgetItem* ItemOf(int command) const;

    QTreeWidget* lvCommands = nullptr;
    TKeyCaptureEdit* edKey = nullptr;
    QLabel* lbConflict = nullptr;
    QPushButton* btAssign = nullptr;
    QPushButton* btAssignSecond = nullptr;
    QPushButton* btRemove = nullptr;

private:
    void fill();
    void refreshRow(QTreeWidgetItem* item) const;
    void updateState();
    // Gives the captured key to the selected command as its first or its second shortcut.
    void assign(bool second);
    void remove();

    TSyntKeyMapping working_;
};
