#include "platform/cdp/cdptarget.h"

#include "platform/cdp/cdpapplication.h"
#include "platform/cdp/cdpdocument.h"
#include "platform/cdp/cdperror.h"
#include "platform/cdp/cdpexpression.h"
#include "platform/cdp/cdpnode.h"
#include "platform/cdp/cdppage.h"
#include "platform/cdp/cdpthread.h"

#include <QTimer>

#include <algorithm>

namespace orval::platform::cdp {

namespace {
// A debuggee that should wait for its debugger but does not stop at a first statement
// is announced as running after this long.
constexpr int kAnnounceRunningMs = 10000;
} // namespace

bool IsUserScriptUrl(const QString& url)
{
    return url.startsWith(QLatin1String("file://")) || url.startsWith(QLatin1String("http://"))
        || url.startsWith(QLatin1String("https://"));
}

CdpTarget::CdpTarget(std::shared_ptr<CdpSession> session)
    : session_(std::move(session))
{
}

CdpTarget::~CdpTarget()
{
    if (session_) {
        session_->onEvent = nullptr;
        session_->onClosed = nullptr;
        session_->close();
    }
}

void CdpTarget::wire()
{
    std::weak_ptr<CdpTarget> weak = weak_from_this();
    session_->onEvent = [weak](const QString& method, const QJsonObject& params) {
        if (auto self = weak.lock())
            self->dispatch(method, params);
    };
    session_->onClosed = [weak] {
        auto self = weak.lock();
        if (!self)
            return;
        const auto pending = self->expressions_.values();
        for (CdpExpression* e : pending) {
            ComPtr<CdpExpression> hold(e);
            hold->completeLocally(E_ORVAL_DISCONNECTED, QStringLiteral("The debuggee is gone"));
        }
        self->debugger = nullptr;
        self->paused = false;
        ++self->generation;
        if (auto f = std::move(self->onClosed)) {
            self->onClosed = nullptr;
            f();
        }
    };
    if (isNode) {
        // Sent when the script has run to its end and the process waits for its debuggers
        // to let go.
        session_->call(QStringLiteral("NodeRuntime.notifyWhenWaitingForDisconnect"), { { "enabled", true } });
    } else {
        session_->call(QStringLiteral("Runtime.enable"));
    }
    session_->call(QStringLiteral("Debugger.enable"));
    session_->call(QStringLiteral("Debugger.setPauseOnExceptions"), { { "state", "none" } });
    if (isPage) {
        closesWithLastContext = false;
        // Its load events tell when the page's own text can be had.
        session_->call(QStringLiteral("Page.enable"));
    }
}

void CdpTarget::start(std::function<void()> onReady, bool waitsAtStart)
{
    onReady_ = std::move(onReady);
    std::weak_ptr<CdpTarget> weak = weak_from_this();
    wire();
    if (!waitsAtStart) {
        // Announced from the reply, which is delivered after the scripts that were parsed
        // before it: the debuggers hear of the application with its documents.
        session_->post(QStringLiteral("Runtime.runIfWaitingForDebugger"), {}, [weak](const CdpResult&) {
            auto self = weak.lock();
            if (self && !self->announced_ && self->isOpen())
                self->announce();
        });
        return;
    }
    session_->post(QStringLiteral("Runtime.runIfWaitingForDebugger"), {});
    QTimer::singleShot(kAnnounceRunningMs, session_.get(), [weak] {
        auto self = weak.lock();
        if (self && !self->announced_ && !self->paused)
            self->announce();
    });
}

void CdpTarget::startPage(std::function<void()> onReady, const QUrl& address)
{
    onReady_ = std::move(onReady);
    isPage = true;
    std::weak_ptr<CdpTarget> weak = weak_from_this();
    wire();
    pageLoading = true;
    if (address.isLocalFile())
        openedAddress = address.toString();
    // The first statement of a page is the first statement of whichever script it runs
    // first; the runtime says when that one is about to start.
    const CdpResult r = session_->call(QStringLiteral("Debugger.setInstrumentationBreakpoint"),
                                       { { "instrumentation", "beforeScriptExecution" } });
    instrumentation_ = r.ok() ? r.result.value(QStringLiteral("breakpointId")).toString().left(1024) : QString();
    session_->post(QStringLiteral("Page.navigate"), { { "url", address.toString() } });
    QTimer::singleShot(kAnnounceRunningMs, session_.get(), [weak] {
        auto self = weak.lock();
        if (self && !self->announced_ && !self->paused) {
            self->leaveInstrumentation();
            self->announce();
        }
    });
}

void CdpTarget::leaveInstrumentation()
{
    if (instrumentation_.isEmpty())
        return;
    session_->post(QStringLiteral("Debugger.removeBreakpoint"), { { "breakpointId", instrumentation_ } });
    instrumentation_.clear();
}

void CdpTarget::announce()
{
    announced_ = true;
    announcing_ = true;
    if (auto f = std::move(onReady_)) {
        onReady_ = nullptr;
        try {
            f();
        } catch (...) {
        }
    }
    announcing_ = false;
}

void CdpTarget::dispatch(const QString& method, const QJsonObject& p)
{
    if (method == QLatin1String("Debugger.scriptParsed")) {
        scriptParsed(p);
    } else if (method == QLatin1String("Debugger.paused")) {
        onPaused(p);
    } else if (method == QLatin1String("Debugger.resumed")) {
        if (paused) {
            paused = false;
            ++generation;
            callFrames = {};
        }
    } else if (method == QLatin1String("Runtime.executionContextCreated")) {
        ++contexts_;
    } else if (method == QLatin1String("Runtime.executionContextDestroyed")) {
        // A Node.js process whose script ended waits for its debugger to go before it
        // exits; letting go of it ends the process, and with it the application.
        if (--contexts_ <= 0 && closesWithLastContext) {
            scriptEnded = true;
            session_->close();
        }
    } else if (method == QLatin1String("Page.frameStartedLoading")) {
        if (loadingFrames_.size() < kMaxFrames)
            loadingFrames_.insert(p.value(QStringLiteral("frameId")).toString().left(256));
        pageLoading = true;
    } else if (method == QLatin1String("Page.frameStoppedLoading")) {
        loadingFrames_.remove(p.value(QStringLiteral("frameId")).toString().left(256));
        // The browser gives out a document's text once its frame stopped loading.
        if (loadingFrames_.isEmpty() && pageLoading) {
            pageLoading = false;
            RefreshPageTexts(*this);
        }
    } else if (method == QLatin1String("Page.loadEventFired")) {
        // A page that ran no script before it loaded runs without having stopped.
        if (!announced_ && !paused) {
            leaveInstrumentation();
            announce();
        }
    } else if (method == QLatin1String("NodeRuntime.waitingForDisconnect")) {
        scriptEnded = true;
        session_->close();
    } else if (method == QLatin1String("Inspector.detached")) {
        session_->close();
    }
}

void CdpTarget::scriptParsed(const QJsonObject& p)
{
    const QString id = p.value(QStringLiteral("scriptId")).toString().left(64);
    const QString url = p.value(QStringLiteral("url")).toString().left(8192);
    if (id.isEmpty() || scripts.contains(id) || scripts.size() >= kMaxScripts)
        return;
    CdpScript s;
    s.id = id;
    s.url = url;
    s.shown = IsUserScriptUrl(url);
    s.startLine = qMax(0, p.value(QStringLiteral("startLine")).toInt());
    s.startColumn = qMax(0, p.value(QStringLiteral("startColumn")).toInt());
    s.endLine = qMax(s.startLine, p.value(QStringLiteral("endLine")).toInt());
    s.endColumn = qMax(0, p.value(QStringLiteral("endColumn")).toInt());
    if (!s.shown) {
        scripts.insert(id, s);
        return;
    }
    // A script that does not start at the top of its resource (and was not renamed by a
    // sourceURL comment) is a <script> block of a page: the page's document shows it.
    if (!p.value(QStringLiteral("hasSourceURL")).toBool() && (s.startLine > 0 || s.startColumn > 0) && addToPage(s))
        return;
    s.node = nextNode_++;
    scripts.insert(id, s);
    scriptOrder.append(id);
    if (announced_) {
        ComPtr<CdpNode> root = node(kRootNode);
        ComPtr<CdpNode> child = node(s.node);
        root->fireAddChild(child.get());
    }
}

bool CdpTarget::addToPage(CdpScript& s)
{
    const QString pageId = PageEntryId(s.url);
    bool added = false;
    if (!scripts.contains(pageId)) {
        if (scripts.size() >= kMaxScripts)
            return true;
        CdpScript page;
        page.id = pageId;
        page.url = s.url;
        page.isPage = true;
        page.node = nextNode_++;
        scripts.insert(pageId, page);
        scriptOrder.append(pageId);
        added = true;
    }
    s.page = pageId;
    scripts.insert(s.id, s);
    CdpScript* page = script(pageId);
    if (page->pieces.size() < kMaxScripts)
        page->pieces.append(s.id);
    const qint64 pageNode = page->node;
    if (added && announced_) {
        ComPtr<CdpNode> root = node(kRootNode);
        ComPtr<CdpNode> child = node(pageNode);
        root->fireAddChild(child.get());
    }
    // A text put together from the scripts known so far is put together again, and the
    // debuggers that show it are told.
    RefreshPageText(*this, pageId);
    return true;
}

QString CdpTarget::documentIdOf(const QString& scriptId) const
{
    auto it = scripts.constFind(scriptId);
    if (it == scripts.cend() || it->page.isEmpty())
        return scriptId;
    return it->page;
}

void CdpTarget::onPaused(const QJsonObject& p)
{
    if (p.value(QStringLiteral("reason")).toString() == QLatin1String("instrumentation")) {
        // Only a page being opened asks for these. Chromium answers no step and no
        // evaluation at such a stop; a pause asked for here stops again at the script's
        // first statement, where both work. A script that only declares functions has
        // none: the next script's start comes here again.
        if (announced_) {
            leaveInstrumentation();
        } else {
            session_->post(QStringLiteral("Debugger.pause"), {});
        }
        session_->post(QStringLiteral("Debugger.resume"), {});
        return;
    }
    if (!announced_ && !instrumentation_.isEmpty()) {
        // The end of a script without a statement of its own is no first statement: on
        // to the start of the next script.
        const QJsonArray frames = p.value(QStringLiteral("callFrames")).toArray();
        const QJsonObject at = frames.isEmpty() ? QJsonObject()
                                                : frames.first().toObject().value(QStringLiteral("location")).toObject();
        const CdpScript* s = script(at.value(QStringLiteral("scriptId")).toString());
        if (s && at.value(QStringLiteral("lineNumber")).toInt() == s->endLine
            && at.value(QStringLiteral("columnNumber")).toInt() == s->endColumn) {
            session_->post(QStringLiteral("Debugger.resume"), {});
            return;
        }
        leaveInstrumentation();
    }
    paused = true;
    ++generation;
    callFrames = {};
    const QJsonArray frames = p.value(QStringLiteral("callFrames")).toArray();
    for (qsizetype i = 0; i < frames.size() && i < kMaxFrames; ++i)
        callFrames.append(frames[i]);
    pauseReason = p.value(QStringLiteral("reason")).toString();
    pauseData = p.value(QStringLiteral("data")).toObject();
    pauseHitOurBreakpoint = false;
    const QJsonArray hits = p.value(QStringLiteral("hitBreakpoints")).toArray();
    for (qsizetype i = 0; i < hits.size() && i < 1000; ++i) {
        for (const QString& ours : std::as_const(breakpoints))
            pauseHitOurBreakpoint = pauseHitOurBreakpoint || ours == hits[i].toString();
    }
    if (!announced_) {
        if (!firstStatementSought_ && seekFirstStatement())
            return;
        // The first statement of a process that waited for us: the debugger hears of the
        // application now, and stays here only when it asked for a break meanwhile.
        announce();
        if (paused && debugger && breakRequested_) {
            deliverBreak();
        } else if (paused) {
            breakRequested_ = false;
            resume(BREAKRESUMEACTION_CONTINUE);
        }
        return;
    }
    if (!debugger) {
        resume(BREAKRESUMEACTION_CONTINUE);
        return;
    }
    // A requested break or a step that ends in the runtime's own code goes on to the next
    // statement of a script the user sees, within a bound.
    const QString topScript = callFrames.isEmpty() ? QString()
        : callFrames.first().toObject().value(QStringLiteral("location")).toObject().value(QStringLiteral("scriptId")).toString();
    const CdpScript* top = script(topScript);
    if ((pauseAsked_ || stepping_ || breakRequested_) && !pauseHitOurBreakpoint && (!top || !top->shown)
        && hiddenSteps_ < kMaxHiddenSteps) {
        ++hiddenSteps_;
        const bool asked = pauseAsked_ || breakRequested_;
        const bool step = stepping_;
        // A requested break inside the runtime's own code that a script called (console.log,
        // say) returns to that script by stepping out: stepping in would walk through every
        // statement of the runtime's code first, hundreds of round trips. A step of the user's
        // steps in, so that a callback of the script that the runtime calls is reached.
        bool callerShown = false;
        for (qsizetype i = 1; i < callFrames.size() && !callerShown; ++i) {
            const CdpScript* below = script(callFrames[i].toObject().value(QStringLiteral("location")).toObject()
                                                .value(QStringLiteral("scriptId")).toString());
            callerShown = below && below->shown;
        }
        resume(asked && !step && callerShown ? BREAKRESUMEACTION_STEP_OUT : BREAKRESUMEACTION_STEP_INTO);
        pauseAsked_ = asked;
        stepping_ = step;
        return;
    }
    hiddenSteps_ = 0;
    deliverBreak();
}

bool CdpTarget::seekFirstStatement()
{
    // An ES module waits at its very first character, which may be a comment or an import,
    // not at a statement; the first statement is one step of ours away. A script waits at
    // its first statement already.
    firstStatementSought_ = true;
    if (callFrames.isEmpty())
        return false;
    const QJsonObject at = callFrames.first().toObject().value(QStringLiteral("location")).toObject();
    const QString scriptId = at.value(QStringLiteral("scriptId")).toString();
    const CdpScript* s = script(scriptId);
    if (!s || !s->shown)
        return false;
    const int line = at.value(QStringLiteral("lineNumber")).toInt(-1);
    const int column = at.value(QStringLiteral("columnNumber")).toInt(0);
    if (line < 0)
        return false;
    const CdpResult r = session_->call(
        QStringLiteral("Debugger.getPossibleBreakpoints"),
        { { "start", QJsonObject { { "scriptId", scriptId }, { "lineNumber", line }, { "columnNumber", column } } },
          { "restrictToFunction", true } });
    if (!r.ok())
        return false;
    const QJsonArray list = r.result.value(QStringLiteral("locations")).toArray();
    if (list.isEmpty())
        return false;
    const QJsonObject first = list.first().toObject();
    if (first.value(QStringLiteral("scriptId")).toString() != scriptId)
        return false;
    const int firstLine = first.value(QStringLiteral("lineNumber")).toInt(-1);
    const int firstColumn = first.value(QStringLiteral("columnNumber")).toInt(0);
    // Only forward, and only when the statement is on a later line: the same line is what
    // the user sees as the first statement anyway.
    if (firstLine <= line)
        return false;
    const CdpResult moved = session_->call(
        QStringLiteral("Debugger.continueToLocation"),
        { { "location", QJsonObject { { "scriptId", scriptId }, { "lineNumber", firstLine }, { "columnNumber", firstColumn } } },
          { "targetCallFrames", "any" } });
    if (!moved.ok())
        return false;
    if (paused) {
        paused = false;
        ++generation;
        callFrames = {};
    }
    return true;
}

void CdpTarget::deliverBreak()
{
    BREAKREASON reason = BREAKREASON_LANGUAGE_INITIATED;
    if (pauseReason == QLatin1String("exception") || pauseReason == QLatin1String("promiseRejection"))
        reason = BREAKREASON_ERROR;
    else if (pauseHitOurBreakpoint)
        reason = BREAKREASON_BREAKPOINT;
    else if (stepping_)
        reason = BREAKREASON_STEP;
    else if (pauseAsked_ || breakRequested_)
        reason = BREAKREASON_DEBUGGER_HALT;
    stepping_ = false;
    pauseAsked_ = false;
    breakRequested_ = false;
    ComPtr<IApplicationDebugger> sink = debugger;
    auto thread = MakeCom<CdpThread>(shared_from_this());
    ComPtr<IActiveScriptErrorDebug> error;
    if (reason == BREAKREASON_ERROR)
        error = MakeCom<CdpScriptError>(shared_from_this(), pauseData);
    sink->onHandleBreakPoint(thread.get(), reason, error.get());
}

CdpScript* CdpTarget::script(const QString& id)
{
    auto it = scripts.find(id);
    return it == scripts.end() ? nullptr : &*it;
}

bool CdpTarget::loadText(CdpScript* s, HRESULT* hr)
{
    if (s->textLoaded)
        return true;
    if (s->isPage)
        return LoadPageText(*this, s, hr);
    const CdpResult r = session_->call(QStringLiteral("Debugger.getScriptSource"), { { "scriptId", s->id } });
    if (!r.ok()) {
        *hr = r.hr;
        return false;
    }
    setText(s, r.result.value(QStringLiteral("scriptSource")).toString());
    return true;
}

void CdpTarget::setText(CdpScript* s, const QString& text)
{
    s->text = text.left(kMaxScriptChars);
    s->lineStarts = { 0 };
    for (qsizetype i = 0; i < s->text.size(); ++i) {
        if (s->text[i] == QLatin1Char('\n'))
            s->lineStarts.append(i + 1);
    }
    s->textLoaded = true;
}

qsizetype CdpTarget::positionOf(const CdpScript& s, int line, int column)
{
    if (line < 0 || line >= s.lineStarts.size())
        return -1;
    return qMin(s.lineStarts[line] + qMax(column, 0), s.text.size());
}

void CdpTarget::lineColumnOf(const CdpScript& s, qsizetype position, int* line, int* column)
{
    auto it = std::upper_bound(s.lineStarts.begin(), s.lineStarts.end(), position);
    const qsizetype l = qMax<qsizetype>(0, (it - s.lineStarts.begin()) - 1);
    *line = int(l);
    *column = int(position - (s.lineStarts.isEmpty() ? 0 : s.lineStarts[l]));
}

ComPtr<CdpNode> CdpTarget::node(qint64 id)
{
    if (id <= 0)
        return {};
    if (CdpNode* p = nodes_.value(id))
        return ComPtr<CdpNode>(p);
    auto p = MakeCom<CdpNode>(shared_from_this(), id);
    nodes_.insert(id, p.get());
    return p;
}

ComPtr<CdpDocument> CdpTarget::liveDocument(const QString& id) const
{
    return ComPtr<CdpDocument>(documents_.value(id));
}

ComPtr<CdpDocument> CdpTarget::document(const QString& id)
{
    const QString scriptId = documentIdOf(id);
    if (!scripts.contains(scriptId))
        return {};
    if (CdpDocument* p = documents_.value(scriptId))
        return ComPtr<CdpDocument>(p);
    auto p = MakeCom<CdpDocument>(shared_from_this(), scriptId);
    documents_.insert(scriptId, p.get());
    return p;
}

void CdpTarget::forgetNode(qint64 id, CdpNode* p)
{
    if (nodes_.value(id) == p)
        nodes_.remove(id);
}

void CdpTarget::forgetDocument(const QString& scriptId, CdpDocument* p)
{
    if (documents_.value(scriptId) == p)
        documents_.remove(scriptId);
}

QString CdpTarget::scriptOfNode(qint64 id) const
{
    for (const CdpScript& s : scripts)
        if (s.shown && s.node == id)
            return s.id;
    return {};
}

HRESULT CdpTarget::setBreakpoint(const QString& scriptId, int line, int column, bool on)
{
    const QString key = QStringLiteral("%1:%2:%3").arg(scriptId).arg(line).arg(column);
    if (!on) {
        const QString id = breakpoints.take(key);
        if (id.isEmpty())
            return S_OK;
        return session_->call(QStringLiteral("Debugger.removeBreakpoint"), { { "breakpointId", id } }).hr;
    }
    if (breakpoints.contains(key))
        return S_OK;
    CdpScript* s = script(scriptId);
    if (!s)
        return E_INVALIDARG;
    const CdpResult r = session_->call(QStringLiteral("Debugger.setBreakpointByUrl"),
                                       { { "lineNumber", line }, { "columnNumber", column }, { "url", s->url } });
    if (!r.ok())
        return r.hr;
    const QString id = r.result.value(QStringLiteral("breakpointId")).toString().left(1024);
    if (id.isEmpty())
        return E_FAIL;
    breakpoints.insert(key, id);
    return S_OK;
}

void CdpTarget::clearBreakpoints()
{
    const auto ids = breakpoints.values();
    breakpoints.clear();
    for (const QString& id : ids)
        session_->post(QStringLiteral("Debugger.removeBreakpoint"), { { "breakpointId", id } });
}

HRESULT CdpTarget::resume(BREAKRESUMEACTION action)
{
    if (!paused)
        return E_ORVAL_NOTSTOPPED;
    QString method = QStringLiteral("Debugger.resume");
    switch (action) {
    case BREAKRESUMEACTION_STEP_INTO: method = QStringLiteral("Debugger.stepInto"); break;
    case BREAKRESUMEACTION_STEP_OVER: method = QStringLiteral("Debugger.stepOver"); break;
    case BREAKRESUMEACTION_STEP_OUT: method = QStringLiteral("Debugger.stepOut"); break;
    case BREAKRESUMEACTION_ABORT:
        // Ends the script that runs now; the process ends when nothing else is left to do.
        session_->post(QStringLiteral("Runtime.terminateExecution"), {});
        break;
    default: break;
    }
    stepping_ = method != QLatin1String("Debugger.resume");
    pauseAsked_ = false;
    const CdpResult r = session_->call(method);
    if (r.ok() && paused) {
        paused = false;
        ++generation;
        callFrames = {};
    }
    return r.hr;
}

HRESULT CdpTarget::causeBreak()
{
    if (!announced_ || paused) {
        breakRequested_ = true;
        return S_OK;
    }
    pauseAsked_ = true;
    return session_->call(QStringLiteral("Debugger.pause")).hr;
}

HRESULT CdpTarget::connectDebugger(IApplicationDebugger* sink)
{
    if (!sink)
        return E_POINTER;
    if (!isOpen())
        return E_ORVAL_DISCONNECTED;
    debugger = sink;
    return session_->call(QStringLiteral("Debugger.setPauseOnExceptions"), { { "state", "uncaught" } }).hr;
}

HRESULT CdpTarget::disconnectDebugger()
{
    // Whatever the peer says: after this no break may reach the sink.
    debugger = nullptr;
    breakRequested_ = false;
    if (!isOpen())
        return S_OK;
    clearBreakpoints();
    session_->post(QStringLiteral("Debugger.setPauseOnExceptions"), { { "state", "none" } });
    // While the debuggers hear of the application they decide together whether it stays
    // at its first statement; the decision is taken when they all returned.
    if (paused && announced_ && !announcing_)
        resume(BREAKRESUMEACTION_CONTINUE);
    return S_OK;
}

} // namespace orval::platform::cdp
