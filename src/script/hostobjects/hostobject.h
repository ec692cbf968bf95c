#pragma once
// Helpers every shared host object uses: argument checks, the languages' error numbers and
// texts, member lookup by case-insensitive name, arrays and small collections.

#include "script/runtime/dispatch.h"
#include "script/runtime/scripterror.h"
#include "script/runtime/variant.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <functional>
#include <initializer_list>
#include <vector>

namespace orval::script::host {

using Args = std::vector<Variant>;

// Runtime errors with the texts scripts see.
namespace err {
constexpr int InvalidCall = 5;         // "Invalid procedure call or argument"
constexpr int Overflow = 6;
constexpr int SubscriptOutOfRange = 9;
constexpr int TypeMismatch = 13;
constexpr int BadFileNameOrNumber = 52;
constexpr int FileNotFound = 53;
constexpr int BadFileMode = 54;
constexpr int FileAlreadyExists = 58;
constexpr int InputPastEndOfFile = 62;
constexpr int PermissionDenied = 70;
constexpr int PathNotFound = 76;
constexpr int ObjectRequired = 424;
constexpr int CannotCreateObject = 429;
constexpr int NotSupported = 438;      // "Object doesn't support this property or method"
constexpr int WrongArguments = 450;
constexpr int NotACollection = 451;
constexpr int KeyExists = 457;
constexpr int ElementNotFound = 32811;
} // namespace err

// Throws ScriptError with the standard text for `number` (texts for the numbers above).
[[noreturn]] void raise(int number);
[[noreturn]] void raise(int number, const QString& description);
QString errorText(int number);

// An argument the caller left out (`f(a, , c)` or a short call): VT_ERROR with
// DISP_E_PARAMNOTFOUND, as the platform passes them, or past the end of `args`.
bool isMissing(const Args& args, size_t index);
Variant missingArg();

// Argument count for a call: [min, max] arguments (excluding the value of a put).
void checkCount(const Args& args, size_t min, size_t max);
// The value a put assigns: the last argument; the others are the index arguments.
Variant takePutValue(Args& args);

// Optional arguments with defaults; a present argument is converted with the language's rules.
QString stringArg(const Args& args, size_t index, const QString& fallback = QString());
int32_t longArg(const Args& args, size_t index, int32_t fallback = 0);
bool boolArg(const Args& args, size_t index, bool fallback = false);

bool isGet(unsigned kinds);
bool isPut(unsigned kinds); // PropertyPut or PropertyPutRef

// Member ids by case-insensitive name; each class keeps one table.
class MemberTable {
public:
    MemberTable(std::initializer_list<std::pair<const char*, int>> members);
    // -1 when the name is unknown.
    int find(const QString& name) const;

private:
    QHash<QString, int> ids_; // case-folded
    // As declared: the spelling scripts nearly always use. Scanned, not hashed: comparing a
    // few lengths costs less than hashing the name on every call.
    std::vector<std::pair<QString, int>> exact_;
};

// `obj.Collection(args)` where Collection is a property without parameters: the arguments
// go to the default member of the property's value (`WScript.Arguments(0)`), as late
// binding on the platform does. Without arguments the value itself.
Variant applyToDefault(const Variant& value, Args& args);

// An object reference of any host class as a value.
template <class T>
Variant objectValue(const Ref<T>& object)
{
    return Variant(static_cast<Dispatch*>(object.get()));
}

// A zero-based one-dimensional variant array, as Keys(), Items() and Split() return.
Variant makeArray(std::vector<Variant> items);

// Binary data as scripts hold it: a zero-based array of Byte values.
Variant byteArray(const QByteArray& bytes);
// The bytes of such an array (any numbers 0..255; 5 otherwise); 13 "Type mismatch" for a
// value that is not an array.
QByteArray bytesOf(const Variant& value);

// A literal both languages read the same way, for `value` inside an access text (`"a""b"`,
// `12`, `(-3)`); empty when there is none (objects, arrays, Booleans, dates, Empty, Null,
// strings with control characters).
QString literalFor(const Variant& value);

// Enumerates a fixed list of values (snapshots taken when For Each starts).
class ListEnumerator : public Enumerator {
public:
    explicit ListEnumerator(std::vector<Variant> items) : items_(std::move(items)) {}
    bool next(Variant& out) override;

private:
    std::vector<Variant> items_;
    size_t pos_ = 0;
};

// A read-only collection with Count, Item(index or name) as default member, Length (an
// alias some hosts offer) and For Each. Items are produced when asked, so the collection
// reflects its source at the time of each call.
class ReadOnlyCollection : public Dispatch {
public:
    struct Source {
        QString typeName;
        std::function<std::vector<Variant>()> items;
        // Item(x) for a non-numeric x, or for every x when `indexByName` is set; null:
        // numeric index only.
        std::function<Variant(const Variant& key)> byName;
        bool indexByName = false;
        // Item(i) of a numeric index counts from this base.
        int indexBase = 0;
        // For collections indexed by name: the access text of one item (".Item(\"a.txt\")").
        std::function<QString(const Variant& item)> accessFor;
    };
    explicit ReadOnlyCollection(Source source) : source_(std::move(source)) {}

    QString typeName() const override { return source_.typeName; }
    Variant invoke(const QString& name, unsigned kinds, Args& args) override;
    Ref<Enumerator> newEnum() override;
    std::vector<InspectMember> inspect() override;

private:
    Source source_;
};

} // namespace orval::script::host
