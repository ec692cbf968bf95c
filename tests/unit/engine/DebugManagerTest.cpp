// The debug manager over a fake machine debug manager, and the hosts' JIT setting.

#include "EngineFixture.h"
#include "engine/DebugManager.h"
#include "util/registry.h"

#include <QTemporaryDir>

using namespace enginetest;

namespace {

// Tests the debug manager over a fake machine debug manager that the fixture installs in place of
// the platform one, seeded with two applications, along with the JIT setting written for script
// hosts. The manager makes one project per application and listens through one event sink for
// applications added and removed; releasing it frees the projects and the sink. Failures while
// creating it leave no manager, and only a missing machine debug manager shows the error dialog,
// counted through a hook. The JIT test points the registry layer at a temporary JSON file through
// an environment variable, and the last test checks the debugger sink's interfaces and reference
// count.
const QString SettingsKey = QStringLiteral("\\Software\\Microsoft\\Windows Script\\Settings");

class Manager : public EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        Mdm = ComPtr<FakeMachineDebugManager>(new FakeMachineDebugManager(Log));
        Mdm->AddApplication(App.get(), false);
        Second = ComPtr<FakeApplication>(new FakeApplication(Log, QStringLiteral("second")));
        Second->AddDocument(QStringLiteral("s.js"), QString(), QStringLiteral("1;"));
        Mdm->AddApplication(Second.get(), false);
        InstallFakeMachineDebugManager(Mdm.get());
        // Dialogs are counted instead of shown.
        ShowCreateMDMErrorHook = [this] { ++ErrorDialogs; };
    }
    void TearDown() override
    {
        // The manager is freed while the fake machine debug manager is still installed.
        FreeDebugManager();
        ShowCreateMDMErrorHook = nullptr;
        UninstallFakeMachineDebugManager();
        EngineFixture::TearDown();
    }

    ComPtr<FakeMachineDebugManager> Mdm;
    ComPtr<FakeApplication> Second;
    int ErrorDialogs = 0;
};

}  // namespace

TEST_F(Manager, OneProjectPerApplication)
{
    CreateDebugManager();
    ASSERT_NE(DebugManager, nullptr);
    EXPECT_EQ(DebugManager->Projects().size(), 2);
    EXPECT_EQ(ProjectCount(), 2);
    // The manager advises exactly one sink on the manager events.
    EXPECT_EQ(Mdm->ManagerEvents()->SinkCount(), 1);

    // Enumerating again, or an add notification for an application that already has a project,
    // makes no second project.
    RefreshApplications();  // enumerated again: no second project
    EXPECT_EQ(DebugManager->Projects().size(), 2);
    Mdm->ManagerEvents()->ForEach<IMachineDebugManagerEvents>(
        [&](IMachineDebugManagerEvents* sink) { sink->onAddApplication(App.get(), 7); });
    EXPECT_EQ(DebugManager->Projects().size(), 2);

    ComPtr<FakeApplication> third(new FakeApplication(Log, QStringLiteral("third")));
    third->AddDocument(QStringLiteral("t.vbs"), QString(), QStringLiteral("x"));
    // This add goes through the event sink and gives the third application index 2.
    Mdm->AddApplication(third.get());
    ASSERT_EQ(DebugManager->Projects().size(), 3);
    EXPECT_EQ(DebugManager->IndexOfProject(third.get()), 2);
    EXPECT_EQ(DebugManager->IndexOfProject(nullptr), -1);

    // An application without a project changes nothing when it goes.
    ComPtr<FakeApplication> stranger(new FakeApplication(Log, QStringLiteral("stranger")));
    // A remove notification for an application without a project leaves the list alone.
    Mdm->ManagerEvents()->ForEach<IMachineDebugManagerEvents>(
        [&](IMachineDebugManagerEvents* sink) { sink->onRemoveApplication(stranger.get(), 0); });
    EXPECT_EQ(DebugManager->Projects().size(), 3);

    // Removing the second application drops its project and frees its slot.
    Mdm->RemoveApplication(Second.get());
    EXPECT_EQ(DebugManager->Projects().size(), 2);
    EXPECT_EQ(GetProject(1), nullptr);  // its slot is free now

    // Freeing ends every project, unadvises the sink and sets DebugManager back to null.
    FreeDebugManager();
    EXPECT_EQ(DebugManager, nullptr);
    EXPECT_EQ(ProjectCount(), 0);
    EXPECT_EQ(Mdm->ManagerEvents()->SinkCount(), 0);
    EXPECT_EQ(ErrorDialogs, 0);
}

TEST_F(Manager, ApplicationThatCannotBeOpenedIsNotListed)
{
    // An application with no root node is skipped, without a dialog.
    Second->NoRootNode = true;
    CreateDebugManager();
    ASSERT_NE(DebugManager, nullptr);
    ASSERT_EQ(DebugManager->Projects().size(), 1);
    EXPECT_EQ(DebugManager->IndexOfProject(Second.get()), -1);
    EXPECT_EQ(ErrorDialogs, 0);
    EXPECT_EQ(ProjectCount(), 1);
    // A failure after registering (a node without a text document) unregisters again.
    ComPtr<FakeApplication> broken(new FakeApplication(Log, QStringLiteral("broken")));
    // A node whose document is not a text document fails after the project registered. The project
    // is unregistered again and the root's node sink is removed.
    ComPtr<FakeNode> plain(new FakeNode(Log, QStringLiteral("plain"), new FakePlainDocument));
    broken->Root->AddChild(plain.get(), false);
    Mdm->AddApplication(broken.get());
    EXPECT_EQ(DebugManager->Projects().size(), 1);
    EXPECT_EQ(ProjectCount(), 1);
    EXPECT_EQ(broken->Root->NodeEvents()->SinkCount(), 0);
}

TEST_F(Manager, ApplicationThatExitsWhileAttachedEndsDebugging)
{
    CreateDebugManager();
    ASSERT_NE(DebugManager, nullptr);
    TOrvalProject* project = DebugManager->Projects()[0];
    // When the attached project's application exits, a detach event is raised and the hub is
    // cleared.
    DebuggerHub->SetProject(project);
    Events.clear();
    Mdm->RemoveApplication(App.get());
    EXPECT_EQ(EventKinds(), QStringList{"detach"});
    EXPECT_EQ(DebuggerHub->Project(), nullptr);
}

TEST_F(Manager, MissingMachineDebugManager)
{
    // With no machine debug manager, creation yields no manager and shows the dialog once;
    // RefreshApplications then has nothing to work on.
    InstallFakeMachineDebugManager(nullptr);
    CreateDebugManager();
    EXPECT_EQ(DebugManager, nullptr);
    EXPECT_EQ(ErrorDialogs, 1);
    RefreshApplications();  // does nothing
    EXPECT_EQ(ProjectCount(), 0);
}

TEST_F(Manager, FailingEnumerationLeavesNoManager)
{
    // Failing enumeration leaves no manager, no advised sink and no dialog.
    Mdm->FailEnumApplications = true;
    CreateDebugManager();
    EXPECT_EQ(DebugManager, nullptr);
    EXPECT_EQ(Mdm->ManagerEvents()->SinkCount(), 0);
    EXPECT_EQ(ErrorDialogs, 0);
}

TEST_F(Manager, WithoutEventsTheManagerStillWorks)
{
    // Without an event source the manager still enumerates both applications, and only
    // EventsConnected is false.
    Mdm->EventSource().EventsAvailable = false;
    CreateDebugManager();
    ASSERT_NE(DebugManager, nullptr);
    EXPECT_FALSE(DebugManager->EventsConnected());
    EXPECT_EQ(DebugManager->Projects().size(), 2);
}

TEST_F(Manager, FailingAdviseIsAnError)
{
    // A failing advise, unlike missing events, means no manager at all.
    Mdm->ManagerEvents()->FailAdvise = true;
    CreateDebugManager();
    EXPECT_EQ(DebugManager, nullptr);
}

TEST(JITDebug, SwitchedOnOnlyWhereTheKeyExists)
{
    QTemporaryDir dir;
    // The previous value is put back at the end, so later tests see the real setting.
    const QByteArray previous = qgetenv("ORVAL_REGISTRY_FILE");
    qputenv("ORVAL_REGISTRY_FILE", dir.filePath(QStringLiteral("r.json")).toLocal8Bit());

    // JITDebug is written only when the settings key already exists. It ends as integer 1 whether
    // it was absent, 0, or the string "0"; the -1 default on reading tells a missing value apart.
    EnableJITDebug();  // no key: nothing is created
    EXPECT_FALSE(TRegistry::keyExists(RegHive::CurrentUser, SettingsKey));

    TRegistryKey::openWrite(RegHive::CurrentUser, SettingsKey);  // the key, without the value
    EnableJITDebug();
    EXPECT_EQ(TRegistry::readInteger(RegHive::CurrentUser, SettingsKey, QStringLiteral("JITDebug"), -1), 1);

    TRegistry::writeInteger(RegHive::CurrentUser, SettingsKey, QStringLiteral("JITDebug"), 0);
    EnableJITDebug();
    EXPECT_EQ(TRegistry::readInteger(RegHive::CurrentUser, SettingsKey, QStringLiteral("JITDebug"), -1), 1);

    TRegistry::writeString(RegHive::CurrentUser, SettingsKey, QStringLiteral("JITDebug"), QStringLiteral("0"));
    EnableJITDebug();
    EXPECT_EQ(TRegistry::readInteger(RegHive::CurrentUser, SettingsKey, QStringLiteral("JITDebug"), -1), 1);

    qputenv("ORVAL_REGISTRY_FILE", previous);
}

TEST(UnknownObject, DestroyingWithReferencesFails)
{
    ComPtr<TApplicationDebugger> sink(new TApplicationDebugger);
    try {
        // BeforeDestruction refuses while the test's reference is still held.
        sink->BeforeDestruction();
        FAIL();
    } catch (const EEngineError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Object have reference"));
    }
    ComPtr<IUnknown> unknown;
    // The sink answers for the debugger and debugger UI interfaces, but not for the manager
    // events.
    EXPECT_EQ(sink->QueryInterface(IID_IApplicationDebugger, unknown.putVoid()), S_OK);
    EXPECT_EQ(sink->QueryInterface(IID_IApplicationDebuggerUI, unknown.putVoid()), S_OK);
    EXPECT_EQ(sink->QueryInterface(IID_IMachineDebugManagerEvents, unknown.putVoid()), E_NOINTERFACE);
    // The failed query left `unknown` empty: the test's own reference is the only one.
    EXPECT_EQ(sink->AddRef(), 2u);
    EXPECT_EQ(sink->Release(), 1u);
}
