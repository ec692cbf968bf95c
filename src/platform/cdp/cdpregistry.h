// The debuggees this debugger reaches over the DevTools protocol: Node.js processes and
// Chromium pages it started, and those found at the endpoints the user listed. Every
// machine debug manager of the process lists them beside the local
// applications and hears when one comes or goes.
#pragma once

#include "platform/cdp/cdpapplication.h"

#include <QProcess>

class QNetworkAccessManager;

namespace orval::platform::cdp {

class BrowserLaunch;
class CdpRegistry;

// One `node --inspect-brk` process started by the debugger.
class NodeLaunch : public QObject {
public:
    NodeLaunch(QString file, QStringList scriptArguments);
    ~NodeLaunch() override;

    QProcess& process() { return process_; }
    // What the process wrote to stdout and stderr, capped.
    QByteArray output() const { return output_; }
    bool failed() const { return failed_; }
    QString error() const { return error_; }
    // The application, once it stands at its first statement; null before and after.
    ComPtr<CdpApplication> application() const { return application_; }

    // Where the script's output goes, without the inspector's notes about itself; unset,
    // to the debugger's own standard output and error. Set right after the launch: nothing
    // arrives before the event loop runs again.
    std::function<void(const QByteArray& data, bool fromStderr)> onOutput;
    // The process ended, after its last output was handed on.
    std::function<void(int exitCode, bool crashed)> onFinished;

    static constexpr qsizetype kMaxOutput = 1 << 20;
    static constexpr int kStartTimeoutMs = 10000;

private:
    friend class CdpRegistry;
    void start();
    void readOutput(bool fromStderr);
    void fail(const QString& why);
    void connectTo(const QUrl& url);
    void forward(const QByteArray& data, bool fromStderr);
    void emitOutput(const QByteArray& data, bool fromStderr);

    QString file_;
    QStringList arguments_;
    QProcess process_;
    QByteArray output_;
    QByteArray stderrLine_;
    QByteArray forwardLine_;
    bool connecting_ = false;
    bool announced_ = false;
    bool failed_ = false;
    QString error_;
    std::shared_ptr<CdpTarget> target_;
    ComPtr<CdpApplication> application_;
};

class CdpRegistry {
public:
    static CdpRegistry& instance();

    using Listener = std::function<void(IRemoteDebugApplication* app, bool added, DWORD cookie)>;
    int addListener(Listener listener);
    void removeListener(int id);

    QList<ComPtr<CdpApplication>> applications() const;

    // Starts `node --inspect-brk=127.0.0.1:0 FILE ARGS...`; the application is announced
    // once the script stands at its first statement. A launch that fails sets failed().
    std::shared_ptr<NodeLaunch> launchNode(const QString& file, const QStringList& scriptArguments = {});

    // The program that runs Node.js scripts; ORVAL_NODE overrides "node" on the path.
    static QString nodeProgram();

    // Starts Chromium on the address (a file:// or web address) with a private profile;
    // with debugging, each page it shows is announced as an application, the first one
    // when its first script stands at its first statement. A launch that fails sets
    // failed().
    std::shared_ptr<BrowserLaunch> launchPage(const QString& address, bool debugging, bool headless);
    // The browser; ORVAL_CHROMIUM overrides "chromium" on the path. Empty when none is found.
    static QString browserProgram();

    // Asks the inspector endpoints the user listed for their debuggees (Node.js scripts and
    // browser pages) and attaches to the ones not known yet; they are announced as they
    // come. Returns at once.
    void discover();
    // "host:port" entries asked by discover(): ORVAL_CDP_ENDPOINTS (comma-separated) when
    // set, else the list the program set (none by default, so that a test or a tool never
    // picks up whatever debuggee happens to run on the machine).
    QStringList endpoints() const;
    void setEndpoints(const QStringList& endpoints) { endpoints_ = endpoints; }

private:
    friend class NodeLaunch;
    friend class BrowserLaunch;
    void add(const ComPtr<CdpApplication>& app);
    void remove(CdpApplication* app);
    void dropLaunch(NodeLaunch* launch);
    void dropBrowser(BrowserLaunch* launch);

    struct Entry {
        ComPtr<CdpApplication> app;
        DWORD cookie;
    };
    QList<Entry> apps_;
    QMap<int, Listener> listeners_;
    int nextListener_ = 1;
    DWORD nextCookie_ = 0x10000;
    QList<std::shared_ptr<NodeLaunch>> launches_;
    QList<std::shared_ptr<BrowserLaunch>> browsers_;
    QStringList endpoints_;
    // Debuggees found at an endpoint, by their WebSocket address, while connected.
    QMap<QString, std::shared_ptr<CdpTarget>> discovered_;
    QNetworkAccessManager* network_ = nullptr;
    int pendingLists_ = 0;
};

} // namespace orval::platform::cdp
