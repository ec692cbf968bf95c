/*
 * These are test helpers that give each host test its own temporary directory for machine debug
 * manager entries and for the registry file. They start cscript either to completion or as a
 * long-running host, and talk to a host over the framed debug protocol. The Sandbox constructor
 * exports both paths into the test process, and environment() passes them to every cscript started
 * here, so the test and its hosts share one registry and directory. HostProcess finds its
 * application socket by polling directory entries for its pid, and DebugClient connects to that
 * socket as a debugger. FakeDebugger listens on a debugger socket in the same directory on its own
 * thread and counts the hosts' announcements.
 */
#include "hosttestsupport.h"

#include "platform/protocol/handshake.h"
#include "platform/protocol/mdmdirectory.h"
#include "platform/protocol/status.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QThread>
#include <poll.h>

namespace hosttest {

namespace proto = orval::protocol;

// Checks the condition first and then every 10 ms. A condition that already holds returns true
// even with timeoutMs 0, and the last check may land slightly after the deadline.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QThread::msleep(10);
    }
    return true;
}

Sandbox::Sandbox()
{
    QDir().mkpath(mdmDir());
    // Limits the directory to its owner (read, write and search) before any host puts entries in
    // it.
    QFile::setPermissions(mdmDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The test process itself reads and writes the same registry file as its hosts.
    qputenv("ORVAL_REGISTRY_FILE", registryFile().toUtf8());
    qputenv("ORVAL_MDM_DIR", mdmDir().toUtf8());
}

QString Sandbox::writeScript(const QString& name, const QString& text) const
{
    const QString file = dir_.path() + u'/' + name;
    QFile f(file);
    // If the file cannot be opened, nothing is written but the path is still returned.
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(text.toUtf8());
    return file;
}

QProcessEnvironment Sandbox::environment() const
{
    // The system environment already carries the values the constructor exported, and inserting
    // them again keeps the child's paths tied to this sandbox.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ORVAL_MDM_DIR"), mdmDir());
    env.insert(QStringLiteral("ORVAL_REGISTRY_FILE"), registryFile());
    return env;
}

QString cscriptPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/cscript");
}

RunResult runCscript(const Sandbox& sandbox, const QStringList& args, int timeoutMs)
{
    QProcess p;
    p.setProcessEnvironment(sandbox.environment());
    p.start(cscriptPath(), args);
    RunResult r;
    // Closing stdin lets a script that reads input see end-of-file instead of blocking until the
    // timeout.
    p.closeWriteChannel();
    r.finished = p.waitForFinished(timeoutMs);
    // On timeout, the process is killed and given up to 2 s to exit, while finished stays false so
    // callers can tell a hang from a normal exit.
    if (!r.finished) {
        p.kill();
        p.waitForFinished(2000);
    }
    // A crash or a kill is reported as -1 instead of whatever exit code QProcess holds.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

HostProcess::~HostProcess()
{
    // Makes sure no host outlives its test and holds onto the sandbox directory.
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(2000);
    }
}

bool HostProcess::start(const QStringList& args)
{
    process_.setProcessEnvironment(sandbox_.environment());
    process_.start(cscriptPath(), args);
    // Reports only whether the process started within 5 s, not whether it reached the point of
    // publishing its socket.
    return process_.waitForStarted(5000);
}

QString HostProcess::waitForSocket(int timeoutMs)
{
    QString found;
    waitUntil(
        [&] {
            // Each poll lists the application entries again, and if several entries carry this
            // pid, the last one listed wins. An empty string means nothing matched before the
            // timeout.
            for (const auto& e : proto::mdm::listEntries(sandbox_.mdmDir(), proto::mdm::EntryKind::Application)) {
                if (e.pid == pid())
                    found = e.path;
            }
            return !found.isEmpty();
        },
        timeoutMs);
    return found;
}

bool HostProcess::waitFinished(int timeoutMs)
{
    return process_.waitForFinished(timeoutMs);
}

QString HostProcess::out()
{
    // Without an event loop the pipe is only read when asked; what the host flushed
    // before its last message to the test is there within this short wait.
    if (process_.state() == QProcess::Running)
        process_.waitForReadyRead(50);
    // The read drains QProcess's buffer, so the text is appended to out_, and each call returns
    // everything read so far.
    out_ += QString::fromUtf8(process_.readAllStandardOutput());
    return out_;
}

QString HostProcess::err()
{
    // Unlike out(), this does not wait for more data before reading.
    err_ += QString::fromUtf8(process_.readAllStandardError());
    return err_;
}

// ---------------------------------------------------------------- DebugClient

bool DebugClient::connect(const QString& socketPath, QString* why)
{
    connection_ = proto::FramedConnection::connectTo(socketPath, why);
    if (!connection_)
        return false;
    // The requester is created only after a successful handshake, so call() and the helpers built
    // on it need connect() to have returned true.
    if (!proto::clientHandshake(*connection_, QString::fromLatin1(proto::kRoleDebugger), {},
                                QString::fromLatin1(proto::kRoleApplication), nullptr, why))
        return false;
    requester_ = std::make_unique<proto::SyncRequester>(*connection_);
    return true;
}

Message DebugClient::call(const QString& op, const QJsonObject& args, int timeoutMs)
{
    // Messages that arrive while a reply is awaited are held by the requester, and they are moved
    // into events_ so waitEvent() can still find them.
    Message reply = requester_->call(op, args, timeoutMs);
    Message m;
    while (requester_->takePending(&m))
        events_.push_back(m);
    return reply;
}

bool DebugClient::waitEvent(const QString& name, Message* out, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        Message m;
        while (requester_->takePending(&m))
            events_.push_back(m);
        // Takes the oldest event with that name and leaves every other message queued in arrival
        // order.
        for (auto it = events_.begin(); it != events_.end(); ++it) {
            if (it->kind == Message::Kind::Event && it->name == name) {
                if (out)
                    *out = *it;
                events_.erase(it);
                return true;
            }
        }
        // Each wait lasts at most 100 ms so the requester's pending messages are checked again
        // between waits. For example, with timeoutMs 10000 and 9950 ms elapsed, the last wait is
        // 50 ms.
        const qint64 left = timeoutMs - timer.elapsed();
        if (left <= 0)
            return false;
        Message next;
        const auto r = connection_->waitMessage(&next, int(qMin<qint64>(left, 100)));
        // A timed-out wait just loops back, and only a closed connection ends the wait early.
        if (r == proto::FramedConnection::WaitResult::Message)
            events_.push_back(next);
        else if (r == proto::FramedConnection::WaitResult::Closed)
            return false;
    }
}

void DebugClient::close()
{
    if (connection_)
        connection_->close();
}

qint64 DebugClient::topFrame()
{
    // Asks for thread 1's frames and returns 0 when the list is empty, which includes a failed
    // call.
    const Message r = call(QStringLiteral("thread.frames"), {{QStringLiteral("thread"), 1}});
    const QJsonArray frames = r.body.value(QStringLiteral("frames")).toArray();
    return frames.isEmpty() ? 0 : qint64(frames[0].toObject().value(QStringLiteral("frame")).toDouble());
}

qint64 DebugClient::topCode()
{
    const Message r = call(QStringLiteral("thread.frames"), {{QStringLiteral("thread"), 1}});
    const QJsonArray frames = r.body.value(QStringLiteral("frames")).toArray();
    return frames.isEmpty() ? 0 : qint64(frames[0].toObject().value(QStringLiteral("code")).toDouble());
}

int DebugClient::currentLine()
{
    // Returns -1 if there is no top code, or if the document lookup fails, without telling the two
    // cases apart.
    const qint64 code = topCode();
    if (!code)
        return -1;
    const Message info = call(QStringLiteral("code.info"), {{QStringLiteral("code"), double(code)}});
    const Message line = call(QStringLiteral("doc.lineOfPosition"),
                              {{QStringLiteral("doc"), info.body.value(QStringLiteral("doc"))},
                               {QStringLiteral("position"), info.body.value(QStringLiteral("position"))}});
    return line.status == 0 ? line.body.value(QStringLiteral("line")).toInt() : -1;
}

QJsonObject DebugClient::evaluate(qint64 frame, const QString& text, unsigned flags, int timeoutMs, qint32* status)
{
    // Parses the text, starts the expression, then waits for the expr.complete event. Any failure
    // returns an empty object and leaves *status untouched.
    const Message parsed = call(QStringLiteral("expr.parse"), {{QStringLiteral("frame"), double(frame)},
                                                               {QStringLiteral("text"), text},
                                                               {QStringLiteral("radix"), 10},
                                                               {QStringLiteral("flags"), double(flags)}});
    if (parsed.status != 0)
        return {};
    const QJsonValue expr = parsed.body.value(QStringLiteral("expr"));
    if (call(QStringLiteral("expr.start"), {{QStringLiteral("expr"), expr}}).status != 0)
        return {};
    Message done;
    if (!waitEvent(QStringLiteral("expr.complete"), &done, timeoutMs))
        return {};
    if (status)
        *status = qint32(done.body.value(QStringLiteral("status")).toDouble());
    return done.body.value(QStringLiteral("property")).toObject();
}

QMap<QString, QString> DebugClient::locals(qint64 frame)
{
    QMap<QString, QString> out;
    const Message l = call(QStringLiteral("frame.locals"), {{QStringLiteral("frame"), double(frame)}});
    if (l.status != 0)
        return out;
    const Message m = call(QStringLiteral("prop.members"),
                           {{QStringLiteral("property"), l.body.value(QStringLiteral("property"))},
                            {QStringLiteral("fields"), 0x3f},
                            {QStringLiteral("radix"), 10}});
    for (const QJsonValue& v : m.body.value(QStringLiteral("members")).toArray()) {
        const QJsonObject o = v.toObject();
        // When two members share a name, the later one overwrites the earlier in the map.
        out.insert(o.value(QStringLiteral("name")).toString(), o.value(QStringLiteral("value")).toString());
    }
    return out;
}

qint64 DebugClient::firstDocument()
{
    // Returns node 1's first child, or 0 when it has none.
    const Message r = call(QStringLiteral("node.children"), {{QStringLiteral("node"), 1}});
    const QJsonArray children = r.body.value(QStringLiteral("children")).toArray();
    return children.isEmpty() ? 0 : qint64(children[0].toDouble());
}

qint64 DebugClient::codeAtLine(qint64 doc, int line)
{
    const Message start = call(QStringLiteral("doc.positionOfLine"), {{QStringLiteral("doc"), double(doc)}, {QStringLiteral("line"), line}});
    const Message end = call(QStringLiteral("doc.positionOfLine"), {{QStringLiteral("doc"), double(doc)}, {QStringLiteral("line"), line + 1}});
    const double from = start.body.value(QStringLiteral("position")).toDouble();
    const Message info = call(QStringLiteral("doc.info"), {{QStringLiteral("doc"), double(doc)}});
    // For the last line, the next-line lookup fails, so the document's character count ends the
    // range instead.
    const double to = end.status == 0 ? end.body.value(QStringLiteral("position")).toDouble()
                                      : info.body.value(QStringLiteral("chars")).toDouble();
    const Message contexts = call(QStringLiteral("doc.codeContexts"), {{QStringLiteral("doc"), double(doc)},
                                                                       {QStringLiteral("position"), from},
                                                                       {QStringLiteral("length"), to - from}});
    const QJsonArray list = contexts.body.value(QStringLiteral("contexts")).toArray();
    // Returns the first code context that overlaps the range, or 0 when there is none.
    return list.isEmpty() ? 0 : qint64(list[0].toDouble());
}

// ---------------------------------------------------------------- FakeDebugger

FakeDebugger::FakeDebugger(const QString& mdmDir, Handler onAdded, Handler onRemoved)
    : onAdded_(std::move(onAdded)), onRemoved_(std::move(onRemoved))
{
    path_ = proto::mdm::newSocketPath(mdmDir, proto::mdm::EntryKind::Debugger);
    auto listener = std::make_shared<proto::LocalListener>();
    QString why;
    // If listening fails, no thread starts, the destructor has nothing to join, and both counters
    // stay at 0.
    if (!listener->listen(path_, &why))
        return;
    // The listener is held through a shared pointer captured by the thread, so it lives as long as
    // the loop that uses it.
    thread_ = std::thread([this, listener] {
        while (!quit_) {
            pollfd p{listener->fd(), POLLIN, 0};
            // The 50 ms poll timeout is what lets the loop notice quit_ soon after the destructor
            // sets it.
            if (::poll(&p, 1, 50) <= 0)
                continue;
            auto c = listener->accept();
            if (!c)
                continue;
            Message hello;
            QString reason;
            if (!proto::serverHandshake(*c, QString::fromLatin1(proto::kRoleDebugger), {},
                                        QString::fromLatin1(proto::kRoleApplication), &hello, &reason))
                continue;
            Message request;
            // Each accepted connection serves one handshake and one request, after which the loop
            // goes back to accepting.
            if (c->waitMessage(&request, 3000) != proto::FramedConnection::WaitResult::Message)
                continue;
            const QString socket = request.body.value(QStringLiteral("socket")).toString();
            const qint64 pid = qint64(request.body.value(QStringLiteral("pid")).toDouble());
            // Each handler runs before its counter is incremented, so once a test sees the count
            // rise, the handler has already finished.
            if (request.name == u"mdm.applicationAdded") {
                if (onAdded_)
                    onAdded_(socket, pid);
                ++added;
            } else if (request.name == u"mdm.applicationRemoved") {
                if (onRemoved_)
                    onRemoved_(socket, pid);
                ++removed;
            }
            // Every request gets a status 0 reply, including names that are neither announcement.
            c->send(Message::reply(request.id, 0));
        }
        listener->close();
    });
}

FakeDebugger::~FakeDebugger()
{
    // Joining can take up to the 3 s request wait if a connection is being served when quit_ is
    // set.
    quit_ = true;
    if (thread_.joinable())
        thread_.join();
}

} // namespace hosttest
