#pragma once
// The user's breakpoints for the attached project. The list is the authority on what the user
// asked for: additions, removals and changes go to the project (which sets the engine
// breakpoints), and the project reads the list back at every break to decide whether to stop.

#include "engine/CustomBreakPoint.h"
#include "engine/EngineSeams.h"
#include "model/ListenerList.h"
#include "util/exception.h"

#include <memory>
#include <vector>

class TCustomUnit;
class TSourceManager;
class TBreakPoints;

// The failure of "Duplicate breakpoints" and of assigning from an unsuitable object.
ORVAL_DECLARE_EXCEPTION(EBreakPointError, Exception);
ORVAL_DECLARE_EXCEPTION(EConvertError, Exception);

class TBreakPoint : public TCustomBreakPoint {
public:
    TBreakPoint() = default;
    TBreakPoint(TCustomUnit* unit, int line, bool enabled);

    // Copies place, condition, effective enabled state and pass count (which restarts the
    // pass counter); `IsNotValid` stays. Anything but a TBreakPoint fails with EConvertError.
    void Assign(const TCustomBreakPoint& source);

    // The list that owns the breakpoint, or nullptr.
    TBreakPoints* Collection() const { return m_collection; }
    // Position in the owning list, -1 when in none.
    int Index() const;

private:
    friend class TBreakPoints;
    TBreakPoints* m_collection = nullptr;
    bool m_freeing = false;
};

enum TBreakPointEvent : int {
    bnAdded = 0,
    bnChanged = 1,
    bnRemoved = 2,
};

class TBreakPoints : public IEngineBreakPointList {
public:
    // Listener: (list, breakpoint, other breakpoint or nullptr, event).
    using TListeners = TListenerList<TBreakPoints*, TBreakPoint*, TBreakPoint*, TBreakPointEvent>;

    explicit TBreakPoints(TSourceManager* manager);
    ~TBreakPoints() override;
    TBreakPoints(const TBreakPoints&) = delete;
    TBreakPoints& operator=(const TBreakPoints&) = delete;

    // Index of the item at the place, -1 when there is none; `enabled` (when given) receives
    // that item's effective enabled state.
    int Find(TCustomUnit* unit, int line, bool* enabled) const;
    int Find(TCustomUnit* unit, int line, bool& enabled) const { return Find(unit, line, &enabled); }

    int Count() const { return int(m_items.size()); }
    TBreakPoint* Items(int index) const { return m_items.at(size_t(index)).get(); }
    int IndexOf(const TBreakPoint* breakpoint) const;

    // Inserts a breakpoint that is in no list yet. On success the list owns it; on failure
    // ("Duplicate breakpoints", or a failure of the project) the breakpoint is destroyed and
    // the failure propagates.
    void Add(std::unique_ptr<TBreakPoint> breakpoint);
    TBreakPoint* AddAt(TCustomUnit* unit, int line, bool enabled);
    // Changes a listed breakpoint to the values of `newValues`, which the caller keeps.
    void Modify(TBreakPoint* breakpoint, TBreakPoint* newValues);
    void DeleteAt(TCustomUnit* unit, int line);
    // Frees every item of the unit without telling the project: the unit's code is gone.
    void DeleteUnit(TCustomUnit* unit);
    void Clear();
    // Frees every item, announcing each, without telling the project (its units are gone).
    void ClearWithoutProject();

    void AddListener(const TListeners::TMethod& method) { m_listeners.AddListener(method); }
    void RemoveListener(const TListeners::TMethod& method) { m_listeners.RemoveListener(method); }
    template <auto M, typename T> void AddListener(T* object) { m_listeners.AddListener<M>(object); }
    template <auto M, typename T> void RemoveListener(T* object) { m_listeners.RemoveListener<M>(object); }

    bool RemovingUnit() const { return m_removingUnit; }
    TSourceManager* Manager() const { return m_manager; }

    // The differences between a breakpoint and a set of new values.
    static TBreakPointChanges Changes(const TCustomBreakPoint& old, const TCustomBreakPoint& now);

    // What the engine reads at a break.
    int Find(TCustomUnit* unit, int line) override { return Find(unit, line, nullptr); }
    TCustomBreakPoint* Item(int index) override;

    // Frees the items without telling anybody; for the owner's destructor.
    void FreeSilently();

private:
    void FreeItem(int index);
    void Notify(TBreakPoint* breakpoint, TBreakPoint* other, TBreakPointEvent event);

    bool m_removingUnit = false;
    TListeners m_listeners;
    TSourceManager* m_manager;
    std::vector<std::unique_ptr<TBreakPoint>> m_items;
};
