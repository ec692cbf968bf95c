// Stepping onto and off a 2 MB line in the source editor frame: what one step costs when the
// execution point moves through a script with one huge line (a string literal).
//   bench_longline        prints the figures (run under xvfb-run or with QT_QPA_PLATFORM=offscreen)
//   bench_longline --grab FILE.png   also saves what the editor shows at the end

#include "ui/editor/ecsyntaxmemoframe.h"
#include "ui/editor/syntaxmemo.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <cstdio>

namespace {

class TStepOwner : public IEditorFrameOwner {
public:
  int Exec = -1;
  TFrameBreakPointRef FindBreakPoint(int, bool &enabled) const override {
    enabled = false;
    return nullptr;
  }
  bool BreakPointIsNotValid(TFrameBreakPointRef) const override { return false; }
  void SetBreakPointEnabled(TFrameBreakPointRef, bool) override {}
  void EditBreakPointProperties(TFrameBreakPointRef) override {}
  void ToggleBreakPoint(int) override {}
  bool IsExecLine(int line) const override { return line == Exec; }
  bool IsFrameLine(int) const override { return false; }
  bool CanSetBreakPoint(int) override { return true; }
};

} // namespace

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  TStepOwner owner;
  TECSyntaxMemoFrame frame;
  frame.Source = &owner;
  frame.resize(900, 600);
  frame.show();
  QString text = QStringLiteral("Dim s, t\r\nt = 1\r\ns = \"");
  text += QString(2 * 1024 * 1024, u'x');
  text += QStringLiteral("\"\r\nt = 2\r\nt = 3\r\n");
  QElapsedTimer clock;
  clock.start();
  frame.SetText(text);
  frame.SetLexerByName(QStringLiteral("VB script"));
  frame.ScriptText->repaint();
  std::printf("load and first paint: %lld ms\n", static_cast<long long>(clock.elapsed()));
  for (int line : {1, 2, 3, 4, 2, 1}) {
    clock.restart();
    owner.Exec = line;
    frame.GotoLine(line);
    frame.Repaint();
    frame.ScriptText->repaint();
    QCoreApplication::processEvents();
    std::printf("step onto line %d: %lld ms\n", line + 1, static_cast<long long>(clock.elapsed()));
  }
  // scrolling with the long line in view: the view's first line moves, the long line stays shown
  for (int top : {1, 0, 1, 0}) {
    clock.restart();
    frame.ScriptText->SetTopLine(top);
    frame.ScriptText->repaint();
    QCoreApplication::processEvents();
    std::printf("scroll to top line %d: %lld ms\n", top + 1, static_cast<long long>(clock.elapsed()));
  }
  const QStringList args = app.arguments();
  if (const qsizetype at = args.indexOf(QStringLiteral("--grab")); at >= 0 && at + 1 < args.size())
    frame.grab().save(args.at(at + 1));
  return 0;
}
