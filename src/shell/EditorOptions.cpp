/*
 * Keeps one process-wide editor options object, reads and writes it as registry values under the
 * user's editor options path, and provides the dialog and menu command that edit it.
 * EditorOptions() creates that object on first use and loads it, and drops its pointer when the
 * object is destroyed. The command never edits the shared object directly. It applies the options
 * to a hidden editor, reads them back into a working copy, lets the dialog edit the copy, and then
 * routes the result through the hidden editor into the shared object before saving it and applying
 * it to the window's editors. ApplyEditorOptionsOnce and the command share a dynamic property flag
 * on each editor.
 */
#include "shell/EditorOptions.h"

#include "shell/frmOrvaler.h"
#include "ui/editor/syneditoroptionsproxy.h"
#include "ui/editor/syntaxmemo.h"
#include "util/registry.h"
#include "util/trace.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMetaEnum>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
// Dynamic property set on an editor once it has the options. ApplyEditorOptionsOnce tests it, and
// Execute sets it on every editor it updates.
const char* const kAppliedFlag = "orvalerEditorOptionsApplied";

QString optionsPath()
{
    return OrvalRegistryRoot() + QStringLiteral("\\Options\\Editor");
}

QMetaEnum tabModes()
{
    return QMetaEnum::fromType<TSynEditorOptionsProxy::TTabMode>();
}

QString colourText(const QColor& c)
{
    return c.name(QColor::HexRgb);
}

QString fontText(const QFont& f)
{
    // A font sized in pixels reports pointSize() as -1, so the pixel size is shown instead; a
    // 10-point font gives "Mono, 10".
    return QStringLiteral("%1, %2").arg(f.family()).arg(f.pointSize() > 0 ? f.pointSize() : f.pixelSize());
}

// Created by EditorOptions() with qApp as parent, so the application frees it.
TSynEditorOptionsProxy* theOptions = nullptr;
} // namespace

TSynEditorOptionsProxy* EditorOptions()
{
    if (!theOptions) {
        theOptions = new TSynEditorOptionsProxy(qApp);
        // Clears the pointer when the object is destroyed, so a later call builds and loads a new
        // one instead of returning a dangling pointer.
        QObject::connect(theOptions, &QObject::destroyed, [] { theOptions = nullptr; });
        LoadEditorOptions(*theOptions);
    }
    return theOptions;
}

void LoadEditorOptions(TSynEditorOptionsProxy& options)
{
    // With no key, every option keeps the value the proxy already holds.
    const TRegistryKey key = TRegistryKey::openRead(RegHive::CurrentUser, optionsPath());
    if (!key.exists())
        return;
    for (const QString& name : TSynEditorOptionsProxy::PropertyNames()) {
        // Each option is read in its own try block, so one failing value is traced and the
        // remaining options still load.
        try {
            if (!key.valueExists(name))
                continue;
            const QVariant initial = TSynEditorOptionsProxy::InitialValue(name);
            QVariant value;
            // TabMode is stored by enumerator name; an unknown name leaves value invalid.
            if (name == QLatin1String("TabMode")) {
                bool ok = false;
                const int mode = tabModes().keyToValue(key.readString(name).toLatin1().constData(), &ok);
                if (ok)
                    value = mode;
            } else if (initial.metaType().id() == QMetaType::QColor) {
                const QColor c = QColor::fromString(key.readString(name));
                if (c.isValid())
                    value = c;
            } else if (initial.metaType().id() == QMetaType::QFont) {
                QFont f;
                if (f.fromString(key.readString(name)))
                    value = f;
            } else if (initial.metaType().id() == QMetaType::QString) {
                value = key.readString(name);
            } else if (initial.metaType().id() == QMetaType::Bool) {
                value = key.readInteger(name) != 0;
            } else {
                value = key.readInteger(name);
            }
            // A value that cannot be read keeps the initial one.
            if (value.isValid())
                options.SetValue(name, value);
        } catch (const std::exception& e) {
            TraceException(QStringLiteral("LoadEditorOptions ") + name, e);
        }
    }
}

void SaveEditorOptions(const TSynEditorOptionsProxy& options)
{
    // One try block covers the whole save, so an exception part way leaves earlier options written
    // and later ones unchanged.
    try {
        const TRegistryKey key = TRegistryKey::openWrite(RegHive::CurrentUser, optionsPath());
        for (const QString& name : TSynEditorOptionsProxy::PropertyNames()) {
            // Deleting the value makes a later load keep the proxy's own value for this option.
            if (!options.IsStored(name)) {
                key.deleteValue(name);
                continue;
            }
            const QVariant value = options.Value(name);
            switch (value.metaType().id()) {
            case QMetaType::Bool:
                key.writeInteger(name, value.toBool() ? 1 : 0);
                break;
            case QMetaType::QColor:
                key.writeString(name, colourText(value.value<QColor>()));
                break;
            case QMetaType::QFont:
                key.writeString(name, value.value<QFont>().toString());
                break;
            case QMetaType::QString:
                key.writeString(name, value.toString());
                break;
            // Integers, including TabMode, land here; TabMode is written by its enumerator name,
            // every other option as a number.
            default:
                if (name == QLatin1String("TabMode"))
                    key.writeString(name, QString::fromLatin1(tabModes().valueToKey(value.toInt())));
                else
                    key.writeInteger(name, value.toInt());
            }
        }
    } catch (const std::exception& e) {
        TraceException(QStringLiteral("SaveEditorOptions"), e);
    }
}

void ApplyEditorOptionsOnce(TSyntaxMemo* editor)
{
    // A null editor is ignored. An editor already flagged is left alone, so settings changed on it
    // since keep their values.
    if (!editor || editor->property(kAppliedFlag).toBool())
        return;
    editor->setProperty(kAppliedFlag, true);
    EditorOptions()->ApplyTo(editor);
}

// ---------------------------------------------------------------------------------------

TEditorOptionsDialog::TEditorOptionsDialog(TSynEditorOptionsProxy& options, QWidget* parent)
    : QDialog(parent), options_(options)
{
    setObjectName(QStringLiteral("EditorOptionsDialog"));
    setWindowTitle(QStringLiteral("Editor Options"));
    setAccessibleName(windowTitle());
    // The default pickers open modal choosers. Each returns false on cancel and then leaves its
    // argument unchanged.
    pickColour = [this](QColor& colour) {
        const QColor c = QColorDialog::getColor(colour, this);
        if (!c.isValid())
            return false;
        colour = c;
        return true;
    };
    pickFont = [this](QFont& font) {
        bool ok = false;
        const QFont f = QFontDialog::getFont(&ok, font, this);
        if (ok)
            font = f;
        return ok;
    };

    auto* outer = new QVBoxLayout(this);
    auto* area = new QScrollArea(this);
    area->setWidgetResizable(true);
    auto* page = new QWidget(area);
    auto* grid = new QGridLayout(page);
    auto* form = new QFormLayout;
    // Counts check boxes so they fill two columns: box n goes to row n/2, column n%2. The fifth
    // box (n = 4) lands at row 2, column 0.
    int boolCount = 0;
    for (const QString& name : TSynEditorOptionsProxy::PropertyNames()) {
        const QVariant value = options.Value(name);
        QWidget* control = nullptr;
        if (value.metaType().id() == QMetaType::Bool) {
            auto* box = new QCheckBox(name, page);
            box->setChecked(value.toBool());
            grid->addWidget(box, boolCount / 2, boolCount % 2);
            ++boolCount;
            control = box;
        } else {
            if (name == QLatin1String("TabMode")) {
                auto* combo = new QComboBox(page);
                for (int i = 0; i < tabModes().keyCount(); ++i)
                    combo->addItem(QString::fromLatin1(tabModes().key(i)), tabModes().value(i));
                combo->setCurrentIndex(combo->findData(value.toInt()));
                control = combo;
            } else if (value.metaType().id() == QMetaType::Int) {
                auto* spin = new QSpinBox(page);
                // CollapseLevel and Tag accept -1, other integers start at 0, and all are capped
                // at 100000.
                spin->setRange(name == QLatin1String("CollapseLevel") || name == QLatin1String("Tag") ? -1 : 0, 100000);
                spin->setValue(value.toInt());
                control = spin;
            } else if (value.metaType().id() == QMetaType::QString) {
                control = new QLineEdit(value.toString(), page);
            } else {
                // Any option that is not a Bool, TabMode, Int or QString is shown as a colour or
                // font button.
                const bool colour = value.metaType().id() == QMetaType::QColor;
                auto* button = new QPushButton(colour ? colourText(value.value<QColor>()) : fontText(value.value<QFont>()), page);
                // Seeding picked_ means each pick starts from the last choice, and WriteBack still
                // writes the value when the button is never clicked.
                picked_.insert(name, value);
                // picked_ and the button text change only when the picker reports a choice; a
                // cancelled pick keeps the previous value.
                connect(button, &QPushButton::clicked, this, [this, name, button, colour] {
                    if (colour) {
                        QColor c = picked_.value(name).value<QColor>();
                        if (pickColour(c)) {
                            picked_.insert(name, c);
                            button->setText(colourText(c));
                        }
                    } else {
                        QFont f = picked_.value(name).value<QFont>();
                        if (pickFont(f)) {
                            picked_.insert(name, f);
                            button->setText(fontText(f));
                        }
                    }
                });
                control = button;
            }
            form->addRow(name, control);
        }
        control->setObjectName(name);
        control->setAccessibleName(name);
        controls_.insert(name, control);
    }
    // The form goes on the row after the check boxes: (boolCount + 1) / 2 rounds up. Five boxes
    // fill rows 0 to 2, so the form takes row 3 across both columns.
    grid->addLayout(form, (boolCount + 1) / 2, 0, 1, 2);
    area->setWidget(page);
    outer->addWidget(area);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    outer->addWidget(buttons);
    resize(560, 520);
}

void TEditorOptionsDialog::WriteBack()
{
    // The control's type decides how its value is read; colour and font buttons match no cast and
    // fall through to picked_.
    for (auto it = controls_.constBegin(); it != controls_.constEnd(); ++it) {
        const QString& name = it.key();
        if (auto* box = qobject_cast<QCheckBox*>(it.value()))
            options_.SetValue(name, box->isChecked());
        else if (auto* combo = qobject_cast<QComboBox*>(it.value()))
            options_.SetValue(name, combo->currentData().toInt());
        else if (auto* spin = qobject_cast<QSpinBox*>(it.value()))
            options_.SetValue(name, spin->value());
        else if (auto* edit = qobject_cast<QLineEdit*>(it.value()))
            options_.SetValue(name, edit->text());
        else if (picked_.contains(name))
            options_.SetValue(name, picked_.value(name));
    }
}

// ---------------------------------------------------------------------------------------

TEditorOptionsCommand::TEditorOptionsCommand(TfrmOrvaler* window) : QObject(window), window_(window)
{
    setObjectName(QStringLiteral("EditorOptionsCommand"));
    EditorOptionsAction = new QAction(QStringLiteral("&Editor Options"), window);
    EditorOptionsAction->setObjectName(QStringLiteral("EditorOptionsAction"));
    connect(EditorOptionsAction, &QAction::triggered, this, &TEditorOptionsCommand::Execute);
    // Without an OptionsMenu, the action exists but appears in no menu.
    if (auto* options = window->menuBar()->findChild<QMenu*>(QStringLiteral("OptionsMenu"))) {
        // Right after Debugger Options, ahead of the host settings.
        const QList<QAction*> items = options->actions();
        // Inserting before item 1 puts the action second; with fewer than two items, nullptr
        // appends it at the end.
        options->insertAction(items.size() > 1 ? items.at(1) : nullptr, EditorOptionsAction);
    }
    // Default runner, used unless replaced.
    execDialog = [](TEditorOptionsDialog& dialog) { return dialog.exec() == QDialog::Accepted; };
}

void TEditorOptionsCommand::Execute()
{
    // The dialog works on a hidden editor so that what it shows is what an editor holds.
    TSyntaxMemo scratch;
    scratch.hide();
    EditorOptions()->ApplyTo(&scratch);
    // The working copy starts from the hidden editor's state, so closing with Cancel leaves the
    // shared options untouched.
    TSynEditorOptionsProxy working;
    working.ReadFrom(&scratch);
    TEditorOptionsDialog dialog(working, window_);
    if (!execDialog(dialog))
        return;
    dialog.WriteBack();
    // The edited values pass through the hidden editor again, so the shared options receive what
    // an editor actually holds.
    working.ApplyTo(&scratch);
    EditorOptions()->ReadFrom(&scratch);
    SaveEditorOptions(*EditorOptions());
    // Every editor under the window, flagged or not, gets the new options and the flag, so a later
    // ApplyEditorOptionsOnce does not apply them again.
    for (TSyntaxMemo* editor : window_->findChildren<TSyntaxMemo*>()) {
        editor->setProperty(kAppliedFlag, true);
        EditorOptions()->ApplyTo(editor);
    }
}
