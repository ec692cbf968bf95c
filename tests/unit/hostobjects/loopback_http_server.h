/*
 * Answers the HTTP request objects' tests from a server owned by a worker thread. The constructor
 * moves a bare QObject onto that thread and blocks until listen() has run there, so port_ is known
 * once construction returns; the server, its sockets and their handlers all live and run on that
 * thread. Each connection gathers bytes into its own buffer until the header block and the
 * Content-Length body are complete, then respond() writes one reply and disconnects. The
 * destructor deletes the server on its own thread before stopping the thread.
 */
#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for the HTTP request objects' tests, running in a
// thread of its own so that a synchronous request on the test's thread can be answered.
// Nothing in the tests reaches past the loopback address.
//
//   GET  /hello        200 "hello world", text/plain, X-Test: yes
//   POST|PUT /echo     200 with the request body; X-Method and X-Custom (the request's
//                      X-Custom header) tell what arrived; the request's Content-Type back
//   GET  /redirect     302 to /hello
//   GET  /missing      404 "no such page"
//   GET  /bytes        200 the bytes 0..255, application/octet-stream
//   GET  /data.xml     200 a small XML document, text/xml
//   GET  /utf8         200 "grüße €", text/plain; charset=utf-8
//   GET  /silent       never answers (time-outs)

#include <QByteArray>
#include <QHostAddress>
#include <QMetaObject>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <memory>

namespace hosttest {

class LoopbackHttpServer {
public:
    LoopbackHttpServer()
    {
        // Has no parent, so it can be moved to the thread; it only anchors the calls made there.
        context_ = new QObject;
        context_->moveToThread(&thread_);
        thread_.start();
        // Waits until listen() has finished, so port() and url() are valid right away; a blocking
        // queued call from the target thread itself would deadlock.
        QMetaObject::invokeMethod(context_, [this] { listen(); }, Qt::BlockingQueuedConnection);
    }
    ~LoopbackHttpServer()
    {
        // The server is deleted on the thread it lives on, and before quit(), since nothing runs
        // there once the event loop stops.
        QMetaObject::invokeMethod(context_, [this] { delete server_; server_ = nullptr; },
                                  Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
        // Deleted only after wait(), when the thread has finished.
        delete context_;
    }

    quint16 port() const { return port_; }
    QString url(const QString& path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path);
    }

private:
    void listen()
    {
        server_ = new QTcpServer;
        // Port 0 lets the system choose a free port, which serverPort() then reads back.
        server_->listen(QHostAddress::LocalHost, 0);
        port_ = server_->serverPort();
        QObject::connect(server_, &QTcpServer::newConnection, server_, [this] {
            // One signal can stand for several connections, so all pending ones are taken.
            while (QTcpSocket* socket = server_->nextPendingConnection()) {
                // Shared by pointer so each copy of the handler below sees the same per-connection
                // bytes.
                auto buffer = std::make_shared<QByteArray>();
                // Frees the socket after it disconnects, and with it the handler and its buffer.
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, buffer] {
                    *buffer += socket->readAll();
                    // Without the blank line the headers are still incomplete; returning waits for
                    // the next chunk.
                    const qsizetype end = buffer->indexOf("\r\n\r\n");
                    if (end < 0)
                        return;
                    // Splitting on '\n' leaves the '\r' of each line, which trimmed() removes.
                    const QList<QByteArray> lines = buffer->left(end).split('\n');
                    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
                    if (requestLine.size() < 2)
                        return;
                    QByteArray contentType, custom;
                    qsizetype length = 0;
                    for (const QByteArray& raw : lines.mid(1)) {
                        const qsizetype colon = raw.indexOf(':');
                        const QByteArray name = raw.left(colon).trimmed().toLower();
                        const QByteArray value = raw.mid(colon + 1).trimmed();
                        if (name == "content-length")
                            length = value.toLongLong();
                        else if (name == "content-type")
                            contentType = value;
                        else if (name == "x-custom")
                            custom = value;
                    }
                    // Waits for the whole body: headers ending at 100 with Content-Length 5 need
                    // 109 bytes.
                    if (buffer->size() < end + 4 + length)
                        return;
                    respond(socket, requestLine[0], requestLine[1], contentType, custom,
                            buffer->mid(end + 4, length));
                    // Cleared so data arriving later is not parsed together with this request.
                    buffer->clear();
                });
            }
        });
    }

    static void respond(QTcpSocket* socket, const QByteArray& method, const QByteArray& path,
                        const QByteArray& contentType, const QByteArray& custom, const QByteArray& body)
    {
        QByteArray status = "200 OK", type = "text/plain", extra, content;
        if (path == "/hello") {
            content = "hello world";
            extra = "X-Test: yes\r\n";
        } else if (path == "/echo" && (method == "POST" || method == "PUT")) {
            content = body;
            // The echo sends back the request's Content-Type, or application/octet-stream when
            // none came.
            type = contentType.isEmpty() ? QByteArray("application/octet-stream") : contentType;
            extra = "X-Method: " + method + "\r\nX-Custom: " + custom + "\r\n";
        } else if (path == "/redirect") {
            status = "302 Found";
            extra = "Location: /hello\r\n";
        } else if (path == "/bytes") {
            type = "application/octet-stream";
            for (int i = 0; i < 256; ++i)
                content += char(i);
        } else if (path == "/data.xml") {
            type = "text/xml";
            content = "<?xml version=\"1.0\"?><items><item id=\"1\">one</item><item id=\"2\">two</item></items>";
        } else if (path == "/utf8") {
            type = "text/plain; charset=utf-8";
            // Built from explicit UTF-8 bytes, so the source file's encoding does not matter.
            content = QString::fromUtf8("gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC").toUtf8();
        } else if (path == "/silent") {
            // Writes nothing and leaves the connection open, so the client's time-out has to end
            // the request.
            return;
        } else {
            status = "404 Not Found";
            content = "no such page";
        }
        // Content-Length tells the client where the body ends even though the server closes right
        // after.
        socket->write("HTTP/1.1 " + status + "\r\nContent-Type: " + type + "\r\nContent-Length: "
                      + QByteArray::number(content.size()) + "\r\n" + extra
                      + "Connection: close\r\n\r\n" + content);
        socket->disconnectFromHost();
    }

    QThread thread_;
    QObject* context_ = nullptr;
    QTcpServer* server_ = nullptr;
    quint16 port_ = 0;
};

} // namespace hosttest
