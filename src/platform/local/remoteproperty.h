// Properties: proxies of the host's values (valid until the application resumes) and
// local ones that carry a fixed text, such as the error of a failed evaluation.
#pragma once

#include "platform/local/session.h"

namespace orval::platform {

// The texts of a property as a reply or an event carries them.
struct PropertyRecord {
    qint64 handle = 0;
    QString name;
    QString type;
    QString value;
    QString fullName;
    DWORD attributes = 0;

    static PropertyRecord fromJson(const QJsonObject& o);
};

class RemoteProperty : public ComObject<IDebugProperty> {
public:
    RemoteProperty(std::shared_ptr<Session> session, qint64 id);

    HRESULT GetPropertyInfo(DWORD dwFieldSpec, UINT nRadix, DebugPropertyInfo* pPropertyInfo) override;
    HRESULT SetValueAsString(const QString& pszValue, UINT nRadix) override;
    HRESULT EnumMembers(DWORD dwFieldSpec, UINT nRadix, REFIID refiid, ComPtr<IEnumDebugPropertyInfo>* ppepi) override;
    HRESULT GetParent(ComPtr<IDebugProperty>* ppDebugProp) override;

private:
    std::shared_ptr<Session> session_;
    qint64 id_;
};

class LocalProperty : public ComObject<IDebugProperty> {
public:
    explicit LocalProperty(PropertyRecord record)
        : record_(std::move(record))
    {
    }

    HRESULT GetPropertyInfo(DWORD dwFieldSpec, UINT nRadix, DebugPropertyInfo* pPropertyInfo) override;
    HRESULT SetValueAsString(const QString& pszValue, UINT nRadix) override;
    HRESULT EnumMembers(DWORD dwFieldSpec, UINT nRadix, REFIID refiid, ComPtr<IEnumDebugPropertyInfo>* ppepi) override;
    HRESULT GetParent(ComPtr<IDebugProperty>* ppDebugProp) override;

private:
    PropertyRecord record_;
};

// Fills the requested fields of info from a record; the DEBUGPROP field gets a proxy
// of the record's handle (or `self` when the record is the property itself).
void FillPropertyInfo(const PropertyRecord& record, DWORD fields, const std::shared_ptr<Session>& session,
                      IDebugProperty* self, DebugPropertyInfo* info);

} // namespace orval::platform
