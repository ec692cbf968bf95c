#pragma once
// `TSynEditorOptionsProxy` (component name "Editor"): one set of editor options for every
// source editor. Each property has a name, an initial value and, for the ordinal ones, a
// declared default that decides whether `Save` writes it (strings and fonts are always
// written). Loading and saving through the settings store belongs to the shell; this class
// offers the property table and `ApplyTo`/`ReadFrom` on an editor.
//
// Options the editor acts on: AutoIndentMode, BackUnindent, BlockIndent, TabMode, TabStops,
// RightMargin, ShowRightMargin, RightMarginColor, WordWrap, ReplaceMode, DrawCurLineFocus,
// VariableHorzScrollBar, ScrollLastLine, GutterVisible, LineNumbersVisible, GutterColor, Color,
// Font, LineNumbersFont. The others have no counterpart in this editor; they are kept with the
// editor so that ReadFrom returns what ApplyTo wrote.

#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

class TSyntaxMemo;

class TSynEditorOptionsProxy : public QObject {
  Q_OBJECT
public:
  enum TTabMode { tmTabChar, tmSpaces, tmDialog, tmSmartTab };
  Q_ENUM(TTabMode)

  explicit TSynEditorOptionsProxy(QObject *parent = nullptr);

  // Every property name except Name, in a fixed order.
  static QStringList PropertyNames();
  static QVariant InitialValue(const QString &name);
  // The declared default; invalid for properties without one (TabStops, Font, LineNumbersFont).
  static QVariant DeclaredDefault(const QString &name);
  // Whether Save hands the property to the store: not for an ordinal at its declared default.
  bool IsStored(const QString &name) const;

  QVariant Value(const QString &name) const { return FValues.value(name); }
  // Refuses unknown names and values of the wrong type.
  bool SetValue(const QString &name, const QVariant &value);

  void ApplyTo(TSyntaxMemo *editor) const;
  void ReadFrom(TSyntaxMemo *editor);

private:
  QVariantMap FValues;
};
