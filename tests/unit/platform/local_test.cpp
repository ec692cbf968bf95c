/*
 * Runs the local debugging platform against fake script hosts that speak the debug protocol over
 * sockets in a private temporary directory. Each test creates a machine debug manager through
 * CoCreateInstance, starts one or more FakeHost objects in that directory, and reaches them
 * through the manager's COM-style interfaces. It covers the directory rules, enumeration,
 * announcements, documents, stops, evaluation and events. It also covers hosts that misbehave:
 * silent, dying, frozen, lying, flooding or slow. Request timeouts and Session limits are
 * process-wide settings, so the fixture resets them after every test.
 */
#include "fakehost.h"
#include "frozenpeer.h"
#include "testsinks.h"

#include "platform/local/session.h"
#include "platform/platform.h"
#include "platform/protocol/handshake.h"
#include "platform/protocol/mdmdirectory.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include <atomic>
#include <thread>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Four lines, the third empty. "x = 1\n" takes offsets 0 to 5, so "Set" starts at 6. "Set obj =
// New Thing" is 19 characters plus its newline, and the whole text is 6 + 20 + 1 + 9 = 36
// characters.
const QString kScript = QStringLiteral("x = 1\nSet obj = New Thing\n\nMsgBox x\n");

// Each test gets a fresh directory, manager and message capture, so no socket, debugger entry or
// setting leaks from one test into the next.
class LocalPlatform : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp_.isValid());
        // The "mdm" subdirectory does not exist yet. Creating the manager must make it, which the
        // mode checks below rely on.
        dir_ = tmp_.filePath("mdm");
        // Must be set before CoCreateInstance, because the manager takes its directory from this
        // variable when it is created.
        qputenv("ORVAL_MDM_DIR", QFile::encodeName(dir_));
        // Two seconds is enough for the fake host to answer, and short enough that a hang fails
        // the test instead of stalling it.
        orval::platform::Session::setRequestTimeout(2000);
        // Platform messages go to messages_ so that messagesWith can count warnings. The previous
        // handler is restored in TearDown.
        previousHandler_ = SetPlatformMessageHandler([this](const QString& m) { messages_ << m; });
        // Creating the manager publishes its debugger entry in the directory, which hosts then
        // find and announce to.
        ASSERT_EQ(CoCreateInstance(CLSID_MachineDebugManager, nullptr, CLSCTX_ALL, &mdm_), S_OK);
    }
    void TearDown() override
    {
        // Hosts go first, while the manager still exists. Their connections close before the
        // manager and its sessions are released.
        hosts_.clear();
        mdm_ = nullptr;
        SetPlatformMessageHandler(previousHandler_);
        // Limits and the request timeout are set through static Session calls. Without these
        // resets, a test that tightens them would affect every later test.
        orval::platform::Session::setLimits({});
        orval::platform::Session::setRequestTimeout(orval::protocol::kDefaultRequestTimeoutMs);
        qunsetenv("ORVAL_MDM_DIR");
    }

    // hosts_ holds unique_ptrs, so each host keeps its address as the vector grows and the
    // returned reference stays valid. EXPECT is used instead of ASSERT because gtest's ASSERT
    // macros only work in functions that return void.
    FakeHost& startHost()
    {
        hosts_.push_back(std::make_unique<FakeHost>(dir_, kScript));
        EXPECT_TRUE(hosts_.back()->start());
        return *hosts_.back();
    }

    // Walks the enumerator one application at a time from a reset position. The loop stops on the
    // first call that returns anything other than S_OK or fetches nothing, so an empty listing
    // gives an empty list.
    QList<ComPtr<IRemoteDebugApplication>> enumerate()
    {
        QList<ComPtr<IRemoteDebugApplication>> apps;
        ComPtr<IEnumRemoteDebugApplications> e;
        EXPECT_EQ(mdm_->EnumApplications(&e), S_OK);
        if (!e)
            return apps;
        e->Reset();
        ComPtr<IRemoteDebugApplication> app;
        ULONG fetched = 0;
        while (e->Next(1, &app, &fetched) == S_OK && fetched == 1)
            apps.append(app);
        return apps;
    }

    // Returns null when the listing is empty, so callers check with ASSERT_TRUE before use. A
    // count other than one is already reported by the EXPECT.
    ComPtr<IRemoteDebugApplication> onlyApplication()
    {
        const auto apps = enumerate();
        EXPECT_EQ(apps.size(), 1);
        return apps.isEmpty() ? nullptr : apps.first();
    }

    // Connects a recording debugger and stops the fake script.
    ComPtr<IRemoteDebugApplicationThread> stopped(IRemoteDebugApplication* app, RecordingDebugger* dbg)
    {
        EXPECT_EQ(app->ConnectDebugger(dbg), S_OK);
        EXPECT_EQ(app->CauseBreak(), S_OK);
        // CauseBreak returns before the break arrives, so the helper waits for the recording
        // debugger to see it. The thread comes from the latest break.
        EXPECT_TRUE(WaitUntil([&] { return !dbg->breaks.isEmpty(); }));
        return dbg->breaks.isEmpty() ? nullptr : dbg->breaks.last().thread;
    }

    // Only the first descriptor is fetched: the fake host has one frame while stopped.
    ComPtr<IDebugStackFrame> topFrame(IRemoteDebugApplicationThread* thread)
    {
        ComPtr<IEnumDebugStackFrames> frames;
        EXPECT_EQ(thread->EnumStackFrames(&frames), S_OK);
        if (!frames)
            return nullptr;
        DebugStackFrameDescriptor d;
        ULONG fetched = 0;
        EXPECT_EQ(frames->Next(1, &d, &fetched), S_OK);
        return d.pdsf;
    }

    // Counts the messages that contain part, not the occurrences. m.contains gives 0 or 1, so a
    // message naming part twice still adds one.
    int messagesWith(const QString& part) const
    {
        int n = 0;
        for (const QString& m : messages_)
            n += m.contains(part);
        return n;
    }

    // Declared first, so it is destroyed last and the directory with its sockets outlives
    // everything that uses it.
    QTemporaryDir tmp_;
    QString dir_;
    QStringList messages_;
    PlatformMessageHandler previousHandler_;
    ComPtr<IMachineDebugManager> mdm_;
    std::vector<std::unique_ptr<FakeHost>> hosts_;
};

TEST_F(LocalPlatform, DirectoryIsPrivateAndTheDebuggerPublishesItself)
{
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(dir_).constData(), &st), 0);
    // Only the permission bits are compared. 0700 means no other user can reach the sockets
    // inside.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // Exactly one debugger entry exists: the one published by the manager created in SetUp.
    EXPECT_EQ(orval::protocol::mdm::listEntries(dir_, orval::protocol::mdm::EntryKind::Debugger).size(), 1);
    {
        ComPtr<IConnectionPointContainer> cpc = mdm_.query<IConnectionPointContainer>();
        ASSERT_TRUE(cpc);
        ComPtr<IConnectionPoint> cp;
        EXPECT_EQ(cpc->FindConnectionPoint(IID_IMachineDebugManagerEvents, &cp), S_OK);
        // The manager offers its own event interface, but not one that belongs to documents.
        EXPECT_EQ(cpc->FindConnectionPoint(IID_IDebugDocumentTextEvents, &cp), CONNECT_E_NOCONNECTION);
    }
    // Releasing the last reference to the manager withdraws its debugger entry.
    mdm_ = nullptr;
    EXPECT_TRUE(orval::protocol::mdm::listEntries(dir_, orval::protocol::mdm::EntryKind::Debugger).isEmpty());
}

TEST_F(LocalPlatform, DirectoryFixesAWideModeAndFailsOnlyWhenUnusable)
{
    // The manager is released first, so that the next creation finds an existing directory with a
    // wide mode.
    mdm_ = nullptr;
    ::chmod(QFile::encodeName(dir_).constData(), 0755);
    // Creating the manager again narrows the mode back to 0700 instead of refusing the directory.
    ASSERT_EQ(CoCreateInstance(CLSID_MachineDebugManager, nullptr, CLSCTX_ALL, &mdm_), S_OK);
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(dir_).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    const QString file = tmp_.filePath("plainfile");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // A path that names a plain file cannot be used, so creation fails and leaves the output
    // pointer null.
    qputenv("ORVAL_MDM_DIR", QFile::encodeName(file));
    ComPtr<IMachineDebugManager> broken;
    EXPECT_TRUE(FAILED(CoCreateInstance(CLSID_MachineDebugManager, nullptr, CLSCTX_ALL, &broken)));
    EXPECT_FALSE(broken);
    if (::geteuid() == 0) {
        // Only root can hand a directory to someone else; one that is not ours is never used.
        const QString foreign = tmp_.filePath("foreign");
        ASSERT_TRUE(QDir().mkpath(foreign));
        // Gives the directory to a different user and group, which needs root. Creation must then
        // refuse it even though it exists.
        ASSERT_EQ(::chown(QFile::encodeName(foreign).constData(), 65534, 65534), 0);
        qputenv("ORVAL_MDM_DIR", QFile::encodeName(foreign));
        EXPECT_TRUE(FAILED(CoCreateInstance(CLSID_MachineDebugManager, nullptr, CLSCTX_ALL, &broken)));
    }
    const QString link = tmp_.filePath("link");
    // The link points at the valid directory, but creation through a link must still fail.
    ASSERT_TRUE(QFile::link(dir_, link));
    qputenv("ORVAL_MDM_DIR", QFile::encodeName(link));
    EXPECT_TRUE(FAILED(CoCreateInstance(CLSID_MachineDebugManager, nullptr, CLSCTX_ALL, &broken)));
}

TEST_F(LocalPlatform, EnumeratesLiveApplicationsAndCleansDeadSockets)
{
    FakeHost& a = startHost();
    startHost();
    // A socket left behind by a process that is gone, and one nobody listens on.
    const QString dead = dir_ + "/app-999999999-1.sock";
    // This process is alive, but nothing listens on this name, so the socket counts as orphaned.
    const QString orphan = QStringLiteral("%1/app-%2-77.sock").arg(dir_).arg(::getpid());
    for (const QString& path : { dead, orphan }) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr {};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, QFile::encodeName(path).constData(), sizeof(addr.sun_path) - 1);
        // bind without listen leaves a socket file that no one accepts on. Closing the descriptor
        // does not remove the file.
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
        ::close(fd);
    }
    // Listing must skip both stale sockets and delete their files, while the two live hosts
    // remain.
    const auto apps = enumerate();
    ASSERT_EQ(apps.size(), 2);
    EXPECT_FALSE(QFile::exists(dead));
    EXPECT_FALSE(QFile::exists(orphan));
    QString name;
    EXPECT_EQ(apps[0]->GetName(&name), S_OK);
    EXPECT_EQ(name, "Fake Host");
    // The same application is the same object on every enumeration.
    const auto again = enumerate();
    ASSERT_EQ(again.size(), 2);
    // The test does not assume enumeration order, so either entry may be the same object as
    // apps[0].
    EXPECT_TRUE(SameComObject(apps[0].get(), again[0].get()) || SameComObject(apps[0].get(), again[1].get()));
    (void)a;
}

// The host announces itself and waits for acknowledgements. The test checks that the
// acknowledgement is sent only after the sink's handler has finished its calls to the host.
TEST_F(LocalPlatform, AnnouncementIsAcknowledgedOnlyAfterTheHandlersReturned)
{
    auto sink = MakeCom<RecordingMdmSink>();
    auto dbg = MakeCom<RecordingDebugger>();
    ComPtr<IConnectionPoint> cp;
    const DWORD cookie = AdviseOn<IMachineDebugManagerEvents>(mdm_.get(), sink->identity(), &cp);
    ASSERT_NE(cookie, 0u);
    sink->onAdd = [&](IRemoteDebugApplication* app) {
        // The added event is delivered on the main thread, even though the announcement arrives
        // from a host thread.
        EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
        EXPECT_EQ(app->ConnectDebugger(dbg.get()), S_OK);
        EXPECT_EQ(app->CauseBreak(), S_OK);
    };
    FakeHost& host = startHost();
    int acks = -1;
    // announce blocks until the acknowledgements arrive, and the handler that leads to them runs
    // on the main thread. So the announcement must come from another thread while the main thread
    // waits.
    std::thread announcer([&] { acks = host.announce(); });
    EXPECT_TRUE(WaitUntil([&] { return acks >= 0; }));
    announcer.join();
    // One debugger socket exists, so one acknowledgement is expected.
    EXPECT_EQ(acks, 1);
    const QStringList log = host.log();
    // The host logs in arrival order. "ack 0" coming after both calls shows that the reply waited
    // for the handler to return.
    const int connect = log.indexOf("app.connectDebugger"), brk = log.indexOf("app.causeBreak"), ack = log.indexOf("ack 0");
    EXPECT_GE(connect, 0);
    EXPECT_GT(brk, connect);
    EXPECT_GT(ack, brk) << qPrintable(log.join(", "));
    ASSERT_EQ(sink->added.size(), 1);
    ASSERT_TRUE(WaitUntil([&] { return dbg->breaks.size() == 1; })) << qPrintable(host.log().join(", "));
    EXPECT_EQ(dbg->breaks[0].reason, BREAKREASON_DEBUGGER_HALT);
    EXPECT_TRUE(dbg->breaks[0].onMainThread);

    // The application ends: removal with the same object, once.
    std::atomic<bool> told { false };
    std::thread teller([&] {
        host.announceRemoved();
        told = true;
    });
    EXPECT_TRUE(WaitUntil([&] { return told.load(); }));
    teller.join();
    // Removal is reported by the time announceRemoved returns.
    EXPECT_EQ(sink->removed.size(), 1);
    // Killing the host after the removal announcement must not report the same application a
    // second time.
    host.kill();
    EXPECT_TRUE(WaitUntil([&] { return sink->removed.size() == 1; }));
    EXPECT_TRUE(SameComObject(sink->added[0].get(), sink->removed[0].get()));
    // Flushes any queued removal, so a second one would show up before the count is checked again.
    QCoreApplication::processEvents();
    EXPECT_EQ(sink->removed.size(), 1);
    EXPECT_EQ(cp->Unadvise(cookie), S_OK);
    // A cookie that is already unadvised is rejected, not ignored.
    EXPECT_EQ(cp->Unadvise(cookie), CONNECT_E_NOCONNECTION);
}

TEST_F(LocalPlatform, AnnouncementOfASocketOutsideTheDirectoryIsRefused)
{
    auto sink = MakeCom<RecordingMdmSink>();
    ASSERT_NE(AdviseOn<IMachineDebugManagerEvents>(mdm_.get(), sink->identity()), 0u);
    // 1 acts as a marker that no reply has arrived yet. If the connection or handshake fails, the
    // thread returns without a reply, the marker stays in place, and the wait below fails.
    std::atomic<int> status { 1 };
    std::thread t([&] {
        using namespace orval::protocol;
        const auto entries = mdm::listEntries(dir_, mdm::EntryKind::Debugger);
        QString why;
        // value(0) gives an empty entry when none is listed, and the connection then fails.
        auto c = FramedConnection::connectTo(entries.value(0).path, &why);
        // The thread acts as an application: it connects to the debugger's socket with that role
        // before announcing.
        if (!c || !clientHandshake(*c, kRoleApplication, {}, kRoleDebugger, nullptr, &why))
            return;
        // A socket path outside the manager's directory must be rejected with E_INVALIDARG, and no
        // application may be added.
        c->send(Message::request(1, "mdm.applicationAdded", { { "socket", "/etc/passwd" } }));
        Message m;
        if (c->waitMessage(&m, 3000) == FramedConnection::WaitResult::Message)
            status = m.status;
    });
    EXPECT_TRUE(WaitUntil([&] { return status != 1; }));
    t.join();
    EXPECT_EQ(status, E_INVALIDARG);
    EXPECT_TRUE(sink->added.isEmpty());

    // A name of the directory that is a symbolic link to a live host's socket elsewhere:
    // neither listed nor taken from an announcement.
    QDir().mkpath(tmp_.filePath("elsewhere"));
    // A real host listening in a sibling directory, outside the one the manager watches.
    FakeHost outside(tmp_.filePath("elsewhere"), kScript);
    ASSERT_TRUE(outside.start());
    // The name matches an application socket of this live process, but it is a link to the outside
    // host's socket.
    const QString link = QStringLiteral("%1/app-%2-4242.sock").arg(dir_).arg(::getpid());
    ASSERT_TRUE(QFile::link(outside.socketPath(), link));
    // Listing must not follow the link.
    EXPECT_TRUE(enumerate().isEmpty());
    status = 1;
    std::thread t2([&] {
        using namespace orval::protocol;
        const auto entries = mdm::listEntries(dir_, mdm::EntryKind::Debugger);
        QString why;
        auto c = FramedConnection::connectTo(entries.value(0).path, &why);
        if (!c || !clientHandshake(*c, kRoleApplication, {}, kRoleDebugger, nullptr, &why))
            return;
        // Announcing the link's path must fail as well.
        c->send(Message::request(1, "mdm.applicationAdded", { { "socket", link } }));
        Message m;
        if (c->waitMessage(&m, 3000) == FramedConnection::WaitResult::Message)
            status = m.status;
    });
    EXPECT_TRUE(WaitUntil([&] { return status != 1; }));
    t2.join();
    EXPECT_TRUE(FAILED(status));
    EXPECT_TRUE(sink->added.isEmpty());
    // The outside host's log stays empty, which shows that it was never contacted by either route.
    EXPECT_TRUE(outside.log().isEmpty()) << outside.log().join(',').toStdString();
}

TEST_F(LocalPlatform, DocumentTreeTextAndCodeContexts)
{
    startHost();
    auto app = onlyApplication();
    ASSERT_TRUE(app);
    ComPtr<IDebugApplicationNode> root;
    ASSERT_EQ(app->GetRootNode(&root), S_OK);
    ComPtr<IDebugDocument> none;
    // The root node stands for the application, not a document, so asking it for a document fails.
    EXPECT_TRUE(FAILED(root->GetDocument(&none)));
    ComPtr<IEnumDebugApplicationNodes> children;
    ASSERT_EQ(root->EnumChildren(&children), S_OK);
    ComPtr<IDebugApplicationNode> node;
    ULONG fetched = 0;
    ASSERT_EQ(children->Next(1, &node, &fetched), S_OK);
    // The root has exactly one child, the document node. Reset then rewinds the enumerator to it.
    EXPECT_EQ(children->Next(1, &node, &fetched), S_FALSE);
    children->Reset();
    ASSERT_EQ(children->Next(1, &node, &fetched), S_OK);

    ComPtr<IDebugDocument> doc;
    ASSERT_EQ(node->GetDocument(&doc), S_OK);
    ComPtr<IDebugDocumentText> text = doc.query<IDebugDocumentText>();
    ASSERT_TRUE(text);
    QString name, url;
    EXPECT_EQ(node->GetName(DOCUMENTNAMETYPE_APPNODE, &name), S_OK);
    EXPECT_EQ(doc->GetName(DOCUMENTNAMETYPE_URL, &url), S_OK);
    EXPECT_EQ(name, "test.vbs");
    // Both names come from the fake host's replies.
    EXPECT_EQ(url, "file:///tmp/test.vbs");

    ULONG lines = 0, chars = 0;
    ASSERT_EQ(text->GetSize(&lines, &chars), S_OK);
    // 36 characters, the full length of kScript.
    EXPECT_EQ(chars, ULONG(kScript.size()));
    QString all;
    QList<SOURCE_TEXT_ATTR> attrs;
    ULONG got = 0;
    ASSERT_EQ(text->GetText(0, &all, &attrs, &got, chars), S_OK);
    EXPECT_EQ(all, kScript);
    // One attribute per character.
    EXPECT_EQ(attrs.size(), kScript.size());
    QString part;
    // Offset 6 with length 3 is "Set", the first word of the second line.
    ASSERT_EQ(text->GetText(6, &part, nullptr, &got, 3), S_OK);
    EXPECT_EQ(part, "Set");
    // Starting past the end reads nothing and still succeeds: got is 0.
    ASSERT_EQ(text->GetText(chars + 10, &part, nullptr, &got, 5), S_OK);
    EXPECT_EQ(got, 0u);

    // The statements that start in line 2 and 3 ("Set obj..." and the empty line).
    ComPtr<IDebugDocumentContext> range;
    // The range covers offsets 6 to 25. Only "Set obj = New Thing" starts inside it, since the
    // empty line starts at 26.
    ASSERT_EQ(text->GetContextOfPosition(6, 20, &range), S_OK);
    ComPtr<IEnumDebugCodeContexts> codes;
    ASSERT_EQ(range->EnumCodeContexts(&codes), S_OK);
    ComPtr<IDebugCodeContext> code;
    ASSERT_EQ(codes->Next(1, &code, &fetched), S_OK);
    EXPECT_EQ(codes->Next(1, &code, &fetched), S_FALSE);
    codes->Reset();
    codes->Next(1, &code, &fetched);
    ComPtr<IDebugDocumentContext> where;
    ASSERT_EQ(code->GetDocumentContext(&where), S_OK);
    ULONG pos = 0, len = 0;
    ASSERT_EQ(text->GetPositionOfContext(where.get(), &pos, &len), S_OK);
    EXPECT_EQ(pos, 6u);
    // The statement's length, 19, excludes its newline.
    EXPECT_EQ(len, 19u);
    // A document reached another way is the same object (the engine compares pointers).
    ComPtr<IDebugDocument> again;
    ASSERT_EQ(where->GetDocument(&again), S_OK);
    EXPECT_EQ(again.get(), doc.get());
    // A breakpoint set through the code context reaches the host, and deleting it removes it
    // there.
    EXPECT_EQ(code->SetBreakPoint(BREAKPOINT_ENABLED), S_OK);
    EXPECT_EQ(hosts_[0]->breakpoints().size(), 1u);
    EXPECT_EQ(code->SetBreakPoint(BREAKPOINT_DELETED), S_OK);
    EXPECT_TRUE(hosts_[0]->breakpoints().empty());
    // 7 is outside the breakpoint states, so it is refused before the host is asked.
    EXPECT_EQ(code->SetBreakPoint(7), E_INVALIDARG);
}

TEST_F(LocalPlatform, BreakFramesLocalsEvaluationAndStaleHandlesAfterResume)
{
    startHost();
    auto app = onlyApplication();
    auto dbg = MakeCom<RecordingDebugger>();
    auto thread = stopped(app.get(), dbg.get());
    ASSERT_TRUE(thread);
    EXPECT_TRUE(dbg->breaks[0].onMainThread);
    ComPtr<IApplicationDebugger> current;
    EXPECT_EQ(app->GetDebugger(&current), S_OK);
    // The debugger the application reports is the same COM object that was connected.
    EXPECT_TRUE(SameComObject(current.get(), dbg->identity()));
    DWORD tid = 0;
    EXPECT_EQ(thread->GetSystemThreadId(&tid), S_OK);
    EXPECT_EQ(tid, FakeHost::kSystemThreadId);

    auto frame = topFrame(thread.get());
    ASSERT_TRUE(frame);
    QString desc, lang;
    frame->GetDescriptionString(true, &desc);
    frame->GetLanguageString(false, &lang);
    EXPECT_EQ(desc, "Global code");
    EXPECT_EQ(lang, "VBScript");
    ComPtr<IDebugCodeContext> code;
    EXPECT_EQ(frame->GetCodeContext(&code), S_OK);

    ComPtr<IDebugProperty> locals;
    ASSERT_EQ(frame->GetDebugProperty(&locals), S_OK);
    ComPtr<IEnumDebugPropertyInfo> members;
    // The frame's property stands for its locals. The fake has two: x and obj.
    ASSERT_EQ(locals->EnumMembers(0x17, 10, IID_IEnumDebugPropertyInfo, &members), S_OK);
    ULONG count = 0;
    ASSERT_EQ(members->GetCount(&count), S_OK);
    ASSERT_EQ(count, 2u);
    DebugPropertyInfo infos[2];
    ULONG fetched = 0;
    ASSERT_EQ(members->Next(2, infos, &fetched), S_OK);
    EXPECT_EQ(infos[0].m_bstrName, "x");
    EXPECT_EQ(infos[0].m_bstrValue, "1");
    EXPECT_EQ(infos[0].m_bstrType, "Long");
    EXPECT_TRUE(infos[0].m_bstrFullName.isEmpty()); // not asked for
    // The valid fields repeat the mask that was asked for, and the full name is left empty under
    // it.
    EXPECT_EQ(infos[0].m_dwValidFields, 0x17u);
    ASSERT_TRUE(infos[1].m_pDebugProp);
    ComPtr<IEnumDebugPropertyInfo> objMembers;
    // obj's member enumeration is asked with a different mask, and this one fills in the full name
    // "obj.a".
    ASSERT_EQ(infos[1].m_pDebugProp->EnumMembers(0x23, 10, IID_IEnumDebugPropertyInfo, &objMembers), S_OK);
    DebugPropertyInfo a;
    ASSERT_EQ(objMembers->Next(1, &a, &fetched), S_OK);
    EXPECT_EQ(a.m_bstrFullName, "obj.a");
    EXPECT_EQ(infos[0].m_pDebugProp->SetValueAsString("5", 10), S_OK);
    // The host logs the value it receives as "set 5".
    EXPECT_TRUE(hosts_[0]->log().contains("set 5"));

    ComPtr<IDebugExpressionContext> ctx = frame.query<IDebugExpressionContext>();
    ASSERT_TRUE(ctx);
    ComPtr<IDebugExpression> expr;
    ASSERT_EQ(ctx->ParseLanguageText("x + 1", 10, QString(), DEBUG_TEXT_ISEXPRESSION | DEBUG_TEXT_RETURNVALUE, &expr), S_OK);
    auto done = MakeCom<CompletionFlag>();
    ASSERT_EQ(expr->Start(done.get()), S_OK);
    // Start must not call the completion synchronously; it arrives later through the event path.
    EXPECT_EQ(done->completions, 0); // never from inside Start
    ASSERT_TRUE(WaitUntil([&] { return done->completions == 1; }));
    EXPECT_EQ(expr->QueryIsComplete(), S_OK);
    HRESULT hr = E_FAIL;
    ComPtr<IDebugProperty> result;
    ASSERT_EQ(expr->GetResultAsDebugProperty(&hr, &result), S_OK);
    EXPECT_EQ(hr, S_OK);
    DebugPropertyInfo info;
    ASSERT_EQ(result->GetPropertyInfo(DBGPROP_INFO_VALUE | DBGPROP_INFO_TYPE | DBGPROP_INFO_DEBUGPROP, 10, &info), S_OK);
    // The fake host answers an evaluation with its text prefixed by "=".
    EXPECT_EQ(info.m_bstrValue, "=x + 1");
    // The result property hands back itself as its own debug property.
    EXPECT_EQ(info.m_pDebugProp.get(), result.get());

    ASSERT_EQ(app->ResumeFromBreakPoint(thread.get(), BREAKRESUMEACTION_CONTINUE, ERRORRESUMEACTION_AbortCallAndReturnErrorToCaller), S_OK);
    // After the resume, every handle from the stop is refused with E_ORVAL_NOTSTOPPED, including a
    // second resume.
    EXPECT_EQ(locals->GetPropertyInfo(DBGPROP_INFO_VALUE, 10, &info), E_ORVAL_NOTSTOPPED);
    ComPtr<IEnumDebugStackFrames> frames;
    EXPECT_EQ(thread->EnumStackFrames(&frames), E_ORVAL_NOTSTOPPED);
    EXPECT_EQ(app->ResumeFromBreakPoint(thread.get(), BREAKRESUMEACTION_CONTINUE, ERRORRESUMEACTION_AbortCallAndReturnErrorToCaller), E_ORVAL_NOTSTOPPED);

    // Stopped again: the old handles stay dead.
    EXPECT_EQ(app->CauseBreak(), S_OK);
    ASSERT_TRUE(WaitUntil([&] { return dbg->breaks.size() == 2; }));
    // The old locals handle belongs to the first stop. Even while stopped again, it gives
    // E_ORVAL_STALE instead of reading the new stop's values.
    EXPECT_EQ(locals->GetPropertyInfo(DBGPROP_INFO_VALUE, 10, &info), E_ORVAL_STALE);
    // 9 is not a resume action, so the call fails with E_INVALIDARG.
    EXPECT_EQ(app->ResumeFromBreakPoint(thread.get(), 9, 1), E_INVALIDARG);
}

TEST_F(LocalPlatform, StepsDeliverOneBreakEach)
{
    startHost();
    auto app = onlyApplication();
    auto dbg = MakeCom<RecordingDebugger>();
    auto thread = stopped(app.get(), dbg.get());
    ASSERT_TRUE(thread);
    // Each kind of step must produce exactly one new break, with reason BREAKREASON_STEP, on the
    // same thread object.
    for (BREAKRESUMEACTION step : { BREAKRESUMEACTION_STEP_INTO, BREAKRESUMEACTION_STEP_OVER, BREAKRESUMEACTION_STEP_OUT }) {
        const auto before = dbg->breaks.size();
        ASSERT_EQ(app->ResumeFromBreakPoint(thread.get(), step, ERRORRESUMEACTION_AbortCallAndReturnErrorToCaller), S_OK);
        ASSERT_TRUE(WaitUntil([&] { return dbg->breaks.size() == before + 1; }));
        EXPECT_EQ(dbg->breaks.last().reason, BREAKREASON_STEP);
        EXPECT_TRUE(SameComObject(dbg->breaks.last().thread.get(), thread.get()));
    }
}

TEST_F(LocalPlatform, AbortEndsAnEndlessEvaluation)
{
    startHost();
    auto app = onlyApplication();
    auto dbg = MakeCom<RecordingDebugger>();
    auto thread = stopped(app.get(), dbg.get());
    auto frame = topFrame(thread.get());
    ComPtr<IDebugExpressionContext> ctx = frame.query<IDebugExpressionContext>();
    ComPtr<IDebugExpression> expr;
    // The fake host never finishes evaluating "loop", so only Abort can end it.
    ASSERT_EQ(ctx->ParseLanguageText("loop", 10, QString(), 3, &expr), S_OK);
    auto done = MakeCom<CompletionFlag>();
    ASSERT_EQ(expr->Start(done.get()), S_OK);
    // Expected to time out: no completion arrives within 200 ms.
    EXPECT_FALSE(WaitUntil([&] { return done->completions > 0; }, 200));
    EXPECT_EQ(expr->QueryIsComplete(), S_FALSE);
    EXPECT_EQ(expr->Abort(), S_OK);
    ASSERT_TRUE(WaitUntil([&] { return done->completions == 1; }));
    HRESULT hr = S_OK;
    QString text;
    ASSERT_EQ(expr->GetResultAsString(&hr, &text), S_OK);
    // An aborted evaluation completes once and reports E_ABORT as its result.
    EXPECT_EQ(hr, E_ABORT);
    // Aborting again after completion does nothing and returns S_FALSE.
    EXPECT_EQ(expr->Abort(), S_FALSE);
}

TEST_F(LocalPlatform, ErrorBreakCarriesSourceDescriptionAndPosition)
{
    startHost();
    auto app = onlyApplication();
    auto dbg = MakeCom<RecordingDebugger>();
    ASSERT_EQ(app->ConnectDebugger(dbg.get()), S_OK);
    // The error fields and the document position are given in the break event, so everything read
    // back below comes from this object.
    hosts_[0]->breakNow(BREAKREASON_ERROR, { { "number", double(0x800A000Du) }, { "source", "VBScript runtime error" },
                                             { "description", "Type mismatch" }, { "line", 3 }, { "column", 0 },
                                             { "sourceLine", "MsgBox x" }, { "doc", double(FakeHost::kDoc) },
                                             { "position", 29 }, { "length", 8 } });
    ASSERT_TRUE(WaitUntil([&] { return !dbg->breaks.isEmpty(); }));
    ASSERT_EQ(dbg->breaks[0].reason, BREAKREASON_ERROR);
    ComPtr<IActiveScriptErrorDebug> err = dbg->breaks[0].error;
    ASSERT_TRUE(err);
    EXCEPINFO ei;
    ASSERT_EQ(err->GetExceptionInfo(&ei), S_OK);
    EXPECT_EQ(ei.bstrSource, "VBScript runtime error");
    EXPECT_EQ(ei.bstrDescription, "Type mismatch");
    EXPECT_EQ(quint32(ei.scode), 0x800A000Du);
    DWORD ctx = 0;
    ULONG line = 0;
    LONG col = -1;
    ASSERT_EQ(err->GetSourcePosition(&ctx, &line, &col), S_OK);
    EXPECT_EQ(line, 3u);
    ComPtr<IDebugDocumentContext> where;
    ASSERT_EQ(err->GetDocumentContext(&where), S_OK);
    ComPtr<IDebugDocument> doc;
    ASSERT_EQ(where->GetDocument(&doc), S_OK);
    ULONG pos = 0, len = 0;
    ASSERT_EQ(doc.query<IDebugDocumentText>()->GetPositionOfContext(where.get(), &pos, &len), S_OK);
    // The position from the event, 29, survives the round trip through the document context.
    EXPECT_EQ(pos, 29u);
    ComPtr<IDebugStackFrame> frame;
    EXPECT_EQ(err->GetStackFrame(&frame), S_OK);
}

// Events that arrive while a call is waiting for its reply must not be delivered inside that call.
// They are delivered after it returns, in the order the host sent them.
TEST_F(LocalPlatform, EventsDuringACallAreDeliveredAfterItInOrder)
{
    FakeHost& host = startHost();
    auto app = onlyApplication();
    ComPtr<IDebugApplicationNode> root;
    ASSERT_EQ(app->GetRootNode(&root), S_OK);
    ComPtr<IDebugApplicationNode> docNode;
    {
        ComPtr<IEnumDebugApplicationNodes> e;
        root->EnumChildren(&e);
        ULONG f = 0;
        e->Next(1, &docNode, &f);
    }
    ComPtr<IDebugDocument> doc;
    ASSERT_EQ(docNode->GetDocument(&doc), S_OK);
    auto nodeSink = MakeCom<RecordingNodeSink>();
    auto textSink = MakeCom<RecordingTextSink>();
    ASSERT_NE(AdviseOn<IDebugApplicationNodeEvents>(root.get(), nodeSink->identity()), 0u);
    ASSERT_NE(AdviseOn<IDebugDocumentTextEvents>(doc.get(), textSink->identity()), 0u);

    // The host pushes events just before it answers a request.
    host.beforeServe = [&](const QString& op) {
        if (op != "app.queryAlive")
            return;
        host.pushEvent("doc.textChanged", { { "doc", double(FakeHost::kDoc) }, { "change", "insert" }, { "position", 3 }, { "length", 2 } });
        host.pushEvent("node.added", { { "parent", double(FakeHost::kRootNode) }, { "node", double(FakeHost::kDocNode) } });
        host.pushEvent("doc.textChanged", { { "doc", double(FakeHost::kDoc) }, { "change", "replace" }, { "position", 0 }, { "length", 1 } });
    };
    ASSERT_EQ(app->QueryAlive(), S_OK);
    // When QueryAlive returns, none of the events has reached a sink yet.
    EXPECT_TRUE(textSink->log.isEmpty());
    EXPECT_TRUE(nodeSink->log.isEmpty());
    ASSERT_TRUE(WaitUntil([&] { return textSink->log.size() == 2 && nodeSink->log.size() == 1; }));
    // The two text events keep their order even though a node event came between them.
    EXPECT_EQ(textSink->log, QStringList({ "insert 3 2", "replace 0 1" }));
    EXPECT_EQ(nodeSink->log, QStringList({ "add test.vbs" }));
}

// A host that never replies must make calls fail with E_ORVAL_TIMEOUT. After the first timeout,
// further calls give up sooner, and a late reply is never taken as the answer to a later call.
TEST_F(LocalPlatform, ASilentHostGivesTimeoutsNotAHang)
{
    orval::platform::Session::setRequestTimeout(300);
    FakeHost& host = startHost();
    auto app = onlyApplication();
    host.silent = true;
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(app->QueryAlive(), E_ORVAL_TIMEOUT);
    // 250 ms instead of 300 leaves room for timer slack.
    EXPECT_GE(t.elapsed(), 250);
    // Once a host is known to be stuck, further calls give up sooner.
    t.restart();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(app->CauseBreak(), E_ORVAL_TIMEOUT);
    // Five full timeouts would take 1500 ms. Less than that shows the later calls did not each
    // wait the whole timeout.
    EXPECT_LT(t.elapsed(), 5 * 300);
    host.silent = false;
    // A late reply to an abandoned call is not mistaken for the next one's.
    EXPECT_EQ(app->QueryAlive(), S_OK);
    QString name;
    EXPECT_EQ(app->GetName(&name), S_OK);
    EXPECT_EQ(name, "Fake Host");
}

// A host killed during an evaluation must lead to prompt removal. The pending evaluation must end
// and every handle must fail with E_ORVAL_DISCONNECTED, all within a second.
TEST_F(LocalPlatform, AHostThatDiesFailsFastAndIsRemoved)
{
    auto sink = MakeCom<RecordingMdmSink>();
    ASSERT_NE(AdviseOn<IMachineDebugManagerEvents>(mdm_.get(), sink->identity()), 0u);
    FakeHost& host = startHost();
    auto app = onlyApplication();
    auto dbg = MakeCom<RecordingDebugger>();
    auto thread = stopped(app.get(), dbg.get());
    auto frame = topFrame(thread.get());
    ComPtr<IDebugExpressionContext> ctx = frame.query<IDebugExpressionContext>();
    ComPtr<IDebugExpression> expr;
    ASSERT_EQ(ctx->ParseLanguageText("loop", 10, QString(), 3, &expr), S_OK);
    auto done = MakeCom<CompletionFlag>();
    ASSERT_EQ(expr->Start(done.get()), S_OK);

    host.kill();
    QElapsedTimer t;
    t.start();
    ASSERT_TRUE(WaitUntil([&] { return sink->removed.size() == 1; }));
    EXPECT_TRUE(SameComObject(sink->removed[0].get(), app.get()));
    // The evaluation that was running ends (with a failure) instead of waiting forever.
    EXPECT_EQ(done->completions, 1);
    HRESULT hr = S_OK;
    QString text;
    expr->GetResultAsString(&hr, &text);
    EXPECT_TRUE(FAILED(hr));
    // A failed evaluation still carries a text that describes the failure.
    EXPECT_FALSE(text.isEmpty());
    EXPECT_EQ(app->ResumeFromBreakPoint(thread.get(), 1, 1), E_ORVAL_DISCONNECTED);
    ComPtr<IEnumDebugStackFrames> frames;
    EXPECT_EQ(thread->EnumStackFrames(&frames), E_ORVAL_DISCONNECTED);
    EXPECT_LT(t.elapsed(), 1000);
    // The dead host no longer appears in listings.
    EXPECT_TRUE(enumerate().isEmpty());
}

// Only one debugger may be connected to an application at a time. Disconnecting, or releasing
// every reference while stopped, must leave the script running.
TEST_F(LocalPlatform, OneDebuggerPerApplicationAndDisconnectLeavesItRunning)
{
    FakeHost& host = startHost();
    auto app = onlyApplication();
    auto dbg = MakeCom<RecordingDebugger>();
    auto thread = stopped(app.get(), dbg.get());
    ASSERT_TRUE(thread);
    // A second debugger process: its own manager and connection.
    ComPtr<IMachineDebugManager> other;
    // A second manager in the same process stands for another debugger process, with its own
    // connection to the host.
    ASSERT_EQ(CoCreateInstance(CLSID_MachineDebugManager, nullptr, CLSCTX_ALL, &other), S_OK);
    ComPtr<IEnumRemoteDebugApplications> e;
    ASSERT_EQ(other->EnumApplications(&e), S_OK);
    ComPtr<IRemoteDebugApplication> otherApp;
    ULONG f = 0;
    ASSERT_EQ(e->Next(1, &otherApp, &f), S_OK);
    auto dbg2 = MakeCom<RecordingDebugger>();
    // The first debugger still holds the application, so the second connection is refused with
    // E_ORVAL_BUSY.
    EXPECT_EQ(otherApp->ConnectDebugger(dbg2.get()), E_ORVAL_BUSY);
    ComPtr<IApplicationDebugger> none;
    EXPECT_TRUE(FAILED(otherApp->GetDebugger(&none)));
    // A failed GetDebugger leaves the output pointer null.
    EXPECT_FALSE(none);

    EXPECT_EQ(app->DisconnectDebugger(), S_OK);
    // Disconnecting resumes the stopped script.
    EXPECT_FALSE(host.stopped());
    EXPECT_EQ(otherApp->ConnectDebugger(dbg2.get()), S_OK);
    EXPECT_EQ(otherApp->DisconnectDebugger(), S_OK);

    // A debugger that vanishes while the script is stopped leaves it running too.
    EXPECT_EQ(app->ConnectDebugger(dbg.get()), S_OK);
    EXPECT_EQ(app->CauseBreak(), S_OK);
    ASSERT_TRUE(WaitUntil([&] { return dbg->breaks.size() == 2; }));
    EXPECT_TRUE(host.stopped());
    const int before = host.disconnects();
    // The manager, application, thread and recorded breaks are all released. The breaks hold
    // thread pointers, so clearing them drops the last references and the connection closes
    // without an explicit disconnect.
    mdm_ = nullptr;
    app = nullptr;
    thread = nullptr;
    dbg->breaks.clear();
    // The host counts exactly one more disconnect and is no longer stopped.
    EXPECT_TRUE(WaitUntil([&] { return host.disconnects() == before + 1; }));
    EXPECT_FALSE(host.stopped());
}

TEST_F(LocalPlatform, ThreadWindowsOfAConsoleHostAreNoneAndUnknownThreadsFail)
{
    startHost();
    auto app = onlyApplication();
    auto dbg = MakeCom<RecordingDebugger>();
    auto thread = stopped(app.get(), dbg.get());
    DWORD tid = 0;
    ASSERT_EQ(thread->GetSystemThreadId(&tid), S_OK);
    int calls = 0;
    // The fake thread is a console thread, so enumeration succeeds without calling back.
    EXPECT_TRUE(EnumThreadWindows(tid, [&](HWND) { ++calls; return true; }));
    EXPECT_EQ(calls, 0);
    // An id that is not a known thread makes enumeration fail.
    EXPECT_FALSE(EnumThreadWindows(tid + 1, [&](HWND) { ++calls; return true; }));
    // An arbitrary handle is not a window, so both calls return false.
    EXPECT_FALSE(IsWindowVisible(12345));
    EXPECT_FALSE(SetForegroundWindow(12345));
}

} // namespace

// A socket that never accepts must cost one bounded wait and one message. Later listings must skip
// it quickly and without repeating the message.
TEST_F(LocalPlatform, AFrozenApplicationIsSkippedWithinTheBoundAndCheaplyAfterwards)
{
    // A live process (this one) behind a socket whose listener never accepts.
    FrozenListener frozen(QStringLiteral("%1/app-%2-999.sock").arg(dir_).arg(::getpid()));
    // Without a full queue, a connect would succeed at once and the test would not be exercising a
    // frozen peer.
    ASSERT_TRUE(frozen.ready());
    startHost();
    QElapsedTimer t;
    t.start();
    const auto first = enumerate();
    const qint64 firstMs = t.elapsed();
    // The frozen socket is left out, and only the fake host is listed.
    EXPECT_EQ(first.size(), 1); // the fake host only
    EXPECT_LT(firstMs, 10000);
    // Exactly one warning mentions the unresponsive socket.
    EXPECT_EQ(messagesWith("does not answer"), 1) << messages_.join('\n').toStdString();
    // Known to be unresponsive: the next listings wait only briefly for it.
    t.restart();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(enumerate().size(), 1);
    // Three listings in under 6 seconds, with no new message, show the frozen socket is remembered
    // and not waited on in full again.
    EXPECT_LT(t.elapsed(), 3 * 2000);
    EXPECT_EQ(messagesWith("does not answer"), 1);
}

TEST_F(LocalPlatform, WhatALyingHostClaimsIsTakenOnlyUpToTheLimits)
{
    orval::platform::Session::Limits limits;
    // The node limit counts the root, so at most 49 children are taken.
    limits.nodes = 50;
    limits.documentChars = 1000;
    orval::platform::Session::setLimits(limits);
    FakeHost& host = startHost();
    // The host claims a million children and 0x7fffffff characters; its lies are capped by the
    // limits set above.
    host.claimedChildren = 1000000;
    host.claimedChars = 0x7fffffff;
    auto app = onlyApplication();
    ComPtr<IDebugApplicationNode> root;
    ASSERT_EQ(app->GetRootNode(&root), S_OK);
    QElapsedTimer t;
    t.start();
    ComPtr<IEnumDebugApplicationNodes> children;
    ASSERT_EQ(root->EnumChildren(&children), S_OK);
    int count = 0;
    ComPtr<IDebugApplicationNode> child;
    ULONG fetched = 0;
    while (children->Next(1, &child, &fetched) == S_OK && fetched == 1)
        ++count;
    EXPECT_EQ(count, 49); // the root is one of the 50
    // Reaching the cap is reported once.
    EXPECT_EQ(messagesWith("documents"), 1) << messages_.join('\n').toStdString();
    // A second look does not grow the set either.
    ASSERT_EQ(root->EnumChildren(&children), S_OK);
    count = 0;
    while (children->Next(1, &child, &fetched) == S_OK && fetched == 1)
        ++count;
    // The host gives each listing new ids, and the cap is already reached, so nothing more is
    // taken and no second message appears.
    EXPECT_EQ(count, 0); // the next million are all new ids
    EXPECT_EQ(messagesWith("documents"), 1);

    // A document that claims 2^31 characters: refused before any text is read.
    ComPtr<IDebugDocument> doc;
    // child must hold a node for the document checks that follow.
    ASSERT_EQ(child ? S_OK : E_FAIL, S_OK);
    ASSERT_EQ(child->GetDocument(&doc), S_OK);
    auto text = doc.query<IDebugDocumentText>();
    ULONG lines = 0, chars = 0;
    ASSERT_EQ(text->GetSize(&lines, &chars), S_OK);
    QString buffer;
    ULONG read = 0;
    // Asking for every claimed character exceeds documentChars. The call fails with E_ORVAL_LIMIT,
    // and the host receives no doc.text request at all.
    EXPECT_EQ(text->GetText(0, &buffer, nullptr, &read, chars), E_ORVAL_LIMIT);
    EXPECT_TRUE(buffer.isEmpty());
    EXPECT_EQ(host.served("doc.text"), 0);
    EXPECT_EQ(messagesWith("characters"), 1);
    // What fits is read as before.
    EXPECT_EQ(text->GetText(0, &buffer, nullptr, &read, 1000), S_OK);
    EXPECT_EQ(read, 1000u);
    EXPECT_LT(t.elapsed(), 20000);
}

TEST_F(LocalPlatform, AFloodOfEventsCutsOnlyThatApplicationOff)
{
    orval::platform::Session::Limits limits;
    // A burst of 300 events, refilled at 100 per second.
    limits.eventBurst = 300;
    limits.eventsPerSecond = 100;
    orval::platform::Session::setLimits(limits);
    auto sink = MakeCom<RecordingMdmSink>();
    ASSERT_NE(AdviseOn<IMachineDebugManagerEvents>(mdm_.get(), sink->identity()), 0u);
    // Two hosts: one floods, and the other sends a few events that must still arrive.
    FakeHost& flooder = startHost();
    FakeHost& bystander = startHost();
    const auto apps = enumerate();
    ASSERT_EQ(apps.size(), 2);
    QList<ComPtr<RecordingDebugger>> debuggers { MakeCom<RecordingDebugger>(), MakeCom<RecordingDebugger>() };
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(apps[i]->ConnectDebugger(debuggers[i].get()), S_OK);
    for (int i = 0; i < 10; ++i)
        bystander.pushEvent("output", { { "text", QString::number(i) } }, true);
    // From another thread: the host blocks while the debugger's side is not reading.
    std::atomic<bool> pushed { false };
    // The flood comes from another thread, because pushEvent can block while the debugger side is
    // not reading.
    std::thread pusher([&] {
        for (int i = 0; i < 5000; ++i)
            flooder.pushEvent("output", { { "text", QString::number(i) } }, true);
        pushed = true;
    });
    // Waits for the flooder's removal and for the pusher to finish, up to 30 seconds.
    const bool removed = WaitUntil([&] { return sink->removed.size() == 1 && pushed; }, 30000);
    pusher.join();
    ASSERT_TRUE(removed);
    EXPECT_EQ(messagesWith("no longer debugged"), 1) << messages_.join('\n').toStdString();
    // The test does not assume enumeration order, so the cut application is found by identity.
    const int cut = SameComObject(sink->removed[0].get(), apps[0].get()) ? 0 : 1;
    // The flooder got no more than its budget (and a little refill)...
    EXPECT_LT(debuggers[cut]->output.size(), 1000);
    // At least the burst of 300 is delivered before the cut, and the limit of 1000 allows some
    // refill.
    EXPECT_GE(debuggers[cut]->output.size(), 300);
    // ...and the rest of the debugger goes on.
    EXPECT_TRUE(WaitUntil([&] { return debuggers[1 - cut]->output.size() == 10; }));
    EXPECT_EQ(apps[1 - cut]->QueryAlive(), S_OK);
    EXPECT_EQ(enumerate().size(), 1);
}

TEST_F(LocalPlatform, BreaksWithoutAResumeBetweenAreOneStop)
{
    FakeHost& host = startHost();
    auto app = onlyApplication();
    auto dbg = MakeCom<RecordingDebugger>();
    auto thread = stopped(app.get(), dbg.get());
    ASSERT_TRUE(thread);
    std::atomic<bool> pushed { false };
    // A thousand break events arrive while the script is already stopped. The final output event
    // marks that all of them have been handled, because events are delivered in order.
    std::thread pusher([&] {
        for (int i = 0; i < 1000; ++i)
            host.pushEvent("break", { { "thread", double(FakeHost::kThread) }, { "reason", 5 } }, true);
        host.pushEvent("output", { { "text", "last" } }, true);
        pushed = true;
    });
    const bool delivered = WaitUntil([&] { return pushed && dbg->output.contains("last"); }, 30000);
    pusher.join();
    ASSERT_TRUE(delivered);
    // Breaks with no resume between them count as a single stop.
    EXPECT_EQ(dbg->breaks.size(), 1);
    // After a resume the next stop is a stop again.
    ASSERT_EQ(app->ResumeFromBreakPoint(thread.get(), BREAKRESUMEACTION_STEP_OVER,
                                        ERRORRESUMEACTION_AbortCallAndReturnErrorToCaller),
              S_OK);
    // After the step, the next break is a new stop.
    ASSERT_TRUE(WaitUntil([&] { return dbg->breaks.size() == 2; }));
}

TEST_F(LocalPlatform, RepliesJustInsideTheBoundDrawOnABudget)
{
    orval::platform::Session::Limits limits;
    // Waiting time is drawn from a 1000 ms budget, while each single call may still wait up to the
    // 2000 ms timeout.
    limits.waitBudgetMs = 1000;
    orval::platform::Session::setLimits(limits);
    orval::platform::Session::setRequestTimeout(2000);
    FakeHost& host = startHost();
    auto app = onlyApplication();
    // Each reply arrives 900 ms late, inside the timeout, but it uses up the budget.
    host.replyDelayMs = 900;
    QElapsedTimer t;
    t.start();
    int failed = 0;
    for (int i = 0; i < 12; ++i)
        failed += app->QueryAlive() == E_ORVAL_TIMEOUT;
    // Without a budget: 12 x 900 ms. With it, the calls soon stop waiting that long.
    EXPECT_LT(t.elapsed(), 12 * 900 / 2);
    // Once the budget is spent, the calls stop waiting for the slow replies, so at least half of
    // them time out.
    EXPECT_GE(failed, 6);
    // The slow host is reported once, not once per call.
    EXPECT_EQ(messagesWith("does not answer in time"), 1) << messages_.join('\n').toStdString();
    host.replyDelayMs = 0;
    // A host that answers promptly again is usable once the budget has refilled a little.
    EXPECT_TRUE(WaitUntil([&] { return app->QueryAlive() == S_OK; }, 10000));
}
