/*
 * Turns debug properties into evaluation results. Property members are enumerated, fetched in
 * chunks into DebugPropertyInfo records and wrapped in IkyEvalResult objects. FormatResultText
 * builds the text shown for a result: its value, then its members sorted by name with
 * TEvalResultCompare, with long values cut short. Every property call asks for numbers in base 10.
 */
#include "engine/EvalResult.h"

#include <algorithm>
#include <limits>

namespace {

constexpr UINT Radix = 10;
// A member value longer than this many characters is cut to this length and followed by "...".
constexpr int MemberValueLimit = 50;
// Upper bound on records asked for per Next call, which bounds each buffer.
constexpr ULONG FetchChunk = 1024;

}  // namespace

void TkyEvalResultImpl::AssignPropertyInfo(const DebugPropertyInfo& info)
{
    m_fullName = info.m_bstrFullName;
    m_name = info.m_bstrName;
    m_type = info.m_bstrType;
    m_value = info.m_bstrValue;
    // The debug property is kept so members can be enumerated later.
    m_debugProperty = info.m_pDebugProp;
}

int TkyEvalResultImpl::GetMemberCount()
{
    return ::GetMemberCount(m_debugProperty.get());
}

ComPtr<IkyEvalResult> NewEvalResult()
{
    return ComPtr<IkyEvalResult>(new TkyEvalResultImpl);
}

bool FetchPropertyInfos(IEnumDebugPropertyInfo* members, ULONG count, QList<DebugPropertyInfo>& records)
{
    records.clear();
    // Returns false only without an enumerator or for a zero count; a list that ends early still
    // returns true with the records it gave.
    if (!members || count == 0)
        return false;
    ULONG remaining = count;
    while (remaining > 0) {
        // Count 2500 asks for 1024, then 1024, then 452.
        const ULONG want = std::min(remaining, FetchChunk);
        QList<DebugPropertyInfo> chunk(want);
        ULONG fetched = 0;
        OleCheck(members->Next(want, chunk.data(), &fetched));
        // Clamped so a peer reporting more than was asked cannot index past the buffer.
        fetched = std::min(fetched, want);
        for (ULONG i = 0; i < fetched; ++i)
            records.append(std::move(chunk[i]));
        // Fewer than asked means the list ended before the count the peer announced.
        if (fetched < want)
            break;
        remaining -= fetched;
    }
    return true;
}

TEvalResultList GetPropertyMembers(IDebugProperty* property, DWORD fields)
{
    TEvalResultList list;
    if (!property)
        return list;
    ComPtr<IEnumDebugPropertyInfo> members;
    // Any failure or an empty member list gives an empty list, not an error.
    if (FAILED(property->EnumMembers(fields, Radix, IID_IEnumDebugPropertyInfo, &members)) || !members)
        return list;
    ULONG count = 0;
    if (FAILED(members->GetCount(&count)) || count == 0)
        return list;
    QList<DebugPropertyInfo> records;
    // An error from Next propagates from here as EPlatformStatus.
    FetchPropertyInfos(members.get(), count, records);
    for (const DebugPropertyInfo& record : records) {
        // A record that fails to wrap is traced and left out; the others still make the list.
        try {
            ComPtr<IkyEvalResult> result = NewEvalResult();
            result->AssignPropertyInfo(record);
            list.append(result);
        } catch (const std::exception& e) {
            TraceException(QStringLiteral("GetPropertyMembers"), e);
        }
    }
    return list;
}

int GetMemberCount(IDebugProperty* property)
{
    if (!property)
        return 0;
    ComPtr<IEnumDebugPropertyInfo> members;
    // Only names are asked for, since only the count is used.
    if (FAILED(property->EnumMembers(DBGPROP_INFO_NAME, Radix, IID_IEnumDebugPropertyInfo, &members)) || !members)
        return 0;
    ULONG count = 0;
    if (FAILED(members->GetCount(&count)))
        return 0;
    // Clamped to int's maximum because GetCount reports an unsigned long.
    return int(std::min<ULONG>(count, ULONG(std::numeric_limits<int>::max())));
}

QString GetPropertyValue(IDebugProperty* property)
{
    DebugPropertyInfo info;
    // Unlike the member helpers, a null property or a failing call throws here.
    OleCheck(CheckInterface(property)->GetPropertyInfo(DBGPROP_INFO_VALUE, Radix, &info));
    return info.m_bstrValue;
}

QString GetPropertyFullName(IDebugProperty* property)
{
    DebugPropertyInfo info;
    OleCheck(CheckInterface(property)->GetPropertyInfo(DBGPROP_INFO_FULLNAME, Radix, &info));
    return info.m_bstrFullName;
}

QString FormatResultText(IkyEvalResult* result)
{
    if (!result)
        return QString();
    QString text = result->GetValue();
    ComPtr<IDebugProperty> property = result->GetDebugProperty();
    if (!property)
        return text;
    TEvalResultList members = GetPropertyMembers(property.get(), ResultFieldsForText);
    if (members.isEmpty())
        return text;
    // stable_sort keeps members with equal names in enumeration order.
    std::stable_sort(members.begin(), members.end(), TEvalResultCompare());
    // Value "obj" with members b=2 and A=1 gives "obj", a line break, then "    A:1; b:2".
    text += QStringLiteral("\r\n    ");
    for (qsizetype i = 0; i < members.size(); ++i) {
        QString value = members[i]->GetValue();
        // A 60-character value becomes its first 50 characters plus "...".
        if (value.size() > MemberValueLimit)
            value = value.left(MemberValueLimit) + QStringLiteral("...");
        if (i > 0)
            text += QStringLiteral("; ");
        text += QStringLiteral("%1:%2").arg(members[i]->GetName(), value);
    }
    return text;
}

int TEvalResultCompare::Compare(IkyEvalResult* a, IkyEvalResult* b) const
{
    // A null result compares as an empty name.
    const QString left = a ? a->GetName() : QString();
    const QString right = b ? b->GetName() : QString();
    // Only the letters A to Z are folded; every other character compares by its code.
    auto fold = [](QChar c) -> char16_t {
        const char16_t u = c.unicode();
        return (u >= u'a' && u <= u'z') ? char16_t(u - (u'a' - u'A')) : u;
    };
    const qsizetype n = std::min(left.size(), right.size());
    for (qsizetype i = 0; i < n; ++i) {
        const int d = int(fold(left[i])) - int(fold(right[i]));
        if (d != 0)
            return d;
    }
    // When one name is a prefix of the other, the shorter sorts first: "ab" against "AB" gives 0,
    // and "a" against "ab" gives -1.
    return int(left.size() - right.size());
}
