#include "platform/cdp/cdpbrowser.h"

#include "platform/cdp/cdpregistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace orval::platform::cdp {

namespace {

constexpr int kPollMs = 50;

// Runs the browser and removes its profile when it ended, also when the debugger is
// gone by then. The folder and the browser's arguments are positional parameters, never
// part of the script. A TERM for the group ends the browser; the shell waits for it and
// still cleans up.
const char kGuardScript[] = "d=$1; shift; trap : TERM INT HUP; \"$@\"; s=$?; rm -rf -- \"$d\"; exit $s";

} // namespace

QString CdpRegistry::browserProgram()
{
    const QString configured = qEnvironmentVariable("ORVAL_CHROMIUM");
    if (!configured.isEmpty())
        return configured;
    for (const char* name : { "chromium", "chromium-browser" }) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!found.isEmpty())
            return found;
    }
    return {};
}

std::shared_ptr<BrowserLaunch> CdpRegistry::launchPage(const QString& address, bool debugging, bool headless)
{
    auto launch = std::make_shared<BrowserLaunch>(BrowserLaunch::Options { address, debugging, headless });
    browsers_.append(launch);
    launch->start();
    return launch;
}

void CdpRegistry::dropBrowser(BrowserLaunch* launch)
{
    for (qsizetype i = 0; i < browsers_.size(); ++i) {
        if (browsers_[i].get() == launch) {
            // Not from inside the process's own signal.
            std::shared_ptr<BrowserLaunch> keep = browsers_.takeAt(i);
            QTimer::singleShot(0, [keep] {});
            return;
        }
    }
}

BrowserLaunch::BrowserLaunch(Options options)
    : options_(std::move(options))
{
}

BrowserLaunch::~BrowserLaunch()
{
    process_.disconnect(this);
    for (Page& page : pages_) {
        page.target->onClosed = nullptr;
        page.target.reset();
    }
    if (browser_) {
        browser_->onEvent = nullptr;
        browser_->onClosed = nullptr;
        browser_->close();
    }
}

ComPtr<CdpApplication> BrowserLaunch::application() const
{
    for (const Page& page : pages_)
        if (page.first)
            return page.application;
    return {};
}

QList<ComPtr<CdpApplication>> BrowserLaunch::applications() const
{
    QList<ComPtr<CdpApplication>> list;
    for (const Page& page : pages_)
        if (page.application)
            list.append(page.application);
    return list;
}

void BrowserLaunch::fail(const QString& why)
{
    if (failed_)
        return;
    failed_ = true;
    error_ = why;
}

void BrowserLaunch::start()
{
    const QString program = CdpRegistry::browserProgram();
    if (program.isEmpty() || !QFileInfo(program).isExecutable()) {
        fail(program.isEmpty() ? QStringLiteral("Chromium is not installed.")
                               : QStringLiteral("Chromium (\"%1\") is not installed.").arg(program));
        return;
    }
    // mkdtemp: a new folder that only this user can enter.
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/orval-page-XXXXXX"));
    if (!dir.isValid()) {
        fail(QStringLiteral("Can't create a profile folder for Chromium: %1").arg(dir.errorString()));
        return;
    }
    dir.setAutoRemove(false);
    profile_ = dir.path();
    ::chmod(QFile::encodeName(profile_).constData(), 0700);

    QStringList arguments { QStringLiteral("--user-data-dir=") + profile_, QStringLiteral("--no-first-run"),
                            QStringLiteral("--no-default-browser-check"), QStringLiteral("--disable-background-networking"),
                            QStringLiteral("--disable-component-update"), QStringLiteral("--password-store=basic") };
    // Chromium refuses to run as root with its sandbox; nobody else loses it.
    if (::geteuid() == 0)
        arguments << QStringLiteral("--no-sandbox");
    if (options_.headless)
        arguments << QStringLiteral("--headless=new");
    if (options_.debugging) {
        // Port 0: the browser picks a free one and writes it into the profile. Chromium
        // listens on the loopback only.
        arguments << QStringLiteral("--remote-debugging-port=0");
        // The page is opened once the debugger is attached, so that none of its scripts
        // runs unseen.
        arguments << QStringLiteral("about:blank");
    } else {
        arguments << options_.address;
    }
    process_.setProgram(QStringLiteral("/bin/sh"));
    process_.setArguments(QStringList { QStringLiteral("-c"), QString::fromLatin1(kGuardScript),
                                        QStringLiteral("orval-browser"), profile_, program }
                          + arguments);
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.setStandardInputFile(QProcess::nullDevice());
    // Its own process group, so that ending the browser ends all its processes, and the
    // browser runs on when the debugger ends.
    process_.setChildProcessModifier([] { ::setsid(); });
    QObject::connect(&process_, &QProcess::readyReadStandardError, this, [this] {
        const QByteArray data = process_.readAllStandardError();
        if (stderr_.size() < kMaxErrorOutput)
            stderr_.append(data.left(kMaxErrorOutput - stderr_.size()));
    });
    QObject::connect(&process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
        if (e != QProcess::FailedToStart)
            return;
        fail(QStringLiteral("Can't start Chromium: %1").arg(process_.errorString()));
        // Nothing will end, so nothing else cleans up.
        QDir(profile_).removeRecursively();
        CdpRegistry::instance().dropBrowser(this);
    });
    QObject::connect(&process_, &QProcess::finished, this, [this] { ended(); });
    process_.start();
    if (!options_.debugging)
        return;
    auto* poll = new QTimer(this);
    poll->setInterval(kPollMs);
    QObject::connect(poll, &QTimer::timeout, this, [this, poll] {
        if (port_ || failed_) {
            poll->stop();
            poll->deleteLater();
            return;
        }
        pollPort();
    });
    poll->start();
    QTimer::singleShot(kStartTimeoutMs, this, [this] {
        if (!failed_ && !firstAnnounced_) {
            fail(port_ ? QStringLiteral("Can't attach to the page in Chromium in time")
                       : QStringLiteral("Chromium did not open its debugging port in time"));
            if (!port_)
                terminate();
        }
    });
}

void BrowserLaunch::pollPort()
{
    QFile file(profile_ + QStringLiteral("/DevToolsActivePort"));
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QList<QByteArray> lines = file.read(4096).split('\n');
    // Written as "PORT\n/devtools/browser/ID"; a half-written file is read again later.
    if (lines.size() < 2)
        return;
    bool ok = false;
    const uint port = lines[0].trimmed().toUInt(&ok);
    static const QRegularExpression browserPath(QStringLiteral("^/devtools/browser/[A-Za-z0-9-]{1,128}$"));
    const QString path = QString::fromLatin1(lines[1].trimmed());
    if (!ok || port == 0 || port > 65535 || !browserPath.match(path).hasMatch())
        return;
    port_ = quint16(port);
    connectBrowser(path);
}

void BrowserLaunch::connectBrowser(const QString& browserPath)
{
    QUrl url;
    url.setScheme(QStringLiteral("ws"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(port_);
    url.setPath(browserPath);
    browser_ = CdpSession::connect(url, [this](bool ok) {
        if (!ok) {
            fail(QStringLiteral("Can't connect to Chromium's debugging port"));
            return;
        }
        browser_->onEvent = [this](const QString& method, const QJsonObject& params) { browserEvent(method, params); };
        // Every page, the one it was started with included, is reported as it comes.
        browser_->post(QStringLiteral("Target.setDiscoverTargets"), { { "discover", true } });
    });
}

void BrowserLaunch::browserEvent(const QString& method, const QJsonObject& params)
{
    if (method == QLatin1String("Target.targetCreated")) {
        const QJsonObject info = params.value(QStringLiteral("targetInfo")).toObject();
        if (info.value(QStringLiteral("type")).toString() == QLatin1String("page"))
            attachPage(info.value(QStringLiteral("targetId")).toString(), info.value(QStringLiteral("url")).toString());
    } else if (method == QLatin1String("Target.targetDestroyed")) {
        pageGone(params.value(QStringLiteral("targetId")).toString());
    }
}

void BrowserLaunch::attachPage(const QString& targetId, const QString& url)
{
    // The address is made here from the port we read and an id of the browser's own form:
    // a page cannot send the debugger anywhere else.
    static const QRegularExpression idForm(QStringLiteral("^[A-Za-z0-9]{1,64}$"));
    if (!idForm.match(targetId).hasMatch() || pages_.contains(targetId) || pages_.size() >= kMaxPages)
        return;
    const bool first = !firstPageSeen_ && url == QLatin1String("about:blank");
    firstPageSeen_ = firstPageSeen_ || first;
    QUrl ws;
    ws.setScheme(QStringLiteral("ws"));
    ws.setHost(QStringLiteral("127.0.0.1"));
    ws.setPort(port_);
    ws.setPath(QStringLiteral("/devtools/page/") + targetId);
    auto session = CdpSession::connect(ws, [this, targetId, first](bool ok) {
        auto it = pages_.find(targetId);
        if (it == pages_.end())
            return;
        if (!ok) {
            if (first)
                fail(QStringLiteral("Can't connect to the page in Chromium"));
            pages_.erase(it);
            return;
        }
        std::shared_ptr<CdpTarget> target = it->target;
        target->onClosed = [this, targetId] { pageGone(targetId); };
        auto announce = [this, targetId] {
            auto page = pages_.find(targetId);
            if (page == pages_.end())
                return;
            firstAnnounced_ = firstAnnounced_ || page->first;
            page->application = MakeCom<CdpApplication>(page->target);
            CdpRegistry::instance().add(page->application);
        };
        if (first) {
            const QUrl address(options_.address);
            target->startPage(announce, address);
        } else {
            target->isPage = true;
            target->start(announce, false);
        }
    });
    auto target = std::make_shared<CdpTarget>(session);
    QString shown = first ? options_.address : url;
    const QString tail = QUrl(shown).fileName();
    target->name = QStringLiteral("%1 (Chromium)").arg((tail.isEmpty() ? shown : tail).left(1024));
    pages_.insert(targetId, Page { target, {}, first });
}

void BrowserLaunch::pageGone(const QString& targetId)
{
    auto it = pages_.find(targetId);
    if (it == pages_.end())
        return;
    Page page = *it;
    pages_.erase(it);
    page.target->onClosed = nullptr;
    if (page.target->session())
        page.target->session()->close();
    if (page.application)
        CdpRegistry::instance().remove(page.application.get());
}

void BrowserLaunch::terminate()
{
    const qint64 pid = process_.processId();
    if (pid > 0)
        ::kill(-pid_t(pid), SIGTERM);
}

void BrowserLaunch::ended()
{
    if (options_.debugging && !firstAnnounced_ && !failed_)
        fail(QStringLiteral("Chromium ended before the page was attached"));
    const QStringList ids = pages_.keys();
    for (const QString& id : ids)
        pageGone(id);
    if (browser_) {
        browser_->onEvent = nullptr;
        browser_->close();
    }
    // The guard removed the profile; a guard that was killed could not.
    if (!profile_.isEmpty() && QFileInfo::exists(profile_))
        QDir(profile_).removeRecursively();
    CdpRegistry::instance().dropBrowser(this);
}

} // namespace orval::platform::cdp
