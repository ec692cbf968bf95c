// A large frame (a long value) to a peer that keeps reading, but slowly on a loaded machine,
// is sent whole; a peer that reads nothing still fails the send within its bound.

#include "platform/protocol/framedconnection.h"

#include <QElapsedTimer>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace orval::protocol;

namespace {

struct SocketPair {
    SocketPair()
    {
        int fds[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        sender = std::make_unique<FramedConnection>(fds[0]);
        reader = fds[1];
    }
    ~SocketPair()
    {
        sender.reset();
        ::close(reader);
    }
    std::unique_ptr<FramedConnection> sender;
    int reader = -1;
};

Message bigEvent()
{
    return Message::event(QStringLiteral("value"), {{QStringLiteral("text"), QString(4 * 1024 * 1024, u'v')}});
}

} // namespace

TEST(SendBoundTest, APeerThatKeepsReadingGetsALargeFrameWhole)
{
    SocketPair pair;
    const int boundMs = 1000;
    std::atomic<bool> done{false};
    std::atomic<qint64> received{0};
    // 64 KB every 40 ms: the whole frame takes longer than the bound, no pause comes near it
    std::thread reader([&] {
        std::vector<char> buf(64 * 1024);
        while (!done) {
            const ssize_t n = ::recv(pair.reader, buf.data(), buf.size(), MSG_DONTWAIT);
            if (n > 0)
                received += n;
            else if (n == 0)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
        }
    });
    QElapsedTimer took;
    took.start();
    const bool sent = pair.sender->send(bigEvent(), boundMs);
    const qint64 ms = took.elapsed();
    // what is left in the socket's buffers is read before the reader stops
    const qint64 frame = qint64(frameMessage(bigEvent()).size());
    for (int i = 0; i < 500 && received < frame; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    done = true;
    reader.join();
    EXPECT_TRUE(sent) << "after " << ms << " ms";
    EXPECT_TRUE(pair.sender->isOpen());
    EXPECT_GT(ms, boundMs) << "the reader was too fast to show anything";
    EXPECT_EQ(received.load(), frame);
}

TEST(SendBoundTest, APeerThatReadsNothingFailsTheSendWithinTheBound)
{
    SocketPair pair;
    QElapsedTimer took;
    took.start();
    EXPECT_FALSE(pair.sender->send(bigEvent(), 300));
    EXPECT_LT(took.elapsed(), 300 * kSendProgressFactor);
    EXPECT_FALSE(pair.sender->isOpen());
}
