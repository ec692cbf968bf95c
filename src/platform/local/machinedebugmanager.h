// The machine debug manager of this debugger process: lists the debuggable
// applications of the per-user directory and tells its sinks when one starts or ends.
//
// It publishes a debugger socket in the directory. A starting application announces
// itself there and waits for the answer, which is sent only after every
// onAddApplication handler returned: a handler that connects and asks for a break
// stops the script at its first statement. Everything runs on the UI thread.
#pragma once

#include "platform/local/connectionpoint.h"
#include "platform/local/remoteapplication.h"
#include "platform/protocol/framedconnection.h"

#include <QMap>
#include <QSet>

#include <list>
#include <memory>

class QSocketNotifier;
class QTimer;

namespace orval::platform {

class MachineDebugManager : public ComObject<IMachineDebugManager, IConnectionPointContainer> {
public:
    // Makes the directory usable and starts listening; a failure status when the
    // directory cannot be made usable or the socket cannot be published.
    static HRESULT Create(ComPtr<MachineDebugManager>* out, QString* error = nullptr);
    ~MachineDebugManager() override;

    HRESULT EnumApplications(ComPtr<IEnumRemoteDebugApplications>* ppeda) override;
    HRESULT FindConnectionPoint(REFIID riid, ComPtr<IConnectionPoint>* ppCP) override;

    const QString& directory() const { return directory_; }
    QString socketPath() const { return listener_.path(); }

    // Time bound of the connect and hello when connecting to an application.
    static constexpr int kConnectTimeoutMs = 2000;
    // The bound for an application that did not answer the last time, until it does:
    // a stopped host costs every listing this much, not the full bound.
    static constexpr int kUnresponsiveConnectTimeoutMs = 250;

private:
    MachineDebugManager() = default;

    struct Announcement {
        std::unique_ptr<protocol::FramedConnection> connection;
        std::unique_ptr<QSocketNotifier> notifier;
        std::unique_ptr<QTimer> expiry;
        bool greeted = false;
        bool busy = false;
    };

    // The application of a socket: the known one, or a new connection. *added is true
    // when it was not known before.
    ComPtr<RemoteApplication> applicationFor(const QString& socketPath, bool* added, HRESULT* hr);
    bool isApplicationSocket(const QString& path) const;
    void acceptAnnouncements();
    void serveAnnouncement(Announcement* a);
    void dropAnnouncement(Announcement* a);
    protocol::Message handleAnnouncement(const protocol::Message& request);
    void applicationGone(const QString& socketPath, RemoteApplication* expected = nullptr);
    void fireAdd(RemoteApplication* app);
    void fireRemove(RemoteApplication* app);

    QString directory_;
    protocol::LocalListener listener_;
    std::unique_ptr<QSocketNotifier> listenNotifier_;
    std::list<std::unique_ptr<Announcement>> announcements_;
    QMap<QString, ComPtr<RemoteApplication>> applications_;
    QMap<QString, DWORD> cookies_;
    QSet<QString> unresponsive_;
    QSet<QString> cutOff_; // applications that sent more than the debugger takes
    DWORD nextCookie_ = 1;
    ComPtr<ConnectionPoint> events_ = MakeCom<ConnectionPoint>(IID_IMachineDebugManagerEvents);
};

} // namespace orval::platform
