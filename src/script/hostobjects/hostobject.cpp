/*
 * Implements the shared helpers that host objects call while dispatching a script call: raising
 * errors with their standard texts, counting arguments and reading optional ones, looking up
 * members by name in any case, converting between bytes and variant arrays, building literal texts
 * for access paths, and a read-only collection. A typical invoke finds the member id in a
 * MemberTable and checks the call kind with isGet or isPut. For a put it first removes the
 * assigned value with takePutValue. It then checks the remaining arguments with checkCount and
 * reads optional ones through stringArg, longArg or boolArg, all of which treat the isMissing
 * marker as absent. Failures leave by throwing ScriptError from raise, so no helper returns after
 * a failed check.
 */
#include "script/hostobjects/hostobject.h"

#include <cmath>

namespace orval::script::host {

namespace {
// The marker for an argument the caller left out: missingArg produces it and isMissing recognizes
// it, so both must use this one value.
constexpr int32_t kParamNotFound = int32_t(0x80020004u);
}

// Only the err numbers have texts here; any other number gets the generic text, so callers raising
// their own result codes pass a description to the two-argument raise.
QString errorText(int number)
{
    switch (number) {
    case err::InvalidCall: return QStringLiteral("Invalid procedure call or argument");
    case err::Overflow: return QStringLiteral("Overflow");
    case err::SubscriptOutOfRange: return QStringLiteral("Subscript out of range");
    case err::TypeMismatch: return QStringLiteral("Type mismatch");
    case err::BadFileNameOrNumber: return QStringLiteral("Bad file name or number");
    case err::FileNotFound: return QStringLiteral("File not found");
    case err::BadFileMode: return QStringLiteral("Bad file mode");
    case err::FileAlreadyExists: return QStringLiteral("File already exists");
    case err::InputPastEndOfFile: return QStringLiteral("Input past end of file");
    case err::PermissionDenied: return QStringLiteral("Permission denied");
    case err::PathNotFound: return QStringLiteral("Path not found");
    case err::ObjectRequired: return QStringLiteral("Object required");
    case err::CannotCreateObject: return QStringLiteral("ActiveX component can't create object");
    case err::NotSupported: return QStringLiteral("Object doesn't support this property or method");
    case err::WrongArguments:
        return QStringLiteral("Wrong number of arguments or invalid property assignment");
    case err::NotACollection: return QStringLiteral("Object not a collection");
    case err::KeyExists:
        return QStringLiteral("This key is already associated with an element of this collection");
    case err::ElementNotFound: return QStringLiteral("Element not found");
    default: return QStringLiteral("Unknown runtime error");
    }
}

// Never returns; a number outside err yields "Unknown runtime error" as its description.
void raise(int number)
{
    throw ScriptError(number, errorText(number));
}

void raise(int number, const QString& description)
{
    throw ScriptError(number, description);
}

// An index past the end counts as missing, so a short call and an explicit gap look the same.
// Example: `f(a)` with index 1 gives true because size is 1, and `f(a, , c)` with index 1 gives
// true because of the marker.
bool isMissing(const Args& args, size_t index)
{
    if (index >= args.size())
        return true;
    const Variant& v = args[index];
    return v.type() == VarType::Error && v.rawError() == kParamNotFound;
}

Variant missingArg()
{
    return Variant::error(kParamNotFound);
}

// Expects a put's value already removed by takePutValue. Example: checkCount(args, 1, 2) for `f(,
// x)` passes the size test with two arguments, but index 0 is missing and below min, so it raises
// 450.
void checkCount(const Args& args, size_t min, size_t max)
{
    if (args.size() < min || args.size() > max)
        raise(err::WrongArguments);
    // A required argument left out in the middle is as wrong as a missing one.
    for (size_t i = 0; i < min; ++i)
        if (isMissing(args, i))
            raise(err::WrongArguments);
}

// The assigned value is moved out so that only the index arguments remain for checkCount. A put
// with no arguments at all is a wrong-argument error.
Variant takePutValue(Args& args)
{
    if (args.empty())
        raise(err::WrongArguments);
    Variant value = std::move(args.back());
    args.pop_back();
    return value;
}

// The fallback applies only when isMissing says so; an explicit Empty or Null is converted by the
// Variant's own rules instead.
QString stringArg(const Args& args, size_t index, const QString& fallback)
{
    return isMissing(args, index) ? fallback : args[index].toString();
}

int32_t longArg(const Args& args, size_t index, int32_t fallback)
{
    return isMissing(args, index) ? fallback : args[index].toLong();
}

bool boolArg(const Args& args, size_t index, bool fallback)
{
    return isMissing(args, index) ? fallback : args[index].toBool();
}

// Method and property-get both count as reads, because a call such as obj.Item(1) may arrive with
// either bit or with both.
bool isGet(unsigned kinds)
{
    return kinds & (InvokeMethod | InvokePropertyGet);
}

bool isPut(unsigned kinds)
{
    return kinds & (InvokePropertyPut | InvokePropertyPutRef);
}

// Each name is kept twice: case-folded in the hash for any spelling, and as declared in the vector
// that find scans first.
MemberTable::MemberTable(std::initializer_list<std::pair<const char*, int>> members)
{
    for (const auto& [name, id] : members) {
        ids_.insert(QString::fromLatin1(name).toCaseFolded(), id);
        exact_.emplace_back(QString::fromLatin1(name), id);
    }
}

// Lengths are compared before text, so most entries are skipped cheaply. Only a spelling that
// differs from the declared one, such as "count" for "Count", reaches the folded lookup, and an
// unknown name gives -1.
int MemberTable::find(const QString& name) const
{
    // The exact spelling first: folding the name costs an allocation on every call.
    const qsizetype n = name.size();
    for (const auto& [declared, id] : exact_)
        if (declared.size() == n && declared == name)
            return id;
    return ids_.value(name.toCaseFolded(), -1);
}

// With arguments, the value must be a live object; the arguments go to its default member under
// the empty name. Example: for WScript.Arguments(0), the Arguments object receives invoke("", get,
// [0]). A non-object or Nothing with arguments raises 450.
Variant applyToDefault(const Variant& value, Args& args)
{
    if (args.empty())
        return value;
    if (!value.isObject() || value.isNothing())
        raise(err::WrongArguments);
    return value.rawObject()->invoke(QString(), InvokeMethod | InvokePropertyGet, args);
}

// The single dimension is built from 0 and the item count, and its storage is then replaced by the
// items themselves.
Variant makeArray(std::vector<Variant> items)
{
    Ref<SafeArray> array = makeRef<SafeArray>(std::vector<SafeArray::Bound>{{0, int32_t(items.size())}});
    array->data() = std::move(items);
    return Variant(array);
}

// Each char is read as uint8_t, so a byte 0xFF becomes Byte 255 rather than -1.
Variant byteArray(const QByteArray& bytes)
{
    std::vector<Variant> items;
    items.reserve(size_t(bytes.size()));
    for (const char c : bytes)
        items.push_back(Variant::byte(uint8_t(c)));
    return makeArray(std::move(items));
}

// A rank above 1 is a type mismatch. Byte elements are taken as they are, and any other element
// goes through toLong. Example: a Long 200 becomes byte 200, while 256 or -1 raises 5.
QByteArray bytesOf(const Variant& value)
{
    if (!value.isArray())
        raise(err::TypeMismatch);
    const SafeArray* array = value.rawArray();
    if (array->rank() > 1)
        raise(err::TypeMismatch);
    QByteArray out;
    out.reserve(qsizetype(array->data().size()));
    for (const Variant& v : array->data()) {
        const int32_t b = v.type() == VarType::Byte ? v.rawByte() : v.toLong();
        if (b < 0 || b > 255)
            raise(err::InvalidCall);
        out.append(char(b));
    }
    return out;
}

QString literalFor(const Variant& value)
{
    switch (value.type()) {
    case VarType::String: {
        QString s = value.rawString();
        // A control character has no literal form both languages share.
        for (const QChar c : s)
            if (c.unicode() < 0x20)
                return QString();
        // Quotes inside the string are doubled. Example: a"b becomes "a""b".
        s.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        return QLatin1Char('"') + s + QLatin1Char('"');
    }
    case VarType::Byte: case VarType::Integer: case VarType::Long:
    case VarType::Single: case VarType::Double: case VarType::Currency: {
        // The number's text comes from debugText. Example: -3 becomes (-3), so it cannot join an
        // operator in front of it.
        const QString text = value.debugText();
        // Negative numbers go in parentheses so that the text stays one operand.
        return text.startsWith(QLatin1Char('-')) ? QLatin1Char('(') + text + QLatin1Char(')') : text;
    }
    default:
        // True, dates, Empty and Null are written differently by the two languages.
        return QString();
    }
}

// Returns false once past the end and leaves out unchanged. Items are copied rather than moved, so
// the list stays intact.
bool ListEnumerator::next(Variant& out)
{
    if (pos_ >= items_.size())
        return false;
    out = items_[pos_++];
    return true;
}

Variant ReadOnlyCollection::invoke(const QString& name, unsigned kinds, Args& args)
{
    // Item and the empty name share id 2, so coll(0) reaches Item as the default member, and
    // Length is the same member as Count.
    static const MemberTable members{{"Count", 1}, {"Length", 1}, {"Item", 2}, {"", 2}};
    const int id = members.find(name);
    if (id < 0)
        raise(err::NotSupported);
    // Every member is read-only: a put, or a call that is neither method nor get, raises 450.
    if (isPut(kinds) || !isGet(kinds))
        raise(err::WrongArguments);
    if (id == 1) {
        checkCount(args, 0, 0);
        return int32_t(source_.items().size());
    }
    checkCount(args, 1, 1);
    const Variant& key = args[0];
    // byName takes every key when indexByName is set and only non-numeric keys otherwise; without
    // byName, every key is treated as a number.
    if (source_.byName && (source_.indexByName || !key.isNumeric()))
        return source_.byName(key);
    // The items are fetched again on each call, so a source that changed since the last call is
    // seen as it is now.
    const std::vector<Variant> items = source_.items();
    // The index is shifted by indexBase and must be a whole number inside the item list. Example:
    // with base 1 and three items, key 3 gives index 2, the last item; key 1.5 gives 0.5, which is
    // not whole and raises 9; key 0 gives -1, which is out of range. A NaN key fails the first
    // comparison.
    const double index = key.toDouble() - source_.indexBase;
    if (!(index >= 0 && index < double(items.size())) || index != std::floor(index))
        raise(err::SubscriptOutOfRange);
    return items[size_t(index)];
}

Ref<Enumerator> ReadOnlyCollection::newEnum()
{
    return makeRef<ListEnumerator>(source_.items());
}

// Lists Count, then at most the first 1000 items, labelled with base-adjusted numbers. A
// name-keyed item without accessFor gets an empty access text.
std::vector<InspectMember> ReadOnlyCollection::inspect()
{
    std::vector<InspectMember> out;
    const std::vector<Variant> items = source_.items();
    out.push_back({QStringLiteral("Count"), int32_t(items.size()), QStringLiteral(".Count")});
    for (size_t i = 0; i < items.size() && i < 1000; ++i) {
        const int index = int(i) + source_.indexBase;
        // Collections keyed by name (files, folders) are not reachable by number.
        QString access;
        if (!source_.indexByName)
            access = QStringLiteral(".Item(%1)").arg(index);
        else if (source_.accessFor)
            access = source_.accessFor(items[i]);
        out.push_back({QStringLiteral("Item(%1)").arg(index), items[i], access});
    }
    return out;
}

} // namespace orval::script::host
