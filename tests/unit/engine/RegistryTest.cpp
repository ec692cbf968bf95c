// The project registry, its listeners and the hub, over a project that records its calls.

#include "engine/DebuggerHub.h"
#include "engine/ProjectRegistry.h"
#include "engine/ScriptProject.h"

#include <gtest/gtest.h>

namespace {

// A TScriptProject that writes "name.call" into a shared list for Attach, Detach and Resume, so
// tests can check the order of calls across several projects. Every other override does nothing
// and returns a fixed value.
class RecordingProject : public TScriptProject {
public:
    explicit RecordingProject(QStringList* calls, QString name)
        : m_calls(calls)
        , m_name(std::move(name))
    {
    }
    void Record(const QString& what) { m_calls->append(m_name + QLatin1Char('.') + what); }

    void AddBreakPoint(TCustomBreakPoint*) override { }
    HRESULT CauseBreak() override { return S_OK; }
    void Attach(TDebuggerHub*) override { Record(QStringLiteral("Attach")); }
    // Detach resumes a stopped project, so switching away from it records Detach then Resume.
    void Detach() override
    {
        Record(QStringLiteral("Detach"));
        ResumeIfStopped();
    }
    bool Evaluate(const QString&, int, ComPtr<IkyEvalResult>&, bool) override { return false; }
    bool CanSetBreakPoint(TCustomUnit*, int) override { return false; }
    ComPtr<IRemoteDebugApplication> GetApplication() override { return nullptr; }
    void GetName(QString& name) override { name = m_name; }
    void GetDescription(QString& d) override { d.clear(); }
    void GetStackFrames(const TStackFrameCallback&) override { }
    void GetUnitName(TCustomUnit*, QString& n) override { n.clear(); }
    void GetUnits(QList<TCustomUnit*>&) override { }
    void GetUnitText(TCustomUnit*, QString& t) override { t.clear(); }
    void LoadUnitText(TCustomUnit*, QStringList&) override { }
    TOrvalParser* GetUnitParser(TCustomUnit*) override { return nullptr; }
    // Records only when Stopped and then clears it, so a second call records nothing.
    void ResumeIfStopped() override
    {
        if (Stopped) {
            Stopped = false;
            Record(QStringLiteral("Resume"));
        }
    }
    void RemoveBreakPoint(TCustomBreakPoint*) override { }
    HRESULT Resume(int) override { return S_OK; }
    bool CheckBreak(TCustomUnit*, int) override { return true; }
    void RunToCursor(TCustomUnit*, int) override { }
    void BreakPointChanged(TCustomBreakPoint*, unsigned) override { }
    void GetLocals(TEvalResultList*) override { }

    bool Stopped = false;

private:
    QStringList* m_calls;
    QString m_name;
};

// Writes "listener:project:kind" into a shared list, the kind as its number.
struct Listener {
    QString Name;
    QStringList* Heard;
    void Notify(TScriptProject* project, TProjectNotification kind, TCustomUnit*)
    {
        QString projectName;
        project->GetName(projectName);
        Heard->append(QStringLiteral("%1:%2:%3").arg(Name, projectName).arg(int(kind)));
    }
    TProjectNotifyEvent Event() { return MakeProjectNotifyEvent<Listener, &Listener::Notify>(this); }
};

}  // namespace

// Freed slots stay as null and are counted until they are trailing. Here a and b fill slots 0 and
// 1; freeing a leaves slot 0 null with count 2; c takes slot 0; freeing b drops the trailing slot,
// giving count 1.
TEST(ProjectRegistry, FreedSlotIsReusedAndCounted)
{
    QStringList calls;
    RecordingProject a(&calls, QStringLiteral("a")), b(&calls, QStringLiteral("b")), c(&calls, QStringLiteral("c"));
    RegisterProject(&a);
    RegisterProject(&b);
    EXPECT_EQ(ProjectCount(), 2);
    UnregisterProject(&a);
    EXPECT_EQ(ProjectCount(), 2);  // a free slot still counts
    EXPECT_EQ(GetProject(0), nullptr);
    EXPECT_EQ(GetProject(1), &b);
    RegisterProject(&c);
    EXPECT_EQ(GetProject(0), &c);
    UnregisterProject(&b);
    EXPECT_EQ(ProjectCount(), 1);  // trailing free slots are dropped
    UnregisterProject(&c);
    EXPECT_EQ(ProjectCount(), 0);
    EXPECT_EQ(GetProject(5), nullptr);
    EXPECT_EQ(GetProject(-1), nullptr);
}

TEST(ProjectRegistry, ListenersInRegistrationOrderAndTwiceWhenAddedTwice)
{
    QStringList calls, heard;
    RecordingProject p(&calls, QStringLiteral("p"));
    Listener first{QStringLiteral("first"), &heard}, second{QStringLiteral("second"), &heard};

    // With no listeners registered, a notification reaches no one.
    NotifyProjects(&p, pnUnitChanged, nullptr);  // nobody listens: nothing happens
    RegisterProjectNotifier(first.Event());
    RegisterProjectNotifier(second.Event());
    // The same listener added twice is called twice for one notification.
    RegisterProjectNotifier(first.Event());
    // Registering a project notifies with kind 0 in registration order of the listeners.
    RegisterProject(&p);
    EXPECT_EQ(heard, (QStringList{"first:p:0", "second:p:0", "first:p:0"}));

    heard.clear();
    // Removes only one of first's two entries; the earlier one goes, since second is now heard
    // before the remaining first.
    UnregisterProjectNotifier(first.Event());
    UnregisterProject(&p);
    EXPECT_EQ(heard, (QStringList{"second:p:2", "first:p:2"}));

    heard.clear();
    // A project not in the registry sends no removal notice a second time.
    UnregisterProject(&p);  // not registered any more: no second removal
    EXPECT_TRUE(heard.isEmpty());

    UnregisterProjectNotifier(second.Event());
    UnregisterProjectNotifier(first.Event());
    NotifyProjects(&p, pnUnitAdded, nullptr);
    EXPECT_TRUE(heard.isEmpty());
}

TEST(ProjectRegistry, ListenerRemovedDuringANotificationIsNotCalled)
{
    QStringList calls, heard;
    RecordingProject p(&calls, QStringLiteral("p"));
    Listener second{QStringLiteral("second"), &heard};
    // Removes another listener from inside its own notification.
    struct Remover {
        Listener* Other;
        QStringList* Heard;
        void Notify(TScriptProject*, TProjectNotification, TCustomUnit*)
        {
            Heard->append(QStringLiteral("remover"));
            UnregisterProjectNotifier(Other->Event());
        }
    } remover{&second, &heard};
    const TProjectNotifyEvent removerEvent = MakeProjectNotifyEvent<Remover, &Remover::Notify>(&remover);
    RegisterProjectNotifier(removerEvent);
    RegisterProjectNotifier(second.Event());
    NotifyProjects(&p, pnEvaluating, nullptr);
    // The listener removed while the notification ran is not called by that same notification.
    EXPECT_EQ(heard, QStringList{"remover"});
    // The registry is shared by every test, so each test removes what it added.
    UnregisterProjectNotifier(removerEvent);
}

TEST(ProjectRegistry, ResumeAllProjectsFromTheLastSlot)
{
    QStringList calls;
    RecordingProject a(&calls, QStringLiteral("a")), b(&calls, QStringLiteral("b")), c(&calls, QStringLiteral("c"));
    RegisterProject(&a);
    RegisterProject(&b);
    RegisterProject(&c);
    a.Stopped = true;
    c.Stopped = true;
    // Goes from the last slot down; b is not stopped and records nothing.
    ResumeAllProjects();
    EXPECT_EQ(calls, (QStringList{"c.Resume", "a.Resume"}));
    // Leaves the shared registry empty for later tests.
    UnregisterProject(&a);
    UnregisterProject(&b);
    UnregisterProject(&c);
}

TEST(DebuggerHubTest, SetProjectDetachesTheOldOneFirst)
{
    QStringList calls;
    RecordingProject a(&calls, QStringLiteral("a")), b(&calls, QStringLiteral("b"));
    TDebuggerHub hub;
    hub.SetProject(&a);
    // Setting the current project again does not attach it a second time.
    hub.SetProject(&a);  // the current one: nothing
    EXPECT_EQ(calls, QStringList{"a.Attach"});
    a.Stopped = true;
    // The old project is detached, and so resumed, before the new one is attached.
    hub.SetProject(&b);
    EXPECT_EQ(calls, (QStringList{"a.Attach", "a.Detach", "a.Resume", "b.Attach"}));
    EXPECT_EQ(hub.Project(), &b);
    // Null only detaches the current project; nothing is attached.
    hub.SetProject(nullptr);
    EXPECT_EQ(calls.last(), QStringLiteral("b.Detach"));
    EXPECT_EQ(hub.Project(), nullptr);
}

TEST(DebuggerHubTest, EmptyEventsDoNothing)
{
    // A hub whose callbacks were never assigned must take every event without calling anything.
    TDebuggerHub hub;
    hub.DoBreak(nullptr, nullptr, 1);
    hub.DoError(nullptr, QStringLiteral("x"), 1, nullptr);
    hub.DoDetach();
    SUCCEED();
}
