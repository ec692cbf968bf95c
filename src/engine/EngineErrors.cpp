/*
 * Builds platform-status exceptions and the OleCheck guard that raises them.
 */
#include "engine/EngineErrors.h"

EPlatformStatus::EPlatformStatus(HRESULT status)
    : Exception(StatusMessage(status))
    , m_status(status)
{
}

HRESULT OleCheck(HRESULT status)
{
    if (FAILED(status))
        throw EPlatformStatus(status);
    return status;
}
