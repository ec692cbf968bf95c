#include "platform/protocol/framedconnection.h"

#include <QElapsedTimer>
#include <QFile>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace orval::protocol {

namespace {

QString errnoText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

bool setNonBlockingCloexec(int fd)
{
    const int fl = ::fcntl(fd, F_GETFL);
    if (fl < 0 || ::fcntl(fd, F_SETFL, fl | O_NONBLOCK) < 0)
        return false;
    const int fdfl = ::fcntl(fd, F_GETFD);
    return fdfl >= 0 && ::fcntl(fd, F_SETFD, fdfl | FD_CLOEXEC) >= 0;
}

bool makeAddress(const QString& path, sockaddr_un* addr, QString* error)
{
    const QByteArray native = QFile::encodeName(path);
    std::memset(addr, 0, sizeof(*addr));
    addr->sun_family = AF_UNIX;
    if (native.isEmpty() || size_t(native.size()) >= sizeof(addr->sun_path)) {
        if (error)
            *error = QStringLiteral("socket path too long or empty: %1").arg(path);
        return false;
    }
    std::memcpy(addr->sun_path, native.constData(), size_t(native.size()));
    return true;
}

// Milliseconds left of a bound; -1 stays "forever".
int remaining(const QElapsedTimer& timer, int timeoutMs)
{
    if (timeoutMs < 0)
        return -1;
    const qint64 left = timeoutMs - timer.elapsed();
    return left > 0 ? int(left) : 0;
}

} // namespace

FramedConnection::FramedConnection(int fd, quint32 maxFrameSize)
    : fd_(fd)
    , decoder_(maxFrameSize)
{
    if (fd_ < 0 || !setNonBlockingCloexec(fd_))
        fail(QStringLiteral("unusable socket"));
}

FramedConnection::~FramedConnection()
{
    if (fd_ >= 0)
        ::close(fd_);
}

std::unique_ptr<FramedConnection> FramedConnection::connectTo(const QString& path, QString* error, int* errorNumber,
                                                             int timeoutMs)
{
    if (errorNumber)
        *errorNumber = 0;
    sockaddr_un addr;
    if (!makeAddress(path, &addr, error))
        return nullptr;
    auto failWith = [&](int fd, int err, const QString& text) -> std::unique_ptr<FramedConnection> {
        if (errorNumber)
            *errorNumber = err;
        if (error)
            *error = text;
        if (fd >= 0)
            ::close(fd);
        return nullptr;
    };
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return failWith(-1, errno, errnoText(errno));
    // A blocking connect to a local listener whose backlog is full waits until that
    // process accepts, which a stopped process never does. Non-blocking, the kernel says
    // EAGAIN instead and offers no readiness to wait for, so the attempt is repeated
    // with growing pauses until the bound.
    QElapsedTimer timer;
    timer.start();
    int pauseMs = 1;
    for (;;) {
        const int rc = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
        if (rc == 0)
            break;
        const int err = errno;
        if (err == EINTR)
            continue;
        if (err == EINPROGRESS) {
            // Not what local sockets do today, but a bounded wait handles it if they do.
            pollfd pfd { fd, POLLOUT, 0 };
            const int left = remaining(timer, qMax(timeoutMs, 0));
            int pr;
            do {
                pr = ::poll(&pfd, 1, left);
            } while (pr < 0 && errno == EINTR);
            if (pr <= 0)
                return failWith(fd, ETIMEDOUT, QStringLiteral("the peer does not accept connections in time"));
            int soError = 0;
            socklen_t len = sizeof(soError);
            if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len) < 0)
                soError = errno;
            if (soError != 0)
                return failWith(fd, soError, errnoText(soError));
            break;
        }
        if (err != EAGAIN)
            return failWith(fd, err, errnoText(err));
        const int left = remaining(timer, qMax(timeoutMs, 0));
        if (left == 0)
            return failWith(fd, ETIMEDOUT, QStringLiteral("the peer does not accept connections in time"));
        ::poll(nullptr, 0, qMin(pauseMs, left));
        pauseMs = qMin(pauseMs * 2, 50);
    }
    return std::make_unique<FramedConnection>(fd);
}

bool FramedConnection::isOpen() const
{
    std::lock_guard lock(stateMutex_);
    return !closed_;
}

QString FramedConnection::errorString() const
{
    std::lock_guard lock(stateMutex_);
    return error_;
}

void FramedConnection::fail(const QString& why)
{
    {
        std::lock_guard lock(stateMutex_);
        if (closed_)
            return;
        closed_ = true;
        error_ = why;
    }
    if (fd_ >= 0)
        ::shutdown(fd_, SHUT_RDWR);
}

void FramedConnection::close()
{
    fail(QStringLiteral("closed"));
}

bool FramedConnection::send(const Message& message, int timeoutMs)
{
    const QByteArray bytes = frameMessage(message);
    if (quint32(bytes.size() - 4) > kMaxFrameSize) {
        // Never put a frame on the wire that the peer must refuse; the caller gets a
        // failure and the connection stays usable.
        return false;
    }
    std::lock_guard lock(sendMutex_);
    if (!isOpen())
        return false;
    // The bound is on a peer that takes nothing: a large frame (a long value) leaves a
    // peer that keeps reading on a loaded machine more time, up to kSendProgressFactor
    // bounds in all, so that a peer taking a trickle cannot hold the sender for long.
    QElapsedTimer stalled, total;
    stalled.start();
    total.start();
    const int totalMs = timeoutMs > 0 ? timeoutMs * kSendProgressFactor : timeoutMs;
    qsizetype off = 0;
    while (off < bytes.size()) {
        const ssize_t n = ::send(fd_, bytes.constData() + off, size_t(bytes.size() - off), MSG_NOSIGNAL);
        if (n > 0) {
            off += n;
            stalled.restart();
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const int left = qMin(remaining(stalled, timeoutMs) < 0 ? INT_MAX : remaining(stalled, timeoutMs),
                                  remaining(total, totalMs) < 0 ? INT_MAX : remaining(total, totalMs));
            if (left == 0) {
                fail(QStringLiteral("peer does not take data"));
                return false;
            }
            pollfd pfd { fd_, POLLOUT, 0 };
            const int rc = ::poll(&pfd, 1, left == INT_MAX ? -1 : left);
            if (rc < 0 && errno != EINTR) {
                fail(errnoText(errno));
                return false;
            }
            if (rc > 0 && (pfd.revents & (POLLERR | POLLHUP | POLLNVAL))) {
                fail(QStringLiteral("connection closed by peer"));
                return false;
            }
            continue;
        }
        fail(n < 0 ? errnoText(errno) : QStringLiteral("connection closed by peer"));
        return false;
    }
    return true;
}

FramedConnection::ReadStatus FramedConnection::readAvailable(qsizetype maxBytes)
{
    if (!isOpen())
        return ReadStatus::Closed;
    char buf[64 * 1024];
    bool eof = false;
    qsizetype taken = 0;
    for (;;) {
        const ssize_t n = ::recv(fd_, buf, sizeof(buf), 0);
        if (n > 0) {
            decoder_.append(buf, n);
            taken += n;
            if (n < ssize_t(sizeof(buf)) || (maxBytes >= 0 && taken >= maxBytes))
                break;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        eof = true;
        if (n < 0)
            fail(errnoText(errno));
        break;
    }
    // Decode what arrived, also when the peer closed right after sending it.
    for (;;) {
        QByteArray payload;
        QString why;
        const auto r = decoder_.next(&payload, &why);
        if (r == FrameDecoder::Result::NeedMore)
            break;
        if (r == FrameDecoder::Result::Error) {
            fail(why);
            return ReadStatus::Closed;
        }
        Message m;
        if (!decodeMessage(payload, &m, &why)) {
            fail(why);
            return ReadStatus::Closed;
        }
        incoming_.push_back(std::move(m));
    }
    if (eof) {
        fail(QStringLiteral("connection closed by peer"));
        return ReadStatus::Closed;
    }
    return isOpen() ? ReadStatus::Ok : ReadStatus::Closed;
}

bool FramedConnection::takeMessage(Message* out)
{
    if (incoming_.empty())
        return false;
    *out = std::move(incoming_.front());
    incoming_.pop_front();
    return true;
}

FramedConnection::WaitResult FramedConnection::waitMessage(Message* out, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        if (takeMessage(out))
            return WaitResult::Message;
        if (!isOpen())
            return WaitResult::Closed;
        const int left = remaining(timer, timeoutMs);
        pollfd pfd { fd_, POLLIN, 0 };
        const int rc = ::poll(&pfd, 1, left);
        if (rc < 0 && errno != EINTR) {
            fail(errnoText(errno));
            return WaitResult::Closed;
        }
        if (rc > 0) {
            // In slices, so that the bound is checked again while a peer floods.
            if (readAvailable(1 << 20) == ReadStatus::Closed && !hasMessage())
                return WaitResult::Closed;
            continue;
        }
        if (left == 0)
            return WaitResult::Timeout;
    }
}

bool FramedConnection::peerCredentials(uid_t* uid, pid_t* pid) const
{
    ucred cred {};
    socklen_t len = sizeof(cred);
    if (::getsockopt(fd_, SOL_SOCKET, SO_PEERCRED, &cred, &len) < 0 || len != sizeof(cred))
        return false;
    if (uid)
        *uid = cred.uid;
    if (pid)
        *pid = cred.pid;
    return true;
}

bool CheckPeerCredentials(int fd, uid_t expectedUid, QString* why)
{
    ucred cred {};
    socklen_t len = sizeof(cred);
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) < 0 || len != sizeof(cred)) {
        if (why)
            *why = QStringLiteral("cannot read the peer's credentials: %1").arg(errnoText(errno));
        return false;
    }
    if (cred.uid != expectedUid) {
        if (why)
            *why = QStringLiteral("connection from another user (uid %1) refused").arg(cred.uid);
        return false;
    }
    return true;
}

LocalListener::~LocalListener()
{
    close();
}

std::function<void(const QString&)> LocalListener::onBoundForTest;

bool LocalListener::listen(const QString& path, QString* error)
{
    close();
    sockaddr_un addr;
    if (!makeAddress(path, &addr, error))
        return false;
    // A socket that is bound but not yet listening refuses connections, and a refused
    // connection is how the others tell the leftover of a dead process, which they remove.
    // So the socket is made under a name of its own, and appears under its real name only
    // once it listens. That name is this process's alone (the path carries its pid); one
    // left over by a dead process with the same pid is removed first.
    sockaddr_un staging;
    const QString stagingPath = path + QStringLiteral(".new");
    const bool staged = makeAddress(stagingPath, &staging, nullptr);
    if (staged)
        ::unlink(staging.sun_path);
    const sockaddr_un& bindAddr = staged ? staging : addr;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        if (error)
            *error = errnoText(errno);
        return false;
    }
    const int rc = ::bind(fd, reinterpret_cast<const sockaddr*>(&bindAddr), sizeof(bindAddr));
    const int bindErr = errno;
    // Owner only, whatever the umask was (the directory is 0700 as well, and every
    // connection is checked with the peer's credentials). Not through umask(), which
    // is process-wide and would race with other threads creating files.
    if (rc == 0)
        ::chmod(bindAddr.sun_path, 0600);
    if (rc == 0 && onBoundForTest)
        onBoundForTest(path);
    int err = rc < 0 ? bindErr : 0;
    if (rc == 0 && ::listen(fd, 16) < 0)
        err = errno;
    // link() fails when the name exists: a path in use is never taken over
    if (rc == 0 && !err && staged && ::link(staging.sun_path, addr.sun_path) < 0)
        err = errno;
    if (rc == 0 && staged)
        ::unlink(staging.sun_path);
    if (err) {
        if (error)
            *error = errnoText(err);
        if (rc == 0 && !staged)
            ::unlink(addr.sun_path);
        ::close(fd);
        return false;
    }
    fd_ = fd;
    path_ = path;
    return true;
}

std::unique_ptr<FramedConnection> LocalListener::accept(QString* error, int* errorNumber)
{
    if (errorNumber)
        *errorNumber = 0;
    if (fd_ < 0)
        return nullptr;
    for (;;) {
        const int cfd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (cfd >= 0)
            return std::make_unique<FramedConnection>(cfd);
        const int err = errno;
        if (err == EINTR)
            continue;
        if (err != EAGAIN && err != EWOULDBLOCK) {
            if (error)
                *error = errnoText(err);
            if (errorNumber)
                *errorNumber = err;
        }
        return nullptr;
    }
}

void LocalListener::close()
{
    if (fd_ < 0)
        return;
    ::close(fd_);
    fd_ = -1;
    ::unlink(QFile::encodeName(path_).constData());
    path_.clear();
}

} // namespace orval::protocol
