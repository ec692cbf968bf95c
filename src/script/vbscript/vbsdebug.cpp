/*
 * Builds the debugger's view of VBScript values and stack frames. valueTypeText and valueText give
 * a value's type label and display text. ValueProperty wraps one value, expanding arrays into one
 * child per element and objects into the members their inspect() reports; each child's full name
 * extends its parent's. LocalsProperty lists a frame's variables, and VbsStackFrame exposes the
 * frame's name, its locals and expression evaluation through the engine.
 */
#include "script/vbscript/vbsdebug.h"

#include "script/runtime/variantformat.h"
#include "script/vbscript/vbsengine.h"

namespace orval::script::vbs {

namespace {
// A debugger lists at most this many elements of one array level.
constexpr size_t kMaxElements = 10000;
} // namespace

QString valueTypeText(const Variant& v)
{
    switch (v.type()) {
    case VarType::Empty: return QStringLiteral("Empty");
    case VarType::Null: return QStringLiteral("Null");
    case VarType::Integer: return QStringLiteral("Integer");
    case VarType::Long: return QStringLiteral("Long");
    case VarType::Single: return QStringLiteral("Single");
    case VarType::Double: return QStringLiteral("Double");
    case VarType::Currency: return QStringLiteral("Currency");
    case VarType::Date: return QStringLiteral("Date");
    case VarType::String: return QStringLiteral("String");
    case VarType::Boolean: return QStringLiteral("Boolean");
    case VarType::Byte: return QStringLiteral("Byte");
    case VarType::Error: return QStringLiteral("Error");
    case VarType::Array: return QStringLiteral("Variant()");
    // A null object pointer is shown as Nothing; otherwise the object reports its own type name.
    case VarType::Object: return v.rawObject() ? v.rawObject()->typeName() : QStringLiteral("Nothing");
    }
    return QString();
}

QString valueText(const Variant& v, int radix)
{
    if (radix == 16) {
        switch (v.type()) {
        // Casting to an unsigned type of the same width shows negatives as two's complement, so
        // Integer -1 gives &HFFFF and Long -1 gives &HFFFFFFFF. Other types, and any radix but 16,
        // fall through to debugText.
        case VarType::Byte: return QStringLiteral("&H") + QString::number(v.rawByte(), 16).toUpper();
        case VarType::Integer: return QStringLiteral("&H") + QString::number(uint16_t(v.rawInteger()), 16).toUpper();
        case VarType::Long: return QStringLiteral("&H") + QString::number(uint32_t(v.rawLong()), 16).toUpper();
        default: break;
        }
    }
    return v.debugText();
}

ValueProperty::ValueProperty(QString name, QString fullName, Variant value)
    : name_(std::move(name)), fullName_(std::move(fullName)), value_(std::move(value)) {}

bool ValueProperty::expandable() const
{
    // A null or zero-element array cannot be expanded.
    if (value_.isArray())
        return value_.rawArray() && !value_.rawArray()->data().empty();
    if (value_.isObject() && value_.rawObject()) {
        // A class instance can be expanded only if it has fields; any other non-null object is
        // reported as expandable even if its inspect() list turns out empty.
        if (auto* inst = asInstance(value_.rawObject()))
            return !inst->fields.empty();
        return true;
    }
    return false;
}

std::vector<Ref<DebugProperty>> ValueProperty::members()
{
    std::vector<Ref<DebugProperty>> out;
    if (value_.isArray() && value_.rawArray()) {
        const SafeArray* arr = value_.rawArray();
        const auto& bounds = arr->bounds();
        // Arrays larger than kMaxElements show only their first kMaxElements elements.
        const size_t n = std::min(arr->data().size(), kMaxElements);
        for (size_t i = 0; i < n; ++i) {
            // Column-major: the first subscript varies fastest.
            QStringList subs;
            size_t rest = i;
            for (const auto& b : bounds) {
                // A count below 1 is treated as 1 so the modulo and division never divide by zero.
                const size_t count = size_t(std::max(b.count, 1));
                // Example: bounds (lower 0, count 2) then (lower 1, count 3) and i = 3 give 0 + 3
                // % 2 = 1, then rest 1 and 1 + 1 % 3 = 2, so the label is "(1,2)".
                subs << QString::number(b.lower + int32_t(rest % count));
                rest /= count;
            }
            const QString index = u'(' + subs.join(u',') + u')';
            // The full name appends the subscript, so an element of "a" becomes "a(1,2)".
            out.push_back(Ref<DebugProperty>(new ValueProperty(index, fullName_ + index, arr->data()[i])));
        }
        return out;
    }
    if (value_.isObject() && value_.rawObject()) {
        // Each child's full name is the parent's full name followed by the member's access text.
        for (auto& m : value_.rawObject()->inspect())
            out.push_back(Ref<DebugProperty>(new ValueProperty(m.name, fullName_ + m.access, m.value)));
    }
    return out;
}

std::vector<Ref<DebugProperty>> LocalsProperty::members()
{
    std::vector<Ref<DebugProperty>> out;
    if (!frame_)
        return out;
    // When the frame has a Me object, it comes first in the list.
    if (frame_->me)
        out.push_back(Ref<DebugProperty>(new ValueProperty(QStringLiteral("Me"), QStringLiteral("Me"),
                                                           Variant(static_cast<Dispatch*>(frame_->me)))));
    Proc* proc = frame_->proc;
    if (proc && proc->kind != ProcKind::Global) {
        // Procedure frames list one entry per slot, named from slotNames. No slots are listed when
        // vars is null, and the globals are not listed.
        for (int i = 0; i < proc->slotCount() && frame_->vars; ++i) {
            const QString& name = proc->slotNames[size_t(i)];
            out.push_back(Ref<DebugProperty>(new ValueProperty(name, name, *frame_->vars[i])));
        }
        return out;
    }
    for (const Global& g : in_.globals) {
        // Skips procedures, classes, undeclared globals that are still Empty, and the global whose
        // lower-case name is err.
        if (g.proc || g.cls || (!g.declared && g.value.isEmpty()) || g.lower == u"err")
            continue;
        out.push_back(Ref<DebugProperty>(new ValueProperty(g.name, g.name, g.value)));
    }
    return out;
}

QString VbsStackFrame::description() const
{
    // A frame with no proc is the script's global code.
    return frame_->proc ? frame_->proc->displayName() : QStringLiteral("Global code");
}

Ref<DebugProperty> VbsStackFrame::locals()
{
    return Ref<DebugProperty>(new LocalsProperty(engine_.interp(), frame_));
}

Ref<DebugProperty> VbsStackFrame::evaluate(const QString& text, unsigned flags)
{
    return engine_.evaluateIn(frame_, text, flags);
}

} // namespace orval::script::vbs
