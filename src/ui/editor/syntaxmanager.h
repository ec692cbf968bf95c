#pragma once
// The lexers a source editor offers, in their fixed order, and the one currently in use.
// "VB script", "Java Script", "HTML with scripts" and "HTML documents" colour through the
// debugger's own analyzers (whose tokens expression building reads); the others use the
// editor component's built-in lexers. Index -1 is "Plain Text".

#include "ui/syntax/syntanalyzer.h"

#include <QObject>
#include <QString>
#include <vector>

class QMenu;
class QsciLexer;
class QActionGroup;

struct TLexerInfo {
  const char *ComponentName;
  const char *LexerName;
  const char *Extensions;
  const char *LineComment;
  int OwnAnalyzer;   // TSynAnalyzerId, or -1 for a built-in lexer
};

class TSyntaxManager : public QObject {
  Q_OBJECT
public:
  explicit TSyntaxManager(QObject *parent = nullptr);
  ~TSyntaxManager() override;

  static const std::vector<TLexerInfo> &LexerTable();
  static QString PlainTextName() { return QStringLiteral("Plain Text"); }
  int Count() const { return int(LexerTable().size()); }
  // The first lexer whose name equals `name` ignoring case, or -1.
  int IndexOfName(const QString &name) const;
  // The first lexer that lists the extension (without dot, any case), or -1.
  int IndexOfExtension(const QString &extension) const;

  int CurrentIndex() const { return FCurrent; }
  void SetCurrentIndex(int index);
  QString CurrentName() const;
  // The lexer object for the current index (created on first use, owned); none for plain text.
  QsciLexer *CurrentLexer();
  // The own analyzer behind the current lexer, or none.
  const TSyntAnalyzer *CurrentAnalyzer() const;

  // Fills the "Syntax Schema..." menu with the lexers and "Plain Text"; the current one is checked.
  void FillMenu(QMenu *menu);

signals:
  void LexerChanged();

private:
  QsciLexer *CreateLexer(int index);
  int FCurrent = -1;
  std::vector<QsciLexer *> FLexers;
  QActionGroup *FGroup = nullptr;
};
