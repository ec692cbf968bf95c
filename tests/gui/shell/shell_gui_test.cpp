// The main window driven as a user drives it, against a project that answers from memory.

#include "engine/CustomUnit.h"
#include "engine/DebuggerHub.h"
#include "engine/ProjectRegistry.h"
#include "engine/ScriptProject.h"
#include "model/DebuggerOptions.h"
#include "model/SourceManager.h"
#include "shell/AboutBox.h"
#include "shell/DebuggerOptForm.h"
#include "shell/EditorCommands.h"
#include "shell/FileInfo.h"
#include "shell/MainCommands.h"
#include "shell/frmOrvaler.h"
#include "ui/editor/ecsyntaxmemoframe.h"
#include "ui/editor/syntaxmemo.h"
#include "ui/windows/frmViewScripts.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QMimeData>
#include <QDockWidget>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QSlider>
#include <QTabWidget>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <gtest/gtest.h>

namespace {

// A unit whose text is held in memory. GetParser hands out the base class's own parser.
class MemoryUnit : public TCustomUnit {
public:
    // m_name is a base class member, so it is set in the body rather than in the initializer list.
    MemoryUnit(QString name, QString text) : text_(std::move(text)) { m_name = std::move(name); }
    void GetText(QString& text) override { text = text_; }
    TOrvalParser* GetParser() override { return m_parser.get(); }
    QString text_;
};

// Records what the window asks of a project and answers from memory.
class MemoryProject : public TScriptProject {
public:
    MemoryUnit unit{QStringLiteral("demo.vbs"), QStringLiteral("x = 1\ny = 2\nz = 3\n")};
    // The answer CheckBreak gives; BreakThatCheckBreakRefusesShowsNothing turns it off.
    bool checkBreakAnswer = true;
    // Every Resume action number in call order, so a test can compare the key it pressed with what
    // reached the project.
    QList<int> resumes;
    int causeBreaks = 0;
    bool attached = false;
    // Runs inside Evaluate while the evaluation is still in progress. This lets a test read
    // command states at that moment.
    std::function<void()> duringEvaluate;

    void AddBreakPoint(TCustomBreakPoint*) override {}
    HRESULT CauseBreak() override { ++causeBreaks; return S_OK; }
    void Attach(TDebuggerHub*) override { attached = true; }
    void Detach() override { attached = false; }
    bool Evaluate(const QString&, int, ComPtr<IkyEvalResult>&, bool) override
    {
        if (duringEvaluate)
            duringEvaluate();
        // No result is returned; the tests only watch what the window does around the call.
        return false;
    }
    bool CanSetBreakPoint(TCustomUnit*, int) override { return true; }
    ComPtr<IRemoteDebugApplication> GetApplication() override { return {}; }
    void GetName(QString& name) override { name = QStringLiteral("Orvaler Script Host - demo.vbs"); }
    void GetDescription(QString& d) override { d = QStringLiteral("demo.vbs"); }
    void GetStackFrames(const TStackFrameCallback&) override {}
    void GetUnitName(TCustomUnit* u, QString& name) override { name = u->Name(); }
    void GetUnits(QList<TCustomUnit*>& list) override { list = {&unit}; }
    void GetUnitText(TCustomUnit* u, QString& text) override { u->GetText(text); }
    void LoadUnitText(TCustomUnit* u, QStringList& strings) override
    {
        QString t;
        u->GetText(t);
        // Splitting on '\n' alone leaves an empty last entry after the trailing newline, four
        // entries for the sample text.
        strings = t.split(u'\n');
    }
    TOrvalParser* GetUnitParser(TCustomUnit* u) override { return u->GetParser(); }
    void ResumeIfStopped() override {}
    void RemoveBreakPoint(TCustomBreakPoint*) override {}
    HRESULT Resume(int action) override { resumes << action; return S_OK; }
    bool CheckBreak(TCustomUnit*, int) override { return checkBreakAnswer; }
    void RunToCursor(TCustomUnit*, int) override {}
    void BreakPointChanged(TCustomBreakPoint*, unsigned) override {}
    void GetLocals(TEvalResultList*) override {}
};

// Running means attached but not stopped; Evaluating exists only during a call to Evaluate.
enum class State { Detached, Running, Paused, Evaluating };

// What each command's enabled flag must be in each state.
bool expectedEnabled(const TCommandDef& def, State state, bool sourcesOpen)
{
    const bool attached = state != State::Detached;
    switch (def.group) {
    case TCommandGroup::Always: return true;
    case TCommandGroup::Attached: return attached;
    case TCommandGroup::AutoBreak: return !attached;
    case TCommandGroup::Run:
        if (QByteArray(def.name) == "RunToCursor")
            return state == State::Paused && sourcesOpen;
        return state == State::Paused;
    }
    // Reached only for a group the switch does not list, which then counts as disabled.
    return false;
}

// Each test gets a new main window, shown so that focus, shortcuts and panel visibility behave as
// on screen.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<TfrmOrvaler>();
        window->show();
    }
    void TearDown() override
    {
        // The window is destroyed first, then the project leaves the registry, so the next test
        // starts with neither.
        window.reset();
        UnregisterProject(&project);
    }
    void checkState(State state, const char* where)
    {
        // Run to Cursor follows its idle rule; give the idle check a moment.
        QTest::qWait(150);
        for (const TCommandDef& def : DebugCommandDefs()) {
            if (QByteArray(def.name) == "RunToCursor" && !window->findChild<QTimer*>())
                continue;
            // SourceCount is read at each comparison, so RunToCursor's source condition follows
            // the state at the time of the check.
            EXPECT_EQ(window->action(QString::fromLatin1(def.name))->isEnabled(),
                      expectedEnabled(def, state, SourceManager->SourceCount() > 0))
                << def.name << " in " << where;
        }
    }
    void breakAt(int line)
    {
        // Reports the project as stopped at a line of the memory unit. processEvents lets the
        // window finish posted work before anything is asserted.
        window->DebuggerBreak(&project, &project.unit, line);
        QCoreApplication::processEvents();
    }

    MemoryProject project;
    std::unique_ptr<TfrmOrvaler> window;
};

TEST_F(MainWindowTest, CommandsStartAsDesigned)
{
    for (const TCommandDef& def : DebugCommandDefs()) {
        QAction* a = window->action(QString::fromLatin1(def.name));
        ASSERT_NE(a, nullptr) << def.name;
        EXPECT_EQ(a->text(), QString::fromUtf8(def.caption));
        EXPECT_EQ(a->shortcut(), def.shortcut) << def.name;
        EXPECT_EQ(a->isEnabled(), def.startEnabled) << def.name;
    }
    EXPECT_EQ(window->action("CodeExplorerAction")->toolTip(), QStringLiteral("view code explorer"));
    EXPECT_EQ(window->action("ViewBreakPoints")->toolTip(), QStringLiteral("View Beakpoints"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Orvaler V1"));
}

TEST_F(MainWindowTest, EnablingFollowsTheDebuggingState)
{
    // FormCreate is run first, so the start state is measured after the window's own setup.
    window->FormCreate();
    checkState(State::Detached, "start");

    window->AttachProject(&project);
    EXPECT_TRUE(project.attached);
    checkState(State::Running, "attached");

    breakAt(1);
    EXPECT_TRUE(SourceManager->InBreak());
    EXPECT_EQ(SourceManager->ExecLine(), 1);
    checkState(State::Paused, "paused");

    // While an evaluation runs the run commands are off; they come back after it.
    std::vector<std::pair<QString, bool>> seen;
    // Samples three commands from inside the project's Evaluate, the only moment the Evaluating
    // state exists.
    project.duringEvaluate = [&] {
        for (const char* n : {"Run", "StepOver", "Evaluate"})
            seen.push_back({QString::fromLatin1(n), window->action(QString::fromLatin1(n))->isEnabled()});
    };
    IkyEvalResultPtr result;
    SourceManager->Evaluate(QStringLiteral("x"), 100, result, true);
    for (auto& [name, enabled] : seen)
        EXPECT_FALSE(enabled) << name.toStdString() << " during evaluation";
    checkState(State::Paused, "after evaluation");

    // F8 sends action 4 and leaves the break, so the window is expected to be Running afterwards.
    QTest::keyClick(window.get(), Qt::Key_F8);
    EXPECT_EQ(project.resumes, QList<int>{4});
    checkState(State::Running, "after step over");

    // Stopping detaches the project and empties sources and break points, which is the Detached
    // state again.
    window->action("StopDebug")->trigger();
    EXPECT_FALSE(project.attached);
    EXPECT_EQ(SourceManager->SourceCount(), 0);
    EXPECT_EQ(SourceManager->BreakPoints()->Count(), 0);
    checkState(State::Detached, "after stop");
}

TEST_F(MainWindowTest, StepKeysSendTheirResumeActions)
{
    window->AttachProject(&project);
    // Each key is paired with the action number Resume must receive for it.
    const std::pair<QKeySequence, int> cases[] = {
        {QKeySequence(Qt::Key_F9), 2},
        {QKeySequence(Qt::Key_F8), 4},
        {QKeySequence(Qt::Key_F7), 3},
        {QKeySequence(Qt::SHIFT | Qt::Key_F8), 5},
    };
    for (auto& [keys, action] : cases) {
        // A fresh break before each key, because every resume leaves the break and the run
        // commands are on only while paused.
        breakAt(0);
        project.resumes.clear();
        QTest::keySequence(window.get(), keys);
        EXPECT_EQ(project.resumes, QList<int>{action}) << keys.toString().toStdString();
        EXPECT_FALSE(SourceManager->InBreak());
    }
    // Detached, F9 does nothing.
    window->StopDebugExecute();
    project.resumes.clear();
    QTest::keyClick(window.get(), Qt::Key_F9);
    EXPECT_TRUE(project.resumes.isEmpty());
}

TEST_F(MainWindowTest, BreakThatCheckBreakRefusesShowsNothing)
{
    window->AttachProject(&project);
    project.checkBreakAnswer = false;
    // With CheckBreak refusing, the break is ignored: not in break, Run stays off and no source is
    // opened.
    breakAt(2);
    EXPECT_FALSE(SourceManager->InBreak());
    EXPECT_FALSE(window->action("Run")->isEnabled());
    EXPECT_EQ(SourceManager->SourceCount(), 0);
}

TEST_F(MainWindowTest, ErrorShowsThePositionThenTheBox)
{
    window->AttachProject(&project);
    QStringList order;
    // Records whether the window is in break when the box appears, then its text, so the order of
    // the two steps can be checked.
    window->showErrorBox = [&](const QString& text) {
        order << (SourceManager->InBreak() ? QStringLiteral("in break") : QStringLiteral("not in break"));
        order << text;
    };
    window->DebuggerError(&project, QStringLiteral("Type mismatch"), 1, &project.unit);
    EXPECT_TRUE(order.isEmpty()) << "the box waits for the posted event";
    QCoreApplication::processEvents();
    EXPECT_EQ(order, (QStringList{QStringLiteral("in break"), QStringLiteral("Type mismatch")}));
    EXPECT_EQ(SourceManager->ExecLine(), 1);
}

TEST_F(MainWindowTest, BreakAtNextStatementTogglesItsCheckAndAsksEachTime)
{
    window->AttachProject(&project);
    QAction* a = window->action("CauseBreak");
    // Two triggers leave the action unchecked, and each trigger asks the project for a break
    // again.
    a->trigger();
    a->trigger();
    EXPECT_FALSE(a->isChecked());
    EXPECT_EQ(project.causeBreaks, 2);
}

TEST_F(MainWindowTest, AutoBreakAttachesTheFirstNewProjectOnly)
{
    // With AutoBreak on, registering a project attaches it and asks for one break. AutoBreak then
    // turns off because it is enabled only when detached.
    window->action("AutoBreak")->setChecked(true);
    RegisterProject(&project);
    EXPECT_TRUE(project.attached);
    EXPECT_EQ(project.causeBreaks, 1);
    EXPECT_FALSE(window->action("AutoBreak")->isEnabled());

    MemoryProject second;
    // The first project is still attached, so the second is not attached.
    RegisterProject(&second);
    EXPECT_FALSE(second.attached);
    // Cleans up here only what the fixture does not: the second project and the attachment.
    // TearDown unregisters project itself.
    UnregisterProject(&second);
    window->StopDebugExecute();
}

TEST_F(MainWindowTest, CaptionFollowsTheShownSource)
{
    // The title is the base text, " - " and the path; an empty path gives the base text alone.
    window->UpdateCaption(QStringLiteral("/tmp/a.vbs"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Orvaler V1 - /tmp/a.vbs"));
    window->UpdateCaption(QString());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Orvaler V1"));
}

TEST_F(MainWindowTest, ViewCommandsBringTheirPanelToFront)
{
    QDockWidget* watches = window->dockPanel(QStringLiteral("WatchListDockPanel"));
    // The panel is hidden by hand, so making it visible is the command's doing.
    watches->hide();
    window->action("ViewWatches")->trigger();
    EXPECT_TRUE(watches->isVisible());
}

TEST(AboutBoxTest, ShowsVersionFromTheProgramFile)
{
    // The running test program is used as the file to read, and it has no version block.
    TAboutBox box(nullptr, QCoreApplication::applicationFilePath());
    // The test program carries no version block: the texts stay bare.
    EXPECT_EQ(box.VerLabel->text(), QStringLiteral("V"));
    EXPECT_EQ(box.windowTitle(), QStringLiteral("About "));
}

TEST(FileInfoTest, ReadsTheEmbeddedBlock)
{
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    QByteArray block("garbage");
    // A marker, null-separated key=value fields, and two nulls to end them. Bytes before the
    // marker and after the end are not read, and the unknown "Bogus" key adds nothing.
    block += QByteArray("ORVALVERSIONBLOCK") + '\0' + "1" + '\0' + "FileVersion=1.2.3" + '\0' +
             "ProductName=Orvaler" + '\0' + "Bogus=x" + '\0' + '\0' + "tail";
    file.write(block);
    file.close();
    TFileInfo info;
    info.Comments = QStringLiteral("stale");
    GetFileInfo(file.fileName(), info);
    EXPECT_EQ(info.FileVersion, QStringLiteral("1.2.3"));
    EXPECT_EQ(info.ProductName, QStringLiteral("Orvaler"));
    // Reading a block clears fields it does not contain, so the stale Comments is gone.
    EXPECT_TRUE(info.Comments.isEmpty());

    TFileInfo untouched;
    untouched.Comments = QStringLiteral("kept");
    GetFileInfo(QStringLiteral("/nonexistent/file"), untouched);
    // A file that cannot be read leaves every field as it was.
    EXPECT_EQ(untouched.Comments, QStringLiteral("kept"));
}

TEST(DebuggerOptionsPageTest, SlidersMapToAndFromTheOptions)
{
    TDebuggerEnvOptions& o = DebuggerOptions();
    // The options are one shared object, so they are reset at the start and at the end to keep
    // other tests unaffected.
    o.Reset();
    {
        TDebuggerOptForm page;
        EXPECT_TRUE(page.ToolTips->isChecked());
        EXPECT_EQ(page.ToolTrackBar->value(), 0);
        EXPECT_EQ(page.EvalTrackBar->value(), 7);
        EXPECT_FALSE(page.AutoBreak->isChecked());
        // Unchecking tooltips disables the delay slider and its three labels.
        page.ToolTips->click();
        EXPECT_FALSE(page.ToolTrackBar->isEnabled());
        EXPECT_FALSE(page.DelayLbl->isEnabled());
        EXPECT_FALSE(page.ToolMinLbl->isEnabled());
        EXPECT_FALSE(page.ToolMaxLbl->isEnabled());
    }
    // Worked values: a timeout of 4200 shows as position 7 and is written back as 4000, and a
    // delay of 3000 shows as position 4 and is written back as 1500. Apply stores the value of the
    // slider position, not the original number.
    o.EvaluateTimeOut = 4200;
    o.ToolTipDelay = 3000;
    TDebuggerOptForm page;
    EXPECT_EQ(page.EvalTrackBar->value(), 7);
    EXPECT_EQ(page.ToolTrackBar->value(), 4);
    page.Apply();
    EXPECT_EQ(o.EvaluateTimeOut, 4000);
    EXPECT_EQ(o.ToolTipDelay, 1500);
    o.Reset();
}

} // namespace

// The Edit, Search and View commands, driven through their actions against the shown source.
class EditorCommandsTest : public MainWindowTest {
protected:
    void show(const QString& text)
    {
        // The text is set before the break, so the source opened at the break has exactly this
        // text.
        project.unit.text_ = text;
        window->AttachProject(&project);
        breakAt(0);
        QCoreApplication::processEvents();
        cmds = window->EditorCommands();
        // The commands act on the current frame. With no frame every action is disabled, as
        // EnabledOnlyWhileASourceIsShown checks.
        ASSERT_NE(TEditorCommands::CurrentFrame(), nullptr);
        editor = TEditorCommands::CurrentFrame()->ScriptText;
        cmds->showInfoBox = [this](const QString& t) { messages << t; };
    }
    void trigger(const char* name)
    {
        QAction* a = cmds->action(QString::fromLatin1(name));
        ASSERT_NE(a, nullptr) << name;
        // Asserting enabled first stops a disabled action from quietly doing nothing and hiding
        // the real failure.
        ASSERT_TRUE(a->isEnabled()) << name;
        a->trigger();
    }
    std::pair<int, int> selectionStart() const
    {
        int lf, ixf, lt, ixt;
        // Only the start of the selection is returned, as line and index.
        editor->getSelection(&lf, &ixf, &lt, &ixt);
        return {lf, ixf};
    }
    static QStringList texts(QWidget* w)
    {
        QStringList out;
        for (QAction* a : w->actions())
            out << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return out;
    }

    TEditorCommands* cmds = nullptr;
    QsciScintilla* editor = nullptr;
    QStringList messages;
};

TEST_F(EditorCommandsTest, MenusAndBarsHoldTheItemsInOrder)
{
    auto menu = [this](const char* name) { return window->findChild<QMenu*>(QString::fromLatin1(name)); };
    EXPECT_EQ(texts(menu("EditMenu")),
              QStringList({"&Undo", "&Redo", "-", "&Copy", "Cu&t", "&Paste", "&Clear", "Copy As RTF", "-", "Select &All", "-",
                           "Sort Lines", "Comment/Uncomment", "-", "Marker", "Toggle Bookmarks", "Goto Bookmarks",
                           "-", "Jump to matching bracket"}));
    EXPECT_EQ(texts(menu("SearchMenu")),
              QStringList({"&Find...", "Search Again", "&Replace ...", "-", "Find Current Word Next",
                           "Find Current Word Prior", "-", "Go to Line Number"}));
    EXPECT_EQ(texts(menu("ViewMenu")), QStringList({"Show non printed", "Word wrap", "-", "Full Expand",
                                                    "Full Collapse", "Collapse Selection", "Toggle Collapse", "-",
                                                    "DeskTops", "Save Desktop...", "Delete Desktop..."}));
    EXPECT_EQ(texts(window->findChild<QToolBar*>(QStringLiteral("SearchBar"))),
              QStringList({"&Find...", "&Replace ...", "Find Current Word Next", "Find Current Word Prior"}));
    EXPECT_EQ(texts(window->findChild<QToolBar*>(QStringLiteral("EditBar"))),
              QStringList({"&Save", "-", "&Undo", "&Redo", "-", "&Copy", "Cu&t", "&Paste", "&Clear", "-", "Show non printed",
                           "Word wrap", "-", "Comment Lines", "Uncomment Lines"}));
    // Bookmark commands are numbered; number 7 carries Ctrl+Shift+7.
    QAction* toggle7 = window->EditorCommands()->action(QStringLiteral("ecToggleBookmark7"));
    ASSERT_NE(toggle7, nullptr);
    EXPECT_EQ(toggle7->text(), QStringLiteral("Toggle Bookmark 7"));
    EXPECT_EQ(toggle7->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+7")));
    EXPECT_EQ(window->EditorCommands()->action(QStringLiteral("ecSearchPrior"))->shortcut(),
              QKeySequence(QStringLiteral("Shift+F3")));
}

TEST_F(EditorCommandsTest, EnabledOnlyWhileASourceIsShown)
{
    TEditorCommands* c = window->EditorCommands();
    EXPECT_FALSE(c->action(QStringLiteral("ecUndo"))->isEnabled());
    EXPECT_FALSE(c->action(QStringLiteral("ecFind"))->isEnabled());
    show(QStringLiteral("x = 1\n"));
    EXPECT_TRUE(c->action(QStringLiteral("ecUndo"))->isEnabled());
    EXPECT_TRUE(c->action(QStringLiteral("ecWordWrap"))->isEnabled());
    window->StopDebugExecute();
    QCoreApplication::processEvents();
    // Stopping closes the frame, so there is no current frame and the commands are off again.
    EXPECT_EQ(TEditorCommands::CurrentFrame(), nullptr);
    EXPECT_FALSE(c->action(QStringLiteral("ecFind"))->isEnabled());
}

TEST_F(EditorCommandsTest, CommentAndUncommentTheSelectedLinesWithTheLexersMark)
{
    show(QStringLiteral("x = 1\ny = 2\nz = 3\n"));
    editor->setSelection(1, 2, 2, 0); // ends at the start of line 2: only line 1 counts
    trigger("ecCommentLines");
    EXPECT_EQ(editor->text(), QStringLiteral("x = 1\n'y = 2\nz = 3\n"));
    editor->setSelection(0, 0, 1, 3);
    trigger("ecUncommentLines"); // line 0 has no mark and stays as it is
    EXPECT_EQ(editor->text(), QStringLiteral("x = 1\ny = 2\nz = 3\n"));
    trigger("ecUndo");
    EXPECT_EQ(editor->text(), QStringLiteral("x = 1\n'y = 2\nz = 3\n"));
}

TEST_F(EditorCommandsTest, FindSearchAgainPriorAndNotFound)
{
    show(QStringLiteral("a = 1\nb = a\nc = a\n"));
    QStringList asked;
    // Stands in for the search prompt: it records the label and always answers "a".
    cmds->askText = [&](const QString&, const QString& label, QString& text) {
        asked << label;
        text = QStringLiteral("a");
        return true;
    };
    editor->setCursorPosition(0, 1);
    trigger("ecFind");
    EXPECT_EQ(asked.size(), 1);
    EXPECT_EQ(selectionStart(), std::make_pair(1, 4));
    EXPECT_EQ(editor->selectedText(), QStringLiteral("a"));
    trigger("ecSearchAgain");
    EXPECT_EQ(selectionStart(), std::make_pair(2, 4));
    EXPECT_TRUE(messages.isEmpty());
    trigger("ecSearchAgain");
    EXPECT_EQ(messages, QStringList{QStringLiteral("Search string 'a' not found.")});
    trigger("ecSearchPrior");
    EXPECT_EQ(selectionStart(), std::make_pair(1, 4));
    trigger("ecSearchPrior");
    // Searching backwards reaches the "a" at the very start, which the forward search from (0, 1)
    // had skipped.
    EXPECT_EQ(selectionStart(), std::make_pair(0, 0));
    EXPECT_EQ(asked.size(), 1); // searching again does not ask
}

TEST_F(EditorCommandsTest, FindCurrentWordGoesToItsNextAndPriorWholeWord)
{
    show(QStringLiteral("total = 1\ntotals = 2\nx = total\n"));
    editor->setCursorPosition(0, 2);
    trigger("ecFindCurrentWordNext");
    EXPECT_EQ(selectionStart(), std::make_pair(2, 4)); // "totals" is another word
    trigger("ecFindCurrentWordPrior");
    EXPECT_EQ(selectionStart(), std::make_pair(0, 0));
}

TEST_F(EditorCommandsTest, ReplaceAsksForEachOccurrenceUntilAll)
{
    show(QStringLiteral("a a a a\n"));
    // The first prompt answer is the search text, the second the replacement.
    QStringList answers{QStringLiteral("a"), QStringLiteral("ab")};
    cmds->askText = [&](const QString&, const QString&, QString& text) {
        text = answers.takeFirst();
        return true;
    };
    QStringList prompts;
    // Four matches: Yes replaces the first, No skips the second, and YesToAll replaces the third
    // and fourth without asking, so there are three prompts.
    QList<int> replies{QMessageBox::Yes, QMessageBox::No, QMessageBox::YesToAll};
    cmds->askReplace = [&](const QString& prompt) {
        prompts << prompt;
        return replies.takeFirst();
    };
    editor->setCursorPosition(0, 0);
    trigger("ecReplace");
    // the replacement holds the searched text and still every occurrence is visited once
    EXPECT_EQ(editor->text(), QStringLiteral("ab a ab ab\n"));
    EXPECT_EQ(prompts, QStringList(3, QStringLiteral("Replace this occurence of 'a'?")));
}

TEST_F(EditorCommandsTest, GotoLineSortAndViewChecks)
{
    show(QStringLiteral("c\na\u00e4\u00e4\nb\n"));
    // Stands in for the line dialog. Answering 3 puts the caret on line index 2, so the number is
    // one-based.
    cmds->askLineNumber = [](int max, int& line) {
        EXPECT_GE(max, 3);
        line = 3;
        return true;
    };
    trigger("ecGotoLine");
    EXPECT_EQ(TEditorCommands::CurrentFrame()->CaretLine(), 2);

    editor->setSelection(0, 0, 3, 0);
    trigger("ecSortAscending");
    EXPECT_EQ(editor->text(), QStringLiteral("a\u00e4\u00e4\nb\nc\n"));
    trigger("ecSortDescending");
    EXPECT_EQ(editor->text(), QStringLiteral("c\nb\na\u00e4\u00e4\n"));

    trigger("ecWordWrap");
    EXPECT_EQ(editor->wrapMode(), QsciScintilla::WrapWord);
    trigger("ecShowNonPrinted");
    EXPECT_TRUE(editor->eolVisibility());
    // Showing non printed turns on end-of-line marks and whitespace; the second trigger turns the
    // end-of-line marks off again.
    EXPECT_NE(editor->whitespaceVisibility(), QsciScintilla::WsInvisible);
    trigger("ecShowNonPrinted");
    EXPECT_FALSE(editor->eolVisibility());
}

TEST_F(EditorCommandsTest, KeysWorkInTheSourcePanelAndCopyAsRtfFillsTheClipboard)
{
    show(QStringLiteral("x = 1\ny = x\n"));
    // With a last search preset, F3 searches again without asking.
    cmds->LastSearch = QStringLiteral("x");
    editor->setCursorPosition(0, 1);
    window->activateWindow();
    editor->setFocus();
    // Keys reach the editor only while the window is active, so the test waits for that before
    // pressing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(editor, Qt::Key_F3);
    EXPECT_EQ(selectionStart(), std::make_pair(1, 4));

    trigger("ecCopyAsRtf");
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    // Even with the found "x" still selected, both the RTF data and the plain text hold the whole
    // source.
    EXPECT_TRUE(data->data(QStringLiteral("text/rtf")).startsWith("{\\rtf"));
    EXPECT_EQ(data->text(), QStringLiteral("x = 1\ny = x\n"));
}

TEST_F(EditorCommandsTest, MarkersAndBookmarksReturnToTheirPlace)
{
    show(QStringLiteral("x = 1\ny = 2\nz = 3\n"));
    editor->setCursorPosition(0, 2);
    // The marker is dropped at (0, 2).
    trigger("ecDropMarker");
    editor->setCursorPosition(2, 1);
    trigger("ecSwapMarker"); // to the marker, which now holds where the caret was
    int line, index;
    editor->getCursorPosition(&line, &index);
    EXPECT_EQ(std::make_pair(line, index), std::make_pair(0, 2));
    // Collect returns to (2, 1), which the swap stored, and uses that marker up.
    trigger("ecCollectMarker");
    editor->getCursorPosition(&line, &index);
    EXPECT_EQ(std::make_pair(line, index), std::make_pair(2, 1));
    trigger("ecCollectMarker"); // nothing left: the caret stays
    editor->getCursorPosition(&line, &index);
    EXPECT_EQ(std::make_pair(line, index), std::make_pair(2, 1));

    editor->setCursorPosition(1, 0);
    trigger("ecToggleBookmark3");
    editor->setCursorPosition(0, 0);
    trigger("ecGotoBookmark3");
    EXPECT_EQ(TEditorCommands::CurrentFrame()->CaretLine(), 1);
}

TEST_F(EditorCommandsTest, GoToLineAsksWithTheInputDialog)
{
    show(QStringLiteral("a\nb\nc\nd\n"));
    bool answered = false;
    // The real dialog is modal and blocks inside trigger. A timer polling for the active modal
    // widget answers it from within that event loop.
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget())) {
            dialog->setIntValue(3);
            dialog->accept();
            answered = true;
        }
    });
    poll.start();
    trigger("ecGotoLine");
    poll.stop();
    EXPECT_TRUE(answered);
    EXPECT_EQ(TEditorCommands::CurrentFrame()->CaretLine(), 2);
}
