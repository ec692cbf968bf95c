/*
 * Lets the user change a working copy of a key mapping, with one row per editor command table
 * entry showing its two shortcuts. A read-only capture field records the key to give, and Assign,
 * As second and Remove change working_ and redraw the rows they touch. updateState runs after
 * every row change, capture and edit to enable the buttons and explain conflicts. The mapping
 * passed to the constructor is only read when filling working_; the caller takes the result
 * through Mapping() after OK.
 */
#include "shell/KeyMappingDialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// Column 0 of each row keeps its command number under this role, which ItemOf and SelectedCommand
// read back.
constexpr int CommandRole = Qt::UserRole;

QString commandName(const TEditorCommandEntry& e)
{
    // Removes mnemonic markers, so "&Save" shows as "Save" in rows and conflict messages.
    return QString(e.Name).remove(u'&');
}
} // namespace

TKeyCaptureEdit::TKeyCaptureEdit(QWidget* parent) : QLineEdit(parent)
{
    // Read-only, so typed characters never enter the text; event() alone decides what the field
    // shows.
    setReadOnly(true);
    setPlaceholderText(QStringLiteral("Press a key combination"));
}

void TKeyCaptureEdit::SetShortCut(int shortCut)
{
    // Emits even when the value is unchanged. 0 means no key, which is what plain Backspace sets.
    shortCut_ = shortCut;
    setText(ShortCutText(shortCut));
    emit ShortCutChanged(shortCut);
}

// Decides which presses become shortcuts. Tab and Backtab without Ctrl or Alt still move focus,
// and Escape, Return and Enter with no modifier still reach the dialog. So Ctrl+Tab and
// Shift+Return are captured as keys.
bool TKeyCaptureEdit::captures(const QKeyEvent* e) const
{
    // Meta is masked out here, so Meta+Escape counts as plain Escape and is not captured.
    const Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    const int key = e->key();
    const bool plain = !(mods & (Qt::ControlModifier | Qt::AltModifier));
    // Keyboard users must be able to leave the field and to close the dialog.
    if (plain && (key == Qt::Key_Tab || key == Qt::Key_Backtab))
        return false;
    if (mods == Qt::NoModifier && (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter))
        return false;
    return true;
}

bool TKeyCaptureEdit::event(QEvent* e)
{
    if (e->type() == QEvent::ShortcutOverride || e->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(e);
        if (!captures(ke))
            return QLineEdit::event(e);
        // No shortcut, mnemonic or default button takes a key meant for the field.
        ke->accept();
        // Accepting the override is all that is needed here; the same key then arrives as a
        // KeyPress, which does the recording.
        if (e->type() == QEvent::ShortcutOverride)
            return true;
        switch (ke->key()) {
        // A modifier pressed on its own changes nothing, so holding Ctrl before pressing S does
        // not record a key.
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_Meta:
        case Qt::Key_AltGr:
            return true;
        case Qt::Key_Backspace:
            // Only plain Backspace empties the field; Ctrl+Backspace falls through and is recorded
            // as a shortcut.
            if (ke->modifiers() == Qt::NoModifier) {
                SetShortCut(0);
                return true;
            }
            break;
        default:
            break;
        }
        // A press that ShortCutFromKeyEvent turns into 0 leaves the previous key in the field.
        if (const int value = ShortCutFromKeyEvent(ke))
            SetShortCut(value);
        return true;
    }
    return QLineEdit::event(e);
}

// ---------------------------------------------------------------------------------------

TKeyMappingDialog::TKeyMappingDialog(const TSyntKeyMapping& mapping, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("KeyMappingDialog"));
    setWindowTitle(QStringLiteral("Customize Key Mapping"));
    setAccessibleName(windowTitle());
    // Every edit below goes to working_ only.
    working_.Assign(mapping);

    lvCommands = new QTreeWidget(this);
    lvCommands->setObjectName(QStringLiteral("lvCommands"));
    lvCommands->setAccessibleName(QStringLiteral("Commands"));
    lvCommands->setHeaderLabels({QStringLiteral("Command"), QStringLiteral("Shortcut"), QStringLiteral("Second shortcut")});
    lvCommands->setRootIsDecorated(false);
    lvCommands->setUniformRowHeights(true);
    lvCommands->setAllColumnsShowFocus(true);
    lvCommands->header()->setStretchLastSection(false);
    lvCommands->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    lvCommands->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    lvCommands->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);

    auto* keyLabel = new QLabel(QStringLiteral("&New shortcut:"), this);
    edKey = new TKeyCaptureEdit(this);
    edKey->setObjectName(QStringLiteral("edKey"));
    edKey->setAccessibleName(QStringLiteral("New shortcut"));
    edKey->setAccessibleDescription(QStringLiteral("Press the key combination to assign; Backspace empties the field"));
    keyLabel->setBuddy(edKey);
    lbConflict = new QLabel(this);
    lbConflict->setObjectName(QStringLiteral("lbConflict"));
    lbConflict->setAccessibleName(QStringLiteral("Conflict"));
    lbConflict->setWordWrap(true);
    btAssign = new QPushButton(QStringLiteral("&Assign"), this);
    btAssign->setObjectName(QStringLiteral("btAssign"));
    btAssign->setAccessibleName(QStringLiteral("Assign"));
    // These buttons never become the default button, so a Return passed through by the capture
    // field reaches the button box.
    btAssign->setAutoDefault(false);
    btAssignSecond = new QPushButton(QStringLiteral("As &second"), this);
    btAssignSecond->setObjectName(QStringLiteral("btAssignSecond"));
    btAssignSecond->setAccessibleName(QStringLiteral("Assign as second shortcut"));
    btAssignSecond->setAutoDefault(false);
    btRemove = new QPushButton(QStringLiteral("&Remove"), this);
    btRemove->setObjectName(QStringLiteral("btRemove"));
    btRemove->setAccessibleName(QStringLiteral("Remove"));
    btRemove->setAutoDefault(false);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttons"));

    auto* keyRow = new QGridLayout;
    keyRow->addWidget(keyLabel, 0, 0);
    keyRow->addWidget(edKey, 0, 1);
    keyRow->addWidget(btAssign, 0, 2);
    keyRow->addWidget(btAssignSecond, 0, 3);
    keyRow->addWidget(btRemove, 0, 4);
    keyRow->addWidget(lbConflict, 1, 1, 1, 4);
    keyRow->setColumnStretch(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lvCommands, 1);
    layout->addLayout(keyRow);
    layout->addWidget(buttons);
    resize(520, 460);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(lvCommands, &QTreeWidget::currentItemChanged, this, [this] { updateState(); });
    connect(edKey, &TKeyCaptureEdit::ShortCutChanged, this, [this] { updateState(); });
    connect(btAssign, &QPushButton::clicked, this, [this] { assign(false); });
    connect(btAssignSecond, &QPushButton::clicked, this, [this] { assign(true); });
    connect(btRemove, &QPushButton::clicked, this, &TKeyMappingDialog::remove);

    // Selecting the first row emits currentItemChanged, which already runs updateState. The
    // explicit call also covers a table with no rows.
    fill();
    if (lvCommands->topLevelItemCount() > 0)
        lvCommands->setCurrentItem(lvCommands->topLevelItem(0));
    updateState();
}

void TKeyMappingDialog::fill()
{
    lvCommands->clear();
    // The debugger's commands (negative numbers) before the editor's, each part in table order.
    std::vector<const TEditorCommandEntry*> entries;
    for (const TEditorCommandEntry& e : EditorCommandTable())
        entries.push_back(&e);
    // stable_partition keeps table order within each part. For example, a table of 600, -9999,
    // 601, -9998 is listed as -9999, -9998, 600, 601.
    std::stable_partition(entries.begin(), entries.end(), [](const TEditorCommandEntry* e) { return e->Command < 0; });
    for (const TEditorCommandEntry* entry : entries) {
        const TEditorCommandEntry& e = *entry;
        auto* item = new QTreeWidgetItem(lvCommands);
        item->setText(0, commandName(e));
        item->setData(0, CommandRole, e.Command);
        item->setToolTip(0, e.Description);
        refreshRow(item);
    }
}

void TKeyMappingDialog::refreshRow(QTreeWidgetItem* item) const
{
    int first, second;
    // Both columns are always taken again from working_, so a row shows the copy's current keys.
    working_.ShortCutsOf(item->data(0, CommandRole).toInt(), first, second);
    item->setText(1, ShortCutText(first));
    item->setText(2, ShortCutText(second));
}

QTreeWidgetItem* TKeyMappingDialog::ItemOf(int command) const
{
    // Linear search over the rows; nullptr when no row holds the command.
    for (int i = 0; i < lvCommands->topLevelItemCount(); ++i)
        if (lvCommands->topLevelItem(i)->data(0, CommandRole).toInt() == command)
            return lvCommands->topLevelItem(i);
    return nullptr;
}

bool TKeyMappingDialog::SelectCommand(int command)
{
    QTreeWidgetItem* item = ItemOf(command);
    if (item)
        lvCommands->setCurrentItem(item);
    return item != nullptr;
}

int TKeyMappingDialog::SelectedCommand() const
{
    QTreeWidgetItem* item = lvCommands->currentItem();
    // 0 means no row is selected, and every caller stops or disables on 0.
    return item ? item->data(0, CommandRole).toInt() : 0;
}

void TKeyMappingDialog::updateState()
{
    const int command = SelectedCommand();
    const int key = edKey->ShortCut();
    int first = 0, second = 0;
    if (command)
        working_.ShortCutsOf(command, first, second);
    // Assign is disabled when the captured key is already one of the command's two keys. For
    // example, with Run holding F9 and F9 captured, both assign buttons are off and the label says
    // F9 is already this command's key.
    btAssign->setEnabled(command && key && key != first && key != second);
    btAssignSecond->setEnabled(btAssign->isEnabled());
    btRemove->setEnabled(command && (first || second));
    QString conflict;
    if (key) {
        // A nonzero result names the command holding the key, shown by name or by number when the
        // table has no entry for it.
        if (const int other = working_.CommandOf(key, command)) {
            const TEditorCommandEntry* e = FindEditorCommand(other);
            conflict = QStringLiteral("%1 is assigned to \"%2\"; Assign takes it away from that command.")
                           .arg(ShortCutText(key), e ? commandName(*e) : QString::number(other));
        } else if (key == first || key == second) {
            conflict = QStringLiteral("%1 is already this command's key.").arg(ShortCutText(key));
        }
    }
    lbConflict->setText(conflict);
}

void TKeyMappingDialog::assign(bool asSecond)
{
    const int command = SelectedCommand();
    const int key = edKey->ShortCut();
    if (!command || !key)
        return;
    // A key belongs to one command only: a shortcut claimed twice would run neither.
    int guard = int(EditorCommandTable().size());
    for (int other = working_.CommandOf(key, command); other && guard-- > 0; other = working_.CommandOf(key, command)) {
        int first, second;
        working_.ShortCutsOf(other, first, second);
        // Only the matching slot is emptied. For example, a command with F5 and Ctrl+F5 that loses
        // F5 keeps Ctrl+F5 as its second key.
        working_.SetShortCuts(other, first == key ? 0 : first, second == key ? 0 : second);
        if (QTreeWidgetItem* item = ItemOf(other))
            refreshRow(item);
    }
    int first, second;
    working_.ShortCutsOf(command, first, second);
    // The chosen slot is replaced and the other kept. For example, with Run at F9 and nothing
    // second, "As second" with F5 gives F9 and F5, while "Assign" gives F5 and nothing.
    if (first != key && second != key) {
        if (asSecond)
            working_.SetShortCuts(command, first, key);
        else
            working_.SetShortCuts(command, key, second);
    }
    if (QTreeWidgetItem* item = ItemOf(command))
        refreshRow(item);
    updateState();
}

void TKeyMappingDialog::remove()
{
    const int command = SelectedCommand();
    if (!command)
        return;
    // Clears both of the command's keys in working_ only; the shared mapping changes only if the
    // dialog is accepted.
    working_.SetShortCuts(command, 0, 0);
    if (QTreeWidgetItem* item = ItemOf(command))
        refreshRow(item);
    updateState();
}
