#pragma once
// Values of the fake script engine: properties with members, and expressions whose
// completion the test decides (at once, from the event loop, or never).

#include "FakeLog.h"
#include "platform/activdbg.h"

#include <QList>
#include <QString>

namespace fake {

class FakeProperty : public ComObject<IDebugProperty> {
public:
    FakeProperty(QString name, QString type, QString value, QString fullName = QString());
    static ComPtr<FakeProperty> Make(const QString& name, const QString& type, const QString& value,
                                     QList<ComPtr<FakeProperty>> members = {});

    HRESULT GetPropertyInfo(DWORD dwFieldSpec, UINT nRadix, DebugPropertyInfo* pPropertyInfo) override;
    HRESULT SetValueAsString(const QString& pszValue, UINT nRadix) override;
    HRESULT EnumMembers(DWORD dwFieldSpec, UINT nRadix, REFIID refiid, ComPtr<IEnumDebugPropertyInfo>* ppepi) override;
    HRESULT GetParent(ComPtr<IDebugProperty>* ppDebugProp) override;

    DebugPropertyInfo Info(DWORD fields);

    QString Name;
    QString Type;
    QString Value;
    QString FullName;
    QList<ComPtr<FakeProperty>> Members;
    bool FailGetPropertyInfo = false;
    bool FailEnumMembers = false;
    bool FailMembersNext = false;
    qint64 ReportedMemberCount = -1;
    // Masks and radixes of the requests, "info:<mask>/<radix>" and "members:<mask>/<radix>".
    QStringList Requests;
};

enum class FakeCompletion {
    Immediate,  // onComplete inside Start
    Posted,     // onComplete from the event loop
    Never,      // only Abort ends it (and completes it, as the platform does)
};

// What evaluating one text gives.
struct FakeEvalOutcome {
    ComPtr<FakeProperty> Result;  // null: GetResultAsDebugProperty fails
    FakeCompletion Completion = FakeCompletion::Posted;
    bool FailParse = false;
    bool FailStart = false;
};

class FakeExpression : public ComObject<IDebugExpression> {
public:
    FakeExpression(FakeLogPtr log, QString text, FakeEvalOutcome outcome);

    HRESULT Start(IDebugExpressionCallBack* pdecb) override;
    HRESULT Abort() override;
    HRESULT QueryIsComplete() override { return m_completed ? S_OK : S_FALSE; }
    HRESULT GetResultAsString(HRESULT* phrResult, QString* pbstrResult) override;
    HRESULT GetResultAsDebugProperty(HRESULT* phrResult, ComPtr<IDebugProperty>* ppdp) override;

    void Complete();
    bool Aborted = false;

private:
    FakeLogPtr m_log;
    QString m_text;
    FakeEvalOutcome m_outcome;
    ComPtr<IDebugExpressionCallBack> m_callBack;
    bool m_completed = false;
};

}  // namespace fake
