// The request handlers of the debug server, one per operation of the debug protocol.
// serverOps_ run on the server thread and never touch script state; stopOps_ run on the
// interpreter thread inside a stop.

#include "script/debugserver/debugservercore.h"

#include "platform/protocol/status.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QUrl>

namespace orval::script {

namespace proto = orval::protocol;
using proto::Args;
using proto::Message;
using proto::Outcome;
using proto::StatusError;

namespace {

// Handle of the only script thread; every request that names a thread must pass exactly this
// value, and app.info and thread.info report it.
constexpr qint64 kThread = 1;
// UTF-16 units per doc.text reply: even when every one needs a six-byte JSON escape and
// its attribute, the reply stays well inside the frame limit.
constexpr qint64 kMaxTextChunk = 1024 * 1024;

// Throws instead of returning, so a handler or a helper lambda such as docOf can reject a handle
// from any depth; for example, stale("node") carries status Stale and the text "unknown or expired
// node handle".
[[noreturn]] void stale(const char* what)
{
    throw StatusError(proto::status::Stale, QStringLiteral("unknown or expired %1 handle").arg(QLatin1String(what)));
}

// With a single script thread, any value other than kThread is answered as a stale handle rather
// than as a bad argument.
void requireThread(const Args& args)
{
    if (args.handle("thread") != kThread)
        stale("thread");
}

// Falls back to 10 when the caller gives no radix; only 10 and 16 pass, so a radix of 8 throws an
// ArgumentError before any value is formatted.
int radixOf(const Args& args)
{
    const qint64 radix = args.integer("radix", 10);
    if (radix != 10 && radix != 16)
        throw proto::ArgumentError(QStringLiteral("argument 'radix' must be 10 or 16"));
    return int(radix);
}

// DBGPROP_ATTRIB_* bits the debugger looks at.
constexpr int kAttribInvalid = 0x8;
// Bits set in propertyRecord's "attributes"; error results get kAttribInvalid together with
// kAttribReadOnly.
constexpr int kAttribExpandable = 0x10;
constexpr int kAttribReadOnly = 0x800;

} // namespace

// These handlers run on the server thread. They read debugger_, frames_ and expressions_ under
// mutex_, and they reach the script only through controller_ and loop_.
void DebugServerCore::registerServerOps()
{
    auto& ops = serverOps_;

    // JSON numbers are doubles, so the pid and the handles are converted explicitly; the threads
    // array always lists the one script thread.
    ops.add(QStringLiteral("app.info"), [this](const Args&) {
        return Outcome::ok({
            {QStringLiteral("name"), options_.applicationName},
            {QStringLiteral("pid"), double(QCoreApplication::applicationPid())},
            {QStringLiteral("rootNode"), double(DocumentTree::kRootNode)},
            {QStringLiteral("threads"),
             QJsonArray{QJsonObject{{QStringLiteral("thread"), double(kThread)},
                                    {QStringLiteral("systemId"), double(systemThreadId_)}}}},
        });
    });

    // Succeeds again for the connection that is already the debugger and fails with Busy only for
    // a different one. The notification is sent after the lock is released, so woken waiters can
    // take mutex_ at once.
    ops.add(QStringLiteral("app.connectDebugger"), [this](const Args&) {
        {
            std::lock_guard lock(mutex_);
            if (debugger_ && debugger_ != current_)
                return Outcome::fail(proto::status::Busy, QStringLiteral("another debugger is connected"));
            debugger_ = current_;
        }
        debuggerChanged_.notify_all();
        return Outcome::ok();
    });

    // Only the connection recorded as debugger may detach; debuggerGone() does the actual
    // teardown.
    ops.add(QStringLiteral("app.disconnectDebugger"), [this](const Args&) {
        if (!isDebugger(current_))
            return Outcome::fail(proto::status::Fail, QStringLiteral("this connection is not the application's debugger"));
        debuggerGone();
        return Outcome::ok();
    });

    // "waiting" is reported only while no debugger is connected, so a connected debugger always
    // sees false there.
    ops.add(QStringLiteral("app.debuggerState"), [this](const Args&) {
        std::lock_guard lock(mutex_);
        return Outcome::ok({{QStringLiteral("connected"), debugger_ != nullptr},
                            {QStringLiteral("mine"), debugger_ != nullptr && debugger_ == current_},
                            {QStringLiteral("waiting"), debugger_ == nullptr && waiting_.load()}});
    });

    // A debugger that goes away lets a script that waits for a debugger start without one.
    ops.add(QStringLiteral("app.release"), [this](const Args&) {
        {
            // Refused while a debugger is attached, so released_ can only be set when nobody is
            // debugging.
            std::lock_guard lock(mutex_);
            if (debugger_)
                return Outcome::fail(proto::status::Busy, QStringLiteral("a debugger is connected"));
            released_ = true;
        }
        debuggerChanged_.notify_all();
        return Outcome::ok();
    });

    // Without a debugger the reply is status False rather than a failure. When the loop is already
    // stopped the break request is skipped, because the stop it would cause already exists.
    ops.add(QStringLiteral("app.causeBreak"), [this](const Args&) {
        if (!debuggerConnected())
            return Outcome{proto::status::False, {}, QStringLiteral("no debugger is connected")};
        if (!loop_.stopped())
            controller_.causeBreak();
        return Outcome::ok();
    });

    ops.add(QStringLiteral("app.resume"), [this](const Args& args) { return resume(args); });

    ops.add(QStringLiteral("app.queryAlive"), [](const Args&) { return Outcome::ok(); });

    // Reports state 2 while stopped, or while breakFirst is set and the first stop has not yet
    // been seen; otherwise it reports 1.
    ops.add(QStringLiteral("thread.info"), [this](const Args& args) {
        requireThread(args);
        return Outcome::ok({{QStringLiteral("systemId"), double(systemThreadId_)},
                            {QStringLiteral("description"), QStringLiteral("Script thread")},
                            {QStringLiteral("state"), loop_.stopped() || (options_.breakFirst && !firstStopSeen_) ? 2 : 1}});
    });

    // The lock is taken before the stopped check, so the frames listed belong to the same stop
    // that the check saw.
    ops.add(QStringLiteral("thread.frames"), [this](const Args& args) {
        requireThread(args);
        std::lock_guard lock(mutex_);
        if (!loop_.stopped())
            return Outcome::fail(proto::status::NotStopped, QStringLiteral("the application is running"));
        QJsonArray frames;
        for (const FrameRecord& f : frames_) {
            frames.append(QJsonObject{{QStringLiteral("frame"), double(f.handle)},
                                      {QStringLiteral("description"), f.description},
                                      {QStringLiteral("language"), f.language},
                                      {QStringLiteral("code"), double(f.code)}});
        }
        return Outcome::ok({{QStringLiteral("frames"), frames}});
    });

    // The thread argument is still validated, but the list is always empty.
    ops.add(QStringLiteral("thread.windows"), [](const Args& args) {
        requireThread(args);
        return Outcome::ok({{QStringLiteral("windows"), QJsonArray{}}});
    });

    // The handle is read only so that a missing or malformed "window" argument is reported as
    // such; any valid call then fails.
    ops.add(QStringLiteral("window.activate"), [](const Args& args) {
        args.handle("window");
        return Outcome::fail(proto::status::Fail, QStringLiteral("a console host has no windows"));
    });

    // The root has parent 0 and document 0. A document node is its own document handle and has the
    // root as its parent, following the k + 2 numbering in DocumentTree.
    ops.add(QStringLiteral("node.info"), [this](const Args& args) {
        const qint64 node = args.handle("node");
        if (node == DocumentTree::kRootNode)
            return Outcome::ok({{QStringLiteral("parent"), 0},
                                {QStringLiteral("document"), 0},
                                {QStringLiteral("name"), options_.rootNodeName}});
        const Document* doc = documents_.document(node);
        if (!doc)
            stale("node");
        return Outcome::ok({{QStringLiteral("parent"), double(DocumentTree::kRootNode)},
                            {QStringLiteral("document"), double(node)},
                            {QStringLiteral("name"), doc->name()}});
    });

    // Only the root has children. A document node answers with an empty list, but an unknown node
    // still throws stale.
    ops.add(QStringLiteral("node.children"), [this](const Args& args) {
        const qint64 node = args.handle("node");
        QJsonArray children;
        if (node == DocumentTree::kRootNode) {
            for (qint64 child : documents_.nodes())
                children.append(double(child));
        } else if (!documents_.document(node)) {
            stale("node");
        }
        return Outcome::ok({{QStringLiteral("children"), children}});
    });

    // Captured by value into each doc.* handler. It throws on an unknown handle, so those handlers
    // always receive a non-null document.
    auto docOf = [this](const Args& args) {
        const Document* doc = documents_.document(args.handle("doc"));
        if (!doc)
            stale("document");
        return doc;
    };

    ops.add(QStringLiteral("doc.info"), [docOf](const Args& args) {
        const Document* doc = docOf(args);
        // A local path becomes a file URL and an empty path stays empty. The file tail is the text
        // after the last '/', so "/scripts/a.vbs" gives "a.vbs"; without a path the document name
        // stands in.
        const QString url = doc->url().isEmpty() ? QString() : QUrl::fromLocalFile(doc->url()).toString();
        const QString tail = doc->url().isEmpty() ? doc->name() : doc->url().section(u'/', -1);
        return Outcome::ok({
            {QStringLiteral("names"),
             QJsonObject{{QStringLiteral("appnode"), doc->name()},
                         {QStringLiteral("title"), doc->name()},
                         {QStringLiteral("fileTail"), tail},
                         {QStringLiteral("url"), url}}},
            {QStringLiteral("chars"), double(doc->text().size())},
            {QStringLiteral("lines"), doc->lineCount()},
            {QStringLiteral("language"), doc->language()},
            {QStringLiteral("readOnly"), true},
        });
    });

    // A position past the end is clamped to the end instead of failing, so the reply is empty
    // text.
    ops.add(QStringLiteral("doc.text"), [docOf](const Args& args) {
        const Document* doc = docOf(args);
        const qint64 position = args.integer("position");
        const qint64 max = args.integer("max");
        if (position < 0 || max < 0)
            throw proto::ArgumentError(QStringLiteral("argument 'position' and 'max' must not be negative"));
        const qint64 size = doc->text().size();
        const qint64 from = qMin(position, size);
        // Example: with 100 characters, position 90 and max 50, from is 90 and count is min(50,
        // 10, kMaxTextChunk) = 10.
        const qint64 count = qMin(qMin(max, size - from), kMaxTextChunk);
        QJsonObject result{{QStringLiteral("text"), doc->text().mid(from, count)}};
        if (args.boolean("attrs", false)) {
            // The debugger colours the text with its own tokenizers; every character is
            // plain source text here.
            QJsonArray attrs;
            for (qint64 i = 0; i < count; ++i)
                attrs.append(0);
            result.insert(QStringLiteral("attrs"), attrs);
        }
        return Outcome::ok(result);
    });

    // Lines are zero-based, so the valid range is 0 to lineCount() - 1.
    ops.add(QStringLiteral("doc.positionOfLine"), [docOf](const Args& args) {
        const Document* doc = docOf(args);
        const qint64 line = args.integer("line");
        if (line < 0 || line >= doc->lineCount())
            throw proto::ArgumentError(QStringLiteral("argument 'line' is beyond the last line"));
        return Outcome::ok({{QStringLiteral("position"), double(doc->lineStart(int(line)))}});
    });

    // Unlike lines, a position equal to the text size (just past the last character) is accepted.
    ops.add(QStringLiteral("doc.lineOfPosition"), [docOf](const Args& args) {
        const Document* doc = docOf(args);
        const qint64 position = args.integer("position");
        if (position < 0 || position > doc->text().size())
            throw proto::ArgumentError(QStringLiteral("argument 'position' is beyond the end"));
        return Outcome::ok({{QStringLiteral("line"), doc->lineOf(uint32_t(position))},
                            {QStringLiteral("offset"), doc->columnOf(uint32_t(position))}});
    });

    // Returns the code handle of each statement that starts inside [position, position + length).
    // Each handle is built as document handle * 2^32 + statement index + 1.
    ops.add(QStringLiteral("doc.codeContexts"), [this, docOf](const Args& args) {
        const Document* doc = docOf(args);
        const qint64 handle = args.handle("doc");
        const qint64 position = args.integer("position");
        const qint64 length = args.integer("length");
        if (position < 0 || length < 0 || position > doc->text().size())
            throw proto::ArgumentError(QStringLiteral("argument 'position' or 'length' is out of range"));
        QJsonArray contexts;
        // Clipping keeps position + length within 32 bits so the casts cannot wrap; with position
        // 10 and length 2^40, clipped becomes 2^32 - 11.
        const qint64 clipped = qMin<qint64>(length, qint64(UINT32_MAX) - position);
        for (const Statement* s : doc->statementsStartingIn(uint32_t(position), uint32_t(clipped)))
            contexts.append(double(DocumentTree::codeHandle(handle, s)));
        return Outcome::ok({{QStringLiteral("contexts"), contexts}});
    });

    // The code handle is decoded back to its statement, and handleOf maps the statement's document
    // to the document handle the debugger already knows.
    ops.add(QStringLiteral("code.info"), [this](const Args& args) {
        const qint64 code = args.handle("code");
        const Statement* s = documents_.statement(code);
        if (!s)
            stale("code context");
        return Outcome::ok({{QStringLiteral("doc"), double(documents_.handleOf(s->document))},
                            {QStringLiteral("position"), double(s->start)},
                            {QStringLiteral("length"), double(s->length)}});
    });

    // States 0, 1 and 2 map to None, Disabled and Enabled. The change goes through controller_
    // from the server thread, so it works while the script runs.
    ops.add(QStringLiteral("code.setBreakPoint"), [this](const Args& args) {
        Statement* s = documents_.statement(args.handle("code"));
        if (!s)
            stale("code context");
        const qint64 state = args.integer("state");
        BreakpointState value;
        switch (state) {
        case 0: value = BreakpointState::None; break;
        case 1: value = BreakpointState::Disabled; break;
        case 2: value = BreakpointState::Enabled; break;
        default: throw proto::ArgumentError(QStringLiteral("argument 'state' must be 0, 1 or 2"));
        }
        controller_.setBreakpoint(s, value);
        return Outcome::ok();
    });

    // Arguments are read before the lock is taken. The expression is only recorded here; it runs
    // when expr.start is called, and only for a frame of the current stop.
    ops.add(QStringLiteral("expr.parse"), [this](const Args& args) {
        const qint64 frame = args.handle("frame");
        Expression e;
        e.frame = frame;
        e.text = args.string("text");
        e.radix = radixOf(args);
        e.flags = args.uint32("flags", 0);
        std::lock_guard lock(mutex_);
        if (!loop_.stopped())
            stale("frame");
        const bool known = std::any_of(frames_.begin(), frames_.end(), [frame](const FrameRecord& f) { return f.handle == frame; });
        if (!known)
            stale("frame");
        const qint64 handle = newHandle();
        expressions_[handle] = e;
        return Outcome::ok({{QStringLiteral("expr"), double(handle)}});
    });

    // The evaluation is queued on the interpreter thread by evaluateStart; this reply does not
    // wait for the result.
    ops.add(QStringLiteral("expr.start"), [this](const Args& args) { return evaluateStart(args.handle("expr")); });

    // An expression that is not running gives status False. Otherwise the flag is set for a queued
    // evaluation that has not begun, and abortEvaluation reaches one already inside the script.
    ops.add(QStringLiteral("expr.abort"), [this](const Args& args) {
        const qint64 handle = args.handle("expr");
        std::lock_guard lock(mutex_);
        auto it = expressions_.find(handle);
        if (it == expressions_.end())
            stale("expression");
        if (it->second.state != ExprState::Running)
            return Outcome{proto::status::False, {}, {}};
        it->second.abortRequested = true;
        controller_.abortEvaluation();
        return Outcome::ok();
    });
}

// Checks run in a fixed order: thread, argument ranges, debugger identity, then stopped. Any
// running evaluation is asked to abort before the loop is told to resume.
Outcome DebugServerCore::resume(const Args& args)
{
    requireThread(args);
    const qint64 action = args.integer("action");
    const qint64 errorAction = args.integer("errorAction", 1);
    if (action < 0 || action > 5)
        throw proto::ArgumentError(QStringLiteral("argument 'action' must be 0 to 5"));
    if (errorAction < 0 || errorAction > 2)
        throw proto::ArgumentError(QStringLiteral("argument 'errorAction' must be 0 to 2"));
    if (!isDebugger(current_))
        return Outcome::fail(proto::status::Fail, QStringLiteral("only the application's debugger resumes it"));
    {
        std::lock_guard lock(mutex_);
        if (!loop_.stopped())
            return Outcome::fail(proto::status::NotStopped, QStringLiteral("the application is running"));
        // A running evaluation is aborted first; the resume waits behind it in the queue.
        if (evaluationRunning_) {
            for (auto& [handle, e] : expressions_) {
                if (e.state == ExprState::Running)
                    e.abortRequested = true;
            }
            controller_.abortEvaluation();
        }
    }
    // Called outside mutex_. A false return means another resume already won the race after the
    // stopped check.
    if (!loop_.resume(ResumeAction(action)))
        return Outcome::fail(proto::status::NotStopped, QStringLiteral("the application is already resuming"));
    return Outcome::ok();
}

// current_ is captured before anything else, so the expr.complete event goes back to the
// connection that asked. evaluationRunning_ allows only one evaluation at a time across all
// expressions.
Outcome DebugServerCore::evaluateStart(qint64 handle)
{
    ConnectionPtr starter = current_;
    {
        std::lock_guard lock(mutex_);
        auto it = expressions_.find(handle);
        if (it == expressions_.end())
            stale("expression");
        if (evaluationRunning_)
            return Outcome::fail(proto::status::Busy, QStringLiteral("another evaluation is running"));
        if (it->second.state == ExprState::Running)
            return Outcome::fail(proto::status::Busy, QStringLiteral("the evaluation is running"));
        it->second.state = ExprState::Running;
        it->second.abortRequested = false;
        evaluationRunning_ = true;
    }
    // If the loop no longer accepts work, the busy flag is cleared again so later starts are not
    // refused, and the handle is reported stale.
    if (!loop_.post([this, handle, starter] { runEvaluation(handle, starter); })) {
        std::lock_guard lock(mutex_);
        evaluationRunning_ = false;
        stale("expression");
    }
    return Outcome::ok();
}

// Runs on the interpreter thread. The expression is copied under the lock and evaluated without
// it, so the server thread can keep answering and can set abortRequested meanwhile.
void DebugServerCore::runEvaluation(qint64 handle, const ConnectionPtr& starter)
{
    Expression e;
    // Begin before looking at the abort flag: beginEvaluation() forgets earlier aborts,
    // and an abort that comes after this point reaches the running evaluation.
    controller_.beginEvaluation();
    bool aborted = false;
    {
        std::lock_guard lock(mutex_);
        auto it = expressions_.find(handle);
        if (it == expressions_.end()) {
            evaluationRunning_ = false;
            controller_.endEvaluation();
            return;
        }
        e = it->second;
        aborted = e.abortRequested;
    }
    Ref<DebugProperty> result;
    auto frameIt = frameObjects_.find(e.frame);
    // A frame that has left frameObjects_ yields an error property saying the frame is gone
    // instead of failing the request.
    if (!aborted && frameIt != frameObjects_.end()) {
        try {
            result = frameIt->second->evaluate(e.text, e.flags);
        } catch (const ScriptAbort&) {
            aborted = true;
        } catch (const ScriptError& error) {
            result = Ref<DebugProperty>(new TextProperty(e.text, QStringLiteral("Error"), error.description, true));
        } catch (const std::exception& error) {
            result = Ref<DebugProperty>(new TextProperty(e.text, QStringLiteral("Error"), QString::fromUtf8(error.what()), true));
        }
    } else if (!aborted) {
        result = Ref<DebugProperty>(new TextProperty(e.text, QStringLiteral("Error"), QStringLiteral("The stack frame is gone"), true));
    }
    // The flag is read a second time, so an abort that arrives while evaluate() is returning still
    // reports status Abort.
    controller_.endEvaluation();
    {
        std::lock_guard lock(mutex_);
        auto it = expressions_.find(handle);
        if (it != expressions_.end()) {
            aborted = aborted || it->second.abortRequested;
            it->second.state = ExprState::Done;
        }
        evaluationRunning_ = false;
    }
    // An abort replaces any result the evaluation produced; an evaluation that returned nothing
    // gets a "No result" error property.
    if (aborted)
        result = Ref<DebugProperty>(new TextProperty(e.text, QStringLiteral("Error"), QStringLiteral("Evaluation aborted"), true));
    if (!result)
        result = Ref<DebugProperty>(new TextProperty(e.text, QStringLiteral("Error"), QStringLiteral("No result"), true));
    // The result is registered under its frame so that its members, and assignments to them, can
    // later use that frame.
    const qint64 property = registerProperty(result, e.frame);
    sendTo(starter,
           Message::event(QStringLiteral("expr.complete"),
                          {{QStringLiteral("expr"), double(handle)},
                           {QStringLiteral("status"), aborted ? double(proto::status::Abort) : 0.0},
                           {QStringLiteral("property"), propertyRecord(property, *result, e.radix)}}),
           /*fromScript=*/true);
}

// Each call issues a fresh handle, even for a property that is already registered, so repeated
// listings add new entries to properties_.
qint64 DebugServerCore::registerProperty(const Ref<DebugProperty>& property, qint64 frame)
{
    const qint64 handle = newHandle();
    properties_[handle] = PropertyEntry{property, frame};
    return handle;
}

// Example: an expandable error property gets 0x10 | 0x8 | 0x800 = 0x818. The value text uses the
// requested radix.
QJsonObject DebugServerCore::propertyRecord(qint64 handle, DebugProperty& p, int radix)
{
    int attributes = 0;
    if (p.expandable())
        attributes |= kAttribExpandable;
    if (p.isError())
        attributes |= kAttribInvalid | kAttribReadOnly;
    return {{QStringLiteral("property"), double(handle)},
            {QStringLiteral("name"), p.name()},
            {QStringLiteral("type"), p.type()},
            {QStringLiteral("value"), p.value(radix)},
            {QStringLiteral("fullName"), p.fullName()},
            {QStringLiteral("attributes"), attributes}};
}

// These handlers run on the interpreter thread during a stop. They call frame objects and
// properties directly and do not take mutex_ around frameObjects_ or properties_.
void DebugServerCore::registerStopOps()
{
    auto& ops = stopOps_;

    // Each call registers the locals under a new property handle tied to this frame.
    ops.add(QStringLiteral("frame.locals"), [this](const Args& args) {
        const qint64 frame = args.handle("frame");
        auto it = frameObjects_.find(frame);
        if (it == frameObjects_.end())
            stale("frame");
        Ref<DebugProperty> locals = it->second->locals();
        if (!locals)
            return Outcome::fail(proto::status::Fail, QStringLiteral("the frame has no variables"));
        const qint64 handle = registerProperty(locals, frame);
        return Outcome::ok({{QStringLiteral("property"), double(handle)}});
    });

    // Returns a reference to the stored entry and throws stale for an unknown property handle.
    auto propertyOf = [this](const Args& args) -> PropertyEntry& {
        auto it = properties_.find(args.handle("property"));
        if (it == properties_.end())
            stale("property");
        return it->second;
    };

    // The handle is read again so the record carries the same handle the caller sent.
    ops.add(QStringLiteral("prop.info"), [this, propertyOf](const Args& args) {
        PropertyEntry& entry = propertyOf(args);
        return Outcome::ok(propertyRecord(args.handle("property"), *entry.property, radixOf(args)));
    });

    // Null members are skipped, and each remaining member is registered with the parent's frame so
    // its own members and assignments use that frame.
    ops.add(QStringLiteral("prop.members"), [this, propertyOf](const Args& args) {
        PropertyEntry entry = propertyOf(args);
        const int radix = radixOf(args);
        QJsonArray members;
        for (const Ref<DebugProperty>& member : entry.property->members()) {
            if (!member)
                continue;
            members.append(propertyRecord(registerProperty(member, entry.frame), *member, radix));
        }
        return Outcome::ok({{QStringLiteral("members"), members}});
    });

    // The assignment is built as script text: fullName "x.y" with value "5" evaluates "x.y = 5" in
    // the property's frame. radixOf only validates the argument. A property with no full name
    // cannot be a target.
    ops.add(QStringLiteral("prop.setValue"), [this, propertyOf](const Args& args) {
        PropertyEntry entry = propertyOf(args);
        const QString value = args.string("value");
        radixOf(args);
        auto frame = frameObjects_.find(entry.frame);
        if (frame == frameObjects_.end())
            stale("frame");
        const QString target = entry.property->fullName();
        if (target.isEmpty())
            return Outcome::fail(proto::status::Fail, QStringLiteral("this value cannot be assigned"));
        // beginEvaluation/endEvaluation bracket the assignment so that an abort can reach it; each
        // exit path below calls endEvaluation.
        controller_.beginEvaluation();
        Ref<DebugProperty> result;
        try {
            result = frame->second->evaluate(target + QStringLiteral(" = ") + value, 0);
        } catch (const ScriptAbort&) {
            controller_.endEvaluation();
            return Outcome::fail(proto::status::Abort, QStringLiteral("Evaluation aborted"));
        } catch (const ScriptError& error) {
            controller_.endEvaluation();
            return Outcome::fail(proto::status::Fail, error.description);
        }
        controller_.endEvaluation();
        // An error-flagged result fails the request with its value text formatted in base 10.
        if (result && result->isError())
            return Outcome::fail(proto::status::Fail, result->value(10));
        return Outcome::ok();
    });
}

} // namespace orval::script
