// The DevTools connection against a peer played by the test: replies, events and their
// order, time bounds, garbage, and a peer that goes away.

#include "platform/cdp/cdpsession.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QWebSocket>
#include <QWebSocketServer>

#include <gtest/gtest.h>

#include <memory>

namespace {

using orval::platform::cdp::CdpResult;
using orval::platform::cdp::CdpSession;

// Tests the CdpSession client against a local QWebSocketServer that the fixture answers through a
// swappable `answer` callback. SetUp starts the server and connects a session. It records each
// delivered event method and each close in Delivered, and notes whether an event arrived while a
// blocking Call was still running. The tests then check the blocking call, the asynchronous post,
// the per-request timeout and disconnection by what the session returns and by the order of
// entries in Delivered. WaitFor pumps the Qt event loop in slices of at most 20 ms until the
// condition holds or the bound expires, so the peer's replies and the session's deliveries get to
// run.
bool WaitFor(const std::function<bool()>& condition, int boundMs = 10000)
{
    QDeadlineTimer deadline(boundMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Serializes compactly, so each message the peer sends is one line of JSON in one text frame.
QString Json(const QJsonObject& o)
{
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// A peer that answers each request with what `answer` sends back.
class Peer : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_server.listen(QHostAddress::LocalHost));
        // Only the latest pending connection is kept in m_client. Each request text is parsed to
        // an object, and text that is not an object yields an empty one. With no `answer` set the
        // request is never replied to, which the timeout test relies on.
        QObject::connect(&m_server, &QWebSocketServer::newConnection, &m_server, [this] {
            m_client = m_server.nextPendingConnection();
            QObject::connect(m_client, &QWebSocket::textMessageReceived, m_client, [this](const QString& text) {
                const QJsonObject request = QJsonDocument::fromJson(text.toUtf8()).object();
                if (answer)
                    answer(m_client, request);
            });
        });
        bool opened = false;
        // The connect callback reports whether the socket opened; the wait at the end of SetUp
        // makes every test start with an open session.
        m_session = CdpSession::connect(m_server.serverUrl(), [&](bool ok) { opened = ok; });
        m_session->onEvent = [this](const QString& method, const QJsonObject&) {
            Delivered.append(method);
            // m_inCall is true only while Call blocks, so an event delivered from inside call()
            // sets DeliveredInsideACall.
            if (m_inCall)
                DeliveredInsideACall = true;
        };
        // A close is recorded both as a count and as a "closed" entry, so tests can check it came
        // once and after the last event.
        m_session->onClosed = [this] {
            ++Closed;
            Delivered.append(QStringLiteral("closed"));
        };
        ASSERT_TRUE(WaitFor([&] { return opened; }));
    }

    void TearDown() override
    {
        // The timeout is set through the class, not the session, so a shortened value from one
        // test would otherwise carry into later tests.
        CdpSession::setRequestTimeout(5000);
        m_session.reset();
        m_server.close();
    }

    CdpResult Call(const QString& method)
    {
        // Brackets the blocking call so the event handler can tell whether a delivery happened
        // re-entrantly during the wait.
        m_inCall = true;
        const CdpResult r = m_session->call(method);
        m_inCall = false;
        return r;
    }

    // Receives the socket that sent the request and the parsed request; it may send any number of
    // messages, including none.
    std::function<void(QWebSocket*, const QJsonObject&)> answer;
    QWebSocketServer m_server { QStringLiteral("peer"), QWebSocketServer::NonSecureMode };
    QWebSocket* m_client = nullptr;
    std::shared_ptr<CdpSession> m_session;
    bool m_inCall = false;
    bool DeliveredInsideACall = false;
    QStringList Delivered;
    int Closed = 0;
};

}  // namespace

TEST_F(Peer, ACallGetsItsReplyAndTheEventsAroundItComeLaterInOrder)
{
    // Around the real reply the peer sends an event before, an event after, and three messages the
    // session must ignore: text that is not JSON, a JSON array, and a reply to an id never issued.
    answer = [](QWebSocket* c, const QJsonObject& request) {
        c->sendTextMessage(Json({{"method", "Before"}, {"params", QJsonObject{}}}));
        // Garbage and replies nobody waits for change nothing.
        c->sendTextMessage(QStringLiteral("not json"));
        c->sendTextMessage(QStringLiteral("[1, 2]"));
        c->sendTextMessage(Json({{"id", 99999}, {"result", QJsonObject{}}}));
        // Echoing the request's id is what ties this reply to the pending call.
        c->sendTextMessage(Json({{"id", request.value("id")}, {"result", QJsonObject{{"value", 42}}}}));
        c->sendTextMessage(Json({{"method", "After"}, {"params", QJsonObject{}}}));
    };
    const CdpResult r = Call(QStringLiteral("Test.ask"));
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    EXPECT_EQ(r.result.value("value").toInt(), 42);
    // Events reach onEvent only after call() returns, even "Before", which arrived ahead of the
    // reply; the test waits for both and then checks none came during the wait.
    ASSERT_TRUE(WaitFor([&] { return Delivered.size() >= 2; }));
    EXPECT_EQ(Delivered, (QStringList{"Before", "After"}));
    EXPECT_FALSE(DeliveredInsideACall);

    // A reply with an error object is a failure with the peer's message.
    answer = [](QWebSocket* c, const QJsonObject& request) {
        c->sendTextMessage(Json({{"id", request.value("id")}, {"error", QJsonObject{{"code", -32000}, {"message", "no such thing"}}}}));
    };
    const CdpResult failed = Call(QStringLiteral("Test.fail"));
    // A reply carrying an error object yields a failing HRESULT, with the peer's text as the
    // message.
    EXPECT_TRUE(FAILED(failed.hr));
    EXPECT_EQ(failed.message, QStringLiteral("no such thing"));
}

TEST_F(Peer, ASilentPeerCostsTheBoundOnceAndAShortOneAfter)
{
    // With no `answer` set, the peer never replies. The first call must wait out the whole 600 ms
    // bound, allowing 50 ms of slack, and the second must give up sooner than the first did.
    CdpSession::setRequestTimeout(600);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(Call(QStringLiteral("Test.silent")).hr, E_ORVAL_TIMEOUT);
    const qint64 first = clock.elapsed();
    EXPECT_GE(first, 550);
    clock.restart();
    EXPECT_EQ(Call(QStringLiteral("Test.silent")).hr, E_ORVAL_TIMEOUT);
    EXPECT_LT(clock.elapsed(), first);
    // Heard from again, the peer gets the full bound back.
    answer = [](QWebSocket* c, const QJsonObject& request) {
        c->sendTextMessage(Json({{"id", request.value("id")}, {"result", QJsonObject{}}}));
    };
    EXPECT_TRUE(Call(QStringLiteral("Test.ask")).ok());
}

TEST_F(Peer, APeerGoingAwayFailsWhatWaitsAndClosesOnceAfterItsEvents)
{
    CdpResult posted;
    bool postedAnswered = false;
    // Only Test.bye is answered, with an event and then a close. Test.never is never answered, so
    // the posted callback can only run because of the disconnect.
    answer = [](QWebSocket* c, const QJsonObject& request) {
        if (request.value("method").toString() == QLatin1String("Test.bye")) {
            c->sendTextMessage(Json({{"method", "Last"}, {"params", QJsonObject{}}}));
            c->close();
        }
    };
    // post does not block; its callback must still run, with E_ORVAL_DISCONNECTED, once the socket
    // drops.
    m_session->post(QStringLiteral("Test.never"), {}, [&](const CdpResult& r) {
        posted = r;
        postedAnswered = true;
    });
    EXPECT_EQ(Call(QStringLiteral("Test.bye")).hr, E_ORVAL_DISCONNECTED);
    ASSERT_TRUE(WaitFor([&] { return Closed > 0; }));
    EXPECT_TRUE(postedAnswered);
    EXPECT_EQ(posted.hr, E_ORVAL_DISCONNECTED);
    // The event that arrived before the close is delivered before the close is reported.
    EXPECT_EQ(Delivered, (QStringList{"Last", "closed"}));
    EXPECT_FALSE(m_session->isOpen());
    // A call on the closed session fails at once with the same code.
    EXPECT_EQ(Call(QStringLiteral("Test.after")).hr, E_ORVAL_DISCONNECTED);
    // The extra pump gives a second close notification the chance to arrive; Closed staying at 1
    // shows onClosed fires once.
    QCoreApplication::processEvents();
    EXPECT_EQ(Closed, 1);
}
