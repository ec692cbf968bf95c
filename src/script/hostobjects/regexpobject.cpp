/*
 * Implements the script RegExp object and the Match objects it hands out, over the regex engine.
 * Property writes only store the pattern and the three flags. compiled() rebuilds the engine's
 * Regex lazily, on the next Test, Execute or Replace after any of them changed. matches() runs the
 * search loop those three methods share and turns a step-limit status into a script error. Execute
 * wraps each match in a MatchObject inside a read-only collection. Replace either expands "$"
 * escapes or calls a function reference once per match.
 */
#include "script/hostobjects/regexpobject.h"

namespace orval::script::host {

namespace {

// Ids for members(); invoke switches on the id found for a name.
enum Member { Pattern, IgnoreCase, Global, Multiline, Test, Execute, Replace };

const MemberTable& members()
{
    static const MemberTable table{{"Pattern", Pattern}, {"IgnoreCase", IgnoreCase},
                                   {"Global", Global},   {"Multiline", Multiline},
                                   {"Test", Test},       {"Execute", Execute},
                                   {"Replace", Replace}};
    return table;
}

// Called by matches() on a StepLimit status, so no partial list of matches ever reaches the
// caller.
[[noreturn]] void tooComplex()
{
    // The engine gave up on a pattern that backtracks without end.
    raise(28, QStringLiteral("Out of stack space"));
}

// The item source returns the captured vector by value on each call, so the collection's contents
// are fixed once it is built.
Variant collection(const QString& typeName, std::vector<Variant> items)
{
    ReadOnlyCollection::Source source;
    source.typeName = typeName;
    source.items = [items = std::move(items)] { return items; };
    return Variant(Ref<Dispatch>(new ReadOnlyCollection(std::move(source))));
}

} // namespace

// Reuses regex_ only when its source and all three flags equal the current properties. On a
// compile error regex_ is left empty and the engine's number and message are raised, so the next
// call compiles again.
const regex::Regex& RegExpObject::compiled()
{
    const regex::Flags flags{global_, ignoreCase_, multiline_};
    if (regex_ && regex_->source() == pattern_ && regex_->flags().ignoreCase == flags.ignoreCase
        && regex_->flags().multiline == flags.multiline && regex_->flags().global == flags.global)
        return *regex_;
    regex::CompileError error;
    regex_ = regex::Regex::compile(pattern_, flags, &error);
    if (!regex_)
        raise(error.number, error.message);
    return *regex_;
}

std::vector<regex::Match> RegExpObject::matches(const QString& input, bool all)
{
    const regex::Regex& re = compiled();
    std::vector<regex::Match> out;
    int from = 0;
    // Using "<=" lets a search start at the very end, so an empty match there is still found: "x*"
    // on "ab" matches empty at 0, 1 and 2.
    while (from <= input.size()) {
        regex::Match m;
        const regex::Status status = re.search(input, from, m);
        if (status == regex::Status::StepLimit)
            tooComplex();
        if (status == regex::Status::NoMatch)
            break;
        out.push_back(m);
        if (!all)
            break;
        // An empty match moves on by one character, or the search would stand still.
        from = m.end(0) > m.start(0) ? m.end(0) : m.end(0) + 1;
    }
    return out;
}

QString RegExpObject::replace(const QString& input, const Variant& replacement)
{
    // Only the first match is replaced unless Global is set.
    const std::vector<regex::Match> found = matches(input, global_);
    // Any object other than Nothing is treated as a callback; every other value is used as
    // replacement text.
    const bool callback = replacement.isObject() && !replacement.isNothing();
    // A Boolean replacement is used as its number (True inserts "-1").
    const QString text = callback ? QString()
                         : replacement.type() == VarType::Boolean ? QString::number(replacement.toLong())
                                                                   : replacement.toString();
    QString out;
    int last = 0;
    for (const regex::Match& m : found) {
        out += input.mid(last, m.start(0) - last);
        // Count of submatches, leaving out group 0 (the whole match).
        const int groups = m.groupCount() - 1;
        if (callback) {
            // A function reference is called with the match, each submatch, the position
            // and the whole text.
            Args args;
            args.emplace_back(m.text(input, 0));
            for (int g = 1; g <= groups; ++g)
                args.push_back(m.matched(g) ? Variant(m.text(input, g)) : Variant());
            args.emplace_back(int32_t(m.start(0)));
            args.emplace_back(input);
            // The function is called through its default (empty-named) member, and its result is
            // converted to text.
            out += replacement.rawObject()->invoke(QString(), InvokeMethod, args).toString();
        } else {
            for (qsizetype i = 0; i < text.size(); ++i) {
                const QChar c = text.at(i);
                if (c != QLatin1Char('$') || i + 1 >= text.size()) {
                    out += c;
                    continue;
                }
                const QChar next = text.at(i + 1);
                if (next == QLatin1Char('$')) {
                    out += QLatin1Char('$');
                    ++i;
                } else if (next == QLatin1Char('&')) {
                    out += m.text(input, 0);
                    ++i;
                } else if (next == QLatin1Char('`')) {
                    out += input.left(m.start(0));
                    ++i;
                } else if (next == QLatin1Char('\'')) {
                    out += input.mid(m.end(0));
                    ++i;
                } else if (next.isDigit()) {
                    // A second digit is taken only if the two-digit number names an existing
                    // group. With 3 groups, "$12" gives group 1 followed by "2". With 12 groups it
                    // gives group 12. "$0" keeps the "$", and the "0" is copied on the next pass.
                    int group = next.digitValue();
                    int used = 1;
                    if (i + 2 < text.size() && text.at(i + 2).isDigit()) {
                        const int two = group * 10 + text.at(i + 2).digitValue();
                        if (two >= 1 && two <= groups) {
                            group = two;
                            used = 2;
                        }
                    }
                    if (group >= 1 && group <= groups) {
                        out += m.text(input, group);
                        i += used;
                    } else {
                        out += c; // "$n" past the groups stays as written
                    }
                } else {
                    out += c;
                }
            }
        }
        // The next gap of unchanged input starts where this match ended.
        last = m.end(0);
    }
    out += input.mid(last);
    return out;
}

Variant RegExpObject::invoke(const QString& name, unsigned kinds, Args& args)
{
    const int id = members().find(name);
    if (id < 0)
        raise(err::NotSupported);
    // Assignments are accepted only for the four properties, and the assigned value is taken out
    // of args before the count check.
    if (isPut(kinds)) {
        Variant value = takePutValue(args);
        checkCount(args, 0, 0);
        switch (id) {
        case Pattern: pattern_ = value.toString(); return {};
        case IgnoreCase: ignoreCase_ = value.toBool(); return {};
        case Global: global_ = value.toBool(); return {};
        case Multiline: multiline_ = value.toBool(); return {};
        default: raise(err::WrongArguments);
        }
    }
    switch (id) {
    case Pattern: checkCount(args, 0, 0); return pattern_;
    case IgnoreCase: checkCount(args, 0, 0); return ignoreCase_;
    case Global: checkCount(args, 0, 0); return global_;
    case Multiline: checkCount(args, 0, 0); return multiline_;
    case Test:
        checkCount(args, 1, 1);
        // Test looks for a single match whatever Global says.
        return !matches(args[0].toString(), false).empty();
    case Execute: {
        checkCount(args, 1, 1);
        const QString input = args[0].toString();
        std::vector<Variant> items;
        // Execute honours Global. A submatch that took no part in the match becomes a default
        // Variant.
        for (const regex::Match& m : matches(input, global_)) {
            std::vector<Variant> subs;
            for (int g = 1; g < m.groupCount(); ++g)
                subs.push_back(m.matched(g) ? Variant(m.text(input, g)) : Variant());
            items.emplace_back(Ref<Dispatch>(new MatchObject(m.text(input, 0), m.start(0), std::move(subs))));
        }
        return collection(QStringLiteral("IMatchCollection2"), std::move(items));
    }
    case Replace:
        checkCount(args, 2, 2);
        return replace(args[0].toString(), args[1]);
    }
    raise(err::NotSupported);
}

std::vector<InspectMember> RegExpObject::inspect()
{
    return {{QStringLiteral("Pattern"), pattern_, QStringLiteral(".Pattern")},
            {QStringLiteral("IgnoreCase"), ignoreCase_, QStringLiteral(".IgnoreCase")},
            {QStringLiteral("Global"), global_, QStringLiteral(".Global")},
            {QStringLiteral("Multiline"), multiline_, QStringLiteral(".Multiline")}};
}

Variant MatchObject::invoke(const QString& name, unsigned kinds, Args& args)
{
    // Value and the empty (default) name share id 1.
    static const MemberTable table{{"Value", 1}, {"", 1}, {"FirstIndex", 2}, {"Length", 3}, {"SubMatches", 4}};
    const int id = table.find(name);
    if (id < 0)
        raise(err::NotSupported);
    if (isPut(kinds))
        raise(err::WrongArguments);
    // Arguments are handed on to the collection's default member instead of being rejected by the
    // count check.
    if (id == 4)
        return applyToDefault(collection(QStringLiteral("ISubMatches"), subMatches_), args);
    checkCount(args, 0, 0);
    switch (id) {
    case 1: return value_;
    case 2: return int32_t(firstIndex_);
    // Length is the match text's size in QString units.
    case 3: return int32_t(value_.size());
    }
    raise(err::NotSupported);
}

std::vector<InspectMember> MatchObject::inspect()
{
    return {{QStringLiteral("Value"), value_, QStringLiteral(".Value")},
            {QStringLiteral("FirstIndex"), int32_t(firstIndex_), QStringLiteral(".FirstIndex")},
            {QStringLiteral("Length"), int32_t(value_.size()), QStringLiteral(".Length")},
            {QStringLiteral("SubMatches"), collection(QStringLiteral("ISubMatches"), subMatches_),
             QStringLiteral(".SubMatches")}};
}

} // namespace orval::script::host
