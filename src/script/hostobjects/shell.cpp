/*
 * Implements the shell object and the environment collection it hands out. Environment reads take
 * a new QProcessEnvironment snapshot on each call, while writes go through qputenv and qunsetenv,
 * so changes show up on the next read. parseRegName splits registry paths into hive, key and
 * value, and misses are raised with the file-not-found code. Run and Exec both expand %NAME%
 * references before the command is used.
 */
#include "script/hostobjects/shell.h"

#include "script/hostobjects/commandline.h"
#include "script/hostobjects/fspath.h"
#include "script/hostobjects/hostenvironment.h"
#include "script/hostobjects/specialfolders.h"
#include "script/hostobjects/wshexec.h"
#include "util/registry.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>

namespace orval::script::host {

namespace {

enum Member {
    ExpandEnvironmentStrings, Environment, CurrentDirectory, Run, Popup, RegRead, RegWrite,
    RegDelete, Exec, SpecialFolders
};

const MemberTable& members()
{
    static const MemberTable table{{"ExpandEnvironmentStrings", ExpandEnvironmentStrings},
                                   {"Environment", Environment},
                                   {"CurrentDirectory", CurrentDirectory},
                                   {"Run", Run},
                                   {"Popup", Popup},
                                   {"RegRead", RegRead},
                                   {"RegWrite", RegWrite},
                                   {"RegDelete", RegDelete},
                                   {"Exec", Exec},
                                   {"SpecialFolders", SpecialFolders}};
    return table;
}

// Raised, with the matching message, when a program cannot be started and when a registry path
// cannot be resolved.
constexpr int32_t kFileNotFoundHr = int32_t(0x80070002u);

[[noreturn]] void cannotFind()
{
    raise(kFileNotFoundHr, QStringLiteral("The system cannot find the file specified."));
}

// Environment names: exact first, then without regard to case, as scripts written for a
// system with case-insensitive names expect.
QString lookupVariable(const QString& name, bool* found)
{
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (env.contains(name)) {
        *found = true;
        return env.value(name);
    }
    // If several names differ only by case, the first one in keys() order wins.
    for (const QString& key : env.keys()) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            *found = true;
            return env.value(key);
        }
    }
    *found = false;
    return QString();
}

// The first button of a Popup's button set, or the one its default-button bits choose.
int32_t defaultButton(int32_t type)
{
    // The row is the low three bits of type and the column is bits 8–9. For example, type 4 + 256
    // selects sets[4][1] = 7, a column value of 3 falls back to column 0, and sets 6 and 7 return
    // 1.
    static const int32_t sets[6][3] = {{1, 1, 1}, {1, 2, 2}, {3, 4, 5}, {6, 7, 2}, {6, 7, 7}, {4, 2, 2}};
    const int set = type & 7;
    if (set > 5)
        return 1;
    const int which = (type >> 8) & 3;
    return sets[set][which > 2 ? 0 : which];
}

// isKey is true when nothing follows the hive or the path ends in "\".
struct RegName {
    RegHive hive;
    QString key;
    QString value; // empty with isKey
    bool isKey;
};

// Accepts only HKCU and HKCR, in short or long form and in any case. "HKCU\Software\App\Name"
// gives key "Software\App" and value "Name". "HKCU\Software\App\" gives key "Software\App\" marked
// as a key. "HKCU\Name" gives an empty key and value "Name".
RegName parseRegName(const QString& text)
{
    const qsizetype slash = text.indexOf(QLatin1Char('\\'));
    const QString root = (slash < 0 ? text : text.left(slash)).toUpper();
    RegName out;
    if (root == QLatin1String("HKCU") || root == QLatin1String("HKEY_CURRENT_USER"))
        out.hive = RegHive::CurrentUser;
    else if (root == QLatin1String("HKCR") || root == QLatin1String("HKEY_CLASSES_ROOT"))
        out.hive = RegHive::ClassesRoot;
    else
        raise(kFileNotFoundHr, QStringLiteral("Invalid root in registry key \"%1\".").arg(text));
    const QString rest = slash < 0 ? QString() : text.mid(slash + 1);
    out.isKey = rest.isEmpty() || rest.endsWith(QLatin1Char('\\'));
    if (out.isKey) {
        out.key = rest;
    } else {
        const qsizetype last = rest.lastIndexOf(QLatin1Char('\\'));
        out.key = last < 0 ? QString() : rest.left(last);
        out.value = rest.mid(last + 1);
    }
    return out;
}

Variant regRead(const QString& text)
{
    const RegName name = parseRegName(text);
    const TRegistryKey key = TRegistryKey::openRead(name.hive, name.key);
    // A key name ending in "\" reads the key's default value.
    const QString valueName = name.isKey ? QString() : name.value;
    // A missing value, a value type other than String or Integer, or a registry exception from
    // these reads all end in the file-not-found error below.
    try {
        switch (key.valueType(valueName)) {
        case RegValueType::String: return key.readString(valueName);
        case RegValueType::Integer: return key.readInteger(valueName);
        case RegValueType::None:
            break;
        }
    } catch (const ERegistryException&) {
    }
    raise(kFileNotFoundHr,
          QStringLiteral("Unable to open registry key \"%1\" for reading.").arg(text));
}

void regWrite(const QString& text, const Variant& value, const QString& type)
{
    const RegName name = parseRegName(text);
    const QString kind = type.isEmpty() ? QString() : type.toUpper();
    try {
        const TRegistryKey key = TRegistryKey::openWrite(name.hive, name.key);
        const QString valueName = name.isKey ? QString() : name.value;
        // With REG_DWORD, or with no type and a numeric value, an integer is written. With no
        // type, REG_SZ or REG_EXPAND_SZ, a string is written. For example, RegWrite p, 5 stores an
        // integer and RegWrite p, "5" stores a string. Any other type name raises InvalidCall.
        if (kind == QLatin1String("REG_DWORD") || (kind.isEmpty() && value.isNumeric()))
            key.writeInteger(valueName, value.toLong());
        else if (kind.isEmpty() || kind == QLatin1String("REG_SZ") || kind == QLatin1String("REG_EXPAND_SZ"))
            key.writeString(valueName, value.toString());
        else
            raise(err::InvalidCall);
    } catch (const ERegistryException& e) {
        // Registry failures on open or write are reported as PermissionDenied with the library's
        // message.
        raise(err::PermissionDenied, e.message());
    }
}

void regDelete(const QString& text)
{
    const RegName name = parseRegName(text);
    bool done;
    if (name.isKey) {
        // Refuses to delete a hive root such as "HKCU\".
        if (name.key.isEmpty())
            raise(err::InvalidCall);
        done = TRegistry::deleteKey(name.hive, name.key);
    } else {
        done = TRegistry::deleteValue(name.hive, name.key, name.value);
    }
    if (!done)
        raise(kFileNotFoundHr,
              QStringLiteral("Unable to remove registry key \"%1\".").arg(text));
}

int32_t run(const QString& command, bool wait)
{
    // The command is expanded and split, and its first part is converted to a native path. Without
    // waiting, the program is started detached and 0 is returned.
    const QStringList parts = splitCommandLine(expandEnvironmentStrings(command));
    if (parts.isEmpty() || parts.first().isEmpty())
        raise(err::InvalidCall);
    const QString program = fspath::toNative(parts.first());
    const QStringList arguments = parts.mid(1);
    if (!wait) {
        if (!QProcess::startDetached(program, arguments))
            cannotFind();
        return 0;
    }
    QProcess process;
    // A waited program shares this process's console output and input.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    process.start(program, arguments);
    if (!process.waitForStarted(-1))
        cannotFind();
    // Waits in slices so that a script being stopped does not stay blocked; the program is
    // then ended with it.
    while (!process.waitForFinished(50)) {
        // Stops waiting once the process is no longer running, even though waitForFinished
        // returned false.
        if (process.state() == QProcess::NotRunning)
            break;
        if (hostEnvironment().stopRequested()) {
            process.kill();
            // Gives the killed program up to a second to exit, then reports -1.
            process.waitForFinished(1000);
            return -1;
        }
    }
    return process.exitCode();
}

Variant specialFolders()
{
    ReadOnlyCollection::Source source;
    source.typeName = QStringLiteral("IWshCollection");
    // Both item lists and name lookups resolve folder paths when the collection is used, not when
    // it is built.
    source.items = [] {
        std::vector<Variant> items;
        for (const QString& name : specialFolderNames())
            items.emplace_back(specialFolder(name));
        return items;
    };
    source.byName = [](const Variant& key) { return Variant(specialFolder(key.toString())); };
    return Variant(Ref<Dispatch>(new ReadOnlyCollection(std::move(source))));
}

} // namespace

// Replaces each %NAME% with its value. Unknown names are kept: "%NOPE%a%" with neither variable
// set stays "%NOPE%a%", and "%%" stays "%%".
QString expandEnvironmentStrings(const QString& text)
{
    QString out;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('%')) {
            out += c;
            ++i;
            continue;
        }
        const qsizetype close = text.indexOf(QLatin1Char('%'), i + 1);
        if (close < 0) {
            // An unmatched "%" and everything after it are copied as they are.
            out += text.mid(i);
            break;
        }
        const QString name = text.mid(i + 1, close - i - 1);
        bool found = false;
        // An empty name ("%%") is never looked up and counts as not found.
        const QString value = name.isEmpty() ? QString() : lookupVariable(name, &found);
        if (found) {
            out += value;
            i = close + 1;
        } else {
            // Left as written; the closing "%" may open the next name.
            out += QLatin1Char('%') + name;
            i = close;
        }
    }
    return out;
}

Variant WshShell::invoke(const QString& name, unsigned kinds, Args& args)
{
    const int id = members().find(name);
    if (id < 0)
        raise(err::NotSupported);
    // Only CurrentDirectory can be assigned; a relative path is made absolute before it becomes
    // current.
    if (isPut(kinds)) {
        Variant value = takePutValue(args);
        checkCount(args, 0, 0);
        if (id != CurrentDirectory)
            raise(err::WrongArguments);
        const QString dir = fspath::absolute(value.toString());
        if (!QDir::setCurrent(dir))
            raise(err::PathNotFound);
        return {};
    }
    switch (id) {
    case ExpandEnvironmentStrings:
        checkCount(args, 1, 1);
        return expandEnvironmentStrings(args[0].toString());
    case Environment:
        // "System", "User", "Process" and "Volatile" are all this process's environment.
        checkCount(args, 0, 1);
        return Variant(Ref<Dispatch>(new WshEnvironment()));
    case CurrentDirectory:
        checkCount(args, 0, 0);
        return QDir::currentPath();
    case Run:
        checkCount(args, 1, 3);
        // The third argument selects waiting. By default Run returns at once with 0.
        return run(args[0].toString(), boolArg(args, 2, false));
    case Popup: {
        checkCount(args, 1, 4);
        const QString title = stringArg(args, 2);
        const QString text = args[0].toString();
        // Writes "title: text" to the host's output, or only the text when no title is given.
        hostEnvironment().writeOut((title.isEmpty() ? text : title + QStringLiteral(": ") + text)
                                   + QLatin1Char('\n'));
        // Nobody can press a button on a console: the default button answers.
        return defaultButton(longArg(args, 3, 0));
    }
    case RegRead:
        checkCount(args, 1, 1);
        return regRead(args[0].toString());
    case RegWrite:
        checkCount(args, 2, 3);
        regWrite(args[0].toString(), args[1], stringArg(args, 2));
        return {};
    case RegDelete:
        checkCount(args, 1, 1);
        regDelete(args[0].toString());
        return {};
    case Exec:
        checkCount(args, 1, 1);
        // The command is expanded before WshExec receives it.
        return Variant(Ref<Dispatch>(new WshExec(expandEnvironmentStrings(args[0].toString()))));
    case SpecialFolders:
        // SpecialFolders("Desktop") passes the name on to the collection's Item.
        return applyToDefault(specialFolders(), args);
    }
    raise(err::NotSupported);
}

std::vector<InspectMember> WshShell::inspect()
{
    return {{QStringLiteral("CurrentDirectory"), QDir::currentPath(), QStringLiteral(".CurrentDirectory")}};
}

namespace {

// Sorted "NAME=value" strings, shared by Count and enumeration.
std::vector<Variant> environmentItems()
{
    std::vector<Variant> items;
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QStringList keys = env.keys();
    keys.sort();
    for (const QString& key : keys)
        items.emplace_back(key + QLatin1Char('=') + env.value(key));
    return items;
}

} // namespace

// Item and the default name share id 1, and Count and Length share id 2. Assigning Item(name) sets
// the variable in this process, rejecting empty names and names containing "=". Reading an unknown
// name returns an empty string.
Variant WshEnvironment::invoke(const QString& name, unsigned kinds, Args& args)
{
    static const MemberTable table{{"Item", 1}, {"", 1}, {"Count", 2}, {"Length", 2}, {"Remove", 3}};
    const int id = table.find(name);
    if (id < 0)
        raise(err::NotSupported);
    if (isPut(kinds)) {
        Variant value = takePutValue(args);
        checkCount(args, 1, 1);
        if (id != 1)
            raise(err::WrongArguments);
        const QString key = args[0].toString();
        if (key.isEmpty() || key.contains(QLatin1Char('=')))
            raise(err::InvalidCall);
        qputenv(key.toLocal8Bit().constData(), value.toString().toLocal8Bit());
        return {};
    }
    switch (id) {
    case 1: {
        checkCount(args, 1, 1);
        bool found = false;
        return lookupVariable(args[0].toString(), &found);
    }
    case 2:
        checkCount(args, 0, 0);
        // Count builds the whole sorted list only to measure it.
        return int32_t(environmentItems().size());
    case 3: {
        checkCount(args, 1, 1);
        const QString key = args[0].toString();
        if (!key.isEmpty() && !key.contains(QLatin1Char('=')))
            qunsetenv(key.toLocal8Bit().constData());
        return {};
    }
    }
    raise(err::NotSupported);
}

Ref<Enumerator> WshEnvironment::newEnum()
{
    return makeRef<ListEnumerator>(environmentItems());
}

std::vector<InspectMember> WshEnvironment::inspect()
{
    std::vector<InspectMember> out;
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QStringList keys = env.keys();
    keys.sort();
    for (const QString& key : keys)
        out.push_back({key, env.value(key), QStringLiteral(".Item(%1)").arg(literalFor(Variant(key)))});
    return out;
}

} // namespace orval::script::host
