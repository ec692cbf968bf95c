/*
 * Keeps one table of named editor options, each a QVariant whose type is fixed by its initial
 * value: bool, int, colour, string or font. The constructor fills every name from InitialValue,
 * SetValue converts and checks a new value against that type, and IsStored compares it with the
 * declared default. ApplyTo pushes the values into a TSyntaxMemo and also stores the full map on
 * it. ReadFrom first restores that stored map and then overwrites each option the editor can
 * report, so options with no editor setting survive a round trip.
 */
#include "ui/editor/syneditoroptionsproxy.h"

#include "ui/editor/syntaxmemo.h"
#include "ui/editor/synlexeradapter.h"
#include "ui/syntax/syntoken.h"

#include <Qsci/qscilexer.h>

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QRegularExpression>

using Sci = QsciScintillaBase;

namespace {

// Options whose initial and declared value is true; FalseOptions below start false.
const char *const TrueOptions[] = {"AutoIndentMode", "BackUnindent", "GroupUndo", "OverwriteBlocks", "EnableBlockSel",
                                   "HideSelection", "HideDynamic", "DragText", "ScrollLastLine", "GutterVisible",
                                   "LineNumbersVisible", "ShowRightMargin"};
const char *const FalseOptions[] = {"AlwaysShowCaret", "BreakOnRightMargin", "CallapseEmptyLines", "CopyAsRTF", "DisableSelection",
                                    "DoubleClickLine", "DrawCurLineFocus", "FixedColumnMove", "FixedLineHeight", "FloatMarkers",
                                    "GreedySelect", "GroupRedo", "HideCursorOnType", "KeepCaretInText", "KeepSelMode",
                                    "KeepTrailingBlanks", "OptimalFill", "PersistentBlocks", "ReplaceMode", "SmartCaret",
                                    "UndoAfterSave", "VariableHorzScrollBar", "WordWrap"};

struct TIntOption {
  const char *Name;
  int Initial;
  int Declared;
};
// Initial is what a new proxy holds and Declared decides IsStored. They differ only for
// GutterWidth, so a fresh proxy's 46 counts as changed and is written.
const TIntOption IntOptions[] = {{"BlockIndent", 2, 2}, {"CollapseLevel", -1, -1}, {"RightMargin", 80, 80},
                                 {"GutterWidth", 46, 45}, {"UndoLimit", 1000, 1000}, {"Tag", 0, 0}};

QColor WindowColour() { return QApplication::palette().color(QPalette::Base); }
QColor ButtonFaceColour() { return QApplication::palette().color(QPalette::Button); }

} // namespace

TSynEditorOptionsProxy::TSynEditorOptionsProxy(QObject *parent) : QObject(parent) {
  setObjectName(QStringLiteral("Editor"));
  // Every name gets a value here, so Value never returns an invalid variant for a known name.
  for (const QString &name : PropertyNames())
    FValues.insert(name, InitialValue(name));
}

QStringList TSynEditorOptionsProxy::PropertyNames() {
  // Built once, on the first call; the order is the three option arrays, then the remaining named
  // properties.
  static const QStringList names = [] {
    QStringList n;
    for (const char *s : TrueOptions)
      n << QString::fromLatin1(s);
    for (const char *s : FalseOptions)
      n << QString::fromLatin1(s);
    for (const auto &o : IntOptions)
      n << QString::fromLatin1(o.Name);
    n << QStringLiteral("Color") << QStringLiteral("GutterColor") << QStringLiteral("RightMarginColor") << QStringLiteral("TabMode")
      << QStringLiteral("TabStops") << QStringLiteral("Font") << QStringLiteral("LineNumbersFont");
    return n;
  }();
  return names;
}

QVariant TSynEditorOptionsProxy::InitialValue(const QString &name) {
  for (const char *n : TrueOptions)
    if (name == QLatin1String(n))
      return true;
  for (const char *n : FalseOptions)
    if (name == QLatin1String(n))
      return false;
  for (const auto &o : IntOptions)
    if (name == QLatin1String(o.Name))
      return o.Initial;
  // The colour defaults are read from the application palette at each call.
  if (name == QLatin1String("Color"))
    return WindowColour();
  if (name == QLatin1String("GutterColor") || name == QLatin1String("RightMarginColor"))
    return ButtonFaceColour();
  if (name == QLatin1String("TabMode"))
    return int(tmSpaces);
  if (name == QLatin1String("TabStops"))
    return QStringLiteral("4");
  if (name == QLatin1String("Font") || name == QLatin1String("LineNumbersFont"))
    return QFont();
  // An unknown name gives an invalid variant, which SetValue treats as a refusal.
  return QVariant();
}

QVariant TSynEditorOptionsProxy::DeclaredDefault(const QString &name) {
  for (const auto &o : IntOptions)
    if (name == QLatin1String(o.Name))
      return o.Declared;
  if (name == QLatin1String("TabStops") || name == QLatin1String("Font") || name == QLatin1String("LineNumbersFont"))
    return QVariant();
  // Booleans, colours and TabMode use their initial value as declared default.
  return InitialValue(name);
}

bool TSynEditorOptionsProxy::IsStored(const QString &name) const {
  const QVariant declared = DeclaredDefault(name);
  if (!declared.isValid())
    return true;   // strings and fonts are always written
  // Example: RightMargin at 80 equals its declared 80 and is not stored; at 100 it is.
  return Value(name) != declared;
}

bool TSynEditorOptionsProxy::SetValue(const QString &name, const QVariant &value) {
  const QVariant initial = InitialValue(name);
  if (!initial.isValid() || !value.isValid())
    return false;
  QVariant v = value;
  // Converts to the initial value's type: the string "12" for RightMargin becomes int 12, while
  // "abc" fails and leaves the option unchanged.
  if (!v.convert(initial.metaType()))
    return false;
  // Accepts 0..3 (tmTabChar through tmSmartTab), including tmDialog; 4 or -1 is refused.
  if (name == QLatin1String("TabMode") && (v.toInt() < tmTabChar || v.toInt() > tmSmartTab))
    return false;
  FValues.insert(name, v);
  return true;
}

void TSynEditorOptionsProxy::ApplyTo(TSyntaxMemo *e) const {
  if (!e)
    return;
  auto b = [this](const char *n) { return Value(QString::fromLatin1(n)).toBool(); };
  auto i = [this](const char *n) { return Value(QString::fromLatin1(n)).toInt(); };
  // The whole map goes onto the editor, so ReadFrom can later restore options that have no editor
  // counterpart.
  e->StoredOptions() = FValues;
  e->setAutoIndent(b("AutoIndentMode"));
  e->setBackspaceUnindents(b("BackUnindent"));
  e->setIndentationWidth(std::max(0, i("BlockIndent")));
  // tmTabChar indents with tab characters and tmSmartTab makes Tab indent; tmSpaces and tmDialog
  // set neither.
  const int tabMode = i("TabMode");
  e->setIndentationsUseTabs(tabMode == tmTabChar);
  e->setTabIndents(tabMode == tmSmartTab);
  bool ok = false;
  // Only the first stop counts: "8, 16" or "8;16" give 8. A non-number, or a width outside 1..64,
  // falls back to 4.
  const int tabWidth = Value(QStringLiteral("TabStops")).toString().split(QRegularExpression(QStringLiteral("[\\s,;]+")), Qt::SkipEmptyParts).value(0).toInt(&ok);
  e->setTabWidth(ok && tabWidth > 0 && tabWidth <= 64 ? tabWidth : 4);
  e->setEdgeColumn(std::max(0, i("RightMargin")));
  e->setEdgeMode(b("ShowRightMargin") ? QsciScintilla::EdgeLine : QsciScintilla::EdgeNone);
  e->setEdgeColor(Value(QStringLiteral("RightMarginColor")).value<QColor>());
  e->setWrapMode(b("WordWrap") ? QsciScintilla::WrapWord : QsciScintilla::WrapNone);
  e->setOverwriteMode(b("ReplaceMode"));
  e->setCaretLineVisible(b("DrawCurLineFocus"));
  e->SendScintilla(Sci::SCI_SETSCROLLWIDTHTRACKING, b("VariableHorzScrollBar") ? 1 : 0);
  e->SendScintilla(Sci::SCI_SETENDATLASTLINE, b("ScrollLastLine") ? 1 : 0);
  // band widths: the glyph and fold bands follow GutterVisible, the numbers LineNumbersVisible
  const bool gutter = b("GutterVisible");
  e->setMarginWidth(TSyntaxMemo::GlyphBand, gutter ? 14 : 0);
  e->setMarginWidth(TSyntaxMemo::FoldBand, gutter ? 14 : 0);
  // The line-number band is hidden when either flag is off. When shown, it gets 28 pixels only if
  // it is currently zero, so a width set elsewhere is kept.
  if (!b("LineNumbersVisible") || !gutter)
    e->setMarginWidth(TSyntaxMemo::LineNumberBand, 0);
  else if (e->marginWidth(TSyntaxMemo::LineNumberBand) == 0)
    e->setMarginWidth(TSyntaxMemo::LineNumberBand, 28);
  const QColor gutterColour = Value(QStringLiteral("GutterColor")).value<QColor>();
  e->setFoldMarginColors(gutterColour, gutterColour);
  const QColor paper = Value(QStringLiteral("Color")).value<QColor>();
  const QFont font = Value(QStringLiteral("Font")).value<QFont>();
  e->setPaper(paper);
  e->setFont(font);
  if (QsciLexer *lexer = e->lexer()) {
    lexer->setDefaultPaper(paper);
    // Style -1 sets paper and font for all styles, which also overwrites the adapter's bold
    // reserved words; the bold font is set back just below.
    lexer->setPaper(paper, -1);
    lexer->setFont(font, -1);
    if (qobject_cast<TSynLexerAdapter *>(lexer)) {
      QFont bold = font;
      bold.setBold(true);
      lexer->setFont(bold, ssReservedWord);
    }
  }
  e->setMarginsFont(Value(QStringLiteral("LineNumbersFont")).value<QFont>());
}

void TSynEditorOptionsProxy::ReadFrom(TSyntaxMemo *e) {
  if (!e)
    return;
  // what the editor cannot express comes back as it was applied
  for (auto it = e->StoredOptions().constBegin(); it != e->StoredOptions().constEnd(); ++it)
    if (FValues.contains(it.key()))
      SetValue(it.key(), it.value());
  // The values the editor reports then override what was restored, each going through SetValue's
  // type check.
  SetValue(QStringLiteral("AutoIndentMode"), e->autoIndent());
  SetValue(QStringLiteral("BackUnindent"), e->backspaceUnindents());
  SetValue(QStringLiteral("BlockIndent"), e->indentationWidth());
  SetValue(QStringLiteral("RightMargin"), e->edgeColumn());
  SetValue(QStringLiteral("ShowRightMargin"), e->edgeMode() != QsciScintilla::EdgeNone);
  SetValue(QStringLiteral("RightMarginColor"), e->edgeColor());
  SetValue(QStringLiteral("WordWrap"), e->wrapMode() != QsciScintilla::WrapNone);
  SetValue(QStringLiteral("ReplaceMode"), e->overwriteMode());
  SetValue(QStringLiteral("DrawCurLineFocus"), e->SendScintilla(Sci::SCI_GETCARETLINEVISIBLE) != 0);
  SetValue(QStringLiteral("VariableHorzScrollBar"), e->SendScintilla(Sci::SCI_GETSCROLLWIDTHTRACKING) != 0);
  SetValue(QStringLiteral("ScrollLastLine"), e->SendScintilla(Sci::SCI_GETENDATLASTLINE) != 0);
  // The mode is read before it may change. A stored tmDialog or tmSpaces survives when the editor
  // uses neither tabs nor tab indents, while a stored tab mode the editor no longer shows falls
  // back to tmSpaces.
  const int storedMode = Value(QStringLiteral("TabMode")).toInt();
  if (e->indentationsUseTabs())
    SetValue(QStringLiteral("TabMode"), int(tmTabChar));
  else if (e->tabIndents())
    SetValue(QStringLiteral("TabMode"), int(tmSmartTab));
  else if (storedMode == tmTabChar || storedMode == tmSmartTab)
    SetValue(QStringLiteral("TabMode"), int(tmSpaces));
  const QStringList stops = Value(QStringLiteral("TabStops")).toString().split(QRegularExpression(QStringLiteral("[\\s,;]+")), Qt::SkipEmptyParts);
  // TabStops is rewritten only when its first stop disagrees with the editor, so "4,8" stays as is
  // at width 4 but becomes "8" at width 8.
  if (stops.value(0).toInt() != e->tabWidth())
    SetValue(QStringLiteral("TabStops"), QString::number(e->tabWidth()));
}
