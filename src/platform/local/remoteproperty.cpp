/*
 * Provides two IDebugProperty forms. RemoteProperty asks the host by handle for its info and
 * members on every call and can set values. LocalProperty answers from a PropertyRecord it holds,
 * cannot be set and has no members. FillPropertyInfo translates a record into a DebugPropertyInfo
 * for the requested fields and decides which property object a row carries.
 */
#include "platform/local/remoteproperty.h"

#include "platform/local/enumerators.h"

namespace orval::platform {

PropertyRecord PropertyRecord::fromJson(const QJsonObject& o)
{
    PropertyRecord r;
    // The handle is 0 when the record has no property handle, and then no remote property is made
    // from it.
    r.handle = handleOf(o, "property");
    r.name = o.value(QStringLiteral("name")).toString();
    r.type = o.value(QStringLiteral("type")).toString();
    r.value = o.value(QStringLiteral("value")).toString();
    r.fullName = o.value(QStringLiteral("fullName")).toString();
    quint32 attrib = 0;
    // Attributes keep their default when absent or not readable as a 32-bit unsigned value.
    if (protocol::readUInt32(o, "attributes", &attrib))
        r.attributes = attrib;
    return r;
}

void FillPropertyInfo(const PropertyRecord& record, DWORD fields, const std::shared_ptr<Session>& session,
                      IDebugProperty* self, DebugPropertyInfo* info)
{
    *info = DebugPropertyInfo();
    if (fields & DBGPROP_INFO_NAME)
        info->m_bstrName = record.name;
    if (fields & DBGPROP_INFO_TYPE)
        info->m_bstrType = record.type;
    if (fields & DBGPROP_INFO_VALUE)
        info->m_bstrValue = record.value;
    if (fields & DBGPROP_INFO_FULLNAME)
        info->m_bstrFullName = record.fullName;
    if (fields & DBGPROP_INFO_ATTRIBUTES)
        info->m_dwAttrib = record.attributes;
    // Only the five text and attribute bits that were requested are marked valid, and other bits
    // of fields are dropped. For example, NAME|VALUE|DEBUGPROP gives NAME|VALUE plus DEBUGPROP
    // below.
    DWORD valid = fields & (DBGPROP_INFO_NAME | DBGPROP_INFO_TYPE | DBGPROP_INFO_VALUE | DBGPROP_INFO_FULLNAME
                            | DBGPROP_INFO_ATTRIBUTES);
    if (fields & DBGPROP_INFO_DEBUGPROP) {
        // The object itself is used when it is given. Member rows get a new RemoteProperty if the
        // host sent a handle and a session exists, and otherwise a LocalProperty copy.
        if (self)
            info->m_pDebugProp = self;
        else if (record.handle && session)
            info->m_pDebugProp = MakeCom<RemoteProperty>(session, record.handle).get();
        else
            info->m_pDebugProp = MakeCom<LocalProperty>(record).get();
        valid |= DBGPROP_INFO_DEBUGPROP;
    }
    info->m_dwValidFields = valid;
}

RemoteProperty::RemoteProperty(std::shared_ptr<Session> session, qint64 id)
    : session_(std::move(session))
    , id_(id)
{
}

HRESULT RemoteProperty::GetPropertyInfo(DWORD dwFieldSpec, UINT nRadix, DebugPropertyInfo* pPropertyInfo)
{
    if (!pPropertyInfo)
        return E_POINTER;
    // Radix 0 is sent as 10, as in the other calls here.
    const CallResult r = session_->call(QStringLiteral("prop.info"), { { "property", double(id_) },
                                                                       { "fields", double(dwFieldSpec) },
                                                                       { "radix", double(nRadix ? nRadix : 10) } });
    if (!r.ok())
        return r.hr;
    // Passing this makes a DEBUGPROP request return this same object.
    FillPropertyInfo(PropertyRecord::fromJson(r.result), dwFieldSpec, session_, this, pPropertyInfo);
    return S_OK;
}

HRESULT RemoteProperty::SetValueAsString(const QString& pszValue, UINT nRadix)
{
    // The host call's HRESULT is the whole result; nothing is cached to update.
    return session_->call(QStringLiteral("prop.setValue"), { { "property", double(id_) },
                                                             { "value", pszValue },
                                                             { "radix", double(nRadix ? nRadix : 10) } })
        .hr;
}

HRESULT RemoteProperty::EnumMembers(DWORD dwFieldSpec, UINT nRadix, REFIID refiid, ComPtr<IEnumDebugPropertyInfo>* ppepi)
{
    if (!ppepi)
        return E_POINTER;
    *ppepi = nullptr;
    // Only IID_IEnumDebugPropertyInfo is supported.
    if (!(refiid == IID_IEnumDebugPropertyInfo))
        return E_NOINTERFACE;
    const CallResult r = session_->call(QStringLiteral("prop.members"), { { "property", double(id_) },
                                                                          { "fields", double(dwFieldSpec) },
                                                                          { "radix", double(nRadix ? nRadix : 10) } });
    if (!r.ok())
        return r.hr;
    QList<DebugPropertyInfo> members;
    const QJsonArray list = r.result.value(QStringLiteral("members")).toArray();
    for (const QJsonValue& v : list) {
        DebugPropertyInfo info;
        // An entry that is not an object becomes an empty record, and so a LocalProperty row when
        // DEBUGPROP is asked for.
        FillPropertyInfo(PropertyRecord::fromJson(v.toObject()), dwFieldSpec, session_, nullptr, &info);
        members.append(info);
    }
    *ppepi = MakeCom<PropertyInfoEnumerator>(members).get();
    return S_OK;
}

HRESULT RemoteProperty::GetParent(ComPtr<IDebugProperty>* ppDebugProp)
{
    if (!ppDebugProp)
        return E_POINTER;
    *ppDebugProp = nullptr;
    // No parent is available: the output is null and E_NOTIMPL is returned.
    return E_NOTIMPL;
}

HRESULT LocalProperty::GetPropertyInfo(DWORD dwFieldSpec, UINT, DebugPropertyInfo* pPropertyInfo)
{
    if (!pPropertyInfo)
        return E_POINTER;
    // With no session, no remote property can be made from the record.
    FillPropertyInfo(record_, dwFieldSpec, nullptr, this, pPropertyInfo);
    return S_OK;
}

HRESULT LocalProperty::SetValueAsString(const QString&, UINT)
{
    // The copy cannot be changed.
    return E_FAIL;
}

HRESULT LocalProperty::EnumMembers(DWORD, UINT, REFIID refiid, ComPtr<IEnumDebugPropertyInfo>* ppepi)
{
    if (!ppepi)
        return E_POINTER;
    *ppepi = nullptr;
    if (!(refiid == IID_IEnumDebugPropertyInfo))
        return E_NOINTERFACE;
    *ppepi = MakeCom<PropertyInfoEnumerator>(QList<DebugPropertyInfo>()).get();
    return S_OK;
}

HRESULT LocalProperty::GetParent(ComPtr<IDebugProperty>* ppDebugProp)
{
    if (!ppDebugProp)
        return E_POINTER;
    *ppDebugProp = nullptr;
    return E_NOTIMPL;
}

} // namespace orval::platform
