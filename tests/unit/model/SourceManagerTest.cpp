/*
 * Tests the source manager against the recording project. It covers the listener list's order and
 * its handling of changes made during a notification, and the order of source events. It also
 * covers where source text is loaded from, break state with exec and frame lines, and evaluation,
 * stack frames and locals inside and outside a break. Further tests check how the manager reacts
 * to project notifications about removed or changed units and projects, and what an editor reads
 * when it repaints. Each SourceManagerTest subscribes a TEventLog to source events and
 * unsubscribes it before the base fixture frees the manager.
 */
#include "ModelFixture.h"

#include "model/HeadlessEditor.h"

#include <QFile>

namespace {

class SourceManagerTest : public ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        // Subscribes only after the base SetUp has made the manager, and so hears nothing from
        // setup.
        sm->AddListener<&TEventLog::SourceEvent>(&log);
    }
    void TearDown() override
    {
        // Unsubscribes while the manager still exists, since the base TearDown frees it.
        sm->RemoveListener<&TEventLog::SourceEvent>(&log);
        ModelTest::TearDown();
    }
    // The static cast relies on every source's frame being a THeadlessEditor in these tests.
    THeadlessEditor* Editor(TDebuggerSource* s) { return static_cast<THeadlessEditor*>(s->Frame()); }
    TEventLog log;
};

TEST(ListenerList, OrderDoublesAndRemovalOfTheFirstEqualPair)
{
    QStringList calls;
    struct L {
        QStringList* calls;
        QString name;
        void On(int v) { *calls << name + QString::number(v); }
    } a{&calls, "a"}, b{&calls, "b"};
    TListenerList<int> list;
    list.AddListener<&L::On>(&a);
    list.AddListener<&L::On>(&b);
    list.AddListener<&L::On>(&a);
    list.Notify(1);
    // A listener added twice is called twice, in the order of adding.
    EXPECT_EQ(calls, (QStringList{"a1", "b1", "a1"}));
    calls.clear();
    // Removes only the first matching pair, so after this b is called first and the remaining a
    // second.
    list.RemoveListener<&L::On>(&a);
    list.Notify(2);
    EXPECT_EQ(calls, (QStringList{"b2", "a2"}));
    list.RemoveListener<&L::On>(&b);
    list.RemoveListener<&L::On>(&a);
    EXPECT_TRUE(list.IsEmpty());
    // Notifying an empty list calls nothing, so the record stays at two entries.
    list.Notify(3);
    EXPECT_EQ(calls.size(), 2);
}

TEST(ListenerList, ChangesDuringANotification)
{
    // Listeners added meanwhile wait for the next notification; removed ones are skipped,
    // since they may be gone.
    TListenerList<int> list;
    QStringList calls;
    struct L {
        TListenerList<int>* list;
        QStringList* calls;
        L* other = nullptr;
        QString name;
        // Removes and re-adds the other listener while the notification is running.
        void On(int)
        {
            *calls << name;
            if (other) {
                list->RemoveListener<&L::On>(other);
                list->AddListener<&L::On>(other);
            }
        }
    } second{&list, &calls, nullptr, "second"}, first{&list, &calls, &second, "first"};
    list.AddListener<&L::On>(&first);
    list.AddListener<&L::On>(&second);
    list.Notify(0);
    // second was removed during the round, so it is skipped; its re-added copy waits for the next
    // Notify, leaving only "first".
    EXPECT_EQ(calls, QStringList{"first"});
}

TEST_F(SourceManagerTest, OpenShowAndCloseAnnounceInOrder)
{
    sm->SetProject(&project);
    sm->ShowUnit(unitA.get());
    sm->ShowUnit(unitB.get());
    TDebuggerSource* a = sm->FindSource(unitA.get());
    ASSERT_TRUE(a);
    sm->ShowUnit(unitA.get());
    EXPECT_EQ(sm->SourceCount(), 2);
    EXPECT_EQ(sm->ActiveSource(), a);
    sm->CloseAllSources();
    // Showing a unit that is not open gives "added" then "show", showing an open one gives only
    // "show", and closing everything goes from the last opened to the first, each "closing"
    // followed by an unnamed "closed".
    EXPECT_EQ(log.Events, (QStringList{"added a.vbs", "show a.vbs", "added b.js", "show b.js", "show a.vbs",
                                       "closing b.js", "closed", "closing a.vbs", "closed"}));
    EXPECT_EQ(sm->SourceCount(), 0);
    EXPECT_EQ(sm->ActiveSource(), nullptr);
}

TEST_F(SourceManagerTest, ClosingTheActiveSourceLeavesNoneActive)
{
    sm->SetProject(&project);
    sm->ShowUnit(unitA.get());
    sm->OpenSource(unitB.get());
    TDebuggerSource* a = sm->ActiveSource();
    // Still intact while closing; already cleared as active.
    struct Peek {
        TSourceManager* sm;
        QString seen;
        void On(TSourceManager*, TDebuggerSource* s, TSourceEvent e)
        {
            if (e == seSourceClosing)
                seen = s->Name() + (sm->ActiveSource() ? " active" : " none");
        }
    } peek{sm, {}};
    sm->AddListener<&Peek::On>(&peek);
    sm->CloseSource(a);
    sm->RemoveListener<&Peek::On>(&peek);
    // During "closing" the source still answers Name(), but it is no longer the manager's active
    // source.
    EXPECT_EQ(peek.seen, QStringLiteral("a.vbs none"));
    EXPECT_EQ(sm->ActiveSource(), nullptr);
    EXPECT_EQ(sm->SourceCount(), 1);
    // The closed source is no longer in the list.
    EXPECT_EQ(sm->IndexOfSource(a), -1);
}

TEST_F(SourceManagerTest, FailingShowListenerIsCaughtAndTheSourceStaysActive)
{
    sm->SetProject(&project);
    struct Thrower {
        void On(TSourceManager*, TDebuggerSource*, TSourceEvent e)
        {
            if (e == seShowSource)
                throw Exception(QStringLiteral("tab gone"));
        }
    } thrower;
    sm->AddListener<&Thrower::On>(&thrower);
    // The exception from the show listener is caught inside the manager, and the unit still
    // becomes active.
    EXPECT_NO_THROW(sm->ShowUnit(unitA.get()));
    sm->RemoveListener<&Thrower::On>(&thrower);
    ASSERT_TRUE(sm->ActiveSource());
    EXPECT_EQ(sm->ActiveSource()->UnitHandle(), unitA.get());
}

TEST_F(SourceManagerTest, FileTypeNames)
{
    // The extension is matched in any case, and "?" queries and "#" fragments are ignored. Engine
    // block names map by their leading word, and anything unrecognised, including a dot only in a
    // directory name, becomes "HTML with scripts".
    const std::pair<const char*, const char*> cases[] = {
        {"x.VBS", "VB script"},
        {"page.vbs?id=1#top", "VB script"},
        {"old.vb", "VB script"},
        {"VBScript block 1", "VB script"},
        {"JScript block 2", "Java Script"},
        {"lib.js#frag", "Java Script"},
        {"run.pl", "Perl"},
        {"default.asp", "HTML with scripts"},
        {"main", "HTML with scripts"},
        {"http://host/dir.v/page", "HTML with scripts"},
    };
    for (const auto& [name, type] : cases)
        EXPECT_EQ(TDebuggerSource::GetFileTypeName(QString::fromUtf8(name)), QString::fromUtf8(type)) << name;
}

TEST_F(SourceManagerTest, LoadsTextFromTheFileWhenItExistsElseFromTheEngine)
{
    sm->SetProject(&project);
    const QString path = m_dir.filePath(QStringLiteral("disk.vbs"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("from disk\r\nline 2\r\n");
    file.close();
    // One unit has a real two-line file; the other names a file that does not exist, so its text
    // must come from the project.
    TTestUnit onDisk(QStringLiteral("disk.vbs"), QStringLiteral("from engine"), path);
    TTestUnit gone(QStringLiteral("page.htm"), QStringLiteral("<p>engine</p>"), m_dir.filePath("missing.htm"));

    TDebuggerSource* s1 = sm->OpenSource(&onDisk);
    // CRLF line ends are split off without leaving an empty last line.
    EXPECT_EQ(s1->Lines(), (QStringList{"from disk", "line 2"}));
    EXPECT_EQ(Editor(s1)->Lexer(), QStringLiteral("VB script"));
    TDebuggerSource* s2 = sm->OpenSource(&gone);
    EXPECT_EQ(s2->Lines(), QStringList{"<p>engine</p>"});
    EXPECT_EQ(Editor(s2)->Lexer(), QStringLiteral("HTML with scripts"));
    // Only the unit whose file is missing asks the project for its text.
    EXPECT_EQ(project.Calls.filter("GetUnitText"), QStringList{"GetUnitText page.htm"});

    // The engine's seam sees the editor's lines.
    QStringList lines;
    // Passing a list fills it with the lines the editor holds.
    EXPECT_TRUE(sm->FindSource(&onDisk, &lines));
    EXPECT_EQ(lines.size(), 2);
    sm->CloseAllSources();
}

TEST_F(SourceManagerTest, LeavingABreakClearsTheLineButKeepsTheUnit)
{
    sm->SetProject(&project);
    sm->ShowUnit(unitA.get());
    sm->ExecUnit = unitA.get();
    // Setting the exec line moves the caret of the active source to that line.
    sm->SetExecLine(2);
    EXPECT_EQ(Editor(sm->ActiveSource())->CaretLine(), 2);
    sm->SetFrameLine(1);
    sm->SetInBreak(true);
    log.Events.clear();
    sm->SetInBreak(true);  // no change, no notification
    EXPECT_TRUE(log.Events.isEmpty());
    // Leaving the break resets the exec and frame lines to -1 and sends one "breakstate", but
    // keeps ExecUnit.
    sm->SetInBreak(false);
    EXPECT_EQ(sm->ExecLine(), -1);
    EXPECT_EQ(sm->FrameLine(), -1);
    EXPECT_EQ(sm->ExecUnit, unitA.get());
    EXPECT_EQ(log.Events, QStringList{"breakstate"});
}

TEST_F(SourceManagerTest, OutsideABreakTheProjectIsNotAsked)
{
    sm->SetProject(&project);
    project.Calls.clear();
    IkyEvalResultPtr result;
    // Outside a break Evaluate returns false, fills the result with the "process not accesible"
    // text and never sets Evaluating.
    EXPECT_FALSE(sm->Evaluate("x", 1000, result, true));
    EXPECT_EQ(result->GetValue(), QStringLiteral("process not accesible"));
    EXPECT_FALSE(sm->Evaluating());

    QStringList frames;
    sm->GetStackFrames([&](TCustomUnit* u, int line, const QString& d, const QString& l) {
        frames << QStringLiteral("%1|%2|%3|%4").arg(u ? "unit" : "none").arg(line).arg(d, l);
    });
    EXPECT_EQ(frames, (QStringList{"none|1||", "none|0|process not accesible|"}));

    TEvalResultList locals;
    sm->GetLocals(locals);
    EXPECT_TRUE(locals.isEmpty());
    // None of these three requests reached the project.
    EXPECT_TRUE(project.Calls.isEmpty());
}

TEST_F(SourceManagerTest, EvaluationInABreakIsAnnouncedBeforeAndAfter)
{
    sm->SetProject(&project);
    sm->SetInBreak(true);
    TEventLog projectLog;
    // Listens to all project notifications to see what the evaluation sends.
    const auto listener = MakeProjectNotifyEvent<TEventLog, &TEventLog::ProjectEvent>(&projectLog);
    RegisterProjectNotifier(listener);
    bool evaluatingInside = false;
    project.Evaluator = [&](const QString&) {
        // Records whether Evaluating() is already true while the project is evaluating.
        evaluatingInside = sm->Evaluating();
        return QStringLiteral("42");
    };
    IkyEvalResultPtr result;
    EXPECT_TRUE(sm->Evaluate("x", 1000, result, false));
    UnregisterProjectNotifier(listener);
    EXPECT_EQ(result->GetValue(), QStringLiteral("42"));
    EXPECT_TRUE(evaluatingInside);
    EXPECT_FALSE(sm->Evaluating());
    // Notification kind 3 is sent twice, once before and once after the evaluation.
    EXPECT_EQ(projectLog.Events, (QStringList{"pn3", "pn3"}));
    // The timeout is passed on as given, and side effects off is recorded as 0.
    EXPECT_EQ(project.Calls.last(), QStringLiteral("Evaluate x 1000 0"));
}

TEST_F(SourceManagerTest, RemovedUnitClosesItsSourceAndDropsItsBreakPointsSilently)
{
    sm->SetProject(&project);
    sm->ShowUnit(unitA.get());
    sm->BreakPoints()->AddAt(unitA.get(), 1, true);
    sm->BreakPoints()->AddAt(unitB.get(), 0, true);
    project.Calls.clear();
    log.Events.clear();
    // Removing unit A closes its source and drops its breakpoint, but makes no RemoveBreakPoint
    // call on the project.
    NotifyProjects(&project, pnUnitRemoved, unitA.get());
    EXPECT_EQ(log.Events, (QStringList{"closing a.vbs", "closed"}));
    EXPECT_EQ(sm->BreakPoints()->Count(), 1);
    EXPECT_TRUE(project.Calls.isEmpty());

    // Another project's unit is none of our business.
    TRecordingProject other;
    // A removal reported by a project the manager is not attached to is ignored.
    NotifyProjects(&other, pnUnitRemoved, unitB.get());
    EXPECT_EQ(sm->BreakPoints()->Count(), 1);
}

TEST_F(SourceManagerTest, ChangedUnitIsLoadedAgain)
{
    sm->SetProject(&project);
    TDebuggerSource* s = sm->OpenSource(unitA.get());
    unitA->m_text = QStringLiteral("new text");
    // A change notification reloads the text from the unit into the source that is already open.
    NotifyProjects(&project, pnUnitChanged, unitA.get());
    EXPECT_EQ(s->Lines(), QStringList{"new text"});
}

TEST_F(SourceManagerTest, ProjectRemovalEmptiesTheWatchesOnlyWhileDetached)
{
    TWatchItems* watches = sm->WatchItems();
    watches->Add(std::make_unique<TWatchItem>("a", true));
    watches->Add(std::make_unique<TWatchItem>("b", false));
    TRecordingProject other;
    sm->SetProject(&project);
    // A removal reported by another project leaves the watches alone while a project is attached.
    NotifyProjects(&other, pnProjectRemoved, nullptr);
    EXPECT_EQ(watches->Count(), 2);
    sm->SetProject(nullptr);
    TEventLog wlog;
    watches->AddListener<&TEventLog::WatchEvent>(&wlog);
    // With no project attached the same notification empties the watches, removing b before a.
    NotifyProjects(&other, pnProjectRemoved, nullptr);
    watches->RemoveListener<&TEventLog::WatchEvent>(&wlog);
    EXPECT_EQ(watches->Count(), 0);
    ASSERT_EQ(wlog.Events.size(), 2);
    EXPECT_TRUE(wlog.Events[0].startsWith("removed b="));
    EXPECT_TRUE(wlog.Events[1].startsWith("removed a="));
}

TEST_F(SourceManagerTest, SetProjectClearsBreakPointsOnlyOnAChange)
{
    sm->SetProject(&project);
    sm->BreakPoints()->AddAt(unitA.get(), 1, true);
    // Setting the same project again keeps the breakpoints.
    sm->SetProject(&project);
    EXPECT_EQ(sm->BreakPoints()->Count(), 1);
    project.Calls.clear();
    TRecordingProject other;
    // Switching to another project removes each breakpoint from the old project first.
    sm->SetProject(&other);
    EXPECT_EQ(sm->BreakPoints()->Count(), 0);
    EXPECT_EQ(project.Calls, QStringList{"RemoveBreakPoint a.vbs:1"});
    EXPECT_EQ(sm->Project(), &other);
}

TEST_F(SourceManagerTest, ToggleAtCursorActsOnTheFirstLineToo)
{
    sm->SetProject(&project);
    // With no source open, the toggle does nothing.
    sm->ToggleBreakPointAtCursor();  // no source: nothing
    EXPECT_EQ(sm->BreakPoints()->Count(), 0);
    sm->ShowUnit(unitA.get());
    EXPECT_EQ(sm->CaretLine(), 0);
    const int repaints = Editor(sm->ActiveSource())->Repaints();
    sm->ToggleBreakPointAtCursor();
    EXPECT_EQ(sm->BreakPoints()->Find(unitA.get(), 0, nullptr), 0);
    // Toggling a breakpoint repaints the editor.
    EXPECT_GT(Editor(sm->ActiveSource())->Repaints(), repaints);
    Editor(sm->ActiveSource())->SetCaret(2, 0);
    sm->ToggleBreakPointAtCursor();
    EXPECT_EQ(sm->BreakPoints()->Find(unitA.get(), 2, nullptr), 1);
}

TEST_F(SourceManagerTest, ASourceRepaintsWhenABreakPointMovesIntoIt)
{
    sm->SetProject(&project);
    TDebuggerSource* b = sm->OpenSource(unitB.get());
    TBreakPoint* bp = sm->BreakPoints()->AddAt(unitA.get(), 1, true);
    const int before = Editor(b)->Repaints();
    TBreakPoint values;
    values.Assign(*bp);
    values.SetUnitHandle(unitB.get());
    // Moving the breakpoint into unit B through Modify repaints B's editor exactly once.
    sm->BreakPoints()->Modify(bp, &values);
    EXPECT_EQ(Editor(b)->Repaints(), before + 1);
}

TEST_F(SourceManagerTest, AttachedProjectGoingAwayLeavesNothingPointingAtIt)
{
    sm->SetProject(&project);
    sm->ShowUnit(unitA.get());
    sm->ExecUnit = unitA.get();
    sm->BreakPoints()->AddAt(unitA.get(), 1, true);
    project.Calls.clear();
    // Removal of the attached project detaches it, closes its sources, drops its breakpoints and
    // clears ExecUnit, all without calling the project.
    NotifyProjects(&project, pnProjectRemoved, nullptr);
    EXPECT_EQ(sm->Project(), nullptr);
    EXPECT_EQ(sm->SourceCount(), 0);
    EXPECT_EQ(sm->BreakPoints()->Count(), 0);
    EXPECT_EQ(sm->ExecUnit, nullptr);
    EXPECT_TRUE(project.Calls.isEmpty());
}

}  // namespace

namespace {

TEST_F(SourceManagerTest, WhatTheEditorReadsAtARepaint)
{
    TDebuggerSource* a = nullptr;
    sm->SetProject(&project);
    a = sm->OpenSource(unitA.get());
    TDebuggerSource* b = sm->OpenSource(unitB.get());
    TBreakPoint* bp = sm->BreakPoints()->AddAt(unitA.get(), 1, false);
    bool enabled = true;
    // Reports the disabled breakpoint through the flag; the other source has nothing at that line.
    EXPECT_EQ(a->FindBreakPoint(1, &enabled), bp);
    EXPECT_FALSE(enabled);
    EXPECT_EQ(b->FindBreakPoint(1), nullptr);
    sm->ExecUnit = unitA.get();
    sm->SetExecLine(2);
    // The exec line counts only in the source of ExecUnit.
    EXPECT_TRUE(a->IsExecLine(2));
    EXPECT_FALSE(b->IsExecLine(2));
    sm->SetActiveSource(b);
    // The frame line applies to the source made active just before.
    sm->SetFrameLine(0);
    EXPECT_TRUE(b->IsFrameLine(0));
    EXPECT_FALSE(a->IsFrameLine(0));
    // With a project attached the answer comes from it, and the recording project always allows a
    // breakpoint; with none attached it is false.
    EXPECT_TRUE(a->CanSetBreakPoint(0));
    sm->BreakPoints()->Clear();
    // After Clear the old breakpoint is no longer reported as listed.
    EXPECT_FALSE(a->IsListed(bp));
    sm->SetProject(nullptr);
    EXPECT_FALSE(a->CanSetBreakPoint(0));
}

}  // namespace
