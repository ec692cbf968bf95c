#pragma once
// What every breakpoint has: a unit and a line, an enabled flag, a condition and a pass
// count. The user's breakpoints (kept by the breakpoint list) and the engine's temporary
// ones derive from it.

#include <QString>

class TCustomUnit;

class TCustomBreakPoint {
public:
    TCustomBreakPoint() = default;
    virtual ~TCustomBreakPoint() = default;

    const QString& Condition() const { return m_condition; }
    void SetCondition(const QString& condition) { m_condition = condition; }

    // The effective enabled state: the stored flag, and a place where the engine found code.
    bool GetEnabled() const { return m_enabled && !m_isNotValid; }
    bool Enabled() const { return GetEnabled(); }
    bool StoredEnabled() const { return m_enabled; }
    void SetEnabled(bool enabled) { m_enabled = enabled; }

    bool IsNotValid() const { return m_isNotValid; }
    void SetIsNotValid(bool isNotValid) { m_isNotValid = isNotValid; }

    int Line() const { return m_line; }
    void SetLine(int line) { m_line = line; }

    int PassCount() const { return m_passCount; }
    // Sets the count and restarts the counting of hits from it.
    void SetPassCount(int passCount);
    int PassCounter() const { return m_passCounter; }

    TCustomUnit* UnitHandle() const { return m_unit; }
    void SetUnitHandle(TCustomUnit* unit) { m_unit = unit; }

    // Counts one hit; true when the hit reaches the pass count (the counter then starts
    // over), false while hits are still to be skipped.
    bool CountPass();

private:
    QString m_condition;
    bool m_enabled = false;
    bool m_isNotValid = false;
    int m_line = 0;
    int m_passCount = 0;
    int m_passCounter = 0;
    TCustomUnit* m_unit = nullptr;
};

// A breakpoint the engine makes for one call (run to cursor) and frees at once; it belongs
// to no list.
class TKyBreakPoint : public TCustomBreakPoint {
public:
    TKyBreakPoint(TCustomUnit* unit, int line);
};

// What a change of a breakpoint touched (a set of these bits).
enum TBreakPointChange : unsigned {
    bcUnit = 1,
    bcLine = 2,
    bcEnabled = 4,
    bcCondition = 8,
    bcPassCount = 16,
};
using TBreakPointChanges = unsigned;
