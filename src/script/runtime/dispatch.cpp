/*
 * Frees a Dispatch link by link through releaseWithoutDeepRecursion, avoiding deep recursion.
 */
#include "script/runtime/dispatch.h"

namespace orval::script {

void Dispatch::destroy() noexcept
{
    releaseWithoutDeepRecursion<Dispatch, deleteDispatch>(this);
}

} // namespace orval::script
