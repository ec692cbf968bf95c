#pragma once
// A counting semaphore whose initial and maximum count are the same number; with a count
// of 1 it serves as a lock that any thread (not only the owner) may release.
//
// Semaphores with the same non-empty name share one count within this process; the name
// does not reach other processes (nothing here needs that).

#include <QString>
#include <memory>

class TSemaphore {
public:
    TSemaphore(const QString& name, int count);
    ~TSemaphore();

    TSemaphore(const TSemaphore&) = delete;
    TSemaphore& operator=(const TSemaphore&) = delete;

    // Takes one unit; waits at most timeoutMs milliseconds, or without limit for -1.
    // Returns true when the unit was obtained.
    bool Wait(int timeoutMs);
    // Gives one unit back. Returns false (and changes nothing) when the count is already at
    // its maximum, like a release past the maximum on the system semaphore.
    bool Release();

    QString name() const { return m_name; }
    int maximum() const;

    struct State;

private:
    QString m_name;
    std::shared_ptr<State> m_state;
};
