/*
 * Maps the windows of debugged host threads to process-local HWND values. Sessions are registered
 * weakly, and EnumHostThreadWindows asks the session that knows a system thread id for that
 * thread's windows, handing out one handle per window. The handle table then answers visibility
 * and activation by forwarding to the owning session.
 */
#include "platform/local/hostwindows.h"

#include "platform/local/remotethread.h"
#include "platform/platform.h"

#include <QHash>

#include <vector>

namespace orval::platform {

namespace {

struct WindowEntry {
    std::weak_ptr<Session> session;
    qint64 remoteId = 0;
    bool visible = false;
};

// UI thread only, like everything else of the platform.
std::vector<std::weak_ptr<Session>>& sessions()
{
    static std::vector<std::weak_ptr<Session>> list;
    return list;
}

QHash<HWND, WindowEntry>& windows()
{
    static QHash<HWND, WindowEntry> map;
    return map;
}

HWND handleFor(const std::shared_ptr<Session>& s, qint64 remoteId, bool visible)
{
    // Handles are counters starting at 1 and are never reused; a window keeps its handle across
    // enumerations because an existing entry with the same session and remote id is found first.
    // Each call also drops the entries of sessions that are gone.
    static HWND next = 1;
    auto& map = windows();
    for (auto it = map.begin(); it != map.end();) {
        auto owner = it->session.lock();
        if (!owner) {
            it = map.erase(it);
            continue;
        }
        if (owner == s && it->remoteId == remoteId) {
            it->visible = visible;
            return it.key();
        }
        ++it;
    }
    const HWND h = next++;
    map.insert(h, { s, remoteId, visible });
    return h;
}

} // namespace

void RegisterSession(const std::shared_ptr<Session>& session)
{
    auto& list = sessions();
    std::erase_if(list, [](const std::weak_ptr<Session>& w) { return w.expired(); });
    list.push_back(session);
}

bool EnumHostThreadWindows(DWORD systemThreadId, const std::function<bool(HWND)>& callback)
{
    // Walks a copy, so registering a session from inside a callback does not disturb the loop.
    const auto snapshot = sessions();
    for (const auto& weak : snapshot) {
        auto s = weak.lock();
        if (!s || !s->isOpen())
            continue;
        RemoteThread* t = s->findThreadBySystemId(systemThreadId);
        if (!t)
            continue;
        ComPtr<RemoteThread> hold(t);
        QList<RemoteThread::Window> list;
        // Once a live, open session knows the thread, the result is true even when there are no
        // windows; false means no such session has it.
        if (FAILED(hold->windows(&list)))
            return true; // known thread, its host cannot say: no windows to walk
        for (const auto& w : list) {
            if (callback && !callback(handleFor(s, w.id, w.visible)))
                break;
        }
        return true;
    }
    return false;
}

bool IsHostWindowVisible(HWND hwnd)
{
    const auto it = windows().constFind(hwnd);
    return it != windows().constEnd() && !it->session.expired() && it->visible;
}

bool ActivateHostWindow(HWND hwnd)
{
    const auto it = windows().constFind(hwnd);
    if (it == windows().constEnd())
        return false;
    auto s = it->session.lock();
    if (!s)
        return false;
    return s->call(QStringLiteral("window.activate"), { { "window", double(it->remoteId) } }).ok();
}

} // namespace orval::platform
