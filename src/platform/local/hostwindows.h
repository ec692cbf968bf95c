// The window services of platform.h over the hosts this process debugs: a host thread
// is found by its system thread id among the live sessions, and its windows get
// process-local handles.
#pragma once

#include "platform/local/session.h"
#include "platform/platform.h"

namespace orval::platform {

void RegisterSession(const std::shared_ptr<Session>& session);

bool EnumHostThreadWindows(DWORD systemThreadId, const std::function<bool(HWND)>& callback);
bool IsHostWindowVisible(HWND hwnd);
bool ActivateHostWindow(HWND hwnd);

} // namespace orval::platform
