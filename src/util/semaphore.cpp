/*
 * Implements TSemaphore on a mutex and condition variable guarding a count that stays between 0
 * and its maximum. Named semaphores find their shared State through a process-wide map of weak
 * pointers keyed by name, so a State lives as long as some TSemaphore holds it.
 */
#include "util/semaphore.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>

struct TSemaphore::State {
    std::mutex mutex;
    std::condition_variable available;
    int count;
    int maximum;
};

namespace {

std::mutex& namesMutex()
{
    static std::mutex m;
    return m;
}

std::map<QString, std::weak_ptr<TSemaphore::State>>& namedStates()
{
    static std::map<QString, std::weak_ptr<TSemaphore::State>> states;
    return states;
}

} // namespace

TSemaphore::TSemaphore(const QString& name, int count)
    : m_name(name)
{
    if (count < 0)
        count = 0;
    if (!name.isEmpty()) {
        std::lock_guard lock(namesMutex());
        // A second semaphore with an existing name reuses that State and ignores its own count
        // argument.
        auto& slot = namedStates()[name];
        m_state = slot.lock();
        if (!m_state) {
            m_state = std::make_shared<State>();
            m_state->count = m_state->maximum = count;
            slot = m_state;
        }
        return;
    }
    m_state = std::make_shared<State>();
    m_state->count = m_state->maximum = count;
}

TSemaphore::~TSemaphore()
{
    if (m_name.isEmpty())
        return;
    std::lock_guard lock(namesMutex());
    // Drops this reference before testing expired(), under the same lock the constructor takes, so
    // the last holder erases the entry and no constructor can revive it in between.
    m_state.reset();
    auto it = namedStates().find(m_name);
    if (it != namedStates().end() && it->second.expired())
        namedStates().erase(it);
}

bool TSemaphore::Wait(int timeoutMs)
{
    State& s = *m_state;
    std::unique_lock lock(s.mutex);
    auto ready = [&s] { return s.count > 0; };
    if (timeoutMs < 0)
        s.available.wait(lock, ready);
    else if (!s.available.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready))
        return false;
    --s.count;
    return true;
}

bool TSemaphore::Release()
{
    State& s = *m_state;
    {
        std::lock_guard lock(s.mutex);
        if (s.count >= s.maximum)
            return false;
        ++s.count;
    }
    s.available.notify_one();
    return true;
}

int TSemaphore::maximum() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->maximum;
}
