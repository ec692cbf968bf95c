#include "script/vbscript/vbsengine.h"

#include "script/vbscript/vbsdebug.h"

namespace orval::script {

std::unique_ptr<ScriptEngine> createVBScriptEngine()
{
    return std::make_unique<vbs::VbsEngine>();
}

} // namespace orval::script

namespace orval::script::vbs {

namespace {

// An HRESULT raised by a script is reported as the language's own error when it is one:
// &h800A0009 is 9, &h8007000E (out of memory) is 7.
int32_t languageErrorNumber(int32_t number)
{
    const uint32_t hr = uint32_t(number);
    if ((hr & 0xFFFF0000u) == 0x800A0000u)
        return int32_t(hr & 0xFFFFu);
    switch (hr) {
    case 0x8007000Eu: return 7;   // E_OUTOFMEMORY
    case 0x80070057u: return 5;   // E_INVALIDARG
    case 0x80004001u: return 445; // E_NOTIMPL
    case 0x80004002u: return 430; // E_NOINTERFACE
    case 0x80070005u: return 70;  // E_ACCESSDENIED
    case 0x80070002u: return 53;  // file not found
    default: return number;
    }
}

// The Err object: the state of the last error, Raise and Clear.
class ErrObject : public Dispatch {
public:
    explicit ErrObject(std::shared_ptr<Interp*> in) : self_(std::move(in)) {}
    QString typeName() const override { return QStringLiteral("ErrObject"); }

    Variant invoke(const QString& name, unsigned kinds, std::vector<Variant>& args) override
    {
        // Err handed to a host object may outlive the engine.
        if (!*self_)
            throw ScriptError(438, errorText(438));
        Interp& in_ = **self_;
        const QString n = name.toLower();
        const bool put = kinds & (InvokePropertyPut | InvokePropertyPutRef);
        ErrState& e = in_.err;
        if (n.isEmpty() || n == u"number") {
            if (put) {
                e.number = args.back().toLong();
                e.description = e.number ? errorText(e.number) : QString();
                return Variant();
            }
            return Variant(e.number);
        }
        if (n == u"description") {
            if (put)
                return e.description = args.back().toString(), Variant();
            return Variant(e.description);
        }
        if (n == u"source") {
            if (put)
                return e.source = args.back().toString(), Variant();
            return Variant(e.source);
        }
        if (n == u"helpfile") {
            if (put)
                return e.helpFile = args.back().toString(), Variant();
            return Variant(e.helpFile);
        }
        if (n == u"helpcontext") {
            if (put)
                return e.helpContext = args.back().toLong(), Variant();
            return Variant(e.helpContext);
        }
        if (n == u"clear") {
            in_.requireSideEffects("Err.Clear");
            in_.clearErr();
            return Variant();
        }
        if (n == u"raise") {
            in_.requireSideEffects("Err.Raise");
            auto present = [&](size_t i) {
                return i < args.size() && !(args[i].type() == VarType::Error && uint32_t(args[i].rawError()) == 0x80020004u);
            };
            if (!present(0))
                throw ScriptError(450, errorText(450));
            const int32_t number = languageErrorNumber(args[0].toLong());
            if (number == 0)
                throw ScriptError(5, errorText(5));
            // What the call leaves out comes from the Err object when it still holds it.
            QString description = present(2) ? args[2].toString()
                                  : !e.description.isEmpty() ? e.description : errorText(number);
            QString source = present(1) ? args[1].toString()
                             : !e.source.isEmpty() ? e.source : QStringLiteral("VBScript runtime error");
            ScriptError err(number, description, source);
            if (present(3))
                in_.err.helpFile = args[3].toString();
            throw err;
        }
        throw ScriptError(438, errorText(438));
    }

    std::vector<InspectMember> inspect() override
    {
        if (!*self_)
            return {};
        const ErrState& e = (*self_)->err;
        return {{QStringLiteral("Number"), Variant(e.number), QStringLiteral(".Number")},
                {QStringLiteral("Description"), Variant(e.description), QStringLiteral(".Description")},
                {QStringLiteral("Source"), Variant(e.source), QStringLiteral(".Source")},
                {QStringLiteral("HelpFile"), Variant(e.helpFile), QStringLiteral(".HelpFile")},
                {QStringLiteral("HelpContext"), Variant(e.helpContext), QStringLiteral(".HelpContext")}};
    }

private:
    std::shared_ptr<Interp*> self_;
};

ScriptError compileFailure(const CompileError& ce, Document* doc)
{
    ScriptError e(ce.number, compileErrorText(ce.number), QStringLiteral("VBScript compilation error"));
    e.compileError = true;
    e.document = doc;
    if (doc) {
        const uint32_t pos = std::min<uint32_t>(ce.pos, uint32_t(doc->text().size()));
        e.line = doc->lineOf(pos);
        e.column = doc->columnOf(pos);
        e.sourceLine = doc->lineText(e.line);
    }
    return e;
}

} // namespace

VbsEngine::VbsEngine() : interp_(ctl_)
{
    Global* err = interp_.global(QStringLiteral("err"), QStringLiteral("Err"), true);
    err->value = Variant(Ref<Dispatch>(new ErrObject(interp_.self)));
    err->declared = true;
    err->isConst = true;
    interp_.execute = [this](const QString& text, bool global) { executeText(text, global); };
    interp_.evalText = [this](const QString& text) { return evalText(text); };
    interp_.errorHandled = [this](const Document* document) {
        // The handled error named nothing else: code let go of while errors unwound goes.
        std::vector<Program*> unused = std::move(unusedDuringErrors_);
        unusedDuringErrors_.clear();
        for (Program* p : unused)
            if (p->uses == 0)
                dropUnlessRunning(p);
        dropFinishedRuns();
        for (size_t i = awaitingErrors_.size(); document && i-- > 0;) {
            Program* p = awaitingErrors_[i];
            if (p->document == document) {
                awaitingErrors_.erase(awaitingErrors_.begin() + ptrdiff_t(i));
                interp_.releaseCode(p);
                break;
            }
        }
        interp_.codeAwaitsErrors = !awaitingErrors_.empty() || !unusedDuringErrors_.empty();
    };
    interp_.codeUnused = [this](Program* program) {
        if (interp_.closing)
            return; // the engine frees everything in a moment
        // An error on its way out may name this code (the host or a Resume Next reads its
        // place afterwards): it goes once an error has been handled, or with the engine.
        if (std::uncaught_exceptions() > 0) {
            unusedDuringErrors_.push_back(program);
            interp_.codeAwaitsErrors = true;
            return;
        }
        dropFinishedRuns();
        dropUnlessRunning(program);
    };
}

VbsEngine::~VbsEngine()
{
    interp_.shutdown();
}

void VbsEngine::addNamedItem(const QString& name, const Ref<Dispatch>& object, bool globalMembers)
{
    Global* g = interp_.global(name.toLower(), name, true);
    g->value = Variant(object);
    g->declared = true;
    g->isConst = true;
    if (globalMembers)
        interp_.globalMemberItems.emplace_back(name, object);
}

Program* VbsEngine::compile(const QString& text, const QString& name, const QString& url, bool notify)
{
    auto doc = std::make_unique<Document>(nextDocumentId_++, name, url, text, QStringLiteral("VBScript"));
    std::unique_ptr<Program> program;
    try {
        Parser parser(text, doc.get());
        program = parser.parseProgram();
    } catch (const CompileError& ce) {
        ScriptError e = compileFailure(ce, nullptr);
        // The document is not kept: report the position against its text.
        Document tmp(0, name, url, text, QStringLiteral("VBScript"));
        const uint32_t pos = std::min<uint32_t>(ce.pos, uint32_t(text.size()));
        e.line = tmp.lineOf(pos);
        e.column = tmp.columnOf(pos);
        e.sourceLine = tmp.lineText(e.line);
        throw e;
    }
    doc->finish();
    Program* raw = program.get();
    static std::atomic<uint64_t> nextClassSerial{1};
    raw->globalCode->unit = raw;
    for (auto& proc : raw->procs)
        proc->unit = raw;
    for (auto& cls : raw->classes) {
        cls->unit = raw;
        cls->serial = nextClassSerial.fetch_add(1, std::memory_order_relaxed);
        for (auto& proc : cls->procs)
            proc->unit = raw;
    }
    {
        std::lock_guard lock(documentsMutex_);
        documents_.push_back(std::move(doc));
        programs_.push_back(std::move(program));
    }
    if (notify && ctl_.listener())
        ctl_.listener()->onDocumentAdded(raw->document);
    return raw;
}

Document* VbsEngine::addScript(const QString& text, const QString& name, const QString& url)
{
    Program* p = compile(text, name, url, false);
    interp_.declareProgram(*p);
    return p->document;
}

void VbsEngine::run(Document* document)
{
    Program* program = nullptr;
    {
        std::lock_guard lock(documentsMutex_);
        for (auto& p : programs_)
            if (p->document == document)
                program = p.get();
    }
    if (!program)
        throw ScriptError(5, errorText(5), QStringLiteral("VBScript runtime error"));
    const bool outermost = interp_.top == nullptr;
    if (outermost) {
        interp_.stack.emplace();
        interp_.stackLimit = interp_.stack->limit();
    }
    try {
        interp_.runGlobal(program->globalCode.get());
    } catch (const std::bad_alloc&) {
        throw ScriptError(7, errorText(7), QStringLiteral("VBScript runtime error"));
    }
}

std::vector<Document*> VbsEngine::documents() const
{
    std::lock_guard lock(documentsMutex_);
    std::vector<Document*> out;
    for (auto& d : documents_)
        out.push_back(d.get());
    return out;
}

std::vector<Ref<StackFrame>> VbsEngine::frames()
{
    std::vector<Ref<StackFrame>> out;
    for (Frame* f = interp_.top; f; f = f->parent)
        if (!f->hidden)
            out.push_back(Ref<StackFrame>(new VbsStackFrame(*this, f)));
    return out;
}

void VbsEngine::executeText(const QString& text, bool global)
{
    Program* program;
    try {
        program = compile(text, QStringLiteral("VBScript block %1").arg(nextBlock_++), QString(), true);
    } catch (ScriptError& e) {
        // A compile error at run time is an error of the statement that asked for it.
        e.compileError = false;
        e.document = nullptr;
        e.line = e.column = -1;
        e.source = QStringLiteral("VBScript compilation error");
        throw;
    }
    // Code a debugger was told of stays (its hold from compiling is never given back).
    // Otherwise that hold is this run's: once it ends, the code stays only while something
    // holds it (a name bound to one of its procedures or classes, a frame, a GetRef object,
    // an instance). An error that leaves the run names its place: the hold then passes to
    // the error, until a Resume Next handles it, and for good if the error reaches the host.
    const bool keep = ctl_.listener() != nullptr;
    try {
        Frame* f = interp_.top;
        if (global || !f || (f->proc->kind == ProcKind::Global && !f->me)) {
            interp_.declareProgram(*program);
            if (global || !f) {
                interp_.runGlobal(program->globalCode.get());
                if (!keep)
                    interp_.releaseCode(program);
                return;
            }
        } else {
            interp_.declareProgram(*program, f->proc, true);
        }
        {
            // Execute runs in the scope of the statement that called it.
            Statement* saved = f->current;
            struct Restore {
                Frame* f;
                Statement* s;
                ~Restore() { f->current = s; }
            } restore{f, saved};
            const Flow flow = interp_.execBlock(program->globalCode->body);
            (void)flow;
        }
    } catch (const ScriptError& e) {
        if (!keep) {
            if (e.document == program->document) {
                awaitingErrors_.push_back(program);
                interp_.codeAwaitsErrors = true;
            } else if (--program->uses == 0) {
                // The error names other code (or none yet), which may be code let go of
                // while it unwound: this run's code waits with it for the error's end.
                unusedDuringErrors_.push_back(program);
                interp_.codeAwaitsErrors = true;
            }
        }
        throw;
    }
    if (!keep)
        interp_.releaseCode(program);
}

void VbsEngine::dropUnlessRunning(Program* program)
{
    if (interp_.runsOnStack(program))
        unusedWhileRunning_.push_back(program);
    else
        drop(program);
}

void VbsEngine::dropFinishedRuns()
{
    // Looked at whenever other code is let go of or an error is handled: a procedure that
    // replaced itself goes at the latest with the next replacement.
    for (size_t i = unusedWhileRunning_.size(); i-- > 0;) {
        Program* p = unusedWhileRunning_[i];
        if (p->uses > 0 || !interp_.runsOnStack(p)) {
            unusedWhileRunning_.erase(unusedWhileRunning_.begin() + ptrdiff_t(i));
            if (p->uses == 0)
                drop(p); // else held again: it comes back when that hold goes
        }
    }
}

void VbsEngine::drop(Program* program)
{
    std::unique_ptr<Program> p;
    std::unique_ptr<Document> d;
    {
        std::lock_guard lock(documentsMutex_);
        for (size_t i = programs_.size(); i-- > 0;)
            if (programs_[i].get() == program) {
                p = std::move(programs_[i]);
                programs_.erase(programs_.begin() + ptrdiff_t(i));
                break;
            }
        for (size_t i = documents_.size(); i-- > 0;)
            if (documents_[i].get() == program->document) {
                d = std::move(documents_[i]);
                documents_.erase(documents_.begin() + ptrdiff_t(i));
                break;
            }
    }
    // Freed outside the lock, nodes before the statements they point at.
    p.reset();
    d.reset();
}

Variant VbsEngine::evalText(const QString& text)
{
    ExprP expr;
    try {
        Parser parser(text, nullptr);
        expr = parser.parseStandaloneExpression(false, nullptr);
    } catch (const CompileError& ce) {
        throw ScriptError(ce.number, compileErrorText(ce.number), QStringLiteral("VBScript compilation error"));
    }
    Frame* f = interp_.top;
    Resolver r(interp_, f ? f->proc : nullptr, false, true);
    expr->resolve(r);
    return expr->eval(interp_);
}

Ref<DebugProperty> VbsEngine::evaluateIn(Frame* frame, const QString& text, unsigned flags)
{
    const bool noSideEffects = (flags & 4) != 0;
    auto failure = [&](const QString& message) {
        return Ref<DebugProperty>(new TextProperty(text, QStringLiteral("Error"), message, true));
    };
    ctl_.beginEvaluation();
    struct End {
        DebugController& c;
        ~End() { c.endEvaluation(); }
    } end{ctl_};
    const bool savedNoSide = interp_.noSideEffects;
    const int savedDepth = interp_.callDepth;
    Frame* savedTop = interp_.top;
    const ErrState savedErr = interp_.err;
    struct Restore {
        Interp& in;
        bool noSide;
        int depth;
        Frame* top;
        ~Restore()
        {
            in.noSideEffects = noSide;
            in.callDepth = depth;
            in.top = top;
        }
    } restore{interp_, savedNoSide, savedDepth, savedTop};
    try {
        ExprP target;
        ExprP value;
        try {
            Parser parser(text, nullptr);
            // A condition is tested, never run: its "=" compares.
            const bool isCondition = (flags & 0x10000) != 0;
            value = parser.parseStandaloneExpression(!isCondition, isCondition ? nullptr : &target);
        } catch (const CompileError& ce) {
            return failure(compileErrorText(ce.number));
        }
        if (target && noSideEffects)
            return failure(QStringLiteral("Evaluation refused: an assignment is a side effect"));
        Resolver r(interp_, frame ? frame->proc : nullptr, true, true);
        value->resolve(r);
        if (target)
            target->resolve(r);
        Frame hidden;
        if (frame) {
            hidden.proc = frame->proc;
            hidden.me = frame->me;
            hidden.vars = frame->vars;
            hidden.depth = frame->depth;
            hidden.current = frame->current;
            hidden.with = frame->with;
        }
        hidden.hidden = true;
        hidden.parent = interp_.top;
        interp_.top = &hidden;
        interp_.noSideEffects = noSideEffects;
        if (!interp_.stack) {
            interp_.stack.emplace();
            interp_.stackLimit = interp_.stack->limit();
        }
        Variant v = value->eval(interp_);
        if (target) {
            Variant copy = v;
            target->assign(interp_, std::move(copy), v.isObject());
        }
        interp_.err = savedErr;
        return Ref<DebugProperty>(new ValueProperty(QString(), text, std::move(v)));
    } catch (const ScriptError& e) {
        interp_.err = savedErr;
        return failure(e.description.isEmpty() ? errorText(e.number) : e.description);
    } catch (const ScriptAbort&) {
        return failure(QStringLiteral("Evaluation aborted"));
    } catch (const ScriptQuit&) {
        return failure(QStringLiteral("Evaluation refused: the script cannot quit from an evaluation"));
    } catch (const std::bad_alloc&) {
        return failure(errorText(7));
    }
}

} // namespace orval::script::vbs
