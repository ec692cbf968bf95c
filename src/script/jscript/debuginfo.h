#pragma once
// What a debugger sees of the JScript interpreter: frames, properties and evaluation.

#include "script/jscript/interp.h"

namespace orval::script::js {

// Flag of StackFrame::evaluate: evaluate without side effects.
constexpr unsigned NoSideEffects = 4;

class JsProperty : public DebugProperty {
public:
    JsProperty(Interp& I, QString name, QString fullName, Value value)
        : I_(I), name_(std::move(name)), fullName_(std::move(fullName)), value_(std::move(value)) {}
    QString name() const override { return name_; }
    QString type() const override;
    QString value(int radix = 10) const override;
    QString fullName() const override { return fullName_; }
    bool expandable() const override;
    std::vector<Ref<DebugProperty>> members() override;
    const Value& jsValue() const { return value_; }

private:
    Interp& I_;
    QString name_, fullName_;
    Value value_;
};

// The full name of member `key` of an object reached by `base`: base.key, base[2], base["odd key"].
QString memberFullName(const QString& base, const QString& key);

class JsStackFrame : public StackFrame {
public:
    JsStackFrame(Interp& I, const Frame& f);
    QString description() const override;
    QString language() const override { return QStringLiteral("JScript"); }
    Statement* statement() const override { return stmt_; }
    Ref<DebugProperty> locals() override;
    Ref<DebugProperty> evaluate(const QString& text, unsigned flags) override;

private:
    Interp& I_;
    Ref<JsObject> callee_;
    FunctionInfo* info_;
    Ref<Env> env_;
    Value this_;
    Statement* stmt_;
    bool isGlobal_;
    std::vector<Value> args_; // for an `arguments` the function itself never made
};

// The reason an evaluation without side effects is refused, or empty when it is harmless.
QString sideEffectOf(const QString& text);

} // namespace orval::script::js
