// The debugger's side of the platform against real script hosts: `cscript //D` processes
// running VBScript, found through a temporary machine debug manager directory.
#include "testsinks.h"

#include "platform/local/session.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// Builds the host's path by joining the ORVAL_BIN_DIR build macro with "/cscript" at compile time;
// SetUp skips every test when no file exists there.
QString cscriptPath()
{
    return QStringLiteral(ORVAL_BIN_DIR "/cscript");
}

// Each test gets a new temporary directory, machine debug manager, event sink and recording
// debugger. The members below hold the COM references, and TearDown releases them.
class CscriptHost : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!QFileInfo::exists(cscriptPath()))
            GTEST_SKIP() << "cscript is not built";
        ASSERT_TRUE(tmp_.isValid());
        // Both variables point into the per-test directory. A QProcess inherits the parent's
        // environment by default, so the cscript started later sees the same paths as the manager
        // created here.
        qputenv("ORVAL_MDM_DIR", QFile::encodeName(tmp_.filePath("mdm")));
        qputenv("ORVAL_REGISTRY_FILE", QFile::encodeName(tmp_.filePath("registry")));
        ASSERT_EQ(CoCreateInstance(CLSID_MachineDebugManager, nullptr, CLSCTX_ALL, &mdm_), S_OK);
        sink_ = MakeCom<RecordingMdmSink>();
        // Subscribes the sink to the manager's application events, with cp_ keeping the connection
        // point. A zero return from AdviseOn counts as failure.
        ASSERT_NE(AdviseOn<IMachineDebugManagerEvents>(mdm_.get(), sink_->identity(), &cp_), 0u);
        dbg_ = MakeCom<RecordingDebugger>();
    }

    void TearDown() override
    {
        // Kills a host that is still alive, stopped or looping, so no script outlives its test.
        // The wait is limited to 5 s.
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
        // Release order: the application first, then the sink's records and hook, then the
        // connection point and the manager. The added and removed lists hold application
        // references, and onAdd captures this, so clearing them keeps a late announcement from
        // reaching a finished fixture.
        app_ = nullptr;
        if (sink_)
            sink_->added.clear(), sink_->removed.clear(), sink_->onAdd = nullptr;
        cp_ = nullptr;
        mdm_ = nullptr;
        // Unset so later tests in the same process do not inherit paths into a deleted directory.
        qunsetenv("ORVAL_MDM_DIR");
        qunsetenv("ORVAL_REGISTRY_FILE");
    }

    // Starts `cscript //D script` and waits for its announcement. With breakFirst the
    // announcement handler attaches and asks for a break, so the script stops before
    // its first statement.
    bool launch(const QString& script, bool breakFirst = true)
    {
        // Kept so that lineOf and codeOfLine can convert between character positions and line
        // numbers in exactly the text written to the file.
        text_ = script;
        const QString path = tmp_.filePath("test.vbs");
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        f.write(script.toUtf8());
        f.close();
        // Installed before the process starts, so the first announcement already finds it. When
        // breakFirst is false the host is announced but left running with no debugger attached.
        sink_->onAdd = [this, breakFirst](IRemoteDebugApplication* app) {
            if (!breakFirst)
                return;
            app->ConnectDebugger(dbg_.get());
            app->CauseBreak();
        };
        process_.setProgram(cscriptPath());
        // //Nologo keeps the banner out of the output that tests search. Merged channels let
        // readAll see stdout and stderr together.
        process_.setArguments({ "//D", "//Nologo", path });
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start();
        if (!process_.waitForStarted(5000))
            return false;
        if (!WaitUntil([&] { return !sink_->added.isEmpty(); }, 10000))
            return false;
        // Takes the first announced application, since each test launches a single host.
        app_ = sink_->added.first();
        if (breakFirst && !WaitUntil([&] { return !dbg_->breaks.isEmpty(); }, 10000))
            return false;
        return true;
    }

    // Waits for the host to end, serving the debugger's events meanwhile (the host tells
    // the debugger that it is going and waits a little for the answer).
    bool finished()
    {
        return WaitUntil([&] { return process_.state() == QProcess::NotRunning; }, 10000);
    }

    ComPtr<IRemoteDebugApplicationThread> thread() const
    {
        // Thread of the most recent break, or null when nothing has stopped yet. Stepping, frames
        // and evaluation all go through it.
        return dbg_->breaks.isEmpty() ? nullptr : dbg_->breaks.last().thread;
    }

    // Resumes and waits for the next break; false when none came.
    bool resumeAndWait(BREAKRESUMEACTION action)
    {
        // Compares counts, not emptiness, because the list keeps every earlier break. With 2
        // recorded, this waits for a 3rd.
        const auto before = dbg_->breaks.size();
        if (FAILED(app_->ResumeFromBreakPoint(thread().get(), action, ERRORRESUMEACTION_AbortCallAndReturnErrorToCaller)))
            return false;
        return WaitUntil([&] { return dbg_->breaks.size() > before; }, 10000);
    }

    QList<ComPtr<IDebugStackFrame>> frames()
    {
        QList<ComPtr<IDebugStackFrame>> list;
        ComPtr<IEnumDebugStackFrames> e;
        // Returns an empty list when enumeration fails. Frames arrive innermost first, so first()
        // is the frame where execution stopped.
        if (FAILED(thread()->EnumStackFrames(&e)))
            return list;
        DebugStackFrameDescriptor d;
        ULONG fetched = 0;
        // Fetches one descriptor at a time until Next stops returning S_OK.
        while (e->Next(1, &d, &fetched) == S_OK)
            list.append(d.pdsf);
        return list;
    }

    // Line (from 0) of a code context in the script text.
    int lineOf(IDebugCodeContext* code)
    {
        ComPtr<IDebugDocumentContext> where;
        ComPtr<IDebugDocument> doc;
        // Returns -1 for a null context or when the document cannot be reached.
        if (!code || FAILED(code->GetDocumentContext(&where)) || FAILED(where->GetDocument(&doc)))
            return -1;
        ULONG pos = 0, len = 0;
        if (FAILED(doc.query<IDebugDocumentText>()->GetPositionOfContext(where.get(), &pos, &len)))
            return -1;
        return int(text_.left(pos).count(QLatin1Char('\n')));
    }

    int currentLine()
    {
        const auto f = frames();
        if (f.isEmpty())
            return -1;
        ComPtr<IDebugCodeContext> code;
        // If no context comes back, code stays null and lineOf returns -1.
        f.first()->GetCodeContext(&code);
        return lineOf(code.get());
    }

    ComPtr<IDebugDocumentText> scriptDocument()
    {
        ComPtr<IDebugApplicationNode> root, node;
        ComPtr<IEnumDebugApplicationNodes> children;
        ULONG fetched = 0;
        // Treats the first child of the application's root node as the script document. Returns
        // null when there is no child.
        if (FAILED(app_->GetRootNode(&root)) || FAILED(root->EnumChildren(&children))
            || children->Next(1, &node, &fetched) != S_OK)
            return nullptr;
        ComPtr<IDebugDocument> doc;
        if (FAILED(node->GetDocument(&doc)))
            return nullptr;
        return doc.query<IDebugDocumentText>();
    }

    // The code contexts of the statements that start on a line (from 0).
    QList<ComPtr<IDebugCodeContext>> codeOfLine(int line)
    {
        QList<ComPtr<IDebugCodeContext>> list;
        const QStringList lines = text_.split(QLatin1Char('\n'));
        ULONG start = 0;
        for (int i = 0; i < line; ++i)
            start += ULONG(lines[i].size()) + 1;
        ComPtr<IDebugDocumentContext> range;
        ComPtr<IEnumDebugCodeContexts> e;
        // Requests the line's length plus its newline, so the range covers the whole line. For the
        // example above that is 11 + 1 = 12 characters from 21.
        if (FAILED(scriptDocument()->GetContextOfPosition(start, ULONG(lines[line].size()) + 1, &range))
            || FAILED(range->EnumCodeContexts(&e)))
            return list;
        ComPtr<IDebugCodeContext> c;
        ULONG fetched = 0;
        while (e->Next(1, &c, &fetched) == S_OK)
            list.append(c);
        return list;
    }

    // Evaluates in the top frame and waits for the completion.
    QString evaluate(const QString& expression, DWORD flags = DEBUG_TEXT_ISEXPRESSION | DEBUG_TEXT_RETURNVALUE)
    {
        const auto f = frames();
        if (f.isEmpty())
            return QStringLiteral("<no frame>");
        // A frame without an expression context gives a null ctx, which is reported as a parse
        // failure. Parsing uses radix 10 and no delimiter.
        ComPtr<IDebugExpressionContext> ctx = f.first().query<IDebugExpressionContext>();
        ComPtr<IDebugExpression> expr;
        if (!ctx || FAILED(ctx->ParseLanguageText(expression, 10, QString(), flags, &expr)))
            return QStringLiteral("<parse failed>");
        // CompletionFlag counts completion callbacks; the wait below polls that counter.
        auto done = MakeCom<CompletionFlag>();
        if (FAILED(expr->Start(done.get())))
            return QStringLiteral("<start failed>");
        if (!WaitUntil([&] { return done->completions > 0; }, 10000)) {
            // Aborts on timeout so the host is not left evaluating while the test moves on.
            expr->Abort();
            return QStringLiteral("<timeout>");
        }
        HRESULT hr = S_OK;
        ComPtr<IDebugProperty> prop;
        DebugPropertyInfo info;
        // The evaluation's own result in hr is not examined, so the text comes from whatever
        // property comes back. Failures yield angle-bracketed markers, never an empty string.
        if (FAILED(expr->GetResultAsDebugProperty(&hr, &prop)) || !prop
            || FAILED(prop->GetPropertyInfo(DBGPROP_INFO_VALUE, 10, &info)))
            return QStringLiteral("<no result>");
        return info.m_bstrValue;
    }

    // Declared first, so it is destroyed after process_ and the COM members, keeping the directory
    // while anything may still use it.
    QTemporaryDir tmp_;
    QString text_;
    QProcess process_;
    ComPtr<IMachineDebugManager> mdm_;
    // Records announced and removed applications, plus the onAdd hook that launch sets.
    ComPtr<RecordingMdmSink> sink_;
    ComPtr<IConnectionPoint> cp_;
    // Records each break with its reason, its thread and any error.
    ComPtr<RecordingDebugger> dbg_;
    ComPtr<IRemoteDebugApplication> app_;
};

TEST_F(CscriptHost, EnumeratesAndOpensTheApplicationAndItsDocument)
{
    const QString script = "x = 1\nx = x + 1\nWScript.Echo \"done\" & x\n";
    ASSERT_TRUE(launch(script));
    // Enumeration finds the same application object the announcement brought.
    ComPtr<IEnumRemoteDebugApplications> e;
    ASSERT_EQ(mdm_->EnumApplications(&e), S_OK);
    ComPtr<IRemoteDebugApplication> listed;
    ULONG fetched = 0;
    // Only one host runs, so the first enumerated application must be the launched one.
    ASSERT_EQ(e->Next(1, &listed, &fetched), S_OK);
    EXPECT_TRUE(SameComObject(listed.get(), app_.get()));
    QString name;
    EXPECT_EQ(app_->GetName(&name), S_OK);
    EXPECT_TRUE(name.contains("test.vbs")) << qPrintable(name);

    auto doc = scriptDocument();
    ASSERT_TRUE(doc);
    ULONG chars = 0;
    // The character count from GetSize is the limit for GetText, so the whole text is read in one
    // call.
    ASSERT_EQ(doc->GetSize(nullptr, &chars), S_OK);
    QString text;
    ULONG got = 0;
    ASSERT_EQ(doc->GetText(0, &text, nullptr, &got, chars), S_OK);
    EXPECT_EQ(text, script);
    QString nodeName, url;
    doc->GetName(DOCUMENTNAMETYPE_APPNODE, &nodeName);
    doc->GetName(DOCUMENTNAMETYPE_URL, &url);
    EXPECT_EQ(nodeName, "test.vbs");
    EXPECT_TRUE(url.startsWith("file://")) << qPrintable(url);

    // Stopped at the first statement.
    EXPECT_EQ(dbg_->breaks.first().reason, BREAKREASON_DEBUGGER_HALT);
    EXPECT_EQ(currentLine(), 0);
    ASSERT_EQ(app_->ResumeFromBreakPoint(thread().get(), BREAKRESUMEACTION_CONTINUE, ERRORRESUMEACTION_AbortCallAndReturnErrorToCaller), S_OK);
    ASSERT_TRUE(finished());
    // x ends as 2, and & concatenates, so the echo prints "done2".
    EXPECT_TRUE(process_.readAll().contains("done2"));
    // The removal must be announced once, after the host exits.
    EXPECT_TRUE(WaitUntil([&] { return sink_->removed.size() == 1; }));
}

TEST_F(CscriptHost, BreakpointOnALineIsHitAndDeletedOnesAreNot)
{
    ASSERT_TRUE(launch("a = 1\nFor i = 1 To 3\n  a = a + i\nNext\nb = a\n"));
    const auto codes = codeOfLine(2);
    ASSERT_EQ(codes.size(), 1);
    ASSERT_EQ(codes[0]->SetBreakPoint(BREAKPOINT_ENABLED), S_OK);
    ASSERT_TRUE(resumeAndWait(BREAKRESUMEACTION_CONTINUE));
    EXPECT_EQ(dbg_->breaks.last().reason, BREAKREASON_BREAKPOINT);
    EXPECT_EQ(currentLine(), 2);
    // The first hit is on the loop's first pass.
    EXPECT_EQ(evaluate("i"), "1");
    ASSERT_TRUE(resumeAndWait(BREAKRESUMEACTION_CONTINUE));
    EXPECT_EQ(evaluate("i"), "2");
    // Deleting the breakpoint at i = 2 means the third pass must run without stopping.
    ASSERT_EQ(codes[0]->SetBreakPoint(BREAKPOINT_DELETED), S_OK);
    const auto before = dbg_->breaks.size();
    ASSERT_EQ(app_->ResumeFromBreakPoint(thread().get(), BREAKRESUMEACTION_CONTINUE, ERRORRESUMEACTION_AbortCallAndReturnErrorToCaller), S_OK);
    ASSERT_TRUE(finished());
    // Delivers any break still pending before the count is compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(dbg_->breaks.size(), before);
}

TEST_F(CscriptHost, StepIntoOverAndOutFollowTheCalls)
{
    const QString script = "Sub Inner(n)\n"    // 0
                           "  y = n * 2\n"      // 1
                           "  z = y + 1\n"      // 2
                           "End Sub\n"          // 3
                           "x = 5\n"            // 4
                           "Inner x\n"          // 5
                           "Inner x\n"          // 6
                           "w = 0\n";           // 7
    ASSERT_TRUE(launch(script));
    EXPECT_EQ(currentLine(), 4);
    ASSERT_TRUE(resumeAndWait(BREAKRESUMEACTION_STEP_OVER));
    EXPECT_EQ(currentLine(), 5);
    // Step Into enters Inner at its first statement, giving two frames: Inner and the global code.
    ASSERT_TRUE(resumeAndWait(BREAKRESUMEACTION_STEP_INTO));
    EXPECT_EQ(dbg_->breaks.last().reason, BREAKREASON_STEP);
    EXPECT_EQ(currentLine(), 1);
    auto f = frames();
    ASSERT_EQ(f.size(), 2);
    QString desc, lang;
    f[0]->GetDescriptionString(true, &desc);
    f[0]->GetLanguageString(false, &lang);
    EXPECT_TRUE(desc.contains("Inner", Qt::CaseInsensitive)) << qPrintable(desc);
    EXPECT_EQ(lang, "VBScript");
    // Step Out stops in the caller on the line of the call, before the rest of it runs.
    ASSERT_TRUE(resumeAndWait(BREAKRESUMEACTION_STEP_OUT));
    EXPECT_EQ(frames().size(), 1);
    EXPECT_EQ(currentLine(), 5);
    ASSERT_TRUE(resumeAndWait(BREAKRESUMEACTION_STEP_OVER));
    EXPECT_EQ(currentLine(), 6);
    // Stepping over the second call runs all of Inner without a stop inside it.
    ASSERT_TRUE(resumeAndWait(BREAKRESUMEACTION_STEP_OVER));
    EXPECT_EQ(currentLine(), 7);
}

TEST_F(CscriptHost, LocalsMembersAndEvaluation)
{
    const QString script = "Sub Work(p)\n"
                           "  Dim arr(2), d\n"
                           "  arr(1) = \"one\"\n"
                           "  Set d = CreateObject(\"Scripting.Dictionary\")\n"
                           "  d.Add \"k\", 42\n"
                           "  Stop\n"
                           "End Sub\n"
                           "g = 7\n"
                           "Work 3\n";
    ASSERT_TRUE(launch(script));
    // Continuing runs to the Stop statement inside Work, which produces the language-initiated
    // break.
    ASSERT_TRUE(resumeAndWait(BREAKRESUMEACTION_CONTINUE));
    EXPECT_EQ(dbg_->breaks.last().reason, BREAKREASON_LANGUAGE_INITIATED);
    const auto f = frames();
    ASSERT_EQ(f.size(), 2);
    ComPtr<IDebugProperty> locals;
    ASSERT_EQ(f[0]->GetDebugProperty(&locals), S_OK);
    ComPtr<IEnumDebugPropertyInfo> members;
    ASSERT_EQ(locals->EnumMembers(0x17, 10, IID_IEnumDebugPropertyInfo, &members), S_OK);
    ULONG count = 0;
    ASSERT_EQ(members->GetCount(&count), S_OK);
    // Gets the count first, then fetches every member in one Next call.
    QList<DebugPropertyInfo> infos(count);
    ULONG fetched = 0;
    ASSERT_EQ(members->Next(count, infos.data(), &fetched), S_OK);
    QMap<QString, DebugPropertyInfo> byName;
    for (const auto& i : infos)
        byName.insert(i.m_bstrName.toLower(), i);
    ASSERT_TRUE(byName.contains("p") && byName.contains("arr") && byName.contains("d")) << count;
    EXPECT_EQ(byName["p"].m_bstrValue, "3");
    ComPtr<IEnumDebugPropertyInfo> elements;
    ASSERT_EQ(byName["arr"].m_pDebugProp->EnumMembers(0x37, 10, IID_IEnumDebugPropertyInfo, &elements), S_OK);
    ULONG n = 0;
    elements->GetCount(&n);
    // Dim arr(2) declares indexes 0 to 2, so there are three elements.
    ASSERT_EQ(n, 3u);
    DebugPropertyInfo el[3];
    elements->Next(3, el, &fetched);
    EXPECT_TRUE(el[1].m_bstrValue.contains("one"));
    EXPECT_FALSE(el[1].m_bstrFullName.isEmpty());

    // p is 3 and g is 7, so the sum is 10.
    EXPECT_EQ(evaluate("p + g"), "10");
    EXPECT_EQ(evaluate("d.Item(\"k\")"), "42");
    // Without side effects an assignment is refused, with them it happens.
    const QString refused = evaluate("g = 99", DEBUG_TEXT_ISEXPRESSION | DEBUG_TEXT_RETURNVALUE | DEBUG_TEXT_NOSIDEEFFECTS);
    EXPECT_NE(refused, "");
    // g is still 7 after the refused assignment; the next evaluation with side effects allowed
    // sets it to 99.
    EXPECT_EQ(evaluate("g"), "7");
    evaluate("g = 99");
    EXPECT_EQ(evaluate("g"), "99");
    EXPECT_FALSE(evaluate("nosuchfunction(").isEmpty()); // a parse error comes back as text
}

TEST_F(CscriptHost, AbortStopsAnEndlessEvaluation)
{
    ASSERT_TRUE(launch("Function Forever()\n  Do\n  Loop\nEnd Function\nx = 1\n"));
    const auto f = frames();
    ASSERT_FALSE(f.isEmpty());
    ComPtr<IDebugExpressionContext> ctx = f.first().query<IDebugExpressionContext>();
    ComPtr<IDebugExpression> expr;
    ASSERT_EQ(ctx->ParseLanguageText("Forever()", 10, QString(), 3, &expr), S_OK);
    auto done = MakeCom<CompletionFlag>();
    ASSERT_EQ(expr->Start(done.get()), S_OK);
    // No completion within 300 ms shows that the evaluation is still running.
    EXPECT_FALSE(WaitUntil([&] { return done->completions > 0; }, 300));
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(expr->Abort(), S_OK);
    ASSERT_TRUE(WaitUntil([&] { return done->completions > 0; }, 5000));
    // Abort must bring completion within 2 s of the call.
    EXPECT_LT(t.elapsed(), 2000);
    // The host is still usable and stopped where it was.
    EXPECT_EQ(evaluate("1 + 1"), "2");
    EXPECT_EQ(currentLine(), 4);
}

TEST_F(CscriptHost, CauseBreakStopsARunningLoop)
{
    // Starts without a break so the loop runs freely; the debugger attaches below.
    ASSERT_TRUE(launch("n = 0\nDo\n  n = n + 1\nLoop\n", false));
    ASSERT_EQ(app_->ConnectDebugger(dbg_.get()), S_OK);
    // Lets the loop run so that n is above zero when the break arrives.
    QThread::msleep(100);
    ASSERT_EQ(app_->CauseBreak(), S_OK);
    ASSERT_TRUE(WaitUntil([&] { return !dbg_->breaks.isEmpty(); }, 5000));
    EXPECT_EQ(dbg_->breaks.first().reason, BREAKREASON_DEBUGGER_HALT);
    const int line = currentLine();
    // The break can land on any line of the loop, from Do through Loop.
    EXPECT_TRUE(line >= 1 && line <= 3) << line;
    EXPECT_GT(evaluate("n").toLongLong(), 0);
}

TEST_F(CscriptHost, ErrorBreakCarriesSourceAndDescription)
{
    ASSERT_TRUE(launch("x = 1\ny = x / 0\nz = 2\n"));
    ASSERT_TRUE(resumeAndWait(BREAKRESUMEACTION_CONTINUE));
    const auto& b = dbg_->breaks.last();
    ASSERT_EQ(b.reason, BREAKREASON_ERROR);
    ASSERT_TRUE(b.error);
    EXCEPINFO ei;
    ASSERT_EQ(b.error->GetExceptionInfo(&ei), S_OK);
    EXPECT_TRUE(ei.bstrSource.contains("VBScript")) << qPrintable(ei.bstrSource);
    EXPECT_TRUE(ei.bstrDescription.contains("Division by zero")) << qPrintable(ei.bstrDescription);
    ComPtr<IDebugDocumentContext> where;
    ASSERT_EQ(b.error->GetDocumentContext(&where), S_OK);
    EXPECT_EQ(currentLine(), 1);
    // Resuming with the normal error path ends the script with the error reported.
    app_->ResumeFromBreakPoint(thread().get(), BREAKRESUMEACTION_CONTINUE, ERRORRESUMEACTION_AbortCallAndReturnErrorToCaller);
    ASSERT_TRUE(finished());
    // The host reports the error on its output, which the merged channels capture.
    EXPECT_TRUE(process_.readAll().contains("Division by zero"));
}

TEST_F(CscriptHost, AHostKilledWhileStoppedGivesFailuresNotAHang)
{
    ASSERT_TRUE(launch("x = 1\ny = 2\n"));
    // The thread and frames are taken while the host is alive, so the calls below go to objects
    // whose process has died.
    auto t = thread();
    const auto f = frames();
    ASSERT_FALSE(f.isEmpty());
    process_.kill();
    ASSERT_TRUE(process_.waitForFinished(5000));
    QElapsedTimer timer;
    timer.start();
    // The removal must name the same application as the one launched.
    ASSERT_TRUE(WaitUntil([&] { return sink_->removed.size() == 1; }, 5000));
    EXPECT_TRUE(SameComObject(sink_->removed[0].get(), app_.get()));
    ComPtr<IDebugProperty> locals;
    EXPECT_EQ(f.first()->GetDebugProperty(&locals), E_ORVAL_DISCONNECTED);
    EXPECT_EQ(app_->ResumeFromBreakPoint(t.get(), 1, 1), E_ORVAL_DISCONNECTED);
    EXPECT_EQ(app_->CauseBreak(), E_ORVAL_DISCONNECTED);
    // All three failing calls together must return within 2 s.
    EXPECT_LT(timer.elapsed(), 2000);
}

TEST_F(CscriptHost, ADebuggerThatGoesAwayLeavesTheScriptRunning)
{
    ASSERT_TRUE(launch("x = 1\nWScript.Echo \"finished\"\n"));
    // The breakpoint on the echo line is set while attached, then every reference is dropped.
    ASSERT_EQ(codeOfLine(1).value(0)->SetBreakPoint(BREAKPOINT_ENABLED), S_OK);
    // Every reference goes: the connection closes as it would if this process died.
    dbg_->breaks.clear();
    sink_->added.clear();
    app_ = nullptr;
    cp_ = nullptr;
    mdm_ = nullptr;
    ASSERT_TRUE(finished());
    // The host must finish normally: exit code 0 and the echo printed despite the breakpoint.
    EXPECT_EQ(process_.exitCode(), 0);
    EXPECT_TRUE(process_.readAll().contains("finished"));
}

} // namespace
