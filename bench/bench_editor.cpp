// Opening and scrolling a 100,000-line script in the source editor frame.
//   bench_editor                    prints the figures
//   bench_editor --screenshot x.png also saves a picture of a frame with breakpoints and the
//                                   execution point (run under xvfb-run for a real screen)

#include "ui/editor/ecsyntaxmemoframe.h"
#include "ui/editor/syntaxmemo.h"
#include "ui/syntax/syntanalysis.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSet>
#include <QTest>

#include <cstdio>

namespace {

// Ten-line cycle of a Sub; the Dim lines (i % 10 == 1) and Else lines (i % 10 == 5) fall on the
// residues TBenchOwner::CanSetBreakPoint refuses. Each line ends in CRLF, and the reserve of 40
// characters per line limits regrowth.
QString VBScript(int lines) {
  QString text;
  text.reserve(lines * 40);
  for (int i = 0; i < lines; ++i) {
    switch (i % 10) {
    case 0: text += QStringLiteral("Sub Proc%1(a, b)\r\n").arg(i); break;
    case 1: text += QStringLiteral("  Dim total, name ' running total\r\n"); break;
    case 2: text += QStringLiteral("  total = a.Items(b).Value + %1.5\r\n").arg(i); break;
    case 3: text += QStringLiteral("  If total > &HFF Then\r\n"); break;
    case 4: text += QStringLiteral("    name = \"big \" & CStr(total)\r\n"); break;
    case 5: text += QStringLiteral("  Else\r\n"); break;
    case 6: text += QStringLiteral("    name = \"small\"\r\n"); break;
    case 7: text += QStringLiteral("  End If\r\n"); break;
    case 8: text += QStringLiteral("  WScript.Echo name ' see http://example.com/doc\r\n"); break;
    default: text += QStringLiteral("End Sub\r\n"); break;
    }
  }
  return text;
}

// Each round appends seven lines (a paragraph and two three-line script blocks) and i advances by
// seven (one in arg(i++), six after). For lines = 100000 that is 14,286 rounds, about 100,002
// lines plus the header and footer; the scripts use the already-incremented i, so paragraph 1 is
// followed by v2 and j2.
QString HtmlPage(int lines) {
  QString text = QStringLiteral("<html><body>\r\n");
  int i = 1;
  while (i < lines) {
    text += QStringLiteral("<p class=\"x\">Paragraph %1 &amp; more</p>\r\n").arg(i++);
    text += QStringLiteral("<script language=\"VBScript\">\r\nDim v%1 : v%1 = document.all(\"p\").innerText\r\n</script>\r\n").arg(i);
    text += QStringLiteral("<script type=\"text/javascript\">\r\nvar j%1 = window.location.href; // note\r\n</script>\r\n").arg(i);
    i += 6;
  }
  return text + QStringLiteral("</body></html>\r\n");
}

// Keeps breakpoints in sets: a line has a breakpoint if it is in BreakPoints, enabled unless it is
// also in Disabled; Exec is the one execution line, -1 for none.
class TBenchOwner : public IEditorFrameOwner {
public:
  QSet<int> BreakPoints, Disabled;
  int Exec = -1;
  TFrameBreakPointRef FindBreakPoint(int line, bool &enabled) const override {
    enabled = BreakPoints.contains(line) && !Disabled.contains(line);
    return BreakPoints.contains(line) ? reinterpret_cast<TFrameBreakPointRef>(quintptr(line + 1)) : nullptr;
  }
  bool BreakPointIsNotValid(TFrameBreakPointRef) const override { return false; }
  void SetBreakPointEnabled(TFrameBreakPointRef, bool) override {}
  void EditBreakPointProperties(TFrameBreakPointRef) override {}
  void ToggleBreakPoint(int line) override {
    if (!BreakPoints.remove(line))
      BreakPoints.insert(line);
  }
  bool IsExecLine(int line) const override { return line == Exec; }
  bool IsFrameLine(int) const override { return false; }
  bool CanSetBreakPoint(int line) override { return line % 10 != 1 && line % 10 != 5; }
};

double Ms(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }

// Every timed span ends in an explicit repaint, which paints synchronously, so the figures include
// painting and colouring of what is shown.
void Bench(const char *what, const char *lexer, const QString &text) {
  TBenchOwner owner;
  TECSyntaxMemoFrame frame;
  frame.Source = &owner;
  frame.resize(900, 700);
  frame.show();
  (void)QTest::qWaitForWindowExposed(&frame);
  TSyntaxMemo *e = frame.ScriptText;

  QElapsedTimer t;
  t.start();
  frame.SetLexerByName(QString::fromLatin1(lexer));
  frame.SetText(text);
  frame.ScrollToTop();
  e->viewport()->repaint();   // the first page painted and coloured
  const double open = Ms(t);

  const int pages = 200;
  // max(1, …) keeps the page step positive; with 40 visible lines the tops go 40, 80, …, 8000.
  const int visible = std::max(1, e->VisibleLines());
  t.restart();
  for (int p = 1; p <= pages; ++p) {
    e->SetTopLine(p * visible);
    e->viewport()->repaint();
  }
  const double scroll = Ms(t) / pages;

  t.restart();
  // LineCount() - 1 is the last line's index; the colouring of everything to the end happens
  // within this span.
  frame.GotoLine(e->LineCount() - 1);   // colours everything up to the end
  e->viewport()->repaint();
  const double toEnd = Ms(t);

  t.restart();
  // Taken after the jump to the end, so the whole text has already been coloured.
  const int tokens = e->Analysis().Count();
  const double analysis = Ms(t);

  t.restart();
  for (int k = 0; k < 100; ++k) {
    // Steps of 997 over the range that keeps a full page shown: for about 100,000 lines, k = 0..99
    // gives tops 0, 997, …, 98,703, so the modulo only matters for smaller texts.
    e->SetTopLine((k * 997) % std::max(1, e->LineCount() - visible));
    e->viewport()->repaint();
  }
  const double jump = Ms(t) / 100;

  // Text ending in CRLF has a trailing empty line: 100,000 lines give LineCount 100,001, hence the
  // - 1.
  std::printf("%-20s %7d lines  open+first paint %7.1f ms  scroll one page %5.2f ms  jump to end %7.1f ms  "
              "random jump %5.2f ms  token list %7.1f ms (%d tokens)\n",
              what, e->LineCount() - 1, open, scroll, toEnd, jump, analysis, tokens);
}

// Breakpoints 4 and 13 are disabled and the execution point is on 13, so one picture shows enabled
// and disabled markers and the execution point on a disabled breakpoint.
int Screenshot(const QString &path) {
  TBenchOwner owner;
  TECSyntaxMemoFrame frame;
  frame.Source = &owner;
  frame.resize(760, 460);
  frame.SetLexerByName(QStringLiteral("VB script"));
  frame.SetText(VBScript(60));
  owner.BreakPoints = {2, 4, 7, 11, 13};
  owner.Disabled = {4, 13};
  owner.Exec = 13;
  frame.show();
  (void)QTest::qWaitForWindowExposed(&frame);
  frame.GotoLine(3);
  frame.ScriptText->SendScintilla(QsciScintillaBase::SCI_SETSELECTION,
                                  frame.ScriptText->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, 18),
                                  frame.ScriptText->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, 16));
  frame.ScriptText->ToggleBookmark(1);
  QTest::qWait(700);   // the code-line timer checks the visible lines
  frame.Repaint();
  // Lets the paint events queued by Repaint run before the frame is grabbed.
  QTest::qWait(100);
  const bool ok = frame.grab().save(path);
  std::printf("%s %s\n", ok ? "saved" : "could not save", qPrintable(path));
  return ok ? 0 : 1;
}

} // namespace

int main(int argc, char **argv) {
  // Falls back to offscreen only when no platform is chosen and no X display exists, so an
  // explicit choice is never overridden.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // Takes exactly two arguments; any other argument count runs the benchmarks.
  if (argc == 3 && QByteArray(argv[1]) == "--screenshot")
    return Screenshot(QString::fromLocal8Bit(argv[2]));
  Bench("VB script", "VB script", VBScript(100000));
  Bench("HTML with scripts", "HTML with scripts", HtmlPage(100000));
  // The same text with the plain-text lexer, a baseline without syntax colouring for the two lines
  // above.
  Bench("Plain Text", "Plain Text", VBScript(100000));
  return 0;
}
