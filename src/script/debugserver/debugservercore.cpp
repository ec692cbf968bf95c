/*
 * Runs the debug protocol server for one script application. publish() opens a socket in the
 * machine debug manager directory, starts a server thread and announces the application. The
 * server thread polls a wake pipe, the listener and every connection. It greets peers, answers
 * requests that need no script state itself, and posts the rest to the BreakLoop, which the
 * interpreter thread runs inside a stop. onBreak, on the interpreter thread, enters that loop only
 * while a debugger is connected, records the frames, sends the break event and blocks until a
 * resume. mutex_ guards the state that both threads share.
 */
#include "script/debugserver/debugservercore.h"

#include "script/debugserver/announcer.h"

#include "platform/protocol/handshake.h"
#include "platform/protocol/mdmdirectory.h"
#include "platform/protocol/status.h"
#include "util/trace.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace orval::script {

namespace proto = orval::protocol;
using proto::Message;

namespace {

// A connection that has not greeted within this many milliseconds of being accepted is dropped by
// serve().
constexpr int kHelloTimeoutMs = 3000;
// Connections served at once; more are refused, so that peers that connect and hold cannot
// use up the process's descriptors.
constexpr size_t kMaxConnections = 32;
// How long the server thread waits for a peer to take a message: its debugger, then any
// other peer. The script waits longer for its debugger only, and not at all for others.
constexpr int kServerSendToDebuggerMs = 1000;
constexpr int kServerSendToOtherMs = 200;
// After the process ran out of descriptors, the listener is left alone this long.
constexpr int kAcceptPauseMs = 200;
// Longest poll wait while accepting is not paused, so quit_ and the hello deadlines are checked at
// least this often.
constexpr int kPollSliceMs = 200;
// Bound on waiting for debuggers to acknowledge the removal announcement during shutdown.
constexpr int kRemovedWaitMs = 500;

// Every request gets exactly one reply: one that would not fit in a frame is replaced by
// a failure that says so, instead of leaving the debugger to wait for nothing.
Message fitting(const Message& reply)
{
    // Compares the framed message minus 4 bytes, taken as an unsigned 32-bit number, against
    // kMaxFrameSize. A reply within that limit goes out unchanged.
    if (quint32(proto::frameMessage(reply).size() - 4) <= proto::kMaxFrameSize)
        return reply;
    // The failure keeps the request's id, so the debugger can match it to what it asked.
    return Message::reply(reply.id, proto::status::Fail, {},
                          QStringLiteral("the reply is larger than a frame may be; ask for less"));
}

qint64 monotonicMs()
{
    // A function-local static started on the first call. Every later call measures from that same
    // start, so its values are only meaningful compared with each other, as the hello deadlines
    // and the accept pause are.
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

} // namespace

DebugServerCore::DebugServerCore(ScriptEngine& engine, const DebugServer::Options& options)
    : engine_(engine), controller_(engine.debugController()), options_(options)
{
    // Records the kernel id of the thread that constructs the core, taken through the raw syscall.
    systemThreadId_ = qint64(::syscall(SYS_gettid));
    // Both request tables are filled before any connection can exist, since the server thread only
    // starts in publish().
    registerServerOps();
    registerStopOps();
}

DebugServerCore::~DebugServerCore()
{
    // shutdown() returns at once when nothing is published, so a second call after DebugServer's
    // own shutdown does nothing.
    shutdown();
}

void DebugServerCore::addDocument(Document* document)
{
    if (!document)
        return;
    // add() returns the existing handle for a document already known, so adding a duplicate while
    // published announces that node again.
    const qint64 node = documents_.add(document);
    if (published_) {
        // Only after publish() can there be connections to tell.
        broadcast(Message::event(QStringLiteral("node.added"),
                                 {{QStringLiteral("parent"), double(DocumentTree::kRootNode)},
                                  {QStringLiteral("node"), double(node)}}),
                  /*fromScript=*/true);
    }
}

bool DebugServerCore::publish(QString* error)
{
    // A second publish is a no-op that reports success.
    if (published_)
        return true;
    QString why;
    if (!proto::mdm::ensureDirectory(&directory_, &why)) {
        if (error)
            *error = why;
        return false;
    }
    // A fresh socket path is made inside the directory that ensureDirectory gave back.
    socketPath_ = proto::mdm::newSocketPath(directory_, proto::mdm::EntryKind::Application);
    if (!listener_.listen(socketPath_, &why)) {
        if (error)
            *error = why;
        socketPath_.clear();
        return false;
    }
    // Non-blocking, so that wake() never stalls on a full pipe and serve() can drain the pipe
    // until read fails.
    if (::pipe2(wakePipe_, O_NONBLOCK | O_CLOEXEC) != 0) {
        if (error)
            *error = QStringLiteral("cannot create the server's wake pipe");
        // Each failure closes what the earlier steps opened and leaves published_ false, so a
        // later publish() can try again.
        listener_.close();
        socketPath_.clear();
        return false;
    }
    // quit_ is reset because an earlier shutdown() left it true.
    quit_ = false;
    published_ = true;
    // The thread starts before the announcement, so a debugger that reacts to it finds the socket
    // already served.
    serverThread_ = std::thread([this] { serve(); });
    // The number of debuggers that acknowledged within announceWaitMs. offerJustInTime gives up
    // when it is 0.
    acknowledged_ = announceAdded({directory_, socketPath_, options_.applicationName}, options_.announceWaitMs);
    return true;
}

void DebugServerCore::shutdown(int exitCode)
{
    if (!published_)
        return;
    // Cleared first, so that any repeated call returns at once.
    published_ = false;
    // Tell the debuggers first, while the socket still answers their last questions.
    announceRemoved({directory_, socketPath_, options_.applicationName, exitCode}, kRemovedWaitMs);
    // Setting quit_ and writing a wake byte makes serve() leave its poll at once instead of after
    // a poll slice.
    quit_ = true;
    wake();
    if (serverThread_.joinable())
        serverThread_.join();
    // The listener and the links are closed only after the join, so serve() is no longer polling
    // them.
    listener_.close();
    {
        std::lock_guard lock(mutex_);
        for (auto& c : connections_)
            c->link->close();
        connections_.clear();
        debugger_.reset();
    }
    // Waiters in waitForDebugger check their condition again after this notify.
    debuggerChanged_.notify_all();
    // Both ends are set to -1 after closing, so a later wake() writes nothing.
    for (int& fd : wakePipe_) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

bool DebugServerCore::waitForDebugger(int timeoutMs)
{
    std::unique_lock lock(mutex_);
    // A negative timeout is taken as 0, which makes this an immediate check. The result is true
    // once a debugger is connected or released_ is set, and false when the time runs out first.
    return debuggerChanged_.wait_for(lock, std::chrono::milliseconds(qMax(timeoutMs, 0)),
                                     [this] { return debugger_ != nullptr || released_; });
}

void DebugServerCore::breakAtNextStatement()
{
    controller_.causeBreak();
}

void DebugServerCore::abortStop()
{
    bool abortEvaluation = false;
    {
        std::lock_guard lock(mutex_);
        abortEvaluation = evaluationRunning_;
    }
    if (abortEvaluation)
        controller_.abortEvaluation();
    // resume() returns false when the script is not stopped or a resume is already queued, so
    // outside a stop this call has no effect.
    loop_.resume(ResumeAction::Abort);
}

bool DebugServerCore::debuggerConnected() const
{
    std::lock_guard lock(mutex_);
    return debugger_ != nullptr;
}

DebugServerCore::ConnectionPtr DebugServerCore::debuggerConnection() const
{
    std::lock_guard lock(mutex_);
    return debugger_;
}

bool DebugServerCore::isDebugger(const ConnectionPtr& c) const
{
    std::lock_guard lock(mutex_);
    // A null connection never counts as the debugger, even while debugger_ is also null.
    return c && c == debugger_;
}

void DebugServerCore::wake()
{
    // After shutdown the write end is -1 and the wake is skipped. The write result is ignored,
    // since a full non-blocking pipe already holds a pending wake.
    if (wakePipe_[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] ssize_t n = ::write(wakePipe_[1], &byte, 1);
    }
}

// ---------------------------------------------------------------- server thread

void DebugServerCore::serve()
{
    std::vector<pollfd> fds;
    std::vector<ConnectionPtr> polled;
    while (!quit_) {
        fds.clear();
        polled.clear();
        // Slot 0 is the wake pipe and slot 1 the listener. Connections start at slot 2, in the
        // order of polled, which the loop below relies on.
        fds.push_back({wakePipe_[0], POLLIN, 0});
        // A listener that cannot be served (no descriptors left) would wake the poll at once,
        // again and again.
        fds.push_back({monotonicMs() < acceptPausedUntil_ ? -1 : listener_.fd(), POLLIN, 0});
        {
            std::lock_guard lock(mutex_);
            // A snapshot taken under the lock, so connections can be added or dropped while this
            // pass polls and reads its own copy.
            polled = connections_;
        }
        for (auto& c : polled)
            fds.push_back({c->link->fd(), POLLIN, 0});
        // A -1 descriptor in slot 1 is ignored by poll, which keeps a paused listener out of this
        // round.
        const int rc = ::poll(fds.data(), nfds_t(fds.size()), acceptPausedUntil_ ? kAcceptPauseMs : kPollSliceMs);
        if (quit_)
            break;
        if (rc < 0)
            continue; // EINTR
        if (fds[0].revents) {
            // Drains every queued wake byte, so the next poll does not return at once for an old
            // wake.
            char buffer[64];
            while (::read(wakePipe_[0], buffer, sizeof buffer) > 0) {
            }
        }
        if (fds[1].revents & POLLIN)
            acceptPending();
        for (size_t i = 0; i < polled.size(); ++i) {
            // Any event, including a hang-up or an error, goes to readFrom, which drops the
            // connection when it finds it closed.
            if (fds[i + 2].revents)
                readFrom(polled[i]);
        }
        // A peer that connects and never says hello does not keep a slot forever.
        const qint64 now = monotonicMs();
        for (auto& c : polled) {
            // helloDeadline is 0 once a peer has greeted, so only connections still waiting for a
            // hello are checked.
            if (!c->greeted && c->helloDeadline && now > c->helloDeadline)
                drop(c);
        }
    }
}

void DebugServerCore::acceptPending()
{
    // The pause is cleared on each accept round and set again only if this round runs out of
    // descriptors.
    acceptPausedUntil_ = 0;
    // Accepts until the listener yields nothing, so a single wake serves a whole burst of
    // connections.
    for (;;) {
        QString why;
        int err = 0;
        std::unique_ptr<proto::FramedConnection> link = listener_.accept(&why, &err);
        if (!link) {
            // Only these resource errors pause accepting. Any other failure just ends this round.
            if (err == EMFILE || err == ENFILE || err == ENOBUFS || err == ENOMEM)
                acceptPausedUntil_ = monotonicMs() + kAcceptPauseMs;
            return;
        }
        // Another user's process is refused before anything it sent is read.
        if (!proto::CheckPeerCredentials(link->fd(), ::geteuid(), &why)) {
            // The refusal gets at most 100 ms to be sent before the link is closed.
            link->send(Message::hello(QString::fromLatin1(proto::kRoleApplication), {}, proto::status::Refused,
                                      QStringLiteral("connection refused: %1").arg(why)),
                       100);
            link->close();
            continue;
        }
        std::lock_guard lock(mutex_);
        if (connections_.size() >= kMaxConnections) {
            // Sent with a bound of 0, so a peer that does not read at once costs the server thread
            // nothing.
            link->send(Message::hello(QString::fromLatin1(proto::kRoleApplication), {}, proto::status::Refused,
                                      QStringLiteral("too many connections")),
                       0);
            link->close();
            continue;
        }
        auto c = std::make_shared<Connection>();
        // Ownership moves from the unique_ptr into a shared_ptr held by the Connection.
        c->link = std::shared_ptr<proto::FramedConnection>(link.release());
        // With kHelloTimeoutMs at 3000, a connection accepted at clock 10000 is dropped on the
        // first pass of serve() after 13000 if it has not greeted by then.
        c->helloDeadline = monotonicMs() + kHelloTimeoutMs;
        connections_.push_back(c);
    }
}

void DebugServerCore::readFrom(const ConnectionPtr& c)
{
    // Everything available is read first, so messages already complete are still handled even when
    // the peer has closed.
    const bool closed = c->link->readAvailable() == proto::FramedConnection::ReadStatus::Closed;
    Message message;
    while (c->link->isOpen() && c->link->takeMessage(&message)) {
        // The first message must be the hello. After it, only requests are accepted.
        if (!c->greeted)
            greet(c, message);
        else if (message.kind == Message::Kind::Request)
            handleRequest(c, message);
        else
            c->link->close(); // a debugger sends nothing but requests after the hello
    }
    // The connection is dropped when the peer closed or when handling a message closed the link,
    // for example a refused hello or a failed send.
    if (closed || !c->link->isOpen())
        drop(c);
}

void DebugServerCore::greet(const ConnectionPtr& c, const Message& hello)
{
    QString why;
    // A hello that fails validation for the debugger role is answered with a refusal and the link
    // is closed, so readFrom drops it.
    if (!proto::validateHello(hello, QString::fromLatin1(proto::kRoleDebugger), &why)) {
        c->link->send(Message::hello(QString::fromLatin1(proto::kRoleApplication), {}, proto::status::Refused, why),
                      kServerSendToOtherMs);
        c->link->close();
        return;
    }
    c->greeted = true;
    // Zero turns off the hello timeout check in serve().
    c->helloDeadline = 0;
    QJsonObject fields{{QStringLiteral("name"), options_.applicationName},
                       {QStringLiteral("pid"), double(QCoreApplication::applicationPid())}};
    if (options_.launchedBy > 0)
        fields.insert(QStringLiteral("launchedBy"), double(options_.launchedBy));
    // The application's hello carries its name, its process id and, when set, the process id of
    // the debugger that launched it.
    sendTo(c, Message::hello(QString::fromLatin1(proto::kRoleApplication), fields), /*fromScript=*/false);
}

void DebugServerCore::drop(const ConnectionPtr& c)
{
    // The link is closed before the lookup, so even a connection already removed ends up closed.
    c->link->close();
    bool wasDebugger = false;
    {
        std::lock_guard lock(mutex_);
        auto it = std::find(connections_.begin(), connections_.end(), c);
        // A second drop of the same connection finds nothing and returns, so debuggerGone runs
        // only once for each debugger.
        if (it == connections_.end())
            return;
        connections_.erase(it);
        wasDebugger = (c == debugger_);
    }
    // debuggerGone takes mutex_ itself, so it is called only after the lock above is released.
    if (wasDebugger)
        debuggerGone();
}

void DebugServerCore::debuggerGone()
{
    bool abortEvaluation = false;
    {
        std::lock_guard lock(mutex_);
        debugger_.reset();
        abortEvaluation = evaluationRunning_;
        // Every expression is flagged to abort, since no debugger is left to read its result.
        for (auto& [handle, e] : expressions_)
            e.abortRequested = true;
    }
    debuggerChanged_.notify_all();
    // The application runs on as if it had never been debugged.
    clearBreakpoints();
    if (abortEvaluation)
        controller_.abortEvaluation();
    // Queued behind any work posted earlier, this Continue ends a current stop. Outside a stop,
    // resume() does nothing.
    loop_.resume(ResumeAction::Continue);
}

void DebugServerCore::clearBreakpoints()
{
    for (qint64 node : documents_.nodes()) {
        if (Document* doc = documents_.document(node)) {
            // Every statement of every known document loses its breakpoint.
            for (Statement* s : doc->statements())
                s->breakpoint.store(BreakpointState::None);
        }
    }
}

void DebugServerCore::broadcast(const Message& event, bool fromScript)
{
    std::vector<ConnectionPtr> targets;
    {
        std::lock_guard lock(mutex_);
        // Sends happen outside the lock on a snapshot, so a slow peer does not hold mutex_.
        targets = connections_;
    }
    for (auto& c : targets) {
        // Peers that have not greeted get no events.
        if (c->greeted)
            sendTo(c, event, fromScript);
    }
}

bool DebugServerCore::sendTo(const ConnectionPtr& c, const Message& m, bool fromScript)
{
    const bool debugger = isDebugger(c);
    // The debugger gets kSendTimeoutMs from the script and 1000 ms from the server thread. Other
    // peers get 0 ms from the script and 200 ms from the server thread.
    const int bound = debugger ? (fromScript ? proto::kSendTimeoutMs : kServerSendToDebuggerMs)
                               : (fromScript ? 0 : kServerSendToOtherMs);
    if (c->link->send(m, bound))
        return true;
    // A failed send closed the connection; the server thread drops it when it next looks.
    wake();
    return false;
}

void DebugServerCore::handleRequest(const ConnectionPtr& c, const Message& request)
{
    // Requests listed in stopOps_ run on the interpreter thread. All others are answered here on
    // the server thread.
    if (stopOps_.has(request.name)) {
        // Script state is only touched on the interpreter thread, inside the stop.
        const bool posted = loop_.post([this, c, request] {
            // stopRequester_ is set only around the dispatch, so a handler can tell which
            // connection asked.
            stopRequester_ = c;
            Message reply = stopOps_.dispatch(request);
            stopRequester_.reset();
            sendTo(c, fitting(reply), /*fromScript=*/true);
        });
        // post() fails when the script is not stopped. The request is then answered at once with
        // Stale, so it still gets its one reply.
        if (!posted)
            sendTo(c,
                   Message::reply(request.id, proto::status::Stale, {},
                                  QStringLiteral("the application is not stopped; handles of the last stop are gone")),
                   /*fromScript=*/false);
        return;
    }
    // current_ plays the same role for server-thread handlers and is cleared right after the
    // dispatch.
    current_ = c;
    Message reply = serverOps_.dispatch(request);
    current_.reset();
    sendTo(c, fitting(reply), /*fromScript=*/false);
}

// ---------------------------------------------------------------- interpreter thread

ResumeAction DebugServerCore::onBreak(const BreakInfo& info)
{
    // Offered at most once for each core, only for errors, and only when no debugger is connected
    // yet.
    if (info.reason == BreakReason::Error && options_.justInTime && !jitOffered_ && !debuggerConnected()) {
        jitOffered_ = true;
        offerJustInTime();
    }
    ConnectionPtr debugger;
    {
        // Entering the stop under the same lock the server thread takes to forget a
        // debugger, so a debugger that goes away now still resumes this stop.
        std::lock_guard lock(mutex_);
        // Without a debugger the break is ignored and the script continues, but firstStopSeen_ is
        // still set.
        if (!debugger_) {
            firstStopSeen_ = true;
            return ResumeAction::Continue;
        }
        debugger = debugger_;
        // enter() runs before the lock is released. A debuggerGone that needs this lock to clear
        // debugger_ therefore either comes first, and this break continues, or comes after and
        // finds the loop stopped, so its resume ends this stop.
        loop_.enter();
        firstStopSeen_ = true; // stopped() answers from here on
    }
    // The frame records exist before the break event is sent, so the debugger's first questions
    // about frames find them.
    buildFrames();

    // The thread is always reported as 1.
    QJsonObject args{{QStringLiteral("thread"), 1}, {QStringLiteral("reason"), int(info.reason)}};
    if (info.reason == BreakReason::Error && info.error)
        args.insert(QStringLiteral("error"), errorObject(info));
    // If the break event cannot be sent, a Continue is queued so that run() does not wait for a
    // debugger that never saw the stop.
    if (!debugger->link->send(Message::event(QStringLiteral("break"), args)))
        loop_.resume(ResumeAction::Continue);

    // Blocks here running posted work until a resume is taken. endStop() then discards every
    // handle given out during this stop.
    const ResumeAction action = loop_.run();
    endStop();
    return action;
}

void DebugServerCore::buildFrames()
{
    std::vector<FrameRecord> records;
    // Null frames are skipped. Each kept frame gets a fresh handle; its script object stays in
    // frameObjects_ on this thread, and only the plain record is shared.
    for (const Ref<StackFrame>& frame : engine_.frames()) {
        if (!frame)
            continue;
        FrameRecord r;
        r.handle = newHandle();
        r.description = frame->description();
        r.language = frame->language();
        r.code = documents_.codeHandleOf(frame->statement());
        frameObjects_[r.handle] = frame;
        records.push_back(r);
    }
    // Only the move into frames_ happens under the lock, so the server thread sees either the old
    // list or the complete new one.
    std::lock_guard lock(mutex_);
    frames_ = std::move(records);
}

void DebugServerCore::endStop()
{
    {
        // The handles of this stop become unknown to the server thread before the script objects
        // behind them are released.
        std::lock_guard lock(mutex_);
        frames_.clear();
        expressions_.clear();
        evaluationRunning_ = false;
    }
    // Script objects die here, on their own thread.
    properties_.clear();
    frameObjects_.clear();
}

QJsonObject DebugServerCore::errorObject(const BreakInfo& info) const
{
    // Only called when info.error is set, which onBreak checks before calling.
    const ScriptError& e = *info.error;
    QJsonObject o{
        {QStringLiteral("number"), double(e.hresult())},
        {QStringLiteral("source"), e.source},
        {QStringLiteral("description"), e.description},
        {QStringLiteral("line"), e.line},
        {QStringLiteral("column"), e.column},
        {QStringLiteral("sourceLine"), e.sourceLine},
    };
    const Statement* s = info.statement;
    // A statement whose document is not in the tree gives handle 0, and position and length are
    // then sent as 0.
    const qint64 doc = s ? documents_.handleOf(s->document) : 0;
    o.insert(QStringLiteral("doc"), double(doc));
    o.insert(QStringLiteral("position"), doc ? double(s->start) : 0.0);
    o.insert(QStringLiteral("length"), doc ? double(s->length) : 0.0);
    // Fills in the source line from the document when the error carries none and its line is not
    // negative.
    if (e.sourceLine.isEmpty() && s && doc && e.line >= 0)
        o.insert(QStringLiteral("sourceLine"), s->document->lineText(e.line));
    return o;
}

void DebugServerCore::offerJustInTime()
{
    // In just-in-time mode publishing happens here, on the first error offered.
    if (!published_) {
        QString why;
        if (!publish(&why)) {
            TraceFailure(QStringLiteral("DebugServer.offerJustInTime publish Raised.") + why);
            return;
        }
    }
    // Only a debugger that took the announcement can come to attach; the script does not
    // wait on one that did not answer (stopped, hung, gone).
    if (acknowledged_ == 0)
        return;
    if (options_.onJustInTimeOffer)
        options_.onJustInTimeOffer();
    // waiting_ is true only during the wait, so debuggers that ask in that time learn that the
    // script waits for one.
    waiting_ = true;
    // Blocks the interpreter thread for up to jitWaitMs (20000 by default). onBreak then checks
    // whether a debugger arrived.
    waitForDebugger(options_.jitWaitMs);
    waiting_ = false;
}

} // namespace orval::script
