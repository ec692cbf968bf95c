/*
 * Turns SIGINT and SIGTERM into calls on an ordinary thread through a pipe. The handler records
 * the first signal in an atomic and writes its number as one byte to a non-blocking pipe. Each
 * Interrupts object runs a thread that polls that pipe and its own stop pipe. install must run
 * first, or the constructor starts no thread.
 */
#include "hosts/cscript/interrupts.h"

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace orval::hosts {

namespace {

int g_pipe[2] = {-1, -1};
std::atomic<int> g_received{0};

void onSignal(int signo)
{
    int expected = 0;
    // g_received is never reset, so every signal after the first fails the exchange and takes this
    // branch.
    if (!g_received.compare_exchange_strong(expected, signo)) {
        // Asked twice: the script did not come to an end; the default action does.
        ::signal(signo, SIG_DFL);
        ::raise(signo);
        return;
    }
    const char byte = char(signo);
    // The non-blocking write cannot stall the handler even if the pipe is full.
    [[maybe_unused]] ssize_t n = ::write(g_pipe[1], &byte, 1);
}

} // namespace

void Interrupts::install()
{
    // Runs once: a second call, or a failed pipe, installs no handlers.
    if (g_pipe[0] >= 0 || ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    // SA_RESTART lets system calls interrupted by the signal in other threads resume instead of
    // failing.
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGTERM, &sa, nullptr);
}

int Interrupts::received()
{
    return g_received.load();
}

Interrupts::Interrupts(std::function<void(int)> action) : action_(std::move(action))
{
    if (g_pipe[0] < 0 || ::pipe2(stop_, O_CLOEXEC) != 0)
        return;
    thread_ = std::thread([this] {
        for (;;) {
            pollfd fds[2] = {{g_pipe[0], POLLIN, 0}, {stop_[0], POLLIN, 0}};
            // A failed poll, such as one interrupted by a signal, is simply retried.
            if (::poll(fds, 2, -1) < 0)
                continue;
            // Any activity on the stop pipe ends the thread before the signal pipe is read.
            if (fds[1].revents)
                return;
            char byte = 0;
            if (::read(g_pipe[0], &byte, 1) == 1 && action_)
                action_(int(byte));
        }
    });
}

Interrupts::~Interrupts()
{
    if (thread_.joinable()) {
        const char byte = 0;
        // One byte wakes the poll. The thread is joined before the stop pipe is closed.
        [[maybe_unused]] ssize_t n = ::write(stop_[1], &byte, 1);
        thread_.join();
    }
    for (int fd : stop_) {
        if (fd >= 0)
            ::close(fd);
    }
}

} // namespace orval::hosts
