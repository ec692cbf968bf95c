#pragma once
// What a debugger sees of the VBScript interpreter: frames, their locals, and values as
// properties. Value texts follow the language's literal forms:
//   strings   "text" (embedded quotes doubled)     numbers  as CStr writes them (radix 16: &H..)
//   dates     #12/31/2024 10:00:00 AM#             Boolean  True / False
//   Empty, Null, Nothing as the keywords           objects and arrays  {...}
// Types are TypeName()'s texts ("Long", "String", "Variant()", the class name, "Nothing").

#include "script/runtime/debugproperty.h"
#include "script/runtime/scriptengine.h"
#include "script/vbscript/vbsinterp.h"

namespace orval::script::vbs {

class VbsEngine;

QString valueTypeText(const Variant& v);
QString valueText(const Variant& v, int radix = 10);

class ValueProperty : public DebugProperty {
public:
    ValueProperty(QString name, QString fullName, Variant value);
    QString name() const override { return name_; }
    QString type() const override { return valueTypeText(value_); }
    QString value(int radix) const override { return valueText(value_, radix); }
    QString fullName() const override { return fullName_; }
    bool expandable() const override;
    std::vector<Ref<DebugProperty>> members() override;

private:
    QString name_, fullName_;
    Variant value_;
};

// The locals of a frame: its variables (and `Me` in a class), or the globals.
class LocalsProperty : public DebugProperty {
public:
    LocalsProperty(Interp& in, Frame* frame) : in_(in), frame_(frame) {}
    QString name() const override { return QStringLiteral("Locals"); }
    QString type() const override { return QString(); }
    QString value(int) const override { return QString(); }
    QString fullName() const override { return QString(); }
    bool expandable() const override { return true; }
    std::vector<Ref<DebugProperty>> members() override;

private:
    Interp& in_;
    Frame* frame_;
};

class VbsStackFrame : public StackFrame {
public:
    VbsStackFrame(VbsEngine& engine, Frame* frame) : engine_(engine), frame_(frame) {}
    QString description() const override;
    QString language() const override { return QStringLiteral("VBScript"); }
    Statement* statement() const override { return frame_->current; }
    Ref<DebugProperty> locals() override;
    Ref<DebugProperty> evaluate(const QString& text, unsigned flags) override;

private:
    VbsEngine& engine_;
    Frame* frame_;
};

} // namespace orval::script::vbs
