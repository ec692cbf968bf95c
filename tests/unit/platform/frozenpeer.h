// A listening socket whose process never accepts, with its queue of pending connections
// full: what a stopped (SIGSTOP, paused in a debugger) or hung peer's socket becomes
// through normal use. A blocking connect to it waits for ever.
#pragma once

#include "platform/protocol/framedconnection.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

class FrozenListener {
public:
    explicit FrozenListener(const QString& path)
    {
        QString why;
        if (!listener_.listen(path, &why))
            return;
        // Non-blocking attempts until the kernel says the queue is full.
        const QByteArray native = QFile::encodeName(path);
        sockaddr_un addr {};
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path, native.constData(), size_t(native.size()));
        for (int i = 0; i < 4096; ++i) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
            if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
                held_.push_back(fd);
                continue;
            }
            full_ = errno == EAGAIN;
            ::close(fd);
            break;
        }
    }
    ~FrozenListener()
    {
        for (int fd : held_)
            ::close(fd);
    }
    // Listening, and its queue really is full.
    bool ready() const { return listener_.isListening() && full_; }
    // Ends the freeze for a connect still waiting (closing the socket wakes it).
    void release() { listener_.close(); }

private:
    orval::protocol::LocalListener listener_;
    std::vector<int> held_;
    bool full_ = false;
};
