/*
 * Works out, for the calling thread, the address below which exhausted() reports true. It takes
 * the stack's lowest address from pthread and adds the reserve.
 */
#include "script/runtime/stackguard.h"

#include <pthread.h>

namespace orval::script {

StackGuard::StackGuard(size_t reserve)
{
    char probe;
    const uintptr_t here = reinterpret_cast<uintptr_t>(&probe);
    pthread_attr_t attr;
    void* base = nullptr;
    size_t size = 0;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        pthread_attr_getstack(&attr, &base, &size);
        pthread_attr_destroy(&attr);
    }
    uintptr_t low = reinterpret_cast<uintptr_t>(base);
    // With no usable bounds, or a base not below the probe, 1 MB below here is assumed.
    if (!base || size == 0 || low >= here) {
        // Unknown bounds: assume a modest 1 MB below the current position.
        low = here > 1024 * 1024 ? here - 1024 * 1024 : 0;
    }
    // A reserve of half or more of what is left is cut to half: with 300 KB left, 256 KB becomes
    // 150 KB.
    if (here - low <= reserve * 2)
        reserve = (here - low) / 2;
    limit_ = low + reserve;
}

} // namespace orval::script
