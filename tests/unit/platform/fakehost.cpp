/*
 * Plays an application host for the debugger over the protocol's framed sockets. The constructor
 * splits the script text into statements and registers one handler per request name in the
 * dispatcher. start listens on a new socket in the directory and runs serve on its own thread, and
 * announce and announceRemoved tell each debugger listed in the directory about it. serve polls
 * the listener, the connections and a wake pipe, and passes each request to the dispatcher with
 * mutex_ held. The test thread reads the shared state (log, stop flag, breakpoints, counters) only
 * through accessors that take the same mutex.
 */
#include "fakehost.h"

#include "platform/protocol/handshake.h"
#include "platform/protocol/mdmdirectory.h"

#include <QCoreApplication>
#include <QJsonArray>

#include <poll.h>
#include <unistd.h>

using namespace orval::protocol;

// Connections are held by unique_ptr, so a Conn keeps its address while conns_ grows or shrinks.
// debugger_, current_ and evalConn_ point at Conns.
struct FakeHost::Conn {
    std::unique_ptr<FramedConnection> c;
};

namespace {
// Pairs are inserted in order, so a repeated key keeps its last value.
QJsonObject J(std::initializer_list<QPair<QString, QJsonValue>> l)
{
    QJsonObject o;
    for (const auto& p : l)
        o.insert(p.first, p.second);
    return o;
}
} // namespace

FakeHost::FakeHost(QString directory, QString text)
    : directory_(std::move(directory))
    , text_(std::move(text))
{
    // Each non-blank line becomes a statement: the offset of its first non-space character and its
    // trimmed length. The position then advances by the line length plus 1 for the newline. For
    // example, "a\n  b = 1" gives (0,1) and then (4,5).
    quint32 pos = 0;
    for (const QString& line : text_.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            statements_.append({ pos + quint32(line.indexOf(trimmed)), quint32(trimmed.size()) });
        pos += quint32(line.size()) + 1;
    }
    // Handlers are registered here, so the dispatcher is complete before start can accept any
    // connection.
    setup();
}

FakeHost::~FakeHost()
{
    // The serve thread is stopped before the members it uses are destroyed.
    kill();
}

bool FakeHost::start()
{
    // The thread starts only if both the listener and the wake pipe were set up. On failure, start
    // returns false and no thread runs.
    socketPath_ = mdm::newSocketPath(directory_, mdm::EntryKind::Application);
    QString why;
    if (!listener_.listen(socketPath_, &why) || ::pipe(wake_) < 0)
        return false;
    thread_ = std::thread([this] { serve(); });
    return true;
}

void FakeHost::kill()
{
    // After a join, or if start never ran, the thread is not joinable, so a second kill does
    // nothing.
    if (!thread_.joinable())
        return;
    // The byte in the wake pipe makes poll return at once instead of at its 100 ms timeout. serve
    // then sees quit_ and returns.
    quit_ = true;
    (void)!::write(wake_[1], "x", 1);
    thread_.join();
    // Connections, listener and pipe are torn down only after the thread has ended, so serve never
    // uses them afterwards.
    std::lock_guard lock(mutex_);
    conns_.clear();
    listener_.close();
    ::close(wake_[0]);
    ::close(wake_[1]);
}

int FakeHost::announce(int waitMs)
{
    int acks = 0;
    // For each debugger entry, the host connects, shakes hands as an application and sends
    // applicationAdded as request 1. It then reads until the reply with id 1, and each wait is
    // bounded by waitMs. Entries that cannot be reached are skipped, and only replies with status
    // 0 count toward the return value.
    for (const mdm::Entry& e : mdm::listEntries(directory_, mdm::EntryKind::Debugger)) {
        QString why;
        auto c = FramedConnection::connectTo(e.path, &why);
        if (!c || !clientHandshake(*c, kRoleApplication, { { "name", "Fake Host" } }, kRoleDebugger, nullptr, &why))
            continue;
        c->send(Message::request(1, "mdm.applicationAdded",
                                 J({ { "socket", socketPath_ }, { "pid", double(::getpid()) }, { "name", "Fake Host" } })));
        Message m;
        while (c->waitMessage(&m, waitMs) == FramedConnection::WaitResult::Message) {
            if (m.kind == Message::Kind::Reply && m.id == 1) {
                std::lock_guard lock(mutex_);
                log_ << QStringLiteral("ack %1").arg(m.status);
                acks += m.status == 0;
                break;
            }
        }
    }
    return acks;
}

void FakeHost::announceRemoved()
{
    for (const mdm::Entry& e : mdm::listEntries(directory_, mdm::EntryKind::Debugger)) {
        QString why;
        auto c = FramedConnection::connectTo(e.path, &why);
        if (!c || !clientHandshake(*c, kRoleApplication, {}, kRoleDebugger, nullptr, &why))
            continue;
        // Any single message, or 2000 ms without one, ends the wait. The answer is not checked.
        c->send(Message::request(1, "mdm.applicationRemoved", J({ { "socket", socketPath_ }, { "pid", double(::getpid()) } })));
        Message m;
        c->waitMessage(&m, 2000);
    }
}

// With debuggerOnly set, only the debugger's connection gets the event. With no debugger attached,
// no connection gets it.
void FakeHost::pushEvent(const QString& name, const QJsonObject& args, bool debuggerOnly)
{
    std::lock_guard lock(mutex_);
    for (auto& c : conns_) {
        if (!debuggerOnly || c.get() == debugger_)
            c->c->send(Message::event(name, args));
    }
}

// Does nothing without a debugger. Otherwise it marks the host stopped and sends a break on the
// one thread, adding error only when it is non-empty.
void FakeHost::breakNow(quint32 reason, const QJsonObject& error)
{
    std::lock_guard lock(mutex_);
    if (!debugger_)
        return;
    stopped_ = true;
    QJsonObject args = J({ { "thread", double(kThread) }, { "reason", double(reason) } });
    if (!error.isEmpty())
        args.insert("error", error);
    debugger_->c->send(Message::event("break", args));
}

QStringList FakeHost::log() const
{
    // The accessors copy under the lock, because the serve thread writes these fields.
    std::lock_guard lock(mutex_);
    return log_;
}

bool FakeHost::stopped() const
{
    std::lock_guard lock(mutex_);
    return stopped_;
}

int FakeHost::disconnects() const
{
    std::lock_guard lock(mutex_);
    return disconnects_;
}

std::map<qint64, quint32> FakeHost::breakpoints() const
{
    std::lock_guard lock(mutex_);
    return breakpoints_;
}

void FakeHost::serve()
{
    for (;;) {
        // The poll set is rebuilt each round: the wake pipe at index 0, the listener at index 1,
        // then every connection. The 100 ms timeout makes the loop look at quit_ and at newly
        // added connections regularly.
        std::vector<pollfd> fds { { wake_[0], POLLIN, 0 }, { listener_.fd(), POLLIN, 0 } };
        {
            std::lock_guard lock(mutex_);
            for (auto& c : conns_)
                fds.push_back({ c->c->fd(), POLLIN, 0 });
        }
        ::poll(fds.data(), fds.size(), 100);
        if (quit_)
            return;
        if (fds[1].revents & POLLIN) {
            // All pending connections are accepted. One that fails the handshake is dropped. The
            // handshake runs without the lock, and the lock is taken only to add the connection.
            while (auto c = listener_.accept()) {
                if (!serverHandshake(*c, kRoleApplication, { { "name", "Fake Host" } }, kRoleDebugger, nullptr, nullptr))
                    continue;
                std::lock_guard lock(mutex_);
                conns_.push_back(std::make_unique<Conn>(Conn { std::move(c) }));
            }
        }
        std::lock_guard lock(mutex_);
        // Every connection is read each round, whatever poll reported. Messages already buffered
        // are handled even when the read shows the connection closed, and only requests get an
        // answer.
        for (size_t i = 0; i < conns_.size();) {
            Conn& c = *conns_[i];
            const bool open = c.c->readAvailable() == FramedConnection::ReadStatus::Ok;
            Message m;
            while (c.c->takeMessage(&m)) {
                if (m.kind == Message::Kind::Request)
                    handle(c, m);
            }
            if (open) {
                ++i;
                continue;
            }
            // Losing the debugger's connection has the same effect as app.disconnectDebugger:
            // breakpoints are cleared and a stopped script resumes with action 1.
            if (debugger_ == &c) {
                // The debugger is gone: the script runs on, undebugged.
                ++disconnects_;
                debugger_ = nullptr;
                breakpoints_.clear();
                if (stopped_)
                    resumeLocked(1);
            }
            // i is not advanced, because erasing shifts the next connection into slot i.
            conns_.erase(conns_.begin() + qsizetype(i));
        }
    }
}

int FakeHost::served(const QString& op) const
{
    std::lock_guard lock(mutex_);
    const auto it = served_.find(op);
    // An operation never served counts 0.
    return it == served_.end() ? 0 : it->second;
}

void FakeHost::handle(Conn& c, const Message& m)
{
    // Every request is counted, even when silent. The name is logged only when none of the modes
    // that report invented nodes or characters is on.
    ++served_[m.name];
    if (!endlessTree && claimedChildren == 0 && claimedChars == 0)
        log_ << m.name;
    // A silent host answers nothing, so the client must rely on its own timeout.
    if (silent)
        return;
    // handle runs with mutex_ held. The hook is called with it released, so the hook can use the
    // locked accessors without a deadlock, and the lock is taken back before dispatch.
    if (beforeServe) {
        mutex_.unlock();
        beforeServe(m.name);
        mutex_.lock();
    }
    if (replyDelayMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(replyDelayMs.load()));
    // current_ tells handlers such as connectDebugger, resume and expr.start which connection
    // asked. It is cleared afterwards.
    current_ = &c;
    std::vector<Message> after;
    // app.causeBreak only sets a flag. The break event with reason 5 is sent after the reply, so
    // the client sees the reply first.
    causeBreakPending_ = false;
    const Message reply = dispatcher_.dispatch(m);
    c.c->send(reply);
    if (causeBreakPending_ && debugger_) {
        stopped_ = true;
        debugger_->c->send(Message::event("break", J({ { "thread", double(kThread) }, { "reason", 5.0 } })));
    }
    // An evaluation started by this request completes right after the reply, with the value "="
    // plus its text. The text "loop" keeps it running until an abort or a resume.
    if (evaluating_ && evalConn_ == &c && evalText_ != QLatin1String("loop") && m.name == QLatin1String("expr.start")) {
        evaluating_ = false;
        c.c->send(Message::event("expr.complete",
                                 J({ { "expr", double(evalExpr_) },
                                     { "status", 0 },
                                     { "property", J({ { "property", double(stopHandle(7)) },
                                                       { "type", "String" },
                                                       { "value", "=" + evalText_ } }) } })));
    }
    current_ = nullptr;
}

void FakeHost::resumeLocked(quint32 action)
{
    // The caller must hold mutex_. An evaluation still running completes with Abort before the
    // script moves on.
    if (evaluating_ && evalConn_) {
        evalConn_->c->send(Message::event("expr.complete", J({ { "expr", double(evalExpr_) }, { "status", double(status::Abort) } })));
        evaluating_ = false;
    }
    stopped_ = false;
    ++generation_;
    // Actions 2 to 4 stop again at once with break reason 0. Any other action leaves the script
    // running.
    if (action >= 2 && action <= 4 && debugger_) {
        // A step ends at once on the next "statement".
        stopped_ = true;
        debugger_->c->send(Message::event("break", J({ { "thread", double(kThread) }, { "reason", 0.0 } })));
    }
}

QJsonObject FakeHost::propRecord(qint64 id) const
{
    // The record's kind comes from id % 1000: 2 is the locals, 3 is x, 4 is obj, 5 is obj.a and 7
    // is the evaluation result. Any other kind gets empty fields.
    const int n = int(id % 1000);
    QString name, type, value, full;
    quint32 attrib = 0;
    switch (n) {
    case 2: name = "locals"; type = "Locals"; attrib = 0x10; break;
    case 3: name = "x"; type = "Long"; value = "1"; full = "x"; break;
    case 4: name = "obj"; type = "Object"; value = "{...}"; full = "obj"; attrib = 0x10; break;
    case 5: name = "a"; type = "String"; value = "\"A\""; full = "obj.a"; break;
    case 7: type = "String"; value = "=" + evalText_; break;
    default: break;
    }
    return J({ { "property", double(id) }, { "name", name }, { "type", type }, { "value", value },
               { "fullName", full }, { "attributes", double(attrib) } });
}

void FakeHost::setup()
{
    auto& d = dispatcher_;
    // A handle that liveStopHandle rejects fails as Stale while stopped and as NotStopped while
    // running.
    auto needStop = [this](const Args& a, const char* key) {
        const qint64 h = a.handle(key);
        if (!liveStopHandle(h))
            throw StatusError(stopped_ ? status::Stale : status::NotStopped, "stale handle");
        return h;
    };
    d.add("app.info", [](const Args&) {
        return Outcome::ok(J({ { "name", "Fake Host" },
                               { "pid", double(::getpid()) },
                               { "rootNode", double(kRootNode) },
                               { "threads", QJsonArray { J({ { "thread", double(kThread) }, { "systemId", double(kSystemThreadId) } }) } } }));
    });
    d.add("app.connectDebugger", [this](const Args&) {
        // The same connection may connect again. Any other connection gets Busy while a debugger
        // is attached.
        if (debugger_ && debugger_ != current_)
            return Outcome::fail(status::Busy, "busy");
        debugger_ = current_;
        return Outcome::ok();
    });
    d.add("app.disconnectDebugger", [this](const Args&) {
        // Only the attached debugger may disconnect. Its breakpoints go, and a stopped script
        // resumes with action 1.
        if (debugger_ != current_)
            return Outcome::fail(status::Fail, "not the debugger");
        debugger_ = nullptr;
        breakpoints_.clear();
        if (stopped_)
            resumeLocked(1);
        return Outcome::ok();
    });
    d.add("app.causeBreak", [this](const Args&) {
        // Without a debugger the status is False. When already stopped, no second break is queued.
        if (!debugger_)
            return Outcome { status::False, {}, {} };
        causeBreakPending_ = !stopped_;
        return Outcome::ok();
    });
    d.add("app.resume", [this](const Args& a) {
        // Only the debugger may resume. action must be at most 5 and errorAction at most 2, and
        // the host must be stopped.
        if (current_ != debugger_)
            return Outcome::fail(status::Fail, "not the debugger");
        const quint32 action = a.uint32("action");
        a.handle("thread");
        if (action > 5 || a.uint32("errorAction") > 2)
            return Outcome::fail(status::InvalidArg, "action");
        if (!stopped_)
            return Outcome::fail(status::NotStopped, "running");
        resumeLocked(action);
        return Outcome::ok();
    });
    d.add("app.queryAlive", [](const Args&) { return Outcome::ok(); });
    d.add("thread.info", [this](const Args& a) {
        if (a.handle("thread") != kThread)
            throw StatusError(status::Stale, "no thread");
        // The state is 2 while stopped and 1 while running.
        return Outcome::ok(J({ { "systemId", double(kSystemThreadId) }, { "description", "Fake thread" }, { "state", stopped_ ? 2 : 1 } }));
    });
    d.add("thread.frames", [this](const Args& a) {
        if (a.handle("thread") != kThread)
            throw StatusError(status::Stale, "no thread");
        if (!stopped_)
            return Outcome::fail(status::NotStopped, "running");
        // The only frame's code is 100, the context id of the first statement.
        return Outcome::ok(J({ { "frames", QJsonArray { J({ { "frame", double(stopHandle(1)) }, { "description", "Global code" }, { "language", "VBScript" }, { "code", 100.0 } }) } } }));
    });
    d.add("thread.windows", [](const Args&) { return Outcome::ok(J({ { "windows", QJsonArray() } })); });
    d.add("node.info", [this](const Args& a) {
        const qint64 n = a.handle("node");
        // Ids from 10000 up are the invented nodes. Each claims the root as parent and the
        // document as its own.
        if (n >= 10000)
            return Outcome::ok(J({ { "parent", double(kRootNode) }, { "document", double(kDoc) }, { "name", "lie" } }));
        if (n == kRootNode)
            return Outcome::ok(J({ { "parent", 0 }, { "document", 0 }, { "name", "Fake Host" } }));
        if (n == kDocNode)
            return Outcome::ok(J({ { "parent", double(kRootNode) }, { "document", double(kDoc) }, { "name", "test.vbs" } }));
        throw StatusError(status::Stale, "no node");
    });
    d.add("node.children", [this](const Args& a) {
        const qint64 n = a.handle("node");
        // In endlessTree mode every request returns two fresh ids, so walking the tree never ends.
        // claimedChildren makes the root report that many fresh ids. Otherwise the root has only
        // the document node.
        if (endlessTree) {
            const qint64 first = nextLieNode_;
            nextLieNode_ += 2;
            return Outcome::ok(J({ { "children", QJsonArray { double(first), double(first + 1) } } }));
        }
        if (n == kRootNode && claimedChildren > 0) {
            QJsonArray many;
            for (int i = 0; i < claimedChildren; ++i)
                many.append(double(nextLieNode_++));
            return Outcome::ok(J({ { "children", many } }));
        }
        return Outcome::ok(J({ { "children", n == kRootNode ? QJsonArray { double(kDocNode) } : QJsonArray() } }));
    });
    auto needDoc = [](const Args& a) {
        if (a.handle("doc") != kDoc)
            throw StatusError(status::Stale, "no document");
    };
    d.add("doc.info", [this, needDoc](const Args& a) {
        needDoc(a);
        // chars is claimedChars when set, otherwise the real length. lines is the newline count
        // plus 1.
        return Outcome::ok(J({ { "names", J({ { "appnode", "test.vbs" }, { "title", "test.vbs" }, { "fileTail", "test.vbs" }, { "url", "file:///tmp/test.vbs" } }) },
                               { "chars", double(claimedChars ? claimedChars.load() : quint32(text_.size())) },
                               { "lines", double(text_.count('\n') + 1) },
                               { "language", "VBScript" },
                               { "readOnly", true } }));
    });
    d.add("doc.text", [this, needDoc](const Args& a) {
        needDoc(a);
        const quint32 pos = a.uint32("position"), max = a.uint32("max");
        // In claimed mode the text is 'x' repeated min(max, claimed - min(pos, claimed)) times.
        // With 10 claimed, pos 4 and max 100, that is 6. A pos past the end gives 0.
        if (claimedChars)
            return Outcome::ok(J({ { "text", QString(int(qMin(max, claimedChars - qMin(pos, claimedChars.load()))), u'x') } }));
        // For the real text, a position at or past the end gives an empty part. attrs, when asked
        // for, holds one 0 per character.
        const QString part = pos >= quint32(text_.size()) ? QString() : text_.mid(pos, max);
        QJsonObject r = J({ { "text", part } });
        if (a.boolean("attrs", false)) {
            QJsonArray attrs;
            for (int i = 0; i < part.size(); ++i)
                attrs.append(0);
            r.insert("attrs", attrs);
        }
        return Outcome::ok(r);
    });
    d.add("doc.codeContexts", [this, needDoc](const Args& a) {
        needDoc(a);
        const quint32 pos = a.uint32("position"), len = a.uint32("length");
        QJsonArray ids;
        // Statements whose start lies in [pos, pos + len) are returned as context ids 100 + index.
        for (int i = 0; i < statements_.size(); ++i)
            if (statements_[i].first >= pos && statements_[i].first < pos + len)
                ids.append(double(100 + i));
        return Outcome::ok(J({ { "contexts", ids } }));
    });
    auto statementOf = [this](const Args& a) {
        const qint64 code = a.handle("code");
        // Context id 100 + i maps back to statement i. Anything outside the range is Stale.
        if (code < 100 || code >= 100 + statements_.size())
            throw StatusError(status::Stale, "no statement");
        return int(code - 100);
    };
    d.add("code.info", [this, statementOf](const Args& a) {
        const int i = statementOf(a);
        return Outcome::ok(J({ { "doc", double(kDoc) }, { "position", double(statements_[i].first) }, { "length", double(statements_[i].second) } }));
    });
    d.add("code.setBreakPoint", [this, statementOf](const Args& a) {
        const int i = statementOf(a);
        const quint32 state = a.uint32("state");
        // State 0 removes the breakpoint. Any other state is stored under the context id.
        if (state == 0)
            breakpoints_.erase(100 + i);
        else
            breakpoints_[100 + i] = state;
        return Outcome::ok();
    });
    d.add("frame.locals", [this, needStop](const Args& a) {
        needStop(a, "frame");
        // The locals come back as a kind-2 property, whose members are x and obj.
        return Outcome::ok(J({ { "property", double(stopHandle(2)) } }));
    });
    d.add("prop.info", [this, needStop](const Args& a) { return Outcome::ok(propRecord(needStop(a, "property"))); });
    d.add("prop.members", [this, needStop](const Args& a) {
        const qint64 p = needStop(a, "property");
        QJsonArray members;
        // The locals (kind 2) hold x and obj, obj (kind 4) holds a, and every other property has
        // no members.
        if (p % 1000 == 2)
            members = { propRecord(stopHandle(3)), propRecord(stopHandle(4)) };
        else if (p % 1000 == 4)
            members = { propRecord(stopHandle(5)) };
        return Outcome::ok(J({ { "members", members } }));
    });
    d.add("prop.setValue", [this, needStop](const Args& a) {
        needStop(a, "property");
        // Nothing is changed: the value is only logged as "set " plus the value.
        log_ << "set " + a.string("value");
        return Outcome::ok();
    });
    d.add("expr.parse", [this, needStop](const Args& a) {
        needStop(a, "frame");
        // A later parse replaces the stored text, so only one expression exists at a time.
        evalText_ = a.string("text");
        evalExpr_ = stopHandle(6);
        return Outcome::ok(J({ { "expr", double(evalExpr_) } }));
    });
    d.add("expr.start", [this, needStop](const Args& a) {
        needStop(a, "expr");
        // Only one evaluation may run at once. The starting connection is recorded to receive its
        // completion.
        if (evaluating_)
            return Outcome::fail(status::Busy, "evaluating");
        evaluating_ = true;
        evalConn_ = current_;
        return Outcome::ok();
    });
    d.add("expr.abort", [this, needStop](const Args& a) {
        needStop(a, "expr");
        // Aborting when nothing runs gives False. Otherwise the recorded connection gets a
        // completion with Abort and an error value.
        if (!evaluating_)
            return Outcome { status::False, {}, {} };
        evaluating_ = false;
        evalConn_->c->send(Message::event("expr.complete", J({ { "expr", double(evalExpr_) }, { "status", double(status::Abort) }, { "property", J({ { "type", "Error" }, { "value", "aborted" } }) } })));
        return Outcome::ok();
    });
}
