/*
 * Sets up a shared test base for the engine tests: a fake application holding two documents, a
 * trace sink that collects lines into Trace, and the debugger hub with its break, error and detach
 * callbacks and the activate hook all written into Events. SetUp does not create a project; a test
 * calls OpenProject, which builds a TOrvalProject over the fake application, can open a source for
 * each unit and attach the project to the hub, and then clears Events and the log so only later
 * calls show. TearDown closes and frees the project before it frees the hub and restores the
 * previous trace sink.
 */
#pragma once
// A project over a fake application with two documents, a hub whose events are recorded,
// and a stand-in source manager.

#include "FakeApplication.h"
#include "FakeSourceManager.h"
#include "engine/ApplicationDebugger.h"
#include "engine/DebuggerHub.h"
#include "engine/KyUnit.h"
#include "engine/OrvalProject.h"
#include "engine/ProjectRegistry.h"
#include "util/trace.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

#include <functional>

namespace enginetest {

using namespace fake;

// Runs the event loop until the condition holds or the bound passes.
inline bool WaitFor(const std::function<bool()>& condition, int boundMs = 5000)
{
    // The condition is checked before the deadline, so a condition that already holds returns true
    // even with a bound of 0.
    QDeadlineTimer deadline(boundMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        // Each pass runs events for at most 20 ms, so the deadline is checked again soon after it
        // expires.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// One entry per hub callback or activate hook call; detach and activate leave Line at -1, and only
// errors fill Message.
struct HubEvent {
    QString Kind;  // "break", "error", "detach", "activate"
    TScriptProject* Project = nullptr;
    TCustomUnit* Unit = nullptr;
    int Line = -1;
    QString Message;
};

class EngineFixture : public ::testing::Test {
protected:
    // Line numbers below count from 0.
    const QString MainText = QStringLiteral(
        "Dim a\r\n"           // 0
        "a = 1\r\n"           // 1
        "\r\n"                // 2: blank, no statement
        "Sub Foo\r\n"         // 3
        "  a = a + 1\r\n"     // 4
        "End Sub\r\n"         // 5
        "Foo\r\n");           // 6
    // Line feeds only, unlike MainText, so tests can tell the two line break kinds apart.
    const QString LibText = QStringLiteral("var x = 1;\nx++;\nx--;\n");

    void SetUp() override
    {
        // The previous sink is kept so TearDown can put it back; tests read Trace.last() to check
        // what the engine traced.
        m_previousTrace = SetTraceSink([this](const QString& line) { Trace.append(line); });
        Log = std::make_shared<FakeLog>();
        App = ComPtr<FakeApplication>(new FakeApplication(Log, QStringLiteral("cscript")));
        Main = App->AddDocument(QStringLiteral("main.vbs"), QStringLiteral("file:///tmp/orval-no-such/main.vbs"), MainText);
        Lib = App->AddDocument(QStringLiteral("lib.js"), QString(), LibText);
        // The hub must exist before its callbacks are assigned just below.
        CreateDebuggerHub();
        DebuggerHub->OnBreak = [this](TScriptProject* p, TCustomUnit* u, int line) {
            Events.append({QStringLiteral("break"), p, u, line, QString()});
            // Runs after the event is recorded, so a test's extra action sees the break already in
            // Events.
            if (OnBreakExtra)
                OnBreakExtra(p, u, line);
        };
        DebuggerHub->OnError = [this](TScriptProject* p, const QString& message, int line, TCustomUnit* u) {
            Events.append({QStringLiteral("error"), p, u, line, message});
        };
        DebuggerHub->OnDetach = [this] { Events.append({QStringLiteral("detach"), nullptr, nullptr, -1, QString()}); };
        // Every activation is recorded; only when ActivateAttaches is set does the hook also
        // attach that project to the hub.
        ActivateProjectHook = [this](TScriptProject* p, TCustomUnit* u) {
            Events.append({QStringLiteral("activate"), p, u, -1, QString()});
            if (ActivateAttaches)
                DebuggerHub->SetProject(p);
        };
        // Passed to every TOrvalProject the fixture or a test creates.
        Sink = ComPtr<TApplicationDebugger>(new TApplicationDebugger);
    }

    void TearDown() override
    {
        // Close runs before Free, so the project's closing work happens while the hub still
        // exists.
        if (Project) {
            Project->Close();
            TOrvalProject::Free(Project);
            Project = nullptr;
        }
        // Cleared because the lambda captures this fixture, which does not outlive the test.
        ActivateProjectHook = nullptr;
        FreeDebuggerHub();
        SetTraceSink(m_previousTrace);
    }

    // Creates and opens the project, opens a source for each unit (unless told not to) and
    // attaches it to the hub.
    void OpenProject(bool openSources = true, bool attach = true)
    {
        Project = new TOrvalProject(App.get(), Sink.get());
        Project->Open();
        // On failure ASSERT_EQ only returns from OpenProject; the calling test goes on without
        // MainUnit and LibUnit set.
        ASSERT_EQ(Project->Units().size(), 2);
        // Units follow the order the documents were added: main.vbs first, lib.js second.
        MainUnit = Project->Units()[0];
        LibUnit = Project->Units()[1];
        if (openSources) {
            Sources.OpenSource(Project, MainUnit);
            Sources.OpenSource(Project, LibUnit);
        }
        if (attach)
            DebuggerHub->SetProject(Project);
        // Attaching and opening sources can produce events and log entries; clearing them leaves
        // tests only what their own steps caused.
        Events.clear();
        Log->Clear();
    }

    // Delivers a break at the line of the document; the project then stands there.
    void BreakAt(FakeDocument* document, int line, BREAKREASON reason = BREAKREASON_STEP)
    {
        App->BreakAt(document, line, reason);
    }

    // Kinds in the order the hub reported them, for comparing with a plain list.
    QStringList EventKinds() const
    {
        QStringList kinds;
        for (const HubEvent& e : Events)
            kinds.append(e.Kind);
        return kinds;
    }

    FakeLogPtr Log;
    ComPtr<FakeApplication> App;
    ComPtr<FakeDocument> Main;
    ComPtr<FakeDocument> Lib;
    FakeSourceManager Sources;
    ComPtr<TApplicationDebugger> Sink;
    TOrvalProject* Project = nullptr;
    TKyUnit* MainUnit = nullptr;
    TKyUnit* LibUnit = nullptr;
    QList<HubEvent> Events;
    QStringList Trace;
    // Read by ActivateProjectHook when a project is activated.
    bool ActivateAttaches = false;
    // Optional hook called from OnBreak after the break is recorded.
    std::function<void(TScriptProject*, TCustomUnit*, int)> OnBreakExtra;

private:
    TraceSink m_previousTrace;
};

}  // namespace enginetest
