/*
 * Implements the WScript object and its Arguments collection. invoke maps each name through a
 * member table. Interactive is the only member that can be assigned. StdIn, StdOut and StdErr are
 * TextStreams made once in the constructor over hostEnvironment, so every access returns the same
 * objects. Echo writes to the host's output directly, not through stdOut_. WshArguments keeps the
 * raw argument list and builds new Named and Unnamed views from it on each access.
 */
#include "script/hostobjects/wscriptobject.h"

#include "script/hostobjects/hostenvironment.h"
#include "script/hostobjects/textstream.h"
#include "script/runtime/objectfactory.h"

#include <QFileInfo>

namespace orval::script::host {

namespace {

enum Member {
    Echo, Arguments, ScriptName, ScriptFullName, Path, FullName, Name, Version, BuildVersion,
    Interactive, Quit, Sleep, StdIn, StdOut, StdErr, CreateObject, GetObject, ConnectObject,
    DisconnectObject, Application
};

const MemberTable& members()
{
    // The empty name maps to Name, so the object's default member gives the host name.
    static const MemberTable table{
        {"Echo", Echo}, {"Arguments", Arguments}, {"ScriptName", ScriptName},
        {"ScriptFullName", ScriptFullName}, {"Path", Path}, {"FullName", FullName},
        {"Name", Name}, {"", Name}, {"Version", Version}, {"BuildVersion", BuildVersion},
        {"Interactive", Interactive}, {"Quit", Quit}, {"Sleep", Sleep}, {"StdIn", StdIn},
        {"StdOut", StdOut}, {"StdErr", StdErr}, {"CreateObject", CreateObject},
        {"GetObject", GetObject}, {"ConnectObject", ConnectObject},
        {"DisconnectObject", DisconnectObject}, {"Application", Application}};
    return table;
}

// Echo's text of one value: like the language's string conversion, with Null and objects
// without a default value written out instead of failing.
QString echoText(const Variant& value)
{
    // Nothing raises ObjectRequired, while Null is written as the word Null.
    if (value.isNull())
        return QStringLiteral("Null");
    if (value.isNothing())
        raise(err::ObjectRequired);
    return value.toString();
}

// A lone "/" is an unnamed argument; "/x" is named.
bool isNamed(const QString& arg)
{
    return arg.size() > 1 && arg.startsWith(QLatin1Char('/'));
}

// Splits at the first colon: "/out:a:b" gives name "out" and value "a:b", while "/v" gives name
// "v" with no value.
void splitNamed(const QString& arg, QString& name, QString& value, bool& hasValue)
{
    const qsizetype colon = arg.indexOf(QLatin1Char(':'));
    hasValue = colon > 0;
    name = hasValue ? arg.mid(1, colon - 1) : arg.mid(1);
    value = hasValue ? arg.mid(colon + 1) : QString();
}

// WScript.Arguments.Named: Item(name) (default; Empty for a name not given or given
// without a value), Exists(name), Count, Length, For Each over the names.
class NamedArguments : public Dispatch {
public:
    // Named arguments are kept in command-line order, duplicates included.
    explicit NamedArguments(const QStringList& arguments)
    {
        for (const QString& a : arguments) {
            if (!isNamed(a))
                continue;
            Entry e;
            splitNamed(a, e.name, e.value, e.hasValue);
            entries_.push_back(e);
        }
    }
    QString typeName() const override { return QStringLiteral("IWshNamed"); }

    Variant invoke(const QString& name, unsigned kinds, Args& args) override
    {
        // 1 is Item, also the default member; 2 is Exists; 3 is Count and Length.
        static const MemberTable table{{"Item", 1}, {"", 1}, {"Exists", 2}, {"Count", 3}, {"Length", 3}};
        const int id = table.find(name);
        if (id < 0)
            raise(err::NotSupported);
        if (isPut(kinds))
            raise(err::WrongArguments);
        if (id == 3) {
            checkCount(args, 0, 0);
            return int32_t(entries_.size());
        }
        checkCount(args, 1, 1);
        const Entry* e = find(args[0].toString());
        if (id == 2)
            return e != nullptr;
        // "/v" given without a value makes Exists true but Item Empty.
        return e && e->hasValue ? Variant(e->value) : Variant();
    }

    // Enumerates the names in order; a repeated name appears once per occurrence.
    Ref<Enumerator> newEnum() override
    {
        std::vector<Variant> names;
        for (const Entry& e : entries_)
            names.emplace_back(e.name);
        return makeRef<ListEnumerator>(std::move(names));
    }

    std::vector<InspectMember> inspect() override
    {
        std::vector<InspectMember> out;
        for (const Entry& e : entries_)
            out.push_back({e.name, e.hasValue ? Variant(e.value) : Variant(),
                           QStringLiteral(".Item(%1)").arg(literalFor(Variant(e.name)))});
        return out;
    }

private:
    struct Entry {
        QString name, value;
        bool hasValue = false;
    };
    const Entry* find(const QString& name) const
    {
        // Later occurrences of a name win, as on the platform's command line.
        for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
            if (it->name.compare(name, Qt::CaseInsensitive) == 0)
                return &*it;
        return nullptr;
    }
    std::vector<Entry> entries_;
};

} // namespace

QString scriptHostName()
{
    return QStringLiteral("Orvaler Script Host");
}

// The three streams are created once here and live as long as this object.
WScriptObject::WScriptObject(WScriptInfo info)
    : info_(std::move(info)),
      arguments_(new WshArguments(info_.arguments)),
      stdIn_(TextStream::reader([](QString& line) { return hostEnvironment().readLine(line); })),
      stdOut_(TextStream::writer([](const QString& text) { hostEnvironment().writeOut(text); })),
      stdErr_(TextStream::writer([](const QString& text) { hostEnvironment().writeErr(text); }))
{
}

Variant WScriptObject::invoke(const QString& name, unsigned kinds, Args& args)
{
    const int id = members().find(name);
    if (id < 0)
        raise(err::NotSupported);
    if (isPut(kinds)) {
        // The value is taken before the count check, so any extra argument is refused.
        Variant value = takePutValue(args);
        checkCount(args, 0, 0);
        if (id != Interactive)
            raise(err::WrongArguments);
        info_.interactive = value.toBool();
        return {};
    }
    const QFileInfo script(info_.scriptFullName);
    const QFileInfo host(info_.hostFullName);
    switch (id) {
    case Echo: {
        QStringList parts;
        // Missing arguments are skipped. The rest are joined with single spaces and a final LF.
        for (size_t i = 0; i < args.size(); ++i)
            if (!isMissing(args, i))
                parts << echoText(args[i]);
        hostEnvironment().writeOut(parts.join(QLatin1Char(' ')) + QLatin1Char('\n'));
        return {};
    }
    case Arguments: return applyToDefault(Variant(arguments_), args);
    case ScriptName: checkCount(args, 0, 0); return script.fileName();
    case ScriptFullName: checkCount(args, 0, 0); return info_.scriptFullName;
    // The folder of the host program, not of the script.
    case Path: checkCount(args, 0, 0); return host.absolutePath();
    case FullName: checkCount(args, 0, 0); return info_.hostFullName;
    case Name: checkCount(args, 0, 0); return scriptHostName();
    // The feature level scripts test for (If WScript.Version < "5.6" ...), not this
    // program's own version.
    case Version: checkCount(args, 0, 0); return QStringLiteral("5.8");
    case BuildVersion: checkCount(args, 0, 0); return int32_t(1);
    case Interactive: checkCount(args, 0, 0); return info_.interactive;
    // Returns this same object.
    case Application: checkCount(args, 0, 0); return Variant(Ref<Dispatch>(this));
    case Quit:
        checkCount(args, 0, 1);
        // Thrown to end the script, with exit code 0 when no argument is given.
        throw ScriptQuit{longArg(args, 0, 0)};
    case Sleep: {
        checkCount(args, 1, 1);
        const int32_t ms = args[0].toLong();
        if (ms < 0)
            raise(err::InvalidCall);
        interruptibleSleep(ms);
        return {};
    }
    case StdIn: checkCount(args, 0, 0); return Variant(stdIn_);
    case StdOut: checkCount(args, 0, 0); return Variant(stdOut_);
    case StdErr: checkCount(args, 0, 0); return Variant(stdErr_);
    case CreateObject:
        checkCount(args, 1, 2);
        // An empty prefix is accepted; a non-empty one would need event sinks.
        if (!isMissing(args, 1) && !stringArg(args, 1).isEmpty())
            raise(err::NotSupported); // event sinks
        return Variant(ObjectFactory::instance().create(args[0].toString()));
    case GetObject: {
        checkCount(args, 0, 2);
        // Only the form that asks for a new object of a class can be served here.
        if (stringArg(args, 0).isEmpty() && !stringArg(args, 1).isEmpty())
            return Variant(ObjectFactory::instance().create(stringArg(args, 1)));
        raise(err::CannotCreateObject);
    }
    case ConnectObject:
    case DisconnectObject:
        raise(err::NotSupported);
    }
    raise(err::NotSupported);
}

std::vector<InspectMember> WScriptObject::inspect()
{
    return {{QStringLiteral("Name"), scriptHostName(), QStringLiteral(".Name")},
            {QStringLiteral("ScriptName"), QFileInfo(info_.scriptFullName).fileName(), QStringLiteral(".ScriptName")},
            {QStringLiteral("ScriptFullName"), info_.scriptFullName, QStringLiteral(".ScriptFullName")},
            {QStringLiteral("FullName"), info_.hostFullName, QStringLiteral(".FullName")},
            {QStringLiteral("Interactive"), info_.interactive, QStringLiteral(".Interactive")},
            {QStringLiteral("Arguments"), Variant(arguments_), QStringLiteral(".Arguments")}};
}

// The ids are 1 Item (also the default), 2 Count and Length, 3 Named, and 4 Unnamed.
Variant WshArguments::invoke(const QString& name, unsigned kinds, Args& args)
{
    static const MemberTable table{{"Item", 1}, {"", 1}, {"Count", 2}, {"Length", 2},
                                   {"Named", 3}, {"Unnamed", 4}};
    const int id = table.find(name);
    if (id < 0)
        raise(err::NotSupported);
    if (isPut(kinds))
        raise(err::WrongArguments);
    switch (id) {
    case 1: {
        checkCount(args, 1, 1);
        const int32_t i = args[0].toLong();
        // Indices start at 0; an index past the last argument raises SubscriptOutOfRange.
        if (i < 0 || i >= arguments_.size())
            raise(err::SubscriptOutOfRange);
        return arguments_.at(i);
    }
    case 2:
        checkCount(args, 0, 0);
        return int32_t(arguments_.size());
    case 3:
        // A new NamedArguments is parsed from all the arguments on each access.
        return applyToDefault(Variant(Ref<Dispatch>(new NamedArguments(arguments_))), args);
    case 4: {
        // The list is copied into the lambda, so the collection holds a fixed snapshot of the
        // arguments that are not named.
        std::vector<Variant> items;
        for (const QString& a : arguments_)
            if (!isNamed(a))
                items.emplace_back(a);
        ReadOnlyCollection::Source source;
        source.typeName = QStringLiteral("IWshUnnamed");
        source.items = [items] { return items; };
        return applyToDefault(Variant(Ref<Dispatch>(new ReadOnlyCollection(std::move(source)))), args);
    }
    }
    raise(err::NotSupported);
}

// Enumerates every argument, named ones included.
Ref<Enumerator> WshArguments::newEnum()
{
    std::vector<Variant> items;
    for (const QString& a : arguments_)
        items.emplace_back(a);
    return makeRef<ListEnumerator>(std::move(items));
}

std::vector<InspectMember> WshArguments::inspect()
{
    // Count comes first, then one entry per argument by index.
    std::vector<InspectMember> out{{QStringLiteral("Count"), int32_t(arguments_.size()), QStringLiteral(".Count")}};
    for (int i = 0; i < arguments_.size(); ++i)
        out.push_back({QStringLiteral("Item(%1)").arg(i), arguments_.at(i), QStringLiteral(".Item(%1)").arg(i)});
    return out;
}

} // namespace orval::script::host
