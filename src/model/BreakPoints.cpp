#include "model/BreakPoints.h"

#include "model/SourceManager.h"
#include "util/trace.h"

#include <typeinfo>

TBreakPoint::TBreakPoint(TCustomUnit* unit, int line, bool enabled)
{
    SetUnitHandle(unit);
    SetLine(line);
    SetEnabled(enabled);
}

void TBreakPoint::Assign(const TCustomBreakPoint& source)
{
    const auto* other = dynamic_cast<const TBreakPoint*>(&source);
    if (!other)
        throw EConvertError(QStringLiteral("Cannot assign a %1 to a TBreakPoint")
                                .arg(QString::fromLatin1(typeid(source).name())));
    SetUnitHandle(other->UnitHandle());
    SetLine(other->Line());
    SetCondition(other->Condition());
    // A breakpoint the engine found invalid copies as disabled.
    SetEnabled(other->GetEnabled());
    SetPassCount(other->PassCount());
}

int TBreakPoint::Index() const
{
    return m_collection ? m_collection->IndexOf(this) : -1;
}

TBreakPoints::TBreakPoints(TSourceManager* manager)
    : m_manager(manager)
{
}

TBreakPoints::~TBreakPoints()
{
    FreeSilently();
}

int TBreakPoints::Find(TCustomUnit* unit, int line, bool* enabled) const
{
    for (size_t i = 0; i < m_items.size(); ++i) {
        const TBreakPoint* bp = m_items[i].get();
        if (bp->UnitHandle() == unit && bp->Line() == line) {
            if (enabled)
                *enabled = bp->GetEnabled();
            return int(i);
        }
    }
    return -1;
}

int TBreakPoints::IndexOf(const TBreakPoint* breakpoint) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].get() == breakpoint)
            return int(i);
    return -1;
}

TCustomBreakPoint* TBreakPoints::Item(int index)
{
    if (index < 0 || index >= Count())
        return nullptr;
    return m_items[size_t(index)].get();
}

TBreakPointChanges TBreakPoints::Changes(const TCustomBreakPoint& old, const TCustomBreakPoint& now)
{
    TBreakPointChanges changes = 0;
    if (old.UnitHandle() != now.UnitHandle())
        changes |= bcUnit;
    if (old.Line() != now.Line())
        changes |= bcLine;
    if (old.GetEnabled() != now.GetEnabled())
        changes |= bcEnabled;
    if (old.Condition() != now.Condition())
        changes |= bcCondition;
    if (old.PassCount() != now.PassCount())
        changes |= bcPassCount;
    return changes;
}

void TBreakPoints::Add(std::unique_ptr<TBreakPoint> breakpoint)
{
    if (!breakpoint)
        return;
    if (Find(breakpoint->UnitHandle(), breakpoint->Line(), nullptr) >= 0)
        throw EBreakPointError(QStringLiteral("Duplicate breakpoints"));
    // A failing project leaves the list as it was; the breakpoint dies with the unique_ptr.
    m_manager->AddBreakPoint(breakpoint.get());
    TBreakPoint* bp = breakpoint.get();
    bp->m_collection = this;
    m_items.push_back(std::move(breakpoint));
    Notify(bp, nullptr, bnAdded);
}

TBreakPoint* TBreakPoints::AddAt(TCustomUnit* unit, int line, bool enabled)
{
    auto bp = std::make_unique<TBreakPoint>(unit, line, enabled);
    TBreakPoint* raw = bp.get();
    Add(std::move(bp));
    return raw;
}

void TBreakPoints::Modify(TBreakPoint* breakpoint, TBreakPoint* newValues)
{
    if (!breakpoint || !newValues || IndexOf(breakpoint) < 0)
        return;
    const TBreakPointChanges changes = Changes(*breakpoint, *newValues);
    if (changes == 0)
        return;
    if ((changes & (bcUnit | bcLine)) != 0
        && Find(newValues->UnitHandle(), newValues->Line(), nullptr) >= 0)
        throw EBreakPointError(QStringLiteral("Duplicate breakpoints"));
    m_manager->BreakPointChanged(newValues, changes);
    const bool moved = (changes & (bcUnit | bcLine)) != 0;
    if (moved) {
        // The engine keeps its breakpoints on code, by place: a breakpoint that moves is set at
        // its new place and cleared at its old one, or the script would go on stopping where
        // the user no longer has a breakpoint and never stop where he put it. A failure to set
        // it propagates with the list unchanged.
        m_manager->AddBreakPoint(newValues);
        try {
            m_manager->RemoveBreakPoint(breakpoint);
        } catch (const std::exception& e) {
            TraceException(QStringLiteral("TBreakPoints"), QStringLiteral("Modify"),
                           QStringLiteral("RemoveBreakPoint"), e);
        }
    }
    Notify(breakpoint, newValues, bnChanged);
    // A listener may have deleted the breakpoint meanwhile.
    if (IndexOf(breakpoint) >= 0) {
        breakpoint->Assign(*newValues);
        // Whether code stands at the place is the engine's latest answer, when it was asked.
        if (moved || (changes & bcEnabled) != 0)
            breakpoint->SetIsNotValid(newValues->IsNotValid());
    }
}

void TBreakPoints::DeleteAt(TCustomUnit* unit, int line)
{
    const int index = Find(unit, line, nullptr);
    if (index >= 0)
        FreeItem(index);
}

void TBreakPoints::DeleteUnit(TCustomUnit* unit)
{
    m_removingUnit = true;
    try {
        for (int i = Count() - 1; i >= 0; --i) {
            if (i < Count() && m_items[size_t(i)]->UnitHandle() == unit)
                FreeItem(i);
        }
    } catch (...) {
        m_removingUnit = false;
        throw;
    }
    m_removingUnit = false;
}

void TBreakPoints::Clear()
{
    for (int i = Count() - 1; i >= 0; --i) {
        if (i < Count())
            FreeItem(i);
    }
}

void TBreakPoints::ClearWithoutProject()
{
    const bool wasRemovingUnit = m_removingUnit;
    m_removingUnit = true;
    try {
        Clear();
    } catch (...) {
        m_removingUnit = wasRemovingUnit;
        throw;
    }
    m_removingUnit = wasRemovingUnit;
}

void TBreakPoints::FreeSilently()
{
    std::vector<std::unique_ptr<TBreakPoint>> items;
    items.swap(m_items);
    for (auto& bp : items)
        bp->m_collection = nullptr;
}

void TBreakPoints::FreeItem(int index)
{
    TBreakPoint* bp = m_items[size_t(index)].get();
    // A listener of bnRemoved may try to free the same item again.
    if (bp->m_freeing)
        return;
    bp->m_freeing = true;
    // The item leaves the list even when a listener fails; the failure still propagates.
    struct Remove {
        TBreakPoints* list;
        TBreakPoint* bp;
        ~Remove()
        {
            const int at = list->IndexOf(bp);
            if (at >= 0)
                list->m_items.erase(list->m_items.begin() + at);
        }
    } remove{this, bp};
    if (!m_removingUnit) {
        // The engine may refuse (the unit's text changed and the line is gone). The user
        // asked for the breakpoint to go, so it goes from the list all the same, announced
        // once; an engine breakpoint left behind dies with its unit.
        try {
            m_manager->RemoveBreakPoint(bp);
        } catch (const std::exception& e) {
            TraceException(QStringLiteral("TBreakPoints"), QStringLiteral("FreeItem"),
                           QStringLiteral("RemoveBreakPoint"), e);
        }
    }
    Notify(bp, nullptr, bnRemoved);
}

void TBreakPoints::Notify(TBreakPoint* breakpoint, TBreakPoint* other, TBreakPointEvent event)
{
    m_listeners.Notify(this, breakpoint, other, event);
}
