#include "ui/editor/gutterglyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace {

// Drawing order, lowest first: the execution point is drawn last, over whatever else the line
// carries (a bookmark, a breakpoint in any state), so it is never hidden; a disabled breakpoint
// is drawn over the execution-on-breakpoint glyph, so a line that has both shows a disabled
// circle under the arrow rather than an enabled one.
const int GlyphMarkers[ggGlyphCount] = {
    0,  // code line, lowest
    18, // execution point, on top of everything
    13, // execution point on a breakpoint
    12, // enabled breakpoint
    14, // disabled breakpoint
    1,  // breakpoint without code
    16, // create sync range
    17, // remove sync range
    15, // call-stack frame
    2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

constexpr int FirstBackgroundMarker = 19;

QImage Blank() {
  QImage img(GutterGlyphSize, GutterGlyphSize, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  return img;
}

// Breakpoints fill the cell, so the execution arrow drawn over one leaves a ring of it visible.
void Circle(QPainter &p, const QColor &fill, const QColor &border) {
  p.setPen(QPen(border, 1));
  p.setBrush(fill);
  p.drawEllipse(QRectF(0.5, 0.5, 13, 13));
}

void Arrow(QPainter &p, const QColor &fill) {
  QPolygonF arrow;
  arrow << QPointF(2.5, 5) << QPointF(6.5, 5) << QPointF(6.5, 2.5) << QPointF(11.5, 7) << QPointF(6.5, 11.5)
        << QPointF(6.5, 9) << QPointF(2.5, 9);
  // a light rim keeps the arrow apart from a breakpoint or bookmark drawn under it
  p.setPen(QPen(QColor(0xFF, 0xFF, 0xFF), 1.5));
  p.setBrush(Qt::NoBrush);
  p.drawPolygon(arrow);
  p.setPen(QPen(QColor(0, 0x50, 0), 1));
  p.setBrush(fill);
  p.drawPolygon(arrow);
}

} // namespace

QList<QImage> CreateGutterGlyphs() {
  QList<QImage> glyphs;
  for (int g = 0; g < ggGlyphCount; ++g) {
    QImage img = Blank();
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    switch (g) {
    case ggCodeLine:
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(0x00, 0x60, 0xC0));
      p.drawEllipse(QRectF(5, 5, 4, 4));
      break;
    case ggExecPoint:
      Arrow(p, QColor(0x20, 0xC0, 0x20));
      break;
    case ggExecOnBreakPoint:
      // the arrow over the breakpoint, so both are recognisable at a glance
      Circle(p, QColor(0xE0, 0x00, 0x00), QColor(0x80, 0, 0));
      Arrow(p, QColor(0x20, 0xC0, 0x20));
      break;
    case ggBreakPointEnabled:
      Circle(p, QColor(0xE0, 0x00, 0x00), QColor(0x80, 0, 0));
      break;
    case ggBreakPointDisabled:
      Circle(p, QColor(0xE0, 0xE0, 0xE0), QColor(0xC0, 0, 0));
      break;
    case ggBreakPointNoCode:
      Circle(p, QColor(0x80, 0x80, 0x00), QColor(0x40, 0x40, 0));
      p.setPen(QPen(QColor(0x00, 0xFF, 0x00), 1.5));
      p.drawLine(QPointF(4.5, 4.5), QPointF(9.5, 9.5));
      p.drawLine(QPointF(9.5, 4.5), QPointF(4.5, 9.5));
      break;
    case ggCreateSyncRange:
    case ggRemoveSyncRange:
      p.setPen(QPen(QColor(0x00, 0x80, 0x00), 1));
      p.setBrush(QColor(0xE0, 0xFF, 0xE0));
      p.drawRect(QRectF(1.5, 1.5, 11, 11));
      p.setPen(QPen(QColor(0x00, 0x80, 0x00), 2));
      p.drawLine(QPointF(4, 7), QPointF(10, 7));
      if (g == ggCreateSyncRange)
        p.drawLine(QPointF(7, 4), QPointF(7, 10));
      break;
    case ggCallStackFrame:
      p.setPen(QPen(QColor(0x80, 0x00, 0x00), 1));
      p.setBrush(QColor(0xFF, 0xC0, 0xC0));
      p.drawPolygon(QPolygonF() << QPointF(3, 2) << QPointF(12, 7) << QPointF(3, 12));
      break;
    default: {  // bookmarks 0 to 9
      p.setPen(QPen(QColor(0x00, 0x00, 0x80), 1));
      p.setBrush(QColor(0xC0, 0xD8, 0xFF));
      p.drawRect(QRectF(1.5, 0.5, 11, 13));
      QFont f;
      f.setPixelSize(11);
      f.setBold(true);
      p.setFont(f);
      p.drawText(QRectF(1, 0, 12, 14), Qt::AlignCenter, QString::number(g - ggBookmark0));
      break;
    }
    }
    p.end();
    glyphs << img;
  }
  return glyphs;
}

int MarkerOfGlyph(int glyph) { return (glyph >= 0 && glyph < ggGlyphCount) ? GlyphMarkers[glyph] : -1; }

int GlyphOfMarker(int marker) {
  for (int g = 0; g < ggGlyphCount; ++g)
    if (GlyphMarkers[g] == marker)
      return g;
  return -1;
}

unsigned GlyphMarkerMask() {
  unsigned m = 0;
  for (int g = 0; g < ggGlyphCount; ++g)
    m |= 1u << GlyphMarkers[g];
  return m;
}

int BackgroundMarkerOf(TLineColour c) { return c == lcNone ? -1 : FirstBackgroundMarker + int(c); }

QColor BackgroundOf(TLineColour c) {
  switch (c) {
  case lcWhiteOnNavy: return QColor(0x00, 0x00, 0x80);
  case lcWhiteOnRed: return QColor(0xFF, 0x00, 0x00);
  case lcLimeOnOlive: return QColor(0x80, 0x80, 0x00);
  case lcWhiteOnMaroon: return QColor(0x80, 0x00, 0x00);
  case lcRedOnLime: return QColor(0x00, 0xFF, 0x00);
  default: return QColor();
  }
}

QColor ForegroundOf(TLineColour c) {
  switch (c) {
  case lcLimeOnOlive: return QColor(0x00, 0xFF, 0x00);
  case lcRedOnLime: return QColor(0xFF, 0x00, 0x00);
  case lcNone: return QColor();
  default: return QColor(0xFF, 0xFF, 0xFF);
  }
}

unsigned BackgroundMarkerMask() {
  unsigned m = 0;
  for (int c = 0; c < lcCount; ++c)
    m |= 1u << BackgroundMarkerOf(TLineColour(c));
  return m;
}
