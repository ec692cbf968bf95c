// The model over the real engine project and the fake platform: what reaches the script
// engine when the user works with the breakpoint list and the sources.

#include "FakeApplication.h"
#include "engine/ApplicationDebugger.h"
#include "engine/DebuggerHub.h"
#include "engine/KyUnit.h"
#include "engine/OrvalProject.h"
#include "model/SourceManager.h"

#include <gtest/gtest.h>

namespace {

using namespace fake;

// Runs the real engine project over a fake application with two documents, joined to the debugger
// hub and the source manager, with the main document shown as the active source.
class ModelOverEngine : public ::testing::Test {
protected:
    const QString MainText = QStringLiteral(
        "Dim a\r\n"        // 0
        "a = 1\r\n"        // 1
        "\r\n"             // 2: no statement
        "a = a + 1\r\n"    // 3
        "a = a * 2\r\n");  // 4

    void SetUp() override
    {
        Log = std::make_shared<FakeLog>();
        App = ComPtr<FakeApplication>(new FakeApplication(Log, QStringLiteral("cscript")));
        Main = App->AddDocument(QStringLiteral("main.vbs"), QString(), MainText);
        Lib = App->AddDocument(QStringLiteral("lib.js"), QString(), QStringLiteral("var x = 1;\n"));
        // The hub and the source manager are global and are made before the project is attached to
        // them; TearDown frees them last.
        CreateDebuggerHub();
        sm = CreateSourceManager();
        Sink = ComPtr<TApplicationDebugger>(new TApplicationDebugger);
        Project = new TOrvalProject(App.get(), Sink.get());
        Project->Open();
        // Open makes one unit per document in the order added, so index 0 is main.vbs and index 1
        // is lib.js.
        ASSERT_EQ(Project->Units().size(), 2);
        MainUnit = Project->Units()[0];
        LibUnit = Project->Units()[1];
        DebuggerHub->SetProject(Project);
        sm->SetProject(Project);
        sm->ShowUnit(MainUnit);
        // Clears what setup did, so each test sees only the engine calls it causes.
        Log->Clear();
    }

    // Leaves the break, detaches the hub, clears breakpoints and closes sources while the project
    // is still open, and only then closes and frees the project.
    void TearDown() override
    {
        sm->SetInBreak(false);
        DebuggerHub->SetProject(nullptr);
        sm->BreakPoints()->Clear();
        sm->CloseAllSources();
        sm->SetProject(nullptr);
        Project->Close();
        TOrvalProject::Free(Project);
        FreeSourceManager();
        FreeDebuggerHub();
    }

    FakeLogPtr Log;
    ComPtr<FakeApplication> App;
    ComPtr<FakeDocument> Main, Lib;
    ComPtr<TApplicationDebugger> Sink;
    TOrvalProject* Project = nullptr;
    TKyUnit* MainUnit = nullptr;
    TKyUnit* LibUnit = nullptr;
    TSourceManager* sm = nullptr;
};

TEST_F(ModelOverEngine, ToggledBreakPointsReachTheEngineOnlyWhereThereIsCode)
{
    TDebuggerSource* source = sm->ActiveSource();
    ASSERT_TRUE(source);
    EXPECT_EQ(source->Lines().size(), 5);
    source->ToggleBreakPoint(1);
    source->ToggleBreakPoint(2);
    EXPECT_EQ(Main->BreakPointStateOnLine(1), BREAKPOINT_ENABLED);
    bool enabled = true;
    ASSERT_EQ(sm->BreakPoints()->Find(MainUnit, 2, &enabled), 1);
    EXPECT_FALSE(enabled);
    EXPECT_TRUE(sm->BreakPoints()->Items(1)->IsNotValid());

    // Disabling through the list disables the engine breakpoint; a condition alone does
    // not reach the engine.
    TBreakPoint* bp = sm->BreakPoints()->Items(0);
    // Changes are made on a copy filled by Assign and handed to Modify, which compares it with the
    // listed breakpoint.
    TBreakPoint values;
    values.Assign(*bp);
    values.SetCondition(QStringLiteral("a > 0"));
    Log->Clear();
    sm->BreakPoints()->Modify(bp, &values);
    // Changing only the condition makes no SetBreakPoint call on the engine.
    EXPECT_TRUE(Log->With(QStringLiteral("SetBreakPoint")).isEmpty());
    values.SetEnabled(false);
    sm->BreakPoints()->Modify(bp, &values);
    EXPECT_EQ(Main->BreakPointStateOnLine(1), BREAKPOINT_DISABLED);

    // Toggling the same line again removes the breakpoint and deletes it at the engine.
    source->ToggleBreakPoint(1);
    EXPECT_EQ(Main->BreakPointStateOnLine(1), BREAKPOINT_DELETED);
}

TEST_F(ModelOverEngine, PassCountSetThroughTheListCountsHitsAtTheEngine)
{
    TBreakPoint* bp = sm->BreakPoints()->AddAt(MainUnit, 3, true);
    TBreakPoint values;
    values.Assign(*bp);
    values.SetPassCount(2);
    sm->BreakPoints()->Modify(bp, &values);
    // The counter starts at the pass count that was just set.
    EXPECT_EQ(bp->PassCounter(), 2);
    QList<bool> stops;
    // With a pass count of 2, four hits stop on every second one, giving false, true, false, true,
    // so the counter starts again after each stop.
    for (int hit = 0; hit < 4; ++hit) {
        App->BreakAt(Main.get(), 3, BREAKREASON_BREAKPOINT);
        stops.append(Project->CheckBreak(MainUnit, 3));
    }
    EXPECT_EQ(stops, (QList<bool>{false, true, false, true}));
}

TEST_F(ModelOverEngine, ARemovedDocumentTakesItsSourceAndBreakPointsWithoutEngineCalls)
{
    sm->OpenSource(LibUnit);
    sm->BreakPoints()->AddAt(MainUnit, 1, true);
    sm->BreakPoints()->AddAt(LibUnit, 0, true);
    Log->Clear();
    // The removal starts in the application's document tree, not in the model.
    App->Root->RemoveChild(App->NodeOf(Main.get()));
    EXPECT_EQ(sm->FindSource(MainUnit), nullptr);
    EXPECT_EQ(sm->SourceCount(), 1);
    ASSERT_EQ(sm->BreakPoints()->Count(), 1);
    EXPECT_EQ(sm->BreakPoints()->Items(0)->UnitHandle(), LibUnit);
    // Dropping the removed document's breakpoint makes no engine call.
    EXPECT_TRUE(Log->With(QStringLiteral("SetBreakPoint")).isEmpty());
    // main.vbs was the active source, so its removal leaves no source active.
    EXPECT_EQ(sm->ActiveSource(), nullptr);
}

TEST_F(ModelOverEngine, WatchesShowValuesOnlyInABreak)
{
    TWatchItems* watches = sm->WatchItems();
    watches->WindowOpen = true;
    TWatchItem* w = watches->Add(std::make_unique<TWatchItem>(QStringLiteral("a"), true));
    // Before any break the watch holds the "process not accesible" text as its value.
    EXPECT_EQ(w->Result()->GetValue(), QStringLiteral("process not accesible"));
    auto frame = App->MakeFrame(Main.get(), 3);
    // Each expression is answered at once with "value:" followed by its text.
    frame->Evaluator = [](const QString& text, DWORD) {
        FakeEvalOutcome outcome;
        outcome.Result = FakeProperty::Make(QString(), QStringLiteral("Integer"), QStringLiteral("value:") + text);
        outcome.Completion = FakeCompletion::Immediate;
        return outcome;
    };
    App->Break(BREAKREASON_STEP, {frame});
    // Entering the break evaluates the watch in the current frame.
    sm->SetInBreak(true);
    EXPECT_EQ(w->Result()->GetValue(), QStringLiteral("value:a"));
    // Deletes the watch before TearDown runs.
    watches->Delete(w);
}

}  // namespace
