#pragma once
// Event sinks on a document's text and on a node of an application's document tree. Each
// one connects itself to the watched object's connection point and passes the events on
// through method references.

#include "engine/UnknownObject.h"
#include "platform/activdbg.h"

#include <functional>

class TDebugDocumentTextEx : public TUnknownObject<IDebugDocumentTextEvents> {
public:
    explicit TDebugDocumentTextEx(IDebugDocumentText* documentText);

    // False when the text sends no events; nothing else is reported.
    bool Connect();
    void Disconnect();

    std::function<void(TDebugDocumentTextEx* sender)> OnChange;
    IDebugDocumentText* DocumentText() const { return m_documentText.get(); }
    bool IsConnected() const { return bool(m_connection); }

    HRESULT onDestroy() override { return S_OK; }
    HRESULT onInsertText(ULONG, ULONG) override;
    HRESULT onRemoveText(ULONG, ULONG) override;
    HRESULT onReplaceText(ULONG, ULONG) override;
    HRESULT onUpdateTextAttributes(ULONG, ULONG) override { return S_OK; }
    HRESULT onUpdateDocumentAttributes(TEXT_DOC_ATTR) override { return S_OK; }

protected:
    ~TDebugDocumentTextEx() override;

private:
    void FireChange(const char* operation);

    ComPtr<IDebugDocumentText> m_documentText;
    DWORD m_cookie = 0;
    ComPtr<IConnectionPoint> m_connection;
};

class TDebugApplicationNode : public TUnknownObject<IDebugApplicationNodeEvents> {
public:
    using TNodeEvent = std::function<void(IDebugApplicationNode* node)>;

    explicit TDebugApplicationNode(IDebugApplicationNode* node);

    // A node without events stays unconnected silently; a failing Advise is raised.
    void Connect();
    void Disconnect();

    TNodeEvent OnAddChild;
    TNodeEvent OnRemoveChild;
    IDebugApplicationNode* Node() const { return m_node.get(); }
    bool IsConnected() const { return bool(m_connection); }

    HRESULT onAddChild(IDebugApplicationNode* prddpChild) override;
    HRESULT onRemoveChild(IDebugApplicationNode* prddpChild) override;
    // A detached node removes itself.
    HRESULT onDetach() override;
    HRESULT onAttach(IDebugApplicationNode*) override { return S_OK; }

protected:
    ~TDebugApplicationNode() override;

private:
    void Fire(const TNodeEvent& event, IDebugApplicationNode* node, const char* operation);

    DWORD m_cookie = 0;
    ComPtr<IConnectionPoint> m_connection;
    ComPtr<IDebugApplicationNode> m_node;
};
