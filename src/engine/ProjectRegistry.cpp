/*
 * Keeps every registered project in a numbered slot and a list of notification listeners, both
 * inside one function-local Registry. RegisterProject reuses the first free (null) slot, so the
 * slot numbers of other projects stay the same while projects come and go. UnregisterProject frees
 * a slot and drops any free slots at the end of the list. Listeners are stored in normalized form,
 * so the same function and data pair compares equal when it is added, removed or looked up. The
 * listener list exists only while it has entries, and NotifyProjects walks a copy of it.
 */
#include "engine/ProjectRegistry.h"

#include "engine/ScriptProject.h"
#include "util/record_list.h"
#include "util/trace.h"

#include <QList>
#include <QMutex>
#include <QMutexLocker>

#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

namespace {

// Normalized and the listener list rely on copying and comparing the event as raw bytes, so the
// build fails if the type stops being trivially copyable.
static_assert(std::is_trivially_copyable_v<TProjectNotifyEvent>);

struct Registry {
    QList<TScriptProject*> projectSlots;
    QMutex lock;
    // Exists only while it has listeners.
    std::unique_ptr<TTypedRecordList<TProjectNotifyEvent>> listeners;
};

Registry& TheRegistry()
{
    // Constructed on first use, so the registry exists whenever any of these functions is first
    // called, whatever the order of static initialization.
    static Registry registry;
    return registry;
}

TProjectNotifyEvent Normalized(const TProjectNotifyEvent& event)
{
    // Byte comparison must not see stray padding.
    TProjectNotifyEvent clean;
    // Zeroing the whole struct first leaves the padding bytes at zero, so two events with the same
    // Code and Data are byte-identical.
    std::memset(static_cast<void*>(&clean), 0, sizeof clean);
    clean.Code = event.Code;
    clean.Data = event.Data;
    return clean;
}

}  // namespace

void RegisterProject(TScriptProject* project)
{
    Registry& r = TheRegistry();
    // With slots [A, null, C], a new project D goes to index 1 and the count stays 3; with no free
    // slot it is appended.
    const qsizetype free = r.projectSlots.indexOf(nullptr);
    if (free >= 0)
        r.projectSlots[free] = project;
    else
        r.projectSlots.append(project);
    // The project is already in its slot, so a listener can find it through GetProject.
    NotifyProjects(project, pnProjectAdded, nullptr);
}

void UnregisterProject(TScriptProject* project)
{
    Registry& r = TheRegistry();
    if (!project || !r.projectSlots.contains(project))
        return;
    // Listeners are told before the slot is cleared, so they still see the project as registered.
    NotifyProjects(project, pnProjectRemoved, nullptr);
    // Looked up again: a listener may have changed the projectSlots meanwhile.
    const qsizetype index = r.projectSlots.indexOf(project);
    if (index < 0)
        return;
    r.projectSlots[index] = nullptr;
    // Trimming happens only when the freed slot was the last one. For [A, null, C], removing C
    // leaves [A], while removing A leaves [null, null, C] with a count of 3.
    if (index == r.projectSlots.size() - 1) {
        while (!r.projectSlots.isEmpty() && r.projectSlots.last() == nullptr)
            r.projectSlots.removeLast();
    }
}

int ProjectCount()
{
    return int(TheRegistry().projectSlots.size());
}

TScriptProject* GetProject(int index)
{
    const Registry& r = TheRegistry();
    if (index < 0 || index >= r.projectSlots.size())
        return nullptr;
    return r.projectSlots[index];
}

void RegisterProjectNotifier(const TProjectNotifyEvent& event)
{
    Registry& r = TheRegistry();
    if (!r.listeners)
        r.listeners = std::make_unique<TTypedRecordList<TProjectNotifyEvent>>();
    r.listeners->Add(Normalized(event));
}

void UnregisterProjectNotifier(const TProjectNotifyEvent& event)
{
    Registry& r = TheRegistry();
    if (!r.listeners)
        return;
    r.listeners->Remove(Normalized(event));
    // Deleting the empty list lets NotifyProjects return at once when nobody listens.
    if (r.listeners->Count() == 0)
        r.listeners.reset();
}

void NotifyProjects(TScriptProject* project, TProjectNotification kind, TCustomUnit* unit)
{
    Registry& r = TheRegistry();
    if (!r.listeners)
        return;
    // Listeners are called from a copy, so one that adds or removes listeners does not disturb
    // this loop. A listener added during the loop is not called this time.
    std::vector<TProjectNotifyEvent> snapshot;
    snapshot.reserve(size_t(r.listeners->Count()));
    for (int i = 0; i < r.listeners->Count(); ++i)
        snapshot.push_back(r.listeners->at(i));
    for (const TProjectNotifyEvent& event : snapshot) {
        // A listener removed by an earlier one may belong to an object that is gone.
        if (!r.listeners || r.listeners->IndexOf(event) < 0)
            continue;
        // An event with no function is skipped.
        if (event.Code)
            event.Code(event.Data, project, kind, unit);
    }
}

void ResumeAllProjects()
{
    Registry& r = TheRegistry();
    QMutexLocker locker(&r.lock);
    // ResumeIfStopped may unregister projects, which can trim slots from the end, so each index is
    // checked against the current size.
    for (qsizetype i = r.projectSlots.size() - 1; i >= 0; --i) {
        if (i >= r.projectSlots.size())
            continue;
        if (TScriptProject* project = r.projectSlots[i]) {
            // A failing project is traced and the remaining projects are still resumed.
            try {
                project->ResumeIfStopped();
            } catch (const std::exception& e) {
                TraceException(QStringLiteral("ResumeAllProjects"), e);
            }
        }
    }
}
