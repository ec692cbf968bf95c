#pragma once
// Calls host objects the way the engines do: late-bound invoke with a member name and the
// access kinds of the call site.

#include "script/hostobjects/hostobject.h"
#include "script/runtime/objectfactory.h"

#include <gtest/gtest.h>

#include <functional>

namespace hosttest {

using namespace orval::script;

inline Ref<Dispatch> create(const char* progId)
{
    return ObjectFactory::instance().create(QString::fromUtf8(progId));
}

// obj.Name(args) in an expression.
inline Variant call(const Ref<Dispatch>& obj, const char* name, std::vector<Variant> args = {})
{
    return obj->invoke(QString::fromUtf8(name), InvokeMethod | InvokePropertyGet, args);
}

inline Variant call(const Variant& obj, const char* name, std::vector<Variant> args = {})
{
    return call(obj.toObject(), name, std::move(args));
}

// obj.Name(index...) = value
inline void put(const Ref<Dispatch>& obj, const char* name, std::vector<Variant> index, Variant value)
{
    index.push_back(std::move(value));
    obj->invoke(QString::fromUtf8(name), InvokePropertyPut, index);
}

// The script error number an action raises; 0 when it raises none.
inline int errorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const ScriptError& e) {
        return e.number;
    }
    return 0;
}

inline QString errorTextOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const ScriptError& e) {
        return e.description;
    }
    return QString();
}

// Every value For Each yields.
inline std::vector<Variant> forEach(const Variant& collection)
{
    std::vector<Variant> out;
    Ref<Enumerator> e = collection.toObject()->newEnum();
    EXPECT_TRUE(e) << "not a collection";
    Variant v;
    while (e && e->next(v))
        out.push_back(v);
    return out;
}

inline QStringList texts(const std::vector<Variant>& values)
{
    QStringList out;
    for (const Variant& v : values)
        out << v.toString();
    return out;
}

inline QStringList arrayTexts(const Variant& array)
{
    EXPECT_TRUE(array.isArray());
    return array.isArray() ? texts(array.rawArray()->data()) : QStringList();
}

} // namespace hosttest
