/*
 * Holds the fixed lexer table and the index of the lexer in use, with -1 for plain text. Lexer
 * objects are built lazily by CurrentLexer, cached per index and parented to the manager.
 * SetCurrentIndex is the single place the index changes: it keeps the menu's check marks in step
 * and emits LexerChanged. The menu built by FillMenu calls it back when an entry is triggered.
 */
#include "ui/editor/syntaxmanager.h"

#include "ui/editor/synlexeradapter.h"

#include <Qsci/qscilexercpp.h>
#include <Qsci/qscilexercss.h>
#include <Qsci/qscilexerhtml.h>
#include <Qsci/qscilexerpascal.h>
#include <Qsci/qscilexerperl.h>
#include <Qsci/qscilexerxml.h>

#include <QActionGroup>
#include <QMenu>

// One cache slot per table entry, null until its lexer is first requested.
TSyntaxManager::TSyntaxManager(QObject *parent) : QObject(parent), FLexers(LexerTable().size(), nullptr) {}

TSyntaxManager::~TSyntaxManager() = default;

const std::vector<TLexerInfo> &TSyntaxManager::LexerTable() {
  // Order matters, because IndexOfExtension returns the first match: "htm" and "html" pick "HTML
  // with scripts" over "HTML documents".
  static const std::vector<TLexerInfo> table = {
      {"SyntAnal36", "VB script", "vb vbs", "'", saVBScript},
      {"SyntAnal38", "Java Script", "js", "//", saJavaScript},
      {"SyntAnal22", "XML documents", "xml xsl xslt mmpa mmpr sti bdsproj", "", -1},
      {"SyntAnal7", "HTML with scripts", "htm html", "", saHtmlScripts},
      {"SyntAnalyzer9", "HTML documents", "htm html", "", saHtml},
      {"SyntAnal40", "Coldfusion", "cfm", "", -1},
      {"SyntAnalyzer10", "Style sheets ", "css", "", -1},
      {"SyntAnal8", "Perl", "pl pm cgi pod", "#", -1},
      {"SyntAnal16", "PHP", "php", "//", -1},
      {"SyntAnal2", "C++ Script", "c cpp", "//", -1},
      {"SyntAnal1", "Pascal Script", "pas", "//", -1},
  };
  return table;
}

int TSyntaxManager::IndexOfName(const QString &name) const {
  const auto &t = LexerTable();
  for (size_t i = 0; i < t.size(); ++i)
    if (QString::fromLatin1(t[i].LexerName).compare(name, Qt::CaseInsensitive) == 0)
      return int(i);
  return -1;
}

int TSyntaxManager::IndexOfExtension(const QString &extension) const {
  const auto &t = LexerTable();
  for (size_t i = 0; i < t.size(); ++i)
    if (QString::fromLatin1(t[i].Extensions).split(QLatin1Char(' ')).contains(extension, Qt::CaseInsensitive))
      return int(i);
  return -1;
}

void TSyntaxManager::SetCurrentIndex(int index) {
  // Any out-of-range index, such as 11 or -2, becomes plain text.
  if (index < -1 || index >= Count())
    index = -1;
  // No signal and no menu update when the index does not change.
  if (index == FCurrent)
    return;
  FCurrent = index;
  if (FGroup) {
    const auto actions = FGroup->actions();
    // Each action's data holds its table index, with -1 for "Plain Text".
    for (QAction *a : actions)
      a->setChecked(a->data().toInt() == FCurrent);
  }
  emit LexerChanged();
}

QString TSyntaxManager::CurrentName() const {
  return FCurrent < 0 ? PlainTextName() : QString::fromLatin1(LexerTable()[size_t(FCurrent)].LexerName);
}

QsciLexer *TSyntaxManager::CurrentLexer() {
  if (FCurrent < 0)
    return nullptr;
  QsciLexer *&lexer = FLexers[size_t(FCurrent)];
  if (!lexer)
    lexer = CreateLexer(FCurrent);
  return lexer;
}

const TSyntAnalyzer *TSyntaxManager::CurrentAnalyzer() const {
  if (FCurrent < 0)
    return nullptr;
  const int id = LexerTable()[size_t(FCurrent)].OwnAnalyzer;
  return id < 0 ? nullptr : TSyntAnalyzer::ById(id);
}

QsciLexer *TSyntaxManager::CreateLexer(int index) {
  const TLexerInfo &info = LexerTable()[size_t(index)];
  // Entries with their own analyzer get an adapter; the rest go through the name chain below.
  if (info.OwnAnalyzer >= 0)
    return new TSynLexerAdapter(TSyntAnalyzer::ById(info.OwnAnalyzer), this);
  QsciLexer *lexer = nullptr;
  const QString name = QString::fromLatin1(info.LexerName);
  // Coldfusion and PHP share the HTML lexer, and the stylesheet entry is matched by prefix because
  // its name ends in a space. Among the table's entries, only "Pascal Script" reaches the final
  // else.
  if (name == QLatin1String("XML documents"))
    lexer = new QsciLexerXML(this);
  else if (name == QLatin1String("Coldfusion") || name == QLatin1String("PHP"))
    lexer = new QsciLexerHTML(this);
  else if (name.startsWith(QLatin1String("Style sheets")))
    lexer = new QsciLexerCSS(this);
  else if (name == QLatin1String("Perl"))
    lexer = new QsciLexerPerl(this);
  else if (name == QLatin1String("C++ Script"))
    lexer = new QsciLexerCPP(this);
  else
    lexer = new QsciLexerPascal(this);
  // the built-in lexers ask for fonts that are not installed
  const QFont font = TSynLexerAdapter::EditorFont();
  lexer->setDefaultFont(font);
  lexer->setFont(font, -1);
  return lexer;
}

void TSyntaxManager::FillMenu(QMenu *menu) {
  menu->clear();
  // The old group is replaced, so the exclusive group holds only this menu's new actions.
  delete FGroup;
  FGroup = new QActionGroup(this);
  FGroup->setExclusive(true);
  auto add = [&](const QString &caption, int index) {
    QAction *a = menu->addAction(caption);
    a->setCheckable(true);
    a->setData(index);
    a->setChecked(index == FCurrent);
    FGroup->addAction(a);
    // Triggering an entry goes through SetCurrentIndex, which also updates the check marks and
    // emits LexerChanged.
    connect(a, &QAction::triggered, this, [this, index] { SetCurrentIndex(index); });
  };
  for (int i = 0; i < Count(); ++i)
    add(QString::fromLatin1(LexerTable()[size_t(i)].LexerName), i);
  menu->addSeparator();
  add(PlainTextName(), -1);
}
