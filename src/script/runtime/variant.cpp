/*
 * Implements Variant's VBScript conversions and its debugger text. Each conversion switches on the
 * stored type: scalars convert directly, and strings are parsed with parseNumber and parseDate.
 * Objects are replaced by their default member through defaultValue and converted again. Failures
 * throw ScriptError with the language's numbers: 13 type mismatch, 6 overflow, 94 Null, 91 object
 * not set.
 */
#include "script/runtime/variant.h"

#include "script/runtime/scripterror.h"
#include "script/runtime/variantformat.h"

#include <cmath>
#include <limits>

namespace orval::script {

namespace {

[[noreturn]] void typeMismatch() { throw ScriptError(13, QStringLiteral("Type mismatch")); }
[[noreturn]] void overflow() { throw ScriptError(6, QStringLiteral("Overflow")); }
[[noreturn]] void invalidNull() { throw ScriptError(94, QStringLiteral("Invalid use of Null")); }

// An object in a scalar context means its default member; a chain of defaults is followed a
// few steps, a default that never yields a scalar is a type mismatch.
Variant defaultValue(Dispatch* obj)
{
    if (!obj)
        throw ScriptError(91, QStringLiteral("Object variable not set"));
    Variant v;
    Ref<Dispatch> keep(obj);
    // Each hop asks for the unnamed member as method or property get. A result that is again an
    // object is followed, at most 8 times.
    for (int hops = 0; hops < 8; ++hops) {
        std::vector<Variant> args;
        v = keep->invoke(QString(), InvokeMethod | InvokePropertyGet, args);
        if (!v.isObject())
            return v;
        if (v.isNothing())
            throw ScriptError(91, QStringLiteral("Object variable not set"));
        // keep takes its own reference before v is overwritten on the next hop, so the object
        // whose default is fetched next stays alive.
        keep = Ref<Dispatch>(v.rawObject());
    }
    typeMismatch();
}

} // namespace

QString Variant::toString() const
{
    switch (type_) {
    case VarType::Empty: return QString();
    case VarType::Null: invalidNull();
    case VarType::Boolean: return u_.b ? QStringLiteral("True") : QStringLiteral("False");
    case VarType::Byte: return QString::number(u_.by);
    case VarType::Integer: return QString::number(u_.i2);
    case VarType::Long: return QString::number(u_.i4);
    case VarType::Single: return formatSingle(u_.r4);
    case VarType::Double: return formatDouble(u_.r8);
    case VarType::Currency: return formatCurrency(u_.i64);
    case VarType::Date: return formatDate(u_.r8);
    case VarType::String: return u_.str;
    case VarType::Object: return defaultValue(u_.obj).toString();
    // Error values print their code, e.g. "Error 5".
    case VarType::Error: return QStringLiteral("Error %1").arg(u_.i4);
    case VarType::Array: typeMismatch();
    }
    typeMismatch();
}

double Variant::toDouble() const
{
    switch (type_) {
    case VarType::Empty: return 0;
    case VarType::Null: invalidNull();
    // True converts to -1, not 1.
    case VarType::Boolean: return u_.b ? -1 : 0;
    case VarType::Byte: return u_.by;
    case VarType::Integer: return u_.i2;
    case VarType::Long: return u_.i4;
    case VarType::Single: return u_.r4;
    case VarType::Double: return u_.r8;
    // Currency is stored scaled by 10,000: 15000 gives 1.5.
    case VarType::Currency: return double(u_.i64) / 10000.0;
    case VarType::Date: return u_.r8;
    case VarType::String: {
        // Numeric text is tried before date text, so "1/2/2030" is not a number and becomes the
        // date's day count.
        if (auto v = parseNumber(u_.str))
            return *v;
        if (auto d = parseDate(u_.str))
            return *d;
        typeMismatch();
    }
    case VarType::Object: return defaultValue(u_.obj).toDouble();
    case VarType::Error:
    case VarType::Array: typeMismatch();
    }
    typeMismatch();
}

int32_t Variant::toLong() const
{
    switch (type_) {
    case VarType::Empty: return 0;
    case VarType::Boolean: return u_.b ? -1 : 0;
    case VarType::Byte: return u_.by;
    case VarType::Integer: return u_.i2;
    case VarType::Long: return u_.i4;
    default: break;
    }
    // Halves round to even before the range test: "2.5" gives 2, and 2147483647.5 rounds to
    // 2147483648 and overflows. NaN fails both comparisons and overflows too.
    const double d = roundBankers(toDouble());
    if (!(d >= -2147483648.0 && d <= 2147483647.0))
        overflow();
    return int32_t(d);
}

bool Variant::toBool() const
{
    switch (type_) {
    case VarType::Empty: return false;
    case VarType::Null: invalidNull();
    case VarType::Boolean: return u_.b;
    case VarType::Byte: return u_.by != 0;
    case VarType::Integer: return u_.i2 != 0;
    case VarType::Long: return u_.i4 != 0;
    case VarType::Single: return u_.r4 != 0;
    case VarType::Double: return u_.r8 != 0;
    case VarType::Currency: return u_.i64 != 0;
    case VarType::Date: return u_.r8 != 0;
    case VarType::String: {
        // Text is trimmed and compared without case, so " true " is True. Numeric text such as "0"
        // or "-1" is tested against zero; anything else is a type mismatch.
        const QString t = u_.str.trimmed();
        if (t.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0)
            return true;
        if (t.compare(QStringLiteral("False"), Qt::CaseInsensitive) == 0)
            return false;
        // The form files written by Write# hold Booleans in.
        if (t.compare(QStringLiteral("#TRUE#"), Qt::CaseInsensitive) == 0)
            return true;
        if (t.compare(QStringLiteral("#FALSE#"), Qt::CaseInsensitive) == 0)
            return false;
        if (auto v = parseNumber(t))
            return *v != 0;
        typeMismatch();
    }
    case VarType::Object: return defaultValue(u_.obj).toBool();
    case VarType::Error:
    case VarType::Array: typeMismatch();
    }
    typeMismatch();
}

Ref<Dispatch> Variant::toObject() const
{
    // A Nothing object passes too, as a null Ref.
    if (type_ == VarType::Object)
        return Ref<Dispatch>(u_.obj);
    throw ScriptError(424, QStringLiteral("Object required"));
}

QString Variant::debugText() const
{
    switch (type_) {
    case VarType::Empty: return QStringLiteral("Empty");
    case VarType::Null: return QStringLiteral("Null");
    case VarType::String: {
        QString s = u_.str;
        // Quotes are doubled as in a VBScript literal: a"b shows as "a""b".
        s.replace(u'"', QStringLiteral("\"\""));
        return u'"' + s + u'"';
    }
    case VarType::Object:
        // Objects and arrays are never asked for a default value here, so showing them runs no
        // script code.
        return u_.obj ? QStringLiteral("{...}") : QStringLiteral("Nothing");
    case VarType::Array:
        return QStringLiteral("{...}");
    case VarType::Date:
        return u'#' + formatDate(u_.r8) + u'#';
    case VarType::Error:
        return QStringLiteral("Error %1").arg(u_.i4);
    default:
        // Scalars never fail to convert and never run code.
        return toString();
    }
}

} // namespace orval::script
