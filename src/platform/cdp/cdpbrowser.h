// Chromium started by the debugger to show a page: a private profile, the DevTools port
// on the loopback, and one application per page the browser shows.
#pragma once

#include "platform/cdp/cdpapplication.h"

#include <QMap>
#include <QProcess>

namespace orval::platform::cdp {

class BrowserLaunch : public QObject {
public:
    struct Options {
        // A file:// or web address.
        QString address;
        // Without it the browser opens no DevTools port: the page runs and nobody can
        // attach to it.
        bool debugging = true;
        // No window; for tests and machines without a display.
        bool headless = false;
    };

    explicit BrowserLaunch(Options options);
    ~BrowserLaunch() override;

    const Options& options() const { return options_; }
    QProcess& process() { return process_; }
    bool failed() const { return failed_; }
    QString error() const { return error_; }
    bool running() const { return process_.state() != QProcess::NotRunning; }
    // The private profile folder (mode 0700), removed when the browser ends.
    QString profileDirectory() const { return profile_; }
    // The DevTools port the browser picked, once read; 0 before and without debugging.
    quint16 port() const { return port_; }
    // The page the browser was started with, once it stands at its first statement (or
    // loaded without running a script); null before and after.
    ComPtr<CdpApplication> application() const;
    // Every page of the browser that is attached now.
    QList<ComPtr<CdpApplication>> applications() const;
    // What the browser wrote to stderr, capped.
    QByteArray errorOutput() const { return stderr_; }
    // Ends the browser and everything it started; its profile goes with it.
    void terminate();

    static constexpr int kStartTimeoutMs = 30000;
    static constexpr int kMaxPages = 100;
    static constexpr qsizetype kMaxErrorOutput = 64 * 1024;

private:
    friend class CdpRegistry;
    void start();
    void fail(const QString& why);
    void pollPort();
    void connectBrowser(const QString& browserPath);
    void browserEvent(const QString& method, const QJsonObject& params);
    void attachPage(const QString& targetId, const QString& url);
    void pageGone(const QString& targetId);
    void ended();

    struct Page {
        std::shared_ptr<CdpTarget> target;
        ComPtr<CdpApplication> application;
        bool first = false;
    };

    Options options_;
    QProcess process_;
    QString profile_;
    QByteArray stderr_;
    quint16 port_ = 0;
    bool failed_ = false;
    bool firstPageSeen_ = false;
    bool firstAnnounced_ = false;
    QString error_;
    std::shared_ptr<CdpSession> browser_;
    QMap<QString, Page> pages_;
};

} // namespace orval::platform::cdp
