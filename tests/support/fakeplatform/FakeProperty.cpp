/*
 * Debug properties answer info and member queries from their own fields, recording each request's
 * mask and radix. Expressions are built from a FakeEvalOutcome. An expression calls its callback
 * once, at the time the outcome's Completion chooses. Abort always queues a completion on the
 * event loop, and Complete lets only the first completion through.
 */
#include "FakeProperty.h"

#include "FakeEnumerators.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace fake {

FakeProperty::FakeProperty(QString name, QString type, QString value, QString fullName)
    : Name(std::move(name))
    , Type(std::move(type))
    , Value(std::move(value))
    , FullName(fullName.isEmpty() ? Name : std::move(fullName))
{
}

ComPtr<FakeProperty> FakeProperty::Make(const QString& name, const QString& type, const QString& value,
                                        QList<ComPtr<FakeProperty>> members)
{
    ComPtr<FakeProperty> property(new FakeProperty(name, type, value));
    property->Members = std::move(members);
    return property;
}

DebugPropertyInfo FakeProperty::Info(DWORD fields)
{
    DebugPropertyInfo info;
    info.m_dwValidFields = fields;
    if (fields & DBGPROP_INFO_NAME)
        info.m_bstrName = Name;
    if (fields & DBGPROP_INFO_TYPE)
        info.m_bstrType = Type;
    if (fields & DBGPROP_INFO_VALUE)
        info.m_bstrValue = Value;
    if (fields & DBGPROP_INFO_FULLNAME)
        info.m_bstrFullName = FullName;
    if (fields & DBGPROP_INFO_DEBUGPROP)
        info.m_pDebugProp = this;
    // The expandable attribute depends only on having members, not on the requested fields.
    if (!Members.isEmpty())
        info.m_dwAttrib |= DBGPROP_ATTRIB_VALUE_IS_EXPANDABLE;
    return info;
}

HRESULT FakeProperty::GetPropertyInfo(DWORD dwFieldSpec, UINT nRadix, DebugPropertyInfo* pPropertyInfo)
{
    // The mask is written in lowercase hex and the radix in decimal: mask 0x2F with radix 10 gives
    // "info:2f/10".
    Requests.append(QStringLiteral("info:%1/%2").arg(dwFieldSpec, 0, 16).arg(nRadix));
    if (FailGetPropertyInfo)
        return E_FAIL;
    *pPropertyInfo = Info(dwFieldSpec);
    return S_OK;
}

HRESULT FakeProperty::SetValueAsString(const QString& pszValue, UINT)
{
    Value = pszValue;
    return S_OK;
}

HRESULT FakeProperty::EnumMembers(DWORD dwFieldSpec, UINT nRadix, REFIID refiid, ComPtr<IEnumDebugPropertyInfo>* ppepi)
{
    Requests.append(QStringLiteral("members:%1/%2").arg(dwFieldSpec, 0, 16).arg(nRadix));
    // Only IID_IEnumDebugPropertyInfo is served; any other interface id fails just like
    // FailEnumMembers.
    if (FailEnumMembers || !(refiid == IID_IEnumDebugPropertyInfo))
        return E_FAIL;
    QList<DebugPropertyInfo> infos;
    for (const ComPtr<FakeProperty>& member : Members)
        infos.append(member->Info(dwFieldSpec));
    auto* members = new FakePropertyInfoEnum(infos);
    // The failure flag and reported count are copied into the enumerator now, so later changes
    // affect only later EnumMembers calls.
    members->FailNext = FailMembersNext;
    members->ReportedCount = ReportedMemberCount;
    *ppepi = members;
    return S_OK;
}

HRESULT FakeProperty::GetParent(ComPtr<IDebugProperty>*)
{
    return E_NOTIMPL;
}

FakeExpression::FakeExpression(FakeLogPtr log, QString text, FakeEvalOutcome outcome)
    : m_log(std::move(log))
    , m_text(std::move(text))
    , m_outcome(std::move(outcome))
{
}

HRESULT FakeExpression::Start(IDebugExpressionCallBack* pdecb)
{
    m_log->Add(QStringLiteral("Start(%1)").arg(m_text));
    if (m_outcome.FailStart)
        return E_FAIL;
    // The callback is stored before completing, so with Immediate it is called inside Start,
    // before Start returns.
    m_callBack = pdecb;
    switch (m_outcome.Completion) {
    case FakeCompletion::Immediate:
        Complete();
        break;
    case FakeCompletion::Posted: {
        ComPtr<FakeExpression> self(this);
        // The lambda holds a ComPtr, so the expression stays alive until the queued call runs even
        // if the caller has released it.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [self] { self->Complete(); }, Qt::QueuedConnection);
        break;
    }
    case FakeCompletion::Never:
        break;
    }
    return S_OK;
}

HRESULT FakeExpression::Abort()
{
    m_log->Add(QStringLiteral("Abort(%1)").arg(m_text));
    Aborted = true;
    // The platform completes an aborted evaluation too; it does so from the event loop.
    ComPtr<FakeExpression> self(this);
    QMetaObject::invokeMethod(QCoreApplication::instance(), [self] { self->Complete(); }, Qt::QueuedConnection);
    return S_OK;
}

void FakeExpression::Complete()
{
    // Completion happens once. With Posted followed by Abort, two calls are queued, and only the
    // first reaches the callback.
    if (m_completed)
        return;
    m_completed = true;
    // The stored callback is moved out, so the expression no longer references it once completed.
    ComPtr<IDebugExpressionCallBack> callBack = std::move(m_callBack);
    if (callBack)
        callBack->onComplete();
}

HRESULT FakeExpression::GetResultAsString(HRESULT* phrResult, QString* pbstrResult)
{
    if (!m_outcome.Result)
        return E_FAIL;
    *phrResult = S_OK;
    *pbstrResult = m_outcome.Result->Value;
    return S_OK;
}

HRESULT FakeExpression::GetResultAsDebugProperty(HRESULT* phrResult, ComPtr<IDebugProperty>* ppdp)
{
    // Unlike GetResultAsString, the status pointer may be null here.
    if (phrResult)
        *phrResult = S_OK;
    if (!m_outcome.Result)
        return E_FAIL;
    *ppdp = m_outcome.Result.get();
    return S_OK;
}

}  // namespace fake
