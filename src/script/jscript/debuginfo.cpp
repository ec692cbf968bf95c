/*
 * Exposes interpreter state to a debugger. JsProperty wraps one script value and renders its type
 * name, display text and children, wrapping each child in another JsProperty whose full name comes
 * from memberFullName; host objects instead list what their dispatch reports through inspect(),
 * wrapped as HostMemberProperty. JsStackFrame snapshots one interpreter Frame (callee,
 * environment, this, arguments) and builds a ListProperty of locals by walking that frame's
 * environment chain. evaluate() optionally screens the text with sideEffectOf, parses it as eval
 * code, runs it under a Frame marked debuggerEval, and returns either the result or an Error
 * property.
 */
#include "script/jscript/debuginfo.h"

#include "script/jscript/builtins.h"

namespace orval::script::js {

namespace {

// True only for a non-empty string whose first character may start an identifier and every
// character may continue one; memberFullName uses it to choose dot notation.
bool isIdentifierText(const QString& s)
{
    if (s.isEmpty() || !isIdentifierStart(s[0]))
        return false;
    for (QChar c : s)
        if (!isIdentifierPart(c))
            return false;
    return true;
}

// Wraps text in double quotes, escaping quote, backslash, newline, carriage return and tab; every
// other character is copied as is, so a, line break, b becomes "a\nb".
QString quoted(const QString& s)
{
    QString out = QStringLiteral("\"");
    for (QChar c : s) {
        switch (c.unicode()) {
        case '"': out += QStringLiteral("\\\""); break;
        case '\\': out += QStringLiteral("\\\\"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        default: out += c;
        }
    }
    return out + QLatin1Char('"');
}

// Locals as one property whose members are given.
class ListProperty : public DebugProperty {
public:
    ListProperty(QString name, std::vector<Ref<DebugProperty>> members)
        : name_(std::move(name)), members_(std::move(members)) {}
    QString name() const override { return name_; }
    QString type() const override { return QStringLiteral("Object"); }
    QString value(int) const override { return QStringLiteral("{...}"); }
    QString fullName() const override { return QString(); }
    // Only a list with at least one member opens; locals() can hand back an empty one when nothing
    // is in scope.
    bool expandable() const override { return !members_.empty(); }
    std::vector<Ref<DebugProperty>> members() override { return members_; }

private:
    QString name_;
    std::vector<Ref<DebugProperty>> members_;
};

// A member of a host object as the host describes it.
class HostMemberProperty : public DebugProperty {
public:
    HostMemberProperty(QString name, QString fullName, Variant v) : name_(std::move(name)), fullName_(std::move(fullName)), v_(std::move(v)) {}
    QString name() const override { return name_; }
    // Maps the Variant's kind to a JScript-style type name; an object asks the host for its own
    // type name, and a null object pointer reports Null.
    QString type() const override
    {
        switch (v_.type()) {
        case VarType::String: return QStringLiteral("String");
        case VarType::Boolean: return QStringLiteral("Boolean");
        case VarType::Empty: return QStringLiteral("Undefined");
        case VarType::Null: return QStringLiteral("Null");
        case VarType::Object: return v_.rawObject() ? v_.rawObject()->typeName() : QStringLiteral("Null");
        case VarType::Date: return QStringLiteral("Date");
        case VarType::Array: return QStringLiteral("VBArray");
        default: return v_.isNumeric() ? QStringLiteral("Number") : QStringLiteral("Object");
        }
    }
    // Strings are quoted the same way JsProperty quotes them; a non-null object shows {...}, a
    // null one shows null, and every other kind uses the Variant's own debug text.
    QString value(int) const override
    {
        if (v_.isString())
            return quoted(v_.rawString());
        if (v_.isObject())
            return v_.rawObject() ? QStringLiteral("{...}") : QStringLiteral("null");
        return v_.debugText();
    }
    QString fullName() const override { return fullName_; }
    bool expandable() const override { return v_.isObject() && v_.rawObject(); }
    // Children are rebuilt on every call; each child's full name is this member's full name plus
    // the host-supplied access text, e.g. "doc" plus ".title" gives "doc.title".
    std::vector<Ref<DebugProperty>> members() override
    {
        std::vector<Ref<DebugProperty>> out;
        if (!expandable())
            return out;
        for (InspectMember& m : v_.rawObject()->inspect())
            out.push_back(Ref<DebugProperty>(new HostMemberProperty(m.name, fullName_ + m.access, m.value)));
        return out;
    }

private:
    QString name_, fullName_;
    Variant v_;
};

} // namespace

// Chooses the notation for a member: keys of one to ten digits with no leading zero become an
// index ("12" gives base[12], "0" gives base[0]), identifier keys use dot notation (base.name),
// and anything else is quoted inside brackets (base["odd key"]). "012" fails the index test
// because of its leading zero.
QString memberFullName(const QString& base, const QString& key)
{
    bool index = !key.isEmpty() && key.size() <= 10;
    for (QChar c : key)
        index = index && c.isDigit();
    if (index && !(key.size() > 1 && key[0] == '0'))
        return base + QLatin1Char('[') + key + QLatin1Char(']');
    if (isIdentifierText(key))
        return base + QLatin1Char('.') + key;
    return base + QLatin1Char('[') + quoted(key) + QLatin1Char(']');
}

// Objects are told apart by class, and a host object asks its dispatch for a name; any tag not
// listed, such as undefined, reports Undefined.
QString JsProperty::type() const
{
    switch (value_.tag()) {
    case Tag::Number: return QStringLiteral("Number");
    case Tag::String: return QStringLiteral("String");
    case Tag::Boolean: return QStringLiteral("Boolean");
    case Tag::Null: return QStringLiteral("Null");
    case Tag::Object: {
        JsObject* o = value_.asObject();
        switch (o->cls) {
        case ObjClass::Function: return QStringLiteral("Function");
        case ObjClass::Array: return QStringLiteral("Array");
        case ObjClass::Date: return QStringLiteral("Date");
        case ObjClass::Host: return static_cast<JsHostObject*>(o)->dispatch->typeName();
        default: return QStringLiteral("Object");
        }
    }
    default: return QStringLiteral("Undefined");
    }
}

QString JsProperty::value(int radix) const
{
    switch (value_.tag()) {
    case Tag::Number: {
        double d = value_.asNumber();
        // Hex applies only to whole numbers below 9.007199254740992e15 in magnitude; the sign goes
        // before the prefix, so -255 shows -0xFF, while 2.5 or larger values fall back to decimal
        // text.
        if (radix == 16 && d == std::floor(d) && std::fabs(d) < 9.007199254740992e15)
            return (d < 0 ? QStringLiteral("-0x") : QStringLiteral("0x")) + numberToRadixString(std::fabs(d), 16).toUpper();
        return numberToString(d);
    }
    case Tag::String: return quoted(value_.str());
    case Tag::Boolean: return value_.asBool() ? QStringLiteral("true") : QStringLiteral("false");
    case Tag::Null: return QStringLiteral("null");
    case Tag::Undefined: return QStringLiteral("undefined");
    case Tag::Object: {
        JsObject* o = value_.asObject();
        switch (o->cls) {
        case ObjClass::Function: {
            auto* f = static_cast<JsFunction*>(o);
            // Keeps only the header before the first brace, so "function add(a, b) { return a + b;
            // }" shows "function add(a, b) {...}"; with no brace, or a brace in first position,
            // the whole trimmed source stays before " {...}".
            QString src = functionSource(f).trimmed();
            qsizetype brace = src.indexOf(QLatin1Char('{'));
            return (brace > 0 ? src.left(brace).trimmed() : src) + QStringLiteral(" {...}");
        }
        case ObjClass::Date: {
            // A NaN time shows NaN; otherwise the text comes from calling the Date prototype's
            // toString property on the object, and any exception from that call yields {...}
            // instead of reaching the debugger.
            double t = static_cast<JsDate*>(o)->time;
            return QString::fromUtf8(std::isnan(t) ? "NaN" : "") + (std::isnan(t) ? QString() : [&] {
                Value dv(o);
                Value f = I_.dateProto->get(I_, I_.a.toString);
                try {
                    return I_.toString(I_.call(f, dv, {nullptr, 0}));
                } catch (...) {
                    return QStringLiteral("{...}");
                }
            }());
        }
        case ObjClass::Array: return QStringLiteral("[...]");
        case ObjClass::Error: {
            // An Error shows {...} followed by its quoted message when message is a string, e.g.
            // {...} "x is undefined"; with no string message it shows only {...}.
            Value m = o->get(I_, I_.a.message);
            return m.isString() ? QStringLiteral("{...} ") + quoted(m.str()) : QStringLiteral("{...}");
        }
        case ObjClass::Number:
        case ObjClass::Boolean:
        case ObjClass::String: {
            // Number, Boolean and String wrappers display as their primitive by reusing this
            // method with the same radix, so new Number(255) in hex shows 0xFF.
            JsProperty inner(I_, name_, fullName_, static_cast<JsPrimitiveObject*>(o)->primitive);
            return inner.value(radix);
        }
        case ObjClass::RegExp: {
            auto* r = static_cast<JsRegExp*>(o);
            // Only the pattern source appears between the slashes; flags are not part of the text.
            return QLatin1Char('/') + r->re->source() + QLatin1Char('/');
        }
        default: return QStringLiteral("{...}");
        }
    }
    default: return QString();
    }
}

// Host objects and arrays always open, even when empty; functions always open because members()
// can add a length entry; other objects open only when they have own properties.
bool JsProperty::expandable() const
{
    if (!value_.isObject())
        return false;
    JsObject* o = value_.asObject();
    if (o->cls == ObjClass::Host)
        return true;
    if (o->cls == ObjClass::Array)
        return true;
    return !o->ownProperties().empty() || o->cls == ObjClass::Function;
}

// Order of children: array or arguments elements, then own properties, then a length entry added
// for arrays, functions without their own length, and String wrappers.
std::vector<Ref<DebugProperty>> JsProperty::members()
{
    std::vector<Ref<DebugProperty>> out;
    if (!value_.isObject())
        return out;
    JsObject* o = value_.asObject();
    auto add = [&](const QString& key, const Value& v) {
        out.push_back(Ref<DebugProperty>(new JsProperty(I_, key, memberFullName(fullName_, key), v)));
    };
    // Host objects are never read through script properties; their members come from the
    // dispatch's inspect() list, and each becomes a HostMemberProperty so nested host values
    // expand the same way.
    if (o->cls == ObjClass::Host) {
        // Only what the host says is safe to read.
        for (InspectMember& m : static_cast<JsHostObject*>(o)->dispatch->inspect())
            out.push_back(Ref<DebugProperty>(new HostMemberProperty(m.name, fullName_ + m.access, m.value)));
        return out;
    }
    // Element storage is listed first, skipping holes, with decimal keys so memberFullName renders
    // them as a[0], a[1].
    if (o->cls == ObjClass::Array || o->cls == ObjClass::Arguments) {
        auto* a = static_cast<JsArray*>(o);
        for (size_t i = 0; i < a->elements.size(); ++i)
            if (!a->elements[i].isHole())
                add(QString::number(i), a->elements[i]);
    }
    for (const Property& p : o->ownProperties())
        add(p.key->str, p.value);
    // Array length comes from the length field, not from the number of listed elements, so a
    // sparse array with holes still shows its full length.
    if (o->cls == ObjClass::Array)
        add(QStringLiteral("length"), Value(double(static_cast<JsArray*>(o)->length)));
    // Added only when the function has no own length property, so the entry never appears twice.
    if (o->cls == ObjClass::Function && !o->findOwn(I_.a.length))
        add(QStringLiteral("length"), Value(static_cast<JsFunction*>(o)->length()));
    // The length of a String wrapper is its primitive's QString size, counted in UTF-16 code
    // units.
    if (o->cls == ObjClass::String)
        add(QStringLiteral("length"), Value(int(static_cast<JsPrimitiveObject*>(o)->primitive.str().size())));
    return out;
}

// ---- frames -------------------------------------------------------------------------

JsStackFrame::JsStackFrame(Interp& I, const Frame& f)
    : I_(I), callee_(f.callee), info_(f.info), env_(f.env), this_(f.thisv), stmt_(f.stmt), isGlobal_(!f.callee)
{
    // Arguments are copied into the frame's own vector so locals() can build an arguments list
    // without reading the Frame again.
    for (int i = 0; i < f.args.argc; ++i)
        args_.push_back(f.args.argv[i]);
}

// A frame with no callee is global code; otherwise the callee's name is used, and an empty name or
// strictAnon info gives "anonymous function".
QString JsStackFrame::description() const
{
    if (isGlobal_)
        return QStringLiteral("Global code");
    QString n = static_cast<JsFunction*>(callee_.get())->name();
    if (n.isEmpty() || (info_ && info_->strictAnon))
        return QStringLiteral("anonymous function");
    return n;
}

// The seen list compares name pointers, so the first binding found for a name wins and outer
// bindings of that name are hidden, as they are to the running code.
Ref<DebugProperty> JsStackFrame::locals()
{
    std::vector<Ref<DebugProperty>> members;
    std::vector<JsString*> seen;
    auto add = [&](JsString* name, const Value& v) {
        for (JsString* s : seen)
            if (s == name)
                return;
        seen.push_back(name);
        members.push_back(Ref<DebugProperty>(new JsProperty(I_, name->str, name->str, v)));
    };
    if (isGlobal_) {
        // Catch variables of global code, then the script's globals.
        if (env_ && env_->info)
            for (size_t i = 0; i < env_->info->slotNames.size() && i < env_->vars.size(); ++i)
                add(env_->info->slotNames[i], env_->vars[i]);
        // Only enumerable globals are listed, so items added by addNamedItem, defined DontEnum, do
        // not appear here.
        for (const Property& p : I_.global->ownProperties())
            if (!(p.attrs & DontEnum))
                add(p.key, p.value);
        return Ref<DebugProperty>(new ListProperty(QStringLiteral("Locals"), std::move(members)));
    }
    // This function's variables, then those of the functions it closes over.
    for (Env* e = env_.get(); e; e = e->parent.get()) {
        // The walk stops at the global environment and passes over with-scopes without listing
        // anything from them.
        if (e->kind == Env::Global)
            break;
        if (e->kind == Env::With)
            continue;
        // Program code other than the frame's own environment ends the walk, but eval program
        // environments are walked through.
        if (e->info && e->info->isProgram && !e->info->isEval && e != env_.get())
            break;
        // Both vector sizes bound the loop, so a slot-name list longer than the stored values, or
        // the reverse, never reads past either.
        if (e->info)
            for (size_t i = 0; i < e->info->slotNames.size() && i < e->vars.size(); ++i)
                add(e->info->slotNames[i], e->vars[i]);
        // Extra bindings are listed after the slots of the same environment.
        for (auto& x : e->extras)
            add(x.first, x.second);
    }
    // With no arguments slot (a negative index) an Arguments-class array is built from args_;
    // since it is added after the walk, a variable found under the same name pointer hides it.
    if (info_ && info_->argumentsSlot < 0) {
        Ref<JsArray> a = makeRef<JsArray>(I_.objectProto.get(), ObjClass::Arguments);
        for (const Value& v : args_)
            a->push(v);
        a->defineOwn(I_.a.length, Value(int(args_.size())), DontEnum);
        add(I_.a.arguments, Value(a));
    }
    // this is listed last and only when it is an object other than the global object; it is pushed
    // directly, not through add.
    if (this_.isObject() && this_.asObject() != I_.global.get())
        members.push_back(Ref<DebugProperty>(new JsProperty(I_, QStringLiteral("this"), QStringLiteral("this"), this_)));
    return Ref<DebugProperty>(new ListProperty(QStringLiteral("Locals"), std::move(members)));
}

// Works on tokens, not a parse tree, and refuses at the first token that could change state: an
// assignment operator, ++, -- or delete, new, function or var, or an opening parenthesis after
// something callable. So "a.b(1)" is refused while "(a + b) * 2" passes. Reaching the end, or a
// syntax error, returns empty.
QString sideEffectOf(const QString& text)
{
    Lexer lex(text);
    T prev = T::Eof;
    try {
        for (;;) {
            Token t = lex.next();
            // A slash is division after an operand token and is otherwise rescanned as a regular
            // expression, so in "(/=a/)" the /= after "(" is read as a regex, not as an
            // assignment.
            if (t.type == T::Slash || t.type == T::SlashAssign) {
                bool operand = prev == T::Ident || prev == T::Number || prev == T::String || prev == T::RParen ||
                               prev == T::RBracket || prev == T::This || prev == T::True || prev == T::False ||
                               prev == T::Null || prev == T::RegExp;
                if (!operand)
                    t = lex.rescanRegExp(t);
            }
            switch (t.type) {
            case T::Eof: return QString();
            case T::Assign: case T::PlusAssign: case T::MinusAssign: case T::StarAssign: case T::SlashAssign:
            case T::PercentAssign: case T::ShlAssign: case T::ShrAssign: case T::UShrAssign: case T::AmpAssign:
            case T::PipeAssign: case T::CaretAssign:
                return QStringLiteral("Assignments are not allowed in an evaluation without side effects");
            case T::Inc: case T::Dec: case T::Delete:
                return QStringLiteral("'++', '--' and 'delete' are not allowed in an evaluation without side effects");
            case T::New: case T::Function: case T::Var:
                return QStringLiteral("Calls are not allowed in an evaluation without side effects");
            case T::LParen:
                if (prev == T::Ident || prev == T::RParen || prev == T::RBracket || prev == T::This || prev == T::String)
                    return QStringLiteral("Calls are not allowed in an evaluation without side effects");
                break;
            default: break;
            }
            prev = t.type;
        }
    } catch (const SyntaxError&) {
        return QString(); // compiling will report it
    }
}

// Runs debugger-entered text in this frame's scope and returns the result as a JsProperty named by
// the text, or an Error TextProperty with the message when the side-effect check, parsing or
// execution fails.
Ref<DebugProperty> JsStackFrame::evaluate(const QString& text, unsigned flags)
{
    auto failure = [&](const QString& message) {
        return Ref<DebugProperty>(new TextProperty(text, QStringLiteral("Error"), message, true));
    };
    if (flags & NoSideEffects) {
        QString why = sideEffectOf(text);
        if (!why.isEmpty())
            return failure(why);
    }
    // Evaluated code gets a document of its own that the engine does not list.
    auto doc = std::make_unique<Document>(-1, QStringLiteral("eval"), QString(), text, QStringLiteral("JScript"));
    std::unique_ptr<Program> prog;
    try {
        prog = parseProgram(doc.get(), ParseMode::Eval);
    } catch (const SyntaxError& e) {
        return failure(e.message);
    }
    // Functions it makes count their uses of it, as for eval; it stays ours until it ends.
    prog->owner = &I_;
    prog->kept = false;
    DebugController& ctl = I_.ctl;
    // The End guard's destructor calls endEvaluation, so every return and every escaping exception
    // leaves evaluation mode exactly once.
    ctl.beginEvaluation();
    struct End {
        DebugController& c;
        ~End() { c.endEvaluation(); }
    } end{ctl};
    const size_t frameCount = I_.frames.size();
    // The handler count is saved so each catch below can restore it after a script exception
    // unwinds out of the run.
    const int handlers = I_.handlers;
    Value result;
    // The program's nodes must outlive any function the evaluation created and that is still
    // alive, even one it made before failing; otherwise they go with the evaluation.
    struct Keep {
        Interp& I;
        std::unique_ptr<Program>& prog;
        std::unique_ptr<Document>& doc;
        // Keep holds references to prog and doc, which are declared earlier and so outlive it;
        // declared after End, it is destroyed before End runs. With uses above zero both move into
        // the interpreter; otherwise the unique_ptrs free them when evaluate returns.
        ~Keep()
        {
            if (prog->uses > 0)
                I.adoptProgram(std::move(prog), std::move(doc));
        }
    } keep{I_, prog, doc};
    try {
        // A new function-kind environment whose parent is the frame's environment lets the text
        // read the frame's variables, while vars it declares get slots of their own here.
        auto env = makeRef<Env>(Env::Function, env_.get());
        env->info = prog->main;
        env->vars.resize(prog->main->slotNames.size());
        // The pushed Frame copies the original frame's environment, this, info and statement;
        // debuggerEval makes JScriptEngine::frames() skip it, and Pop removes it whether runBody
        // returns or throws.
        Frame own;
        own.env = env_.get();
        own.thisv = this_;
        own.info = info_;
        own.stmt = stmt_;
        own.isEval = true;
        own.debuggerEval = true;
        I_.frames.push_back(&own);
        struct Pop {
            Interp& I;
            ~Pop() { I.frames.pop_back(); }
        } pop{I_};
        result = I_.runBody(prog.get(), env.get(), this_, true, true);
    } catch (const JsThrow& t) {
        I_.handlers = handlers;
        return failure(I_.toScriptError(t).description);
    } catch (const ScriptAbort&) {
        I_.handlers = handlers;
        return failure(QStringLiteral("Evaluation aborted"));
    } catch (const ScriptError& e) {
        I_.handlers = handlers;
        return failure(e.description);
    }
    Q_UNUSED(frameCount);
    // The property is named by the text as typed, and its full name is the trimmed text, so
    // children get names such as "obj.key" for text " obj ".
    return Ref<DebugProperty>(new JsProperty(I_, text, text.trimmed(), result));
}

} // namespace orval::script::js
