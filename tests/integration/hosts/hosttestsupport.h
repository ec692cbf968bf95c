#pragma once
// What the host tests share: a private machine debug manager directory and registry file
// per test, cscript processes started with them, a minimal debugger client over the real
// debug protocol, and a debugger socket that receives the hosts' announcements.

#include "platform/protocol/framedconnection.h"
#include "platform/protocol/syncrequester.h"

#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace hosttest {

using orval::protocol::Message;

// A temporary home for one test: scripts, the MDM directory and the registry file.
class Sandbox {
public:
    Sandbox();
    QString path() const { return dir_.path(); }
    QString mdmDir() const { return dir_.path() + QStringLiteral("/mdm"); }
    QString registryFile() const { return dir_.path() + QStringLiteral("/registry.json"); }
    // Writes a script file and returns its absolute path.
    QString writeScript(const QString& name, const QString& text) const;
    QProcessEnvironment environment() const;

private:
    QTemporaryDir dir_;
};

QString cscriptPath();

struct RunResult {
    int exitCode = -1;
    bool finished = false;
    QString out, err;
};

// Runs cscript to the end (bounded) and collects its output.
RunResult runCscript(const Sandbox& sandbox, const QStringList& args, int timeoutMs = 20000);

// A cscript process that keeps running while the test talks to it.
class HostProcess {
public:
    explicit HostProcess(const Sandbox& sandbox) : sandbox_(sandbox) {}
    ~HostProcess();
    bool start(const QStringList& args);
    qint64 pid() const { return process_.processId(); }
    // The application socket this process published, waiting at most timeoutMs.
    QString waitForSocket(int timeoutMs = 10000);
    bool waitFinished(int timeoutMs = 20000);
    int exitCode() const { return process_.exitCode(); }
    QString out();
    QString err();
    QProcess& process() { return process_; }

private:
    const Sandbox& sandbox_;
    QProcess process_;
    QString out_, err_;
};

// A debugger's connection to an application.
class DebugClient {
public:
    bool connect(const QString& socketPath, QString* why = nullptr);
    Message call(const QString& op, const QJsonObject& args = {}, int timeoutMs = 5000);
    // Waits for an event of that name, keeping other events for later.
    bool waitEvent(const QString& name, Message* out, int timeoutMs = 10000);
    void close();
    bool isOpen() const { return connection_ && connection_->isOpen(); }

    // Conveniences for the usual sequence.
    qint64 topFrame();
    qint64 topCode();
    // (line from 0) of the current statement, through code.info and doc.lineOfPosition.
    int currentLine();
    QJsonObject evaluate(qint64 frame, const QString& text, unsigned flags = 0, int timeoutMs = 10000,
                         qint32* status = nullptr);
    // Locals of a frame as name -> value.
    QMap<QString, QString> locals(qint64 frame);
    qint64 codeAtLine(qint64 doc, int line);
    qint64 firstDocument();

private:
    std::unique_ptr<orval::protocol::FramedConnection> connection_;
    std::unique_ptr<orval::protocol::SyncRequester> requester_;
    std::deque<Message> events_;
};

// A debugger socket in the MDM directory that answers announcements. onAdded runs, on
// the listener's thread, before the reply to "mdm.applicationAdded" goes out.
class FakeDebugger {
public:
    using Handler = std::function<void(const QString& socket, qint64 pid)>;
    explicit FakeDebugger(const QString& mdmDir, Handler onAdded = {}, Handler onRemoved = {});
    ~FakeDebugger();
    std::atomic<int> added{0}, removed{0};

private:
    Handler onAdded_, onRemoved_;
    QString path_;
    std::atomic<bool> quit_{false};
    std::thread thread_;
};

// Polls `condition` until it holds or the time passes.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs);

} // namespace hosttest
