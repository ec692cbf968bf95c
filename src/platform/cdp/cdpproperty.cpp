/*
 * Presents runtime remote objects to the debugger as properties. CdpProperty wraps one remote
 * object with its shown name and the full expression that reaches it; CdpLocals stands for a
 * frame's scope chain. Both describe values through Fill, which takes its type and value text from
 * TypeText and ValueText. Members are fetched through FetchMembers, which calls
 * Runtime.getProperties on each enumeration, and children get paths from MemberFullName. Writes go
 * back as an assignment evaluated in the top call frame.
 */
#include "platform/cdp/cdpproperty.h"

#include "platform/local/enumerators.h"

#include <QRegularExpression>
#include <QSet>

namespace orval::platform::cdp {

namespace {

// Cap, in characters, on any value or quoted name shown.
constexpr qsizetype kMaxValueChars = 1 << 20;

QString Quoted(const QString& s)
{
    QString out = s.left(kMaxValueChars);
    out.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

// Expandable only for type "object" with an objectId. Functions have their own type and are never
// expanded, and a value such as {"type":"object"} alone is not expandable.
bool IsExpandable(const QJsonObject& o)
{
    return o.value(QStringLiteral("type")).toString() == QLatin1String("object")
        && !o.value(QStringLiteral("objectId")).toString().isEmpty();
}

// Resets the record, then fills only the requested fields. m_dwValidFields drops any requested bit
// outside DBGPROP_INFO_ALL.
void Fill(const QString& name, const QString& fullName, const QJsonObject& o, DWORD fields, IDebugProperty* self,
          DebugPropertyInfo* info)
{
    *info = DebugPropertyInfo();
    if (fields & DBGPROP_INFO_NAME)
        info->m_bstrName = name;
    if (fields & DBGPROP_INFO_TYPE)
        info->m_bstrType = TypeText(o);
    if (fields & DBGPROP_INFO_VALUE)
        info->m_bstrValue = ValueText(o);
    if (fields & DBGPROP_INFO_FULLNAME)
        info->m_bstrFullName = fullName;
    if (fields & DBGPROP_INFO_ATTRIBUTES)
        info->m_dwAttrib = IsExpandable(o) ? DBGPROP_ATTRIB_VALUE_IS_EXPANDABLE : DBGPROP_ATTRIB_NO_ATTRIB;
    if (fields & DBGPROP_INFO_DEBUGPROP)
        info->m_pDebugProp = self;
    info->m_dwValidFields = fields & DBGPROP_INFO_ALL;
}

// Own properties of a remote object; accessors without a value are left out, as is the
// prototype link.
bool FetchMembers(CdpTarget& target, const QString& objectId, const QString& parentFullName, bool isArray,
                  QList<std::pair<QString, QJsonObject>>* out, QStringList* fullNames, HRESULT* hr)
{
    // ownProperties limits the list to the object's own members; inherited ones are not listed.
    const CdpResult r = target.session()->call(QStringLiteral("Runtime.getProperties"),
                                               { { "objectId", objectId }, { "ownProperties", true } });
    if (!r.ok()) {
        *hr = r.hr;
        return false;
    }
    const QJsonArray list = r.result.value(QStringLiteral("result")).toArray();
    // Skipped entries do not count toward kMaxMembers; the callers pass an empty list, so the cap
    // is per object.
    for (qsizetype i = 0; i < list.size() && out->size() < CdpProperty::kMaxMembers; ++i) {
        const QJsonObject d = list[i].toObject();
        const QString name = d.value(QStringLiteral("name")).toString().left(4096);
        // An accessor property carries no "value" and is dropped, like the prototype link.
        if (!d.contains(QStringLiteral("value")) || name == QLatin1String("__proto__"))
            continue;
        // An array's length is not shown as a member.
        if (isArray && name == QLatin1String("length"))
            continue;
        out->append({ name, d.value(QStringLiteral("value")).toObject() });
        if (fullNames)
            fullNames->append(MemberFullName(parentFullName, name, isArray));
    }
    return true;
}

} // namespace

// Primitive types are checked first. null arrives as type object with subtype null, so it is
// caught before the className fallback. A bigint reads as "Number", and an object without
// className reads as "Object".
QString TypeText(const QJsonObject& o)
{
    const QString type = o.value(QStringLiteral("type")).toString();
    const QString subtype = o.value(QStringLiteral("subtype")).toString();
    if (type == QLatin1String("number") || type == QLatin1String("bigint"))
        return QStringLiteral("Number");
    if (type == QLatin1String("string"))
        return QStringLiteral("String");
    if (type == QLatin1String("boolean"))
        return QStringLiteral("Boolean");
    if (type == QLatin1String("undefined"))
        return QStringLiteral("Undefined");
    if (type == QLatin1String("function"))
        return QStringLiteral("Function");
    if (type == QLatin1String("symbol"))
        return QStringLiteral("Symbol");
    if (subtype == QLatin1String("null"))
        return QStringLiteral("Null");
    const QString cls = o.value(QStringLiteral("className")).toString().left(256);
    return cls.isEmpty() ? QStringLiteral("Object") : cls;
}

// Strings are quoted and escaped, errors show the first line of their description, and other
// objects show "{...}". Numbers and the rest use the runtime's description. Only without one is a
// double printed to 17 significant digits, so 0.1 shows as 0.10000000000000001.
QString ValueText(const QJsonObject& o)
{
    const QString type = o.value(QStringLiteral("type")).toString();
    const QJsonValue value = o.value(QStringLiteral("value"));
    if (type == QLatin1String("string"))
        return Quoted(value.toString());
    if (type == QLatin1String("undefined"))
        return QStringLiteral("undefined");
    if (type == QLatin1String("boolean"))
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (o.value(QStringLiteral("subtype")).toString() == QLatin1String("null"))
        return QStringLiteral("null");
    if (type == QLatin1String("object")) {
        if (o.value(QStringLiteral("subtype")).toString() == QLatin1String("error"))
            return o.value(QStringLiteral("description")).toString().section(QLatin1Char('\n'), 0, 0).left(kMaxValueChars);
        return QStringLiteral("{...}");
    }
    // Numbers (also NaN, Infinity, -0), bigints, symbols and functions describe themselves.
    const QString description = o.value(QStringLiteral("description")).toString();
    if (!description.isEmpty())
        return description.left(kMaxValueChars);
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 17);
    return value.toVariant().toString().left(kMaxValueChars);
}

// The array flag is unused. With an empty parent the name stands alone. Otherwise, with parent
// "o": "3" gives o[3], "a" gives o.a, and "a b" or "01" give o["a b"] or o["01"], since "01" is
// neither an index nor an identifier.
QString MemberFullName(const QString& parent, const QString& name, bool)
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_$][A-Za-z0-9_$]*$"));
    static const QRegularExpression index(QStringLiteral("^(0|[1-9][0-9]*)$"));
    if (parent.isEmpty())
        return name;
    if (index.match(name).hasMatch())
        return parent + QLatin1Char('[') + name + QLatin1Char(']');
    if (identifier.match(name).hasMatch())
        return parent + QLatin1Char('.') + name;
    return parent + QLatin1Char('[') + Quoted(name) + QLatin1Char(']');
}

// Captures the target's generation at creation; children made later capture the generation current
// then.
CdpProperty::CdpProperty(std::shared_ptr<CdpTarget> target, QString name, QString fullName, QJsonObject remoteObject)
    : target_(std::move(target))
    , generation_(target_->generation)
    , name_(std::move(name))
    , fullName_(std::move(fullName))
    , object_(std::move(remoteObject))
{
}

HRESULT CdpProperty::GetPropertyInfo(DWORD dwFieldSpec, UINT, DebugPropertyInfo* pPropertyInfo)
{
    if (!pPropertyInfo)
        return E_POINTER;
    Fill(name_, fullName_, object_, dwFieldSpec, this, pPropertyInfo);
    return S_OK;
}

HRESULT CdpProperty::SetValueAsString(const QString& pszValue, UINT)
{
    // Properties with an empty full name, such as Locals, cannot be assigned.
    if (stale())
        return E_ORVAL_STALE;
    if (fullName_.isEmpty() || target_->callFrames.isEmpty())
        return E_FAIL;
    const QString frame = target_->callFrames.first().toObject().value(QStringLiteral("callFrameId")).toString();
    // Sends "fullName = (value)" to the top call frame; the parentheses keep the text one
    // expression, so o.a with 1,2 becomes "o.a = (1,2)". A thrown exception gives E_FAIL.
    const CdpResult r = target_->session()->call(
        QStringLiteral("Debugger.evaluateOnCallFrame"),
        { { "callFrameId", frame }, { "expression", fullName_ + QStringLiteral(" = (") + pszValue + QLatin1Char(')') },
          { "silent", true } });
    if (!r.ok())
        return r.hr;
    return r.result.contains(QStringLiteral("exceptionDetails")) ? E_FAIL : S_OK;
}

HRESULT CdpProperty::EnumMembers(DWORD dwFieldSpec, UINT, REFIID, ComPtr<IEnumDebugPropertyInfo>* ppepi)
{
    if (!ppepi)
        return E_POINTER;
    *ppepi = nullptr;
    QList<DebugPropertyInfo> items;
    // A value that cannot expand returns an empty enumerator without checking staleness.
    if (IsExpandable(object_)) {
        if (stale())
            return E_ORVAL_STALE;
        QList<std::pair<QString, QJsonObject>> members;
        QStringList fullNames;
        HRESULT hr = S_OK;
        const bool isArray = object_.value(QStringLiteral("subtype")).toString() == QLatin1String("array");
        if (!FetchMembers(*target_, object_.value(QStringLiteral("objectId")).toString(), fullName_, isArray, &members,
                          &fullNames, &hr))
            return hr;
        for (qsizetype i = 0; i < members.size(); ++i) {
            DebugPropertyInfo info;
            // Each child gets the name and path that FetchMembers produced at the same index, so
            // the two lists must stay parallel.
            auto p = MakeCom<CdpProperty>(target_, members[i].first, fullNames[i], members[i].second);
            Fill(members[i].first, fullNames[i], members[i].second, dwFieldSpec, p.get(), &info);
            items.append(info);
        }
    }
    *ppepi = MakeCom<PropertyInfoEnumerator>(items).get();
    return S_OK;
}

HRESULT CdpProperty::GetParent(ComPtr<IDebugProperty>* ppDebugProp)
{
    if (!ppDebugProp)
        return E_POINTER;
    *ppDebugProp = nullptr;
    // No parent link is kept, so none is reported.
    return E_NOTIMPL;
}

CdpLocals::CdpLocals(std::shared_ptr<CdpTarget> target, QJsonArray scopeChain)
    : target_(std::move(target))
    , generation_(target_->generation)
    , scopes_(std::move(scopeChain))
{
}

HRESULT CdpLocals::GetPropertyInfo(DWORD dwFieldSpec, UINT, DebugPropertyInfo* pPropertyInfo)
{
    if (!pPropertyInfo)
        return E_POINTER;
    // The placeholder has no objectId, so Fill reports it as type "Object", value "{...}", and not
    // expandable.
    Fill(QStringLiteral("Locals"), QString(), QJsonObject { { "type", "object" } }, dwFieldSpec, this, pPropertyInfo);
    return S_OK;
}

HRESULT CdpLocals::SetValueAsString(const QString&, UINT)
{
    return E_NOTIMPL;
}

HRESULT CdpLocals::EnumMembers(DWORD dwFieldSpec, UINT, REFIID, ComPtr<IEnumDebugPropertyInfo>* ppepi)
{
    if (!ppepi)
        return E_POINTER;
    *ppepi = nullptr;
    if (generation_ != target_->generation)
        return E_ORVAL_STALE;
    QList<DebugPropertyInfo> items;
    QSet<QString> seen;
    // The scope chain runs from inner to outer, so the first occurrence of a name wins. At most
    // 100 scopes are read.
    for (qsizetype s = 0; s < scopes_.size() && s < 100; ++s) {
        const QJsonObject scope = scopes_[s].toObject();
        // The global object holds the whole runtime; it is reached by name in an evaluation.
        if (scope.value(QStringLiteral("type")).toString() == QLatin1String("global"))
            continue;
        const QString objectId = scope.value(QStringLiteral("object")).toObject().value(QStringLiteral("objectId")).toString();
        if (objectId.isEmpty())
            continue;
        QList<std::pair<QString, QJsonObject>> members;
        HRESULT hr = S_OK;
        // Passing no parent makes each member's full name its bare name. One failed fetch fails
        // the whole enumeration.
        if (!FetchMembers(*target_, objectId, QString(), false, &members, nullptr, &hr))
            return hr;
        for (const auto& [name, value] : members) {
            // An inner variable hides an outer one of the same name.
            if (seen.contains(name) || items.size() >= CdpProperty::kMaxMembers)
                continue;
            seen.insert(name);
            DebugPropertyInfo info;
            // The bare name is also the full name, so assigning to a local evaluates "name =
            // (value)" in the top frame.
            auto p = MakeCom<CdpProperty>(target_, name, name, value);
            Fill(name, name, value, dwFieldSpec, p.get(), &info);
            items.append(info);
        }
    }
    *ppepi = MakeCom<PropertyInfoEnumerator>(items).get();
    return S_OK;
}

HRESULT CdpLocals::GetParent(ComPtr<IDebugProperty>* ppDebugProp)
{
    if (!ppDebugProp)
        return E_POINTER;
    *ppDebugProp = nullptr;
    return E_NOTIMPL;
}

} // namespace orval::platform::cdp
