#include "ui/editor/gutterglyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace {

const int GlyphMarkers[ggGlyphCount] = {
    0,  // code line, lowest
    5,  // execution point
    6,  // execution point on a breakpoint, on top of everything
    3,  // enabled breakpoint
    2,  // disabled breakpoint
    1,  // breakpoint without code
    17, // create sync range
    18, // remove sync range
    4,  // call-stack frame
    7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

constexpr int FirstBackgroundMarker = 19;

QImage Blank() {
  QImage img(GutterGlyphSize, GutterGlyphSize, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  return img;
}

void Circle(QPainter &p, const QColor &fill, const QColor &border) {
  p.setPen(QPen(border, 1));
  p.setBrush(fill);
  p.drawEllipse(QRectF(2.5, 2.5, 9, 9));
}

void Arrow(QPainter &p, const QColor &fill) {
  QPolygonF arrow;
  arrow << QPointF(3, 4) << QPointF(7, 4) << QPointF(7, 1.5) << QPointF(12.5, 7) << QPointF(7, 12.5) << QPointF(7, 10) << QPointF(3, 10);
  p.setPen(QPen(QColor(0, 0x60, 0), 1));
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
      // a smaller arrow inside the breakpoint, so both stay recognisable
      Circle(p, QColor(0xE0, 0x00, 0x00), QColor(0x80, 0, 0));
      p.translate(2.1, 2.1);
      p.scale(0.7, 0.7);
      Arrow(p, QColor(0x40, 0xFF, 0x40));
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
