/*
 * Wraps the editor component for source views: caret, line, fold and word queries over raw
 * positions, ten bookmarks tracked by marker handles, sync-edit ranges kept as an indicator, and a
 * token analysis rebuilt lazily after text changes. Key handling runs in a fixed order: keys the
 * mapping reserves, edits touching text hidden by the long-line cut, copy without a selection,
 * then sync-edit carets around the editor's own handling. Cut, paste, deletion and replacement
 * delete selections that reach hidden text through the document.
 */
#include "ui/editor/syntaxmemo.h"

#include "ui/editor/gutterglyphs.h"
#include "ui/editor/keymapping.h"
#include "ui/editor/synlexeradapter.h"

#include <QContextMenuEvent>
#include <QKeyEvent>

using Sci = QsciScintillaBase;

TSyntaxMemo::TSyntaxMemo(QWidget *parent) : QsciScintilla(parent) {
  // -1 marks a bookmark slot as unset.
  for (int &h : FBookmarkHandles)
    h = -1;
  // Multiple selections with typing into all of them let PrepareSyncEdit put several carets down
  // and have one keystroke edit every copy.
  SendScintilla(Sci::SCI_SETMULTIPLESELECTION, 1);
  SendScintilla(Sci::SCI_SETADDITIONALSELECTIONTYPING, 1);
  SendScintilla(Sci::SCI_SETMOUSEDWELLTIME, FHintDelay);
  // colouring stores a state for every line; nobody listens for those changes, and a
  // notification per line would dominate the time to colour a large file
  SendScintilla(Sci::SCI_SETMODEVENTMASK, Sci::SC_MODEVENTMASKALL & ~Sci::SC_MOD_CHANGELINESTATE);
  // Any text change makes Analysis re-run the analyzer on its next call.
  connect(this, &QsciScintilla::textChanged, this, [this] { FAnalysisDirty = true; });
  connect(this, &QsciScintillaBase::SCN_DWELLSTART, this, &TSyntaxMemo::OnDwellStart);
  connect(this, &QsciScintillaBase::SCN_DWELLEND, this, [this](int, int, int) { emit HintHidden(); });

  indicatorDefine(QsciScintilla::TextColorIndicator, LinkTextIndicator);
  setIndicatorForegroundColor(QColor(0x00, 0x00, 0xFF), LinkTextIndicator);
  indicatorDefine(QsciScintilla::PlainIndicator, LinkUnderlineIndicator);
  setIndicatorForegroundColor(QColor(0x00, 0x00, 0xFF), LinkUnderlineIndicator);
  // Sync ranges are drawn as a light green box beneath the text, fully opaque in fill and outline.
  indicatorDefine(QsciScintilla::FullBoxIndicator, SyncRangeIndicator);
  setIndicatorForegroundColor(QColor(0xE0, 0xFF, 0xE0), SyncRangeIndicator);
  SendScintilla(Sci::SCI_INDICSETALPHA, SyncRangeIndicator, 255);
  SendScintilla(Sci::SCI_INDICSETOUTLINEALPHA, SyncRangeIndicator, 255);
  setIndicatorDrawUnder(true, SyncRangeIndicator);
}

int TSyntaxMemo::CaretPos() const { return int(SendScintilla(Sci::SCI_GETCURRENTPOS)); }
int TSyntaxMemo::CaretLine() const { return LineOfPosition(CaretPos()); }
// Unlike ColumnOfPosition, this asks the editor for the column, which counts each tab by its
// width.
int TSyntaxMemo::CaretColumn() const { return int(SendScintilla(Sci::SCI_GETCOLUMN, CaretPos())); }

void TSyntaxMemo::SetCaretLine(int line) {
  line = std::clamp(line, 0, std::max(0, LineCount() - 1));
  SendScintilla(Sci::SCI_SETEMPTYSELECTION, SendScintilla(Sci::SCI_POSITIONFROMLINE, line));
}

int TSyntaxMemo::TopLine() const { return int(SendScintilla(Sci::SCI_GETFIRSTVISIBLELINE)); }
void TSyntaxMemo::SetTopLine(int displayLine) { SendScintilla(Sci::SCI_SETFIRSTVISIBLELINE, std::max(0, displayLine)); }
int TSyntaxMemo::VisibleLines() const { return int(SendScintilla(Sci::SCI_LINESONSCREEN)); }
int TSyntaxMemo::LineCount() const { return int(SendScintilla(Sci::SCI_GETLINECOUNT)); }
int TSyntaxMemo::DisplayLineOf(int line) const { return int(SendScintilla(Sci::SCI_VISIBLEFROMDOCLINE, line)); }

QPair<int, int> TSyntaxMemo::VisibleDocLines() const {
  const int top = TopLine();
  const int first = int(SendScintilla(Sci::SCI_DOCLINEFROMVISIBLE, top));
  // The top display line and the line just past the screen are mapped to document lines, so folded
  // lines in between are skipped; the last one is clamped to the final line.
  const int last = int(SendScintilla(Sci::SCI_DOCLINEFROMVISIBLE, top + VisibleLines()));
  return {first, std::min(last, LineCount() - 1)};
}

bool TSyntaxMemo::IsLineHidden(int line) const { return SendScintilla(Sci::SCI_GETLINEVISIBLE, line) == 0; }
void TSyntaxMemo::ExpandLine(int line) { SendScintilla(Sci::SCI_ENSUREVISIBLE, line); }
bool TSyntaxMemo::LineStartsBlock(int line) const {
  return (SendScintilla(Sci::SCI_GETFOLDLEVEL, line) & Sci::SC_FOLDLEVELHEADERFLAG) != 0;
}

int TSyntaxMemo::PositionFromPoint(const QPoint &p) const {
  return int(SendScintilla(Sci::SCI_POSITIONFROMPOINT, p.x(), p.y()));
}
int TSyntaxMemo::LineOfPosition(int pos) const { return int(SendScintilla(Sci::SCI_LINEFROMPOSITION, pos)); }
int TSyntaxMemo::ColumnOfPosition(int pos) const {
  // A byte offset from the line start, not a tab-expanded column.
  return pos - int(SendScintilla(Sci::SCI_POSITIONFROMLINE, LineOfPosition(pos)));
}

QString TSyntaxMemo::WordAtPos(int pos) const {
  const int start = int(SendScintilla(Sci::SCI_WORDSTARTPOSITION, pos, 1));
  const int end = int(SendScintilla(Sci::SCI_WORDENDPOSITION, pos, 1));
  if (end <= start)
    return QString();
  // One extra byte for the terminating nul that SCI_GETTEXTRANGE writes.
  QByteArray buf(end - start + 1, 0);
  SendScintilla(Sci::SCI_GETTEXTRANGE, start, end, buf.data());
  return QString::fromUtf8(buf.constData(), end - start);
}

bool TSyntaxMemo::HasSelection() const { return SendScintilla(Sci::SCI_GETSELECTIONEMPTY) == 0; }

QString TSyntaxMemo::SelectionText() const {
  const int size = int(SendScintilla(Sci::SCI_GETSELTEXT, 0, static_cast<void *>(nullptr)));
  if (size <= 1)
    return QString();
  QByteArray buf(size + 1, 0);
  SendScintilla(Sci::SCI_GETSELTEXT, 0ul, static_cast<void *>(buf.data()));
  return QString::fromUtf8(buf.constData());
}

void TSyntaxMemo::SetAnalyzer(const TSyntAnalyzer *analyzer) {
  FAnalyzer = analyzer;
  FAnalysisDirty = true;
  emit AnalyzerChanged();
}

const TSyntAnalysis &TSyntaxMemo::Analysis() {
  // Recomputed only after a text or analyzer change, on a copy of the whole document's bytes.
  if (FAnalysisDirty) {
    const int len = int(SendScintilla(Sci::SCI_GETLENGTH));
    const char *text = reinterpret_cast<const char *>(SendScintilla(Sci::SCI_GETCHARACTERPOINTER));
    FAnalysis.Analyze(FAnalyzer, QByteArray(text ? text : "", text ? len : 0));
    FAnalysisDirty = false;
  }
  return FAnalysis;
}

int TSyntaxMemo::BookmarkMarker(int n) { return MarkerOfGlyph(ggBookmark0 + n); }

int TSyntaxMemo::BookmarkLine(int n) const {
  // Only slots 0..9 are valid. The marker handle follows its line as text is inserted or deleted
  // above it.
  if (n < 0 || n > 9 || FBookmarkHandles[n] < 0)
    return -1;
  return int(SendScintilla(Sci::SCI_MARKERLINEFROMHANDLE, FBookmarkHandles[n]));
}

void TSyntaxMemo::ToggleBookmark(int n) {
  if (n < 0 || n > 9)
    return;
  const int line = CaretLine();
  // Three cases: a bookmark on the caret line is removed, one elsewhere moves to the caret line,
  // and a missing one is added there.
  const int old = BookmarkLine(n);
  if (old >= 0)
    SendScintilla(Sci::SCI_MARKERDELETEHANDLE, FBookmarkHandles[n]);
  FBookmarkHandles[n] = -1;
  if (old != line)
    FBookmarkHandles[n] = int(SendScintilla(Sci::SCI_MARKERADD, line, BookmarkMarker(n)));
}

void TSyntaxMemo::GotoBookmark(int n) {
  const int line = BookmarkLine(n);
  if (line < 0)
    return;
  // A bookmark inside a fold is unfolded first, so its line is visible.
  ExpandLine(line);
  SendScintilla(Sci::SCI_GOTOLINE, line);
}

int TSyntaxMemo::SyncRangeCount() const {
  int count = 0;
  const int len = int(SendScintilla(Sci::SCI_GETLENGTH));
  int pos = 0;
  // Walks the indicator's runs. INDICATOREND gives the end of the run containing pos, and runs
  // with a nonzero value are the sync ranges; the end <= pos check stops the walk when no progress
  // is possible.
  while (pos < len) {
    const int end = int(SendScintilla(Sci::SCI_INDICATOREND, SyncRangeIndicator, pos));
    if (SendScintilla(Sci::SCI_INDICATORVALUEAT, SyncRangeIndicator, pos) != 0)
      ++count;
    if (end <= pos)
      break;
    pos = end;
  }
  return count;
}

QPair<int, int> TSyntaxMemo::SyncRange(int index) const {
  const int len = int(SendScintilla(Sci::SCI_GETLENGTH));
  int pos = 0;
  int k = 0;
  while (pos < len) {
    const int end = int(SendScintilla(Sci::SCI_INDICATOREND, SyncRangeIndicator, pos));
    if (SendScintilla(Sci::SCI_INDICATORVALUEAT, SyncRangeIndicator, pos) != 0) {
      // Ranges are half-open, and a run with no reported end is taken to reach the document end.
      if (k == index)
        return {pos, end > pos ? end : len};
      ++k;
    }
    if (end <= pos)
      break;
    pos = end;
  }
  return {-1, -1};
}

int TSyntaxMemo::SyncRangeAtLine(int line) const {
  const int n = SyncRangeCount();
  for (int i = 0; i < n; ++i) {
    const auto r = SyncRange(i);
    // The last line is taken from r.second - 1 because the range is half-open, so a range ending
    // exactly at a line start does not claim that line.
    if (line >= LineOfPosition(r.first) && line <= LineOfPosition(std::max(r.first, r.second - 1)))
      return i;
  }
  return -1;
}

void TSyntaxMemo::RemoveSyncRange(int index) {
  const auto r = SyncRange(index);
  if (r.first < 0)
    return;
  SendScintilla(Sci::SCI_SETINDICATORCURRENT, SyncRangeIndicator);
  SendScintilla(Sci::SCI_INDICATORCLEARRANGE, r.first, r.second - r.first);
}

bool TSyntaxMemo::AddSyncRangeFromSelection() {
  const int start = int(SendScintilla(Sci::SCI_GETSELECTIONSTART));
  const int end = int(SendScintilla(Sci::SCI_GETSELECTIONEND));
  if (end <= start)
    return false;
  SendScintilla(Sci::SCI_SETINDICATORCURRENT, SyncRangeIndicator);
  SendScintilla(Sci::SCI_SETINDICATORVALUE, 1);
  SendScintilla(Sci::SCI_INDICATORFILLRANGE, start, end - start);
  // The selection collapses at the range end, leaving a plain caret.
  SendScintilla(Sci::SCI_SETEMPTYSELECTION, end);
  return true;
}

void TSyntaxMemo::SetHintDelay(int ms) {
  FHintDelay = ms;
  SendScintilla(Sci::SCI_SETMOUSEDWELLTIME, ms);
}

void TSyntaxMemo::paintEvent(QPaintEvent *e) {
  // the frame's gutter marks are tests run at every repaint
  emit BeforePaint();
  QsciScintilla::paintEvent(e);
}

void TSyntaxMemo::contextMenuEvent(QContextMenuEvent *e) {
  // With no handler connected, the editor's own context menu appears.
  if (receivers(SIGNAL(ContextPopup(QPoint, QPoint))) == 0) {
    QsciScintilla::contextMenuEvent(e);
    return;
  }
  QPoint pos = e->pos();
  // A menu opened from the keyboard is placed at the caret rather than at the mouse position.
  if (e->reason() == QContextMenuEvent::Keyboard) {
    const int caret = CaretPos();
    pos = QPoint(int(SendScintilla(Sci::SCI_POINTXFROMPOSITION, 0, caret)), int(SendScintilla(Sci::SCI_POINTYFROMPOSITION, 0, caret)));
  }
  emit ContextPopup(pos, e->globalPos());
  e->accept();
}

void TSyntaxMemo::OnDwellStart(int position, int x, int y) {
  const QPoint global = viewport()->mapToGlobal(QPoint(x, y));
  if (position < 0) {
    // over the gutter or past the text: the line under the mouse
    int textLeft = 0;
    // Adds up the widths of margins 0 to 4 to find where text starts, then reads the line at the
    // text's left edge at the mouse height.
    for (int m = 0; m < 5; ++m)
      textLeft += marginWidth(m);
    if (x < textLeft) {
      const int pos = int(SendScintilla(Sci::SCI_POSITIONFROMPOINT, textLeft + 1, y));
      emit GutterHintRequested(LineOfPosition(pos), global);
    }
    return;
  }
  const TSyntAnalysis &a = Analysis();
  const int t = a.TokenAtPos(position);
  if (t >= 0 && position < a.Token(t).EndPos)
    emit TokenHintRequested(t, global);
}

// Typing into a word inside a sync-edit range: put a caret at the same place in every other
// occurrence of the word in the range, so the keystroke edits them all at once.
bool TSyntaxMemo::PrepareSyncEdit(QKeyEvent *e) {
  // Qualifies only with no selection, a caret inside a sync range, and either Backspace/Delete or
  // a printable key without Ctrl, Alt or Meta.
  if (HasSelection() || SyncRangeCount() == 0)
    return false;
  const bool erase = e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Delete;
  const bool typing = !e->text().isEmpty() && e->text().at(0).isPrint() &&
                      !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
  if (!erase && !typing)
    return false;
  const int caret = CaretPos();
  const int range = SyncRangeAtLine(CaretLine());
  if (range < 0)
    return false;
  const auto r = SyncRange(range);
  if (caret < r.first || caret > r.second)
    return false;
  const int ws = int(SendScintilla(Sci::SCI_WORDSTARTPOSITION, caret, 1));
  const int we = int(SendScintilla(Sci::SCI_WORDENDPOSITION, caret, 1));
  // Backspace at the word start or Delete at the word end would edit outside the word, so no other
  // carets are placed.
  if (we <= ws || (e->key() == Qt::Key_Backspace && caret == ws) || (e->key() == Qt::Key_Delete && caret == we))
    return false;
  const QByteArray all = text().toUtf8();
  const QByteArray word = all.mid(ws, we - ws);
  const int offset = caret - ws;
  auto isWordChar = [&](int p) {
    if (p < 0 || p >= all.size())
      return false;
    const unsigned char c = static_cast<unsigned char>(all[p]);
    return SynIsIdentChar(c);
  };
  QList<int> others;
  // Only whole-word matches inside the range count, skipping the edited word itself. Example: a
  // word at 100 with the caret at 102 and another match at 150 gives an extra caret at 152.
  for (int p = int(all.indexOf(word, r.first)); p >= 0 && p + word.size() <= r.second; p = int(all.indexOf(word, p + 1))) {
    if (p == ws || isWordChar(p - 1) || isWordChar(p + int(word.size())))
      continue;
    others << p + offset;
  }
  if (others.isEmpty())
    return false;
  SendScintilla(Sci::SCI_SETSELECTION, caret, caret);
  for (int p : others)
    SendScintilla(Sci::SCI_ADDSELECTION, p, p);
  // The original caret stays the main selection, which keyPressEvent later collapses back to.
  SendScintilla(Sci::SCI_SETMAINSELECTION, 0);
  return true;
}

void TSyntaxMemo::SetKeyMapping(TSyntKeyMapping *mapping) { FKeyMapping = mapping; }

TSyntKeyMapping *TSyntaxMemo::KeyMapping() const { return FKeyMapping.data(); }

// Handing the event past QsciScintilla leaves the override unaccepted, so the shortcut system then
// delivers the key to its command.
bool TSyntaxMemo::event(QEvent *e) {
  // The editor claims every key it has a binding for before shortcuts are looked at; a key
  // that the mapping gives to a command must reach that command instead.
  if (e->type() == QEvent::ShortcutOverride && FKeyMapping &&
      FKeyMapping->Reserves(ShortCutFromKeyEvent(static_cast<QKeyEvent *>(e))))
    return QAbstractScrollArea::event(e);
  return QsciScintilla::event(e);
}

void TSyntaxMemo::copy() {
  // When CopyWithoutSelection is set, it gets the first chance with an empty selection; returning
  // true means it handled the copy.
  if (!HasSelection() && CopyWithoutSelection && CopyWithoutSelection())
    return;
  QsciScintilla::copy();
}

bool TSyntaxMemo::HiddenTextIn(int start, int end) const {
  if (end <= start || !qobject_cast<TSynLexerAdapter *>(lexer()))
    return false;
  // CutPosition takes a non-const editor, hence the cast; it only sends queries.
  auto *self = const_cast<TSyntaxMemo *>(this);
  const int last = LineOfPosition(end);
  for (int line = LineOfPosition(start); line <= last; ++line) {
    const int cut = TSynLexerAdapter::CutPosition(self, line);
    // True when the hidden tail [cut, line end) overlaps [start, end). Example: cut 20100, line
    // end 30100 and a selection 20050..20200 qualifies.
    if (cut >= 0 && cut < end && start < int(SendScintilla(Sci::SCI_GETLINEENDPOSITION, line)))
      return true;
  }
  return false;
}

// The editor refuses to delete invisible text; the document itself does not.
bool TSyntaxMemo::RemoveSelectionWithHiddenText() {
  const int start = int(SendScintilla(Sci::SCI_GETSELECTIONSTART));
  const int end = int(SendScintilla(Sci::SCI_GETSELECTIONEND));
  if (isReadOnly() || !HiddenTextIn(start, end))
    return false;
  // Deleting through the document removes the hidden bytes too, leaving the caret at the former
  // start.
  SendScintilla(Sci::SCI_DELETERANGE, start, end - start);
  SendScintilla(Sci::SCI_SETEMPTYSELECTION, start);
  return true;
}

void TSyntaxMemo::cut() {
  if (!HiddenTextIn(int(SendScintilla(Sci::SCI_GETSELECTIONSTART)), int(SendScintilla(Sci::SCI_GETSELECTIONEND))) ||
      isReadOnly()) {
    QsciScintilla::cut();
    return;
  }
  // The base copy puts the whole selection, hidden part included, on the clipboard before the
  // selection is deleted.
  QsciScintilla::copy();
  RemoveSelectionWithHiddenText();
}

void TSyntaxMemo::paste() {
  // One undo step covers removing the selection and inserting the clipboard.
  beginUndoAction();
  RemoveSelectionWithHiddenText();
  QsciScintilla::paste();
  endUndoAction();
}

void TSyntaxMemo::removeSelectedText() {
  if (!RemoveSelectionWithHiddenText())
    QsciScintilla::removeSelectedText();
}

void TSyntaxMemo::replaceSelectedText(const QString &text) {
  // Same grouping as paste, so a single undo restores the replaced text.
  beginUndoAction();
  RemoveSelectionWithHiddenText();
  QsciScintilla::replaceSelectedText(text);
  endUndoAction();
}

bool TSyntaxMemo::EditAroundHiddenText(QKeyEvent *e) {
  if (isReadOnly())
    return false;
  const bool erase = e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Delete;
  // Backspace or Delete with Ctrl, Alt or Meta is left to the editor.
  if (erase && e->modifiers() != Qt::NoModifier && e->modifiers() != Qt::ShiftModifier)
    return false;
  int start = int(SendScintilla(Sci::SCI_GETSELECTIONSTART));
  int end = int(SendScintilla(Sci::SCI_GETSELECTIONEND));
  if (start == end) {
    // With no selection, the range is the one character the key would erase, e.g. the character
    // before the caret for Backspace. Other keys leave start equal to end and return false below.
    if (e->key() == Qt::Key_Backspace)
      start = int(SendScintilla(Sci::SCI_POSITIONBEFORE, start));
    else if (e->key() == Qt::Key_Delete)
      end = int(SendScintilla(Sci::SCI_POSITIONAFTER, end));
    if (start == end || !HiddenTextIn(start, end))
      return false;
    SendScintilla(Sci::SCI_DELETERANGE, start, end - start);
    SendScintilla(Sci::SCI_SETEMPTYSELECTION, start);
    return true;
  }
  if (e->matches(QKeySequence::Cut)) {
    if (!HiddenTextIn(start, end))
      return false;
    cut();
    return true;
  }
  if (e->matches(QKeySequence::Paste)) {
    if (!HiddenTextIn(start, end))
      return false;
    paste();
    return true;
  }
  // Tab and Enter count as typing here, so a selection reaching hidden text is replaced by them as
  // well.
  const bool typing = !e->text().isEmpty() && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) &&
                      (e->text().at(0).isPrint() || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Tab);
  if (!(erase || typing) || !HiddenTextIn(start, end))
    return false;
  beginUndoAction();
  // The selection is deleted first, then the editor inserts the key at the collapsed caret, all in
  // one undo step.
  RemoveSelectionWithHiddenText();
  if (typing)
    QsciScintilla::keyPressEvent(e);
  endUndoAction();
  return true;
}

void TSyntaxMemo::keyPressEvent(QKeyEvent *e) {
  // A command's key reaches the editor only when the command cannot run now (disabled); it
  // must not fall back to what the editor would do with it (Ctrl+L would cut the line).
  if (FKeyMapping && FKeyMapping->Reserves(ShortCutFromKeyEvent(e))) {
    e->accept();
    return;
  }
  // Each path that handles the key returns early, so later paths never see it.
  if (EditAroundHiddenText(e)) {
    e->accept();
    emit KeyHandled();
    return;
  }
  // The editor ends a hint at any key, before it copies; the hint's value is taken first.
  if (e->matches(QKeySequence::Copy) && !HasSelection() && CopyWithoutSelection && CopyWithoutSelection()) {
    e->accept();
    emit KeyHandled();
    return;
  }
  // Extra carets are placed before the editor applies the key and removed right after, leaving one
  // caret at the main selection's new position.
  const bool synced = PrepareSyncEdit(e);
  QsciScintilla::keyPressEvent(e);
  if (synced) {
    const int caret = CaretPos();
    SendScintilla(Sci::SCI_CLEARSELECTIONS);
    SendScintilla(Sci::SCI_SETSELECTION, caret, caret);
  }
  // KeyHandled is emitted for every key that reaches the editor or one of the paths above, but not
  // for reserved keys.
  emit KeyHandled();
}
