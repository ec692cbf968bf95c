// Opening a project over an application's document tree, and following the tree.

#include "EngineFixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <sys/stat.h>

#include "FakeEnumerators.h"
#include "platform/platform.h"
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

TEST_F(ProjectUnits, LoadUnitTextShowsWhatTheHostSentAndTheFileOnlyWhenItHoldsThatText)
{
    QTemporaryDir dir;
    auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    // The file holds the document's text: shown as the file has it, tabs included.
    const QString same = write(QStringLiteral("same.vbs"), "a\tb\r\ndisk\r\n");
    // A file the document names but whose text is another (what a host could use to make
    // the debugger show any file the user can read).
    const QString other = write(QStringLiteral("other.vbs"), "secret\n");
    // A FIFO: opening it to read would wait for a writer.
    const QString fifo = dir.filePath(QStringLiteral("fifo.vbs"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    App->AddDocument(QStringLiteral("same.vbs"), QUrl::fromLocalFile(same).toString(), QStringLiteral("a\tb\r\ndisk\r\n"));
    App->AddDocument(QStringLiteral("other.vbs"), QUrl::fromLocalFile(other).toString(), QStringLiteral("from document"));
    App->AddDocument(QStringLiteral("fifo.vbs"), QUrl::fromLocalFile(fifo).toString(), QStringLiteral("from pipe doc"));
    Project = new TOrvalProject(App.get(), Sink.get());
    Project->Open();
    ASSERT_EQ(Project->Units().size(), 5);
    EXPECT_EQ(Project->Units()[2]->FileName(), same);
    QStringList lines;
    Project->LoadUnitText(Project->Units()[2], lines);
    EXPECT_EQ(lines, (QStringList{"a\tb", "disk"}));
    Project->LoadUnitText(Project->Units()[3], lines);
    EXPECT_EQ(lines, QStringList{"from document"});
    Project->LoadUnitText(Project->Units()[4], lines);
    EXPECT_EQ(lines, QStringList{"from pipe doc"});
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

namespace {

// A node of a tree that never ends: every node, when asked, has two new children, each
// with a document of its own. Counts how often nodes were asked for their children.
class EndlessNode : public FakeNode {
public:
    EndlessNode(FakeLogPtr log, std::shared_ptr<int> asked)
        : FakeNode(log, QStringLiteral("endless"), new FakeDocument(log, QStringLiteral("endless"), QString(), QStringLiteral("x")))
        , m_asked(std::move(asked))
        , m_log(std::move(log))
    {
    }
    HRESULT EnumChildren(ComPtr<IEnumDebugApplicationNodes>* out) override
    {
        ++*m_asked;
        if (Children.isEmpty()) {
            AddChild(new EndlessNode(m_log, m_asked), false);
            AddChild(new EndlessNode(m_log, m_asked), false);
        }
        return FakeNode::EnumChildren(out);
    }

private:
    std::shared_ptr<int> m_asked;
    FakeLogPtr m_log;
};

// A node that lists itself among its children, once per question.
class SelfListingNode : public FakeNode {
public:
    using FakeNode::FakeNode;
    int Asked = 0;
    HRESULT EnumChildren(ComPtr<IEnumDebugApplicationNodes>* out) override
    {
        ++Asked;
        QList<ComPtr<IDebugApplicationNode>> children{ComPtr<IDebugApplicationNode>(this)};
        *out = new FakeEnum<IEnumDebugApplicationNodes, ComPtr<IDebugApplicationNode>>(children);
        return S_OK;
    }
};

}  // namespace

TEST_F(ProjectUnits, ATreeThatNeverEndsIsWalkedOnlyUpToTheUnitLimit)
{
    QStringList messages;
    const PlatformMessageHandler previous = SetPlatformMessageHandler([&](const QString& m) { messages << m; });
    auto asked = std::make_shared<int>(0);
    ComPtr<EndlessNode> endless(new EndlessNode(Log, asked));
    App->Root->AddChild(endless.get(), false);
    Project = new TOrvalProject(App.get(), Sink.get());
    Project->Open();
    SetPlatformMessageHandler(previous);
    // Main, lib and the endless part, cut at one application's limit of units, or at the
    // limit of time for listing them on a slow machine; either way it ends, and says so.
    const qsizetype units = Project->Units().size();
    EXPECT_LE(units, 10000);
    EXPECT_GT(units, 100);
    EXPECT_LE(*asked, 10000);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("cscript has more than 10000 scripts"))
                || messages[0].startsWith(QStringLiteral("cscript takes too long to list its scripts")))
        << messages[0].toStdString();
    // Later announcements past the limit make no unit either, and say nothing again.
    if (units == 10000) {
        App->AddDocument(QStringLiteral("late"), QString(), QStringLiteral("l"), nullptr, true);
        EXPECT_EQ(Project->Units().size(), 10000);
        EXPECT_EQ(messages.size(), 1);
    }
}

TEST_F(ProjectUnits, ANodeWhoseUnitExistsIsNotWalkedAgain)
{
    ComPtr<SelfListingNode> loop(new SelfListingNode(
        Log, QStringLiteral("loop"), new FakeDocument(Log, QStringLiteral("loop"), QString(), QStringLiteral("x"))));
    App->Root->AddChild(loop.get(), false);
    Project = new TOrvalProject(App.get(), Sink.get());
    Project->Open();
    EXPECT_EQ(Project->Units().size(), 3);
    EXPECT_EQ(loop->Asked, 1);
}
