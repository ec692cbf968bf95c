// Long values are cut for display with a mark; script files decode by one rule for host and
// editor.

#include "util/displaytext.h"
#include "util/scripttext.h"

#include <gtest/gtest.h>

#include <ostream>

// Lets gtest print QString values in failure messages as quoted text instead of raw bytes.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

TEST(CutForDisplay, ShortValuesStayWhole) {
  // The cases are an empty value, a short number, a line of exactly 200 characters (the length the
  // next test keeps before its mark), and a few lines with mixed line endings.
  for (const QString &v : {QString(), QStringLiteral("42"), QString(200, u'x'), QStringLiteral("a\r\nb\nc")}) {
    EXPECT_FALSE(NeedsCutForDisplay(v));
    EXPECT_EQ(CutForDisplay(v), v);
  }
}

TEST(CutForDisplay, LongLineIsCutWithItsLength) {
  // 2 * 1024 * 1024 = 2097152 characters, the count the mark must report.
  const QString huge(2 * 1024 * 1024, u'y');
  const QString shown = CutForDisplay(huge);
  EXPECT_TRUE(shown.startsWith(QString(200, u'y')));
  EXPECT_TRUE(shown.endsWith(QStringLiteral("... (2097152 characters)"))) << shown.right(40).toStdString();
  // 200 kept characters plus the 24 of "... (2097152 characters)" make 224, under this bound.
  EXPECT_LT(shown.size(), 260);
}

TEST(CutForDisplay, ManyLinesAreCutAndEachLongLineMarked) {
  QString text;
  for (int i = 0; i < 100; ++i)
    text += QStringLiteral("line %1\r\n").arg(i);
  const QString shown = CutForDisplay(text);
  // The 100 lines are cut to 20 line breaks, and the closing mark counts the whole text, not the
  // part shown.
  EXPECT_EQ(shown.count(QStringLiteral("\r\n")), 20);
  EXPECT_TRUE(shown.startsWith(QStringLiteral("line 0\r\nline 1\r\n")));
  EXPECT_TRUE(shown.endsWith(QStringLiteral("... (%1 characters)").arg(text.size())));

  const QString two = QStringLiteral("short\n") + QString(500, u'z') + QStringLiteral("\nend");
  // Only the 500-character middle line is cut, to 200 characters plus a mark with its own length;
  // the short lines and the "\n" breaks stay as they were.
  EXPECT_EQ(CutForDisplay(two), QStringLiteral("short\n") + QString(200, u'z') + QStringLiteral("... (500 characters)\nend"));
}

TEST(CutForDisplay, NeverSplitsASurrogatePair) {
  // With 199 'a's, the emoji's high surrogate falls at index 199 and its low one at 200, so a
  // plain cut at 200 characters would split the pair; the 251-character text is long enough to be
  // cut.
  QString text = QString(199, u'a') + QString::fromUtf8("\xF0\x9F\x98\x80") + QString(50, u'b');
  const QString shown = CutForDisplay(text);
  EXPECT_FALSE(shown.at(shown.indexOf(QStringLiteral("...")) - 1).isHighSurrogate());
}

TEST(ScriptText, ByteOrderMarkThenUtf8ThenWindows1252) {
  struct Case { QByteArray Bytes; TScriptEncoding Encoding; QString Text; };
  const Case cases[] = {
      {QByteArray("Gr\xC3\xBC\xC3\x9F" "e"), TScriptEncoding::Utf8, QStringLiteral("Grüße")},
      {QByteArray("Gr\xFC\xDF" "e"), TScriptEncoding::Windows1252, QStringLiteral("Grüße")},
      // the bytes 0x80 to 0x9F are Windows-1252's own characters, not control codes
      {QByteArray("\x80 \x93q\x94 \x85"), TScriptEncoding::Windows1252, QString::fromUtf8("€ “q” …")},
      {QByteArray("\xEF\xBB\xBFGr\xC3\xBC\xC3\x9F" "e"), TScriptEncoding::Utf8Bom, QStringLiteral("Grüße")},
      {QByteArray("\xFF\xFEG\0\xFC\0", 6), TScriptEncoding::Utf16LE, QStringLiteral("Gü")},
      {QByteArray("\xFE\xFF\0G\0\xFC", 6), TScriptEncoding::Utf16BE, QStringLiteral("Gü")},
      {QByteArray("plain ascii"), TScriptEncoding::Utf8, QStringLiteral("plain ascii")},
  };
  for (const auto &c : cases) {
    // The bytes are shown in hex so that a failing case can be told apart from the others.
    EXPECT_EQ(DetectScriptEncoding(c.Bytes), c.Encoding) << c.Bytes.toHex().toStdString();
    EXPECT_EQ(DecodeScriptText(c.Bytes), c.Text) << c.Bytes.toHex().toStdString();
  }
}
