#pragma once
// What a debugger sees of a value, a frame's locals or an evaluation result. Reading a
// property never runs script code with side effects.

#include "script/runtime/refcounted.h"

#include <QString>
#include <vector>

namespace orval::script {

class DebugProperty : public RefCounted {
public:
    virtual QString name() const = 0;
    virtual QString type() const = 0;               // "Long", "String", "Object", "Dictionary", ...
    virtual QString value(int radix = 10) const = 0; // as the language writes the value
    // An expression that reaches the value again in the same frame (`x`, `obj.Name`,
    // `arr(2)`, `d.Item("k")`, `obj["odd key"]`), so "fullName = new value" assigns it.
    virtual QString fullName() const = 0;
    virtual bool expandable() const = 0;
    virtual std::vector<Ref<DebugProperty>> members() = 0;
    // True for a result that reports a failure (the value text is the message).
    virtual bool isError() const { return false; }
};

// A property with fixed texts and no members: evaluation failures and simple values.
class TextProperty : public DebugProperty {
public:
    TextProperty(QString name, QString type, QString value, bool error = false)
        : name_(std::move(name)), type_(std::move(type)), value_(std::move(value)), error_(error) {}
    QString name() const override { return name_; }
    QString type() const override { return type_; }
    QString value(int) const override { return value_; }
    QString fullName() const override { return name_; }
    bool expandable() const override { return false; }
    std::vector<Ref<DebugProperty>> members() override { return {}; }
    bool isError() const override { return error_; }

private:
    QString name_, type_, value_;
    bool error_;
};

} // namespace orval::script
