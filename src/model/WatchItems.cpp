/*
 * Keeps the watch list. Each TWatchItem holds an expression, an enabled flag and its last result.
 * Once a watch is added to a TWatchItems, it is evaluated through the source manager whenever it
 * changes and on RefreshAll. An evaluation runs the event loop, so a deletion asked for meanwhile
 * is only marked. FinishEvaluation runs after every evaluation, carries out that deletion and
 * tells the caller to skip its announcement. Listeners hear wnAdded, wnChanged and wnRemoved.
 */
#include "model/WatchItems.h"

#include "model/DebuggerOptions.h"
#include "model/SourceManager.h"
#include "util/exception.h"
#include "util/trace.h"

TWatchItem::TWatchItem(const QString& expression, bool enabled)
    : m_enabled(enabled)
    , m_expression(expression)
{
}

void TWatchItem::SetEnabled(bool value)
{
    if (value == m_enabled)
        return;
    m_enabled = value;
    Changed();
}

void TWatchItem::SetExpression(const QString& text)
{
    if (text == m_expression)
        return;
    m_expression = text;
    Changed();
}

void TWatchItem::Assign(const TWatchItem& source)
{
    // Assigning a watch to itself copies nothing, but it still evaluates and announces, since
    // Assign promises no comparison.
    if (&source == this) {
        Changed();
        return;
    }
    m_expression = source.m_expression;
    m_enabled = source.m_enabled;
    Changed();
}

void TWatchItem::Changed()
{
    if (!m_collection)
        return;
    // Reevaluate may end in a put-off deletion that FinishEvaluation carries out; wnChanged is
    // announced only when the watch is still in the list afterwards.
    TWatchItems* list = m_collection;
    Reevaluate();
    if (list->FinishEvaluation(this))
        list->Notify(this, wnChanged);
}

void TWatchItem::Reevaluate()
{
    // A disabled watch gets a fresh result holding "(disabled)" without asking the engine.
    if (!m_enabled) {
        IkyEvalResultPtr result = NewEvalResult();
        result->SetValue(QString::fromUtf16(WatchDisabledText));
        m_result = result;
        return;
    }
    // Outside a list the global manager is used. With no manager at all, result stays empty and
    // becomes "process not accesible" below.
    TSourceManager* manager = m_collection ? m_collection->Manager() : SourceManager;
    IkyEvalResultPtr result;
    // The evaluation runs the event loop; the user may try to delete this watch meanwhile,
    // which is then put off until the evaluation has returned (see TWatchItems::Delete).
    ++m_evaluating;
    try {
        if (manager) {
            const TDebuggerEnvOptions& options = DebuggerOptions();
            manager->Evaluate(m_expression, options.EvaluateTimeOut, result,
                              options.AllowSideEffects);
        }
    } catch (const std::exception& e) {
        // An exception from the evaluation becomes the watch's value, so every watch still ends
        // with a result.
        result = NewEvalResult();
        result->SetValue(ExceptionMessage(e));
    }
    --m_evaluating;
    if (!result) {
        result = NewEvalResult();
        result->SetValue(QString::fromUtf16(ProcessNotAccessible));
    }
    m_result = result;
}

TWatchItems::TWatchItems(TSourceManager* manager)
    : m_manager(manager)
{
}

TWatchItems::~TWatchItems()
{
    // Shutdown frees the watches without announcing them.
    std::vector<std::unique_ptr<TWatchItem>> items;
    // Swapping empties m_items before the watches are freed at the end of this scope, so IndexOf
    // finds none of them meanwhile.
    items.swap(m_items);
    for (auto& watch : items)
        watch->m_collection = nullptr;
}

int TWatchItems::IndexOf(const TWatchItem* watch) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].get() == watch)
            return int(i);
    return -1;
}

TWatchItem* TWatchItems::Add(std::unique_ptr<TWatchItem> watch)
{
    // A null watch, or one already in some list, is refused with nullptr.
    if (!watch || watch->m_collection)
        return nullptr;
    TWatchItem* raw = watch.get();
    raw->m_collection = this;
    // The watch is in the list before its first evaluation, so a deletion asked for during that
    // evaluation finds it. If that deletion is carried out, Add returns nullptr and sends no
    // wnAdded.
    m_items.push_back(std::move(watch));
    raw->Reevaluate();
    if (!FinishEvaluation(raw))
        return nullptr;
    Notify(raw, wnAdded);
    return raw;
}

void TWatchItems::Delete(TWatchItem* watch)
{
    const int index = IndexOf(watch);
    if (index < 0 || watch->m_deletePending)
        return;
    // Deleting a watch during its own evaluation only marks it; FinishEvaluation deletes it when
    // the evaluation returns.
    if (watch->m_evaluating > 0) {
        watch->m_deletePending = true;
        return;
    }
    // Marked so that a listener deleting it again while it is announced does nothing.
    watch->m_deletePending = true;
    // Remove erases the watch in its destructor, after Notify has returned or thrown, so listeners
    // see the watch still alive during wnRemoved. Its index is looked up again in case listeners
    // changed the list.
    struct Remove {
        TWatchItems* list;
        TWatchItem* watch;
        ~Remove()
        {
            const int at = list->IndexOf(watch);
            if (at >= 0)
                list->m_items.erase(list->m_items.begin() + at);
        }
    } remove{this, watch};
    Notify(watch, wnRemoved);
}

void TWatchItems::DeleteAll()
{
    // A listener of wnRemoved may delete other watches, so each index is checked against the
    // current count.
    for (int i = Count() - 1; i >= 0; --i)
        if (i < Count())
            Delete(Items(i));
}

bool TWatchItems::FinishEvaluation(TWatchItem* watch)
{
    if (IndexOf(watch) < 0)
        return false;
    // Clearing the mark first lets Delete get past its check for a deletion already pending.
    if (watch->m_deletePending && watch->m_evaluating == 0) {
        watch->m_deletePending = false;
        Delete(watch);
        return false;
    }
    return true;
}

void TWatchItems::RefreshAll()
{
    if (!WindowOpen)
        return;
    // Evaluations run the event loop, so the list may change under the walk: walk a copy and
    // skip watches that left meanwhile.
    std::vector<TWatchItem*> watches;
    watches.reserve(m_items.size());
    for (auto& w : m_items)
        watches.push_back(w.get());
    for (TWatchItem* watch : watches) {
        if (IndexOf(watch) < 0 || watch->m_deletePending)
            continue;
        // Only a change in the value text is announced: a watch that evaluates to "3" again stays
        // quiet.
        const QString before = watch->m_result ? watch->m_result->GetValue() : QString();
        watch->Reevaluate();
        if (!FinishEvaluation(watch))
            continue;
        const QString after = watch->m_result ? watch->m_result->GetValue() : QString();
        if (after != before)
            Notify(watch, wnChanged);
    }
}

void TWatchItems::Notify(TWatchItem* watch, TWatchEvent event)
{
    m_listeners.Notify(this, watch, event);
}
