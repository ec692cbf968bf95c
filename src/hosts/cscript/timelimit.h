#pragma once
// //T:n: ends the script after n seconds of running. Time the script spends stopped in a
// debugger does not count, so a debugging session is not cut off under the user's hands.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace orval::hosts {

class TimeLimit {
public:
    explicit TimeLimit(int seconds) : seconds_(seconds) {}
    ~TimeLimit() { cancel(); }

    void onExpired(std::function<void()> action) { action_ = std::move(action); }
    // Asked now and then; while it answers true the clock does not run.
    void setPauseCheck(std::function<bool()> paused) { paused_ = std::move(paused); }

    void start();
    void cancel();
    bool expired() const noexcept { return expired_.load(); }

private:
    void watch();

    int seconds_;
    std::function<void()> action_;
    std::function<bool()> paused_;
    std::atomic<bool> expired_{false};
    bool cancelled_ = false;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::thread thread_;
};

} // namespace orval::hosts
