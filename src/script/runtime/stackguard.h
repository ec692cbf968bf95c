#pragma once
// How much machine stack the current thread has left. Interpreters check it on every call
// and deep recursion so that a runaway script raises "Out of stack space" instead of
// crashing the host, whatever stack size the thread it runs on was given.

#include <cstddef>
#include <cstdint>

namespace orval::script {

class StackGuard {
public:
    // Measures the calling thread's stack; `reserve` is what must stay free for the error
    // handling and the debugger's work on top of the deepest script frame.
    explicit StackGuard(size_t reserve = 256 * 1024);

    bool exhausted() const noexcept
    {
        char probe;
        return reinterpret_cast<uintptr_t>(&probe) < limit_;
    }

    // The address below which the stack counts as exhausted.
    uintptr_t limit() const noexcept { return limit_; }

private:
    uintptr_t limit_ = 0;
};

} // namespace orval::script
