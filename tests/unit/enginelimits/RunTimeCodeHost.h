#pragma once
// What the run-time code tests share: an engine with an "Out" object that collects what the
// script puts out, and this process's resident memory.

#include "script/runtime/scriptengine.h"

#include <QFile>
#include <QStringList>

#include <memory>

namespace runtimecodetest {

using namespace orval::script;

class Out : public Dispatch {
public:
    QString typeName() const override { return QStringLiteral("Out"); }
    Variant invoke(const QString&, unsigned, std::vector<Variant>& args) override
    {
        lines << (args.empty() ? QString() : args[0].toString());
        return Variant();
    }
    QStringList lines;
};

// Resident memory of this process in KB.
inline long residentKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

struct Host {
    explicit Host(bool jscript = false) : engine(jscript ? createJScriptEngine() : createVBScriptEngine())
    {
        engine->addNamedItem(QStringLiteral("Out"), Ref<Dispatch>(out.get()));
    }
    ScriptError run(const QString& text)
    {
        try {
            engine->run(engine->addScript(text, QStringLiteral("main"), QString()));
        } catch (const ScriptError& e) {
            return e;
        }
        return ScriptError();
    }
    size_t documents() const { return engine->documents().size(); }
    Ref<Out> out{new Out};
    std::unique_ptr<ScriptEngine> engine;
};

} // namespace runtimecodetest
