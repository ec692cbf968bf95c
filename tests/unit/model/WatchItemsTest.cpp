/*
 * Tests the watch list model against a recording project. Each watch is evaluated through the
 * project's Evaluate call only while the model is in break, the watch is enabled and, for a
 * refresh, the watch window is open. Every change is written to TEventLog as text of the form
 * "kind expression=value". The fixture binds the project, takes the model's watch list and
 * attaches the log in SetUp, then detaches it in TearDown before the base fixture is torn down.
 */
#include "ModelFixture.h"

#include "model/DebuggerOptions.h"

namespace {

class WatchItemsTest : public ModelTest {
protected:
    void SetUp() override
    {
        // The base SetUp runs first because sm, the model under test, is used on the next lines.
        ModelTest::SetUp();
        sm->SetProject(&project);
        watches = sm->WatchItems();
        watches->AddListener<&TEventLog::WatchEvent>(&log);
    }
    void TearDown() override
    {
        // The listener is removed while the watch list is still alive, before the base TearDown
        // runs.
        watches->RemoveListener<&TEventLog::WatchEvent>(&log);
        ModelTest::TearDown();
    }
    // QStringList::filter matches substrings, so every recorded call whose text contains
    // "Evaluate" counts, for example "Evaluate n,h 2500 0".
    int Evaluations() const { return int(project.Calls.filter("Evaluate").size()); }
    TWatchItems* watches = nullptr;
    TEventLog log;
};

TEST_F(WatchItemsTest, DisabledWatchIsNeverEvaluatedUntilEnabled)
{
    sm->SetInBreak(true);
    // A watch added disabled gets the text "(disabled)" without any evaluation. Enabling it later
    // causes exactly one evaluation and one changed event.
    TWatchItem* w = watches->Add(std::make_unique<TWatchItem>("x", false));
    EXPECT_EQ(w->Result()->GetValue(), QStringLiteral("(disabled)"));
    EXPECT_EQ(Evaluations(), 0);
    w->SetEnabled(true);
    EXPECT_EQ(Evaluations(), 1);
    EXPECT_EQ(log.Events, (QStringList{"added x=(disabled)", "changed x=value of x"}));
}

TEST_F(WatchItemsTest, EvaluationUsesTheDebuggerOptions)
{
    sm->SetInBreak(true);
    // The options are set before Add and reset right after it, because the call is recorded during
    // Add. The expected record carries the timeout 2500 and 0 for the side-effect flag.
    DebuggerOptions().EvaluateTimeOut = 2500;
    DebuggerOptions().AllowSideEffects = false;
    watches->Add(std::make_unique<TWatchItem>("n,h", true));
    DebuggerOptions().Reset();
    // The suffix is passed on; the engine's evaluation removes it.
    EXPECT_EQ(project.Calls.last(), QStringLiteral("Evaluate n,h 2500 0"));
}

TEST_F(WatchItemsTest, SameExpressionDoesNothingButAssignAlwaysReevaluates)
{
    sm->SetInBreak(true);
    TWatchItem* w = watches->Add(std::make_unique<TWatchItem>("x", true));
    log.Events.clear();
    // Setting an identical expression does nothing, so the count stays at the 1 from Add. Assign
    // from an equal watch still evaluates again and announces the change.
    w->SetExpression("x");
    EXPECT_EQ(Evaluations(), 1);
    EXPECT_TRUE(log.Events.isEmpty());
    TWatchItem same("x", true);
    w->Assign(same);
    EXPECT_EQ(Evaluations(), 2);
    EXPECT_EQ(log.Events, QStringList{"changed x=value of x"});
}

TEST_F(WatchItemsTest, RefreshAllOnlyWhileTheWindowIsOpen)
{
    // Outside a break every enabled watch reads "process not accesible", spelled as the model
    // spells it.
    watches->Add(std::make_unique<TWatchItem>("x", true));
    watches->Add(std::make_unique<TWatchItem>("off", false));
    EXPECT_EQ(watches->Items(0)->Result()->GetValue(), QStringLiteral("process not accesible"));
    log.Events.clear();
    // While the window is closed, entering a break evaluates nothing and the old text stays.
    watches->WindowOpen = false;
    sm->SetInBreak(true);
    EXPECT_EQ(Evaluations(), 0);
    EXPECT_EQ(watches->Items(0)->Result()->GetValue(), QStringLiteral("process not accesible"));

    watches->WindowOpen = true;
    watches->RefreshAll();
    EXPECT_EQ(watches->Items(0)->Result()->GetValue(), QStringLiteral("value of x"));
    // Only the watch whose value text changed is announced.
    EXPECT_EQ(log.Events, QStringList{"changed x=value of x"});

    log.Events.clear();
    // Leaving the break resets only the enabled watch and announces it. The disabled one keeps
    // "(disabled)".
    sm->SetInBreak(false);
    EXPECT_EQ(log.Events, QStringList{"changed x=process not accesible"});
    EXPECT_EQ(watches->Items(1)->Result()->GetValue(), QStringLiteral("(disabled)"));
}

TEST_F(WatchItemsTest, DeleteAnnouncesWhileTheWatchIsIntact)
{
    TWatchItem* w = watches->Add(std::make_unique<TWatchItem>("x", true));
    struct Peek {
        TWatchItems* list;
        QString seen;
        // The listener reads the list from inside the removal callback. The result "x0" shows the
        // watch is still listed at index 0, with its expression readable, when the removal is
        // announced.
        void On(TWatchItems*, TWatchItem* watch, TWatchEvent e)
        {
            if (e == wnRemoved)
                seen = watch->Expression() + QString::number(list->IndexOf(watch));
        }
    } peek{watches, {}};
    watches->AddListener<&Peek::On>(&peek);
    watches->Delete(w);
    watches->RemoveListener<&Peek::On>(&peek);
    EXPECT_EQ(peek.seen, QStringLiteral("x0"));
    EXPECT_EQ(watches->Count(), 0);
}

// The user deletes a watch while it is being evaluated (the evaluation runs the event
// loop): the deletion waits until the evaluation has returned.
TEST_F(WatchItemsTest, DeletingAWatchDuringItsEvaluationIsPutOff)
{
    sm->SetInBreak(true);
    TWatchItem* w = watches->Add(std::make_unique<TWatchItem>("x", true));
    bool stillListedInside = false;
    // The evaluator deletes its own watch while it runs. stillListedInside proves the removal is
    // put off until the evaluation returns, and the single removed event carries the late result
    // "y=late".
    project.Evaluator = [&](const QString&) {
        watches->Delete(w);
        stillListedInside = watches->IndexOf(w) == 0;
        return QStringLiteral("late");
    };
    log.Events.clear();
    w->SetExpression("y");
    EXPECT_TRUE(stillListedInside);
    EXPECT_EQ(watches->Count(), 0);
    EXPECT_EQ(log.Events, QStringList{"removed y=late"});
}

TEST_F(WatchItemsTest, RefreshAllSurvivesWatchesLeavingMeanwhile)
{
    sm->SetInBreak(true);
    watches->Add(std::make_unique<TWatchItem>("a", true));
    TWatchItem* b = watches->Add(std::make_unique<TWatchItem>("b", true));
    // While "a" is being evaluated, watch b is deleted, so RefreshAll must not go on to b. Only a
    // remains, holding "new a".
    project.Evaluator = [&](const QString& e) {
        if (e == u"a")
            watches->Delete(b);
        return QStringLiteral("new ") + e;
    };
    watches->WindowOpen = true;
    watches->RefreshAll();
    ASSERT_EQ(watches->Count(), 1);
    EXPECT_EQ(watches->Items(0)->Result()->GetValue(), QStringLiteral("new a"));
}

}  // namespace
