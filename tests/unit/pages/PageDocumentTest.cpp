// A page's document put together from its inline scripts when the browser does not give
// out the page's text, against a DevTools peer played by the test: the scripts stand at
// their lines, they share one document, and places far off that a peer reports cost nothing.

#include "platform/cdp/cdpapplication.h"
#include "platform/cdp/cdpdocument.h"
#include "platform/cdp/cdpnode.h"
#include "platform/cdp/cdptarget.h"
#include "platform/local/enumerators.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QWebSocket>
#include <QWebSocketServer>

#include <gtest/gtest.h>

namespace {

using namespace orval::platform::cdp;

// The condition is checked before the deadline, so a condition that is already true returns at
// once. Otherwise the Qt event loop runs in slices of at most 20 ms until the condition holds, and
// false is returned once boundMs has passed.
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

QString Json(const QJsonObject& o)
{
    // Compact JSON gives one text frame per message.
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// The page URL is only reported as a name and as each script's url. Its content is never served,
// because the peer refuses every resource request.
const QString PageUrl = QStringLiteral("http://127.0.0.1:1/p.html");

class PageDocument : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The peer listens on loopback. The connection it accepts is kept in m_client, and each
        // text frame on it is answered by answer().
        ASSERT_TRUE(m_server.listen(QHostAddress::LocalHost));
        QObject::connect(&m_server, &QWebSocketServer::newConnection, &m_server, [this] {
            m_client = m_server.nextPendingConnection();
            QObject::connect(m_client, &QWebSocket::textMessageReceived, m_client, [this](const QString& text) {
                answer(QJsonDocument::fromJson(text.toUtf8()).object());
            });
        });
        bool opened = false;
        // Setup waits for both sides: the session reporting success and the server holding the
        // accepted socket. Only then can the peer send events.
        auto session = CdpSession::connect(m_server.serverUrl(), [&](bool ok) { opened = ok; });
        ASSERT_TRUE(WaitFor([&] { return opened && m_client; }));
        m_target = std::make_shared<CdpTarget>(session);
        // isPage is set before start. The callback passed to start sets m_announced, which the
        // fixture waits for before any test runs.
        m_target->isPage = true;
        m_target->start([this] { m_announced = true; }, false);
        ASSERT_TRUE(WaitFor([&] { return m_announced; }));
    }

    // Every request succeeds with an empty result, but the page's own text is never given
    // out and each script's source is the one the test set.
    void answer(const QJsonObject& request)
    {
        const QString method = request.value(QStringLiteral("method")).toString();
        QJsonObject reply{{"id", request.value(QStringLiteral("id"))}};
        // Refusing the frame tree and the resource content with error -32000 leaves the target no
        // page text, so it must build the document from the scripts alone.
        if (method == QLatin1String("Page.getFrameTree") || method == QLatin1String("Page.getResourceContent")) {
            reply.insert(QStringLiteral("error"), QJsonObject{{"code", -32000}, {"message", "No resource"}});
        } else if (method == QLatin1String("Debugger.getScriptSource")) {
            // The source is looked up by scriptId. An id the test never set yields an empty string
            // through QHash::value.
            const QString id = request.value(QStringLiteral("params")).toObject().value(QStringLiteral("scriptId")).toString();
            reply.insert(QStringLiteral("result"), QJsonObject{{"scriptSource", Sources.value(id)}});
        } else {
            reply.insert(QStringLiteral("result"), QJsonObject());
        }
        m_client->sendTextMessage(Json(reply));
    }

    void parsed(const QString& id, const QString& source, int line, int column, int endLine, int endColumn)
    {
        // The source is stored before the event is sent, so a getScriptSource request triggered by
        // the event finds it.
        Sources.insert(id, source);
        m_client->sendTextMessage(Json(QJsonObject{
            {"method", "Debugger.scriptParsed"},
            {"params", QJsonObject{{"scriptId", id}, {"url", PageUrl}, {"startLine", line}, {"startColumn", column},
                                   {"endLine", endLine}, {"endColumn", endColumn}}}}));
    }

    QString TextOf(IDebugDocumentText* doc)
    {
        // The size is read first, and then exactly that many characters are read from position 0.
        ULONG chars = 0;
        EXPECT_EQ(doc->GetSize(nullptr, &chars), S_OK);
        QString text;
        ULONG read = 0;
        EXPECT_EQ(doc->GetText(0, &text, nullptr, &read, chars), S_OK);
        return text;
    }

    QWebSocketServer m_server{QStringLiteral("peer"), QWebSocketServer::NonSecureMode};
    QWebSocket* m_client = nullptr;
    std::shared_ptr<CdpTarget> m_target;
    bool m_announced = false;
    QHash<QString, QString> Sources;
};

} // namespace

TEST_F(PageDocument, InlineScriptsShareOnePageDocumentAndStandAtTheirLines)
{
    parsed(QStringLiteral("11"), QStringLiteral("\nvar a = 1;\n"), 2, 8, 4, 0);
    parsed(QStringLiteral("12"), QStringLiteral("var b = a;"), 6, 10, 6, 20);
    // Only the later script, 12, is waited for.
    ASSERT_TRUE(WaitFor([&] { return m_target->script(QStringLiteral("12")) != nullptr; }));

    // One node under the application, for the page; both scripts show in its document.
    ComPtr<IEnumDebugApplicationNodes> children;
    // The root must have exactly one child: the first Next fetches one node and the second does
    // not return S_OK.
    ASSERT_EQ(m_target->node(CdpTarget::kRootNode)->EnumChildren(&children), S_OK);
    ComPtr<IDebugApplicationNode> child;
    ULONG fetched = 0;
    ASSERT_EQ(children->Next(1, &child, &fetched), S_OK);
    ASSERT_EQ(fetched, 1u);
    EXPECT_NE(children->Next(1, &child, &fetched), S_OK);
    // Both scripts resolve to the same document object because they share the page URL.
    EXPECT_EQ(m_target->document(QStringLiteral("11")).get(), m_target->document(QStringLiteral("12")).get());
    ComPtr<CdpDocument> doc = m_target->document(QStringLiteral("11"));
    QString name;
    ASSERT_EQ(doc->GetName(DOCUMENTNAMETYPE_URL, &name), S_OK);
    EXPECT_EQ(name, PageUrl);

    const QStringList lines = TextOf(doc.get()).split(u'\n');
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines[3], QStringLiteral("var a = 1;"));
    EXPECT_EQ(lines[6], QStringLiteral("          var b = a;"));
    EXPECT_TRUE(lines[5].isEmpty());
}

TEST_F(PageDocument, PlacesFarOffThatAPeerReportsAreLeftOut)
{
    parsed(QStringLiteral("21"), QStringLiteral("var a = 1;"), 1, 0, 1, 10);
    parsed(QStringLiteral("22"), QStringLiteral("var far = 2;"), 1000000000, 0, 1000000000, 12);
    parsed(QStringLiteral("23"), QStringLiteral("var wide = 3;"), 2, 1000000000, 2, 1000000013);
    // The test waits for the last script so that all three events have been handled before the
    // text is read.
    ASSERT_TRUE(WaitFor([&] { return m_target->script(QStringLiteral("23")) != nullptr; }));
    const QString text = TextOf(m_target->document(QStringLiteral("21")).get());
    EXPECT_EQ(text, QStringLiteral("\nvar a = 1;"));
}
