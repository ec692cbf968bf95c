#include "script/debugserver/breakloop.h"

#include "util/trace.h"

namespace orval::script {

void BreakLoop::enter()
{
    std::lock_guard lock(mutex_);
    stopped_ = true;
    resumeQueued_ = false;
    queue_.clear();
}

ResumeAction BreakLoop::run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return !queue_.empty(); });
        Item item = std::move(queue_.front());
        queue_.pop_front();
        if (item.isResume) {
            stopped_ = false;
            resumeQueued_ = false;
            // Nothing can be queued behind a resume (post() checks resumeQueued_).
            queue_.clear();
            return item.action;
        }
        lock.unlock();
        try {
            item.work();
        } catch (const std::exception& e) {
            TraceException(QStringLiteral("BreakLoop.run"), e);
        } catch (...) {
            TraceUnknownException(QStringLiteral("BreakLoop.run"));
        }
        lock.lock();
    }
}

bool BreakLoop::post(Work work)
{
    {
        std::lock_guard lock(mutex_);
        if (!stopped_ || resumeQueued_)
            return false;
        queue_.push_back(Item{std::move(work), false, ResumeAction::Continue});
    }
    wake_.notify_one();
    return true;
}

bool BreakLoop::resume(ResumeAction action)
{
    {
        std::lock_guard lock(mutex_);
        if (!stopped_ || resumeQueued_)
            return false;
        resumeQueued_ = true;
        queue_.push_back(Item{{}, true, action});
    }
    wake_.notify_one();
    return true;
}

bool BreakLoop::stopped() const
{
    std::lock_guard lock(mutex_);
    // Once a resume is queued the stop is over for everyone outside: its handles are dying,
    // and a break asked for now belongs to the run that follows.
    return stopped_ && !resumeQueued_;
}

} // namespace orval::script
