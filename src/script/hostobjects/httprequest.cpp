/*
 * Implements the script's HTTP request object in three flavours over Qt networking. open validates
 * the method and URL, stores them with the async flag in an HttpPending and reports readyState 1.
 * setRequestHeader adds to that pending state, and send copies it into an HttpWorker::Request and
 * passes it, with a fresh HttpExchange, to the worker's own thread. The worker's reply handlers
 * fill the exchange under its mutex and notify its condition variable. The script thread waits for
 * that exchange either by blocking in wait, for a synchronous send or waitForResponse, or, for
 * async requests, through a registered pump. deliver turns each readyState advance into an
 * onreadystatechange call on the script thread, and the response members read the exchange only
 * once done is set.
 */
#include "script/hostobjects/httprequest.h"

#include "script/hostobjects/charset.h"
#include "script/hostobjects/hostenvironment.h"
#include "script/hostobjects/xmldom.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QThread>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace orval::script::host {

namespace {

// Once the body grows past this many bytes it is discarded and the transfer is aborted with
// kTooLarge.
constexpr qsizetype kMaxResponse = 256 * 1024 * 1024;
// Result codes raised to scripts as error numbers; each raise site pairs its code with a fixed
// description.
constexpr int32_t kTimedOut = int32_t(0x80072EE2u);
constexpr int32_t kCannotConnect = int32_t(0x80072EFDu);
constexpr int32_t kNameNotResolved = int32_t(0x80072EE7u);
constexpr int32_t kSecurityError = int32_t(0x80072F8Fu);
constexpr int32_t kNotYetAvailable = int32_t(0x8000000Au);
constexpr int32_t kAborted = int32_t(0x80004004u);
constexpr int32_t kInvalidArg = int32_t(0x80070057u);
constexpr int32_t kUnspecified = int32_t(0x80004005u);
constexpr int32_t kHeaderNotFound = int32_t(0x80072F76u);
constexpr int32_t kTooLarge = int32_t(0x8007000Eu);

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

} // namespace

// The request's state between open and send, kept on the script's side.
struct HttpPending {
    QByteArray method;
    QUrl url;
    HeaderList headers;
    // Read by send to choose between returning at once with a pump and blocking in wait.
    bool async = false;
};

// Shared by the script thread and the worker thread through shared_ptr, so a reply that finishes
// after open or Abort has replaced exchange_ still has a live object to write into. The worker
// writes under mutex and notifies changed after each update.
struct HttpExchange {
    std::mutex mutex;
    std::condition_variable changed;
    int readyState = 0;
    bool done = false;
    bool aborted = false;
    int status = 0;
    QByteArray statusText;
    HeaderList responseHeaders;
    QByteArray responseBody;
    // Nonzero marks a failed request; the response members raise this code instead of returning
    // data.
    int32_t failure = 0;
    QString failureText;
};

// The thread a request object's transfers run on, with its own access manager.
class HttpWorker {
public:
    // The context object is moved to the worker thread before that thread starts, so lambdas
    // queued to it run on that thread.
    HttpWorker()
    {
        context_ = new QObject;
        context_->moveToThread(&thread_);
        thread_.start();
    }
    // Blocks until the worker thread has aborted any current reply and deleted the manager, which
    // both belong to that thread; only then is the thread stopped and the context deleted.
    ~HttpWorker()
    {
        QMetaObject::invokeMethod(context_, [this] {
            if (reply_)
                reply_->abort();
            delete manager_;
            manager_ = nullptr;
        }, Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
        delete context_;
    }

    struct Request {
        QByteArray method;
        QUrl url;
        HeaderList headers;
        QByteArray body;
        int timeoutMs = 0;
        bool followRedirects = true;
    };

    // Queued, not blocking, so send returns while the transfer starts on the worker thread. The
    // exchange and the request are captured by value, so the caller may drop its own copies.
    void start(std::shared_ptr<HttpExchange> exchange, Request request)
    {
        QMetaObject::invokeMethod(context_, [this, exchange, request] { run(exchange, request); },
                                  Qt::QueuedConnection);
    }

    // Blocks until the abort has been issued on the worker thread; the finished handler then
    // records the outcome. Because reply_ is a QPointer, a reply that is already deleted is
    // skipped.
    void abort()
    {
        QMetaObject::invokeMethod(context_, [this] {
            if (reply_)
                reply_->abort();
        }, Qt::BlockingQueuedConnection);
    }

private:
    // Callers hold the exchange mutex.
    static void fail(HttpExchange& x, int32_t code, const QString& text)
    {
        x.failure = code;
        x.failureText = text;
    }

    // The manager is created on first use, on the worker thread, the only thread that touches it.
    void run(const std::shared_ptr<HttpExchange>& exchange, const Request& request)
    {
        if (!manager_)
            manager_ = new QNetworkAccessManager;
        QNetworkRequest req(request.url);
        for (const auto& [name, value] : request.headers)
            req.setRawHeader(name, value);
        // Without redirect following, a 3xx answer is returned as it is, and the finished handler
        // treats it as a completed request with that status.
        req.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         request.followRedirects ? QNetworkRequest::NoLessSafeRedirectPolicy
                                                 : QNetworkRequest::ManualRedirectPolicy);
        req.setTransferTimeout(request.timeoutMs);
        QNetworkReply* reply = manager_->sendCustomRequest(req, request.method, request.body);
        reply_ = reply;
        // Runs on each metaDataChanged. std::max raises readyState to at least 2, so a late header
        // update never moves a state of 3 back.
        auto headersArrived = [reply, exchange] {
            std::lock_guard lock(exchange->mutex);
            exchange->status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            exchange->statusText = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
            exchange->responseHeaders = reply->rawHeaderPairs();
            exchange->readyState = std::max(exchange->readyState, 2);
            exchange->changed.notify_all();
        };
        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, headersArrived);
        // Appends each chunk as it arrives. Past kMaxResponse the body is cleared and the abort is
        // queued to run after this handler; the failure recorded here keeps finished from choosing
        // another outcome.
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, exchange] {
            std::lock_guard lock(exchange->mutex);
            exchange->responseBody += reply->readAll();
            if (exchange->responseBody.size() > kMaxResponse) {
                fail(*exchange, kTooLarge, QStringLiteral("The response is larger than 256 MB"));
                exchange->responseBody.clear();
                QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
            }
            exchange->readyState = std::max(exchange->readyState, 3);
            exchange->changed.notify_all();
        });
        QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply, exchange] {
            std::lock_guard lock(exchange->mutex);
            // An earlier recorded failure wins. Otherwise the outcome is chosen in this order: any
            // HTTP status, then an abort flagged by the script side, then the Qt error mapped to a
            // code. Example: a 404 answer is complete with status 404 and no failure, while a
            // refused connection has status 0 and gives kCannotConnect.
            if (!exchange->failure) {
                if (reply->isOpen())
                    exchange->responseBody += reply->readAll();
                const QNetworkReply::NetworkError error = reply->error();
                const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                if (status > 0) {
                    // An HTTP answer, whatever its status, is a completed request.
                    exchange->status = status;
                    exchange->statusText = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
                    exchange->responseHeaders = reply->rawHeaderPairs();
                } else if (exchange->aborted) {
                    fail(*exchange, kAborted, QStringLiteral("Operation aborted"));
                } else if (error == QNetworkReply::HostNotFoundError) {
                    fail(*exchange, kNameNotResolved, QStringLiteral("The server name or address could not be resolved"));
                } else if (error == QNetworkReply::TimeoutError || error == QNetworkReply::OperationCanceledError) {
                    fail(*exchange, kTimedOut, QStringLiteral("The operation timed out"));
                } else if (error == QNetworkReply::SslHandshakeFailedError) {
                    fail(*exchange, kSecurityError, QStringLiteral("A security error occurred"));
                } else if (error != QNetworkReply::NoError) {
                    fail(*exchange, kCannotConnect,
                         QStringLiteral("A connection with the server could not be established"));
                }
            }
            // Done is set even on failure, so every waiter wakes. reply_ is cleared only if no
            // newer reply has replaced it, and this reply is deleted later because it is still
            // emitting the signal.
            exchange->readyState = 4;
            exchange->done = true;
            exchange->changed.notify_all();
            if (reply_ == reply)
                reply_ = nullptr;
            reply->deleteLater();
        });
    }

    QThread thread_;
    QObject* context_ = nullptr;
    // Used on the worker thread only.
    QNetworkAccessManager* manager_ = nullptr;
    QPointer<QNetworkReply> reply_;
};

namespace {

enum Member {
    Open, SetRequestHeader, Send, Abort, Status, StatusText, ResponseText, ResponseBody,
    ResponseXML, GetResponseHeader, GetAllResponseHeaders, ReadyState, OnReadyStateChange,
    SetTimeouts, WaitForResponse, Option
};

// Names match in any case, so OPEN finds open; which members each flavour exposes is decided in
// invoke.
const MemberTable& members()
{
    static const MemberTable table{
        {"open", Open}, {"setRequestHeader", SetRequestHeader}, {"send", Send}, {"abort", Abort},
        {"status", Status}, {"statusText", StatusText}, {"responseText", ResponseText},
        {"responseBody", ResponseBody}, {"responseXML", ResponseXML},
        {"getResponseHeader", GetResponseHeader}, {"getAllResponseHeaders", GetAllResponseHeaders},
        {"readyState", ReadyState}, {"onreadystatechange", OnReadyStateChange},
        {"setTimeouts", SetTimeouts}, {"waitForResponse", WaitForResponse}, {"Option", Option}};
    return table;
}

} // namespace

HttpRequest::HttpRequest(Kind kind) : kind_(kind)
{
}

// The pump is removed first so it cannot run on a destroyed object. Destroying the worker then
// blocks until its thread has aborted any transfer, and the aborted flag makes finished report
// kAborted.
HttpRequest::~HttpRequest()
{
    if (pumpId_)
        removePump(pumpId_);
    if (worker_ && exchange_) {
        {
            std::lock_guard lock(exchange_->mutex);
            exchange_->aborted = true;
        }
    }
    worker_.reset();
}

QString HttpRequest::typeName() const
{
    switch (kind_) {
    case Kind::XmlHttp: return QStringLiteral("IXMLHTTPRequest");
    case Kind::ServerXmlHttp: return QStringLiteral("IServerXMLHTTPRequest2");
    case Kind::WinHttp: return QStringLiteral("IWinHttpRequest");
    }
    return QString();
}

void HttpRequest::open(const QString& method, const QString& url, bool async)
{
    const QUrl parsed(url);
    const QString scheme = parsed.scheme().toLower();
    if (!parsed.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || parsed.host().isEmpty())
        raise(kInvalidArg, QStringLiteral("The URL is invalid: %1").arg(url));
    static const QRegularExpression token(QStringLiteral("^[!#$%&'*+.^_`|~0-9A-Za-z-]+$"));
    if (!token.match(method).hasMatch())
        raise(kInvalidArg, QStringLiteral("The parameter is incorrect."));
    // An unfinished earlier transfer is aborted and its exchange and pump are dropped. Its reply
    // still finishes into the old exchange, which this object no longer holds.
    if (worker_ && exchange_ && !exchange_->done)
        worker_->abort();
    exchange_.reset();
    if (pumpId_) {
        removePump(pumpId_);
        pumpId_ = 0;
    }
    pending_ = std::make_unique<HttpPending>();
    HttpPending& p = *pending_;
    const QString upper = method.toUpper();
    // The usual methods in capitals, as the platform sends them; others as written.
    static const QStringList known{"GET", "POST", "PUT", "DELETE", "HEAD", "OPTIONS", "PATCH"};
    p.method = (known.contains(upper) ? upper : method).toLatin1();
    p.url = parsed;
    p.async = async;
    // Reset so that the new request reports from 1 again, even after an earlier one reached 4.
    reportedState_ = 0;
    // Open itself is the first state change.
    auto opened = std::make_shared<HttpExchange>();
    opened->readyState = 1;
    exchange_ = opened;
    deliver();
}

// Valid only right after open: readyState must be 1 and pending_ must exist. pending_ is consumed
// here, so a second send raises.
void HttpRequest::send(const Variant& body)
{
    if (!pending_ || !exchange_ || exchange_->readyState != 1)
        raise(kUnspecified, QStringLiteral("The object must be opened before sending."));
    const HttpPending p = *pending_;
    pending_.reset();
    HttpWorker::Request request;
    request.method = p.method;
    request.url = p.url;
    request.headers = p.headers;
    // A value of 0 or below means no transfer timeout; a positive receive timeout is passed
    // through in milliseconds.
    request.timeoutMs = receiveTimeout_ <= 0 ? 0 : std::max(receiveTimeout_, 1);
    request.followRedirects = followRedirects_;
    bool hasType = false;
    for (const auto& h : p.headers)
        if (h.first.compare("content-type", Qt::CaseInsensitive) == 0)
            hasType = true;
    // An array is sent as raw bytes, and an XML node as its UTF-8 text with an XML Content-Type
    // unless one was set. Another object is sent as its string value. Empty, Null or an error
    // value sends no body. Any other value goes as UTF-8 text, with text/plain added when the text
    // is non-empty and no type was set. Example: send("a=1") adds text/plain;charset=UTF-8.
    if (body.isArray()) {
        request.body = bytesOf(body);
    } else if (body.isObject() && !body.isNothing()) {
        if (auto* doc = dynamic_cast<XmlNode*>(body.rawObject())) {
            request.body = xmlText(*doc).toUtf8();
            if (!hasType)
                request.headers.append(QPair<QByteArray, QByteArray>(QByteArray("Content-Type"), QByteArray("text/xml;charset=UTF-8")));
        } else {
            request.body = body.toString().toUtf8();
        }
    } else if (!body.isEmpty() && !body.isNull() && !(body.type() == VarType::Error)) {
        request.body = body.toString().toUtf8();
        if (!hasType && !request.body.isEmpty())
            request.headers.append(QPair<QByteArray, QByteArray>(QByteArray("Content-Type"), QByteArray("text/plain;charset=UTF-8")));
    }
    // The worker and its thread are created on the first send and reused for later requests by
    // this object.
    if (!worker_)
        worker_ = std::make_unique<HttpWorker>();
    // A fresh exchange for each send, so callbacks from an earlier transfer write into an exchange
    // this object no longer holds.
    exchange_ = std::make_shared<HttpExchange>();
    exchange_->readyState = 1;
    worker_->start(exchange_, request);
    // Async requests return at once. The pump delivers state changes whenever the host runs pumps
    // and removes itself once state 4 has been reported.
    if (p.async) {
        pumpId_ = addPump([this] {
            deliver();
            if (exchange_ && exchange_->done && reportedState_ >= 4 && pumpId_) {
                removePump(pumpId_);
                pumpId_ = 0;
            }
        });
        return;
    }
    // Sync requests wait without a time limit, though a stop request still ends the wait by
    // raising. They then report the states and raise any transport failure; an HTTP error status
    // is not a failure.
    wait(-1);
    deliver();
    std::lock_guard lock(exchange_->mutex);
    if (exchange_->failure)
        raiseFailure();
}

// Polls in 20 ms slices, so a host stop request is noticed even when the worker stays silent.
// Returns true when done and false once a non-negative ms has elapsed; -1 means no limit. On a
// stop it flags the exchange, aborts the transfer and raises kAborted.
bool HttpRequest::wait(int ms)
{
    if (!exchange_)
        return true;
    QElapsedTimer timer;
    timer.start();
    std::shared_ptr<HttpExchange> x = exchange_;
    for (;;) {
        {
            std::unique_lock lock(x->mutex);
            if (x->done)
                return true;
            x->changed.wait_for(lock, std::chrono::milliseconds(20));
            if (x->done)
                return true;
        }
        if (hostEnvironment().stopRequested()) {
            {
                std::lock_guard lock(x->mutex);
                x->aborted = true;
            }
            worker_->abort();
            raise(kAborted, QStringLiteral("Operation aborted"));
        }
        if (ms >= 0 && timer.elapsed() >= ms)
            return false;
        // Pending callbacks of this and other asynchronous requests.
        if (x->readyState > reportedState_)
            deliver();
    }
}

// Reports states one at a time up to the exchange's current readyState. Example: with
// reportedState_ at 1 and readyState at 4, the handler runs for 2, then 3, then 4. WinHTTP calls
// no handler but still advances reportedState_.
void HttpRequest::deliver()
{
    // A handler reading the object must not start the next callback inside its own.
    if (!exchange_ || delivering_)
        return;
    int state;
    {
        std::lock_guard lock(exchange_->mutex);
        state = exchange_->readyState;
    }
    // Each state once, in order; a handler reading the object sees that state or a later one.
    delivering_ = true;
    try {
        while (reportedState_ < state) {
            ++reportedState_;
            if (kind_ != Kind::WinHttp && handler_.isObject() && !handler_.isNothing()) {
                // The handler is copied first, so a handler that replaces onreadystatechange does
                // not release the object being called.
                const Variant handler = handler_;
                Args none;
                handler.rawObject()->invoke(QString(), InvokeMethod, none);
            }
        }
    } catch (...) {
        delivering_ = false;
        throw;
    }
    delivering_ = false;
}

// Any response member read before completion, or after Abort, raises kNotYetAvailable instead of
// returning partial data.
void HttpRequest::requireDone() const
{
    if (!exchange_ || !exchange_->done)
        raise(kNotYetAvailable, QStringLiteral("The data necessary to complete this operation is not yet available."));
}

void HttpRequest::raiseFailure() const
{
    raise(exchange_->failure, exchange_->failureText);
}

// A UTF-16LE or UTF-8 byte-order mark wins over the Content-Type charset, which wins over the
// UTF-8 default. Example: `text/html; charset="iso-8859-1"` captures iso-8859-1 and passes it
// through charset::resolve; an empty result falls back to UTF-8.
QString HttpRequest::responseText() const
{
    QByteArray type;
    for (const auto& h : exchange_->responseHeaders)
        if (h.first.compare("content-type", Qt::CaseInsensitive) == 0)
            type = h.second;
    static const QRegularExpression charsetParam(QStringLiteral("charset\\s*=\\s*\"?([^\";\\s]+)"),
                                                 QRegularExpression::CaseInsensitiveOption);
    const QByteArray& body = exchange_->responseBody;
    QByteArray set;
    const auto m = charsetParam.match(QString::fromLatin1(type));
    if (m.hasMatch())
        set = charset::resolve(m.captured(1));
    if (body.startsWith("\xFF\xFE"))
        return charset::decode(body.mid(2), "UTF-16LE");
    if (body.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(body.mid(3));
    if (!set.isEmpty())
        return charset::decode(body, set);
    return QString::fromUtf8(body);
}

Variant HttpRequest::invoke(const QString& name, unsigned kinds, Args& args)
{
    const int id = members().find(name);
    if (id < 0)
        raise(err::NotSupported);
    const bool win = kind_ == Kind::WinHttp;
    // WinHTTP lacks readyState, onreadystatechange and responseXML, only WinHTTP has Option, and
    // XMLHTTP lacks setTimeouts and waitForResponse. Each of these raises 438, as an unknown name
    // does.
    if ((win && (id == ReadyState || id == OnReadyStateChange || id == ResponseXML))
        || (!win && id == Option) || (kind_ == Kind::XmlHttp && (id == SetTimeouts || id == WaitForResponse)))
        raise(err::NotSupported);
    // onreadystatechange stores the handler, Option 6 sets redirect following and Option 0 the
    // user agent; any other put raises.
    if (isPut(kinds)) {
        Variant value = takePutValue(args);
        if (id == OnReadyStateChange) {
            checkCount(args, 0, 0);
            handler_ = value;
            return {};
        }
        if (id == Option) {
            checkCount(args, 1, 1);
            const int32_t option = args[0].toLong();
            if (option == 6) {
                followRedirects_ = value.toBool();
                return {};
            }
            if (option == 0) {
                userAgent_ = value.toString();
                return {};
            }
            raise(kInvalidArg, QStringLiteral("The parameter is incorrect."));
        }
        raise(err::WrongArguments);
    }
    // Whatever the script reads, the callbacks that are due run first.
    if (exchange_ && id != Open)
        deliver();
    switch (id) {
    case Open: {
        checkCount(args, 2, 5);
        // The object's own default: asynchronous for XMLHTTP, synchronous for the others.
        const bool async = isMissing(args, 2) ? kind_ == Kind::XmlHttp : args[2].toBool();
        open(args[0].toString(), args[1].toString(), async);
        // Credentials become a Basic Authorization header on the new pending request. An omitted
        // password leaves nothing after the colon.
        if (!isMissing(args, 3) && !args[3].isNull() && !args[3].isEmpty()) {
            const QByteArray credentials = (args[3].toString() + QLatin1Char(':') + stringArg(args, 4)).toUtf8();
            pending_->headers.append(QPair<QByteArray, QByteArray>(QByteArray("Authorization"), QByteArray("Basic " + credentials.toBase64())));
        }
        // The user agent set through Option 0 applies to every request opened after it was set.
        if (!userAgent_.isEmpty())
            pending_->headers.append(QPair<QByteArray, QByteArray>(QByteArray("User-Agent"), QByteArray(userAgent_.toUtf8())));
        return {};
    }
    case SetRequestHeader: {
        checkCount(args, 2, 2);
        if (!pending_)
            raise(kUnspecified, QStringLiteral("The object must be opened before setting a request header."));
        // Names are taken as Latin-1 and values as UTF-8. An empty name, a colon in the name, or a
        // line break in the name or value raises kInvalidArg.
        const QByteArray header = args[0].toString().toLatin1();
        const QByteArray value = args[1].toString().toUtf8();
        if (header.isEmpty() || header.contains(':') || header.contains('\n') || value.contains('\n')
            || value.contains('\r'))
            raise(kInvalidArg, QStringLiteral("The parameter is incorrect."));
        pending_->headers.append(QPair<QByteArray, QByteArray>(QByteArray(header), QByteArray(value)));
        return {};
    }
    case Send:
        checkCount(args, 0, 1);
        send(isMissing(args, 0) ? Variant() : args[0]);
        return {};
    case Abort:
        checkCount(args, 0, 0);
        // The exchange is flagged before the abort so that finished reports kAborted. The request
        // is then forgotten: readyState reads 0 and the response members raise kNotYetAvailable.
        if (worker_ && exchange_ && !exchange_->done) {
            {
                std::lock_guard lock(exchange_->mutex);
                exchange_->aborted = true;
            }
            worker_->abort();
        }
        pending_.reset();
        exchange_.reset();
        reportedState_ = 0;
        return {};
    case ReadyState:
        checkCount(args, 0, 0);
        // The state already reported to the script, not the worker's latest state.
        return int32_t(reportedState_);
    case OnReadyStateChange:
        checkCount(args, 0, 0);
        return handler_;
    case SetTimeouts:
        // Of the four values, only the second and the fourth are stored.
        checkCount(args, 4, 4);
        connectTimeout_ = args[1].toLong();
        receiveTimeout_ = args[3].toLong();
        return {};
    case WaitForResponse: {
        checkCount(args, 0, 1);
        if (!exchange_ || pending_)
            raise(kUnspecified, QStringLiteral("The object must be sent before waiting for the response."));
        // Seconds, fractions allowed; a missing or negative value waits without limit. Example:
        // 2.5 gives 2500 ms. On expiry it returns false without raising.
        const double seconds = isMissing(args, 0) ? -1 : args[0].toDouble();
        const bool done = wait(seconds < 0 ? -1 : int(seconds * 1000));
        deliver();
        if (done && exchange_->failure)
            raiseFailure();
        return done;
    }
    case Option:
        checkCount(args, 1, 1);
        switch (args[0].toLong()) {
        case 0: return userAgent_;
        case 6: return followRedirects_;
        default: raise(kInvalidArg, QStringLiteral("The parameter is incorrect."));
        }
    default:
        break;
    }
    // The response members.
    checkCount(args, id == GetResponseHeader ? 1 : 0, id == GetResponseHeader ? 1 : 0);
    // The lock is held while the data is read, so the worker cannot change it midway; a failed
    // request raises its code instead.
    requireDone();
    std::lock_guard lock(exchange_->mutex);
    if (exchange_->failure)
        raiseFailure();
    switch (id) {
    case Status: return int32_t(exchange_->status);
    case StatusText: return QString::fromLatin1(exchange_->statusText);
    case ResponseText: return responseText();
    // Each read makes a new Byte-array copy; responseText and responseXML likewise decode the body
    // again on every read.
    case ResponseBody: return byteArray(exchange_->responseBody);
    case ResponseXML: {
        // A new document is created on each read and loaded through its own loadXML with the
        // decoded text.
        Ref<XmlDocument> doc(new XmlDocument());
        Args text{Variant(responseText())};
        doc->invoke(QStringLiteral("loadXML"), InvokeMethod, text);
        return Variant(static_cast<Dispatch*>(doc.get()));
    }
    case GetResponseHeader: {
        // Names match in any case and repeated headers are joined with ", ". A header that is not
        // present gives an empty string, except on WinHTTP, where it raises kHeaderNotFound.
        const QByteArray wanted = args[0].toString().toLatin1();
        QByteArrayList values;
        for (const auto& h : exchange_->responseHeaders)
            if (h.first.compare(wanted, Qt::CaseInsensitive) == 0)
                values << h.second;
        if (values.isEmpty() && win)
            raise(kHeaderNotFound, QStringLiteral("The requested header was not found"));
        return QString::fromLatin1(values.join(", "));
    }
    case GetAllResponseHeaders: {
        // Each header becomes "name: value" followed by CRLF, the last line included.
        QString out;
        for (const auto& h : exchange_->responseHeaders)
            out += QString::fromLatin1(h.first) + QStringLiteral(": ") + QString::fromLatin1(h.second) + QStringLiteral("\r\n");
        return out;
    }
    }
    raise(err::NotSupported);
}

// Shows readyState for the flavours that have it, and status and statusText only after a
// successful completion.
std::vector<InspectMember> HttpRequest::inspect()
{
    std::vector<InspectMember> out;
    if (kind_ != Kind::WinHttp)
        out.push_back({QStringLiteral("readyState"), int32_t(reportedState_), QStringLiteral(".readyState")});
    if (exchange_) {
        std::lock_guard lock(exchange_->mutex);
        if (exchange_->done && !exchange_->failure) {
            out.push_back({QStringLiteral("status"), int32_t(exchange_->status), QStringLiteral(".status")});
            out.push_back({QStringLiteral("statusText"), QString::fromLatin1(exchange_->statusText),
                           QStringLiteral(".statusText")});
        }
    }
    return out;
}

} // namespace orval::script::host
