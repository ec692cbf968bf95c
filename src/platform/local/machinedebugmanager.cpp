/*
 * Implements the machine debug manager over a per-user directory of sockets. Applications are
 * found two ways: EnumApplications lists the application entries of the directory and connects to
 * each, and a starting application connects to the manager's own socket, says hello and sends
 * applicationAdded or applicationRemoved requests. Both paths go through applicationFor, which
 * keeps one RemoteApplication per socket path, and applicationGone, which forgets it. Sinks of the
 * events point hear of each change with a cookie kept per path. An announcement connection lives
 * until it closes or fails, or until its timer fires while it is not busy.
 */
#include "platform/local/machinedebugmanager.h"

#include "platform/local/enumerators.h"
#include "platform/protocol/handshake.h"
#include "platform/protocol/mdmdirectory.h"
#include "platform/protocol/status.h"
#include "platform/platform.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <unistd.h>

namespace orval::platform {

using protocol::Message;
namespace mdm = protocol::mdm;

namespace {
// An announcing application says hello and asks at once; one that does not is dropped.
constexpr int kAnnouncementIdleMs = 5000;
} // namespace

// On any failure *out stays null and the partly built manager is released. Stale debugger entries
// are checked before this manager's own socket is published, so its own entry is not among them.
HRESULT MachineDebugManager::Create(ComPtr<MachineDebugManager>* out, QString* error)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    QString dir;
    if (!mdm::ensureDirectory(&dir, error))
        return E_FAIL;
    ComPtr<MachineDebugManager> m(new MachineDebugManager);
    m->directory_ = dir;
    // Debuggers that died without cleaning up would cost every starting host a
    // connection attempt.
    for (const mdm::Entry& e : mdm::listEntries(dir, mdm::EntryKind::Debugger))
        mdm::removeIfStale(e);
    if (!m->listener_.listen(mdm::newSocketPath(dir, mdm::EntryKind::Debugger), error))
        return E_FAIL;
    m->listenNotifier_ = std::make_unique<QSocketNotifier>(m->listener_.fd(), QSocketNotifier::Read);
    // The notifier is the connection's context object and is reset first in the destructor, so the
    // raw pointer in the lambda is not used once the manager is gone.
    MachineDebugManager* raw = m.get();
    QObject::connect(m->listenNotifier_.get(), &QSocketNotifier::activated, m->listenNotifier_.get(),
                     [raw] { raw->acceptAnnouncements(); });
    *out = m;
    return S_OK;
}

MachineDebugManager::~MachineDebugManager()
{
    // The order matters: accepting and announcements stop first. Then each session's onClosed,
    // which captures this, is cleared so a session that outlives the manager cannot call back into
    // it, and last the sinks are dropped.
    listenNotifier_.reset();
    listener_.close();
    announcements_.clear();
    for (auto& app : applications_)
        app->session()->onClosed = nullptr;
    events_->clear();
}

bool MachineDebugManager::isApplicationSocket(const QString& path) const
{
    // Refuses relative paths and sockets outside the directory itself, since the parent path must
    // equal directory_; the name must look like app-<digits>-<digits>.sock, for example
    // app-12-34.sock.
    static const QRegularExpression name(QStringLiteral("^app-\\d+-\\d+\\.sock$"));
    const QFileInfo fi(path);
    return fi.isAbsolute() && QDir::cleanPath(fi.absolutePath()) == directory_ && name.match(fi.fileName()).hasMatch();
}

ComPtr<RemoteApplication> MachineDebugManager::applicationFor(const QString& socketPath, bool* added, HRESULT* hr)
{
    *added = false;
    *hr = S_OK;
    // A known application is reused only while its session is open; a closed one is replaced by
    // the new connection inserted below.
    if (auto it = applications_.find(socketPath); it != applications_.end()) {
        if ((*it)->session()->isOpen())
            return *it;
    }
    // Nothing removes entries from cutOff_, so a cut-off path stays refused with E_ORVAL_LIMIT for
    // the manager's lifetime.
    if (cutOff_.contains(socketPath)) {
        *hr = E_ORVAL_LIMIT;
        return {};
    }
    // Connecting follows a symbolic link; only the socket itself, and this user's, will do.
    if (!mdm::isOwnSocket(socketPath)) {
        *hr = E_ORVAL_REFUSED;
        return {};
    }
    QString why;
    int err = 0;
    const bool wasUnresponsive = unresponsive_.contains(socketPath);
    auto session = Session::open(socketPath, wasUnresponsive ? kUnresponsiveConnectTimeoutMs : kConnectTimeoutMs,
                                 &why, &err);
    if (!session) {
        // err is the errno of the failed open, 0 when there is none, and selects the status:
        // ETIMEDOUT gives E_ORVAL_TIMEOUT, another nonzero value E_ORVAL_DISCONNECTED and 0
        // E_ORVAL_REFUSED. ECONNREFUSED and ENOENT mean nothing listens on the path, so its entry
        // is checked for removal.
        if (err == ECONNREFUSED || err == ENOENT)
            mdm::removeIfStale({ mdm::EntryKind::Application, socketPath, 0 });
        // The message is reported only on a path's first timeout; later ones stay silent until a
        // success or another error takes the path out of unresponsive_.
        if (err == ETIMEDOUT) {
            unresponsive_.insert(socketPath);
            if (!wasUnresponsive)
                ReportPlatformMessage(QStringLiteral("The application at %1 does not answer; it is not listed until it does.")
                                      .arg(socketPath));
        } else {
            unresponsive_.remove(socketPath);
        }
        *hr = err == ETIMEDOUT ? E_ORVAL_TIMEOUT : err ? E_ORVAL_DISCONNECTED : E_ORVAL_REFUSED;
        return {};
    }
    unresponsive_.remove(socketPath);
    auto app = MakeCom<RemoteApplication>(session);
    // The removal comes from the event loop, after the events the host sent before it
    // went away. The manager outlives the callback: its destructor clears it.
    RemoteApplication* raw = app.get();
    session->onClosed = [this, socketPath, raw] { applicationGone(socketPath, raw); };
    applications_.insert(socketPath, app);
    *added = true;
    return app;
}

// Entries whose process is gone are removed instead of being connected to. Paths that fail to
// connect are left out silently, so the enumerator holds only the applications reachable now. keep
// holds the manager for the whole call.
HRESULT MachineDebugManager::EnumApplications(ComPtr<IEnumRemoteDebugApplications>* ppeda)
{
    if (!ppeda)
        return E_POINTER;
    *ppeda = nullptr;
    ComPtr<MachineDebugManager> keep(this);
    QList<ComPtr<IRemoteDebugApplication>> items;
    for (const mdm::Entry& e : mdm::listEntries(directory_, mdm::EntryKind::Application)) {
        if (!mdm::processAlive(e.pid)) {
            mdm::removeIfStale(e);
            continue;
        }
        bool added = false;
        HRESULT hr = S_OK;
        ComPtr<RemoteApplication> app = applicationFor(e.path, &added, &hr);
        if (app)
            items.append(ComPtr<IRemoteDebugApplication>(app.get()));
    }
    *ppeda = MakeCom<ApplicationEnumerator>(items).get();
    return S_OK;
}

HRESULT MachineDebugManager::FindConnectionPoint(REFIID riid, ComPtr<IConnectionPoint>* ppCP)
{
    if (!ppCP)
        return E_POINTER;
    *ppCP = nullptr;
    // Only the manager-events interface has a point; any other IID gives CONNECT_E_NOCONNECTION
    // with *ppCP null.
    if (!(riid == IID_IMachineDebugManagerEvents))
        return CONNECT_E_NOCONNECTION;
    *ppCP = events_.get();
    return S_OK;
}

void MachineDebugManager::acceptAnnouncements()
{
    // Accepts until accept returns nothing, so one notifier activation can take several
    // connections.
    for (;;) {
        auto c = listener_.accept();
        if (!c)
            return;
        // Nothing from another user is read, not even its hello.
        if (!protocol::CheckPeerCredentials(c->fd(), ::geteuid(), nullptr))
            continue;
        auto a = std::make_unique<Announcement>();
        Announcement* raw = a.get();
        a->connection = std::move(c);
        a->notifier = std::make_unique<QSocketNotifier>(a->connection->fd(), QSocketNotifier::Read);
        a->expiry = std::make_unique<QTimer>();
        a->expiry->setSingleShot(true);
        // Both lambdas capture raw; they stop firing once dropAnnouncement disables the notifier,
        // stops the timer and has both deleted as context objects.
        QObject::connect(a->notifier.get(), &QSocketNotifier::activated, a->notifier.get(),
                         [this, raw] { serveAnnouncement(raw); });
        // The timer is single-shot and started only once. An announcement that is handling a
        // request when it fires is not dropped then, and has no expiry left afterwards.
        QObject::connect(a->expiry.get(), &QTimer::timeout, a->expiry.get(), [this, raw] {
            if (!raw->busy)
                dropAnnouncement(raw);
        });
        a->expiry->start(kAnnouncementIdleMs);
        announcements_.push_back(std::move(a));
    }
}

// After the erase, the Announcement and its connection are destroyed at once, while the notifier
// and timer, taken out of their unique_ptrs, are deleted later by the event loop. A pointer that
// is not in the list does nothing, so a second drop is harmless.
void MachineDebugManager::dropAnnouncement(Announcement* a)
{
    for (auto it = announcements_.begin(); it != announcements_.end(); ++it) {
        if (it->get() == a) {
            // Deleting the notifier or timer from inside its own signal is not safe;
            // hand the remains to the event loop.
            it->get()->notifier->setEnabled(false);
            it->get()->expiry->stop();
            it->get()->notifier.release()->deleteLater();
            it->get()->expiry.release()->deleteLater();
            announcements_.erase(it);
            return;
        }
    }
}

void MachineDebugManager::serveAnnouncement(Announcement* a)
{
    // A reentrant activation while a request is handled returns at once.
    if (a->busy)
        return;
    // keep holds the manager across the sinks called from handleAnnouncement.
    ComPtr<MachineDebugManager> keep(this);
    // The read happens once, up front. Messages already buffered are still processed before a
    // connection whose read failed is dropped.
    const bool open = a->connection->readAvailable() == protocol::FramedConnection::ReadStatus::Ok;
    Message m;
    while (a->connection->takeMessage(&m)) {
        // The first message must be a valid application hello; a bad one is answered with a
        // refusing hello carrying the reason, and the connection is dropped.
        if (!a->greeted) {
            QString why;
            const QString debuggerRole = QString::fromLatin1(protocol::kRoleDebugger);
            if (!protocol::validateHello(m, QString::fromLatin1(protocol::kRoleApplication), &why)) {
                a->connection->send(Message::hello(debuggerRole, { { "pid", double(::getpid()) } },
                                                   protocol::status::Refused, why),
                                    500);
                dropAnnouncement(a);
                return;
            }
            // greeted stays false if the answering hello cannot be sent, so the next message is
            // checked as a hello again.
            a->greeted = a->connection->send(Message::hello(debuggerRole, { { "pid", double(::getpid()) } }));
            continue;
        }
        // After the hello, only requests are answered; other messages are ignored.
        if (m.kind != Message::Kind::Request)
            continue;
        // The handlers may pump events; this connection must not be served again
        // meanwhile, nor dropped by its timer.
        a->busy = true;
        a->notifier->setEnabled(false);
        const Message reply = handleAnnouncement(m);
        a->busy = false;
        a->connection->send(reply, 1000);
        // The notifier is re-enabled only while the connection is open; if sending the reply
        // closed it, the check after the loop drops the announcement.
        if (a->connection->isOpen())
            a->notifier->setEnabled(true);
    }
    if (!open || !a->connection->isOpen())
        dropAnnouncement(a);
}

// The socket argument is checked before the request name, so even an unknown request without a
// valid socket gets InvalidArg.
Message MachineDebugManager::handleAnnouncement(const Message& request)
{
    QString socket;
    if (!protocol::readString(request.body, "socket", &socket) || !isApplicationSocket(socket))
        return Message::reply(request.id, protocol::status::InvalidArg, {},
                              QStringLiteral("argument 'socket' must name an application socket of the directory"));
    if (request.name == QLatin1String("mdm.applicationAdded")) {
        bool added = false;
        HRESULT hr = S_OK;
        ComPtr<RemoteApplication> app = applicationFor(socket, &added, &hr);
        // A failed connect is reported to the host with the status applicationFor chose. fireAdd
        // runs whether or not the application was already known, so a repeated announcement
        // notifies the sinks again with the same cookie.
        if (!app)
            return Message::reply(request.id, hr, {}, StatusMessage(hr));
        fireAdd(app.get());
        return Message::reply(request.id, protocol::status::Ok);
    }
    if (request.name == QLatin1String("mdm.applicationRemoved")) {
        qint64 code = -1;
        // Only codes from 0 through 0x7fffffff are stored; a missing or out-of-range code leaves
        // the exit code unchanged, and the removal happens either way.
        if (protocol::readInt(request.body, "exitCode", &code) && code >= 0 && code <= 0x7fffffff)
            if (ComPtr<RemoteApplication> app = applications_.value(socket))
                app->setExitCode(int(code));
        applicationGone(socket);
        return Message::reply(request.id, protocol::status::Ok);
    }
    return Message::reply(request.id, protocol::status::NotImpl, {}, QStringLiteral("unknown request: %1").arg(request.name));
}

// A request passes no expected pointer and removes whatever application has the path; a session's
// onClosed passes its own proxy and removes only that one.
void MachineDebugManager::applicationGone(const QString& socketPath, RemoteApplication* expected)
{
    auto it = applications_.find(socketPath);
    // A closed session whose socket already has a new application is not that one.
    if (it == applications_.end() || (expected && it->get() != expected))
        return;
    ComPtr<MachineDebugManager> keep(this);
    // app holds a reference across fireRemove, so the sinks get a live object after it has left
    // applications_.
    ComPtr<RemoteApplication> app = *it;
    applications_.erase(it);
    // Not taken up again by the next listing or announcement.
    if (app->session()->wasCutOff())
        cutOff_.insert(socketPath);
    // Clearing onClosed stops a later close of this session from running applicationGone again.
    app->session()->onClosed = nullptr;
    fireRemove(app.get());
    // The cookie is forgotten only after the sinks are told, so fireRemove still finds it; a later
    // add of the same path gets a new cookie.
    cookies_.remove(socketPath);
}

void MachineDebugManager::fireAdd(RemoteApplication* app)
{
    const QString path = app->session()->socketPath();
    // An unknown path gives 0, and cookies start at 1, so 0 means none yet. Example: the first add
    // of a path gets 1, a repeated announcement reuses 1, and a second path gets 2.
    DWORD cookie = cookies_.value(path);
    if (!cookie) {
        cookie = nextCookie_++;
        cookies_.insert(path, cookie);
    }
    events_->forEach<IMachineDebugManagerEvents>(
        [app, cookie](IMachineDebugManagerEvents* s) { s->onAddApplication(app, cookie); });
}

void MachineDebugManager::fireRemove(RemoteApplication* app)
{
    const DWORD cookie = cookies_.value(app->session()->socketPath());
    events_->forEach<IMachineDebugManagerEvents>(
        [app, cookie](IMachineDebugManagerEvents* s) { s->onRemoveApplication(app, cookie); });
}

} // namespace orval::platform
