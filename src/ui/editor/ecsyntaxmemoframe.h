#pragma once
// `TECSyntaxMemoFrame`: the editor of one open source. It shows the source's text with syntax
// colouring and draws the debugger's marks in the gutter: code lines, breakpoints in their
// states, the execution point, the selected call-stack frame, bookmarks and sync-edit ranges.
// Breakpoints and the execution point are read from the owner (`Source`) at every repaint; the
// frame keeps no copy of them. It toggles a breakpoint on a plain gutter click, offers
// "Enable BreakPoint" and "Breakpoint Properties..." in its context menu, builds the expression
// at the caret for evaluation, and moves to a line on request.
//
// The owner side of the narrow editor interface a source uses is: Lines()/SetText()/
// LoadFromFile(), CaretLine(), GotoLine(), Repaint(), Modified(), SaveToFile(), SetLexerByName().

#include "ui/editor/editorframeowner.h"
#include "ui/editor/gutterglyphs.h"

#include <QFrame>
#include <QHash>
#include <QImage>
#include <QList>
#include <functional>
#include <optional>

class QAction;
class QLabel;
class QMenu;
class QStatusBar;
class QTimer;
class TSyntaxMemo;
class TSyntaxManager;
class THyperlinkHighlighter;

class TECSyntaxMemoFrame : public QFrame {
  Q_OBJECT
public:
  explicit TECSyntaxMemoFrame(QWidget *parent = nullptr);
  ~TECSyntaxMemoFrame() override;

  // --- components
  QFrame *Splitter2 = nullptr;
  TSyntaxMemo *ScriptText = nullptr;
  QStatusBar *SB = nullptr;
  QLabel *SBPanels[3] = {};
  QList<QAction *> EditorActionList;   // category "EC Editor"
  QAction *ecCopy1 = nullptr, *ecCut1 = nullptr, *ecPaste1 = nullptr, *ecClear1 = nullptr, *ecSelectAll1 = nullptr,
          *ecUndo1 = nullptr, *ecRedo1 = nullptr, *ecIndent1 = nullptr, *ecUnindent1 = nullptr;
  QAction *EnableBreakPointAction = nullptr, *BreakpointPropertiesAction = nullptr;
  QMenu *EditorPopupMenu = nullptr;
  QAction *ToggleBreakpoint1 = nullptr, *Runtocursor1 = nullptr, *AddSourceWatch1 = nullptr, *EvaluateItem = nullptr,
          *ViewCodeExplorer1 = nullptr;
  // Copies the whole value of the expression at the caret (a hint shows long values cut).
  QAction *CopyValueAction = nullptr;
  QAction *N4 = nullptr, *N5 = nullptr, *N6 = nullptr;   // spelling items
  QMenu *ogglebookmarks1 = nullptr, *Gotobookmarks1 = nullptr, *SyntaxSchema1 = nullptr;
  QAction *Bookmark01[10] = {}, *Bookmark02[10] = {};
  QList<QImage> imglGutterGlyphs;
  TSyntaxManager *SyntaxManager1 = nullptr;
  THyperlinkHighlighter *HyperlinkHighlighter1 = nullptr;
  QTimer *CheckTodoIsCodeLineTimer = nullptr;

  // --- fields
  TFrameBreakPointRef PopupBreakPoint = nullptr;
  IEditorFrameOwner *Source = nullptr;   // set by the owning source right after creating the frame
  QString FileName;
  // The name the title shows while the text was never saved to a file: the source's name.
  QString TitleName;
  bool TitleModified = false;
  QHash<int, bool> CodeLineCache;
  QList<int> PendingLines;

  // --- operations other parts call
  QStringList Lines() const;
  QString Text() const;
  void SetText(const QString &text);     // clears the modified state and the undo history
  void LoadFromFile(const QString &fileName);   // throws std::runtime_error when unreadable
  bool Modified() const;
  int CaretLine() const;
  void GotoLine(int line);
  void ToggleBreakPoint(int line);
  QString GetExpressionAtCursor();
  QString BuildExpression(int tokenIndex);
  void SaveToFile(const QString &fileName);     // throws std::runtime_error when it cannot write
  QString GetTitle();
  void UpdateTitle();
  void ScrollToTop();
  // The editor can be typed into while a script is debugged, but breakpoints, the execution
  // point and the selected frame belong to the lines of the text the host runs. These map a
  // line of the editor to that line and back; a line typed in has no such line (-1). While
  // the text is as loaded (or back to it by undo), both are the identity.
  int UnitLineOf(int editorLine) const;
  int EditorLineOf(int unitLine) const;
  // Chooses the lexer whose name equals the name ignoring case; plain text when none does.
  void SetLexerByName(const QString &lexerName);
  // Re-runs the gutter tests for the visible lines and redraws ("repaint the editor").
  void Repaint();
  // Gives the context-menu items the main window's commands (null leaves an item as it is).
  void BindCommands(QAction *toggleBreakPoint, QAction *runToCursor, QAction *addWatch, QAction *evaluate, QAction *codeExplorer);
  // The hosting window replaces the frame's own diagnostic token hint with its evaluating one.
  void SetTokenHintHandler(std::function<QString(int)> handler);
  // The hint handler names the whole value behind the hint it returns; Ctrl+C (or Copy)
  // without a selection copies that value while its hint is shown.
  void SetHintValue(const QString &value);
  // How "Copy Value" evaluates: whether a value can be had now, and the whole value of an
  // expression (nothing when it cannot be evaluated). Without a handler the item is disabled.
  void SetValueHandler(std::function<bool()> available, std::function<std::optional<QString>(const QString &)> evaluate);
  // Copies the whole value of the hint shown now; false when no value hint is shown.
  bool CopyHintValue();

  bool IsCodeLine(int line);
  // The tests of gutter objects 0 to 6.
  bool EditorMasterTGutterObjects0CheckLine(int line);
  bool EditorMasterTGutterObjects1CheckLine(int line);
  bool EditorMasterTGutterObjects2CheckLine(int line);
  bool EditorMasterTGutterObjects3CheckLine(int line);
  bool EditorMasterTGutterObjects4CheckLine(int line);
  bool ScriptTextTGutterObjects5CheckLine(int line);
  bool ScriptTextTGutterObjects6CheckLine(int line);
  static int GutterObjectGlyph(int object);
  static TLineColour GutterObjectColour(int object);

  QString ScriptTextGetLineNumberStr(int line) const;
  QString ScriptTextGetTokenHint(int tokenIndex);
  QString GutterHint(int line) const;

  // What the gutter shows now (read back from the editor's markers).
  QList<int> GutterGlyphs(int line) const;
  TLineColour LineColour(int line) const;
  QString PanelText(int panel) const;
  // The mark under a line whose end is hidden ("... (N more characters)"), empty for none.
  QString CutMark(int line) const;

  // --- handlers
  void ScriptTextCaretPosChanged();
  void ScriptTextChange();
  void ScriptTextGutterClick(int band, int line, Qt::KeyboardModifiers state);
  void ScriptTextContextPopup(const QPoint &viewportPos, const QPoint &globalPos);
  void EditorPopupMenuPopup();
  void EnableBreakPointActionExecute(bool checked);
  void CopyValueActionExecute();
  void BreakpointPropertiesActionExecute();
  void CheckTodoIsCodeLineTimerTimer();
  void SyntaxManager1LexerChanged();
  void ToggleBookmark(int n);
  void GotoBookmark(int n);
  void UpdateStatusBar();

private:
  void CreateActions();
  void CreatePopupMenu();
  void SetupEditor();
  void RefreshGutter();
  void ApplyLineColour(int line, TLineColour colour);
  void UpdateLineNumberWidth();
  void ShowHint(const QPoint &global, const QString &hint);
  void AnchorLines();
  void FollowSplitLine(int position, int linesAdded);
  void PrepareCutMarks();
  void MarkCutLines(int first, int last);
  void MarkChangedLines();
  int FMarkFrom = -1, FMarkTo = -1;   // lines changed since their cut marks were set
  QTimer *FMarkTimer = nullptr;
  QStringList FLoadedLines;    // the lines as loaded, while anchors are set
  bool FLoading = false;
  QVector<int> FLineAnchors;   // marker handle of each loaded line, once the text was changed
  bool HasDictionary() const { return false; }   // no dictionary is ever attached
  bool FRefreshing = false;
  int FLineNumberDigits = 0;
  std::function<QString(int)> FTokenHintHandler;
  QString FHintValue;          // the whole value behind the value hint shown last
  bool FHintValueShown = false;
  std::function<bool()> FValueAvailable;
  std::function<std::optional<QString>(const QString &)> FValueEvaluate;
};
