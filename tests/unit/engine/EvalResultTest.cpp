/*
 * Tests the evaluation result object and the helpers that read debug properties: assigning
 * property info, listing and counting members, reading a value or full name, formatting a result
 * as text, and comparing results by name. FakeProperty records each request it serves in Requests
 * as text, and the tests compare the last entry with a fixed string to pin which fields were asked
 * for. Failures are tested both where a helper throws EPlatformStatus and where it gives an empty
 * result.
 */
#include "FakeProperty.h"
#include "engine/EvalResult.h"

#include <gtest/gtest.h>

using fake::FakeProperty;

TEST(EvalResult, AssignsTextsAndKeepsTheProperty)
{
    ComPtr<FakeProperty> property = FakeProperty::Make(QStringLiteral("o"), QStringLiteral("Object"), QStringLiteral("{...}"),
                                                       {FakeProperty::Make(QStringLiteral("a"), QStringLiteral("Integer"), QStringLiteral("1"))});
    ComPtr<IkyEvalResult> result = NewEvalResult();
    // A fresh result has no property, so it counts no members.
    EXPECT_EQ(result->GetMemberCount(), 0);
    DebugPropertyInfo info = property->Info(DBGPROP_INFO_ALL);
    // The one call fills name, full name, type and value, keeps the property and counts its single
    // member "a".
    result->AssignPropertyInfo(info);
    EXPECT_EQ(result->GetName(), QStringLiteral("o"));
    EXPECT_EQ(result->GetFullName(), QStringLiteral("o"));
    EXPECT_EQ(result->GetType(), QStringLiteral("Object"));
    EXPECT_EQ(result->GetValue(), QStringLiteral("{...}"));
    EXPECT_EQ(result->GetDebugProperty().get(), static_cast<IDebugProperty*>(property.get()));
    EXPECT_EQ(result->GetMemberCount(), 1);
    EXPECT_EQ(property->Requests.last(), QStringLiteral("members:1/10"));

    // Assigning empty info drops both the texts and the kept property.
    result->AssignPropertyInfo(DebugPropertyInfo());
    EXPECT_TRUE(result->GetName().isEmpty());
    EXPECT_FALSE(result->GetDebugProperty());
    EXPECT_FALSE(result->IsNotAccessible());
    // Only this exact value text, spelling included, marks the result as not accessible.
    result->SetValue(QStringLiteral("process not accesible"));
    EXPECT_TRUE(result->IsNotAccessible());

    ComPtr<IUnknown> other;
    // The result answers for its own interface, not for IDebugProperty; the property is reached
    // only through GetDebugProperty.
    EXPECT_EQ(result->QueryInterface(IID_IDebugProperty, other.putVoid()), E_NOINTERFACE);
    ComPtr<IkyEvalResult> same;
    EXPECT_EQ(result.As(&same), S_OK);
}

TEST(EvalResult, MembersInEngineOrderAndFailuresGiveNothing)
{
    ComPtr<FakeProperty> property = FakeProperty::Make(QStringLiteral("o"), QString(), QString(),
                                                       {FakeProperty::Make(QStringLiteral("b"), QStringLiteral("T"), QStringLiteral("2")),
                                                        FakeProperty::Make(QStringLiteral("a"), QStringLiteral("T"), QStringLiteral("1"))});
    // Members stay in the order the property lists them (b before a), not sorted by name.
    TEvalResultList members = GetPropertyMembers(property.get(), ResultFieldsForTree);
    ASSERT_EQ(members.size(), 2);
    EXPECT_EQ(members[0]->GetName(), QStringLiteral("b"));
    EXPECT_EQ(members[1]->GetValue(), QStringLiteral("1"));
    EXPECT_TRUE(members[1]->GetDebugProperty());
    EXPECT_EQ(property->Requests.last(), QStringLiteral("members:17/10"));

    // A peer that announces more members than it has gives only those it has.
    property->ReportedMemberCount = 1000000;
    EXPECT_EQ(GetPropertyMembers(property.get(), ResultFieldsForTree).size(), 2);
    EXPECT_EQ(GetMemberCount(property.get()), 1000000);
    // -1 puts the fake back to reporting its real member count.
    property->ReportedMemberCount = -1;

    // A failing members call throws, but a failing enumeration below yields an empty list and a
    // count of 0, as does a null property.
    property->FailMembersNext = true;
    EXPECT_THROW(GetPropertyMembers(property.get(), ResultFieldsForTree), EPlatformStatus);
    property->FailMembersNext = false;

    property->FailEnumMembers = true;
    EXPECT_TRUE(GetPropertyMembers(property.get(), ResultFieldsForTree).isEmpty());
    EXPECT_EQ(GetMemberCount(property.get()), 0);
    EXPECT_EQ(GetMemberCount(nullptr), 0);
}

TEST(EvalResult, ValueAndFullNameAskForOneField)
{
    ComPtr<FakeProperty> property(new FakeProperty(QStringLiteral("x"), QStringLiteral("T"), QStringLiteral("5"),
                                                   QStringLiteral("obj.x")));
    // Value and full name each lead to a different single request, so neither helper asks for more
    // than it returns.
    EXPECT_EQ(GetPropertyValue(property.get()), QStringLiteral("5"));
    EXPECT_EQ(property->Requests.last(), QStringLiteral("info:4/10"));
    EXPECT_EQ(GetPropertyFullName(property.get()), QStringLiteral("obj.x"));
    EXPECT_EQ(property->Requests.last(), QStringLiteral("info:20/10"));
    property->FailGetPropertyInfo = true;
    EXPECT_THROW(GetPropertyValue(property.get()), EPlatformStatus);
}

TEST(EvalResult, FormatResultText)
{
    ComPtr<IkyEvalResult> plain = NewEvalResult();
    plain->SetValue(QStringLiteral("42"));
    EXPECT_EQ(FormatResultText(plain.get()), QStringLiteral("42"));

    // FormatResultText gives the value, then CRLF, four spaces and the members sorted by name
    // without case (Alpha, beta, zeta) as "name:value" joined by "; ". The 50-character value of
    // Alpha is kept whole; zeta's 51 characters are cut to 50 and followed by "...".
    const QString fifty(50, QLatin1Char('v'));
    ComPtr<FakeProperty> property = FakeProperty::Make(
        QStringLiteral("o"), QString(), QStringLiteral("{Object}"),
        {FakeProperty::Make(QStringLiteral("zeta"), QString(), fifty + QLatin1Char('w')),
         FakeProperty::Make(QStringLiteral("Alpha"), QString(), fifty),
         FakeProperty::Make(QStringLiteral("beta"), QString(), QStringLiteral("2"))});
    ComPtr<IkyEvalResult> object = NewEvalResult();
    object->AssignPropertyInfo(property->Info(DBGPROP_INFO_VALUE | DBGPROP_INFO_DEBUGPROP));
    EXPECT_EQ(FormatResultText(object.get()),
              QStringLiteral("{Object}\r\n    Alpha:%1; beta:2; zeta:%1...").arg(fifty));
    EXPECT_EQ(property->Requests.last(), QStringLiteral("members:7/10"));

    // A property without members adds nothing.
    ComPtr<FakeProperty> empty = FakeProperty::Make(QStringLiteral("e"), QString(), QStringLiteral("Empty"));
    ComPtr<IkyEvalResult> emptyResult = NewEvalResult();
    emptyResult->AssignPropertyInfo(empty->Info(DBGPROP_INFO_VALUE | DBGPROP_INFO_DEBUGPROP));
    // No members means no CRLF and no member line, only the value.
    EXPECT_EQ(FormatResultText(emptyResult.get()), QStringLiteral("Empty"));
}

TEST(EvalResult, CompareFoldsOnlyAsciiLetters)
{
    auto named = [](const char* name) {
        ComPtr<IkyEvalResult> r = NewEvalResult();
        r->SetName(QString::fromUtf8(name));
        return r;
    };
    // Names compare with only the ASCII letters folded; a shorter name that is a prefix sorts
    // first ("ab" before "abc").
    TEvalResultCompare compare;
    EXPECT_EQ(compare.Compare(named("Name").get(), named("nAME").get()), 0);
    EXPECT_LT(compare.Compare(named("a").get(), named("B").get()), 0);
    EXPECT_GT(compare.Compare(named("b").get(), named("A").get()), 0);
    EXPECT_LT(compare.Compare(named("ab").get(), named("abc").get()), 0);
    // '_' (0x5F) sorts after the folded letters A-Z (0x41-0x5A).
    EXPECT_GT(compare.Compare(named("_").get(), named("z").get()), 0);
    EXPECT_NE(compare.Compare(named("\xC3\xA4").get(), named("\xC3\x84").get()), 0);  // a-umlaut is not folded
}
