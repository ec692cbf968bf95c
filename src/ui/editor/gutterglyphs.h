#pragma once
// The gutter glyphs of the source editor (`imglGutterGlyphs`) and the editor markers that show
// them. Markers in one margin are drawn by number, higher on top, so the execution point is
// given the highest number and no other glyph hides it.

#include <QColor>
#include <QImage>
#include <QList>

enum TGutterGlyph : int {
  ggCodeLine = 0,
  ggExecPoint = 1,
  ggExecOnBreakPoint = 2,
  ggBreakPointEnabled = 3,
  ggBreakPointDisabled = 4,
  ggBreakPointNoCode = 5,
  ggCreateSyncRange = 6,
  ggRemoveSyncRange = 7,
  ggCallStackFrame = 8,
  ggBookmark0 = 9,   // 9 to 18: bookmarks 0 to 9
  ggGlyphCount = 19
};

constexpr int GutterGlyphSize = 14;

// The 19 glyph images, by index.
QList<QImage> CreateGutterGlyphs();

// Marker number that draws a glyph, and back.
int MarkerOfGlyph(int glyph);
int GlyphOfMarker(int marker);
// Bit mask of every glyph marker (the symbol band shows exactly these).
unsigned GlyphMarkerMask();

// Line colours of the gutter objects: a background marker each (kept out of every margin) and a
// text-colour indicator each.
enum TLineColour : int { lcNone = -1, lcWhiteOnNavy, lcWhiteOnRed, lcLimeOnOlive, lcWhiteOnMaroon, lcRedOnLime, lcCount };
int BackgroundMarkerOf(TLineColour c);
QColor BackgroundOf(TLineColour c);
QColor ForegroundOf(TLineColour c);
unsigned BackgroundMarkerMask();
