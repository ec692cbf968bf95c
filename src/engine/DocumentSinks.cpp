/*
 * Implements the two event sinks. Each one finds the watched object's connection point, advises
 * itself, and keeps the point and cookie for Disconnect. Each COM event it cares about becomes a
 * call of a std::function handler. Handlers run on a copy, with a reference held on the sink (and
 * on the node passed) for the call, and any exception they throw is traced, not passed back into
 * the platform. The text sink reports a failed Advise as false; the node sink throws it.
 */
#include "engine/DocumentSinks.h"

namespace {

// Finds the connection point of `events` on the object; null when it has none.
ComPtr<IConnectionPoint> FindEvents(IUnknown* object, REFIID events)
{
    if (!object)
        return nullptr;
    ComPtr<IConnectionPointContainer> container;
    if (FAILED(object->QueryInterface(IID_IConnectionPointContainer, container.putVoid())) || !container)
        return nullptr;
    ComPtr<IConnectionPoint> point;
    // A container without the requested point yields null, just as an object without a container
    // does.
    if (FAILED(container->FindConnectionPoint(events, &point)))
        return nullptr;
    return point;
}

}  // namespace

// --- TDebugDocumentTextEx ----------------------------------------------------------------

TDebugDocumentTextEx::TDebugDocumentTextEx(IDebugDocumentText* documentText)
    : m_documentText(documentText)
{
}

TDebugDocumentTextEx::~TDebugDocumentTextEx()
{
    Destroying = true;
}

bool TDebugDocumentTextEx::Connect()
{
    ComPtr<IConnectionPoint> point = FindEvents(m_documentText.get(), IID_IDebugDocumentTextEvents);
    if (!point)
        return false;
    DWORD cookie = 0;
    // A failed Advise leaves the sink unconnected and returns false instead of throwing.
    if (FAILED(point->Advise(static_cast<IDebugDocumentTextEvents*>(this), &cookie)))
        return false;
    m_connection = point;
    m_cookie = cookie;
    return true;
}

void TDebugDocumentTextEx::Disconnect()
{
    if (!m_connection)
        return;
    // Moving the point out clears m_connection first, so repeated calls do nothing; Unadvise's
    // status is not checked.
    ComPtr<IConnectionPoint> point = std::move(m_connection);
    point->Unadvise(m_cookie);
    m_cookie = 0;
}

void TDebugDocumentTextEx::FireChange(const char* operation)
{
    // Holds a reference so the sink survives a handler that releases it.
    ComPtr<TDebugDocumentTextEx> keepAlive(this);
    // A copy, so replacing OnChange inside the handler does not destroy the function being run.
    auto handler = OnChange;
    try {
        if (handler)
            handler(this);
    } catch (const std::exception& e) {
        TraceException(QStringLiteral("TDebugDocumentTextEx.%1").arg(QLatin1String(operation)), e);
    } catch (...) {
        TraceUnknownException(QStringLiteral("TDebugDocumentTextEx.%1").arg(QLatin1String(operation)));
    }
}

HRESULT TDebugDocumentTextEx::onInsertText(ULONG, ULONG)
{
    // Insert, remove and replace all fire the same OnChange; the positions are not passed on.
    FireChange("onInsertText");
    return S_OK;
}

HRESULT TDebugDocumentTextEx::onRemoveText(ULONG, ULONG)
{
    FireChange("onRemoveText");
    return S_OK;
}

HRESULT TDebugDocumentTextEx::onReplaceText(ULONG, ULONG)
{
    FireChange("onReplaceText");
    return S_OK;
}

// --- TDebugApplicationNode ---------------------------------------------------------------

TDebugApplicationNode::TDebugApplicationNode(IDebugApplicationNode* node)
    : m_node(node)
{
}

TDebugApplicationNode::~TDebugApplicationNode()
{
    Destroying = true;
}

void TDebugApplicationNode::Connect()
{
    ComPtr<IConnectionPoint> point = FindEvents(m_node.get(), IID_IDebugApplicationNodeEvents);
    if (!point)
        return;
    DWORD cookie = 0;
    // Unlike the text sink, a failing Advise throws EPlatformStatus here.
    OleCheck(point->Advise(static_cast<IDebugApplicationNodeEvents*>(this), &cookie));
    m_connection = point;
    m_cookie = cookie;
}

void TDebugApplicationNode::Disconnect()
{
    // Errors from Unadvise are traced, not thrown, so Disconnect can run during teardown.
    try {
        if (!m_connection)
            return;
        ComPtr<IConnectionPoint> point = std::move(m_connection);
        OleCheck(point->Unadvise(m_cookie));
        m_cookie = 0;
    } catch (const std::exception& e) {
        TraceException(QStringLiteral("TDebugApplicationNode.Disconnect"), e);
    }
}

void TDebugApplicationNode::Fire(const TNodeEvent& event, IDebugApplicationNode* node, const char* operation)
{
    ComPtr<TDebugApplicationNode> keepAlive(this);
    // Keeps the node alive for the handler as well.
    ComPtr<IDebugApplicationNode> keepNode(node);
    TNodeEvent handler = event;
    try {
        if (handler)
            handler(node);
    } catch (const std::exception& e) {
        TraceException(QStringLiteral("TDebugApplicationNode.%1").arg(QLatin1String(operation)), e);
    } catch (...) {
        TraceUnknownException(QStringLiteral("TDebugApplicationNode.%1").arg(QLatin1String(operation)));
    }
}

HRESULT TDebugApplicationNode::onAddChild(IDebugApplicationNode* prddpChild)
{
    Fire(OnAddChild, prddpChild, "onAddChild");
    return S_OK;
}

HRESULT TDebugApplicationNode::onRemoveChild(IDebugApplicationNode* prddpChild)
{
    Fire(OnRemoveChild, prddpChild, "onRemoveChild");
    return S_OK;
}

HRESULT TDebugApplicationNode::onDetach()
{
    // Reported through OnRemoveChild with the sink's own node, so listeners handle a detach as
    // that node's removal.
    Fire(OnRemoveChild, m_node.get(), "onDetach");
    return S_OK;
}
