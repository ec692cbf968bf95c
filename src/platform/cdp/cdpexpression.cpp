/*
 * Evaluates one expression on a call frame of a paused runtime and reports the result through the
 * debugger's expression interfaces. Start checks that the pause it was created in still holds,
 * registers with the target and posts Debugger.evaluateOnCallFrame. The reply, Abort and
 * completeLocally all end in finish, which acts only while Running, so whichever comes first wins.
 * The result is then read with GetResultAsString or GetResultAsDebugProperty. A process-wide bound
 * supplies the runtime's time-out when SetTimeOut was never called.
 */
#include "platform/cdp/cdpexpression.h"

#include "platform/cdp/cdpproperty.h"
#include "platform/local/remoteproperty.h"

#include <QRegularExpression>

#include <atomic>

namespace orval::platform::cdp {

namespace {
// Shared by every expression; atomic so that setting it and reading it in Start on different
// threads do not race.
std::atomic<int> g_evaluationBoundMs { 4000 };
} // namespace

void CdpExpression::setEvaluationBound(int ms)
{
    g_evaluationBoundMs = ms;
}

int CdpExpression::evaluationBound()
{
    return g_evaluationBoundMs;
}

// generation_ records the target's generation now; Start refuses the expression once the target's
// generation has changed.
CdpExpression::CdpExpression(std::shared_ptr<CdpTarget> target, QString callFrameId, QString text, DWORD flags)
    : target_(std::move(target))
    , generation_(target_->generation)
    , callFrameId_(std::move(callFrameId))
    , text_(std::move(text))
    , flags_(flags)
{
}

CdpExpression::~CdpExpression()
{
    target_->forgetExpression(this);
}

// Guesses from the text alone which side effect was refused, in this order: '++', '--' or
// 'delete'; then a name, ')' or ']' followed by '(', or "new "; otherwise an assignment. "a.b(1)"
// gives the call message, "x = 1" the assignment one, and "f(i++)" the increment one.
QString CdpExpression::SideEffectText(const QString& expression)
{
    static const QRegularExpression call(QStringLiteral("[A-Za-z0-9_$\\)\\]]\\s*\\("));
    static const QRegularExpression incdec(QStringLiteral("\\+\\+|--|\\bdelete\\b"));
    if (incdec.match(expression).hasMatch())
        return QStringLiteral("'++', '--' and 'delete' are not allowed in an evaluation without side effects");
    if (call.match(expression).hasMatch() || expression.contains(QLatin1String("new ")))
        return QStringLiteral("Calls are not allowed in an evaluation without side effects");
    return QStringLiteral("Assignments are not allowed in an evaluation without side effects");
}

HRESULT CdpExpression::SetTimeOut(DWORD dwMilliseconds)
{
    // The bound is sent with the request, so it can only change before Start.
    if (state_ != State::Idle)
        return E_UNEXPECTED;
    // The protocol's bound is a double of milliseconds; a zero would mean no bound at all.
    boundMs_ = int(qBound<DWORD>(1, dwMilliseconds, DWORD(1) << 30));
    return S_OK;
}

// Only a running expression is refused; a Done one may be started again, overwriting its earlier
// result.
HRESULT CdpExpression::Start(IDebugExpressionCallBack* pdecb)
{
    if (state_ == State::Running)
        return E_UNEXPECTED;
    if (generation_ != target_->generation || !target_->paused)
        return E_ORVAL_STALE;
    if (!target_->isOpen())
        return E_ORVAL_DISCONNECTED;
    // Running must be set before posting, or finish would drop the reply.
    state_ = State::Running;
    callback_ = pdecb;
    target_->registerExpression(this);
    // boundMs_ stays -1 unless SetTimeOut ran, so an untold expression sends the global bound
    // (4000 ms by default).
    QJsonObject params { { "callFrameId", callFrameId_ }, { "expression", text_ }, { "silent", true },
                         { "objectGroup", "orval" }, { "timeout", double(boundMs_ > 0 ? boundMs_ : evaluationBound()) } };
    if (flags_ & DEBUG_TEXT_NOSIDEEFFECTS)
        params.insert(QStringLiteral("throwOnSideEffect"), true);
    // The pending reply holds a reference, so the expression outlives the request even if every
    // caller releases it.
    ComPtr<CdpExpression> self(this);
    target_->session()->post(QStringLiteral("Debugger.evaluateOnCallFrame"), params, [self](const CdpResult& r) {
        if (!r.ok()) {
            self->finish(r.hr, {}, r.message);
            return;
        }
        const QJsonObject details = r.result.value(QStringLiteral("exceptionDetails")).toObject();
        // exceptionDetails means the expression threw or was refused; there is no usable result.
        if (!details.isEmpty()) {
            const QJsonObject exception = details.value(QStringLiteral("exception")).toObject();
            QString text = exception.value(QStringLiteral("description")).toString().section(QLatin1Char('\n'), 0, 0);
            if (text.isEmpty())
                text = details.value(QStringLiteral("text")).toString();
            if (text.contains(QLatin1String("Possible side-effect")))
                text = SideEffectText(self->text_);
            self->finish(E_FAIL, {}, text.left(4096));
            return;
        }
        self->finish(S_OK, r.result.value(QStringLiteral("result")).toObject(), {});
    });
    return S_OK;
}

HRESULT CdpExpression::Abort()
{
    if (state_ != State::Running)
        return S_FALSE;
    completeLocally(E_ABORT, QStringLiteral("Aborted"));
    return S_OK;
}

HRESULT CdpExpression::QueryIsComplete()
{
    return state_ == State::Done ? S_OK : S_FALSE;
}

HRESULT CdpExpression::GetResultAsString(HRESULT* phrResult, QString* pbstrResult)
{
    if (state_ != State::Done)
        return E_UNEXPECTED;
    if (phrResult)
        *phrResult = resultHr_;
    if (pbstrResult)
        *pbstrResult = FAILED(resultHr_) ? error_ : ValueText(value_);
    return S_OK;
}

HRESULT CdpExpression::GetResultAsDebugProperty(HRESULT* phrResult, ComPtr<IDebugProperty>* ppdp)
{
    if (!ppdp)
        return E_POINTER;
    *ppdp = nullptr;
    if (state_ != State::Done)
        return E_UNEXPECTED;
    if (phrResult)
        *phrResult = resultHr_;
    // A failure still yields a property: named by the expression, typed "Error", with the message
    // as its value.
    if (FAILED(resultHr_)) {
        PropertyRecord rec;
        rec.name = text_;
        rec.type = QStringLiteral("Error");
        rec.value = error_;
        rec.fullName = text_;
        *ppdp = MakeCom<LocalProperty>(rec).get();
    } else {
        *ppdp = MakeCom<CdpProperty>(target_, text_, text_, value_).get();
    }
    return S_OK;
}

void CdpExpression::completeLocally(HRESULT hr, const QString& message)
{
    finish(hr, {}, message);
}

void CdpExpression::finish(HRESULT hr, const QJsonObject& value, const QString& error)
{
    // Makes completion happen once: a reply arriving after Abort, or a second Abort, finds Done
    // and is ignored.
    if (state_ != State::Running)
        return;
    // onComplete or forgetExpression may release the last outside reference; keep holds the object
    // until finish returns.
    ComPtr<CdpExpression> keep(this);
    state_ = State::Done;
    resultHr_ = hr;
    value_ = value;
    error_ = error;
    target_->forgetExpression(this);
    // The callback is taken out before it runs, so this object drops its reference and a Start
    // called from onComplete can set a new one.
    ComPtr<IDebugExpressionCallBack> cb = std::move(callback_);
    callback_ = nullptr;
    if (cb)
        cb->onComplete();
}

} // namespace orval::platform::cdp
