#pragma once
// Objects callable from both languages: host objects (WScript, Dictionary, the file system
// object, ...), VBScript class instances and JScript objects handed to a host object.

#include "script/runtime/refcounted.h"

#include <QString>
#include <vector>

namespace orval::script {

class Variant;

// Which forms of access a call site allows; a plain `x.Name` in an expression is
// Method | PropertyGet, as the languages' late binding does.
enum InvokeKind : unsigned {
    InvokeMethod = 1,
    InvokePropertyGet = 2,
    InvokePropertyPut = 4,
    InvokePropertyPutRef = 8,
};

// For Each / Enumerator over a collection object.
class Enumerator : public RefCounted {
public:
    // False when the enumeration is over; otherwise the next item is in `out`.
    virtual bool next(Variant& out) = 0;
};

// One member a debugger shows under an object. `access` is the text appended to the
// object's full name to reach the member again, e.g. ".Count" or ".Item(\"k\")" (host
// objects use the call forms both languages accept).
struct InspectMember;

class Dispatch : public RefCounted {
public:
    // The class name VBScript's TypeName() reports ("Dictionary", "FileSystemObject", a
    // VBScript class's own name).
    virtual QString typeName() const = 0;

    // Late-bound call of a member, name compared without regard to case; the empty name is
    // the default member. `args` are in source order; for the put kinds the last one is the
    // value. Throws ScriptError (438 "Object doesn't support this property or method",
    // 450 "Wrong number of arguments or invalid property assignment", ...).
    virtual Variant invoke(const QString& name, unsigned kinds, std::vector<Variant>& args) = 0;

    // Collections answer For Each; others return null (the caller raises 451
    // "Object not a collection").
    virtual Ref<Enumerator> newEnum();

    // What a debugger shows as this object's members. Must not run script code or change
    // any state: only fields and properties that are pure reads.
    virtual std::vector<InspectMember> inspect();

protected:
    // A chain of host objects (dictionaries holding dictionaries) is freed link by link.
    // Out of line: an inline body here would be folded into every Variant release and make
    // the assignments that hold such releases too big to inline.
    void destroy() noexcept override;

private:
    static void deleteDispatch(Dispatch* d) { delete d; }
};

} // namespace orval::script

#include "script/runtime/variant.h"

namespace orval::script {

struct InspectMember {
    QString name;
    Variant value;
    QString access;
};

inline Ref<Enumerator> Dispatch::newEnum() { return {}; }
inline std::vector<InspectMember> Dispatch::inspect() { return {}; }

} // namespace orval::script
