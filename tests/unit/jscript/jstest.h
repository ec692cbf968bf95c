#pragma once
// Helpers of the JScript engine tests: an output object and a recording debug listener.

#include "script/runtime/scriptengine.h"

#include <QStringList>
#include <functional>

namespace jstest {

using namespace orval::script;

// `Out.Write(x)` appends the text of x; `Out.Lines` is their count.
class Output : public Dispatch {
public:
    QStringList lines;
    QString typeName() const override { return QStringLiteral("Output"); }
    Variant invoke(const QString& name, unsigned, std::vector<Variant>& args) override
    {
        if (name.compare(QLatin1String("Write"), Qt::CaseInsensitive) == 0) {
            QStringList parts;
            for (auto& a : args)
                parts << (a.isString() ? a.rawString() : a.debugText());
            lines << parts.join(QLatin1Char(' '));
            return Variant();
        }
        if (name == QLatin1String("Lines"))
            return Variant(int32_t(lines.size()));
        throw ScriptError(438, QStringLiteral("Object doesn't support this property or method"));
    }
    std::vector<InspectMember> inspect() override { return {{QStringLiteral("Lines"), Variant(int32_t(lines.size())), QStringLiteral(".Lines")}}; }
};

struct BreakRecord {
    BreakReason reason;
    QString text;   // the statement's text
    int line = -1;  // from 1
    int depth = 0;  // number of frames
    QString error;  // description for error breaks
};

class Recorder : public DebugListener {
public:
    ScriptEngine* engine = nullptr;
    std::vector<BreakRecord> breaks;
    std::vector<QString> documentsAdded;
    // Called at each break; returns the action. Default: continue.
    std::function<ResumeAction(const BreakInfo&, Recorder&)> onStop;

    ResumeAction onBreak(const BreakInfo& info) override
    {
        BreakRecord r;
        r.reason = info.reason;
        if (info.statement) {
            Document* d = info.statement->document;
            r.text = d->text().mid(info.statement->start, info.statement->length);
            r.line = d->lineOf(info.statement->start) + 1;
        }
        r.depth = int(engine->frames().size());
        if (info.error)
            r.error = info.error->description;
        breaks.push_back(r);
        return onStop ? onStop(info, *this) : ResumeAction::Continue;
    }
    void onDocumentAdded(Document* document) override { documentsAdded.push_back(document->name()); }

    QStringList lines() const
    {
        QStringList out;
        for (auto& b : breaks)
            out << QString::number(b.line);
        return out;
    }
};

inline Statement* statementOnLine(Document* d, int line1)
{
    for (Statement* s : d->statements())
        if (d->lineOf(s->start) + 1 == line1)
            return s;
    return nullptr;
}

// The member with this name, or null.
inline Ref<DebugProperty> member(const Ref<DebugProperty>& p, const QString& name)
{
    for (auto& m : p->members())
        if (m->name() == name)
            return m;
    return {};
}

} // namespace jstest
