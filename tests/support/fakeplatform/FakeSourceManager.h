#pragma once
// A stand-in for the source manager and the user's breakpoint list, installed for the
// engine while it lives: it keeps "open sources" (editor lines per unit) and plain
// breakpoints, and records what the engine asked it to show.

#include "engine/CustomBreakPoint.h"
#include "engine/EngineSeams.h"

#include <QHash>
#include <QStringList>

#include <memory>
#include <vector>

class TScriptProject;

namespace fake {

class FakeSourceManager : public IEngineSourceManager, public IEngineBreakPointList {
public:
    FakeSourceManager();
    ~FakeSourceManager() override;

    // Opens a source for the unit with the text the project gives for it, split into
    // lines the way an editor holds them.
    void OpenSource(TScriptProject* project, TCustomUnit* unit);
    void CloseSource(TCustomUnit* unit) { Sources.remove(unit); }
    // Opens the unit whenever the engine asks to show it or reports line -1 for it.
    void OpenOnShow(TScriptProject* project) { m_autoOpenProject = project; }

    // A user breakpoint (the project is not told; tests call AddBreakPoint themselves).
    TCustomBreakPoint* AddUserBreakPoint(TCustomUnit* unit, int line, bool enabled = true,
                                         const QString& condition = QString(), int passCount = 0);
    void RemoveUserBreakPoint(TCustomBreakPoint* breakPoint);
    void ClearUserBreakPoints() { m_breakPoints.clear(); }

    // IEngineSourceManager
    bool HasActiveSource() override { return ActiveSource; }
    bool FindSource(TCustomUnit* unit, QStringList* lines) override;
    void ShowUnit(TCustomUnit* unit) override;
    void ShowUnitLine(TCustomUnit* unit, int line) override;
    IEngineBreakPointList* BreakPoints() override { return NoBreakPointList ? nullptr : this; }

    // IEngineBreakPointList
    int Find(TCustomUnit* unit, int line) override;
    TCustomBreakPoint* Item(int index) override;

    static QStringList SplitLines(const QString& text);

    bool ActiveSource = false;
    bool NoBreakPointList = false;
    QHash<TCustomUnit*, QStringList> Sources;
    // "ShowUnit(<name>)" / "ShowUnitLine(<name>,<line>)".
    QStringList Shown;

private:
    std::vector<std::unique_ptr<TCustomBreakPoint>> m_breakPoints;
    TScriptProject* m_autoOpenProject = nullptr;
};

}  // namespace fake
