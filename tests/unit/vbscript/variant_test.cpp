// The shared variant's conversions follow VBScript's rules; both engines and the host
// objects rely on them.

#include "script/runtime/scripterror.h"
#include "script/runtime/variant.h"
#include "script/runtime/variantformat.h"

#include <gtest/gtest.h>

using namespace orval::script;

namespace {

// Converts by the language's toString rules, so a Null or Nothing passed here throws.
std::string text(const Variant& v) { return v.toString().toStdString(); }

// Returns the number of the ScriptError f raises, or 0 when f returns normally; other exception
// types pass through.
int errorOf(auto&& f)
{
    try {
        f();
    } catch (const ScriptError& e) {
        return e.number;
    }
    return 0;
}

class DefaultOnly : public Dispatch {
public:
    QString typeName() const override { return QStringLiteral("DefaultOnly"); }
    // Only the default member (empty name) answers, returning 42 and counting the call; any named
    // member raises 438.
    Variant invoke(const QString& name, unsigned, std::vector<Variant>&) override
    {
        if (!name.isEmpty())
            throw ScriptError(438, QStringLiteral("Object doesn't support this property or method"));
        ++calls;
        return Variant(int32_t(42));
    }
    int calls = 0;
};

TEST(VariantConversion, ToStringAsTheLanguageWritesValues)
{
    EXPECT_EQ(text(Variant()), "");
    EXPECT_EQ(text(Variant(true)), "True");
    EXPECT_EQ(text(Variant(int16_t(-5))), "-5");
    // 0.1 + 0.2 is not exactly 0.3 as a double yet prints as 0.3, so formatting keeps fewer digits
    // than a full round trip.
    EXPECT_EQ(text(Variant(0.1 + 0.2)), "0.3");
    EXPECT_EQ(text(Variant(1e21)), "1E+21");
    EXPECT_EQ(text(Variant(-1.5e-7)), "-1.5E-07");
    EXPECT_EQ(text(Variant(123456789012345.0)), "123456789012345");
    EXPECT_EQ(text(Variant(float(1) / 3)), "0.3333333");
    // Currency is scaled by 10000: 12345 prints as 1.2345 and -20000 as -2, without trailing
    // zeros.
    EXPECT_EQ(text(Variant::currency(12345)), "1.2345");
    EXPECT_EQ(text(Variant::currency(-20000)), "-2");
    // The fractional part is the time of day, so .5 is noon.
    EXPECT_EQ(text(Variant::date(45292.5)), "1/1/2024 12:00:00 PM");
    EXPECT_EQ(text(Variant::byte(200)), "200");
    EXPECT_EQ(errorOf([] { Variant::null().toString(); }), 94);
}

TEST(VariantConversion, NumbersBooleansAndObjects)
{
    EXPECT_EQ(Variant(QStringLiteral(" 1,000.5 ")).toDouble(), 1000.5);
    EXPECT_EQ(Variant(QStringLiteral("&HFF")).toLong(), 255);
    // Rounding is half to even: 2.5 goes to 2, 3.5 to 4.
    EXPECT_EQ(Variant(2.5).toLong(), 2); // half to even
    EXPECT_EQ(Variant(3.5).toLong(), 4);
    EXPECT_EQ(Variant(true).toLong(), -1);
    // 3e9 exceeds the 32-bit maximum of 2147483647, so toLong raises 6.
    EXPECT_EQ(errorOf([] { Variant(3e9).toLong(); }), 6);
    EXPECT_EQ(errorOf([] { Variant(QStringLiteral("abc")).toDouble(); }), 13);
    EXPECT_TRUE(Variant(QStringLiteral("TRUE")).toBool());
    EXPECT_FALSE(Variant(QStringLiteral("0")).toBool());
    EXPECT_EQ(errorOf([] { Variant(QStringLiteral("maybe")).toBool(); }), 13);
    EXPECT_EQ(errorOf([] { Variant(int32_t(1)).toObject(); }), 424);
    EXPECT_FALSE(Variant::nothing().toObject());

    // An object in a scalar context is its default member.
    Ref<DefaultOnly> obj(new DefaultOnly);
    Variant v{Ref<Dispatch>(obj)};
    EXPECT_EQ(v.toLong(), 42);
    EXPECT_EQ(text(v), "42");
    // toLong and toString each went through the default member, one call apiece.
    EXPECT_EQ(obj->calls, 2);
    EXPECT_EQ(errorOf([] { Variant::nothing().toString(); }), 91);
}

TEST(VariantConversion, DebugTextNeverRunsCode)
{
    Ref<DefaultOnly> obj(new DefaultOnly);
    // debugText shows objects as {...} without invoking them, so calls stays 0; strings are
    // quoted, with inner quotes doubled.
    EXPECT_EQ(Variant(Ref<Dispatch>(obj)).debugText().toStdString(), "{...}");
    EXPECT_EQ(obj->calls, 0);
    EXPECT_EQ(Variant(QStringLiteral("say \"hi\"")).debugText().toStdString(), "\"say \"\"hi\"\"\"");
    EXPECT_EQ(Variant::nothing().debugText().toStdString(), "Nothing");
    EXPECT_EQ(Variant().debugText().toStdString(), "Empty");
    EXPECT_EQ(Variant::null().debugText().toStdString(), "Null");
    EXPECT_EQ(Variant::date(45292).debugText().toStdString(), "#1/1/2024#");
    EXPECT_EQ(Variant(2.5).debugText().toStdString(), "2.5");
}

TEST(VariantFormat, DatesParseInTheAcceptedForms)
{
    EXPECT_EQ(parseDate(QStringLiteral("12/31/2024")).value(), makeOaDate(2024, 12, 31));
    EXPECT_EQ(parseDate(QStringLiteral("2024-12-31")).value(), makeOaDate(2024, 12, 31));
    EXPECT_EQ(parseDate(QStringLiteral("December 31, 2024")).value(), makeOaDate(2024, 12, 31));
    EXPECT_EQ(parseDate(QStringLiteral("31 Dec 2024")).value(), makeOaDate(2024, 12, 31));
    // 6:00 PM is 18 of 24 hours, so the fraction 0.75 is added to the day.
    EXPECT_DOUBLE_EQ(parseDate(QStringLiteral("1/1/2024 6:00 PM")).value(), makeOaDate(2024, 1, 1) + 0.75);
    // Impossible days and hours give no value rather than rolling over.
    EXPECT_FALSE(parseDate(QStringLiteral("2/30/2024")).has_value());
    EXPECT_FALSE(parseDate(QStringLiteral("25:00")).has_value());
    // makeOaDate itself normalizes months: month 14 of 2024 is February 2025, and month 0 is
    // December of the year before.
    EXPECT_EQ(makeOaDate(2024, 14, 1), makeOaDate(2025, 2, 1));
    EXPECT_EQ(makeOaDate(2024, 0, 1), makeOaDate(2023, 12, 1));
}

} // namespace
