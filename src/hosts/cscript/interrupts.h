#pragma once
// Ctrl+C (SIGINT) and SIGTERM end the script the way a time limit does: the script stops at
// its next statement (a stop in a debugger is ended too), the debuggers are told, the socket
// is removed, and the host exits with 128 + the signal's number. A second signal ends the
// process at once, for a script that cannot be reached (blocked in a read).

#include <functional>
#include <thread>

namespace orval::hosts {

class Interrupts {
public:
    // Installs the handlers; signals that come before a watcher runs are kept for it.
    static void install();
    // The signal that asked the script to end, 0 when none did.
    static int received();

    // Calls action (on a thread of its own) when a signal comes, until destroyed.
    explicit Interrupts(std::function<void(int)> action);
    ~Interrupts();
    Interrupts(const Interrupts&) = delete;
    Interrupts& operator=(const Interrupts&) = delete;

private:
    std::function<void(int)> action_;
    std::thread thread_;
    int stop_[2] = {-1, -1};
};

} // namespace orval::hosts
