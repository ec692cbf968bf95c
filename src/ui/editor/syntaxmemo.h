#pragma once
// `ScriptText`: the syntax editor of a source frame. A QsciScintilla with what the frame needs
// of its editor component: caret and view in lines, the token list of the current analysis,
// folding queries, bookmarks 0 to 9, sync-edit ranges, hover (dwell) hints and a context-menu
// hook. It knows nothing about the debugger; the frame decides what the gutter shows.

#include "ui/syntax/syntanalysis.h"

#include <Qsci/qsciscintilla.h>

#include <QPair>
#include <QPointer>
#include <QVariantMap>

#include <functional>

class TSyntKeyMapping;

class TSyntaxMemo : public QsciScintilla {
  Q_OBJECT
public:
  explicit TSyntaxMemo(QWidget *parent = nullptr);

  // Margins ("bands") of the gutter.
  enum { GlyphBand = 0, LineNumberBand = 1, FoldBand = 2 };
  // Indicators the editor uses.
  enum { LinkTextIndicator = 20, LinkUnderlineIndicator = 21, SyncRangeIndicator = 22, FirstLineColourIndicator = 23 };

  // caret and view, lines counted from 0
  int CaretLine() const;
  int CaretColumn() const;   // as the editor counts it: tabs expanded, from 0
  int CaretPos() const;
  void SetCaretLine(int line);   // column 0, without scrolling
  int TopLine() const;           // first display line at the top of the view
  void SetTopLine(int displayLine);
  int VisibleLines() const;
  int LineCount() const;
  int DisplayLineOf(int line) const;
  // The document lines shown in the view now (first, last), partially shown lines included.
  QPair<int, int> VisibleDocLines() const;

  // collapsible blocks
  bool IsLineHidden(int line) const;
  void ExpandLine(int line);
  bool LineStartsBlock(int line) const;

  // positions
  int PositionFromPoint(const QPoint &viewportPos) const;
  int LineOfPosition(int pos) const;
  int ColumnOfPosition(int pos) const;   // in bytes from the line start
  QString WordAtPos(int pos) const;
  bool HasSelection() const;
  // The selected text, read from the editor at once (not from the last UI update).
  QString SelectionText() const;

  // token list of the current analyzer, rebuilt after the text changed
  void SetAnalyzer(const TSyntAnalyzer *analyzer);
  const TSyntAnalyzer *Analyzer() const { return FAnalyzer; }
  const TSyntAnalysis &Analysis();

  // bookmarks 0 to 9, kept as markers so they move with the text
  static int BookmarkMarker(int n);
  void ToggleBookmark(int n);   // at the caret line
  void GotoBookmark(int n);
  int BookmarkLine(int n) const;

  // sync-edit ranges: editing a word inside one edits every occurrence of it in the range
  int SyncRangeCount() const;
  QPair<int, int> SyncRange(int index) const;   // byte positions, end exclusive
  int SyncRangeAtLine(int line) const;          // -1 when none
  void RemoveSyncRange(int index);
  bool AddSyncRangeFromSelection();

  void SetHintDelay(int ms);
  int HintDelay() const { return FHintDelay; }

  // The shared key mapping: a key that it gives to a command is left to the command's
  // shortcut instead of being taken by the editor's own key bindings.
  void SetKeyMapping(TSyntKeyMapping *mapping);
  TSyntKeyMapping *KeyMapping() const;
  // Copy (the command or its key) with nothing selected asks this first; true when it copied.
  std::function<bool()> CopyWithoutSelection;
  void copy() override;
  // The hidden end of a very long line (see TSynLexerAdapter) is text like any other for
  // deleting, cutting and typing over, although the editor itself takes it for protected.
  void cut() override;
  void paste() override;
  void removeSelectedText() override;
  void replaceSelectedText(const QString &text) override;
  // Whether [start, end) holds a hidden part of a line.
  bool HiddenTextIn(int start, int end) const;

  // options without an effect of their own in this editor are kept so they read back as applied
  QVariantMap &StoredOptions() { return FStoredOptions; }

signals:
  void BeforePaint();
  void ContextPopup(const QPoint &viewportPos, const QPoint &globalPos);
  void TokenHintRequested(int tokenIndex, const QPoint &globalPos);
  void GutterHintRequested(int line, const QPoint &globalPos);
  void HintHidden();
  // The analyzer behind the token list changed (another lexer was chosen).
  void AnalyzerChanged();
  void KeyHandled();

protected:
  void paintEvent(QPaintEvent *e) override;
  void contextMenuEvent(QContextMenuEvent *e) override;
  void keyPressEvent(QKeyEvent *e) override;
  bool event(QEvent *e) override;

private:
  void OnDwellStart(int position, int x, int y);
  bool PrepareSyncEdit(QKeyEvent *e);
  bool EditAroundHiddenText(QKeyEvent *e);
  bool RemoveSelectionWithHiddenText();
  int FBookmarkHandles[10];
  const TSyntAnalyzer *FAnalyzer = nullptr;
  TSyntAnalysis FAnalysis;
  bool FAnalysisDirty = true;
  int FHintDelay = 500;
  QVariantMap FStoredOptions;
  QPointer<TSyntKeyMapping> FKeyMapping;
};
