#pragma once
// A project: one running application that exposes script documents. The rest of the
// program drives a project only through this interface (the hub and the registry hold it).

#include "engine/EvalResult.h"
#include "platform/activdbg.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class TCustomUnit;
class TCustomBreakPoint;
class TDebuggerHub;
class TOrvalParser;

// Actions of Resume, as the debug commands send them.
enum TResumeAction : int {
    raAbort = 1,
    raContinue = 2,
    raStepInto = 3,
    raStepOver = 4,
    raStepOut = 5,
    raIgnore = 6,
};

// Called by GetStackFrames: first once with no unit, the number of frames as `line` and
// empty texts, then once per frame from the outermost to the current one.
using TStackFrameCallback = std::function<void(TCustomUnit* unit, int line, const QString& description,
                                               const QString& language)>;

class TScriptProject {
public:
    virtual void AddBreakPoint(TCustomBreakPoint* breakPoint) = 0;                       // 0
    virtual HRESULT CauseBreak() = 0;                                                    // 1
    virtual void Attach(TDebuggerHub* hub) = 0;                                          // 2
    virtual void Detach() = 0;                                                           // 3
    virtual bool Evaluate(const QString& expression, int timeoutMs, ComPtr<IkyEvalResult>& result,
                          bool sideEffectsAllowed) = 0;                                  // 4
    virtual bool CanSetBreakPoint(TCustomUnit* unit, int line) = 0;                      // 5
    virtual ComPtr<IRemoteDebugApplication> GetApplication() = 0;                        // 6
    virtual void GetName(QString& name) = 0;                                             // 7
    virtual void GetDescription(QString& description) = 0;                               // 8
    virtual void GetStackFrames(const TStackFrameCallback& callback) = 0;                // 9
    virtual void GetUnitName(TCustomUnit* unit, QString& name) = 0;                      // 10
    virtual void GetUnits(QList<TCustomUnit*>& list) = 0;                                // 11
    virtual void GetUnitText(TCustomUnit* unit, QString& text) = 0;                      // 12
    virtual void LoadUnitText(TCustomUnit* unit, QStringList& strings) = 0;              // 13
    virtual TOrvalParser* GetUnitParser(TCustomUnit* unit) = 0;                          // 14
    virtual void ResumeIfStopped() = 0;                                                  // 15
    virtual void RemoveBreakPoint(TCustomBreakPoint* breakPoint) = 0;                    // 16
    virtual HRESULT Resume(int action) = 0;                                              // 17
    virtual bool CheckBreak(TCustomUnit* unit, int line) = 0;                            // 18
    virtual void RunToCursor(TCustomUnit* unit, int line) = 0;                           // 19
    virtual void BreakPointChanged(TCustomBreakPoint* breakPoint, unsigned changes) = 0; // 20
    virtual void GetLocals(TEvalResultList* destination) = 0;                            // 21

    virtual ~TScriptProject() = default;
};
