#pragma once
// The few things the engine asks of the layers above it. The source manager and the user's
// breakpoint list live in the model layer, which the engine must not include; they implement
// these small interfaces and install themselves with SetEngineSourceManager. With nothing
// installed the engine behaves as if no source were open and no breakpoint set.

#include <QStringList>

#include <functional>

class TCustomUnit;
class TCustomBreakPoint;

// The user's breakpoints, as the engine reads them at a break.
class IEngineBreakPointList {
public:
    virtual ~IEngineBreakPointList() = default;
    // Index of the breakpoint at the place, -1 when there is none.
    virtual int Find(TCustomUnit* unit, int line) = 0;
    // The breakpoint at an index given by Find.
    virtual TCustomBreakPoint* Item(int index) = 0;
};

// The source manager, as far as the engine needs it.
class IEngineSourceManager {
public:
    virtual ~IEngineSourceManager() = default;
    // Whether an editor source is active at all (a new project attaches its sink only
    // while none is).
    virtual bool HasActiveSource() = 0;
    // Whether a source is open for the unit; when there is one and `lines` is given, it
    // receives that source's editor lines.
    virtual bool FindSource(TCustomUnit* unit, QStringList* lines) = 0;
    virtual void ShowUnit(TCustomUnit* unit) = 0;
    virtual void ShowUnitLine(TCustomUnit* unit, int line) = 0;
    // The user's breakpoint list; may be nullptr.
    virtual IEngineBreakPointList* BreakPoints() = 0;
};

// Installs the source manager (nullptr to remove it); not owned.
void SetEngineSourceManager(IEngineSourceManager* manager);
IEngineSourceManager* EngineSourceManager();

// Brings the debugger's own window to the front after the platform asked to show a
// document. Set by the main window; empty does nothing.
extern std::function<void()> BringApplicationToFrontHook;

// Shows the "machine debug manager not found" dialog modally. Set by the program before it
// creates the debug manager; empty shows nothing.
extern std::function<void()> ShowCreateMDMErrorHook;
