// RegExp, on the shared regular-expression engine.
#include "script/jscript/builtins.h"

namespace orval::script::js {

namespace {

// Raised when the engine gives up on a search after its step budget. It never returns.
[[noreturn]] void stepLimit(Interp& I)
{
    I.throwError(ErrorType::Error, 5017,
                 QStringLiteral("Regular expression too complex: the match was stopped after too many steps"));
}

// Mirrors the compiled regex's source and flags as read-only own properties and resets lastIndex
// to 0. It must run after every change to r->re so that the properties match the pattern.
void setFlags(Interp& I, JsRegExp* r)
{
    regex::Flags f = r->re->flags();
    r->defineOwn(I.a.source, Value(r->re->source()), ReadOnly | DontEnum | DontDelete);
    r->defineOwn(I.a.global, Value(f.global), ReadOnly | DontEnum | DontDelete);
    r->defineOwn(I.a.ignoreCase, Value(f.ignoreCase), ReadOnly | DontEnum | DontDelete);
    r->defineOwn(I.a.multiline, Value(f.multiline), ReadOnly | DontEnum | DontDelete);
    r->defineOwn(I.a.lastIndex, Value(0), DontEnum | DontDelete);
}

std::shared_ptr<regex::Regex> compileOrThrow(Interp& I, const QString& pattern, const QString& flags)
{
    regex::Flags f;
    // A flag string that the engine rejects is a SyntaxError 5017. Pattern errors are raised
    // further down as RegExpError, with the engine's own number and message.
    if (!regex::Regex::parseFlags(flags, f))
        I.throwError(ErrorType::SyntaxError, 5017, QStringLiteral("Syntax error in regular expression"));
    regex::CompileError err;
    auto re = regex::Regex::compile(pattern, f, &err);
    if (!re)
        I.throwError(ErrorType::RegExpError, err.number, err.message);
    return re;
}

JS_NATIVE(regexpCtor)
{
    // Given a RegExp, a flags argument is refused. Called without new, the same object comes back.
    // With new, a second object shares the same compiled regex but has its own lastIndex, starting
    // at 0.
    if (args[0].isObject() && args[0].asObject()->cls == ObjClass::RegExp) {
        auto* src = static_cast<JsRegExp*>(args[0].asObject());
        if (!args[1].isUndefined())
            I.throwError(ErrorType::TypeError, 5017, QStringLiteral("Syntax error in regular expression"));
        if (!construct)
            return args[0];
        auto r = makeRef<JsRegExp>(I.regexpProto.get(), src->re);
        setFlags(I, r.get());
        return Value(r);
    }
    // An undefined pattern or flags argument means an empty string, not the text "undefined".
    QString pattern = args[0].isUndefined() ? QString() : I.toString(args[0]);
    QString flags = args[1].isUndefined() ? QString() : I.toString(args[1]);
    return I.makeRegExp(pattern, flags);
}

JsRegExp* thisRegExp(Interp& I, const Value& thisv)
{
    return thisAs<JsRegExp>(I, thisv, ObjClass::RegExp, 5016, "Regular Expression object expected");
}

JS_NATIVE(regexpExecFn)
{
    JsRegExp* r = thisRegExp(I, thisv);
    return regexpExec(I, r, I.toString(args[0])); // no argument searches "undefined"
}

// Runs the full exec, so lastIndex and the RegExp statics change exactly as they would for exec.
JS_NATIVE(regexpTest)
{
    JsRegExp* r = thisRegExp(I, thisv);
    return Value(!regexpExec(I, r, I.toString(args[0])).isNull());
}

// Flags are always printed in the order i, g, m, whatever order they were given in. For example,
// flags "gi" on a+ print as /a+/ig.
JS_NATIVE(regexpToString)
{
    JsRegExp* r = thisRegExp(I, thisv);
    regex::Flags f = r->re->flags();
    return Value(QStringLiteral("/%1/%2%3%4")
                     .arg(r->re->source(), f.ignoreCase ? QStringLiteral("i") : QString(),
                          f.global ? QStringLiteral("g") : QString(), f.multiline ? QStringLiteral("m") : QString()));
}

JS_NATIVE(regexpCompile)
{
    JsRegExp* r = thisRegExp(I, thisv);
    // compileOrThrow throws before the assignment, so a bad pattern leaves the old regex and
    // properties in place. setFlags then resets lastIndex to 0.
    r->re = compileOrThrow(I, I.toString(args[0]), args[1].isUndefined() ? QString() : I.toString(args[1]));
    setFlags(I, r);
    return Value();
}

// RegExp.$1 ... $9, lastMatch and friends read the last successful match.
JS_NATIVE(regexpStatic)
{
    // The selector comes from the callee's data field: 1 to 9 are groups and 10 to 16 are the
    // named cases below.
    const int which = int(static_cast<JsFunction*>(callee)->data.asNumber());
    const regex::Match& m = I.regexpLast;
    const QString& in = I.regexpInput;
    // Before any successful match, index and lastIndex read -1 and every other static reads an
    // empty string.
    if (m.spans.empty())
        return (which == 12 || which == 13) ? Value(-1) : Value(QString());
    if (which >= 1 && which <= 9)
        return Value(which < m.groupCount() ? m.text(in, which) : QString());
    switch (which) {
    case 10: return Value(in);                       // input
    case 11: return Value(m.text(in, 0));            // lastMatch
    case 12: return Value(m.start(0));               // index
    case 13: return Value(m.end(0));                 // lastIndex
    case 14: return Value(in.left(m.start(0)));      // leftContext
    case 15: return Value(in.mid(m.end(0)));         // rightContext
    case 16: {                                        // lastParen
        // Scans down from the highest-numbered group and returns the first group that took part in
        // the match.
        for (int g = m.groupCount() - 1; g > 0; --g)
            if (m.matched(g))
                return Value(m.text(in, g));
        return Value(QString());
    }
    }
    return Value();
}

// The RegExp constructor with its static properties computed on read.
class RegExpCtor : public JsFunction {
public:
    using JsFunction::JsFunction;
    // Each lookup compares the key against the interned names, plus the aliases $_ for input and
    // $& for lastMatch. On a hit, a throwaway JsFunction carries the selector so that regexpStatic
    // can be reused as it is.
    bool getOwn(Interp& I, JsString* key, Value& out) override
    {
        static const char* names[] = {"", "$1", "$2", "$3", "$4", "$5", "$6", "$7", "$8", "$9",
                                      "input", "lastMatch", "index", "lastIndex", "leftContext",
                                      "rightContext", "lastParen"};
        for (int i = 1; i <= 16; ++i) {
            if (key == intern(names[i]) || (i == 10 && key == intern("$_")) || (i == 11 && key == intern("$&"))) {
                JsFunction tmp(nullptr);
                tmp.data = Value(i);
                out = regexpStatic(I, Value(), {nullptr, 0}, false, &tmp);
                return true;
            }
        }
        return JsFunction::getOwn(I, key, out);
    }
    void put(Interp& I, JsString* key, const Value& v) override
    {
        // Assigning input or $_ stores the string form as the last input. Other keys are stored as
        // ordinary properties.
        if (key == intern("input") || key == intern("$_")) {
            I.regexpInput = I.toString(v);
            return;
        }
        JsFunction::put(I, key, v);
    }
};

} // namespace

Value Interp::makeRegExp(const QString& pattern, const QString& flags)
{
    auto r = makeRef<JsRegExp>(regexpProto.get(), compileOrThrow(*this, pattern, flags));
    setFlags(*this, r.get());
    return Value(r);
}

// A non-RegExp value is compiled as pattern text, with the "g" flag when global is set. The new
// object lives in holder, and the returned pointer is only valid while holder is kept.
JsRegExp* toRegExp(Interp& I, const Value& v, Value& holder, bool global)
{
    if (v.isObject() && v.asObject()->cls == ObjClass::RegExp)
        return static_cast<JsRegExp*>(v.asObject());
    holder = I.makeRegExp(v.isUndefined() ? QString() : I.toString(v), global ? QStringLiteral("g") : QString());
    return static_cast<JsRegExp*>(holder.asObject());
}

bool regexpSearch(Interp& I, JsRegExp* re, const QString& input, int from, regex::Match& m)
{
    regex::Status s = re->re->search(input, from, m);
    if (s == regex::Status::StepLimit)
        stepLimit(I);
    // The interpreter's last input and match change only on success, so a failed search leaves
    // RegExp.$1 and the other statics at the previous match.
    if (s == regex::Status::Matched) {
        I.regexpInput = input;
        I.regexpLast = m;
        return true;
    }
    return false;
}

Value matchArray(Interp& I, const QString& input, const regex::Match& m)
{
    Ref<JsArray> a = I.newArray();
    // Element g is group g. Groups that did not take part become the default Value rather than an
    // empty string.
    for (int g = 0; g < m.groupCount(); ++g)
        a->push(m.matched(g) ? Value(m.text(input, g)) : Value());
    a->defineOwn(I.a.index, Value(m.start(0)));
    a->defineOwn(I.a.input, Value(input));
    a->defineOwn(intern("lastIndex"), Value(m.end(0)));
    return Value(a);
}

// exec: a global expression starts at lastIndex (a value that is no position counts as 0);
// every search leaves lastIndex where the match ended, or 0 when there was none.
Value regexpExec(Interp& I, JsRegExp* r, const QString& input)
{
    bool global = r->re->flags().global;
    double last = 0;
    if (global) {
        last = I.toNumber(r->get(I, I.a.lastIndex));
        // For example, a lastIndex of 3.7 starts at 3, and -2 or NaN start at 0. A non-global
        // expression always starts at 0 but still has its lastIndex written.
        last = std::isnan(last) || last < 0 ? 0 : std::floor(last);
    }
    // A start equal to the length is still searched, so an empty match at the very end can be
    // found. Only starts past the end fail at once.
    if (last > input.size()) {
        r->put(I, I.a.lastIndex, Value(0));
        return Value::null();
    }
    regex::Match m;
    if (!regexpSearch(I, r, input, int(last), m)) {
        r->put(I, I.a.lastIndex, Value(0));
        return Value::null();
    }
    // An empty match moves on by one, so a loop over exec() always ends.
    r->put(I, I.a.lastIndex, Value(global && m.end(0) == m.start(0) ? m.end(0) + 1 : m.end(0)));
    return matchArray(I, input, m);
}

void installRegExp(Interp& I)
{
    // The prototype holds an empty compiled pattern, but its class is set to Object, so thisRegExp
    // rejects RegExp.prototype itself.
    auto std = regex::Regex::compile(QString(), {}, nullptr);
    auto proto = makeRef<JsRegExp>(I.objectProto.get(), std);
    proto->cls = ObjClass::Object;
    I.regexpProto = proto;
    // The constructor is built as a RegExpCtor rather than through newNative, so that its getOwn
    // and put overrides serve the static properties.
    auto ctor = makeRef<RegExpCtor>(I.functionProto.get());
    ctor->native = regexpCtor;
    ctor->constructs = true;
    ctor->nativeLength = 2;
    ctor->nativeName = intern("RegExp");
    ctor->exotic = true;
    I.regexpCtor = Ref<JsObject>(ctor.get());
    ctor->defineOwn(I.a.prototype, Value(proto), ReadOnly | DontEnum | DontDelete);
    proto->defineOwn(I.a.constructor, Value(ctor.get()), DontEnum);
    I.global->defineOwn(intern("RegExp"), Value(ctor.get()), DontEnum);
    I.defineNative(proto.get(), "exec", regexpExecFn, 1);
    I.defineNative(proto.get(), "test", regexpTest, 1);
    I.defineNative(proto.get(), "toString", regexpToString, 0);
    I.defineNative(proto.get(), "compile", regexpCompile, 2);
}

} // namespace orval::script::js
