// What the debugger knows of one debuggee over its DevTools connection: its scripts, its
// pause state and the breakpoints set in it, and the sink of the connected debugger. The
// proxies of the debuggee's objects share it, as the local proxies share their session.
#pragma once

#include "platform/cdp/cdpsession.h"

#include <QSet>

namespace orval::platform::cdp {

class CdpApplication;
class CdpDocument;
class CdpExpression;
class CdpNode;

struct CdpScript {
    QString id;
    QString url;
    // Runtime internals and evals have a document (frames in them must map to something)
    // but no node: the user does not see them.
    bool shown = true;
    qint64 node = 0;
    bool textLoaded = false;
    QString text;
    QList<qsizetype> lineStarts;
    // Where the script stands in its resource; positions the runtime reports count from
    // the resource's start, so an inline script of a page has its page's lines.
    int startLine = 0;
    int startColumn = 0;
    int endLine = 0;
    int endColumn = 0;
    // An inline script of a page: the id of its page's entry, which owns the node and the
    // document. A page's entry lists its inline scripts and has the page's text.
    QString page;
    bool isPage = false;
    bool textAssembled = false;   // the page's text was put together from its scripts
    QStringList pieces;
};

class CdpTarget : public std::enable_shared_from_this<CdpTarget> {
public:
    explicit CdpTarget(std::shared_ptr<CdpSession> session);
    ~CdpTarget();

    const std::shared_ptr<CdpSession>& session() const { return session_; }
    bool isOpen() const { return session_ && session_->isOpen(); }

    // Enables the domains and lets a process started with --inspect-brk run to its first
    // statement. onReady runs once when the debuggee is stopped there (waitsAtStart) or at
    // once (a debuggee found running), with its scripts listed.
    void start(std::function<void()> onReady, bool waitsAtStart);
    // A page target that shows nothing yet: enables the domains, asks to be told before
    // any script runs, and goes to the address. onReady runs once when the page's first
    // script stands at its first statement, or when the page loaded without running one.
    void startPage(std::function<void()> onReady, const QUrl& address);
    // A Node.js process ends when its last context does (it waits for its debugger to let
    // go); a page makes and drops contexts as it navigates.
    bool closesWithLastContext = true;
    // A page of a browser (its Page domain is enabled too).
    bool isPage = false;
    // A page: the file:// address the user opened (the one file whose text the debugger
    // may read itself), and whether the page is still loading (the browser gives out the
    // page's text only once it loaded).
    QString openedAddress;
    bool pageLoading = false;

    QString name;
    // A Node.js process: it tells the end of its script in its own domain, so the runtime's
    // events (one per console call, a flood for a script that logs in a loop) stay off.
    bool isNode = false;
    // The debugger's sink, while one is connected.
    ComPtr<IApplicationDebugger> debugger;
    CdpApplication* application = nullptr;
    std::function<void()> onClosed;
    // The debuggee's last context ended (its script ran to its end), as opposed to a
    // connection that was lost.
    bool scriptEnded = false;

    // Scripts the user sees, in the order they were parsed.
    QList<QString> scriptOrder;
    QHash<QString, CdpScript> scripts;
    CdpScript* script(const QString& id);
    // The id of the entry whose document shows the script: its page's for an inline
    // script, its own otherwise.
    QString documentIdOf(const QString& scriptId) const;
    // Loads the script's text once (scripts do not change); false when it cannot be read.
    bool loadText(CdpScript* s, HRESULT* hr);
    void setText(CdpScript* s, const QString& text);
    // Position <-> line and column, on the script's own text.
    static qsizetype positionOf(const CdpScript& s, int line, int column);
    static void lineColumnOf(const CdpScript& s, qsizetype position, int* line, int* column);

    // Identity caches: the one live proxy of a node or document (a page's for its inline
    // scripts).
    ComPtr<CdpNode> node(qint64 id);
    ComPtr<CdpDocument> document(const QString& scriptId);
    // The document's proxy if one is alive, without making one.
    ComPtr<CdpDocument> liveDocument(const QString& id) const;
    void forgetNode(qint64 id, CdpNode* p);
    void forgetDocument(const QString& scriptId, CdpDocument* p);
    QString scriptOfNode(qint64 id) const;
    static constexpr qint64 kRootNode = 1;

    // Pause state. Frames, properties and expressions carry the generation they were made
    // in and are stale once it changed.
    bool paused = false;
    quint64 generation = 1;
    QJsonArray callFrames;
    QString pauseReason;
    QJsonObject pauseData;
    bool pauseHitOurBreakpoint = false;

    // Breakpoints by the place they were set (script id, line, column).
    QHash<QString, QString> breakpoints;
    HRESULT setBreakpoint(const QString& scriptId, int line, int column, bool on);
    void clearBreakpoints();

    HRESULT resume(BREAKRESUMEACTION action);
    HRESULT causeBreak();
    HRESULT connectDebugger(IApplicationDebugger* sink);
    HRESULT disconnectDebugger();

    void registerExpression(CdpExpression* e) { expressions_.insert(e); }
    void forgetExpression(CdpExpression* e) { expressions_.remove(e); }

    // Caps on what a peer reports.
    static constexpr int kMaxScripts = 20000;
    static constexpr int kMaxFrames = 1000;
    static constexpr qsizetype kMaxScriptChars = 32ll << 20;

private:
    void wire();
    void dispatch(const QString& method, const QJsonObject& params);
    void scriptParsed(const QJsonObject& p);
    void onPaused(const QJsonObject& p);
    void deliverBreak();
    void announce();
    bool addToPage(CdpScript& s);
    void leaveInstrumentation();
    bool seekFirstStatement();

    std::shared_ptr<CdpSession> session_;
    std::function<void()> onReady_;
    bool announced_ = false;
    bool announcing_ = false;
    bool breakRequested_ = false;   // CauseBreak before or while the debuggee announced itself
    bool stepping_ = false;         // the last resume was a step
    bool pauseAsked_ = false;       // Debugger.pause sent since the last resume
    bool firstStatementSought_ = false;
    int contexts_ = 0;
    int hiddenSteps_ = 0;
    // The "before any script runs" breakpoint of a page being opened.
    QString instrumentation_;
    // Frames of a page that started loading and have not stopped yet.
    QSet<QString> loadingFrames_;
    static constexpr int kMaxHiddenSteps = 1000;
    qint64 nextNode_ = kRootNode + 1;
    QHash<qint64, CdpNode*> nodes_;
    QHash<QString, CdpDocument*> documents_;
    QSet<CdpExpression*> expressions_;
};

// Whether a script URL is one the user wrote (not a runtime internal or an eval).
bool IsUserScriptUrl(const QString& url);

} // namespace orval::platform::cdp
