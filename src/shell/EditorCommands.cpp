/*
 * TEditorCommands creates one QAction per editing command through add(), which files it by object
 * name and in a list. When an action fires, it looks up the active source's editor frame with
 * CurrentFrame and runs its function there, or does nothing when there is none. The Fill methods
 * put these same actions into menus and tool bars. UpdateState enables or disables them all and
 * syncs the two checkable ones. Dialogs go through replaceable function members. The search
 * commands share LastSearch, and the marker commands share a position stack tied to one editor.
 */
#include "shell/EditorCommands.h"

#include "model/SourceManager.h"
#include "ui/editor/ecsyntaxmemoframe.h"
#include "ui/editor/framesourceeditor.h"
#include "ui/editor/rtfexport.h"
#include "ui/editor/syntaxmanager.h"
#include "ui/editor/syntaxmemo.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QToolBar>
#include <algorithm>

namespace {

// The lines a line command works on: the selected ones, or the caret line. A selection that
// ends at the start of a line does not take that line.
std::pair<int, int> selectedLines(QsciScintilla* e)
{
    int lf, ixf, lt, ixt;
    e->getSelection(&lf, &ixf, &lt, &ixt);
    if (lf < 0) {
        int line, index;
        e->getCursorPosition(&line, &index);
        return {line, line};
    }
    if (lt > lf && ixt == 0)
        --lt;
    return {lf, lt};
}

QString lineWithoutEol(QsciScintilla* e, int line)
{
    QString t = e->text(line);
    // All trailing CR and LF characters are removed, so "\r\n", "\r" and "\n" endings give the
    // same text.
    while (t.endsWith(u'\n') || t.endsWith(u'\r'))
        t.chop(1);
    return t;
}

QString eolString(QsciScintilla* e)
{
    switch (e->eolMode()) {
    case QsciScintilla::EolWindows: return QStringLiteral("\r\n");
    case QsciScintilla::EolMac: return QStringLiteral("\r");
    default: return QStringLiteral("\n");
    }
}

// Selects from the start of `first` to the end of `last`, line ends excluded.
void selectLines(QsciScintilla* e, int first, int last)
{
    // SCI_GETLINEENDPOSITION is the position before the line end, so the terminator of the last
    // line stays outside the selection.
    const long from = e->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, first);
    const long to = e->SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, last);
    e->SendScintilla(QsciScintillaBase::SCI_SETSEL, from, to);
}

constexpr int FoldActionContract = 0; // SC_FOLDACTION_CONTRACT
constexpr int FoldActionExpand = 1;   // SC_FOLDACTION_EXPAND

} // namespace

TEditorCommands::TEditorCommands(QWidget* window) : QObject(window), window_(window)
{
    showInfoBox = [this](const QString& text) { QMessageBox::information(window_, QStringLiteral("Information"), text); };
    // The field starts with the given text. On Cancel, text is left unchanged and the result is
    // false.
    askText = [this](const QString& title, const QString& label, QString& text) {
        bool ok = false;
        const QString answer = QInputDialog::getText(window_, title, label, QLineEdit::Normal, text, &ok);
        if (ok)
            text = answer;
        return ok;
    };
    // The dialog starts at the current value of line and accepts 1 to max, or just 1 for an empty
    // count.
    askLineNumber = [this](int max, int& line) {
        bool ok = false;
        const int answer = QInputDialog::getInt(window_, QStringLiteral("Go to Line Number"),
                                                QStringLiteral("Line number:"), line, 1, std::max(1, max), 1, &ok);
        if (ok)
            line = answer;
        return ok;
    };
    // The result is the QMessageBox button pressed, as an int, which replace() compares against
    // Yes, YesToAll and Cancel.
    askReplace = [this](const QString& prompt) {
        return int(QMessageBox::question(window_, QStringLiteral("Confirm"), prompt,
                                         QMessageBox::Yes | QMessageBox::No | QMessageBox::YesToAll | QMessageBox::Cancel));
    };

    using F = TECSyntaxMemoFrame;
    add("ecUndo", QStringLiteral("&Undo"), QKeySequence(QStringLiteral("Ctrl+Z")), [](F* f) { f->ScriptText->undo(); });
    add("ecRedo", QStringLiteral("&Redo"), QKeySequence(QStringLiteral("Ctrl+Shift+Z")), [](F* f) { f->ScriptText->redo(); });
    add("ecCopy", QStringLiteral("&Copy"), QKeySequence(QStringLiteral("Ctrl+C")), [](F* f) { f->ScriptText->copy(); });
    add("ecCut", QStringLiteral("Cu&t"), QKeySequence(QStringLiteral("Ctrl+X")), [](F* f) { f->ScriptText->cut(); });
    add("ecPaste", QStringLiteral("&Paste"), QKeySequence(QStringLiteral("Ctrl+V")), [](F* f) { f->ScriptText->paste(); });
    add("ecClear", QStringLiteral("&Clear"), QKeySequence(QStringLiteral("Ctrl+Del")),
        [](F* f) { f->ScriptText->removeSelectedText(); });
    // The clipboard takes ownership of the QMimeData. The RTF bytes go under two MIME names.
    add("ecCopyAsRtf", QStringLiteral("Copy As RTF"), {}, [](F* f) {
        // The styled document as RTF, with its plain text for receivers that take no RTF.
        auto* data = new QMimeData;
        const QByteArray rtf = ExportToRtf(f->ScriptText);
        data->setData(QStringLiteral("text/rtf"), rtf);
        data->setData(QStringLiteral("application/rtf"), rtf);
        data->setText(f->ScriptText->text());
        QGuiApplication::clipboard()->setMimeData(data);
    });
    add("ecSelectAll", QStringLiteral("Select &All"), QKeySequence(QStringLiteral("Ctrl+A")),
        [](F* f) { f->ScriptText->selectAll(); });
    add("ecIndent", QStringLiteral("&Indent"), QKeySequence(QStringLiteral("Ctrl+Tab")), [this](F*) { indentLines(true); });
    add("ecUnindent", QStringLiteral("&Unindent"), QKeySequence(QStringLiteral("Shift+Tab")), [this](F*) { indentLines(false); });
    add("ecSortAscending", QStringLiteral("&Ascending"), {}, [this](F*) { sortLines(true); });
    add("ecSortDescending", QStringLiteral("&Descending"), {}, [this](F*) { sortLines(false); });
    add("ecCommentLines", QStringLiteral("Comment Lines"), {}, [this](F*) { commentLines(true); });
    add("ecUncommentLines", QStringLiteral("Uncomment Lines"), {}, [this](F*) { commentLines(false); });

    // Markers form a stack of raw positions for one editor; dropping one in another editor
    // discards the stack. The numbers are not adjusted when text before them changes.
    add("ecDropMarker", QStringLiteral("Drop marker"), QKeySequence(QStringLiteral("Alt+Home")), [this](F* f) {
        if (markerEditor_ != f->ScriptText)
            markers_.clear();
        markerEditor_ = f->ScriptText;
        markers_ << int(f->ScriptText->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS));
    });
    add("ecCollectMarker", QStringLiteral("Collect marker"), QKeySequence(QStringLiteral("Alt+End")), [this](F* f) {
        if (markerEditor_ != f->ScriptText || markers_.isEmpty())
            return;
        f->ScriptText->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, markers_.takeLast());
    });
    // Exchanges the caret and the top marker. With a marker at 120 and the caret at 40, the caret
    // goes to 120 and the marker becomes 40.
    add("ecSwapMarker", QStringLiteral("Swap marker"), QKeySequence(QStringLiteral("Shift+Alt+Home")), [this](F* f) {
        if (markerEditor_ != f->ScriptText || markers_.isEmpty())
            return;
        const int here = int(f->ScriptText->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS));
        f->ScriptText->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, markers_.last());
        markers_.last() = here;
    });
    // Makes ten pairs, ecToggleBookmark0..9 on Ctrl+Shift+n and ecGotoBookmark0..9 on Ctrl+n.
    for (int n = 0; n <= 9; ++n) {
        add(QStringLiteral("ecToggleBookmark%1").arg(n).toLatin1().constData(), QStringLiteral("Toggle Bookmark %1").arg(n),
            QKeySequence(QStringLiteral("Ctrl+Shift+%1").arg(n)), [n](F* f) { f->ToggleBookmark(n); });
        add(QStringLiteral("ecGotoBookmark%1").arg(n).toLatin1().constData(), QStringLiteral("Goto Bookmark %1").arg(n),
            QKeySequence(QStringLiteral("Ctrl+%1").arg(n)), [n](F* f) { f->GotoBookmark(n); });
    }
    add("ecMatchBracket", QStringLiteral("Jump to matching bracket"), QKeySequence(QStringLiteral("Ctrl+[")),
        [](F* f) { f->ScriptText->moveToMatchingBrace(); });

    add("ecFind", QStringLiteral("&Find..."), QKeySequence(QStringLiteral("Ctrl+F")), [this](F*) { find(); });
    add("ecSearchAgain", QStringLiteral("Search Again"), QKeySequence(QStringLiteral("F3")), [this](F*) { searchAgain(true); });
    add("ecSearchPrior", QStringLiteral("Search Prior"), QKeySequence(QStringLiteral("Shift+F3")),
        [this](F*) { searchAgain(false); });
    add("ecReplace", QStringLiteral("&Replace ..."), QKeySequence(QStringLiteral("Ctrl+R")), [this](F*) { replace(); });
    add("ecFindCurrentWordNext", QStringLiteral("Find Current Word Next"), QKeySequence(QStringLiteral("Ctrl+Shift+Down")),
        [this](F*) { findCurrentWord(true); });
    add("ecFindCurrentWordPrior", QStringLiteral("Find Current Word Prior"), QKeySequence(QStringLiteral("Ctrl+Shift+Up")),
        [this](F*) { findCurrentWord(false); });
    add("ecGotoLine", QStringLiteral("Go to Line Number"), QKeySequence(QStringLiteral("Alt+G")), [this](F*) { gotoLine(); });

    // The run function is empty; the work happens in the toggled handler. That is why UpdateState
    // blocks signals while setting the check mark.
    QAction* nonPrinted = add("ecShowNonPrinted", QStringLiteral("Show non printed"), {}, [](F*) {});
    nonPrinted->setCheckable(true);
    connect(nonPrinted, &QAction::toggled, this, [](bool on) {
        if (F* f = CurrentFrame()) {
            f->ScriptText->setWhitespaceVisibility(on ? QsciScintilla::WsVisible : QsciScintilla::WsInvisible);
            f->ScriptText->setEolVisibility(on);
        }
    });
    QAction* wrap = add("ecWordWrap", QStringLiteral("Word wrap"), {}, [](F*) {});
    wrap->setCheckable(true);
    connect(wrap, &QAction::toggled, this, [](bool on) {
        if (F* f = CurrentFrame())
            f->ScriptText->setWrapMode(on ? QsciScintilla::WrapWord : QsciScintilla::WrapNone);
    });
    add("ecFullExpand", QStringLiteral("Full Expand"), {},
        [](F* f) { f->ScriptText->SendScintilla(QsciScintillaBase::SCI_FOLDALL, FoldActionExpand); });
    add("ecFullCollapse", QStringLiteral("Full Collapse"), {},
        [](F* f) { f->ScriptText->SendScintilla(QsciScintillaBase::SCI_FOLDALL, FoldActionContract); });
    add("ecCollapseSelection", QStringLiteral("Collapse Selection"), {}, [this](F*) { collapseSelection(); });
    add("ecToggleCollapse", QStringLiteral("Toggle Collapse"), QKeySequence(QStringLiteral("Ctrl+=")),
        [](F* f) { f->ScriptText->foldLine(f->ScriptText->CaretLine()); });

    // Sets the initial enabled state from whatever frame is active at construction.
    UpdateState();
}

// Each action is parented to the window and run only on a current frame. A second action with the
// same name would replace the first in the name map but stay in all_.
QAction* TEditorCommands::add(const char* name, const QString& caption, const QKeySequence& key,
                              std::function<void(TECSyntaxMemoFrame*)> run)
{
    auto* a = new QAction(caption, window_);
    a->setObjectName(QString::fromLatin1(name));
    a->setShortcut(key);
    a->setProperty("category", QStringLiteral("Edit"));
    // The keys act where the sources are shown (SetShortcutScope): elsewhere in the window
    // Shift+Tab, Ctrl+C or F3 keep their ordinary meaning for the focused panel.
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(a, &QAction::triggered, this, [run = std::move(run)] {
        if (TECSyntaxMemoFrame* f = CurrentFrame())
            run(f);
    });
    actions_.insert(a->objectName(), a);
    all_ << a;
    return a;
}

void TEditorCommands::SetShortcutScope(QWidget* scope)
{
    // The actions' shortcuts work while focus is inside scope or its children.
    scope->addActions(all_);
}

// Returns null when there is no SourceManager, no active source, a frame that is not an editor
// frame, or one without ScriptText.
TECSyntaxMemoFrame* TEditorCommands::CurrentFrame()
{
    TDebuggerSource* source = SourceManager ? SourceManager->ActiveSource() : nullptr;
    TECSyntaxMemoFrame* frame = source ? TFrameSourceEditor::FrameOf(source->Frame()) : nullptr;
    return frame && frame->ScriptText ? frame : nullptr;
}

void TEditorCommands::UpdateState()
{
    // Enabling follows the frame current at this call; with no frame every command is disabled.
    TECSyntaxMemoFrame* f = CurrentFrame();
    for (QAction* a : all_)
        a->setEnabled(f != nullptr);
    if (!f)
        return;
    // The check marks show the current editor's state; setting them must not change it back.
    QAction* nonPrinted = action(QStringLiteral("ecShowNonPrinted"));
    QAction* wrap = action(QStringLiteral("ecWordWrap"));
    const QSignalBlocker b1(nonPrinted), b2(wrap);
    nonPrinted->setChecked(f->ScriptText->whitespaceVisibility() != QsciScintilla::WsInvisible);
    wrap->setChecked(f->ScriptText->wrapMode() != QsciScintilla::WrapNone);
}

void TEditorCommands::FillEditMenu(QMenu* m) const
{
    auto a = [this](const char* n) { return action(QString::fromLatin1(n)); };
    m->addAction(a("ecUndo"));
    m->addAction(a("ecRedo"));
    m->addSeparator();
    for (const char* n : {"ecCopy", "ecCut", "ecPaste", "ecClear", "ecCopyAsRtf"})
        m->addAction(a(n));
    m->addSeparator();
    m->addAction(a("ecSelectAll"));
    m->addSeparator();
    QMenu* sort = m->addMenu(QStringLiteral("Sort Lines"));
    sort->addAction(a("ecSortAscending"));
    sort->addAction(a("ecSortDescending"));
    QMenu* comment = m->addMenu(QStringLiteral("Comment/Uncomment"));
    comment->addAction(a("ecCommentLines"));
    comment->addAction(a("ecUncommentLines"));
    m->addSeparator();
    QMenu* marker = m->addMenu(QStringLiteral("Marker"));
    for (const char* n : {"ecDropMarker", "ecCollectMarker", "ecSwapMarker"})
        marker->addAction(a(n));
    QMenu* toggle = m->addMenu(QStringLiteral("Toggle Bookmarks"));
    QMenu* go = m->addMenu(QStringLiteral("Goto Bookmarks"));
    for (int n = 0; n <= 9; ++n) {
        toggle->addAction(action(QStringLiteral("ecToggleBookmark%1").arg(n)));
        go->addAction(action(QStringLiteral("ecGotoBookmark%1").arg(n)));
    }
    m->addSeparator();
    m->addAction(a("ecMatchBracket"));
}

void TEditorCommands::FillSearchMenu(QMenu* m) const
{
    auto a = [this](const char* n) { return action(QString::fromLatin1(n)); };
    for (const char* n : {"ecFind", "ecSearchAgain", "ecReplace"})
        m->addAction(a(n));
    m->addSeparator();
    m->addAction(a("ecFindCurrentWordNext"));
    m->addAction(a("ecFindCurrentWordPrior"));
    m->addSeparator();
    m->addAction(a("ecGotoLine"));
    // Search Prior has no menu item; its key still works through the window.
}

void TEditorCommands::FillViewMenu(QMenu* m) const
{
    auto a = [this](const char* n) { return action(QString::fromLatin1(n)); };
    m->addAction(a("ecShowNonPrinted"));
    m->addAction(a("ecWordWrap"));
    m->addSeparator();
    for (const char* n : {"ecFullExpand", "ecFullCollapse", "ecCollapseSelection", "ecToggleCollapse"})
        m->addAction(a(n));
}

void TEditorCommands::FillSearchBar(QToolBar* bar) const
{
    for (const char* n : {"ecFind", "ecReplace", "ecFindCurrentWordNext", "ecFindCurrentWordPrior"})
        bar->addAction(action(QString::fromLatin1(n)));
}

void TEditorCommands::FillEditBar(QToolBar* bar) const
{
    auto a = [this](const char* n) { return action(QString::fromLatin1(n)); };
    bar->addAction(a("ecUndo"));
    bar->addAction(a("ecRedo"));
    bar->addSeparator();
    for (const char* n : {"ecCopy", "ecCut", "ecPaste", "ecClear"})
        bar->addAction(a(n));
    bar->addSeparator();
    bar->addAction(a("ecShowNonPrinted"));
    bar->addAction(a("ecWordWrap"));
    bar->addSeparator();
    bar->addAction(a("ecCommentLines"));
    bar->addAction(a("ecUncommentLines"));
}

void TEditorCommands::notFound(const QString& text)
{
    // showInfoBox is checked because it is a replaceable member that may be empty.
    if (showInfoBox)
        showInfoBox(QStringLiteral("Search string '%1' not found.").arg(text));
}

void TEditorCommands::find()
{
    TECSyntaxMemoFrame* f = CurrentFrame();
    if (!f || !askText)
        return;
    // The prompt starts with the selection, or with the last search when nothing is selected.
    QString text = f->ScriptText->hasSelectedText() ? f->ScriptText->selectedText() : LastSearch;
    if (!askText(QStringLiteral("Find"), QStringLiteral("Text to find:"), text) || text.isEmpty())
        return;
    LastSearch = text;
    // The search ignores case, does not wrap, and goes forward from the caret.
    if (!f->ScriptText->findFirst(text, false, false, false, false, true))
        notFound(text);
}

void TEditorCommands::searchAgain(bool forward)
{
    TECSyntaxMemoFrame* f = CurrentFrame();
    if (!f)
        return;
    // With no previous search, the Find dialog opens instead.
    if (LastSearch.isEmpty()) {
        find();
        return;
    }
    // Searching again from the selection: forwards from its end, backwards from its start, so
    // that the match already selected is not found once more.
    int lf, ixf, lt, ixt;
    // With a match selected at (4,10)-(4,15), forward searching starts at (4,15) and backward at
    // (4,10). With no selection, line and index stay -1, which means the caret.
    f->ScriptText->getSelection(&lf, &ixf, &lt, &ixt);
    int line = -1, index = -1;
    if (lf >= 0) {
        line = forward ? lt : lf;
        index = forward ? ixt : ixf;
    }
    if (!f->ScriptText->findFirst(LastSearch, false, false, false, false, forward, line, index))
        notFound(LastSearch);
}

void TEditorCommands::findCurrentWord(bool forward)
{
    TECSyntaxMemoFrame* f = CurrentFrame();
    if (!f)
        return;
    TSyntaxMemo* e = f->ScriptText;
    const long pos = e->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
    // Only word characters count. When the caret is not on a word, end <= start and nothing
    // happens.
    const long start = e->SendScintilla(QsciScintillaBase::SCI_WORDSTARTPOSITION, pos, true);
    const long end = e->SendScintilla(QsciScintillaBase::SCI_WORDENDPOSITION, pos, true);
    if (end <= start)
        return;
    const QString word = e->text(int(start), int(end));
    // The word becomes LastSearch, so F3 and Shift+F3 continue with it.
    LastSearch = word;
    int line, index;
    e->lineIndexFromPosition(int(forward ? end : start), &line, &index);
    // This is a whole-word, case-insensitive search, started after the word going forward and
    // before it going backward.
    if (!e->findFirst(word, false, false, true, false, forward, line, index))
        notFound(word);
}

// Asks for the search text, then the replacement; cancelling either stops the command. An empty
// replacement deletes each accepted match. All replacements form one undo step.
void TEditorCommands::replace()
{
    TECSyntaxMemoFrame* f = CurrentFrame();
    if (!f || !askText || !askReplace)
        return;
    QString search = f->ScriptText->hasSelectedText() ? f->ScriptText->selectedText() : LastSearch;
    if (!askText(QStringLiteral("Replace"), QStringLiteral("Text to find:"), search) || search.isEmpty())
        return;
    QString replacement;
    if (!askText(QStringLiteral("Replace"), QStringLiteral("Replace with:"), replacement))
        return;
    LastSearch = search;
    TSyntaxMemo* e = f->ScriptText;
    if (!e->findFirst(search, false, false, false, false, true)) {
        notFound(search);
        return;
    }
    bool all = false;
    e->beginUndoAction();
    // Each replacement moves the search past its own text, so the loop ends even when the
    // replacement contains what is searched; the bound guards against an editor that does not.
    for (int guard = e->length() + 1; guard > 0; --guard) {
        // After YesToAll, no further questions are asked. No replaces nothing and moves to the
        // next match.
        const int answer = all ? int(QMessageBox::Yes) : askReplace(QStringLiteral("Replace this occurence of '%1'?").arg(search));
        if (answer == QMessageBox::Cancel)
            break;
        if (answer == QMessageBox::YesToAll)
            all = true;
        if (answer == QMessageBox::Yes || answer == QMessageBox::YesToAll)
            e->replace(replacement);
        // findNext repeats the search set up by findFirst, from the current position.
        if (!e->findNext())
            break;
    }
    e->endUndoAction();
}

void TEditorCommands::gotoLine()
{
    TECSyntaxMemoFrame* f = CurrentFrame();
    if (!f || !askLineNumber)
        return;
    // Line numbers are 1-based for the user and 0-based for GotoLine.
    int line = f->ScriptText->CaretLine() + 1;
    const int count = f->ScriptText->lines();
    if (!askLineNumber(count, line))
        return;
    // The clamp also covers a replaced prompt. With 50 lines, an answer of 80 becomes 50 and goes
    // to line index 49.
    f->GotoLine(std::clamp(line, 1, std::max(1, count)) - 1);
}

void TEditorCommands::commentLines(bool comment)
{
    TECSyntaxMemoFrame* f = CurrentFrame();
    if (!f || !f->SyntaxManager1)
        return;
    // The marker comes from the lexer table entry for the current syntax. An index outside the
    // table, or a lexer without a line comment, does nothing.
    const int index = f->SyntaxManager1->CurrentIndex();
    const auto& table = TSyntaxManager::LexerTable();
    if (index < 0 || index >= int(table.size()) || !table[size_t(index)].LineComment ||
        !*table[size_t(index)].LineComment)
        return;
    const QString mark = QString::fromLatin1(table[size_t(index)].LineComment);
    TSyntaxMemo* e = f->ScriptText;
    const auto [first, last] = selectedLines(e);
    e->beginUndoAction();
    for (int line = first; line <= last; ++line) {
        if (comment) {
            // The marker goes in at column 0. For example, "  x" becomes "//  x", which
            // uncommenting turns back into "  x".
            e->insertAt(mark, line, 0);
            continue;
        }
        const QString text = lineWithoutEol(e, line);
        int col = 0;
        while (col < text.size() && (text[col] == u' ' || text[col] == u'\t'))
            ++col;
        // Only the first marker after leading blanks is removed. With "//", the line "    // x"
        // becomes "     x". Lines without a marker stay as they are.
        if (text.mid(col, mark.size()) == mark) {
            e->setSelection(line, col, line, col + int(mark.size()));
            e->removeSelectedText();
        }
    }
    e->endUndoAction();
    // The whole line range is selected again, so the command can be repeated on the same lines.
    selectLines(e, first, last);
}

void TEditorCommands::sortLines(bool ascending)
{
    TECSyntaxMemoFrame* f = CurrentFrame();
    if (!f)
        return;
    TSyntaxMemo* e = f->ScriptText;
    const auto [first, last] = selectedLines(e);
    // A range of fewer than two lines has nothing to sort.
    if (last <= first)
        return;
    QStringList lines;
    for (int line = first; line <= last; ++line)
        lines << lineWithoutEol(e, line);
    // Case-insensitive and stable, so lines equal apart from case keep their order. Ascending
    // turns ["b","A","a"] into ["A","a","b"].
    std::stable_sort(lines.begin(), lines.end(), [ascending](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return ascending ? c < 0 : c > 0;
    });
    // Join with the line end the document already uses there, whatever the editor's mode.
    const QString firstLine = e->text(first);
    QString eol = firstLine.mid(lineWithoutEol(e, first).size());
    if (eol.isEmpty())
        eol = eolString(e);
    // Positions, not line indexes: they are exact whatever characters the lines hold.
    e->beginUndoAction();
    selectLines(e, first, last);
    // The range ends before the last line's terminator, so that terminator stays in place and only
    // the joins use eol.
    e->replaceSelectedText(lines.join(eol));
    e->endUndoAction();
    selectLines(e, first, last);
}

void TEditorCommands::indentLines(bool indent)
{
    TECSyntaxMemoFrame* f = CurrentFrame();
    if (!f)
        return;
    TSyntaxMemo* e = f->ScriptText;
    const auto [first, last] = selectedLines(e);
    e->beginUndoAction();
    // Each line moves one indentation level, and the whole range is a single undo step.
    for (int line = first; line <= last; ++line)
        indent ? e->indent(line) : e->unindent(line);
    e->endUndoAction();
}

void TEditorCommands::collapseSelection()
{
    TECSyntaxMemoFrame* f = CurrentFrame();
    if (!f)
        return;
    TSyntaxMemo* e = f->ScriptText;
    const auto [first, last] = selectedLines(e);
    for (int line = first; line <= last; ++line) {
        const long level = e->SendScintilla(QsciScintillaBase::SCI_GETFOLDLEVEL, line);
        // Only fold header lines are contracted; other lines in the range are skipped.
        if (level & QsciScintillaBase::SC_FOLDLEVELHEADERFLAG)
            e->SendScintilla(QsciScintillaBase::SCI_FOLDLINE, line, FoldActionContract);
    }
}
