#pragma once
// While the script is stopped, the interpreter thread waits here and runs the work the
// server thread hands it (anything that touches script state) until a resume arrives.
// The resume is queued behind the work posted before it, so a request that arrived first
// is answered first, inside the stop it was meant for.

#include "script/runtime/debugcontroller.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace orval::script {

class BreakLoop {
public:
    using Work = std::function<void()>;

    // Interpreter thread: the script is stopped from now on.
    void enter();
    // Interpreter thread: runs posted work until a resume is taken; returns its action.
    // The script counts as running again once this returns.
    ResumeAction run();

    // Any thread. False, and nothing queued, when the script is not stopped.
    bool post(Work work);
    // Any thread. False when the script is not stopped or a resume is already queued.
    bool resume(ResumeAction action);

    // True from enter() until a resume is queued.
    bool stopped() const;

private:
    struct Item {
        Work work;
        bool isResume = false;
        ResumeAction action = ResumeAction::Continue;
    };

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Item> queue_;
    bool stopped_ = false;
    bool resumeQueued_ = false;
};

} // namespace orval::script
