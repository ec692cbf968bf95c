// Values of a stopped debuggee: one remote object or primitive (its members fetched on
// demand with Runtime.getProperties), and the locals of a frame, whose members are the
// variables of the frame's scopes, innermost first, without the global scope. Valid until
// the debuggee resumes.
#pragma once

#include "platform/cdp/cdptarget.h"

namespace orval::platform::cdp {

// Texts of a DevTools remote object as the debugger's windows show them.
QString ValueText(const QJsonObject& remoteObject);
QString TypeText(const QJsonObject& remoteObject);
// The expression that reaches a member again.
QString MemberFullName(const QString& parent, const QString& name, bool isArray);

class CdpProperty : public ComObject<IDebugProperty> {
public:
    CdpProperty(std::shared_ptr<CdpTarget> target, QString name, QString fullName, QJsonObject remoteObject);

    HRESULT GetPropertyInfo(DWORD dwFieldSpec, UINT nRadix, DebugPropertyInfo* pPropertyInfo) override;
    HRESULT SetValueAsString(const QString& pszValue, UINT nRadix) override;
    HRESULT EnumMembers(DWORD dwFieldSpec, UINT nRadix, REFIID refiid, ComPtr<IEnumDebugPropertyInfo>* ppepi) override;
    HRESULT GetParent(ComPtr<IDebugProperty>* ppDebugProp) override;

    static constexpr qsizetype kMaxMembers = 100000;

private:
    bool stale() const { return generation_ != target_->generation; }

    std::shared_ptr<CdpTarget> target_;
    quint64 generation_;
    QString name_;
    QString fullName_;
    QJsonObject object_;
};

class CdpLocals : public ComObject<IDebugProperty> {
public:
    CdpLocals(std::shared_ptr<CdpTarget> target, QJsonArray scopeChain);

    HRESULT GetPropertyInfo(DWORD dwFieldSpec, UINT nRadix, DebugPropertyInfo* pPropertyInfo) override;
    HRESULT SetValueAsString(const QString& pszValue, UINT nRadix) override;
    HRESULT EnumMembers(DWORD dwFieldSpec, UINT nRadix, REFIID refiid, ComPtr<IEnumDebugPropertyInfo>* ppepi) override;
    HRESULT GetParent(ComPtr<IDebugProperty>* ppDebugProp) override;

private:
    std::shared_ptr<CdpTarget> target_;
    quint64 generation_;
    QJsonArray scopes_;
};

} // namespace orval::platform::cdp
