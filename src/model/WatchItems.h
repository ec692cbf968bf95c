#pragma once
// The watch list: expressions the user wants to see at every break, each with an enabled
// flag and the result of its last evaluation. Lives for the whole run; not saved.

#include "model/EngineTypes.h"
#include "model/ListenerList.h"

#include <QString>

#include <memory>
#include <vector>

class TSourceManager;
class TWatchItems;

enum TWatchEvent : int {
    wnAdded = 0,
    wnChanged = 1,
    wnRemoved = 2,
};

// The value of a disabled watch.
inline constexpr char16_t WatchDisabledText[] = u"(disabled)";

class TWatchItem {
public:
    TWatchItem() = default;
    TWatchItem(const QString& expression, bool enabled);
    TWatchItem(const TWatchItem&) = delete;
    TWatchItem& operator=(const TWatchItem&) = delete;

    bool Enabled() const { return m_enabled; }
    // When the value differs: store it and, in a list, evaluate again and announce wnChanged.
    void SetEnabled(bool value);
    const QString& Expression() const { return m_expression; }
    // When the text differs: store it and, in a list, evaluate again and announce wnChanged.
    void SetExpression(const QString& text);
    // The result of the last evaluation; every watch in a list has one.
    const IkyEvalResultPtr& Result() const { return m_result; }

    // Copies expression and enabled flag without comparing; in a list, evaluates again and
    // announces wnChanged.
    void Assign(const TWatchItem& source);
    // Evaluates the expression into Result (or "(disabled)").
    void Reevaluate();

    TWatchItems* Collection() const { return m_collection; }
    // True while this watch is being evaluated.
    bool Evaluating() const { return m_evaluating > 0; }

private:
    friend class TWatchItems;
    void Changed();

    bool m_enabled = false;
    QString m_expression;
    IkyEvalResultPtr m_result;
    TWatchItems* m_collection = nullptr;
    int m_evaluating = 0;
    bool m_deletePending = false;
};

class TWatchItems {
public:
    // Listener: (list, watch, event).
    using TListeners = TListenerList<TWatchItems*, TWatchItem*, TWatchEvent>;

    explicit TWatchItems(TSourceManager* manager);
    ~TWatchItems();
    TWatchItems(const TWatchItems&) = delete;
    TWatchItems& operator=(const TWatchItems&) = delete;

    // Appends a watch that is in no list yet, evaluates it and announces wnAdded.
    TWatchItem* Add(std::unique_ptr<TWatchItem> watch);
    // Announces wnRemoved, then frees the watch. A watch that is being evaluated (the
    // evaluation lets other user actions run) is taken out when its evaluation returns.
    void Delete(TWatchItem* watch);
    // Deletes every watch, the last first.
    void DeleteAll();

    int Count() const { return int(m_items.size()); }
    TWatchItem* Items(int index) const { return m_items.at(size_t(index)).get(); }
    int IndexOf(const TWatchItem* watch) const;

    // Evaluates every watch again while the watch window is open, announcing those whose
    // value text changed.
    void RefreshAll();

    bool WindowOpen = false;

    void AddListener(const TListeners::TMethod& method) { m_listeners.AddListener(method); }
    void RemoveListener(const TListeners::TMethod& method) { m_listeners.RemoveListener(method); }
    template <auto M, typename T> void AddListener(T* object) { m_listeners.AddListener<M>(object); }
    template <auto M, typename T> void RemoveListener(T* object) { m_listeners.RemoveListener<M>(object); }

    TSourceManager* Manager() const { return m_manager; }

private:
    friend class TWatchItem;
    void Notify(TWatchItem* watch, TWatchEvent event);
    // Runs after an evaluation of `watch` returned; false when it was deleted meanwhile.
    bool FinishEvaluation(TWatchItem* watch);

    TListeners m_listeners;
    TSourceManager* m_manager;
    std::vector<std::unique_ptr<TWatchItem>> m_items;
};
