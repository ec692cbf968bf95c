/*
 * Fetches the update-information file with a bounded wait and a capped size, judges it against the
 * running version and shows the outcome. Check starts the request, a deadline timer and a progress
 * watch, and either of the last two can abort it. onFinished turns the reply into a TUpdateResult,
 * through Evaluate when the transfer succeeded, and emits Finished. TCheckUpdateCommand disables
 * its action while a check runs, enables it again on Finished and hands the result to showResult.
 */
#include "shell/UpdateCheck.h"

#include "shell/ProjectLinks.h"

#include <QAction>
#include <QDesktopServices>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMainWindow>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QVersionNumber>
#include <QWidget>

TUpdateChecker::TUpdateChecker(QObject* parent)
    : QObject(parent), network_(new QNetworkAccessManager(this)), deadline_(new QTimer(this))
{
    // The transfer time-out only notices silence; a server that drips a byte now and then is
    // cut off by the deadline of the whole check.
    deadline_->setSingleShot(true);
    // The flag lets onFinished report this abort as a time-out; the lambda acts only while a reply
    // is current.
    connect(deadline_, &QTimer::timeout, this, [this] {
        if (reply_) {
            timedOut_ = true;
            reply_->abort();
        }
    });
}

void TUpdateChecker::Check(const QUrl& address, const QString& currentVersion)
{
    // An earlier check is dropped. It is disconnected first, so its abort sends nothing into this
    // object and only the new check reports Finished.
    if (reply_) {
        QNetworkReply* old = reply_;
        reply_ = nullptr;
        old->disconnect(this);
        old->abort();
        old->deleteLater();
    }
    address_ = address;
    current_ = currentVersion;
    // Both flags belong to a single check and are reset before the new request can set them.
    tooLarge_ = false;
    timedOut_ = false;
    if (!address.isValid() || address.scheme().isEmpty()) {
        TUpdateResult result;
        result.address = address;
        result.error = QStringLiteral("no update address is set");
        // Always asynchronous, as a network answer would be.
        QMetaObject::invokeMethod(this, [this, result] { emit Finished(result); }, Qt::QueuedConnection);
        return;
    }
    QNetworkRequest request(address);
    request.setTransferTimeout(TimeoutMs);
    // Up to 5 redirects are followed, and AlwaysNetwork keeps a cached copy from hiding a newly
    // published file.
    request.setMaximumRedirectsAllowed(5);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("orvaler/") + currentVersion);
    QNetworkReply* reply = network_->get(request);
    reply_ = reply;
    deadline_->start(TimeoutMs);
    // A file that grows past the cap is not read to its end.
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64 received, qint64 total) {
        // total is the size the server announces, or -1 when it is unknown, so a file declared too
        // large is stopped before its body arrives; received catches a server that sends more than
        // it announced.
        if (received > MaxFileSize || total > MaxFileSize) {
            tooLarge_ = true;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onFinished(reply); });
}

void TUpdateChecker::onFinished(QNetworkReply* reply)
{
    reply->deleteLater();
    if (reply != reply_)
        return;
    reply_ = nullptr;
    deadline_->stop();
    TUpdateResult result;
    // The order matters. The size cap and the deadline both end the reply with abort(), which
    // shows up as OperationCanceledError, so the flags are checked before the reply's own error.
    // With the defaults the texts read "64 KB" and, for 15000 ms, (15000 + 999) / 1000 = 15
    // seconds.
    if (tooLarge_) {
        result.error = QStringLiteral("the update information is larger than %1 KB").arg(MaxFileSize / 1024);
    } else if (timedOut_ || reply->error() == QNetworkReply::OperationCanceledError) {
        result.error = QStringLiteral("no answer within %1 seconds").arg((TimeoutMs + 999) / 1000);
    } else if (reply->error() != QNetworkReply::NoError) {
        result.error = reply->errorString();
    } else {
        // Reading one byte past the cap lets Evaluate see an oversized body: at most 65537 bytes
        // come back, and 65537 is more than 65536.
        result = Evaluate(reply->read(MaxFileSize + 1), current_);
    }
    result.address = address_;
    emit Finished(result);
}

TUpdateResult TUpdateChecker::Evaluate(const QByteArray& body, const QString& currentVersion)
{
    TUpdateResult result;
    if (body.size() > MaxFileSize) {
        result.error = QStringLiteral("the update information is larger than %1 KB").arg(MaxFileSize / 1024);
        return result;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &parseError);
    // Anything other than a JSON object, or an object without a string "version", gives an empty
    // version and so an invalid file.
    const QString version = doc.isObject() ? doc.object().value(QStringLiteral("version")).toString().trimmed() : QString();
    qsizetype suffix = 0;
    // suffix marks where parsing stopped. Requiring it to equal the length rejects trailing text:
    // "1.2.0" passes, while "1.2.0-beta" stops at 5 of 10 characters and fails.
    const QVersionNumber latest = QVersionNumber::fromString(version, &suffix);
    if (version.isEmpty() || latest.isNull() || suffix != version.size()) {
        result.error = QStringLiteral("the update information is not valid");
        return result;
    }
    result.latestVersion = version;
    // Notes are cut to 2000 characters; a missing "notes" gives an empty string.
    result.notes = doc.object().value(QStringLiteral("notes")).toString().left(2000);
    // Only a strictly greater version counts as Newer: with this build at 1.0.0, a file saying
    // 1.2.0 is Newer, and one saying 1.0.0 or 0.9 is Current.
    result.outcome = latest > QVersionNumber::fromString(currentVersion) ? TUpdateResult::Newer : TUpdateResult::Current;
    return result;
}

TCheckUpdateCommand::TCheckUpdateCommand(QWidget* window)
    : QObject(window), Checker(new TUpdateChecker(this)), window_(window)
{
    setObjectName(QStringLiteral("AutoUpdateActionList"));
    CheckUpdateAction = new QAction(QStringLiteral("Check Update..."), window);
    CheckUpdateAction->setObjectName(QStringLiteral("CheckUpdateAction"));
    CheckUpdateAction->setToolTip(QStringLiteral("Check Update"));
    window->addAction(CheckUpdateAction);
    showResult = [this](const TUpdateResult& result) { showResultBox(result); };
    // These are the defaults; if showResult is cleared, a result is shown nowhere.
    openInBrowser = [](const QUrl& url) { return QDesktopServices::openUrl(url); };

    connect(CheckUpdateAction, &QAction::triggered, this, [this] {
        // One check at a time; the command comes back when the answer is shown.
        CheckUpdateAction->setEnabled(false);
        const QUrl address = UpdateAddress();
        // The window need not be a QMainWindow; if it is not, no status text is shown.
        if (auto* main = qobject_cast<QMainWindow*>(window_))
            main->statusBar()->showMessage(QStringLiteral("Checking for updates at %1 ...").arg(address.toDisplayString()));
        Checker->Check(address, ProgramVersion());
    });
    connect(Checker, &TUpdateChecker::Finished, this, [this](const TUpdateResult& result) {
        CheckUpdateAction->setEnabled(true);
        if (auto* main = qobject_cast<QMainWindow*>(window_))
            main->statusBar()->clearMessage();
        if (showResult)
            showResult(result);
    });
}

QString TCheckUpdateCommand::ResultText(const TUpdateResult& result)
{
    // Newer and Current return at once; Failed falls through to the error text.
    switch (result.outcome) {
    case TUpdateResult::Newer:
        return QStringLiteral("A newer version of Orvaler is available: %1 (this is %2).")
            .arg(result.latestVersion, ProgramVersion());
    case TUpdateResult::Current:
        return QStringLiteral("No update is available: Orvaler %1 is up to date.").arg(ProgramVersion());
    case TUpdateResult::Failed:
        break;
    }
    QString why = result.error.trimmed();
    // Trailing full stops are dropped because the template adds its own: "Host not found." ends up
    // as "...: Host not found."
    while (why.endsWith(u'.'))
        why.chop(1);
    return QStringLiteral("Could not check for updates at %1: %2.").arg(result.address.toDisplayString(), why);
}

void TCheckUpdateCommand::showResultBox(const TUpdateResult& result)
{
    // The notes come from the server: shown as plain text, never as markup with links.
    QString text = ResultText(result);
    if (!result.notes.isEmpty())
        text += QStringLiteral("\n\n") + result.notes;
    // A Failed result gets the warning icon and any other result the information icon; Close is
    // the only button unless Download is added below.
    QMessageBox box(result.outcome == TUpdateResult::Failed ? QMessageBox::Warning : QMessageBox::Information,
                    QStringLiteral("Check Update"), QString(), QMessageBox::Close, window_);
    box.setObjectName(QStringLiteral("CheckUpdateBox"));
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    QPushButton* download = nullptr;
    if (result.outcome == TUpdateResult::Newer)
        download = box.addButton(QStringLiteral("Download"), QMessageBox::AcceptRole);
    box.exec();
    // Download opens the project's home page, not the address of the update file.
    if (download && box.clickedButton() == download && openInBrowser)
        openInBrowser(ProjectAddress());
}
