#pragma once
// `HyperlinkHighlighter1`: shows web and ftp addresses in the visible text blue and underlined.
// It works on the visible lines only and redoes them only when the view or the text changed.

#include <QObject>

class TSyntaxMemo;

class THyperlinkHighlighter : public QObject {
  Q_OBJECT
public:
  explicit THyperlinkHighlighter(TSyntaxMemo *memo);
  void Refresh();
  // Byte ranges of the addresses in a line of text (for tests and for printing).
  static QList<QPair<int, int>> FindLinks(const QByteArray &line);

private:
  TSyntaxMemo *FMemo;
  int FFirst = -1;
  int FLast = -1;
  quint64 FVersion = 0;
  quint64 FDoneVersion = ~quint64(0);
};
