/*
 * Wraps a Scintilla-based editor (TSyntaxMemo) in a frame with a status bar, a context menu and a
 * glyph gutter that shows debugger state (breakpoints, execution point, selected call-stack frame)
 * read from Source. Text comes in through SetText or LoadFromFile. Just before the first edit,
 * every line gets an invisible anchor marker. From then on, UnitLineOf and EditorLineOf translate
 * between editor lines and lines of the loaded text, and all breakpoint and gutter queries use
 * those loaded-text lines. RefreshGutter runs before every paint and brings the visible lines'
 * markers, colours and margin numbers up to date. Code-line questions are queued and answered in
 * batches by a timer. Token hints and value copying go through handlers set by the host; they may
 * run the event loop, so the frame can be gone when they return.
 */
#include "ui/editor/ecsyntaxmemoframe.h"

#include "ui/editor/hyperlinkhighlighter.h"
#include "ui/editor/synlexeradapter.h"
#include "ui/editor/syntaxmanager.h"
#include "ui/editor/syntaxmemo.h"
#include "ui/syntax/syntanalysis.h"
#include "util/scripttext.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QSaveFile>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include <stdexcept>

using Sci = QsciScintillaBase;

namespace {

// Number of gutter objects; ObjectGlyphs, ObjectColours and the tests table in RefreshGutter each
// hold this many entries in the same order, so an object number indexes all three.
constexpr int GutterObjectCount = 7;
// An invisible marker on every loaded line, so edits can be mapped back to the lines that run.
constexpr int LineAnchorMarker = 24;
// The style of the mark under a line whose end is hidden.
constexpr int CutMarkStyle = 41;

// Every gutter object's glyph and line colours, by object number.
const int ObjectGlyphs[GutterObjectCount] = {ggCodeLine, ggExecPoint, ggExecOnBreakPoint, ggBreakPointNoCode,
                                             ggBreakPointEnabled, ggCallStackFrame, ggBreakPointDisabled};
// Object 0 (a plain code line) gets a glyph but no colour; since the first matching object colours
// a line, this order also sets colour priority.
const TLineColour ObjectColours[GutterObjectCount] = {lcNone, lcWhiteOnNavy, lcWhiteOnRed, lcLimeOnOlive,
                                                      lcWhiteOnRed, lcWhiteOnMaroon, lcRedOnLime};

// The action is a child of parent. Example: hint "Copy|Copy selection to clipboard" gives tool tip
// "Copy" and status tip "Copy selection to clipboard"; a hint without '|' is used for both.
QAction *MakeAction(QObject *parent, const QString &caption, const QKeySequence &shortcut, const QString &hint) {
  auto *a = new QAction(caption, parent);
  a->setShortcut(shortcut);
  // the hint reads "short|long": the short part is the tool tip, the long one the status text
  const int bar = int(hint.indexOf(QLatin1Char('|')));
  a->setToolTip(bar < 0 ? hint : hint.left(bar));
  a->setStatusTip(bar < 0 ? hint : hint.mid(bar + 1));
  a->setProperty("category", QStringLiteral("EC Editor"));
  return a;
}

} // namespace

// Order matters here: the glyph images must exist before SetupEditor defines markers from them,
// and the actions must exist before CreatePopupMenu adds them. SyntaxManager1 must also exist
// before CreatePopupMenu, because the menu is filled from it.
TECSyntaxMemoFrame::TECSyntaxMemoFrame(QWidget *parent) : QFrame(parent) {
  imglGutterGlyphs = CreateGutterGlyphs();

  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  Splitter2 = new QFrame(this);
  Splitter2->setObjectName(QStringLiteral("Splitter2"));
  Splitter2->setFixedHeight(2);
  layout->addWidget(Splitter2);
  ScriptText = new TSyntaxMemo(this);
  ScriptText->setObjectName(QStringLiteral("ScriptText"));
  layout->addWidget(ScriptText, 1);
  SB = new QStatusBar(this);
  SB->setObjectName(QStringLiteral("SB"));
  SB->setSizeGripEnabled(false);
  // Panel 0 shows line and column, panel 1 the modified state, panel 2 insert or overwrite (see
  // UpdateStatusBar).
  for (QLabel *&panel : SBPanels) {
    panel = new QLabel(SB);
    panel->setFixedWidth(100);
    SB->addWidget(panel);
  }
  layout->addWidget(SB);

  SyntaxManager1 = new TSyntaxManager(this);
  HyperlinkHighlighter1 = new THyperlinkHighlighter(ScriptText);
  SetupEditor();
  CreateActions();
  CreatePopupMenu();

  connect(ScriptText, &QsciScintilla::cursorPositionChanged, this, [this](int, int) { ScriptTextCaretPosChanged(); });
  connect(ScriptText, &QsciScintilla::textChanged, this, &TECSyntaxMemoFrame::ScriptTextChange);
  connect(ScriptText, &QsciScintilla::modificationChanged, this, [this](bool modified) {
    // back at the loaded text (undo): its lines are again exactly the lines that run; a text
    // saved with changes keeps the mapping, since the host still runs the text it loaded
    if (!modified && !FLoading && !FLineAnchors.isEmpty() && Lines() == FLoadedLines)
      AnchorLines();
    UpdateTitle();
    UpdateStatusBar();
  });
  // Before the first change of the loaded text, every line gets an anchor that moves with it.
  connect(ScriptText, &QsciScintillaBase::SCN_MODIFIED, this,
          [this](int position, int type, const char *, int, int linesAdded, int, int, int, int, int) {
            // SetText raises FLoading around its own setText, so loading neither anchors lines nor
            // queues cut-mark updates for the loaded text.
            if (FLoading)
              return;
            // Anchors are laid down before the first insert or delete, while the editor lines
            // still equal the loaded lines; AnchorLines snapshots them as FLoadedLines.
            if ((type & (Sci::SC_MOD_BEFOREINSERT | Sci::SC_MOD_BEFOREDELETE)) && FLineAnchors.isEmpty())
              AnchorLines();
            // After the insertion, so the lines it created can be compared with the loaded
            // statement.
            if ((type & Sci::SC_MOD_INSERTTEXT) && linesAdded > 0)
              FollowSplitLine(position, linesAdded);
            if (type & (Sci::SC_MOD_INSERTTEXT | Sci::SC_MOD_DELETETEXT)) {
              // the marks are set once the change is done: no editing from inside its notification
              const int line = ScriptText->LineOfPosition(position);
              const int last = line + std::max(0, linesAdded);
              FMarkFrom = FMarkFrom < 0 ? line : std::min(FMarkFrom, line);
              FMarkTo = std::max(FMarkTo, last);
              // Zero interval, single shot: restarting it within the same pass of the event loop
              // merges all changes into one MarkChangedLines call.
              FMarkTimer->start();
            }
          });
  connect(ScriptText, &TSyntaxMemo::KeyHandled, this, &TECSyntaxMemoFrame::UpdateStatusBar);
  connect(ScriptText, &QsciScintilla::marginClicked, this, &TECSyntaxMemoFrame::ScriptTextGutterClick);
  connect(ScriptText, &TSyntaxMemo::ContextPopup, this, [this](const QPoint &p, const QPoint &g) {
    QToolTip::hideText();   // a hint left open would lie over the menu
    // The breakpoint actions are set up for the clicked point first; EditorPopupMenuPopup then
    // refreshes the rest of the menu before it opens.
    ScriptTextContextPopup(p, g);
    EditorPopupMenuPopup();
    EditorPopupMenu->popup(g);
  });
  connect(ScriptText, &TSyntaxMemo::BeforePaint, this, &TECSyntaxMemoFrame::RefreshGutter);
  connect(ScriptText, &TSyntaxMemo::TokenHintRequested, this, [this](int n, const QPoint &global) {
    // the mouse resting while a menu is open points into the menu, not at the text below it
    if (QApplication::activePopupWidget())
      return;
    // Reset before asking, so a handler can call SetHintValue to record the value that Ctrl+C
    // copies. A hint shown without such a call leaves nothing to copy.
    FHintValue.clear();
    FHintValueShown = false;
    // An evaluating handler runs the event loop: the source, and this frame with it, may be
    // closed before it returns (the host ended meanwhile).
    const QPointer<TECSyntaxMemoFrame> alive(this);
    // A local copy keeps the std::function alive while it runs, even if the frame holding
    // FTokenHintHandler is destroyed meanwhile.
    const auto handler = FTokenHintHandler;
    const QString hint = handler ? handler(n) : ScriptTextGetTokenHint(n);
    if (!alive || !ScriptText->isVisible())
      return;
    if (!hint.isEmpty()) {
      ShowHint(global, hint);
      // SetHintValue turns a null value into an empty one, so isNull tells "no value given" from
      // "an empty value given".
      FHintValueShown = !FHintValue.isNull();
    }
  });
  connect(ScriptText, &TSyntaxMemo::GutterHintRequested, this, [this](int line, const QPoint &global) {
    if (QApplication::activePopupWidget())
      return;
    const QString hint = GutterHint(line);
    if (!hint.isEmpty())
      ShowHint(global, hint);
  });
  connect(ScriptText, &TSyntaxMemo::HintHidden, this, [this] {
    // a key ends the hint too: Ctrl+C has to see the hint's value before that
    FHintValueShown = false;
    QToolTip::hideText();
  });
  // The memo's hook gets CopyHintValue, which copies only while a value hint is on screen and
  // reports whether it did.
  ScriptText->CopyWithoutSelection = [this] { return CopyHintValue(); };
  connect(SyntaxManager1, &TSyntaxManager::LexerChanged, this, &TECSyntaxMemoFrame::SyntaxManager1LexerChanged);

  FMarkTimer = new QTimer(this);
  FMarkTimer->setSingleShot(true);
  FMarkTimer->setInterval(0);
  connect(FMarkTimer, &QTimer::timeout, this, &TECSyntaxMemoFrame::MarkChangedLines);

  // Answers the code-line questions that IsCodeLine queues, in batches every 300 ms, for the whole
  // life of the frame.
  CheckTodoIsCodeLineTimer = new QTimer(this);
  CheckTodoIsCodeLineTimer->setObjectName(QStringLiteral("CheckTodoIsCodeLineTimer"));
  CheckTodoIsCodeLineTimer->setInterval(300);
  connect(CheckTodoIsCodeLineTimer, &QTimer::timeout, this, &TECSyntaxMemoFrame::CheckTodoIsCodeLineTimerTimer);
  CheckTodoIsCodeLineTimer->start();

  // Fills the panels before the caret first moves.
  UpdateStatusBar();
}

TECSyntaxMemoFrame::~TECSyntaxMemoFrame() = default;

// Example: "a\r\nb" shows as two lines, and "<b>" shows literally rather than as bold, because it
// is escaped inside the <pre> block.
void TECSyntaxMemoFrame::ShowHint(const QPoint &global, const QString &hint) {
  // Values are plain text: a string that looks like markup must show as it is, and a line is
  // not wrapped (long values arrive cut already).
  const QString text = QString(hint).replace(QLatin1String("\r\n"), QLatin1String("\n"));
  QToolTip::showText(global, QStringLiteral("<pre style=\"margin:0\">%1</pre>").arg(text.toHtmlEscaped()), ScriptText);
}

void TECSyntaxMemoFrame::SetupEditor() {
  TSyntaxMemo *e = ScriptText;
  const QFont font = TSynLexerAdapter::EditorFont();
  e->setFont(font);
  // Matches SaveToFile, which writes the text as UTF-8.
  e->setUtf8(true);
  e->setTabWidth(4);
  e->setIndentationsUseTabs(false);
  e->setAutoIndent(true);
  e->setCaretLineVisible(false);
  // New line ends are CRLF; Lines() and FollowSplitLine strip the '\r' again.
  e->setEolMode(QsciScintilla::EolWindows);
  // Laying out a line measures all of it; a script with one huge line (a long string) would
  // otherwise pay that again at every repaint, as the execution point moves.
  e->SendScintilla(Sci::SCI_SETLAYOUTCACHE, Sci::SC_CACHE_DOCUMENT);
  // A line too long to show whole (see TSynLexerAdapter) says so below itself.
  e->SendScintilla(Sci::SCI_ANNOTATIONSETVISIBLE, Sci::ANNOTATION_INDENTED);

  // band 0: glyphs; band 1: line numbers; band 2: expand buttons of collapsible blocks
  e->setMarginType(TSyntaxMemo::GlyphBand, QsciScintilla::SymbolMargin);
  e->setMarginWidth(TSyntaxMemo::GlyphBand, 14);
  // Band 0 shows only the glyph markers; anchor and background markers stay invisible there.
  e->setMarginMarkerMask(TSyntaxMemo::GlyphBand, int(GlyphMarkerMask()));
  e->setMarginSensitivity(TSyntaxMemo::GlyphBand, true);
  e->setMarginType(TSyntaxMemo::LineNumberBand, QsciScintilla::TextMarginRightJustified);
  // With mask 0 the line-number band shows no markers, only the margin text that RefreshGutter
  // sets per line.
  e->setMarginMarkerMask(TSyntaxMemo::LineNumberBand, 0);
  e->setMarginSensitivity(TSyntaxMemo::LineNumberBand, true);
  e->setFolding(QsciScintilla::BoxedTreeFoldStyle, TSyntaxMemo::FoldBand);
  // Each glyph image becomes the marker numbered by MarkerOfGlyph, the numbers RefreshGutter and
  // GutterGlyphs test.
  for (int g = 0; g < ggGlyphCount; ++g)
    e->markerDefine(imglGutterGlyphs[g], MarkerOfGlyph(g));
  // SC_MARK_EMPTY draws nothing, so the anchors follow lines unseen.
  e->SendScintilla(Sci::SCI_MARKERDEFINE, LineAnchorMarker, Sci::SC_MARK_EMPTY);
  // Each line colour is a background marker plus a text-colour indicator numbered
  // FirstLineColourIndicator + colour; ApplyLineColour sets both.
  for (int c = 0; c < lcCount; ++c) {
    const int m = BackgroundMarkerOf(TLineColour(c));
    e->markerDefine(QsciScintilla::Background, m);
    e->setMarkerBackgroundColor(BackgroundOf(TLineColour(c)), m);
    const int ind = TSyntaxMemo::FirstLineColourIndicator + c;
    e->indicatorDefine(QsciScintilla::TextColorIndicator, ind);
    e->setIndicatorForegroundColor(ForegroundOf(TLineColour(c)), ind);
  }
  QFont numbers = font;
  numbers.setPointSizeF(9);   // 12 pixels at 96 dpi
  e->setMarginsFont(numbers);
  e->setMarginsBackgroundColor(QColor(0xF5, 0xF5, 0xF5));
  e->setMarginsForegroundColor(QColor(0x40, 0x40, 0x40));
  PrepareCutMarks();
  UpdateLineNumberWidth();
}

// The editing actions act on whichever QsciScintilla has focus, so the shortcuts also serve other
// editors; otherwise they act on this frame's editor.
void TECSyntaxMemoFrame::CreateActions() {
  auto target = [this]() -> QsciScintilla * {
    if (auto *focused = qobject_cast<QsciScintilla *>(QApplication::focusWidget()))
      return focused;
    return ScriptText;
  };
  ecCopy1 = MakeAction(this, QStringLiteral("&Copy"), QKeySequence(QStringLiteral("Ctrl+C")), QStringLiteral("Copy|Copy selection to clipboard"));
  ecCut1 = MakeAction(this, QStringLiteral("Cu&t"), QKeySequence(QStringLiteral("Ctrl+X")), QStringLiteral("Cut|Cut selection to clipboard"));
  ecPaste1 = MakeAction(this, QStringLiteral("&Paste"), QKeySequence(QStringLiteral("Ctrl+V")), QStringLiteral("Paste|Paste text from clipboard"));
  ecClear1 = MakeAction(this, QStringLiteral("&Clear"), QKeySequence(QStringLiteral("Ctrl+Del")), QStringLiteral("Delete|Delete selection"));
  ecSelectAll1 = MakeAction(this, QStringLiteral("Select &All"), QKeySequence(QStringLiteral("Ctrl+A")), QStringLiteral("Select All|Select all text"));
  ecUndo1 = MakeAction(this, QStringLiteral("&Undo"), QKeySequence(QStringLiteral("Ctrl+Z")), QStringLiteral("Undo|Undo last change"));
  ecRedo1 = MakeAction(this, QStringLiteral("&Redo"), QKeySequence(QStringLiteral("Ctrl+Shift+Z")), QStringLiteral("Redo|Redo last undone change"));
  ecIndent1 = MakeAction(this, QStringLiteral("&Indent"), QKeySequence(QStringLiteral("Ctrl+Tab")), QStringLiteral("Indent|Indent selected block"));
  ecUnindent1 = MakeAction(this, QStringLiteral("&Unindent"), QKeySequence(QStringLiteral("Shift+Tab")), QStringLiteral("Unindent|Unindent selected block"));
  connect(ecCopy1, &QAction::triggered, this, [target] { target()->copy(); });
  connect(ecCut1, &QAction::triggered, this, [target] { target()->cut(); });
  connect(ecPaste1, &QAction::triggered, this, [target] { target()->paste(); });
  connect(ecClear1, &QAction::triggered, this, [target] { target()->removeSelectedText(); });
  connect(ecSelectAll1, &QAction::triggered, this, [target] { target()->selectAll(true); });
  connect(ecUndo1, &QAction::triggered, this, [target] { target()->undo(); });
  connect(ecRedo1, &QAction::triggered, this, [target] { target()->redo(); });
  // SCI_TAB and SCI_BACKTAB indent or unindent the selected lines, or act at the caret without a
  // selection.
  connect(ecIndent1, &QAction::triggered, this, [target] { target()->SendScintilla(Sci::SCI_TAB); });
  connect(ecUnindent1, &QAction::triggered, this, [target] { target()->SendScintilla(Sci::SCI_BACKTAB); });

  // An empty hint leaves both tips empty. Being checkable, its triggered signal passes the new
  // checked state to EnableBreakPointActionExecute.
  EnableBreakPointAction = MakeAction(this, QStringLiteral("Enable BreakPoint"), QKeySequence(), QString());
  EnableBreakPointAction->setCheckable(true);
  connect(EnableBreakPointAction, &QAction::triggered, this, &TECSyntaxMemoFrame::EnableBreakPointActionExecute);
  BreakpointPropertiesAction = MakeAction(this, QStringLiteral("Breakpoint Properties..."), QKeySequence(), QString());
  connect(BreakpointPropertiesAction, &QAction::triggered, this, &TECSyntaxMemoFrame::BreakpointPropertiesActionExecute);

  EditorActionList = {ecCopy1, ecCut1, ecPaste1, ecClear1, ecSelectAll1, ecUndo1, ecRedo1, ecIndent1, ecUnindent1,
                      EnableBreakPointAction, BreakpointPropertiesAction};
}

// The menu holds actions from CreateActions plus placeholder items that BindCommands may swap for
// the main window's commands.
void TECSyntaxMemoFrame::CreatePopupMenu() {
  EditorPopupMenu = new QMenu(this);
  EditorPopupMenu->setObjectName(QStringLiteral("EditorPopupMenu"));
  QMenu *m = EditorPopupMenu;
  m->addAction(EnableBreakPointAction);
  m->addAction(BreakpointPropertiesAction);
  m->addSeparator();
  // placeholders until the main window binds its commands (BindCommands)
  ToggleBreakpoint1 = m->addAction(QStringLiteral("Toggle Breakpoint"));
  ToggleBreakpoint1->setShortcut(QKeySequence(Qt::Key_F5));
  connect(ToggleBreakpoint1, &QAction::triggered, this, [this] {
    // CaretLine is -1 on a line typed after loading, which has no line in the running text.
    if (CaretLine() >= 0)
      ToggleBreakPoint(CaretLine());
  });
  Runtocursor1 = m->addAction(QStringLiteral("Run to cursor"));
  AddSourceWatch1 = m->addAction(QStringLiteral("AddSourceWatch"));
  EvaluateItem = m->addAction(QStringLiteral("Evaluate"));
  for (QAction *a : {Runtocursor1, AddSourceWatch1, EvaluateItem})
    a->setEnabled(false);
  CopyValueAction = m->addAction(QStringLiteral("Copy Value"));
  CopyValueAction->setObjectName(QStringLiteral("CopyValueAction"));
  CopyValueAction->setStatusTip(QStringLiteral("Copy the whole value of the expression at the cursor to the clipboard"));
  CopyValueAction->setEnabled(false);
  connect(CopyValueAction, &QAction::triggered, this, &TECSyntaxMemoFrame::CopyValueActionExecute);
  m->addSeparator();
  ViewCodeExplorer1 = m->addAction(QStringLiteral("View Code Explorer"));
  ViewCodeExplorer1->setEnabled(false);
  m->addSeparator();
  // These spelling items stay hidden until EditorPopupMenuPopup finds a dictionary.
  N4 = m->addAction(QStringLiteral("Skip error"));
  N5 = m->addAction(QStringLiteral("Add to dictoinary"));
  N6 = m->addSeparator();
  for (QAction *a : {N4, N5, N6})
    a->setVisible(false);
  m->addAction(ecCopy1);
  m->addAction(ecCut1);
  m->addAction(ecPaste1);
  m->addAction(ecClear1);
  m->addSeparator();
  m->addAction(ecUndo1);
  m->addAction(ecRedo1);
  m->addSeparator();
  m->addAction(ecIndent1);
  m->addAction(ecUnindent1);
  m->addSeparator();
  ogglebookmarks1 = m->addMenu(QStringLiteral("Toggle bookmarks"));
  Gotobookmarks1 = m->addMenu(QStringLiteral("Goto bookmarks"));
  // Ten bookmarks, numbered 0..9. Each has a toggle item and a goto item carrying the same number;
  // their checked state is refreshed every time the menu opens.
  for (int n = 0; n < 10; ++n) {
    Bookmark01[n] = ogglebookmarks1->addAction(QStringLiteral("Bookmark %1").arg(n));
    Bookmark02[n] = Gotobookmarks1->addAction(QStringLiteral("Bookmark %1").arg(n));
    for (QAction *a : {Bookmark01[n], Bookmark02[n]}) {
      a->setData(n);   // the tag
      a->setCheckable(true);
    }
    connect(Bookmark01[n], &QAction::triggered, this, [this, n] { ToggleBookmark(n); });
    connect(Bookmark02[n], &QAction::triggered, this, [this, n] { GotoBookmark(n); });
  }
  m->addSeparator();
  SyntaxSchema1 = m->addMenu(QStringLiteral("Syntax Schema..."));
  SyntaxManager1->FillMenu(SyntaxSchema1);
}

// Swaps each placeholder for the given command at the same menu position and repoints the member,
// so a later call replaces the command itself. Example: bind(Runtocursor1, a) inserts a before the
// placeholder, removes the placeholder, and sets Runtocursor1 to a. A null command, or the action
// already in place, changes nothing.
void TECSyntaxMemoFrame::BindCommands(QAction *toggleBreakPoint, QAction *runToCursor, QAction *addWatch, QAction *evaluate,
                                      QAction *codeExplorer) {
  auto bind = [this](QAction *&item, QAction *command) {
    if (!command || command == item)
      return;
    EditorPopupMenu->insertAction(item, command);
    EditorPopupMenu->removeAction(item);
    item = command;
  };
  bind(ToggleBreakpoint1, toggleBreakPoint);
  bind(Runtocursor1, runToCursor);
  bind(AddSourceWatch1, addWatch);
  bind(EvaluateItem, evaluate);
  bind(ViewCodeExplorer1, codeExplorer);
}

// When set, the handler replaces ScriptTextGetTokenHint as the source of token hints.
void TECSyntaxMemoFrame::SetTokenHintHandler(std::function<QString(int)> handler) { FTokenHintHandler = std::move(handler); }

void TECSyntaxMemoFrame::SetHintValue(const QString &value) { FHintValue = value.isNull() ? QStringLiteral("") : value; }

// available may be left empty, which counts as always available; evaluate returns nullopt when
// there is no value to copy.
void TECSyntaxMemoFrame::SetValueHandler(std::function<bool()> available,
                                         std::function<std::optional<QString>(const QString &)> evaluate) {
  FValueAvailable = std::move(available);
  FValueEvaluate = std::move(evaluate);
}

// Copies only while a value hint is marked shown and a tool tip is still visible; false lets the
// caller carry on with its normal copy.
bool TECSyntaxMemoFrame::CopyHintValue() {
  if (!FHintValueShown || !QToolTip::isVisible())
    return false;
  QApplication::clipboard()->setText(FHintValue);
  return true;
}

void TECSyntaxMemoFrame::CopyValueActionExecute() {
  // With no evaluator there is nothing to run; an unset availability check counts as available.
  if (!FValueEvaluate || (FValueAvailable && !FValueAvailable()))
    return;
  const QString expression = GetExpressionAtCursor();
  if (expression.trimmed().isEmpty())
    return;
  // the evaluation runs the event loop, in which this frame may be closed: nothing of it is
  // used afterwards
  const auto evaluate = FValueEvaluate;
  // nullopt leaves the clipboard as it was.
  if (const std::optional<QString> value = evaluate(expression))
    QApplication::clipboard()->setText(*value);
}

// --- text

QStringList TECSyntaxMemoFrame::Lines() const {
  // Example: "a\r\nb\r\n" gives ["a", "b", ""]. The trailing empty entry stands for the editor's
  // last, empty line, so indexes line up with editor lines.
  QStringList lines = Text().split(QLatin1Char('\n'));
  for (QString &l : lines)
    if (l.endsWith(QLatin1Char('\r')))
      l.chop(1);
  return lines;
}

QString TECSyntaxMemoFrame::Text() const { return ScriptText->text(); }

// Clears anchors and loaded lines, and empties the undo buffer so undo cannot bring back the
// previous document. setModified(false) runs while FLoading is still set, so the
// modificationChanged handler does not anchor. Pending marks are dropped, and every line is then
// checked for cut marks at once.
void TECSyntaxMemoFrame::SetText(const QString &text) {
  // a new text: its lines are the lines that run, anchored only once it is changed
  FLoading = true;
  FLineAnchors.clear();
  FLoadedLines.clear();
  ScriptText->SendScintilla(Sci::SCI_MARKERDELETEALL, LineAnchorMarker);
  ScriptText->setText(text);
  ScriptText->SendScintilla(Sci::SCI_EMPTYUNDOBUFFER);
  ScriptText->setModified(false);
  FLoading = false;
  FMarkTimer->stop();
  FMarkFrom = FMarkTo = -1;
  MarkCutLines(0, ScriptText->LineCount() - 1);
  UpdateLineNumberWidth();
  UpdateStatusBar();
}

// The lexer adapter prepares the editor first, then style 41 gets the editor font, italic, grey on
// light grey. Example: a 10 pt font gives a fractional size of 10 × SC_FONT_SIZE_MULTIPLIER.
void TECSyntaxMemoFrame::PrepareCutMarks() {
  TSyntaxMemo *e = ScriptText;
  if (auto *adapter = qobject_cast<TSynLexerAdapter *>(e->lexer()); adapter)
    TSynLexerAdapter::PrepareEditor(e);
  const QFont font = TSynLexerAdapter::EditorFont();
  e->SendScintilla(Sci::SCI_STYLESETFONT, CutMarkStyle, font.family().toUtf8().constData());
  e->SendScintilla(Sci::SCI_STYLESETSIZEFRACTIONAL, CutMarkStyle, long(font.pointSizeF() * int(Sci::SC_FONT_SIZE_MULTIPLIER)));
  e->SendScintilla(Sci::SCI_STYLESETITALIC, CutMarkStyle, 1L);
  e->SendScintilla(Sci::SCI_STYLESETFORE, CutMarkStyle, QColor(0x60, 0x60, 0x60));
  e->SendScintilla(Sci::SCI_STYLESETBACK, CutMarkStyle, QColor(0xF0, 0xF0, 0xF0));
}

// Range is clamped to the document. For each line the adapter's cut position decides the
// annotation. Example: a 5000-character line cut at 1000 gets "... (4000 more characters)";
// characters are counted, not bytes. A line with no cut loses any annotation it had.
void TECSyntaxMemoFrame::MarkCutLines(int first, int last) {
  TSyntaxMemo *e = ScriptText;
  // only the debugger's own lexers hide the end of a long line
  const bool cuts = qobject_cast<TSynLexerAdapter *>(e->lexer()) != nullptr;
  last = std::min(last, e->LineCount() - 1);
  for (int line = std::max(0, first); line <= last; ++line) {
    const int cut = cuts ? TSynLexerAdapter::CutPosition(e, line) : -1;
    QString mark;
    if (cut >= 0) {
      const int end = int(e->SendScintilla(Sci::SCI_GETLINEENDPOSITION, line));
      mark = QStringLiteral("... (%1 more characters)").arg(e->SendScintilla(Sci::SCI_COUNTCHARACTERS, cut, end));
    }
    if (mark.isEmpty()) {
      // With a null buffer the call only returns the annotation's length.
      if (e->SendScintilla(Sci::SCI_ANNOTATIONGETTEXT, line, static_cast<void *>(nullptr)) > 0)
        e->SendScintilla(Sci::SCI_ANNOTATIONSETTEXT, line, static_cast<const char *>(nullptr));
      continue;
    }
    // The annotation is rewritten only when its text differs, so unchanged lines are not touched
    // again.
    if (CutMark(line) != mark) {
      e->SendScintilla(Sci::SCI_ANNOTATIONSETTEXT, line, mark.toUtf8().constData());
      e->SendScintilla(Sci::SCI_ANNOTATIONSETSTYLE, line, CutMarkStyle);
    }
  }
}

// The range is reset before marking, so changes made during marking start a fresh range; FMarkFrom
// == -1 means nothing is queued.
void TECSyntaxMemoFrame::MarkChangedLines() {
  const int from = FMarkFrom, to = FMarkTo;
  FMarkFrom = FMarkTo = -1;
  if (from >= 0)
    MarkCutLines(from, to);
}

// Two calls: the first gets the length, the second fills a buffer one byte longer for the
// terminator. No annotation gives an empty string.
QString TECSyntaxMemoFrame::CutMark(int line) const {
  const int len = int(ScriptText->SendScintilla(Sci::SCI_ANNOTATIONGETTEXT, line, static_cast<void *>(nullptr)));
  if (len <= 0)
    return QString();
  QByteArray buf(len + 1, 0);
  ScriptText->SendScintilla(Sci::SCI_ANNOTATIONGETTEXT, line, buf.data());
  return QString::fromUtf8(buf.constData(), len);
}

// Errors become std::runtime_error carrying the message. FileName is not set here; SaveToFile sets
// it.
void TECSyntaxMemoFrame::LoadFromFile(const QString &fileName) {
  QFile f(fileName);
  if (!f.open(QIODevice::ReadOnly))
    throw std::runtime_error(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, f.errorString()).toStdString());
  // the host decodes the file by the same rule, so the editor shows the text that runs
  SetText(DecodeScriptText(f.readAll()));
}

bool TECSyntaxMemoFrame::Modified() const { return ScriptText->isModified(); }

// Gives the loaded-text line under the caret: -1 on a typed-in line, or when there is no editor.
int TECSyntaxMemoFrame::CaretLine() const { return ScriptText ? UnitLineOf(ScriptText->CaretLine()) : -1; }

// A line broken in two keeps its anchor on the first part; when the statement itself went to a
// later part (text typed in front of it, then Return), the anchor follows the statement.
void TECSyntaxMemoFrame::FollowSplitLine(int position, int linesAdded) {
  if (FLineAnchors.isEmpty())
    return;
  const int line = ScriptText->LineOfPosition(position);
  const int unitLine = UnitLineOf(line);
  // A typed-in line (-1) has no loaded statement to follow.
  if (unitLine < 0 || unitLine >= FLoadedLines.size())
    return;
  auto lineText = [this](int l) {
    QString t = ScriptText->text(l);
    // text(l) includes the line end, which the loaded lines do not.
    while (t.endsWith(QLatin1Char('\n')) || t.endsWith(QLatin1Char('\r')))
      t.chop(1);
    return t;
  };
  const QString &statement = FLoadedLines[unitLine];
  if (lineText(line) == statement)
    return;
  for (int k = 1; k <= linesAdded; ++k) {
    if (lineText(line + k) == statement) {
      // The new place, line + k, is one of the lines just inserted, so it carries no other anchor
      // and lies before the next anchored line; the anchors stay in order.
      ScriptText->SendScintilla(Sci::SCI_MARKERDELETEHANDLE, FLineAnchors[unitLine]);
      FLineAnchors[unitLine] = int(ScriptText->SendScintilla(Sci::SCI_MARKERADD, line + k, LineAnchorMarker));
      return;
    }
  }
}

// Anchor i sits on loaded line i. The snapshot in FLoadedLines is what FollowSplitLine compares
// against and what the modificationChanged handler checks before anchoring again.
void TECSyntaxMemoFrame::AnchorLines() {
  ScriptText->SendScintilla(Sci::SCI_MARKERDELETEALL, LineAnchorMarker);
  FLineAnchors.clear();
  FLoadedLines = Lines();
  const int count = ScriptText->LineCount();
  FLineAnchors.reserve(count);
  for (int line = 0; line < count; ++line)
    FLineAnchors.append(int(ScriptText->SendScintilla(Sci::SCI_MARKERADD, line, LineAnchorMarker)));
}

int TECSyntaxMemoFrame::UnitLineOf(int editorLine) const {
  if (FLineAnchors.isEmpty() || editorLine < 0)
    return editorLine;
  // anchors keep their order as lines move, so the lines they are on never decrease
  int lo = 0, hi = int(FLineAnchors.size());
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (int(ScriptText->SendScintilla(Sci::SCI_MARKERLINEFROMHANDLE, FLineAnchors[mid])) < editorLine)
      lo = mid + 1;
    else
      hi = mid;
  }
  if (lo < FLineAnchors.size() && int(ScriptText->SendScintilla(Sci::SCI_MARKERLINEFROMHANDLE, FLineAnchors[lo])) == editorLine)
    return lo;
  return -1;
}

// Loaded lines past the last anchor map to the editor's last line; without anchors, lines map to
// themselves.
int TECSyntaxMemoFrame::EditorLineOf(int unitLine) const {
  if (FLineAnchors.isEmpty() || unitLine < 0)
    return unitLine;
  if (unitLine >= FLineAnchors.size())
    return ScriptText->LineCount() - 1;
  return int(ScriptText->SendScintilla(Sci::SCI_MARKERLINEFROMHANDLE, FLineAnchors[unitLine]));
}

// QSaveFile replaces the file only on a successful commit; on failure it throws before the
// modified flag or FileName change. The line anchors are kept.
void TECSyntaxMemoFrame::SaveToFile(const QString &fileName) {
  QSaveFile f(fileName);
  if (!f.open(QIODevice::WriteOnly))
    throw std::runtime_error(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, f.errorString()).toStdString());
  f.write(ScriptText->text().toUtf8());
  if (!f.commit())
    throw std::runtime_error(QStringLiteral("Cannot write file \"%1\". %2").arg(fileName, f.errorString()).toStdString());
  ScriptText->setModified(false);
  FileName = fileName;
  UpdateTitle();
}

// Example: "C:\scripts\a.pas", "C:a.pas" and "/tmp/a.pas" all give "a.pas", with "*" appended
// while modified. TitleModified records what the title now shows, for ScriptTextChange.
QString TECSyntaxMemoFrame::GetTitle() {
  QString title;
  if (FileName.isEmpty()) {
    title = TitleName.isEmpty() ? QStringLiteral("Untitled") : TitleName;
  } else {
    // the file-name part: after the last path separator or drive colon
    const int cut = int(std::max({FileName.lastIndexOf(QLatin1Char('\\')), FileName.lastIndexOf(QLatin1Char(':')),
                                  FileName.lastIndexOf(QLatin1Char('/'))}));
    title = FileName.mid(cut + 1);
  }
  TitleModified = Modified();
  if (TitleModified)
    title += QLatin1Char('*');
  return title;
}

// A frame whose parent is a window titles that window. A frame inside a tab page (page, then
// QStackedWidget, then QTabWidget) titles that tab. Anywhere else the title is not shown.
void TECSyntaxMemoFrame::UpdateTitle() {
  QWidget *parent = parentWidget();
  if (!parent)
    return;
  if (parent->isWindow()) {
    parent->setWindowTitle(GetTitle());
    return;
  }
  auto *stack = qobject_cast<QStackedWidget *>(parent->parentWidget());
  auto *tabs = stack ? qobject_cast<QTabWidget *>(stack->parentWidget()) : nullptr;
  if (tabs && tabs->indexOf(parent) >= 0)
    tabs->setTabText(tabs->indexOf(parent), GetTitle());
}

void TECSyntaxMemoFrame::ScrollToTop() { ScriptText->SetTopLine(0); }

void TECSyntaxMemoFrame::SetLexerByName(const QString &lexerName) {
  SyntaxManager1->SetCurrentIndex(SyntaxManager1->IndexOfName(lexerName));
}

// The lexer is set before the analyzer. Margins, folding and the cut-mark style are applied again,
// and all lines are re-marked, since only adapter lexers cut lines. Zeroing FLineNumberDigits
// forces the margin width to be measured again with the reset font.
void TECSyntaxMemoFrame::SyntaxManager1LexerChanged() {
  ScriptText->setLexer(SyntaxManager1->CurrentLexer());
  ScriptText->SetAnalyzer(SyntaxManager1->CurrentAnalyzer());
  if (!SyntaxManager1->CurrentLexer())
    ScriptText->setFont(TSynLexerAdapter::EditorFont());
  // a new lexer resets the styles the gutter bands use
  QFont numbers = TSynLexerAdapter::EditorFont();
  numbers.setPointSizeF(9);   // 12 pixels at 96 dpi
  ScriptText->setMarginsFont(numbers);
  ScriptText->setMarginsBackgroundColor(QColor(0xF5, 0xF5, 0xF5));
  ScriptText->setMarginsForegroundColor(QColor(0x40, 0x40, 0x40));
  ScriptText->setFolding(QsciScintilla::BoxedTreeFoldStyle, TSyntaxMemo::FoldBand);
  PrepareCutMarks();
  MarkCutLines(0, ScriptText->LineCount() - 1);
  FLineNumberDigits = 0;
  UpdateLineNumberWidth();
  Repaint();
}

// --- moving

void TECSyntaxMemoFrame::GotoLine(int line) {
  TSyntaxMemo *e = ScriptText;
  line = std::clamp(EditorLineOf(line), 0, std::max(0, e->LineCount() - 1));
  if (e->IsLineHidden(line))
    e->ExpandLine(line);
  const int top = e->TopLine();
  const int visible = e->VisibleLines();
  e->SetCaretLine(line);
  // a line just below the last visible one is not visible either, so it is centred too
  const int display = e->DisplayLineOf(line);
  if (display < top || display >= top + visible)
    e->SetTopLine(std::max(0, display - visible / 2));
  Repaint();
  // Focus is taken only when the editor can hold it.
  if (e->isVisible() && e->isEnabled())
    e->setFocus();
}

// The line is a loaded-text line; with no Source this only repaints.
void TECSyntaxMemoFrame::ToggleBreakPoint(int line) {
  if (Source)
    Source->ToggleBreakPoint(line);
  Repaint();
}

// --- expressions

QString TECSyntaxMemoFrame::BuildExpression(int tokenIndex) { return ::BuildExpression(ScriptText->Analysis(), tokenIndex); }

// A selection is used as it is. Otherwise the token at the caret is used. Example: with "foo.bar"
// and the caret between "foo" and ".", TokenAtPos finds "." and the step back picks "foo". An
// empty built expression falls back to the word at the caret.
QString TECSyntaxMemoFrame::GetExpressionAtCursor() {
  if (ScriptText->HasSelection())
    return ScriptText->SelectionText();
  const int caret = ScriptText->CaretPos();
  const TSyntAnalysis &a = ScriptText->Analysis();
  int t = a.TokenAtPos(caret);
  // a caret right after a name means the name, not the symbol that follows it
  if (t > 0 && a.Token(t).StartPos == caret && a.Token(t - 1).EndPos == caret && a.TokenType(t - 1) == ttIdentifier &&
      a.TokenType(t) != ttIdentifier)
    --t;
  QString s = BuildExpression(t);
  if (s.isEmpty())
    s = ScriptText->WordAtPos(caret);
  return s;
}

// Builds a token hint: text, rule, 1-based column and line, and token index. A token line longer
// than 100 characters is dropped. An index out of range returns the exception's message as the
// hint.
QString TECSyntaxMemoFrame::ScriptTextGetTokenHint(int n) {
  try {
    const TSyntAnalysis &a = ScriptText->Analysis();
    if (n < 0 || n >= a.Count())
      throw std::out_of_range(QStringLiteral("List index out of bounds (%1)").arg(n).toStdString());
    QString hint = QStringLiteral("Token:      ") + a.TokenText(n) + QStringLiteral("\r\n");
    if (hint.length() > 100)
      hint.clear();
    const int pos = a.TokenStartPos(n);
    const int line = ScriptText->LineOfPosition(pos);
    const int lineStart = int(ScriptText->SendScintilla(Sci::SCI_POSITIONFROMLINE, line));
    const int column = int(ScriptText->SendScintilla(Sci::SCI_COUNTCHARACTERS, lineStart, pos));
    hint += QStringLiteral("Rule:       ") + a.TokenRuleName(n) + QStringLiteral("\r\n") + QStringLiteral("Token pos:  ") +
            QStringLiteral("(X: %1; Y: %2)").arg(column + 1).arg(line + 1) + QStringLiteral("\r\n") + QStringLiteral("Position: ") +
            QString::number(n);
    return hint;
  } catch (const std::exception &e) {
    return QString::fromUtf8(e.what());
  }
}

// --- gutter

bool TECSyntaxMemoFrame::IsCodeLine(int line) {
  // Unknown lines count as no code for now and are queued. Several paints may queue the same line
  // twice; the timer skips lines already cached.
  const auto it = CodeLineCache.constFind(line);
  if (it != CodeLineCache.constEnd())
    return it.value();
  // without an owner nobody can answer; asking would only keep the timer repainting
  if (Source)
    PendingLines.append(line);
  return false;
}

// Answers each queued line once, then repaints so the gutter shows the answers. Those lines are
// cached by then, so the repaint queues nothing new and the cycle stops.
void TECSyntaxMemoFrame::CheckTodoIsCodeLineTimerTimer() {
  if (PendingLines.isEmpty())
    return;
  if (Source) {
    for (int line : std::as_const(PendingLines))
      if (!CodeLineCache.contains(line))
        CodeLineCache.insert(line, Source->CanSetBreakPoint(line));
  }
  PendingLines.clear();
  Repaint();
}

namespace {
struct TLineFacts {
  TFrameBreakPointRef BreakPoint = nullptr;
  bool Enabled = false;
};
} // namespace

// Object 0, a plain code line: a code line with no breakpoint that is not the execution line.
bool TECSyntaxMemoFrame::EditorMasterTGutterObjects0CheckLine(int line) {
  bool enabled = false;
  return IsCodeLine(line) && !(Source && Source->FindBreakPoint(line, enabled)) && !(Source && Source->IsExecLine(line));
}

// Object 1, the execution point: the execution line with no breakpoint, or with a disabled one.
bool TECSyntaxMemoFrame::EditorMasterTGutterObjects1CheckLine(int line) {
  if (!Source || !Source->IsExecLine(line))
    return false;
  bool enabled = false;
  return !Source->FindBreakPoint(line, enabled) || !enabled;
}

// Object 2, execution on a breakpoint, enabled or not. Example: on the execution line with a
// disabled breakpoint, objects 1 and 2 both match, and object 1's navy colour wins.
bool TECSyntaxMemoFrame::EditorMasterTGutterObjects2CheckLine(int line) {
  bool enabled = false;
  return Source && Source->IsExecLine(line) && Source->FindBreakPoint(line, enabled);
}

// Object 3: a breakpoint on a line not known as code, which includes lines whose answer is still
// pending.
bool TECSyntaxMemoFrame::EditorMasterTGutterObjects3CheckLine(int line) {
  bool enabled = false;
  return Source && Source->FindBreakPoint(line, enabled) && !IsCodeLine(line);
}

// Object 4: an enabled breakpoint on a code line that is not the execution line.
bool TECSyntaxMemoFrame::EditorMasterTGutterObjects4CheckLine(int line) {
  bool enabled = false;
  return Source && Source->FindBreakPoint(line, enabled) && enabled && IsCodeLine(line) && !Source->IsExecLine(line);
}

bool TECSyntaxMemoFrame::ScriptTextTGutterObjects5CheckLine(int line) { return Source && Source->IsFrameLine(line); }

// Object 6: a disabled breakpoint on a code line, whether executing or not.
bool TECSyntaxMemoFrame::ScriptTextTGutterObjects6CheckLine(int line) {
  bool enabled = false;
  return Source && Source->FindBreakPoint(line, enabled) && !enabled && IsCodeLine(line);
}

// Out-of-range object numbers give -1.
int TECSyntaxMemoFrame::GutterObjectGlyph(int object) {
  return (object >= 0 && object < GutterObjectCount) ? ObjectGlyphs[object] : -1;
}

TLineColour TECSyntaxMemoFrame::GutterObjectColour(int object) {
  return (object >= 0 && object < GutterObjectCount) ? ObjectColours[object] : lcNone;
}

// The gutter is brought up to date first, then the text area is redrawn.
void TECSyntaxMemoFrame::Repaint() {
  RefreshGutter();
  ScriptText->viewport()->update();
}

void TECSyntaxMemoFrame::RefreshGutter() {
  // Adding markers can lead back here through BeforePaint; the flag stops the nested pass.
  if (FRefreshing)
    return;
  FRefreshing = true;
  TSyntaxMemo *e = ScriptText;
  // Only visible lines are updated; lines scrolled into view are updated on the paint that shows
  // them.
  const auto [first, last] = e->VisibleDocLines();
  const bool selection = e->HasSelection();
  const int selectionEndLine = selection ? e->LineOfPosition(int(e->SendScintilla(Sci::SCI_GETSELECTIONEND))) : -1;
  // Only the markers this method owns are compared, so anchor and background markers are never
  // removed by the diff below.
  const unsigned objectMarkers = [] {
    unsigned m = 0;
    for (int o = 0; o < GutterObjectCount; ++o)
      m |= 1u << MarkerOfGlyph(ObjectGlyphs[o]);
    m |= 1u << MarkerOfGlyph(ggCreateSyncRange);
    m |= 1u << MarkerOfGlyph(ggRemoveSyncRange);
    return m;
  }();
  // A negative first line (nothing visible) runs no iteration.
  for (int line = first; line <= last && line >= 0; ++line) {
    using Test = bool (TECSyntaxMemoFrame::*)(int);
    static const Test tests[GutterObjectCount] = {
        &TECSyntaxMemoFrame::EditorMasterTGutterObjects0CheckLine, &TECSyntaxMemoFrame::EditorMasterTGutterObjects1CheckLine,
        &TECSyntaxMemoFrame::EditorMasterTGutterObjects2CheckLine, &TECSyntaxMemoFrame::EditorMasterTGutterObjects3CheckLine,
        &TECSyntaxMemoFrame::EditorMasterTGutterObjects4CheckLine, &TECSyntaxMemoFrame::ScriptTextTGutterObjects5CheckLine,
        &TECSyntaxMemoFrame::ScriptTextTGutterObjects6CheckLine};
    unsigned wanted = 0;
    TLineColour colour = lcNone;
    // the marks belong to the line of the running text; a line typed in carries none
    const int unitLine = UnitLineOf(line);
    // A typed-in line (-1) runs no tests and ends with no glyphs and no colour.
    for (int o = 0; o < GutterObjectCount && unitLine >= 0; ++o) {
      if ((this->*tests[o])(unitLine)) {
        wanted |= 1u << MarkerOfGlyph(ObjectGlyphs[o]);
        // the first shown object that colours the line decides its colours
        if (colour == lcNone)
          colour = ObjectColours[o];
      }
    }
    // Under the execution arrow a breakpoint shows its own state: a disabled one must not look
    // like the enabled circle of the execution-on-breakpoint glyph, code line known or not.
    if (wanted & (1u << MarkerOfGlyph(ggExecOnBreakPoint))) {
      bool enabled = false;
      if (Source && Source->FindBreakPoint(unitLine, enabled) && !enabled)
        wanted |= 1u << MarkerOfGlyph(ggBreakPointDisabled);
    }
    // The sync-range glyphs share the glyph band with the execution point; the execution
    // point and the selected frame stay visible, so a sync range cannot be started on them
    // from the gutter.
    const bool keepsGlyph = Source && unitLine >= 0 && (Source->IsExecLine(unitLine) || Source->IsFrameLine(unitLine));
    // The line where the selection ends offers to create a sync range; otherwise a line inside an
    // existing range offers to remove it.
    if (!keepsGlyph && selection && line == selectionEndLine)
      wanted |= 1u << MarkerOfGlyph(ggCreateSyncRange);
    else if (!keepsGlyph && e->SyncRangeAtLine(line) >= 0)
      wanted |= 1u << MarkerOfGlyph(ggRemoveSyncRange);
    const unsigned have = unsigned(e->SendScintilla(Sci::SCI_MARKERGET, line)) & objectMarkers;
    // Only markers whose state changes are added or removed, so a paint with nothing new sends no
    // changes. Scintilla has 32 marker numbers.
    for (int m = 0; m < 32; ++m) {
      const unsigned bit = 1u << m;
      if ((wanted & bit) && !(have & bit))
        e->SendScintilla(Sci::SCI_MARKERADD, line, m);
      else if (!(wanted & bit) && (have & bit))
        e->SendScintilla(Sci::SCI_MARKERDELETE, line, m);
    }
    ApplyLineColour(line, colour);
    const QString number = ScriptTextGetLineNumberStr(line);
    char buf[16] = {};
    // Text of 16 bytes or more is not read, leaving buf empty, so the number is rewritten.
    const int len = int(e->SendScintilla(Sci::SCI_MARGINGETTEXT, line, static_cast<void *>(nullptr)));
    if (len >= 0 && len < int(sizeof buf))
      e->SendScintilla(Sci::SCI_MARGINGETTEXT, line, buf);
    if (QString::fromLatin1(buf) != number)
      e->setMarginText(line, number, Sci::STYLE_LINENUMBER);
  }
  HyperlinkHighlighter1->Refresh();
  FRefreshing = false;
}

// The background marker is diffed like the glyphs. The text colour indicator is checked only at
// the line's first and last characters; on a mismatch every colour indicator is cleared over the
// line and the wanted one is filled. An empty line gets no indicator.
void TECSyntaxMemoFrame::ApplyLineColour(int line, TLineColour colour) {
  TSyntaxMemo *e = ScriptText;
  const unsigned have = unsigned(e->SendScintilla(Sci::SCI_MARKERGET, line)) & BackgroundMarkerMask();
  const unsigned wanted = colour == lcNone ? 0u : (1u << BackgroundMarkerOf(colour));
  if (have != wanted) {
    for (int c = 0; c < lcCount; ++c)
      if (have & (1u << BackgroundMarkerOf(TLineColour(c))))
        e->SendScintilla(Sci::SCI_MARKERDELETE, line, BackgroundMarkerOf(TLineColour(c)));
    if (wanted)
      e->SendScintilla(Sci::SCI_MARKERADD, line, BackgroundMarkerOf(colour));
  }
  // the text colour: an indicator over the line, checked at both ends since edits can leave gaps
  const int start = int(e->SendScintilla(Sci::SCI_POSITIONFROMLINE, line));
  const int end = int(e->SendScintilla(Sci::SCI_GETLINEENDPOSITION, line));
  if (end <= start)
    return;
  bool right = true;
  for (int c = 0; c < lcCount && right; ++c) {
    const int ind = TSyntaxMemo::FirstLineColourIndicator + c;
    const bool want = c == int(colour);
    right = (e->SendScintilla(Sci::SCI_INDICATORVALUEAT, ind, start) != 0) == want &&
            (e->SendScintilla(Sci::SCI_INDICATORVALUEAT, ind, end - 1) != 0) == want;
  }
  if (right)
    return;
  for (int c = 0; c < lcCount; ++c) {
    e->SendScintilla(Sci::SCI_SETINDICATORCURRENT, TSyntaxMemo::FirstLineColourIndicator + c);
    e->SendScintilla(Sci::SCI_INDICATORCLEARRANGE, start, end - start);
  }
  if (colour != lcNone) {
    e->SendScintilla(Sci::SCI_SETINDICATORCURRENT, TSyntaxMemo::FirstLineColourIndicator + int(colour));
    e->SendScintilla(Sci::SCI_SETINDICATORVALUE, 1);
    e->SendScintilla(Sci::SCI_INDICATORFILLRANGE, start, end - start);
  }
}

// Glyph numbers currently on the line, in ascending order.
QList<int> TECSyntaxMemoFrame::GutterGlyphs(int line) const {
  QList<int> glyphs;
  const unsigned mask = unsigned(ScriptText->SendScintilla(Sci::SCI_MARKERGET, line)) & GlyphMarkerMask();
  for (int g = 0; g < ggGlyphCount; ++g)
    if (mask & (1u << MarkerOfGlyph(g)))
      glyphs << g;
  return glyphs;
}

// With several background markers, the lowest colour number is returned.
TLineColour TECSyntaxMemoFrame::LineColour(int line) const {
  const unsigned mask = unsigned(ScriptText->SendScintilla(Sci::SCI_MARKERGET, line));
  for (int c = 0; c < lcCount; ++c)
    if (mask & (1u << BackgroundMarkerOf(TLineColour(c))))
      return TLineColour(c);
  return lcNone;
}

// Shows the number on every fifth line, on a block start and on the caret line, and "." elsewhere.
// Example: index 9 shows "10"; index 10 shows "." unless it is the caret line or starts a block.
QString TECSyntaxMemoFrame::ScriptTextGetLineNumberStr(int line) const {
  if ((line + 1) % 5 == 0 || ScriptText->LineStartsBlock(line) || line == ScriptText->CaretLine())
    return QString::number(line + 1);
  return QStringLiteral(".");
}

// Lists the bookmarks on the line, then the sync-range action its glyph offers, one per text line;
// empty means no hint.
QString TECSyntaxMemoFrame::GutterHint(int line) const {
  QStringList hints;
  for (int n = 0; n < 10; ++n)
    if (ScriptText->BookmarkLine(n) == line)
      hints << QStringLiteral("Bookmark %1").arg(n);
  const QList<int> glyphs = GutterGlyphs(line);
  if (glyphs.contains(ggCreateSyncRange))
    hints << QStringLiteral("Create sync range");
  else if (glyphs.contains(ggRemoveSyncRange))
    hints << QStringLiteral("Remove sync range");
  return hints.join(QLatin1Char('\n'));
}

// Re-measures only when the digit count changes. Example: 1234 lines measure "9999" plus two
// spaces in the line-number style, with at least 28 pixels.
void TECSyntaxMemoFrame::UpdateLineNumberWidth() {
  const int digits = int(QString::number(std::max(1, ScriptText->LineCount())).length());
  if (digits == FLineNumberDigits)
    return;
  FLineNumberDigits = digits;
  const QByteArray sample = QByteArray(digits, '9') + "  ";
  const int width = int(ScriptText->SendScintilla(Sci::SCI_TEXTWIDTH, Sci::STYLE_LINENUMBER, sample.constData()));
  ScriptText->setMarginWidth(TSyntaxMemo::LineNumberBand, std::max(28, width));
}

// --- events

void TECSyntaxMemoFrame::ScriptTextCaretPosChanged() {
  UpdateStatusBar();
  Repaint();   // the caret line shows its number
}

// Once the title shows "*" there is nothing more to update here; returning to unmodified goes
// through modificationChanged.
void TECSyntaxMemoFrame::ScriptTextChange() {
  if (!TitleModified)
    UpdateTitle();
  UpdateLineNumberWidth();
  UpdateStatusBar();
}

// In the glyph band, a sync-range glyph takes the click: with a selection it creates a range,
// otherwise it removes the range at that line. Any other click without modifier keys toggles the
// breakpoint of the loaded-text line. Clicks on typed-in lines, or with modifiers, do nothing.
void TECSyntaxMemoFrame::ScriptTextGutterClick(int band, int line, Qt::KeyboardModifiers state) {
  // The editor reports Ctrl as Ctrl+Alt and drops Alt; the application's own state is exact.
  const Qt::KeyboardModifiers keys = (state | QGuiApplication::keyboardModifiers()) &
                                     (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  if (band == TSyntaxMemo::GlyphBand) {
    const QList<int> glyphs = GutterGlyphs(line);
    if (glyphs.contains(ggCreateSyncRange) || glyphs.contains(ggRemoveSyncRange)) {
      if (ScriptText->HasSelection())
        ScriptText->AddSyncRangeFromSelection();
      else
        ScriptText->RemoveSyncRange(ScriptText->SyncRangeAtLine(line));
      Repaint();
      return;
    }
  }
  if (keys == Qt::NoModifier && UnitLineOf(line) >= 0)
    ToggleBreakPoint(UnitLineOf(line));
}

// The clicked point is mapped to a loaded-text line. The breakpoint actions show only when a
// breakpoint sits there, and the enable item is hidden for a breakpoint Source reports as not
// valid. PopupBreakPoint keeps the breakpoint for the two actions.
void TECSyntaxMemoFrame::ScriptTextContextPopup(const QPoint &viewportPos, const QPoint &) {
  const int line = UnitLineOf(ScriptText->LineOfPosition(ScriptText->PositionFromPoint(viewportPos)));
  bool enabled = false;
  const TFrameBreakPointRef bp = Source ? Source->FindBreakPoint(line, enabled) : nullptr;
  EnableBreakPointAction->setVisible(bp != nullptr);
  BreakpointPropertiesAction->setVisible(bp != nullptr);
  PopupBreakPoint = bp;
  if (bp) {
    EnableBreakPointAction->setVisible(!Source->BreakPointIsNotValid(bp));
    EnableBreakPointAction->setChecked(enabled);
  }
}

// Runs each time the menu opens, so bookmark checks, spelling items and enabled states match the
// moment.
void TECSyntaxMemoFrame::EditorPopupMenuPopup() {
  for (int n = 0; n < 10; ++n) {
    const bool set = ScriptText->BookmarkLine(n) >= 0;
    Bookmark01[n]->setChecked(set);
    Bookmark02[n]->setChecked(set);
  }
  const bool spelling = HasDictionary();
  for (QAction *a : {N4, N5, N6})
    a->setVisible(spelling);
  const bool sel = ScriptText->HasSelection();
  CopyValueAction->setEnabled(FValueEvaluate && (!FValueAvailable || FValueAvailable()) &&
                              !GetExpressionAtCursor().trimmed().isEmpty());
  ecCopy1->setEnabled(sel);
  ecCut1->setEnabled(sel && !ScriptText->isReadOnly());
  ecClear1->setEnabled(sel && !ScriptText->isReadOnly());
  ecPaste1->setEnabled(!ScriptText->isReadOnly() && !QApplication::clipboard()->text().isEmpty());
  ecUndo1->setEnabled(ScriptText->isUndoAvailable());
  ecRedo1->setEnabled(ScriptText->isRedoAvailable());
}

// checked is the action's new state, applied to the breakpoint found when the menu opened.
void TECSyntaxMemoFrame::EnableBreakPointActionExecute(bool checked) {
  if (Source && PopupBreakPoint)
    Source->SetBreakPointEnabled(PopupBreakPoint, checked);
  Repaint();
}

void TECSyntaxMemoFrame::BreakpointPropertiesActionExecute() {
  if (Source && PopupBreakPoint)
    Source->EditBreakPointProperties(PopupBreakPoint);
  Repaint();
}

void TECSyntaxMemoFrame::ToggleBookmark(int n) {
  ScriptText->ToggleBookmark(n);
  Repaint();
}

void TECSyntaxMemoFrame::GotoBookmark(int n) {
  ScriptText->GotoBookmark(n);
  Repaint();
}

// Panel 0 shows the editor line, 1-based, not the loaded-text line, and the column as the editor
// reports it.
void TECSyntaxMemoFrame::UpdateStatusBar() {
  SBPanels[0]->setText(QStringLiteral("  %1: %2").arg(ScriptText->CaretLine() + 1).arg(ScriptText->CaretColumn()));
  SBPanels[1]->setText(Modified() ? QStringLiteral("Modified") : QString());
  SBPanels[2]->setText(ScriptText->overwriteMode() ? QStringLiteral("Overwrite") : QStringLiteral("Insert"));
}

// Panels outside 0..2 give an empty string.
QString TECSyntaxMemoFrame::PanelText(int panel) const {
  return (panel >= 0 && panel < 3) ? SBPanels[panel]->text() : QString();
}
