/*
 * Tests how the breakpoint list works with a recording project and an event log. A change first
 * calls the project, which is seen in project.Calls, and only when that call succeeds is the list
 * changed and the change announced to listeners. A duplicate, a refused add or change, or a move
 * onto another breakpoint leaves the list, the project calls and the events untouched. Removing a
 * whole unit skips the project, and Clear carries on past refused removals, writing a trace line
 * for each.
 */
#include "ModelFixture.h"

#include "util/trace.h"

namespace {

// Each test takes the list from the source manager only after SetProject has bound it to the
// fixture's project. The log is unsubscribed before the base teardown runs.
class BreakPointsTest : public ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        sm->SetProject(&project);
        list = sm->BreakPoints();
        list->AddListener<&TEventLog::BreakPointEvent>(&log);
    }
    void TearDown() override
    {
        list->RemoveListener<&TEventLog::BreakPointEvent>(&log);
        ModelTest::TearDown();
    }
    TBreakPoints* list = nullptr;
    TEventLog log;
};

// The project call comes before the announcement. Find returns the index and writes the enabled
// state through its pointer; it returns -1 for a unit with no breakpoint at that line.
TEST_F(BreakPointsTest, AddTellsTheProjectThenJoinsAndAnnounces)
{
    list->AddAt(unitA.get(), 1, true);
    EXPECT_EQ(project.Calls, QStringList{"AddBreakPoint a.vbs:1"});
    EXPECT_EQ(log.Events, QStringList{"added a.vbs:1"});
    bool enabled = false;
    EXPECT_EQ(list->Find(unitA.get(), 1, &enabled), 0);
    EXPECT_TRUE(enabled);
    EXPECT_EQ(list->Find(unitB.get(), 1, nullptr), -1);
}

TEST_F(BreakPointsTest, LineWithoutCodeIsAddedButNotEffectivelyEnabled)
{
    project.LinesWithoutCode = {2};
    TBreakPoint* bp = list->AddAt(unitA.get(), 2, true);
    EXPECT_TRUE(bp->IsNotValid());
    bool enabled = true;
    EXPECT_EQ(list->Find(unitA.get(), 2, &enabled), 0);
    EXPECT_FALSE(enabled);
}

// The same unit and line fail even though the enabled flag differs. Calls and events are cleared
// first, so the checks prove that the failing add did nothing at all.
TEST_F(BreakPointsTest, DuplicateAddFailsWithoutAnyChange)
{
    list->AddAt(unitA.get(), 1, true);
    project.Calls.clear();
    log.Events.clear();
    try {
        list->AddAt(unitA.get(), 1, false);
        FAIL() << "no failure";
    } catch (const EBreakPointError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Duplicate breakpoints"));
    }
    EXPECT_EQ(list->Count(), 1);
    EXPECT_TRUE(project.Calls.isEmpty());
    EXPECT_TRUE(log.Events.isEmpty());
}

// FailAdd makes the project's add throw. The exception reaches the caller, and the breakpoint is
// neither inserted nor announced.
TEST_F(BreakPointsTest, FailingProjectKeepsTheBreakPointOutAndSilent)
{
    project.FailAdd = QStringLiteral("Can't get IDDocContext");
    EXPECT_THROW(list->AddAt(unitA.get(), 99, true), Exception);
    EXPECT_EQ(list->Count(), 0);
    EXPECT_TRUE(log.Events.isEmpty());
}

// The change set the project receives for each kind of difference.
TEST_F(BreakPointsTest, ModifySendsTheChangeSet)
{
    struct Case {
        const char* what;
        std::function<void(TBreakPoint&)> change;
        unsigned expected;
    };
    const Case cases[] = {
        {"condition", [](TBreakPoint& b) { b.SetCondition("x > 1"); }, 8},
        {"pass count", [](TBreakPoint& b) { b.SetPassCount(3); }, 16},
        {"enabled", [](TBreakPoint& b) { b.SetEnabled(false); }, 4},
        {"line", [](TBreakPoint& b) { b.SetLine(2); }, 2},
        {"unit and line", [this](TBreakPoint& b) { b.SetUnitHandle(unitB.get()); b.SetLine(0); }, 3},
        {"condition and pass", [](TBreakPoint& b) { b.SetCondition("y"); b.SetPassCount(2); }, 24},
    };
    for (const Case& c : cases) {
        // Clearing at the start of each case keeps AddAt at a.vbs:1 from failing as a duplicate of
        // the previous case's breakpoint.
        list->Clear();
        TBreakPoint* bp = list->AddAt(unitA.get(), 1, true);
        project.Calls.clear();
        TBreakPoint values;
        values.Assign(*bp);
        c.change(values);
        list->Modify(bp, &values);
        ASSERT_GE(project.Calls.size(), 1) << c.what;
        EXPECT_TRUE(project.Calls[0].endsWith(QStringLiteral(" %1").arg(c.expected)))
            << c.what << ": " << project.Calls[0].toStdString();
        // A breakpoint that moves is set at its new place and cleared at its old one.
        const bool moved = (c.expected & (bcUnit | bcLine)) != 0;
        ASSERT_EQ(project.Calls.size(), moved ? 3 : 1) << c.what;
        if (moved) {
            EXPECT_EQ(project.Calls[1].toStdString(),
                      QStringLiteral("AddBreakPoint %1:%2").arg(values.UnitHandle()->Name()).arg(values.Line()).toStdString());
            EXPECT_EQ(project.Calls[2].toStdString(), QStringLiteral("RemoveBreakPoint %1:1").arg(unitA->Name()).toStdString());
        }
        // A zero change set after Modify means every changed value was copied into bp.
        EXPECT_EQ(TBreakPoints::Changes(*bp, values), 0) << c.what << " was not copied";
    }
}

// Values equal to the breakpoint's own give an empty change set, so Modify calls nothing and
// announces nothing.
TEST_F(BreakPointsTest, ModifyWithEqualValuesDoesNothing)
{
    TBreakPoint* bp = list->AddAt(unitA.get(), 1, true);
    project.Calls.clear();
    log.Events.clear();
    TBreakPoint same;
    same.Assign(*bp);
    list->Modify(bp, &same);
    EXPECT_TRUE(project.Calls.isEmpty());
    EXPECT_TRUE(log.Events.isEmpty());
}

TEST_F(BreakPointsTest, ChangedListenerSeesOldValuesInTheItemAndNewInTheOther)
{
    TBreakPoint* bp = list->AddAt(unitA.get(), 1, true);
    int seenOld = -1, seenNew = -1;
    struct Peek {
        int* oldLine;
        int* newLine;
        void On(TBreakPoints*, TBreakPoint* b, TBreakPoint* other, TBreakPointEvent e)
        {
            if (e == bnChanged) {
                *oldLine = b->Line();
                *newLine = other->Line();
            }
        }
    } peek{&seenOld, &seenNew};
    list->AddListener<&Peek::On>(&peek);
    TBreakPoint values;
    values.Assign(*bp);
    values.SetLine(2);
    list->Modify(bp, &values);
    list->RemoveListener<&Peek::On>(&peek);
    EXPECT_EQ(seenOld, 1);
    EXPECT_EQ(seenNew, 2);
    EXPECT_EQ(bp->Line(), 2);
}

TEST_F(BreakPointsTest, MovingOntoAnotherBreakPointFailsAndLeavesBoth)
{
    TBreakPoint* first = list->AddAt(unitA.get(), 1, true);
    list->AddAt(unitA.get(), 2, true);
    project.Calls.clear();
    log.Events.clear();
    TBreakPoint values;
    values.Assign(*first);
    values.SetLine(2);
    values.SetCondition("changed too");
    EXPECT_THROW(list->Modify(first, &values), EBreakPointError);
    EXPECT_EQ(first->Line(), 1);
    EXPECT_TRUE(first->Condition().isEmpty());
    EXPECT_EQ(list->Count(), 2);
    EXPECT_TRUE(project.Calls.isEmpty());
    EXPECT_TRUE(log.Events.isEmpty());
}

// With the project refusing the change, bp stays enabled and no event is sent.
TEST_F(BreakPointsTest, FailingChangeKeepsOldValuesAndAnnouncesNothing)
{
    TBreakPoint* bp = list->AddAt(unitA.get(), 1, true);
    log.Events.clear();
    project.FailChange = QStringLiteral("refused");
    TBreakPoint values;
    values.Assign(*bp);
    values.SetEnabled(false);
    EXPECT_THROW(list->Modify(bp, &values), Exception);
    EXPECT_TRUE(bp->GetEnabled());
    EXPECT_TRUE(log.Events.isEmpty());
}

// The source is enabled but not valid, so its effective state is disabled, and the target stores
// enabled as false. The not-valid flag is not copied, and the pass counter restarts at the pass
// count of 3.
TEST_F(BreakPointsTest, AssignCopiesTheEffectiveStateAndRestartsThePassCounter)
{
    TBreakPoint source(unitA.get(), 3, true);
    source.SetIsNotValid(true);
    source.SetCondition("c");
    source.SetPassCount(3);
    TBreakPoint target;
    target.SetIsNotValid(false);
    target.Assign(source);
    EXPECT_EQ(target.UnitHandle(), unitA.get());
    EXPECT_EQ(target.Line(), 3);
    EXPECT_EQ(target.Condition(), QStringLiteral("c"));
    EXPECT_FALSE(target.StoredEnabled());
    EXPECT_FALSE(target.IsNotValid());
    EXPECT_EQ(target.PassCounter(), 3);

    TKyBreakPoint engineOwn(unitA.get(), 1);
    // Assigning from a TKyBreakPoint throws EConvertError.
    EXPECT_THROW(target.Assign(engineOwn), EConvertError);
}

// The first toggle adds the breakpoint and the second removes it. Only the BreakPoint calls are
// compared because the source may make other project calls.
TEST_F(BreakPointsTest, ToggleTwiceRestoresTheList)
{
    TDebuggerSource* source = sm->OpenSource(unitA.get());
    source->ToggleBreakPoint(2);
    source->ToggleBreakPoint(2);
    EXPECT_EQ(list->Count(), 0);
    EXPECT_EQ(log.Events, (QStringList{"added a.vbs:2", "removed a.vbs:2"}));
    EXPECT_EQ(project.Calls.filter("BreakPoint"),
              (QStringList{"AddBreakPoint a.vbs:2", "RemoveBreakPoint a.vbs:2"}));
}

TEST_F(BreakPointsTest, DeleteUnitAnnouncesEachButNeverAsksTheProject)
{
    list->AddAt(unitA.get(), 0, true);
    list->AddAt(unitB.get(), 0, true);
    list->AddAt(unitA.get(), 2, true);
    project.Calls.clear();
    log.Events.clear();
    list->DeleteUnit(unitA.get());
    EXPECT_TRUE(project.Calls.isEmpty());
    EXPECT_EQ(log.Events, (QStringList{"removed a.vbs:2", "removed a.vbs:0"}));
    ASSERT_EQ(list->Count(), 1);
    EXPECT_EQ(list->Items(0)->UnitHandle(), unitB.get());
    EXPECT_FALSE(list->RemovingUnit());
}

// The bnRemoved event is sent while the item is still in the list, so IndexOf still finds it at
// index 0.
TEST_F(BreakPointsTest, RemovedListenerStillFindsTheItemInTheList)
{
    list->AddAt(unitA.get(), 1, true);
    int indexSeen = -2;
    struct Peek {
        int* index;
        void On(TBreakPoints* l, TBreakPoint* b, TBreakPoint*, TBreakPointEvent e)
        {
            if (e == bnRemoved)
                *index = l->IndexOf(b);
        }
    } peek{&indexSeen};
    list->AddListener<&Peek::On>(&peek);
    list->DeleteAt(unitA.get(), 1);
    list->RemoveListener<&Peek::On>(&peek);
    EXPECT_EQ(indexSeen, 0);
    EXPECT_EQ(list->Count(), 0);
}

// The engine may refuse to remove a breakpoint (its line is gone); the list still ends
// empty and announces each breakpoint exactly once.
TEST_F(BreakPointsTest, ClearGoesOnWhenTheProjectRefusesARemoval)
{
    // FailRemove makes every project removal throw. Clear goes on anyway: it traces one line per
    // refusal, removes both breakpoints and announces them last first. The previous trace sink is
    // restored right after Clear.
    list->AddAt(unitA.get(), 0, true);
    list->AddAt(unitA.get(), 1, true);
    log.Events.clear();
    project.FailRemove = QStringLiteral("Can't get IDDocContext");
    QStringList traced;
    TraceSink previous = SetTraceSink([&](const QString& line) { traced << line; });
    list->Clear();
    SetTraceSink(previous);
    EXPECT_EQ(list->Count(), 0);
    EXPECT_EQ(log.Events, (QStringList{"removed a.vbs:1", "removed a.vbs:0"}));
    ASSERT_EQ(traced.size(), 2);
    EXPECT_TRUE(traced[0].startsWith("TBreakPoints.FreeItem RemoveBreakPoint Raised."));
}

// The engine-facing interface returned by EngineSourceManager is this same list object. Item
// returns null for an index past the end.
TEST_F(BreakPointsTest, EngineReadsTheListThroughItsSeam)
{
    list->AddAt(unitA.get(), 1, true);
    IEngineBreakPointList* seam = EngineSourceManager()->BreakPoints();
    ASSERT_EQ(seam, list);
    EXPECT_EQ(seam->Find(unitA.get(), 1), 0);
    EXPECT_EQ(seam->Item(0)->Line(), 1);
    EXPECT_EQ(seam->Item(5), nullptr);
}

}  // namespace
