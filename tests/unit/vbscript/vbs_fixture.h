/*
 * Wraps a VBScript engine for tests: Capture collects everything the script writes, a WScript
 * named item whose Echo appends to that same buffer, and a Listener that answers breakpoints
 * through an optional callback. Engine builds these in member order, wires the site and WScript in
 * its constructor and destroys the script engine first. compile registers text as test.vbs, run
 * executes that document, and statementAt and textOf find statements in it by line.
 */
#pragma once
// A VBScript engine with captured output and a scriptable debugger, for the engine tests.

#include "script/runtime/scriptengine.h"

#include <QStringList>
#include <functional>
#include <gtest/gtest.h>

namespace vbstest {

using namespace orval::script;

class Capture : public ScriptSite {
public:
    void writeOut(const QString& text) override { out += text; }
    // Error output goes to the same buffer as normal output, so tests see both in the order they
    // were written.
    void writeErr(const QString& text) override { out += text; }
    // Returning false reports that no input is available to the script.
    bool readLine(QString&) override { return false; }
    QString out;
};

// Echo for the scripts under test.
class Echo : public Dispatch {
public:
    explicit Echo(Capture& c) : capture(c) {}
    QString typeName() const override { return QStringLiteral("Object"); }
    Variant invoke(const QString& name, unsigned, std::vector<Variant>& args) override
    {
        if (name.compare(QStringLiteral("Echo"), Qt::CaseInsensitive) != 0)
            throw ScriptError(438, QStringLiteral("Object doesn't support this property or method"));
        QStringList parts;
        for (auto& a : args)
            parts << a.toString();
        // Each argument goes through toString, and the parts are joined by single spaces, one line
        // per call.
        capture.out += parts.join(u' ') + u'\n';
        return Variant();
    }
    Capture& capture;
};

class Listener : public DebugListener {
public:
    std::function<ResumeAction(const BreakInfo&)> onBreakFn;
    std::vector<Document*> added;
    ResumeAction onBreak(const BreakInfo& info) override
    {
        // Without a callback, every break resumes with Continue.
        return onBreakFn ? onBreakFn(info) : ResumeAction::Continue;
    }
    void onDocumentAdded(Document* d) override { added.push_back(d); }
};

struct Engine {
    Capture capture;
    std::unique_ptr<ScriptEngine> engine = createVBScriptEngine();
    Listener listener;

    Engine()
    {
        engine->setSite(&capture);
        engine->addNamedItem(QStringLiteral("WScript"), Ref<Dispatch>(new Echo(capture)));
    }
    // Members die in reverse order, which would destroy listener before engine; resetting first
    // keeps the engine from outliving the capture and listener it may hold through setSite and
    // setListener.
    ~Engine() { engine.reset(); }
    DebugController& ctl() { return engine->debugController(); }
    void debug() { ctl().setListener(&listener); }
    Document* compile(const QString& text) { return engine->addScript(text, QStringLiteral("test.vbs"), QString()); }
    void run(const QString& text) { engine->run(compile(text)); }

    // The statement whose text starts with `prefix` on the given 0-based line.
    static Statement* statementAt(Document* doc, int line, const QString& prefix = QString())
    {
        // Lines are 0-based, and the range runs up to the start of the next line.
        const uint32_t start = doc->lineStart(line);
        const uint32_t end = doc->lineStart(line + 1);
        // With an empty prefix, the first statement on the line wins; nullptr when nothing
        // matches.
        for (Statement* s : doc->statementsStartingIn(start, end - start))
            if (prefix.isEmpty() || doc->text().mid(int(s->start), int(s->length)).startsWith(prefix))
                return s;
        return nullptr;
    }
    static QString textOf(const Statement* s)
    {
        return s ? s->document->text().mid(int(s->start), int(s->length)) : QString();
    }
};

inline std::string str(const QString& s) { return s.toStdString(); }

} // namespace vbstest
