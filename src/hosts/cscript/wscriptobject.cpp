/*
 * Implements the WScript object that the console host gives scripts, with its Arguments collection
 * and its three text streams, all answering late-bound calls through invoke by member name,
 * compared without regard to case. Each invoke checks the call kind and the argument count and
 * throws a numbered ScriptError on misuse. The streams read and write through the shared Console,
 * and Echo writes nothing in batch mode. Quit throws ScriptQuit for the host to catch, and Sleep
 * polls the stop callback so that a stop from the host ends the wait by throwing ScriptAbort.
 */
#include "hosts/cscript/wscriptobject.h"

#include "script/runtime/objectfactory.h"
#include "script/runtime/scripterror.h"

#include <QFileInfo>
#include <chrono>
#include <thread>

namespace orval::hosts {

using script::Dispatch;
using script::InspectMember;
using script::Ref;
using script::ScriptError;
using script::Variant;

namespace {

const char* const kHostName = "Orvaler Script Host";
const char* const kVersion = "1.0";

[[noreturn]] void unsupported()
{
    throw ScriptError(438, QStringLiteral("Object doesn't support this property or method"));
}

[[noreturn]] void wrongArguments()
{
    throw ScriptError(450, QStringLiteral("Wrong number of arguments or invalid property assignment"));
}

// Accepts only method calls and property reads, so a property assignment fails with error 450.
void requireGet(unsigned kinds)
{
    if (!(kinds & (script::InvokeMethod | script::InvokePropertyGet)))
        wrongArguments();
}

// "echo", "Echo" and "ECHO" all match "Echo".
bool is(const QString& name, const char* what)
{
    return name.compare(QLatin1String(what), Qt::CaseInsensitive) == 0;
}

// Walks its own copy of the list, so each newEnum call starts again at the first argument.
class ArgumentsEnumerator : public script::Enumerator {
public:
    explicit ArgumentsEnumerator(QStringList items) : items_(std::move(items)) {}
    bool next(Variant& out) override
    {
        if (pos_ >= items_.size())
            return false;
        out = Variant(items_[pos_++]);
        return true;
    }

private:
    QStringList items_;
    qsizetype pos_ = 0;
};

// WScript.Arguments: Item(i) (also the default member), Count, Length, For Each.
class ArgumentsObject : public Dispatch {
public:
    explicit ArgumentsObject(QStringList items) : items_(std::move(items)) {}
    QString typeName() const override { return QStringLiteral("Object"); }

    Variant invoke(const QString& name, unsigned kinds, std::vector<Variant>& args) override
    {
        requireGet(kinds);
        // An empty name is the default member, so Arguments(0) and Arguments.Item(0) both arrive
        // here.
        if (name.isEmpty() || is(name, "Item")) {
            if (args.size() != 1)
                wrongArguments();
            // Indexes count from 0: with two arguments, 1 is the last valid index and 2 fails with
            // error 9.
            const int32_t index = args[0].toLong();
            if (index < 0 || index >= items_.size())
                throw ScriptError(9, QStringLiteral("Subscript out of range"));
            return Variant(items_[index]);
        }
        if (is(name, "Count") || is(name, "Length")) {
            if (!args.empty())
                wrongArguments();
            return Variant(int32_t(items_.size()));
        }
        // Unnamed returns this same object, so it lists exactly the same items.
        if (is(name, "Unnamed"))
            return Variant(Ref<Dispatch>(this));
        unsupported();
    }

    script::Ref<script::Enumerator> newEnum() override { return Ref<script::Enumerator>(new ArgumentsEnumerator(items_)); }

    // Rows for a debugger view: a Count row, then one row per argument, each paired with the text
    // that selects it, such as ".Count" or "(0)".
    std::vector<InspectMember> inspect() override
    {
        std::vector<InspectMember> out;
        out.push_back({QStringLiteral("Count"), Variant(int32_t(items_.size())), QStringLiteral(".Count")});
        for (int i = 0; i < items_.size(); ++i)
            out.push_back({QStringLiteral("(%1)").arg(i), Variant(items_[i]), QStringLiteral("(%1)").arg(i)});
        return out;
    }

private:
    QStringList items_;
};

// WScript.StdIn / StdOut / StdErr.
class TextStreamObject : public Dispatch {
public:
    enum Kind { In, Out, Err };
    TextStreamObject(Kind kind, Console& console) : kind_(kind), console_(console) {}
    QString typeName() const override { return QStringLiteral("TextStream"); }

    Variant invoke(const QString& name, unsigned kinds, std::vector<Variant>& args) override
    {
        requireGet(kinds);
        // The input stream answers only the reading members; any other name on StdIn, Write and
        // Close included, fails with error 438.
        if (kind_ == In) {
            if (is(name, "ReadLine")) {
                QString line;
                if (!console_.readLine(line))
                    throw ScriptError(62, QStringLiteral("Input past end of file"));
                return Variant(line);
            }
            // Joins every remaining line with "\n" and adds none at the end; at end of input the
            // result is an empty string.
            if (is(name, "ReadAll")) {
                QString all, line;
                bool first = true;
                while (console_.readLine(line)) {
                    if (!first)
                        all += u'\n';
                    all += line;
                    first = false;
                }
                return Variant(all);
            }
            if (is(name, "AtEndOfStream") || is(name, "AtEndOfLine"))
                return Variant(console_.atEndOfInput());
            unsupported();
        }
        // Out and Err share every writing member below and differ only in the console channel they
        // write to.
        auto write = [&](const QString& text) {
            if (kind_ == Out)
                console_.writeOut(text);
            else
                console_.writeErr(text);
        };
        if (is(name, "Write")) {
            if (args.size() != 1)
                wrongArguments();
            write(args[0].toString());
            return {};
        }
        if (is(name, "WriteLine")) {
            if (args.size() > 1)
                wrongArguments();
            // With no argument, WriteLine writes only the newline.
            write((args.empty() ? QString() : args[0].toString()) + u'\n');
            return {};
        }
        if (is(name, "WriteBlankLines")) {
            if (args.size() != 1)
                wrongArguments();
            const int32_t n = args[0].toLong();
            // A count of zero or less writes nothing, and the count is capped at 1 << 20: 5 writes
            // five newlines, 2000000 writes 1048576.
            if (n > 0)
                write(QString(qMin(n, 1 << 20), u'\n'));
            return {};
        }
        // Reached only for StdOut and StdErr; it accepts the call and does nothing.
        if (is(name, "Close"))
            return {};
        unsupported();
    }

private:
    Kind kind_;
    Console& console_;
};

} // namespace

// The arguments object and the streams are built once here, so every read of Arguments or StdOut
// returns the same object.
WScriptObject::WScriptObject(WScriptInfo info, Console& console, std::function<bool()> stopRequested)
    : info_(std::move(info)), console_(console), stopRequested_(std::move(stopRequested)),
      arguments_(new ArgumentsObject(info_.arguments)),
      stdIn_(new TextStreamObject(TextStreamObject::In, console)),
      stdOut_(new TextStreamObject(TextStreamObject::Out, console)),
      stdErr_(new TextStreamObject(TextStreamObject::Err, console))
{
}

Variant WScriptObject::sleep(std::vector<Variant>& args)
{
    if (args.size() != 1)
        wrongArguments();
    // Sleep 45 runs slices of 20, 20 and about 5 ms, checking the stop callback before each slice.
    const int32_t ms = args[0].toLong();
    if (ms < 0)
        throw ScriptError(5, QStringLiteral("Invalid procedure call or argument"));
    // Slices keep a time-out or an abort prompt even during a long sleep.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        // The host is ending the script (time-out): unwind as the interpreter would at its
        // next statement, which a script that ends with the Sleep would never reach.
        if (stopRequested_ && stopRequested_())
            throw script::ScriptAbort{};
        // The last slice shrinks to the time left, so the wait does not overrun its end by a whole
        // slice.
        const auto left = end - std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(left, std::chrono::milliseconds(20)));
    }
    return {};
}

Variant WScriptObject::invoke(const QString& name, unsigned kinds, std::vector<Variant>& args)
{
    // Timeout is the only writable member, so it is handled before requireGet, which refuses every
    // put.
    const bool put = kinds & (script::InvokePropertyPut | script::InvokePropertyPutRef);
    if (is(name, "Timeout") && put) {
        if (args.size() != 1)
            wrongArguments();
        // Only the stored value changes; a later read of Timeout returns it.
        info_.timeoutSeconds = args[0].toLong();
        return {};
    }
    requireGet(kinds);
    if (is(name, "Echo")) {
        if (console_.batch())
            return {};
        QString line;
        // Arguments are joined with single spaces: Echo 1, "a" writes "1 a" and a newline.
        for (size_t i = 0; i < args.size(); ++i) {
            if (i)
                line += u' ';
            line += args[i].toString();
        }
        console_.writeOut(line + u'\n');
        return {};
    }
    if (is(name, "Quit")) {
        // Quit unwinds the script as an exception that carries the exit code; with no argument the
        // code keeps the default of ScriptQuit.
        script::ScriptQuit quit;
        if (!args.empty())
            quit.exitCode = args[0].toLong();
        throw quit;
    }
    if (is(name, "Sleep"))
        return sleep(args);
    if (is(name, "CreateObject")) {
        // One or two arguments are accepted, but only the first, the name of the class, is used.
        if (args.empty() || args.size() > 2)
            wrongArguments();
        return Variant(script::ObjectFactory::instance().create(args[0].toString()));
    }
    // Apart from Arguments, every member below is a read that takes no arguments.
    if (!args.empty() && !is(name, "Arguments"))
        wrongArguments();
    if (is(name, "Arguments")) {
        if (args.empty())
            return Variant(arguments_);
        // WScript.Arguments(i) hands the index to the default member of the arguments object.
        return arguments_->invoke(QString(), script::InvokeMethod, args);
    }
    if (is(name, "ScriptName"))
        return Variant(QFileInfo(info_.scriptFullName).fileName());
    if (is(name, "ScriptFullName"))
        return Variant(info_.scriptFullName);
    // An empty name is the default member of WScript and yields the host name.
    if (is(name, "Name") || name.isEmpty())
        return Variant(QString::fromLatin1(kHostName));
    if (is(name, "FullName"))
        return Variant(info_.hostFullName);
    // Path is the folder that holds the host program.
    if (is(name, "Path"))
        return Variant(QFileInfo(info_.hostFullName).absolutePath());
    if (is(name, "Version"))
        return Variant(QString::fromLatin1(kVersion));
    if (is(name, "BuildVersion"))
        return Variant(int32_t(1));
    // True exactly when the console is not in batch mode, the same switch that silences Echo.
    if (is(name, "Interactive"))
        return Variant(!console_.batch());
    if (is(name, "Timeout"))
        return Variant(int32_t(info_.timeoutSeconds));
    if (is(name, "StdIn"))
        return Variant(stdIn_);
    if (is(name, "StdOut"))
        return Variant(stdOut_);
    if (is(name, "StdErr"))
        return Variant(stdErr_);
    unsupported();
}

// The debugger view shows a fixed subset of the members, read afresh on each call.
std::vector<InspectMember> WScriptObject::inspect()
{
    return {
        {QStringLiteral("Name"), Variant(QString::fromLatin1(kHostName)), QStringLiteral(".Name")},
        {QStringLiteral("ScriptName"), Variant(QFileInfo(info_.scriptFullName).fileName()), QStringLiteral(".ScriptName")},
        {QStringLiteral("ScriptFullName"), Variant(info_.scriptFullName), QStringLiteral(".ScriptFullName")},
        {QStringLiteral("Arguments"), Variant(arguments_), QStringLiteral(".Arguments")},
        {QStringLiteral("Interactive"), Variant(!console_.batch()), QStringLiteral(".Interactive")},
        {QStringLiteral("Version"), Variant(QString::fromLatin1(kVersion)), QStringLiteral(".Version")},
    };
}

} // namespace orval::hosts
