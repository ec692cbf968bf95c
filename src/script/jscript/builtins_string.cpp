// String.
#include "script/jscript/builtins.h"

namespace orval::script::js {

namespace {

// Primitive strings and String wrapper objects give their own text. Any other value is converted
// with toString.
QString thisString(Interp& I, const Value& thisv)
{
    if (thisv.isString())
        return thisv.str();
    if (thisv.isObject() && thisv.asObject()->cls == ObjClass::String)
        return static_cast<JsPrimitiveObject*>(thisv.asObject())->primitive.str();
    // null and undefined are used as their names (`slice.call(null, 1, 3)` is "ul").
    return I.toString(thisv);
}

JS_NATIVE(stringCtor)
{
    // With no argument the result is the empty string. Without new it stays a primitive; with new
    // it is wrapped in a String-class object on stringProto.
    Value s = args.argc ? I.toStringValue(args[0]) : Value(I.a.empty);
    if (!construct)
        return s;
    return Value(makeRef<JsPrimitiveObject>(I.stringProto.get(), ObjClass::String, s));
}

JS_NATIVE(stringFromCharCode)
{
    QString s;
    for (int i = 0; i < args.argc; ++i)
        s += QChar(ushort(toUint32(I.toNumber(args.argv[i])) & 0xFFFF));
    return Value(s);
}

// Shared with valueOf. Unlike thisString, it does not convert other values: anything but a string
// or String object raises error 5005.
JS_NATIVE(stringToString)
{
    if (thisv.isString())
        return thisv;
    return Value(thisAs<JsPrimitiveObject>(I, thisv, ObjClass::String, 5005, "String expected")->primitive);
}

JS_NATIVE(stringCharAt)
{
    QString s = thisString(I, thisv);
    double p = intArg(I, args, 0);
    // An out-of-range position gives an empty string here and NaN in charCodeAt.
    if (p < 0 || p >= s.size())
        return Value(I.a.empty);
    return Value(QString(s.at(qsizetype(p))));
}

JS_NATIVE(stringCharCodeAt)
{
    QString s = thisString(I, thisv);
    double p = intArg(I, args, 0);
    if (p < 0 || p >= s.size())
        return Value(NAN);
    // The result is a single UTF-16 code unit, not a full code point.
    return Value(int(s.at(qsizetype(p)).unicode()));
}

JS_NATIVE(stringConcat)
{
    QString s = thisString(I, thisv);
    for (int i = 0; i < args.argc; ++i) {
        QString t = I.toString(args.argv[i]);
        // The combined length is checked before each append, so the limit is hit before the
        // oversized string is built.
        I.checkStringLength(s.size() + t.size());
        s += t;
    }
    return Value(s);
}

JS_NATIVE(stringIndexOf)
{
    QString s = thisString(I, thisv);
    QString search = strArg(I, args, 0);
    // The start position is clamped to the range 0 to the length, so -5 searches from 0.
    double pos = std::clamp(intArg(I, args, 1), 0.0, double(s.size()));
    return Value(int(s.indexOf(search, qsizetype(pos))));
}

JS_NATIVE(stringLastIndexOf)
{
    QString s = thisString(I, thisv);
    QString search = strArg(I, args, 0);
    double n = numArg(I, args, 1);
    // A NaN position, as when none is given, searches from the end. An empty search string returns
    // the clamped position itself, so "abc".lastIndexOf("", 10) is 3.
    double pos = std::isnan(n) ? double(s.size()) : std::clamp(toInteger(n), 0.0, double(s.size()));
    if (search.isEmpty())
        return Value(int(pos));
    return Value(int(s.lastIndexOf(search, qsizetype(pos))));
}

JS_NATIVE(stringLocaleCompare)
{
    // Any negative or positive comparison result is folded to -1 or 1.
    return Value(QString::localeAwareCompare(thisString(I, thisv), strArg(I, args, 0)) < 0 ? -1
                 : QString::localeAwareCompare(thisString(I, thisv), strArg(I, args, 0)) > 0 ? 1 : 0);
}

JS_NATIVE(stringSlice)
{
    QString s = thisString(I, thisv);
    double len = double(s.size());
    double a = intArg(I, args, 0), b = intArg(I, args, 1, len);
    // Negative ends count back from the length. For example, "hello".slice(-3, -1) gives a=2 and
    // b=4, which is "ll". If the end does not pass the start, the result is empty.
    a = a < 0 ? std::max(0.0, len + a) : std::min(a, len);
    b = b < 0 ? std::max(0.0, len + b) : std::min(b, len);
    return Value(b > a ? s.mid(qsizetype(a), qsizetype(b - a)) : QString());
}

JS_NATIVE(stringSubstring)
{
    QString s = thisString(I, thisv);
    double len = double(s.size());
    // Both ends are clamped to the range 0 to the length and then swapped if needed, so
    // "hello".substring(4, 1) is "ell".
    double a = std::clamp(intArg(I, args, 0), 0.0, len), b = std::clamp(intArg(I, args, 1, len), 0.0, len);
    if (a > b)
        std::swap(a, b);
    return Value(s.mid(qsizetype(a), qsizetype(b - a)));
}

JS_NATIVE(stringSubstr)
{
    QString s = thisString(I, thisv);
    double len = double(s.size());
    double a = intArg(I, args, 0);
    if (a < 0)
        a = std::max(0.0, len + a);
    a = std::min(a, len);
    // The count is clamped to what is left after the start. For example, "hello".substr(-2, 5)
    // gives a start of 3 and a count of 2, which is "lo".
    double n = std::clamp(intArg(I, args, 1, len - a), 0.0, len - a);
    return Value(s.mid(qsizetype(a), qsizetype(n)));
}

JS_NATIVE(stringToLower) { return Value(thisString(I, thisv).toLower()); }
JS_NATIVE(stringToUpper) { return Value(thisString(I, thisv).toUpper()); }

JS_NATIVE(stringMatch)
{
    QString s = thisString(I, thisv);
    Value holder;
    JsRegExp* re = toRegExp(I, args[0], holder);
    // A non-global pattern behaves like one exec from position 0, ignoring lastIndex, and returns
    // the full match array.
    if (!re->re->flags().global) {
        regex::Match m;
        if (!regexpSearch(I, re, s, 0, m)) {
            re->put(I, I.a.lastIndex, Value(0));
            return Value::null();
        }
        re->put(I, I.a.lastIndex, Value(m.end(0)));
        return matchArray(I, s, m);
    }
    Ref<JsArray> out = I.newArray();
    int from = 0, lastEnd = 0;
    regex::Match m;
    // A global pattern collects only whole-match texts. After an empty match the search moves on
    // one position, so the loop ends.
    while (from <= s.size() && regexpSearch(I, re, s, from, m)) {
        out->push(Value(m.text(s, 0)));
        lastEnd = m.end(0);
        from = m.end(0) == m.start(0) ? m.end(0) + 1 : m.end(0);
    }
    // As after every search, lastIndex is where the last match ended (0 without one).
    re->put(I, I.a.lastIndex, Value(lastEnd));
    if (out->length == 0)
        return Value::null();
    return Value(out);
}

JS_NATIVE(stringSearch)
{
    // Always searches from position 0, whatever the global flag or lastIndex, and returns the
    // match start or -1.
    QString s = thisString(I, thisv);
    Value holder;
    JsRegExp* re = toRegExp(I, args[0], holder);
    regex::Match m;
    if (!regexpSearch(I, re, s, 0, m)) {
        re->put(I, I.a.lastIndex, Value(0));
        return Value(-1);
    }
    re->put(I, I.a.lastIndex, Value(m.end(0)));
    return Value(m.start(0));
}

// The text of "$&", "$1" ... in a replacement string.
QString expandReplacement(const QString& repl, const QString& s, const regex::Match& m)
{
    QString out;
    const int groups = m.groupCount() - 1;
    for (qsizetype i = 0; i < repl.size(); ++i) {
        QChar c = repl[i];
        // A lone '$' at the end, or one followed by an unknown character, is copied literally.
        if (c != '$' || i + 1 >= repl.size()) {
            out += c;
            continue;
        }
        QChar n = repl[i + 1];
        if (n == '$') { out += '$'; ++i; }
        else if (n == '&') { out += m.text(s, 0); ++i; }
        else if (n == '`') { out += s.left(m.start(0)); ++i; }
        else if (n == '\'') { out += s.mid(m.end(0)); ++i; }
        else if (n.isDigit()) {
            int d = n.digitValue();
            int used = 1;
            // The two-digit form is taken only when it names an existing group. For example, with
            // 3 groups "$12" is group 1 followed by "2".
            if (i + 2 < repl.size() && repl[i + 2].isDigit() && d * 10 + repl[i + 2].digitValue() <= groups) {
                d = d * 10 + repl[i + 2].digitValue();
                used = 2;
            }
            // $0, or a group number past the last group, leaves the '$' literal. The digit is then
            // copied on the next pass.
            if (d >= 1 && d <= groups) {
                out += m.text(s, d);
                i += used;
            } else {
                out += c;
            }
        } else {
            out += c;
        }
    }
    return out;
}

JS_NATIVE(stringReplace)
{
    QString s = thisString(I, thisv);
    Value fn = args[1];
    bool isFn = fn.isObject() && fn.asObject()->isCallable();
    QString repl = isFn ? QString() : strArg(I, args, 1);
    // A callable replacement gets the match, then each group, then the match position and the
    // whole string, with undefined as this. Its result is turned into a string.
    auto replacement = [&](const regex::Match& m) -> QString {
        if (!isFn)
            return expandReplacement(repl, s, m);
        std::vector<Value> call;
        for (int g = 0; g < m.groupCount(); ++g)
            call.push_back(m.matched(g) ? Value(m.text(s, g)) : (g == 0 ? Value(QString()) : Value()));
        call.push_back(Value(m.start(0)));
        call.push_back(Value(s));
        return I.toString(I.call(fn, Value(), {call.data(), int(call.size())}));
    };
    if (!(args[0].isObject() && args[0].asObject()->cls == ObjClass::RegExp)) {
        // A string pattern is found as text, and its replacement is taken as text too ($& stays).
        QString pat = strArg(I, args, 0);
        // Only the first occurrence of a string pattern is replaced.
        qsizetype at = s.indexOf(pat);
        if (at < 0)
            return Value(s);
        regex::Match m;
        m.spans = {int(at), int(at + pat.size())};
        QString r = isFn ? replacement(m) : repl;
        I.checkStringLength(s.size() - pat.size() + r.size());
        return Value(s.left(at) + r + s.mid(at + pat.size()));
    }
    auto* re = static_cast<JsRegExp*>(args[0].asObject());
    bool global = re->re->flags().global;
    QString out;
    int from = 0, copied = 0, lastEnd = 0;
    regex::Match m;
    // Without the global flag, only the first match from position 0 is replaced. The length check
    // runs after each piece, and lastIndex ends at the last match's end, or 0 if nothing matched.
    while (from <= s.size() && regexpSearch(I, re, s, from, m)) {
        out += s.mid(copied, m.start(0) - copied);
        out += replacement(m);
        I.checkStringLength(out.size());
        copied = m.end(0);
        lastEnd = m.end(0);
        if (!global)
            break;
        from = m.end(0) == m.start(0) ? m.end(0) + 1 : m.end(0);
    }
    re->put(I, I.a.lastIndex, Value(lastEnd));
    out += s.mid(copied);
    return Value(out);
}

JS_NATIVE(stringSplit)
{
    QString s = thisString(I, thisv);
    Ref<JsArray> out = I.newArray();
    // An undefined limit means no limit, and a limit of 0 returns an empty array at once. An
    // undefined separator yields the whole string as a single field.
    uint32_t limit = args[1].isUndefined() ? 0xFFFFFFFFu : toUint32(I.toNumber(args[1]));
    if (limit == 0)
        return Value(out);
    if (args[0].isUndefined()) {
        out->push(Value(s));
        return Value(out);
    }
    if (args[0].isObject() && args[0].asObject()->cls == ObjClass::RegExp) {
        // JScript's split: empty fields are dropped and captured groups are not fields.
        auto* re = static_cast<JsRegExp*>(args[0].asObject());
        int from = 0, p = 0, lastEnd = -1;
        regex::Match m;
        while (from <= s.size() && regexpSearch(I, re, s, from, m)) {
            lastEnd = m.end(0);
            // For example, "a,,b".split(/,/) gives ["a", "b"], because the field between the two
            // commas is empty and is skipped.
            if (m.start(0) > p) {
                out->push(Value(s.mid(p, m.start(0) - p)));
                if (out->length >= limit)
                    break;
            }
            p = std::max(p, m.end(0));
            from = m.end(0) == m.start(0) ? m.end(0) + 1 : m.end(0);
        }
        // The text after the last match becomes a final field only if it is non-empty and the
        // limit is not yet reached.
        if (out->length < limit && p < s.size())
            out->push(Value(s.mid(p)));
        re->put(I, I.a.lastIndex, Value(lastEnd < 0 ? 0 : lastEnd));
        return Value(out);
    }
    QString sep = I.toString(args[0]);
    // An empty separator splits the string into single UTF-16 units, up to the limit.
    if (sep.isEmpty()) {
        for (qsizetype i = 0; i < s.size() && out->length < limit; ++i)
            out->push(Value(QString(s.at(i))));
        return Value(out);
    }
    // Plain separators keep empty fields, so "a,,b".split(",") gives ["a", "", "b"]. The limit is
    // checked after each push.
    qsizetype start = 0;
    for (;;) {
        qsizetype at = s.indexOf(sep, start);
        if (at < 0)
            break;
        out->push(Value(s.mid(start, at - start)));
        if (out->length >= limit)
            return Value(out);
        start = at + sep.size();
    }
    out->push(Value(s.mid(start)));
    return Value(out);
}

// anchor(), bold() ...: the string wrapped in an HTML tag.
JS_NATIVE(stringHtml)
{
    auto* f = static_cast<JsFunction*>(callee);
    // The data field is set at install time, for example "A NAME". In the output, double quotes in
    // the argument become &quot;, so "x".anchor("n") gives <A NAME="n">x</A>.
    QString selector = f->data.str(); // "tag" or "tag attr"
    QString tag = selector.section(QLatin1Char(' '), 0, 0);
    QString attr = selector.section(QLatin1Char(' '), 1, 1);
    QString s = thisString(I, thisv);
    QString open = attr.isEmpty() ? QStringLiteral("<%1>").arg(tag)
                                   : QStringLiteral("<%1 %2=\"%3\">").arg(tag, attr, strArg(I, args, 0).replace(QLatin1Char('"'), QLatin1String("&quot;")));
    return Value(open + s + QStringLiteral("</%1>").arg(tag));
}

} // namespace

void installString(Interp& I)
{
    // The prototype is itself a String wrapper holding the empty string, so
    // String.prototype.toString() works on it directly.
    auto proto = makeRef<JsPrimitiveObject>(I.objectProto.get(), ObjClass::String, Value(I.a.empty));
    I.stringProto = proto;
    auto ctor = I.newNative("String", stringCtor, 1);
    ctor->constructs = true;
    ctor->defineOwn(I.a.prototype, Value(proto), ReadOnly | DontEnum | DontDelete);
    proto->defineOwn(I.a.constructor, Value(ctor), DontEnum);
    I.global->defineOwn(intern("String"), Value(ctor), DontEnum);
    I.defineNative(ctor.get(), "fromCharCode", stringFromCharCode, 1);
    JsObject* p = proto.get();
    I.defineNative(p, "toString", stringToString, 0);
    I.defineNative(p, "valueOf", stringToString, 0);
    I.defineNative(p, "charAt", stringCharAt, 1);
    I.defineNative(p, "charCodeAt", stringCharCodeAt, 1);
    I.defineNative(p, "concat", stringConcat, 1);
    I.defineNative(p, "indexOf", stringIndexOf, 1);
    I.defineNative(p, "lastIndexOf", stringLastIndexOf, 1);
    I.defineNative(p, "localeCompare", stringLocaleCompare, 1);
    I.defineNative(p, "match", stringMatch, 1);
    I.defineNative(p, "replace", stringReplace, 2);
    I.defineNative(p, "search", stringSearch, 1);
    I.defineNative(p, "slice", stringSlice, 2);
    I.defineNative(p, "split", stringSplit, 2);
    I.defineNative(p, "substr", stringSubstr, 2);
    I.defineNative(p, "substring", stringSubstring, 2);
    I.defineNative(p, "toLowerCase", stringToLower, 0);
    I.defineNative(p, "toUpperCase", stringToUpper, 0);
    I.defineNative(p, "toLocaleLowerCase", stringToLower, 0);
    I.defineNative(p, "toLocaleUpperCase", stringToUpper, 0);
    // All of these methods share stringHtml and differ only in the tag text stored in each
    // function's data field.
    const char* html[][2] = {{"anchor", "A NAME"}, {"big", "BIG"}, {"blink", "BLINK"}, {"bold", "B"},
                             {"fixed", "TT"}, {"fontcolor", "FONT COLOR"}, {"fontsize", "FONT SIZE"},
                             {"italics", "I"}, {"link", "A HREF"}, {"small", "SMALL"}, {"strike", "STRIKE"},
                             {"sub", "SUB"}, {"sup", "SUP"}};
    for (auto& h : html) {
        auto f = I.defineNative(p, h[0], stringHtml, 0);
        f->data = Value(QString::fromLatin1(h[1]));
    }
}

} // namespace orval::script::js
