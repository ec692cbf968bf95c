/*
 * A watcher thread adds up running time in steps of about 50 ms, leaving out each step in which
 * the pause check answers true; at the limit it sets the expired flag and calls the action once.
 */
#include "hosts/cscript/timelimit.h"

#include <chrono>

namespace orval::hosts {

void TimeLimit::start()
{
    // Zero or less means no limit, and a second start is ignored.
    if (seconds_ <= 0 || thread_.joinable())
        return;
    thread_ = std::thread([this] { watch(); });
}

void TimeLimit::cancel()
{
    {
        std::lock_guard lock(mutex_);
        cancelled_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void TimeLimit::watch()
{
    using clock = std::chrono::steady_clock;
    const auto limit = std::chrono::seconds(seconds_);
    clock::duration used{};
    auto last = clock::now();
    std::unique_lock lock(mutex_);
    while (!cancelled_) {
        wake_.wait_for(lock, std::chrono::milliseconds(50));
        const auto now = clock::now();
        if (!(paused_ && paused_()))
            used += now - last;
        last = now;
        if (used >= limit) {
            expired_.store(true);
            if (action_)
                action_();
            return;
        }
    }
}

} // namespace orval::hosts
