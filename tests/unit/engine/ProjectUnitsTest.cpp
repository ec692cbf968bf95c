// Opening a project over an application's document tree, and following the tree.

#include "EngineFixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include "util/html_util.h"

using namespace enginetest;

namespace {

struct Heard {
    QStringList Calls;
    void Notify(TScriptProject*, TProjectNotification kind, TCustomUnit* unit)
    {
        Calls.append(QStringLiteral("%1:%2").arg(int(kind)).arg(unit ? unit->Name() : QStringLiteral("-")));
    }
    TProjectNotifyEvent Event() { return MakeProjectNotifyEvent<Heard, &Heard::Notify>(this); }
};

class ProjectUnits : public EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        RegisterProjectNotifier(heard.Event());
    }
    void TearDown() override
    {
        EngineFixture::TearDown();
        UnregisterProjectNotifier(heard.Event());
    }
    Heard heard;
};

}  // namespace

TEST_F(ProjectUnits, OpenRegistersThenLoadsEveryDescendant)
{
    ComPtr<FakeDocument> nested = App->AddDocument(QStringLiteral("nested block"), QString(), QStringLiteral("x = 1"),
                                                   App->NodeOf(Main.get()));
    ComPtr<FakeDocument> unnamed = App->AddDocument(QString(), QString(), QStringLiteral("y"));
    Project = new TOrvalProject(App.get(), Sink.get());
    Project->Open();

    QStringList names;
    for (TKyUnit* unit : Project->Units())
        names.append(unit->Name());
    EXPECT_EQ(names, (QStringList{"main.vbs", "nested block", "lib.js", "Unnamed script block"}));
    EXPECT_EQ(heard.Calls, (QStringList{"0:-", "4:main.vbs", "5:main.vbs", "4:nested block", "5:nested block",
                                        "4:lib.js", "5:lib.js", "4:Unnamed script block", "5:Unnamed script block"}));
    EXPECT_EQ(GetProject(ProjectCount() - 1), Project);
    EXPECT_EQ(Project->Units()[0]->FileName(), QStringLiteral("/tmp/orval-no-such/main.vbs"));
    EXPECT_EQ(Project->Units()[2]->FileName(), QStringLiteral("Unnamed script block"));
    // The root node and every unit's node send their events to the project.
    EXPECT_EQ(App->Root->NodeEvents()->SinkCount(), 1);
    EXPECT_EQ(App->NodeOf(Main.get())->NodeEvents()->SinkCount(), 1);
    EXPECT_EQ(Main->TextEvents()->SinkCount(), 1);

    QString name, description;
    Project->GetName(name);
    Project->GetDescription(description);
    EXPECT_EQ(name, QStringLiteral("cscript"));
    EXPECT_EQ(description, QStringLiteral("Root of cscript"));
}

TEST_F(ProjectUnits, OpenFailsWithoutRootOrWithANodeWithoutText)
{
    App->NoRootNode = true;
    Project = new TOrvalProject(App.get(), Sink.get());
    try {
        Project->Open();
        FAIL() << "opened without a root node";
    } catch (const EEngineError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Interface is Nil"));
    }
    delete Project;
    Project = nullptr;

    App->NoRootNode = false;
    ComPtr<FakeNode> plain(new FakeNode(Log, QStringLiteral("plain"), new FakePlainDocument));
    App->Root->AddChild(plain.get(), false);
    Project = new TOrvalProject(App.get(), Sink.get());
    EXPECT_THROW(Project->Open(), EEngineError);
}

TEST_F(ProjectUnits, MalformedAddressFailsTheUnit)
{
    App->AddDocument(QStringLiteral("bad.vbs"), QStringLiteral("file:///tmp/a%zz.vbs"), QStringLiteral("x"));
    Project = new TOrvalProject(App.get(), Sink.get());
    try {
        Project->Open();
        FAIL() << "opened with a malformed address";
    } catch (const EznValidation& e) {
        EXPECT_EQ(e.message(), QStringLiteral("znHtmlUtil.HTTPDecode: incomplete URL-encoded character: '%zz'"));
    }
}

TEST_F(ProjectUnits, NodeEventsAddAndRemoveUnits)
{
    OpenProject();
    heard.Calls.clear();
    // A new document below the root and one below a unit.
    ComPtr<FakeDocument> added = App->AddDocument(QStringLiteral("added"), QString(), QStringLiteral("a"), nullptr, true);
    ComPtr<FakeDocument> child = App->AddDocument(QStringLiteral("child"), QString(), QStringLiteral("c"),
                                                  App->NodeOf(Main.get()), true);
    ASSERT_EQ(Project->Units().size(), 4);
    EXPECT_EQ(heard.Calls, (QStringList{"4:added", "5:added", "4:child", "5:child"}));

    // The same node announced again keeps its single unit.
    App->Root->NodeEvents()->ForEach<IDebugApplicationNodeEvents>(
        [&](IDebugApplicationNodeEvents* s) { s->onAddChild(App->NodeOf(added.get())); });
    EXPECT_EQ(Project->Units().size(), 4);

    heard.Calls.clear();
    App->Root->RemoveChild(App->NodeOf(added.get()));
    EXPECT_EQ(heard.Calls, QStringList{"6:added"});
    App->NodeOf(child.get())->FireDetach();
    EXPECT_EQ(heard.Calls, (QStringList{"6:added", "6:child"}));
    EXPECT_EQ(Project->Units().size(), 2);

    // A node that is no unit changes nothing.
    ComPtr<FakeDocument> stranger(new FakeDocument(Log, QStringLiteral("stranger"), QString(), QString()));
    ComPtr<FakeNode> strangerNode(new FakeNode(Log, QStringLiteral("stranger"), stranger.get()));
    App->Root->RemoveChild(strangerNode.get(), false);
    EXPECT_EQ(Project->Units().size(), 2);
    EXPECT_EQ(heard.Calls.size(), 2);
}

TEST_F(ProjectUnits, TextIsReadEachTimeWithTabsAsSpaces)
{
    Main->Text = QStringLiteral("a\tb\r\nc");
    OpenProject();
    QString text;
    Project->GetUnitText(MainUnit, text);
    EXPECT_EQ(text, QStringLiteral("a b\r\nc"));
    EXPECT_TRUE(MainUnit->HasCRLF());
    EXPECT_TRUE(MainUnit->NeedsReparse());
    Project->GetUnitText(LibUnit, text);
    EXPECT_EQ(text, LibText);
    EXPECT_FALSE(LibUnit->HasCRLF());
    EXPECT_EQ(Log->Count(QStringLiteral("GetText(lib.js)")), 1);

    Main->FailGetText = true;
    Project->GetUnitText(MainUnit, text);
    EXPECT_TRUE(text.isEmpty());
    EXPECT_FALSE(MainUnit->HasCRLF());
    ASSERT_FALSE(Trace.isEmpty());
    EXPECT_TRUE(Trace.last().startsWith(QStringLiteral("TKyUnit.GetText ReallocMem Raised.EPlatformStatus:")));
}

TEST_F(ProjectUnits, TextEventsAnnounceAChange)
{
    OpenProject();
    heard.Calls.clear();
    Lib->SetText(QStringLiteral("var y;"));
    EXPECT_EQ(heard.Calls, QStringList{"5:lib.js"});
}

TEST_F(ProjectUnits, LineMapFollowsTheOpenSource)
{
    OpenProject(false);
    // Without an open source the map stays empty.
    EXPECT_EQ(Project->GetUnitParser(MainUnit)->LineStart(1), -1);
    Sources.OpenSource(Project, MainUnit);
    TOrvalParser* map = Project->GetUnitParser(MainUnit);
    EXPECT_EQ(map->LineBreakLength(), 2);
    EXPECT_EQ(map->LineStart(1), 7);
    EXPECT_FALSE(MainUnit->NeedsReparse());
    // A source loaded from a file, without the document's text ever fetched, still gets
    // its map (and learns the line break from the document).
    Sources.Sources.insert(LibUnit, FakeSourceManager::SplitLines(LibText));
    EXPECT_EQ(Project->GetUnitParser(LibUnit)->LineStart(1), 11);
    EXPECT_EQ(Project->GetUnitParser(nullptr), nullptr);
}

TEST_F(ProjectUnits, LoadUnitTextPrefersTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("disk.vbs"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("from\r\ndisk\r\n");
    file.close();
    ComPtr<FakeDocument> onDisk = App->AddDocument(QStringLiteral("disk.vbs"), QUrl::fromLocalFile(path).toString(),
                                                   QStringLiteral("from document"));
    Project = new TOrvalProject(App.get(), Sink.get());
    Project->Open();
    TKyUnit* diskUnit = Project->Units()[2];
    EXPECT_EQ(diskUnit->FileName(), path);
    QStringList lines;
    Project->LoadUnitText(diskUnit, lines);
    EXPECT_EQ(lines, (QStringList{"from", "disk"}));
    Project->LoadUnitText(Project->Units()[1], lines);
    EXPECT_EQ(lines, (QStringList{"var x = 1;", "x++;", "x--;"}));
}

TEST_F(ProjectUnits, CloseEndsDebuggingAndDropsUnitsSilently)
{
    OpenProject();
    heard.Calls.clear();
    Project->Close();
    EXPECT_EQ(EventKinds(), QStringList{"detach"});
    EXPECT_EQ(heard.Calls, QStringList{"2:-"});
    EXPECT_TRUE(Project->Units().isEmpty());
    EXPECT_EQ(DebuggerHub->Project(), nullptr);
    EXPECT_EQ(App->Root->NodeEvents()->SinkCount(), 0);
    EXPECT_EQ(Main->TextEvents()->SinkCount(), 0);
    EXPECT_EQ(ProjectCount(), 0);
}
