/*
 * A source manager and user breakpoint list used by tests. The constructor installs it for the
 * engine, and the destructor uninstalls it only if it is still the installed one. Open sources are
 * line lists keyed by unit. Breakpoints are owned here in insertion order, and their positions are
 * the indices that Find returns and Item accepts.
 */
#include "FakeSourceManager.h"

#include "engine/CustomUnit.h"
#include "engine/ScriptProject.h"

namespace fake {

FakeSourceManager::FakeSourceManager()
{
    SetEngineSourceManager(this);
}

FakeSourceManager::~FakeSourceManager()
{
    // Clearing only when the global still points here keeps a newer instance installed when an
    // older one is destroyed.
    if (EngineSourceManager() == this)
        SetEngineSourceManager(nullptr);
}

QStringList FakeSourceManager::SplitLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    // Each of \r\n, \r and \n ends a line. For example, "a\r\nb\n" gives ["a","b"], since a
    // trailing break adds no empty line. In "a\n\nb" the empty middle line is kept, and empty text
    // gives no lines.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' || text[i] == u'\n') {
            lines.append(text.mid(start, i - start));
            if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}

void FakeSourceManager::OpenSource(TScriptProject* project, TCustomUnit* unit)
{
    QString text;
    project->GetUnitText(unit, text);
    Sources.insert(unit, SplitLines(text));
}

TCustomBreakPoint* FakeSourceManager::AddUserBreakPoint(TCustomUnit* unit, int line, bool enabled,
                                                        const QString& condition, int passCount)
{
    auto breakPoint = std::make_unique<TCustomBreakPoint>();
    breakPoint->SetUnitHandle(unit);
    breakPoint->SetLine(line);
    breakPoint->SetEnabled(enabled);
    breakPoint->SetCondition(condition);
    // A pass count of 0 leaves the breakpoint's own pass count as constructed.
    if (passCount != 0)
        breakPoint->SetPassCount(passCount);
    m_breakPoints.push_back(std::move(breakPoint));
    return m_breakPoints.back().get();
}

void FakeSourceManager::RemoveUserBreakPoint(TCustomBreakPoint* breakPoint)
{
    for (auto it = m_breakPoints.begin(); it != m_breakPoints.end(); ++it) {
        if (it->get() == breakPoint) {
            // Erasing shifts later breakpoints down by one, so indices obtained from Find before a
            // removal no longer match.
            m_breakPoints.erase(it);
            return;
        }
    }
}

bool FakeSourceManager::FindSource(TCustomUnit* unit, QStringList* lines)
{
    auto it = Sources.constFind(unit);
    if (it == Sources.constEnd())
        return false;
    if (lines)
        *lines = it.value();
    return true;
}

void FakeSourceManager::ShowUnit(TCustomUnit* unit)
{
    Shown.append(QStringLiteral("ShowUnit(%1)").arg(unit ? unit->Name() : QString()));
    // With OpenOnShow set, showing a unit that is not yet open reads it from the project; an
    // already open source is not reread.
    if (m_autoOpenProject && unit && !Sources.contains(unit))
        OpenSource(m_autoOpenProject, unit);
}

void FakeSourceManager::ShowUnitLine(TCustomUnit* unit, int line)
{
    Shown.append(QStringLiteral("ShowUnitLine(%1,%2)").arg(unit ? unit->Name() : QString()).arg(line));
    if (m_autoOpenProject && unit && !Sources.contains(unit))
        OpenSource(m_autoOpenProject, unit);
}

int FakeSourceManager::Find(TCustomUnit* unit, int line)
{
    for (size_t i = 0; i < m_breakPoints.size(); ++i)
        if (m_breakPoints[i]->UnitHandle() == unit && m_breakPoints[i]->Line() == line)
            return int(i);
    return -1;
}

TCustomBreakPoint* FakeSourceManager::Item(int index)
{
    if (index < 0 || size_t(index) >= m_breakPoints.size())
        return nullptr;
    return m_breakPoints[size_t(index)].get();
}

}  // namespace fake
