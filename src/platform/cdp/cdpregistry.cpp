/*
 * Keeps the process-wide list of debuggees reached over the DevTools protocol and tells each
 * registered listener when one is added or removed, with a cookie that stays with its entry.
 * Debuggees arrive two ways. discover() asks each listed endpoint's /json/list over HTTP and opens
 * a session for each new node or page target. launchNode() starts Node.js paused before its first
 * statement, reads the inspector's WebSocket address from its error stream and connects there.
 * Either way the application is added only from the target's start callback, and removed when the
 * target's session closes. NodeLaunch also keeps a capped copy of the process output and forwards
 * the script's own text without the inspector's notes.
 */
#include "platform/cdp/cdpregistry.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>
#include <utility>

namespace orval::platform::cdp {

CdpRegistry& CdpRegistry::instance()
{
    // Never destroyed: processes it started run on when the debugger ends.
    static CdpRegistry* registry = new CdpRegistry;
    return *registry;
}

QString CdpRegistry::nodeProgram()
{
    // A non-empty ORVAL_NODE wins; otherwise the path is searched, and the bare name is the last
    // resort, so a missing program shows up as a FailedToStart error when the process starts.
    const QString configured = qEnvironmentVariable("ORVAL_NODE");
    if (!configured.isEmpty())
        return configured;
    const QString found = QStandardPaths::findExecutable(QStringLiteral("node"));
    return found.isEmpty() ? QStringLiteral("node") : found;
}

QStringList CdpRegistry::endpoints() const
{
    const QString configured = qEnvironmentVariable("ORVAL_CDP_ENDPOINTS");
    // Only a null value falls back to the program's list; otherwise the entries are split on
    // commas with empty ones dropped, so "a:1,,b:2" gives two endpoints.
    if (configured.isNull())
        return endpoints_;
    return configured.split(QLatin1Char(','), Qt::SkipEmptyParts);
}

void CdpRegistry::discover()
{
    // Limits for each endpoint: a 1 MiB list body, one second without data, and at most 100
    // targets looked at.
    constexpr qint64 kMaxListBytes = 1 << 20;
    constexpr int kListTimeoutMs = 1000;
    constexpr int kMaxTargets = 100;
    const QStringList asked = endpoints();
    // A refresh while the last one still waits asks nobody twice.
    if (asked.isEmpty() || pendingLists_ > 0)
        return;
    if (!network_)
        network_ = new QNetworkAccessManager;
    for (const QString& endpoint : asked) {
        const QUrl base(QStringLiteral("http://") + endpoint.trimmed());
        if (!base.isValid() || base.port() <= 0)
            continue;
        QUrl list = base;
        list.setPath(QStringLiteral("/json/list"));
        QNetworkRequest request(list);
        // The transfer timeout aborts a reply that sends no data for a second, and an aborted
        // reply still emits finished, so pendingLists_ always counts back down.
        request.setTransferTimeout(kListTimeoutMs);
        QNetworkReply* reply = network_->get(request);
        ++pendingLists_;
        // Checking each progress step cuts off an oversized list before it is fully buffered.
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
            if (received > kMaxListBytes)
                reply->abort();
        });
        // The reply is the context object, so this handler disconnects when the reply is deleted.
        QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply, base] {
            --pendingLists_;
            // deleteLater only takes effect after this handler returns, so the reply can still be
            // read below.
            reply->deleteLater();
            if (reply->error() != QNetworkReply::NoError)
                return;
            // Invalid JSON or a non-array body yields an empty array, and nothing is attached.
            const QJsonArray targets = QJsonDocument::fromJson(reply->read(kMaxListBytes)).array();
            for (qsizetype i = 0; i < targets.size() && i < kMaxTargets; ++i) {
                const QJsonObject t = targets[i].toObject();
                // Node.js scripts and the pages of a browser; not its workers or own views.
                const QString type = t.value(QStringLiteral("type")).toString();
                if (type != QLatin1String("node") && type != QLatin1String("page"))
                    continue;
                const QUrl ws(t.value(QStringLiteral("webSocketDebuggerUrl")).toString());
                // Only the endpoint that was asked: a debuggee cannot send the debugger
                // to another host or port.
                if (ws.scheme() != QLatin1String("ws") || ws.host() != base.host() || ws.port() != base.port())
                    continue;
                // The key is held in discovered_ from before the session opens until it closes, so
                // a later discover() does not attach to the same debuggee twice.
                const QString key = ws.toString();
                if (discovered_.contains(key))
                    continue;
                // The target is looked up by key because it is created only after this call
                // returns. The open callback runs later from the event loop, so it finds the
                // target unless the entry was removed in between.
                auto session = CdpSession::connect(ws, [this, key](bool ok) {
                    auto target = discovered_.value(key);
                    if (!target)
                        return;
                    if (!ok) {
                        // A failed connection drops the entry, so the next discover() tries this
                        // target again.
                        discovered_.remove(key);
                        return;
                    }
                    target->onClosed = [this, key] {
                        auto gone = discovered_.take(key);
                        if (gone && gone->application)
                            remove(gone->application);
                    };
                    // A weak pointer keeps the start callback from holding the target alive. A
                    // target closed before it stopped is simply not announced.
                    std::weak_ptr<CdpTarget> weak = target;
                    target->start([this, weak] {
                        if (auto t = weak.lock())
                            add(MakeCom<CdpApplication>(t));
                    }, false);
                });
                auto target = std::make_shared<CdpTarget>(session);
                target->isPage = type == QLatin1String("page");
                target->isNode = type == QLatin1String("node");
                // The title is capped at 1024 characters, since it comes from the debuggee.
                QString title = t.value(QStringLiteral("title")).toString().left(1024);
                // Node.js names its target after the script as it was started.
                if (QFileInfo(title).isAbsolute())
                    title = QFileInfo(title).fileName();
                // For example, "server.js (localhost:9229)". A target with an empty title is named
                // by its WebSocket address instead.
                target->name = QStringLiteral("%1 (%2)").arg(title.isEmpty() ? key : title, base.authority());
                discovered_.insert(key, target);
            }
        });
    }
}

int CdpRegistry::addListener(Listener listener)
{
    // Ids start at 1 and are never reused, so removing one id cannot affect a later listener.
    const int id = nextListener_++;
    listeners_.insert(id, std::move(listener));
    return id;
}

void CdpRegistry::removeListener(int id)
{
    listeners_.remove(id);
}

QList<ComPtr<CdpApplication>> CdpRegistry::applications() const
{
    QList<ComPtr<CdpApplication>> list;
    for (const Entry& e : apps_)
        list.append(e.app);
    return list;
}

void CdpRegistry::add(const ComPtr<CdpApplication>& app)
{
    // Cookies count up from 0x10000, one for each added application.
    const DWORD cookie = nextCookie_++;
    apps_.append({ app, cookie });
    // The loop runs over a copy, so a listener may add or remove listeners. One removed during the
    // loop is skipped, and one added during it is not told about this application.
    const auto listeners = listeners_;
    for (auto it = listeners.begin(); it != listeners.end(); ++it) {
        if (listeners_.contains(it.key()))
            it.value()(app.get(), true, cookie);
    }
}

void CdpRegistry::remove(CdpApplication* app)
{
    for (qsizetype i = 0; i < apps_.size(); ++i) {
        if (apps_[i].app.get() != app)
            continue;
        // The entry is taken out before listeners run, so the application stays referenced through
        // the callbacks. Only the first entry matching the pointer is removed, and an unknown
        // pointer changes nothing.
        const Entry entry = apps_.takeAt(i);
        const auto listeners = listeners_;
        for (auto it = listeners.begin(); it != listeners.end(); ++it) {
            if (listeners_.contains(it.key()))
                it.value()(entry.app.get(), false, entry.cookie);
        }
        return;
    }
}

std::shared_ptr<NodeLaunch> CdpRegistry::launchNode(const QString& file, const QStringList& scriptArguments)
{
    auto launch = std::make_shared<NodeLaunch>(file, scriptArguments);
    // The registry holds the launch until its process finishes, even if the caller drops its
    // pointer.
    launches_.append(launch);
    launch->start();
    return launch;
}

void CdpRegistry::dropLaunch(NodeLaunch* launch)
{
    for (qsizetype i = 0; i < launches_.size(); ++i) {
        if (launches_[i].get() == launch) {
            // Not from inside the process's own signal.
            std::shared_ptr<NodeLaunch> keep = launches_.takeAt(i);
            QTimer::singleShot(0, [keep] {});
            return;
        }
    }
}

NodeLaunch::NodeLaunch(QString file, QStringList scriptArguments)
    : file_(std::move(file))
    , arguments_(std::move(scriptArguments))
{
}

NodeLaunch::~NodeLaunch()
{
    // Disconnecting first keeps process signals from reaching a half-destroyed launch. Clearing
    // onClosed drops a callback that captures this.
    process_.disconnect(this);
    if (target_) {
        target_->onClosed = nullptr;
        target_.reset();
    }
    // The script runs on without its debugger.
    if (process_.state() != QProcess::NotRunning) {
        process_.closeReadChannel(QProcess::StandardOutput);
        process_.closeReadChannel(QProcess::StandardError);
    }
}

void NodeLaunch::start()
{
    process_.setProgram(CdpRegistry::nodeProgram());
    // Only the loopback: nobody else on the network may drive the script.
    process_.setArguments(QStringList { QStringLiteral("--inspect-brk=127.0.0.1:0"), file_ } + arguments_);
    QObject::connect(&process_, &QProcess::readyReadStandardError, this, [this] { readOutput(true); });
    QObject::connect(&process_, &QProcess::readyReadStandardOutput, this, [this] { readOutput(false); });
    QObject::connect(&process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
        // Only a failed start is recorded here; a crash ends in the finished handler below.
        if (e == QProcess::FailedToStart)
            fail(QStringLiteral("Can't start %1: %2").arg(process_.program(), process_.errorString()));
    });
    QObject::connect(&process_, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus status) {
        // The order matters. Remaining output is drained and the unfinished line flushed before
        // onFinished, so callers see all output first. Closing the session then lets the target's
        // onClosed remove the application.
        readOutput(true);
        readOutput(false);
        // A last line without its line break.
        if (!forwardLine_.isEmpty())
            emitOutput(std::exchange(forwardLine_, {}), true);
        if (onFinished)
            onFinished(exitCode, status == QProcess::CrashExit);
        if (!announced_ && !failed_)
            fail(QStringLiteral("Node.js ended before the script started"));
        if (target_)
            target_->session()->close();
        CdpRegistry::instance().dropLaunch(this);
    });
    QTimer::singleShot(kStartTimeoutMs, this, [this] {
        // A script that waits for a debugger which never got to it would wait for ever.
        if (!announced_ && !failed_) {
            // The message tells apart a process that never printed its inspector address from one
            // that was reached but never stood at its first statement.
            fail(target_ ? QStringLiteral("Can't attach to Node.js in time")
                         : QStringLiteral("Node.js did not open its inspector in time"));
            process_.kill();
        }
    });
    process_.start();
}

void NodeLaunch::fail(const QString& why)
{
    // The first failure wins: later messages do not replace error().
    if (failed_)
        return;
    failed_ = true;
    error_ = why;
}

void NodeLaunch::readOutput(bool fromStderr)
{
    const QByteArray data = fromStderr ? process_.readAllStandardError() : process_.readAllStandardOutput();
    // The copy is capped at kMaxOutput. With 10 bytes of room left, a 100-byte chunk adds its
    // first 10.
    if (output_.size() < kMaxOutput)
        output_.append(data.left(kMaxOutput - output_.size()));
    forward(data, fromStderr);
    // Only stderr is scanned, and only until a connection starts. The address can arrive split
    // over several reads, so it is matched against the accumulated text.
    if (!fromStderr || connecting_)
        return;
    stderrLine_.append(data);
    static const QRegularExpression listening(QStringLiteral("Debugger listening on (ws://127\\.0\\.0\\.1:\\d+/[A-Za-z0-9-]+)"));
    const QRegularExpressionMatch m = listening.match(QString::fromUtf8(stderrLine_));
    if (m.hasMatch()) {
        connecting_ = true;
        stderrLine_.clear();
        connectTo(QUrl(m.captured(1)));
    } else if (stderrLine_.size() > 64 * 1024) {
        stderrLine_.clear();
    }
}

void NodeLaunch::emitOutput(const QByteArray& data, bool fromStderr)
{
    if (data.isEmpty())
        return;
    // A set onOutput replaces the default writes to the debugger's own stdout and stderr.
    if (onOutput) {
        onOutput(data, fromStderr);
        return;
    }
    std::FILE* to = fromStderr ? stderr : stdout;
    std::fwrite(data.constData(), 1, size_t(data.size()), to);
    // Flushing at once keeps the script's text in order with the debugger's own output.
    std::fflush(to);
}

void NodeLaunch::forward(const QByteArray& data, bool fromStderr)
{
    // What the script writes goes where a script host's output goes; the inspector's notes
    // about itself, which share the error stream, are left out.
    if (!fromStderr) {
        emitOutput(data, false);
        return;
    }
    static const QByteArray notes[] = { "Debugger listening on ", "Debugger attached.", "For help, see: ",
                                        "Waiting for the debugger to disconnect" };
    forwardLine_.append(data);
    QByteArray out;
    qsizetype end;
    // Complete lines are taken one by one. A line longer than 64 KiB without a break is pushed out
    // whole. For example, "Debugger attached.\nhi\n" forwards only "hi\n".
    while ((end = forwardLine_.indexOf('\n')) >= 0 || forwardLine_.size() > 64 * 1024) {
        const qsizetype n = end >= 0 ? end + 1 : forwardLine_.size();
        const QByteArray line = forwardLine_.left(n);
        forwardLine_.remove(0, n);
        bool note = false;
        for (const QByteArray& prefix : notes)
            note = note || line.startsWith(prefix);
        if (!note)
            out.append(line);
    }
    // The start of a line that cannot become one of the notes goes on at once, so that a
    // prompt without a line break is seen before the script waits for its answer.
    if (!forwardLine_.isEmpty()) {
        bool mayBeNote = false;
        for (const QByteArray& prefix : notes)
            mayBeNote = mayBeNote || prefix.startsWith(forwardLine_) || forwardLine_.startsWith(prefix);
        if (!mayBeNote)
            out.append(std::exchange(forwardLine_, {}));
    }
    emitOutput(out, true);
}

void NodeLaunch::connectTo(const QUrl& url)
{
    // target_ is set right after this call returns and before the open callback can run from the
    // event loop, so the callback may use it.
    auto session = CdpSession::connect(url, [this](bool ok) {
        if (!ok) {
            fail(QStringLiteral("Can't connect to the inspector of Node.js"));
            return;
        }
        // For example, "app.js (Node.js, process 4242)".
        target_->name = QStringLiteral("%1 (Node.js, process %2)").arg(QFileInfo(file_).fileName()).arg(process_.processId());
        target_->onClosed = [this] {
            if (application_) {
                // application_ is cleared before the registry removes the entry, so application()
                // already reads null while listeners hear of the removal.
                ComPtr<CdpApplication> app = std::move(application_);
                application_ = nullptr;
                CdpRegistry::instance().remove(app.get());
            }
        };
        target_->start([this] {
            // This marks success, so neither the start timer nor the finished handler records a
            // failure afterwards.
            announced_ = true;
            application_ = MakeCom<CdpApplication>(target_);
            CdpRegistry::instance().add(application_);
        }, true);
    });
    target_ = std::make_shared<CdpTarget>(session);
    target_->isNode = true;
}

} // namespace orval::platform::cdp
