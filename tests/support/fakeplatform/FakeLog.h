#pragma once
// The record of platform calls that the fake objects received, for tests to inspect.
// Every entry is one line such as "ResumeFromBreakPoint(3,1)" or "SetBreakPoint(a.vbs@12,2)".

#include <QStringList>

#include <memory>

namespace fake {

class FakeLog {
public:
    void Add(const QString& call) { Calls.append(call); }
    void Clear() { Calls.clear(); }
    // Entries that start with the prefix.
    QStringList With(const QString& prefix) const
    {
        QStringList found;
        for (const QString& call : Calls)
            if (call.startsWith(prefix))
                found.append(call);
        return found;
    }
    int Count(const QString& prefix) const { return int(With(prefix).size()); }
    // The last entry that starts with the prefix, or an empty text.
    QString Last(const QString& prefix) const
    {
        const QStringList found = With(prefix);
        return found.isEmpty() ? QString() : found.last();
    }

    QStringList Calls;
};

using FakeLogPtr = std::shared_ptr<FakeLog>;

}  // namespace fake
