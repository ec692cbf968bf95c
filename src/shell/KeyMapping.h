#pragma once
// Key-mapping schemes: the debugger's commands in the editor command table, the three schemes
// of the Options menu's "Key Mapping" submenu, "Customize...", and the shortcuts and hints of
// every command that has an entry in the table. Stored in the registry under
// "<root>\Options\KeyMapping": "scheme" names the scheme, "scheme-<name>" holds the user's
// mapping text for that scheme when it differs from the built-in one.

#include <QObject>
#include <QString>
#include <functional>
#include <vector>

class QAction;
class QActionGroup;
class QMenu;
class TECSyntaxMemoFrame;
class TKeyMappingDialog;
class TSyntKeyMapping;
class TfrmOrvaler;

// The debugger's commands, in the order they join the table, each with the main-window
// command whose hint and shortcut follow it (empty when none does).
struct TDebuggerCommandDef {
    int Command;
    const char* Name;
    const char* Description;
    const char* DefaultKey;
    const char* ActionName;
    // The command keeps its own hint; only its keys follow the mapping.
    bool KeepsHint = false;
};
const std::vector<TDebuggerCommandDef>& DebuggerCommandDefs();
// Adds the debugger's commands to the editor command table.
void RegisterDebuggerCommands();

// Built-in mapping texts of the schemes.
extern const char* const kVSNetKeyMapping;
extern const char* const kEclipseKeyMapping;

class TKeyMappingSchemes : public QObject {
    Q_OBJECT
public:
    explicit TKeyMappingSchemes(TfrmOrvaler* window);

    // The key mapping all editors share.
    TSyntKeyMapping* SyntKeyMapping1 = nullptr;

    QAction* DelphiKeyMappingAction = nullptr;
    QAction* VSNetKeyMappingAction = nullptr;
    QAction* EclipseKeyMappingAction = nullptr;
    QAction* CustomizeKeyMappingAction = nullptr;
    QMenu* KeyMappingMenu = nullptr;

    // Selects the scheme the registry names (the default scheme for a missing or unknown name).
    void LoadKeyMappingScheme();
    void SelectKeyMappingScheme(const QString& name, const QString& builtInText);
    // Name and built-in text of the checked scheme; empty when none is checked.
    void GetSchemeDefaults(QString& name, QString& builtInText) const;
    void ApplyCommandShortcuts();
    // The shortcuts of a frame's own editing commands.
    void ApplyToFrame(TECSyntaxMemoFrame* frame) const;
    void CustomizeExecute();

    // Runs the Customize dialog modally; returns whether it closed with OK. Replaceable so
    // tests drive the dialog without a modal loop.
    std::function<bool(TKeyMappingDialog& dialog)> execDialog;

    static QString KeyMappingKey();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* makeScheme(const char* objectName, const QString& caption, const QString& scheme, const QString& text);
    QAction* commandAction(const char* name) const;
    TfrmOrvaler* window_;
    QActionGroup* group_ = nullptr;
};
