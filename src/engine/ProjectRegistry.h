#pragma once
// The project registry: every open project in a numbered slot, and the listeners that hear
// when a project or one of its units comes, changes or goes.

class TScriptProject;
class TCustomUnit;

enum TProjectNotification : int {
    pnProjectAdded = 0,
    pnProjectRemoved = 2,
    pnEvaluating = 3,
    pnUnitAdded = 4,
    pnUnitChanged = 5,
    pnUnitRemoved = 6,
};

// A listener: a function and the object it works on, kept as plain bytes so that two
// registrations of the same method on the same object compare equal.
struct TProjectNotifyEvent {
    void (*Code)(void* data, TScriptProject* project, TProjectNotification kind, TCustomUnit* unit) = nullptr;
    void* Data = nullptr;
};

// The listener that calls object->Method(project, kind, unit).
template <class T, void (T::*Method)(TScriptProject*, TProjectNotification, TCustomUnit*)>
TProjectNotifyEvent MakeProjectNotifyEvent(T* object)
{
    TProjectNotifyEvent event;
    event.Code = [](void* data, TScriptProject* project, TProjectNotification kind, TCustomUnit* unit) {
        (static_cast<T*>(data)->*Method)(project, kind, unit);
    };
    event.Data = object;
    return event;
}

// Puts the project into the first free slot (or a new one) and announces pnProjectAdded.
void RegisterProject(TScriptProject* project);
// Announces pnProjectRemoved and frees the project's slot; trailing free slots are dropped.
// A project that is not registered is left alone.
void UnregisterProject(TScriptProject* project);
// Number of slots, free ones included.
int ProjectCount();
// The project in a slot; nullptr for a free slot or an index out of range.
TScriptProject* GetProject(int index);

// The same listener may be registered twice; unregistering removes one registration.
void RegisterProjectNotifier(const TProjectNotifyEvent& event);
void UnregisterProjectNotifier(const TProjectNotifyEvent& event);
// Calls the listeners registered when the notification starts, in registration order; one
// unregistered meanwhile is skipped.
void NotifyProjects(TScriptProject* project, TProjectNotification kind, TCustomUnit* unit);
// ResumeIfStopped on every registered project, from the last slot to the first.
void ResumeAllProjects();
