#include "ui/editor/hyperlinkhighlighter.h"

#include "ui/editor/syntaxmemo.h"

#include <QRegularExpression>

using Sci = QsciScintillaBase;

THyperlinkHighlighter::THyperlinkHighlighter(TSyntaxMemo *memo) : QObject(memo), FMemo(memo) {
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
  if (lines.first == FFirst && lines.second == FLast && FVersion == FDoneVersion)
    return;
  FFirst = lines.first;
  FLast = lines.second;
  FDoneVersion = FVersion;
  if (lines.first < 0 || lines.second < lines.first)
    return;
  const int start = int(FMemo->SendScintilla(Sci::SCI_POSITIONFROMLINE, lines.first));
  int end = int(FMemo->SendScintilla(Sci::SCI_GETLINEENDPOSITION, lines.second));
  if (end <= start)
    return;
  const char *text = reinterpret_cast<const char *>(FMemo->SendScintilla(Sci::SCI_GETRANGEPOINTER, start, end - start));
  if (!text)
    return;
  const QByteArray chunk(text, end - start);
  for (int ind : {int(TSyntaxMemo::LinkTextIndicator), int(TSyntaxMemo::LinkUnderlineIndicator)}) {
    FMemo->SendScintilla(Sci::SCI_SETINDICATORCURRENT, ind);
    FMemo->SendScintilla(Sci::SCI_INDICATORCLEARRANGE, start, end - start);
  }
  const auto links = FindLinks(chunk);
  for (const auto &l : links)
    for (int ind : {int(TSyntaxMemo::LinkTextIndicator), int(TSyntaxMemo::LinkUnderlineIndicator)}) {
      FMemo->SendScintilla(Sci::SCI_SETINDICATORCURRENT, ind);
      FMemo->SendScintilla(Sci::SCI_INDICATORFILLRANGE, start + l.first, l.second - l.first);
    }
}
