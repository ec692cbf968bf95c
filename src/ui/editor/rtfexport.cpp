/*
 * Builds an RTF document from the editor's styled text. It first colours the whole document, then
 * walks the text one UTF-16 unit at a time while tracking the matching UTF-8 byte position, so it
 * can read each character's style. A new \cf/\highlight/\b/\i group is emitted only when the style
 * changes. Foreground and background colours share one table, filled as styles appear. The font
 * table and colour table are written in front of the body once the walk is done.
 */
#include "ui/editor/rtfexport.h"

#include <Qsci/qscilexer.h>
#include <Qsci/qsciscintilla.h>

#include <QList>
#include <QString>

using Sci = QsciScintillaBase;

namespace {

// Returns the 1-based RTF index of a BGR colour and appends the colour on first sight. For
// example, the first foreground becomes 1, a new background becomes 2, and a repeat of either
// reuses its index.
int ColourIndex(QList<long> &table, long bgr) {
  int i = int(table.indexOf(bgr));
  if (i < 0) {
    table << bgr;
    i = int(table.size()) - 1;
  }
  return i + 1;   // \cf0 is the default colour
}

} // namespace

QByteArray ExportToRtf(QsciScintilla *e) {
  const int len = int(e->SendScintilla(Sci::SCI_GETLENGTH));
  // Styles the whole document first, so that SCI_GETSTYLEAT below reads final styles for every
  // byte.
  e->SendScintilla(Sci::SCI_COLOURISE, 0, -1);
  const char *text = reinterpret_cast<const char *>(e->SendScintilla(Sci::SCI_GETCHARACTERPOINTER));
  QByteArray body;
  QList<long> colours;
  int lastStyle = -1;
  char fontName[128] = {};
  e->SendScintilla(Sci::SCI_STYLEGETFONT, Sci::STYLE_DEFAULT, fontName);
  const int points = int(e->SendScintilla(Sci::SCI_STYLEGETSIZE, Sci::STYLE_DEFAULT));
  const QString decoded = QString::fromUtf8(text ? text : "", text ? len : 0);
  int bytePos = 0;
  for (int i = 0; i < decoded.size(); ++i) {
    const QChar ch = decoded.at(i);
    const int style = int(e->SendScintilla(Sci::SCI_GETSTYLEAT, bytePos));
    if (style != lastStyle) {
      long fore, back;
      bool bold, italic;
      if (QsciLexer *lexer = e->lexer()) {
        // the lexer knows its fonts; the editor keeps Qt font weights in its own encoding
        const QColor f = lexer->color(style), b = lexer->paper(style);
        // Packs the colour as 0xBBGGRR, the same layout SCI_STYLEGETFORE returns, so both branches
        // feed one colour table.
        fore = long(f.red()) | (long(f.green()) << 8) | (long(f.blue()) << 16);
        back = long(b.red()) | (long(b.green()) << 8) | (long(b.blue()) << 16);
        bold = lexer->font(style).bold();
        italic = lexer->font(style).italic();
      } else {
        fore = long(e->SendScintilla(Sci::SCI_STYLEGETFORE, style));
        back = long(e->SendScintilla(Sci::SCI_STYLEGETBACK, style));
        bold = e->SendScintilla(Sci::SCI_STYLEGETBOLD, style) != 0;
        italic = e->SendScintilla(Sci::SCI_STYLEGETITALIC, style) != 0;
      }
      body += QByteArray("\\cf") + QByteArray::number(ColourIndex(colours, fore)) + "\\highlight" +
              QByteArray::number(ColourIndex(colours, back)) + (bold ? "\\b" : "\\b0") + (italic ? "\\i" : "\\i0") + ' ';
      lastStyle = style;
    }
    // advance the byte position by the character's UTF-8 length
    const char32_t code = ch.isHighSurrogate() && i + 1 < decoded.size() ? QChar::surrogateToUcs4(ch, decoded.at(i + 1)) : ch.unicode();
    // Example: 'A' adds 1, 'é' (U+00E9) adds 2 and '€' (U+20AC) adds 3.
    bytePos += code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
    // The byte position is advanced before this skip, so a CR still counts, and CRLF yields a
    // single \par from the LF.
    if (ch == QLatin1Char('\r'))
      continue;
    if (ch == QLatin1Char('\n'))
      body += "\\par\n";
    else if (ch == QLatin1Char('\t'))
      body += "\\tab ";
    else if (ch == QLatin1Char('\\') || ch == QLatin1Char('{') || ch == QLatin1Char('}'))
      body += '\\' + QByteArray(1, char(ch.unicode()));
    else if (ch.unicode() < 0x80)
      body += char(ch.unicode());
    else
      body += "\\u" + QByteArray::number(qint16(ch.unicode())) + '?';
  }
  QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fmodern " + QByteArray(fontName) + ";}}\n{\\colortbl ;";
  for (long bgr : colours)
    rtf += "\\red" + QByteArray::number(bgr & 0xFF) + "\\green" + QByteArray::number((bgr >> 8) & 0xFF) + "\\blue" +
           QByteArray::number((bgr >> 16) & 0xFF) + ';';
  // \fs counts half-points, so a 10-point default font gives \fs20; a reported size below 1 is
  // written as 1 point.
  rtf += "}\n\\f0\\fs" + QByteArray::number(std::max(1, points) * 2) + ' ' + body + "}\n";
  return rtf;
}
