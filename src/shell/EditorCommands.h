#pragma once
// The editing, searching and view commands of the main window's menus and tool bars. They act
// on the editor of the active source; with no source open they are disabled.

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>

class QAction;
class QMenu;
class QToolBar;
class QWidget;
class TECSyntaxMemoFrame;

class TEditorCommands : public QObject {
public:
    explicit TEditorCommands(QWidget* window);

    // Commands by object name ("ecUndo", "ecFind", "ecToggleBookmark3", ...).
    QAction* action(const QString& name) const { return actions_.value(name); }

    // The widget whose children get the commands' keys: the panel that shows the sources.
    void SetShortcutScope(QWidget* scope);

    // The editor frame of the active source, or none.
    static TECSyntaxMemoFrame* CurrentFrame();

    void FillEditMenu(QMenu* menu) const;
    void FillSearchMenu(QMenu* menu) const;
    void FillViewMenu(QMenu* menu) const;
    void FillSearchBar(QToolBar* bar) const;
    // The "Edit" bar's editing items; the save button goes in front of them, with a separator.
    void FillEditBar(QToolBar* bar) const;

    // Enables the commands when there is an editor and takes the view check marks from it.
    void UpdateState();

    // Dialog points, replaceable so tests answer without a modal loop.
    std::function<void(const QString& text)> showInfoBox;
    // Returns false when the user cancels.
    std::function<bool(const QString& title, const QString& label, QString& text)> askText;
    std::function<bool(int max, int& line)> askLineNumber;
    // Answers with QMessageBox::Yes, No, YesToAll or Cancel.
    std::function<int(const QString& prompt)> askReplace;

    QString LastSearch;

private:
    QAction* add(const char* name, const QString& caption, const QKeySequence& key,
                 std::function<void(TECSyntaxMemoFrame*)> run);

    void find();
    void searchAgain(bool forward);
    void replace();
    void findCurrentWord(bool forward);
    void gotoLine();
    void notFound(const QString& text);
    void commentLines(bool comment);
    void sortLines(bool ascending);
    void indentLines(bool indent);
    void collapseSelection();

    QWidget* window_;
    QHash<QString, QAction*> actions_;
    QList<QAction*> all_;
    // Dropped caret positions, kept for the editor they were dropped in.
    QPointer<QWidget> markerEditor_;
    QList<int> markers_;
};
