#pragma once
// The engine's failures. Platform calls whose status matters go through OleCheck, which
// turns a failing status into EPlatformStatus with the system's message for it.

#include "platform/com.h"
#include "util/exception.h"

ORVAL_DECLARE_EXCEPTION(EEngineError, Exception);

class EPlatformStatus : public Exception {
public:
    explicit EPlatformStatus(HRESULT status);
    const char* className() const override { return "EPlatformStatus"; }
    HRESULT Status() const { return m_status; }

private:
    HRESULT m_status;
};

// Throws EPlatformStatus when the status is a failure; returns it otherwise.
HRESULT OleCheck(HRESULT status);

// Throws EEngineError("Interface is Nil") when the pointer is null.
template <class T>
T* CheckInterface(T* p)
{
    if (!p)
        throw EEngineError(QStringLiteral("Interface is Nil"));
    return p;
}
