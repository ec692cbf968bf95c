// Waits that scripts start (a synchronous HTTP request, reading a program's output) end when
// the host stops the script, and objects released in the middle of one end it cleanly.

#include "invoke_helpers.h"
#include "loopback_http_server.h"

#include "script/hostobjects/hostenvironment.h"

#include <QElapsedTimer>

using namespace hosttest;
using orval::script::host::HostEnvironment;
using orval::script::host::setHostEnvironment;

namespace {

class Waits : public ::testing::Test {
protected:
    void TearDown() override { setHostEnvironment({}); }
    void stopAtOnce()
    {
        HostEnvironment env;
        env.stopRequested = [] { return true; };
        setHostEnvironment(env);
    }
};

TEST_F(Waits, StoppingEndsASynchronousRequest)
{
    LoopbackHttpServer server;
    for (const char* progId : {"MSXML2.XMLHTTP", "WinHttp.WinHttpRequest.5.1"}) {
        SCOPED_TRACE(progId);
        Ref<Dispatch> request = create(progId);
        call(request, "open", {u"GET", server.url("/silent"), false});
        stopAtOnce();
        EXPECT_EQ(errorOf([&] { call(request, "send"); }), int(0x80004004u));
        setHostEnvironment({});
    }
}

TEST_F(Waits, ReleasingARequestInFlightEndsIt)
{
    LoopbackHttpServer server;
    {
        Ref<Dispatch> request = create("MSXML2.ServerXMLHTTP");
        call(request, "open", {u"GET", server.url("/silent"), true});
        call(request, "send");
        EXPECT_FALSE(call(request, "waitForResponse", {0.05}).toBool());
    }
    // The same server still answers the next request.
    Ref<Dispatch> request = create("MSXML2.ServerXMLHTTP");
    call(request, "open", {u"GET", server.url("/hello"), false});
    call(request, "send");
    EXPECT_EQ(call(request, "responseText").toString(), QStringLiteral("hello world"));
}

TEST_F(Waits, StoppingEndsReadingAProgramsOutput)
{
    Ref<Dispatch> shell = create("WScript.Shell");
    const Variant exec = call(shell, "Exec", {u"sleep 60"});
    stopAtOnce();
    // Nothing came and nothing will: the read ends instead of waiting for the program.
    EXPECT_TRUE(call(call(exec, "StdOut"), "AtEndOfStream").toBool());
}

} // namespace

#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>

namespace {

// HTTPS checks the server's certificate: a loopback server with a self-signed certificate
// nobody trusts is refused, not talked to.
TEST(Https, AnUntrustedCertificateIsRefused)
{
    QFile certFile(QStringLiteral(HOSTOBJECT_TEST_DATA "/untrusted-cert.pem"));
    QFile keyFile(QStringLiteral(HOSTOBJECT_TEST_DATA "/untrusted-key.pem"));
    ASSERT_TRUE(certFile.open(QIODevice::ReadOnly) && keyFile.open(QIODevice::ReadOnly));
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(QSslCertificate(certFile.readAll()));
    config.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa));

    QThread thread;
    QObject* context = new QObject;
    context->moveToThread(&thread);
    thread.start();
    QSslServer* server = nullptr;
    quint16 port = 0;
    QMetaObject::invokeMethod(context, [&] {
        server = new QSslServer;
        server->setSslConfiguration(config);
        server->listen(QHostAddress::LocalHost, 0);
        port = server->serverPort();
    }, Qt::BlockingQueuedConnection);
    ASSERT_NE(port, 0);

    Ref<Dispatch> request = create("WinHttp.WinHttpRequest.5.1");
    call(request, "open", {u"GET", QStringLiteral("https://127.0.0.1:%1/").arg(port), false});
    EXPECT_EQ(errorOf([&] { call(request, "send"); }), int(0x80072F8Fu));

    QMetaObject::invokeMethod(context, [&] { delete server; }, Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
    delete context;
}

} // namespace
