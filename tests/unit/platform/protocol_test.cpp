/*
 * Exercises the length-prefixed message protocol from the bottom up: the frame decoder and message
 * decoder on their own, then a FramedConnection over a Unix socket pair whose other end the tests
 * write raw bytes into, then the hello handshake, request dispatch and the blocking SyncRequester.
 * Many tests run a peer on a second thread and give every wait a timeout, so a hang fails the test
 * instead of stalling the run. Random chunking and byte edits use fixed seeds, so every run sees
 * the same byte sequences.
 */
#include "platform/protocol/dispatcher.h"
#include "platform/protocol/framedconnection.h"
#include "platform/protocol/handshake.h"
#include "platform/protocol/mdmdirectory.h"
#include "platform/protocol/syncrequester.h"

#include "frozenpeer.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QJsonArray>
#include <QTemporaryDir>

#include <future>
#include <random>
#include <sys/socket.h>
#include <sys/un.h>
#include <cstring>
#include <QFile>
#include <thread>
#include <unistd.h>

using namespace orval::protocol;

namespace {

// Two connected ends; the raw end is written to byte by byte by the tests.
struct Pair {
    // fds[0] goes to the FramedConnection under test. fds[1] stays a bare descriptor so a test can
    // feed it exact bytes, or close it to act as a peer that went away.
    Pair()
    {
        int fds[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        conn = std::make_unique<FramedConnection>(fds[0]);
        raw = fds[1];
    }
    // Closes raw only if closeRaw has not already done so; closeRaw sets raw to -1 to prevent a
    // second close.
    ~Pair()
    {
        if (raw >= 0)
            ::close(raw);
    }
    // A short write fails the test here, so later expectations never run against a partial stream.
    void write(const QByteArray& bytes) const { ASSERT_EQ(::write(raw, bytes.constData(), bytes.size()), bytes.size()); }
    void closeRaw()
    {
        ::close(raw);
        raw = -1;
    }
    std::unique_ptr<FramedConnection> conn;
    int raw = -1;
};

// Encodes n as four bytes, most significant first: 0x01020304 gives 1, 2, 3, 4. Tests use it to
// build frames whose declared length differs from the payload that follows.
QByteArray lengthPrefix(quint32 n)
{
    QByteArray b(4, '\0');
    b[0] = char(n >> 24);
    b[1] = char(n >> 16);
    b[2] = char(n >> 8);
    b[3] = char(n);
    return b;
}

// Covers request, reply, event and hello, plus edge values: non-ASCII text with quotes and CRLF, a
// reply with an empty body, and request id 9007199254740991. That id is 2^53−1, the largest
// integer a JSON double holds exactly.
QList<Message> sampleMessages()
{
    QJsonObject args { { "doc", 3 }, { "text", QStringLiteral("x = \"\u00e9\u4e2d\"\r\n") } };
    return { Message::request(1, "doc.text", args), Message::reply(1, status::Stale, {}, "gone"),
             Message::event("break", { { "thread", 1 }, { "reason", 6 } }),
             Message::hello(kRoleDebugger, { { "name", "x" } }), Message::request(9007199254740991LL, "a") };
}

// Concatenates every sample frame and feeds the stream in random slices over 200 rounds. After
// each slice it drains every complete frame. Each round must yield the messages in order, field
// for field, with nothing left buffered.
TEST(FrameDecoder, ReassemblesFramesFromAnyChunking)
{
    QByteArray stream;
    const QList<Message> msgs = sampleMessages();
    for (const Message& m : msgs)
        stream += frameMessage(m);
    std::mt19937 rng(1234);
    for (int round = 0; round < 200; ++round) {
        FrameDecoder dec;
        QList<Message> got;
        qsizetype off = 0;
        while (off < stream.size()) {
            // 1 + rng() % 17 gives slices of 1 to 17 bytes. The slice is clamped to the bytes
            // left, so the last one never reads past the end.
            const qsizetype n = std::min<qsizetype>(stream.size() - off, 1 + rng() % 17);
            dec.append(stream.constData() + off, n);
            off += n;
            QByteArray payload;
            // Loops until next stops returning Frame, because one append can complete several
            // frames.
            while (dec.next(&payload) == FrameDecoder::Result::Frame) {
                Message m;
                ASSERT_TRUE(decodeMessage(payload, &m, nullptr));
                got.append(m);
            }
        }
        ASSERT_EQ(got.size(), msgs.size());
        for (int i = 0; i < msgs.size(); ++i) {
            EXPECT_EQ(got[i].kind, msgs[i].kind);
            EXPECT_EQ(got[i].id, msgs[i].id);
            EXPECT_EQ(got[i].name, msgs[i].name);
            EXPECT_EQ(got[i].status, msgs[i].status);
            EXPECT_EQ(got[i].message, msgs[i].message);
            EXPECT_EQ(got[i].body, msgs[i].body);
        }
        EXPECT_EQ(dec.buffered(), 0);
    }
}

// With a limit of 100, lengths 0, 101 and 0xFFFFFFFF each give Error with a reason. A valid frame
// appended afterwards still gives Error, because the decoder does not resynchronise after a bad
// length.
TEST(FrameDecoder, OversizedAndEmptyFramesBreakTheStreamForGood)
{
    for (quint32 n : { 0u, 101u, 0xFFFFFFFFu }) {
        FrameDecoder dec(100);
        dec.append(lengthPrefix(n) + QByteArray(10, 'x'));
        QByteArray payload;
        QString why;
        EXPECT_EQ(dec.next(&payload, &why), FrameDecoder::Result::Error) << n;
        EXPECT_FALSE(why.isEmpty());
        dec.append(frameMessage(Message::event("e")));
        EXPECT_EQ(dec.next(&payload), FrameDecoder::Result::Error);
    }
    // A length of exactly 100 is accepted: 99 payload bytes give NeedMore, and the 100th completes
    // the frame.
    FrameDecoder dec(100);
    dec.append(lengthPrefix(100) + QByteArray(99, ' '));
    QByteArray payload;
    EXPECT_EQ(dec.next(&payload), FrameDecoder::Result::NeedMore);  // exactly at the limit is fine
    dec.append(" ");
    EXPECT_EQ(dec.next(&payload), FrameDecoder::Result::Frame);
}

// Each payload must fail with a non-empty reason. The cases cover non-object JSON and ids that are
// missing, zero, negative, fractional, strings or 1e300. They also cover an op that is not a
// string or is empty, args that are not an object, and status 4294967296, which is 2^32. The rest
// are wrongly typed message or result fields, null args and unknown kinds.
TEST(Message, MalformedPayloadsAreRejected)
{
    const char* bad[] = {
        "",
        "[]",
        "\"text\"",
        "{",
        "{\"kind\":\"request\",\"op\":\"x\"}",                     // no id
        "{\"kind\":\"request\",\"id\":0,\"op\":\"x\"}",            // id 0
        "{\"kind\":\"request\",\"id\":-3,\"op\":\"x\"}",
        "{\"kind\":\"request\",\"id\":1.5,\"op\":\"x\"}",
        "{\"kind\":\"request\",\"id\":\"1\",\"op\":\"x\"}",
        "{\"kind\":\"request\",\"id\":1e300,\"op\":\"x\"}",
        "{\"kind\":\"request\",\"id\":1,\"op\":7}",
        "{\"kind\":\"request\",\"id\":1,\"op\":\"\"}",
        "{\"kind\":\"request\",\"id\":1,\"op\":\"x\",\"args\":[1]}",
        "{\"kind\":\"reply\",\"id\":1,\"status\":4294967296}",
        "{\"kind\":\"reply\",\"id\":1,\"status\":0,\"message\":3}",
        "{\"kind\":\"reply\",\"id\":1,\"result\":\"x\"}",
        "{\"kind\":\"event\"}",
        "{\"kind\":\"event\",\"event\":\"e\",\"args\":null}",
        "{\"kind\":\"bogus\"}",
        "{\"kind\":5}",
        "{\"kind\":\"hello\",\"status\":\"no\"}",
    };
    for (const char* text : bad) {
        Message m;
        QString why;
        EXPECT_FALSE(decodeMessage(QByteArray(text), &m, &why)) << text;
        EXPECT_FALSE(why.isEmpty()) << text;
    }
    // An unknown top-level key such as "extra" is ignored, and a request with no args decodes to
    // an empty body.
    Message m;
    ASSERT_TRUE(decodeMessage("{\"kind\":\"request\",\"id\":2,\"op\":\"app.info\",\"extra\":true}", &m, nullptr));
    EXPECT_EQ(m.name, "app.info");
    EXPECT_TRUE(m.body.isEmpty());
}

// A writer thread sends the stream in writes of 1 to 5 bytes, sometimes yielding. Meanwhile the
// main thread waits for each message with a 2 s bound. All five messages must arrive, and the
// connection must stay open.
TEST(FramedConnection, DeliversMessagesSentInRandomChunks)
{
    Pair p;
    QByteArray stream;
    for (const Message& m : sampleMessages())
        stream += frameMessage(m);
    std::thread writer([&] {
        std::mt19937 rng(99);
        qsizetype off = 0;
        while (off < stream.size()) {
            const qsizetype n = std::min<qsizetype>(stream.size() - off, 1 + rng() % 5);
            ASSERT_EQ(::write(p.raw, stream.constData() + off, n), n);
            off += n;
            if (rng() % 4 == 0)
                std::this_thread::yield();
        }
    });
    int count = 0;
    Message m;
    // Stops at the first result that is not Message, so a missing frame ends the loop at the
    // timeout instead of spinning.
    while (count < sampleMessages().size() && p.conn->waitMessage(&m, 2000) == FramedConnection::WaitResult::Message)
        ++count;
    writer.join();
    EXPECT_EQ(count, sampleMessages().size());
    EXPECT_TRUE(p.conn->isOpen());
}

// Each fault sits between two copies of a good frame. The first good frame must still be
// delivered. The fault then closes that connection with an error string, so the second good frame
// is never returned. The bystander pair exists through all of this and must still deliver a
// message afterwards.
TEST(FramedConnection, BadInputClosesOnlyThatConnectionAndKeepsEarlierMessages)
{
    const QByteArray good = frameMessage(Message::event("first"));
    const QList<QByteArray> faults = {
        lengthPrefix(kMaxFrameSize + 1),                                  // oversized
        lengthPrefix(0),                                                  // empty
        lengthPrefix(5) + "hello",                                        // not JSON
        lengthPrefix(2) + "[]",                                           // not an object
        lengthPrefix(16) + "{\"kind\":\"nope\"}",                         // not a message
    };
    Pair bystander;
    for (const QByteArray& fault : faults) {
        Pair p;
        p.write(good + fault + good);
        Message m;
        ASSERT_EQ(p.conn->waitMessage(&m, 2000), FramedConnection::WaitResult::Message);
        EXPECT_EQ(m.name, "first");
        // Once the fault is read, the next wait must report Closed rather than a message or a
        // timeout.
        EXPECT_EQ(p.conn->waitMessage(&m, 2000), FramedConnection::WaitResult::Closed);
        EXPECT_FALSE(p.conn->isOpen());
        EXPECT_FALSE(p.conn->errorString().isEmpty());
    }
    bystander.write(good);
    Message m;
    EXPECT_EQ(bystander.conn->waitMessage(&m, 2000), FramedConnection::WaitResult::Message);
}

// Writes one whole frame, then a second frame missing its last 3 bytes, then closes the peer. The
// whole frame is delivered, and the partial frame ends in Closed within the bound instead of
// waiting for bytes that cannot come.
TEST(FramedConnection, TruncatedFrameThenCloseEndsWithClosedNotHang)
{
    Pair p;
    const QByteArray frame = frameMessage(Message::event("whole"));
    p.write(frame + frame.left(frame.size() - 3));
    p.closeRaw();
    Message m;
    ASSERT_EQ(p.conn->waitMessage(&m, 2000), FramedConnection::WaitResult::Message);
    EXPECT_EQ(p.conn->waitMessage(&m, 2000), FramedConnection::WaitResult::Closed);
}

// Each of 300 rounds takes two valid frames and applies 1 to 4 random byte flips, deletions or
// insertions. Because the raw end is closed after writing, every round must end in Closed, with at
// most two messages and in under 1.5 s.
TEST(FramedConnection, FuzzedBytesNeverCrashOrHang)
{
    std::mt19937 rng(7);
    const QByteArray valid = frameMessage(Message::request(3, "doc.text", { { "doc", 1 } }));
    for (int round = 0; round < 300; ++round) {
        Pair p;
        QByteArray bytes = valid + valid;
        // Flip, drop or insert a few bytes anywhere, the length prefix included.
        const int edits = 1 + rng() % 4;
        for (int e = 0; e < edits; ++e) {
            // The position is drawn from the current size, because earlier deletions and
            // insertions change it.
            const int pos = int(rng() % bytes.size());
            switch (rng() % 3) {
            case 0: bytes[pos] = char(rng()); break;
            case 1: bytes.remove(pos, 1); break;
            default: bytes.insert(pos, char(rng())); break;
            }
        }
        p.write(bytes);
        p.closeRaw();
        QElapsedTimer t;
        t.start();
        Message m;
        int messages = 0;
        FramedConnection::WaitResult r;
        while ((r = p.conn->waitMessage(&m, 2000)) == FramedConnection::WaitResult::Message)
            ++messages;
        EXPECT_EQ(r, FramedConnection::WaitResult::Closed);
        EXPECT_LE(messages, 2);
        EXPECT_LT(t.elapsed(), 1500);
    }
}

// Nothing reads the raw end, so the socket buffer fills. Sends of an event with 1<<20 (1,048,576)
// characters of text and a 200 ms bound must eventually fail. The whole test must finish within 3
// s, and the failed send leaves the connection closed.
TEST(FramedConnection, SendToAPeerThatStopsReadingFailsWithinItsBound)
{
    Pair p;
    const Message big = Message::event("big", { { "text", QString(1 << 20, QLatin1Char('x')) } });
    QElapsedTimer t;
    t.start();
    bool ok = true;
    // Stops at the first failed send; 64 sends of over 1 MiB each is far more than a socket buffer
    // holds.
    for (int i = 0; i < 64 && ok; ++i)
        ok = p.conn->send(big, 200);
    EXPECT_FALSE(ok);
    EXPECT_LT(t.elapsed(), 3000);
    EXPECT_FALSE(p.conn->isOpen());
}

// The text alone is 10 characters over kMaxFrameSize, so send refuses before writing anything.
// Unlike a send that times out, this refusal leaves the connection open.
TEST(FramedConnection, RefusesToSendAFrameAboveTheLimit)
{
    Pair p;
    const Message huge = Message::event("huge", { { "text", QString(int(kMaxFrameSize + 10), QLatin1Char(u'x')) } });
    EXPECT_FALSE(p.conn->send(huge));
    EXPECT_TRUE(p.conn->isOpen());
}

// The peer of a socket pair is this same process, so its effective uid matches. geteuid() + 1 must
// be refused with a reason mentioning another user, and fd -1 must fail too.
TEST(PeerCheck, AcceptsSameUserAndRefusesAnother)
{
    Pair p;
    QString why;
    EXPECT_TRUE(CheckPeerCredentials(p.conn->fd(), ::geteuid(), &why)) << qPrintable(why);
    EXPECT_FALSE(CheckPeerCredentials(p.conn->fd(), ::geteuid() + 1, &why));
    EXPECT_TRUE(why.contains("another user"));
    EXPECT_FALSE(CheckPeerCredentials(-1, ::geteuid(), &why));
}

// Runs a real listener in a temporary directory. The server thread retries accept every 2 ms for
// up to 3 s while it returns null. Each side then handshakes, naming its own role and the role it
// expects, and each must see fields from the other's hello.
TEST(Handshake, AgreesOnVersionAndRoleOverARealSocket)
{
    QTemporaryDir dir;
    LocalListener listener;
    QString why;
    ASSERT_TRUE(listener.listen(dir.filePath("app-1-1.sock"), &why)) << qPrintable(why);
    std::thread server([&] {
        std::unique_ptr<FramedConnection> c;
        QElapsedTimer t;
        t.start();
        while (!c && t.elapsed() < 3000) {
            c = listener.accept();
            if (!c)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // An ASSERT inside the lambda returns only from the lambda, not from the test.
        ASSERT_TRUE(c);
        Message peer;
        QString serverWhy;
        EXPECT_TRUE(serverHandshake(*c, kRoleApplication, { { "name", "Host" } }, kRoleDebugger, &peer, &serverWhy));
        EXPECT_EQ(peer.body.value("role").toString(), kRoleDebugger);
    });
    auto client = FramedConnection::connectTo(listener.path(), &why);
    ASSERT_TRUE(client) << qPrintable(why);
    Message peer;
    EXPECT_TRUE(clientHandshake(*client, kRoleDebugger, {}, kRoleApplication, &peer, &why)) << qPrintable(why);
    EXPECT_EQ(peer.body.value("name").toString(), "Host");
    server.join();
}

// validateHello must reject, each with a reason: a higher major version, another protocol value,
// the wrong role, a hello that carries Refused, and an event that is merely named "hello". An
// unmodified debugger hello passes.
TEST(Handshake, RefusesOtherVersionsAndRoles)
{
    struct Case {
        const char* name;
        Message hello;
        QString expectedRole;
    };
    Message otherVersion = Message::hello(kRoleDebugger);
    otherVersion.body.insert("version", kProtocolMajor + 1);
    Message otherProtocol = Message::hello(kRoleDebugger);
    otherProtocol.body.insert("protocol", "http");
    Message refused = Message::hello(kRoleApplication, {}, status::Refused, "go away");
    const Case cases[] = {
        { "version", otherVersion, kRoleDebugger },
        { "protocol", otherProtocol, kRoleDebugger },
        { "role", Message::hello(kRoleApplication), kRoleDebugger },
        { "refusal", refused, kRoleApplication },
        { "not a hello", Message::event("hello"), kRoleDebugger },
    };
    for (const Case& c : cases) {
        QString why;
        EXPECT_FALSE(validateHello(c.hello, c.expectedRole, &why)) << c.name;
        EXPECT_FALSE(why.isEmpty()) << c.name;
    }
    EXPECT_TRUE(validateHello(Message::hello(kRoleDebugger), kRoleDebugger, nullptr));

    // Over a connection the refused side hears why, and the connection ends.
    Pair p;
    // The server side must reject the client's higher-version hello and say so. The client then
    // reads the server's answer: a Refused message whose text mentions the version.
    std::thread server([&] {
        QString why;
        EXPECT_FALSE(serverHandshake(*p.conn, kRoleApplication, {}, kRoleDebugger, nullptr, &why));
        EXPECT_TRUE(why.contains("version"));
    });
    // dup gives clientSide its own descriptor, so clientSide and Pair each close a separate fd.
    FramedConnection clientSide(::dup(p.raw));
    clientSide.send(otherVersion);
    Message answer;
    ASSERT_EQ(clientSide.waitMessage(&answer, 3000), FramedConnection::WaitResult::Message);
    EXPECT_EQ(answer.status, status::Refused);
    EXPECT_TRUE(answer.message.contains("version"));
    server.join();
}

// No hello ever arrives. serverHandshake with a 200 ms bound must fail well under 2 s, with a
// reason saying it was not received in time.
TEST(Handshake, SilentPeerTimesOut)
{
    Pair p;
    QElapsedTimer t;
    t.start();
    QString why;
    EXPECT_FALSE(serverHandshake(*p.conn, kRoleApplication, {}, kRoleDebugger, nullptr, &why, 200));
    EXPECT_LT(t.elapsed(), 2000);
    EXPECT_TRUE(why.contains("in time"));
}

// Each case is dispatched with request id 5 and must come back as a reply with that id.
// StatusError maps to its status, bad arguments to InvalidArg, an unknown op to NotImpl and any
// other exception to Fail. Every negative status carries a message.
TEST(RequestDispatcher, TurnsEveryFailureIntoAReply)
{
    RequestDispatcher d;
    d.add("doc.text", [](const Args& a) {
        // Per the cases, handle rejects a missing "doc", a string "1" and the value 0 with
        // InvalidArg.
        const qint64 doc = a.handle("doc");
        if (doc != 1)
            throw StatusError(status::Stale, "no such document");
        // uint32 falls back to 10 when "max" is absent; per the cases, a value of -1 gives
        // InvalidArg.
        return Outcome::ok({ { "text", "abc" }, { "max", double(a.uint32("max", 10)) } });
    });
    d.add("boom", [](const Args&) -> Outcome { throw std::runtime_error("kaput"); });
    struct Case {
        const char* op;
        QJsonObject args;
        qint32 status;
    };
    const Case cases[] = {
        { "doc.text", { { "doc", 1 } }, status::Ok },
        { "doc.text", { { "doc", 2 } }, status::Stale },
        { "doc.text", {}, status::InvalidArg },
        { "doc.text", { { "doc", "1" } }, status::InvalidArg },
        { "doc.text", { { "doc", 0 } }, status::InvalidArg },
        { "doc.text", { { "doc", 1 }, { "max", -1 } }, status::InvalidArg },
        { "nope", {}, status::NotImpl },
        { "boom", {}, status::Fail },
    };
    for (const Case& c : cases) {
        const Message reply = d.dispatch(Message::request(5, c.op, c.args));
        EXPECT_EQ(reply.kind, Message::Kind::Reply);
        EXPECT_EQ(reply.id, 5);
        EXPECT_EQ(reply.status, c.status) << c.op;
        if (c.status < 0)
            EXPECT_FALSE(reply.message.isEmpty()) << c.op;
    }
}

// The host answers the first call with events and a stray reply around the real reply, then leaves
// the second call unanswered. The first call must return the real reply, and the second must time
// out after about 300 ms. Events seen along the way are queued in arrival order.
TEST(SyncRequester, QueuesEventsInOrderAndBoundsTheWait)
{
    Pair p;
    // peer wraps a dup of raw, so the host thread can send and receive whole messages on the far
    // end.
    FramedConnection peer(::dup(p.raw));
    SyncRequester req(*p.conn);
    std::thread host([&] {
        Message m;
        ASSERT_EQ(peer.waitMessage(&m, 2000), FramedConnection::WaitResult::Message);
        peer.send(Message::event("one"));
        // m.id + 100 matches no outstanding call, so this reply must be dropped rather than queued
        // or returned.
        peer.send(Message::reply(m.id + 100, 0));  // a stray reply is dropped
        peer.send(Message::event("two"));
        peer.send(Message::reply(m.id, status::Ok, { { "answer", 42 } }));
        // Second request: never answered.
        ASSERT_EQ(peer.waitMessage(&m, 2000), FramedConnection::WaitResult::Message);
        peer.send(Message::event("three"));
    });
    const Message r = req.call("app.info");
    EXPECT_EQ(r.status, status::Ok);
    EXPECT_EQ(r.body.value("answer").toInt(), 42);
    QElapsedTimer t;
    t.start();
    const Message late = req.call("app.info", {}, 300);
    EXPECT_EQ(late.status, status::Timeout);
    EXPECT_GE(t.elapsed(), 250);
    EXPECT_LT(t.elapsed(), 2000);
    host.join();
    QStringList order;
    Message m;
    // pump reads anything that arrived after the last call returned, such as "three" if it came
    // after the timeout.
    req.pump();
    while (req.takePending(&m))
        order << m.name;
    EXPECT_EQ(order, QStringList({ "one", "two", "three" }));
}

// The reply and the event go out in one write. The event must therefore be queued by call itself,
// since nothing else will read it.
TEST(SyncRequester, AnEventRightBehindTheReplyIsQueuedAtOnce)
{
    // Both arrive in one read: no readiness notification will ever announce the event.
    Pair p;
    FramedConnection peer(::dup(p.raw));
    SyncRequester req(*p.conn);
    std::thread host([&] {
        Message m;
        ASSERT_EQ(peer.waitMessage(&m, 2000), FramedConnection::WaitResult::Message);
        const QByteArray both = frameMessage(Message::reply(m.id, 0)) + frameMessage(Message::event("after"));
        ASSERT_EQ(::write(p.raw, both.constData(), both.size()), both.size());
    });
    EXPECT_EQ(req.call("app.info").status, status::Ok);
    host.join();
    Message m;
    ASSERT_TRUE(req.takePending(&m));
    EXPECT_EQ(m.name, "after");
}

// After the peer closes, each call must return Disconnected well under its 5 s bound, the second
// as promptly as the first.
TEST(SyncRequester, ClosedPeerFailsAtOnce)
{
    Pair p;
    SyncRequester req(*p.conn);
    p.closeRaw();
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(req.call("app.info", {}, 5000).status, status::Disconnected);
    EXPECT_EQ(req.call("app.info", {}, 5000).status, status::Disconnected);
    EXPECT_LT(t.elapsed(), 1000);
}

} // namespace

// With a 300 ms connect bound, connectTo must fail with ETIMEDOUT after at least 250 ms and give a
// reason. std::async with a 20 s outer wait keeps a blocked connect from stalling the run.
TEST(FramedConnection, ConnectToAListenerThatNeverAcceptsGivesUpWithinItsBound)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("app-1-1.sock");
    FrozenListener frozen(path);
    ASSERT_TRUE(frozen.ready());
    // On its own thread: a connect that blocks must fail the test, not hang it.
    auto attempt = std::async(std::launch::async, [&] {
        QElapsedTimer t;
        t.start();
        QString why;
        int err = 0;
        auto c = FramedConnection::connectTo(path, &why, &err, 300);
        return std::tuple { c != nullptr, err, t.elapsed(), why };
    });
    const bool returned = attempt.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    // A std::async future waits for its thread on destruction, so frozen is released first to let
    // a blocked attempt return.
    if (!returned)
        frozen.release();
    ASSERT_TRUE(returned) << "connect did not return";
    const auto [connected, err, elapsed, why] = attempt.get();
    EXPECT_FALSE(connected);
    EXPECT_EQ(err, ETIMEDOUT);
    EXPECT_GE(elapsed, 250);
    EXPECT_FALSE(why.isEmpty());

    // A full queue is a live listener, not a stale socket: it stays.
    auto probe = std::async(std::launch::async,
                            [&] { return mdm::removeIfStale({ mdm::EntryKind::Application, path, qint64(::getpid()) }); });
    // The entry carries this process's pid. removeIfStale must return false and leave the socket
    // file in place.
    const bool probed = probe.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    if (!probed)
        frozen.release();
    ASSERT_TRUE(probed) << "the staleness probe did not return";
    EXPECT_FALSE(probe.get());
    EXPECT_TRUE(QFile::exists(path));
}

// A missing path must give ENOENT. A socket file that was bound but never listened on must give
// ECONNREFUSED, well inside its 5 s bound.
TEST(FramedConnection, ConnectRefusedAndMissingFailAtOnce)
{
    QTemporaryDir dir;
    QString why;
    int err = 0;
    EXPECT_FALSE(FramedConnection::connectTo(dir.filePath("none.sock"), &why, &err));
    EXPECT_EQ(err, ENOENT);
    // A socket file nobody listens on (any more).
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    const QByteArray p = QFile::encodeName(dir.filePath("bound.sock"));
    // No terminator is copied; addr was zero-initialised with {}, so the path stays NUL-terminated
    // while it is shorter than sun_path.
    std::memcpy(addr.sun_path, p.constData(), size_t(p.size()));
    // bind creates the socket file. Closing fd then leaves the file with no listener behind it.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(FramedConnection::connectTo(dir.filePath("bound.sock"), &why, &err, 5000));
    EXPECT_EQ(err, ECONNREFUSED);
    EXPECT_LT(t.elapsed(), 2500);
}

TEST(SyncRequester, APeerThatFloodsCannotStretchACallOrTheQueue)
{
    Pair p;
    SyncRequester req(*p.conn);
    std::atomic<bool> stop { false };
    // Sends 200-event chunks until stopped or until send fails. MSG_NOSIGNAL turns a closed peer
    // into an error return instead of SIGPIPE.
    std::thread flood([&] {
        const QByteArray frame = frameMessage(Message::event("spam", { { "n", 1 } }));
        QByteArray chunk;
        for (int i = 0; i < 200; ++i)
            chunk += frame;
        while (!stop) {
            if (::send(p.raw, chunk.constData(), size_t(chunk.size()), MSG_NOSIGNAL) < 0)
                break;
        }
    });
    QElapsedTimer t;
    t.start();
    // A call with a 300 ms bound against a flooding peer.
    const Message r = req.call("app.queryAlive", {}, 300);
    const qint64 elapsed = t.elapsed();
    // Either the bound passed or the queue overflowed and the connection was cut.
    EXPECT_TRUE(r.status == status::Timeout || r.status == status::Disconnected) << r.status;
    EXPECT_LT(elapsed, 5000);
    EXPECT_LE(req.pendingCount(), kMaxPendingMessages);
    // Pumping returns after a slice, also while the peer keeps writing.
    while (p.conn->isOpen() && t.elapsed() < 20000) {
        QElapsedTimer slice;
        slice.start();
        req.pump();
        EXPECT_LT(slice.elapsed(), 2000);
        EXPECT_LE(req.pendingCount(), kMaxPendingMessages);
    }
    EXPECT_FALSE(p.conn->isOpen());
    EXPECT_TRUE(req.flooded());
    // stop ends the loop. The shutdown makes a send that is still blocked fail, so the flood
    // thread can be joined.
    stop = true;
    ::shutdown(p.raw, SHUT_RDWR);
    flood.join();
}
