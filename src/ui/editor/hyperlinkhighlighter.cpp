/*
 * Marks web and ftp addresses in the visible lines with two indicators, one for the link text
 * colour and one for the underline. A version counter goes up on each text change. Refresh
 * compares the visible line range and that version with what it last handled, and returns early
 * when neither changed. Otherwise it clears both indicators over the visible span, then refills
 * them line by line from the byte ranges FindLinks reports.
 */
#include "ui/editor/hyperlinkhighlighter.h"

#include "ui/editor/synlexeradapter.h"
#include "ui/editor/syntaxmemo.h"

#include <algorithm>

#include <QRegularExpression>

using Sci = QsciScintillaBase;

THyperlinkHighlighter::THyperlinkHighlighter(TSyntaxMemo *memo) : QObject(memo), FMemo(memo) {
  // A text change makes the next Refresh redo the lines even when the view has not scrolled.
  connect(memo, &QsciScintilla::textChanged, this, [this] { ++FVersion; });
}

QList<QPair<int, int>> THyperlinkHighlighter::FindLinks(const QByteArray &line) {
  static const QRegularExpression re(QStringLiteral(R"((?:\b(?:https?|ftp)://|\bwww\.|\bftp\.)[^\s"'<>()]+)"),
                                     QRegularExpression::CaseInsensitiveOption);
  QList<QPair<int, int>> links;
  // the text is matched as Latin-1 so match offsets are byte offsets
  const QString s = QString::fromLatin1(line);
  auto it = re.globalMatch(s);
  while (it.hasNext()) {
    const auto m = it.next();
    int end = int(m.capturedEnd());
    while (end > m.capturedStart() && QStringLiteral(".,;:").contains(s.at(end - 1)))
      --end;
    links.append({int(m.capturedStart()), end});
  }
  return links;
}

void THyperlinkHighlighter::Refresh() {
  const auto lines = FMemo->VisibleDocLines();
  // FDoneVersion starts at the maximum value and FVersion starts at 0, so the first call never
  // returns here.
  if (lines.first == FFirst && lines.second == FLast && FVersion == FDoneVersion)
    return;
  // The state is recorded before the range checks, so an empty or invalid view is not scanned
  // again until the view or the text changes.
  FFirst = lines.first;
  FLast = lines.second;
  FDoneVersion = FVersion;
  if (lines.first < 0 || lines.second < lines.first)
    return;
  const int start = int(FMemo->SendScintilla(Sci::SCI_POSITIONFROMLINE, lines.first));
  const int end = int(FMemo->SendScintilla(Sci::SCI_GETLINEENDPOSITION, lines.second));
  if (end <= start)
    return;
  for (int ind : {int(TSyntaxMemo::LinkTextIndicator), int(TSyntaxMemo::LinkUnderlineIndicator)}) {
    FMemo->SendScintilla(Sci::SCI_SETINDICATORCURRENT, ind);
    FMemo->SendScintilla(Sci::SCI_INDICATORCLEARRANGE, start, end - start);
  }
  for (int line = lines.first; line <= lines.second; ++line) {
    const int lineStart = int(FMemo->SendScintilla(Sci::SCI_POSITIONFROMLINE, line));
    int lineEnd = int(FMemo->SendScintilla(Sci::SCI_GETLINEENDPOSITION, line));
    // the hidden end of a very long line shows no links, and scanning it would cost its length
    lineEnd = std::min(lineEnd, lineStart + TSynLexerAdapter::LongLineShownLimit);
    if (lineEnd <= lineStart)
      continue;
    const char *text = reinterpret_cast<const char *>(FMemo->SendScintilla(Sci::SCI_GETRANGEPOINTER, lineStart, lineEnd - lineStart));
    if (!text)
      continue;
    const auto links = FindLinks(QByteArray(text, lineEnd - lineStart));
    for (const auto &l : links)
      for (int ind : {int(TSyntaxMemo::LinkTextIndicator), int(TSyntaxMemo::LinkUnderlineIndicator)}) {
        FMemo->SendScintilla(Sci::SCI_SETINDICATORCURRENT, ind);
        // FindLinks gives offsets from the start of the line; adding lineStart turns them into
        // document positions.
        FMemo->SendScintilla(Sci::SCI_INDICATORFILLRANGE, lineStart + l.first, l.second - l.first);
      }
  }
}
