/*
 * Bridges a TSyntAnalyzer to the editor's custom-lexer interface. styleText widens each request to
 * whole lines and resumes the analyzer from the state saved in the previous line's line state. It
 * then tokenizes line by line and writes styles, fold levels and new line states back in one pass.
 * Overlong lines get their tail styled with CutStyle, and EnsureCutStyleHidden arranges for
 * PrepareEditor to make that style invisible after the current paint. CutPosition lets the editor
 * find the same cut point.
 */
#include "ui/editor/synlexeradapter.h"

#include <Qsci/qsciscintilla.h>

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <vector>

TSynLexerAdapter::TSynLexerAdapter(const TSyntAnalyzer *analyzer, QObject *parent)
    : QsciLexerCustom(parent), FAnalyzer(analyzer), FLanguage(analyzer->LexerName().toUtf8()) {
  setDefaultFont(EditorFont());
}

QFont TSynLexerAdapter::EditorFont() {
  // "Courier New" where it exists; fontconfig maps it to a metric-compatible monospace font here
  QFont f(QStringLiteral("Courier New"));
  f.setStyleHint(QFont::TypeWriter);
  f.setFixedPitch(true);
  // 13 pixels at 96 dpi; the editor component takes font sizes in points only
  f.setPointSizeF(9.75);
  return f;
}

int TSynLexerAdapter::CutPosition(QsciScintilla *editor, int line) {
  const int start = int(editor->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line));
  const int end = int(editor->SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, line));
  // Example: a 30000-byte line starting at 100 gives a cut near 20100; a line of 20000 bytes or
  // fewer returns -1.
  if (start < 0 || end - start <= LongLineShownLimit)
    return -1;
  // the limit counts bytes; the cut goes to the start of the character it falls into
  int cut = start + LongLineShownLimit;
  // UTF-8 continuation bytes have the form 10xxxxxx, so the loop steps back until it reaches a
  // lead byte or an ASCII byte.
  while (cut > start && (int(editor->SendScintilla(QsciScintillaBase::SCI_GETCHARAT, cut)) & 0xC0) == 0x80)
    --cut;
  return cut;
}

void TSynLexerAdapter::PrepareEditor(QsciScintilla *editor) {
  editor->SendScintilla(QsciScintillaBase::SCI_STYLESETVISIBLE, CutStyle, 0L);
}

void TSynLexerAdapter::EnsureCutStyleHidden() {
  QsciScintilla *ed = editor();
  // Nothing is done when the style is already hidden or a deferred fix is queued, so a paint that
  // styles many long lines queues a single timer.
  if (!ed || ed->SendScintilla(QsciScintillaBase::SCI_STYLEGETVISIBLE, CutStyle) == 0 || FFixPending)
    return;
  // Styling runs inside a paint; changing a style there would pull the view's styles away
  // under it, so the change waits for the paint to end (and repaints).
  FFixPending = true;
  QTimer::singleShot(0, this, [this, guard = QPointer<QsciScintilla>(ed)] {
    FFixPending = false;
    // The guard drops the call if the editor was destroyed or if this lexer is no longer attached
    // to it.
    if (guard && guard == editor())
      PrepareEditor(guard);
  });
}

const char *TSynLexerAdapter::language() const { return FLanguage.constData(); }

QString TSynLexerAdapter::description(int style) const {
  if (style < 0 || style >= ssStyleCount)
    return QString();
  return SynStyleName(style);
}

QColor TSynLexerAdapter::defaultColor(int style) const {
  switch (style) {
  case ssComment: return QColor(0x00, 0x80, 0x00);
  case ssReservedWord: return QColor(0x00, 0x00, 0x80);
  case ssString:
  case ssAttributeValue: return QColor(0x00, 0x00, 0xFF);
  case ssNumber:
  case ssDateConst: return QColor(0x80, 0x00, 0x80);
  case ssTag: return QColor(0x80, 0x00, 0x00);
  case ssAttribute: return QColor(0xFF, 0x00, 0x00);
  case ssEntity: return QColor(0x00, 0x80, 0x80);
  case ssDirective: return QColor(0x80, 0x80, 0x80);
  case ssRegExp: return QColor(0x80, 0x40, 0x00);
  case ssVariable: return QColor(0x00, 0x60, 0x60);
  case ssServerBlock: return QColor(0x00, 0x00, 0x00);
  default: return QColor(0x00, 0x00, 0x00);
  }
}

QColor TSynLexerAdapter::defaultPaper(int style) const {
  if (style == ssServerBlock)
    return QColor(0xFF, 0xFF, 0xC0);
  return QColor(0xFF, 0xFF, 0xFF);
}

QFont TSynLexerAdapter::defaultFont(int style) const {
  QFont f = EditorFont();
  if (style == ssReservedWord)
    f.setBold(true);
  if (style == ssComment)
    f.setItalic(true);
  return f;
}

void TSynLexerAdapter::styleText(int start, int end) {
  QsciScintilla *ed = editor();
  if (!ed || end <= start)
    return;
  const int docLen = int(ed->SendScintilla(QsciScintillaBase::SCI_GETLENGTH));
  const int firstLine = int(ed->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, start));
  const int lastLine = int(ed->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, end - 1));
  const int rangeStart = int(ed->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, firstLine));
  // The last line has no following line start, so the range then ends at the document end.
  int rangeEnd = int(ed->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, lastLine + 1));
  if (rangeEnd < 0 || rangeEnd < rangeStart)
    rangeEnd = docLen;
  const int len = rangeEnd - rangeStart;
  if (len <= 0)
    return;
  const char *text = reinterpret_cast<const char *>(
      ed->SendScintilla(QsciScintillaBase::SCI_GETRANGEPOINTER, rangeStart, len));
  if (!text)
    return;

  const long prev = firstLine > 0 ? ed->SendScintilla(QsciScintillaBase::SCI_GETLINESTATE, firstLine - 1) : -1;
  int state = prev >= 0 ? int(prev & SynStateMask) : FAnalyzer->InitialState();
  int depth = prev >= 0 ? int((prev >> 16) & 0x7FFF) : 0;

  // Bytes that no token covers keep ssDefault.
  std::vector<char> styles(static_cast<size_t>(len), static_cast<char>(ssDefault));
  TSynTokenSink sink;
  int lineStart = 0;
  for (int line = firstLine; line <= lastLine && lineStart < len; ++line) {
    // the range starts at a line start, so the next line begins after the next line feed
    const void *lf = std::memchr(text + lineStart, '\n', size_t(len - lineStart));
    const int next = lf ? int(static_cast<const char *>(lf) - text) + 1 : len;
    sink.Tokens.clear();
    // Token positions are offsets into text, the buffer starting at rangeStart, which is why
    // styles is indexed by them directly.
    state = FAnalyzer->Tokenize(text, lineStart, next, state, sink) & SynStateMask;
    int delta = 0;
    for (const TSynToken &t : sink.Tokens) {
      // A token reaching past this line is clipped at the line's end; the tokens' Fold values sum
      // to the line's block delta.
      std::fill(styles.begin() + t.StartPos, styles.begin() + std::min(t.EndPos, next), char(t.Style));
      delta += t.Fold;
    }
    int contentEnd = next;
    // contentEnd stops before the line end, so the CR/LF bytes keep their own style and stay
    // visible.
    while (contentEnd > lineStart && (text[contentEnd - 1] == '\n' || text[contentEnd - 1] == '\r'))
      --contentEnd;
    if (contentEnd - lineStart > LongLineShownLimit) {
      int cut = lineStart + LongLineShownLimit;
      while (cut > lineStart && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
      std::fill(styles.begin() + cut, styles.begin() + contentEnd, char(CutStyle));
      EnsureCutStyleHidden();
    }
    // The level uses the depth before this line. For example, at depth 2 a line opening one block
    // gets BASE+2 with the header flag, and the next line starts at depth 3.
    int level = QsciScintillaBase::SC_FOLDLEVELBASE + depth;
    if (delta > 0)
      level |= QsciScintillaBase::SC_FOLDLEVELHEADERFLAG;
    // both calls notify only when the value changes
    ed->SendScintilla(QsciScintillaBase::SCI_SETFOLDLEVEL, line, level);
    // Clamped to 15 bits, so the depth fits above the 16 state bits of the line state.
    depth = std::clamp(depth + delta, 0, 0x7FFF);
    ed->SendScintilla(QsciScintillaBase::SCI_SETLINESTATE, line, long(state) | (long(depth) << 16));
    lineStart = next;
  }
  startStyling(rangeStart);
  // All bytes of the range are styled in one call, starting at rangeStart.
  ed->SendScintilla(QsciScintillaBase::SCI_SETSTYLINGEX, len, styles.data());
}
