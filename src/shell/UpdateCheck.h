#pragma once
// "Check Update...": reads the update-information file from the update address and tells
// the user whether a newer version exists, that there is none, or that the address could
// not be read. The file is a small JSON object:
//     { "version": "1.2.0", "notes": "What changed, in a line or two." }
// The wait is bounded and the file's size is capped, so a slow or hostile server can
// neither hang nor flood the program.

#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>

class QAction;
class QTimer;
class QNetworkAccessManager;

class QWidget;

struct TUpdateResult {
    enum Outcome { Newer, Current, Failed };
    Outcome outcome = Failed;
    QString latestVersion; // as the file gives it
    QString notes;
    QString error; // for Failed
    QUrl address;  // what was read
};

class TUpdateChecker : public QObject {
    Q_OBJECT
public:
    explicit TUpdateChecker(QObject* parent = nullptr);

    // Starts reading `address`; Finished follows exactly once, also on failure. A check that
    // is still running is abandoned.
    void Check(const QUrl& address, const QString& currentVersion);
    bool Busy() const { return reply_ != nullptr; }

    // Compares the file's text with the running version.
    static TUpdateResult Evaluate(const QByteArray& body, const QString& currentVersion);

    int TimeoutMs = 15000;
    static constexpr qint64 MaxFileSize = 64 * 1024;

signals:
    void Finished(const TUpdateResult& result);

private:
    void onFinished(QNetworkReply* reply);
    QNetworkAccessManager* network_;
    QTimer* deadline_;
    QPointer<QNetworkReply> reply_;
    QUrl address_;
    QString current_;
    bool tooLarge_ = false;
    bool timedOut_ = false;
};

// The Help menu's command: runs the checker and shows what came out of it.
class TCheckUpdateCommand : public QObject {
    Q_OBJECT
public:
    explicit TCheckUpdateCommand(QWidget* window);

    QAction* CheckUpdateAction;
    TUpdateChecker* Checker;

    // The text the user is shown for a result.
    static QString ResultText(const TUpdateResult& result);

    // Replaceable so tests see the answer without a modal loop; the default shows a message
    // box whose Download button opens the project address.
    std::function<void(const TUpdateResult&)> showResult;
    std::function<bool(const QUrl&)> openInBrowser;

private:
    void showResultBox(const TUpdateResult& result);
    QWidget* window_;
};
