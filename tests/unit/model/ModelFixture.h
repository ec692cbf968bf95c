#pragma once
// A project that records what the model asks of it, and units that are only names and
// texts: enough to watch the model's side of every conversation with the engine.

#include "engine/CustomUnit.h"
#include "engine/KyParser.h"
#include "engine/ProjectRegistry.h"
#include "model/SourceManager.h"

#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

class TTestUnit : public TCustomUnit {
public:
    TTestUnit(const QString& name, const QString& text, const QString& fileName = QString())
        : m_text(text)
        , m_fileName(fileName)
    {
        m_name = name;
    }
    void GetText(QString& text) override { text = m_text; }
    TOrvalParser* GetParser() override { return m_parser.get(); }
    QString FileName() const override { return m_fileName; }

    QString m_text;
    QString m_fileName;
};

class TRecordingProject : public TScriptProject {
public:
    QStringList Calls;
    bool InBreak = false;
    // Lines without code: AddBreakPoint marks breakpoints there as not valid.
    QList<int> LinesWithoutCode;
    // When set, AddBreakPoint / RemoveBreakPoint / BreakPointChanged fail with it.
    QString FailAdd, FailRemove, FailChange;
    // The value text an evaluation gives; may run the event loop or call back into the model.
    std::function<QString(const QString& expression)> Evaluator = [](const QString& e) {
        return QStringLiteral("value of ") + e;
    };
    QList<TCustomUnit*> Units;

    void AddBreakPoint(TCustomBreakPoint* bp) override;
    HRESULT CauseBreak() override { Calls << "CauseBreak"; return S_OK; }
    void Attach(TDebuggerHub*) override { Calls << "Attach"; }
    void Detach() override { Calls << "Detach"; }
    bool Evaluate(const QString& expression, int timeoutMs, ComPtr<IkyEvalResult>& result,
                  bool sideEffects) override;
    bool CanSetBreakPoint(TCustomUnit*, int) override { return true; }
    ComPtr<IRemoteDebugApplication> GetApplication() override { return nullptr; }
    void GetName(QString& name) override { name = QStringLiteral("test.exe"); }
    void GetDescription(QString& d) override { d = QStringLiteral("test"); }
    void GetStackFrames(const TStackFrameCallback& callback) override;
    void GetUnitName(TCustomUnit* unit, QString& name) override { name = unit->Name(); }
    void GetUnits(QList<TCustomUnit*>& list) override { list += Units; }
    void GetUnitText(TCustomUnit* unit, QString& text) override;
    void LoadUnitText(TCustomUnit*, QStringList&) override {}
    TOrvalParser* GetUnitParser(TCustomUnit* unit) override { return unit->GetParser(); }
    void ResumeIfStopped() override {}
    void RemoveBreakPoint(TCustomBreakPoint* bp) override;
    HRESULT Resume(int action) override { Calls << QStringLiteral("Resume %1").arg(action); return S_OK; }
    bool CheckBreak(TCustomUnit*, int) override { return true; }
    void RunToCursor(TCustomUnit*, int) override {}
    void BreakPointChanged(TCustomBreakPoint* bp, unsigned changes) override;
    void GetLocals(TEvalResultList* destination) override;
};

// A source manager of its own (installed as the global one) for each test, with a private
// registry file.
class ModelTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QTemporaryDir m_dir;
    TSourceManager* sm = nullptr;
    TRecordingProject project;
    std::unique_ptr<TTestUnit> unitA, unitB;
};

// Records the notifications a listener receives, as text.
struct TEventLog {
    QStringList Events;
    void SourceEvent(TSourceManager*, TDebuggerSource* source, TSourceEvent event);
    void BreakPointEvent(TBreakPoints*, TBreakPoint* bp, TBreakPoint* other, TBreakPointEvent event);
    void WatchEvent(TWatchItems*, TWatchItem* watch, TWatchEvent event);
    void ProjectEvent(TScriptProject*, TProjectNotification kind, TCustomUnit*);
};
