#pragma once
// A stopped thread of the fake platform with its frames, and script errors.

#include "FakeDocument.h"
#include "FakeProperty.h"

#include <functional>

namespace fake {

class FakeApplication;

class FakeStackFrame : public ComObject<IDebugStackFrame, IDebugExpressionContext> {
public:
    // A frame standing on statement `statement` of the document.
    FakeStackFrame(FakeLogPtr log, FakeDocument* document, int statement, QString description, QString language);

    HRESULT GetCodeContext(ComPtr<IDebugCodeContext>* ppcc) override;
    HRESULT GetDescriptionString(bool fLong, QString* pbstrDescription) override;
    HRESULT GetLanguageString(bool fLong, QString* pbstrLanguage) override;
    HRESULT GetThread(ComPtr<IRemoteDebugApplicationThread>* ppat) override;
    HRESULT GetDebugProperty(ComPtr<IDebugProperty>* ppDebugProp) override;
    HRESULT ParseLanguageText(const QString& pstrCode, UINT nRadix, const QString& pstrDelimiter, DWORD dwFlags,
                              ComPtr<IDebugExpression>* ppe) override;
    HRESULT GetLanguageInfo(QString* pbstrLanguageName, GUID* pLanguageID) override;

    // Adds a local variable to the frame's locals.
    void AddLocal(const QString& name, const QString& type, const QString& value);
    // The expressions the frame created, as "text|flags", and the objects themselves.
    QStringList Parsed;
    QList<ComPtr<FakeExpression>> Expressions;

    ComPtr<FakeDocument> Document;
    int Statement;
    QString Description;
    QString Language;
    ComPtr<FakeProperty> Locals;
    // What evaluating a text gives; the default looks the text up among the locals and
    // answers "Undefined: <text>" otherwise, completing from the event loop.
    std::function<FakeEvalOutcome(const QString& text, DWORD flags)> Evaluator;
    bool FailGetCodeContext = false;
    bool FailGetDebugProperty = false;

private:
    FakeLogPtr m_log;
};

class FakeThread : public ComObject<IRemoteDebugApplicationThread> {
public:
    FakeThread(FakeLogPtr log, DWORD systemThreadId);

    HRESULT GetSystemThreadId(DWORD* dwThreadId) override;
    HRESULT GetApplication(ComPtr<IRemoteDebugApplication>* pprda) override;
    HRESULT EnumStackFrames(ComPtr<IEnumDebugStackFrames>* ppedsf) override;
    HRESULT GetDescription(QString* pbstrDescription, QString* pbstrState) override;
    HRESULT GetState(DWORD* pState) override;

    DWORD SystemThreadId;
    // Current frame first.
    QList<ComPtr<FakeStackFrame>> Frames;
    FakeApplication* Application = nullptr;  // cleared when the application goes
    int SystemThreadIdCalls = 0;
    bool FailEnumStackFrames = false;
    bool FailFramesNext = false;

private:
    FakeLogPtr m_log;
};

class FakeError : public ComObject<IActiveScriptErrorDebug> {
public:
    FakeError(QString source, QString description);
    HRESULT GetExceptionInfo(EXCEPINFO* pexcepinfo) override;
    HRESULT GetSourcePosition(DWORD* pdwSourceContext, ULONG* pulLineNumber, LONG* plCharacterPosition) override;
    HRESULT GetSourceLineText(QString* pbstrSourceLine) override;
    HRESULT GetDocumentContext(ComPtr<IDebugDocumentContext>* ppssc) override;
    HRESULT GetStackFrame(ComPtr<IDebugStackFrame>* ppdsf) override;

    QString Source;
    QString Description;
    bool FailGetExceptionInfo = false;
};

}  // namespace fake
