#pragma once
// The editor options every source editor receives, kept in the registry under
// "<root>\Options\Editor", and the "&Editor Options" command with its dialog.
//
// Stored forms: Booleans and integers as integer values, colours as "#rrggbb", TabMode by its
// name ("tmSpaces", ...), TabStops as text, fonts in QFont's text form. An ordinal option at
// its declared default is not stored (a value left from an earlier save is removed), so a
// changed default in a later version reaches users who never changed the option.

#include <QDialog>
#include <QHash>
#include <QObject>
#include <functional>

class QAction;
class QWidget;
class TSynEditorOptionsProxy;
class TSyntaxMemo;
class TfrmOrvaler;

// The one set of options, created and loaded on first call; freed with the application.
TSynEditorOptionsProxy* EditorOptions();
void LoadEditorOptions(TSynEditorOptionsProxy& options);
void SaveEditorOptions(const TSynEditorOptionsProxy& options);
// Gives the options to an editor the first time it is passed here; later calls leave the
// editor's own view toggles (word wrap, ...) alone.
void ApplyEditorOptionsOnce(TSyntaxMemo* editor);

// One control per option, named after it (check box, spin box, combo box, line edit, or a
// button that opens the colour or font dialog).
class TEditorOptionsDialog : public QDialog {
    Q_OBJECT
public:
    TEditorOptionsDialog(TSynEditorOptionsProxy& options, QWidget* parent = nullptr);
    // Writes the controls into the options given at construction.
    void WriteBack();
    QWidget* Control(const QString& name) const { return controls_.value(name); }

    // Replaceable so tests pick colours and fonts without the modal choosers.
    std::function<bool(QColor& colour)> pickColour;
    std::function<bool(QFont& font)> pickFont;

private:
    TSynEditorOptionsProxy& options_;
    QHash<QString, QWidget*> controls_;
    QHash<QString, QVariant> picked_;
};

class TEditorOptionsCommand : public QObject {
    Q_OBJECT
public:
    explicit TEditorOptionsCommand(TfrmOrvaler* window);
    void Execute();

    QAction* EditorOptionsAction = nullptr;
    // Runs the dialog modally; returns whether it closed with OK.
    std::function<bool(TEditorOptionsDialog& dialog)> execDialog;

private:
    TfrmOrvaler* window_;
};
