// Document contexts (a text range of a document, kept on the debugger's side) and code
// contexts (proxies of the host's statements).
#pragma once

#include "platform/local/session.h"

namespace orval::platform {

class RemoteDocumentContext : public ComObject<IDebugDocumentContext> {
public:
    RemoteDocumentContext(ComPtr<RemoteDocument> document, ULONG position, ULONG length);

    HRESULT GetDocument(ComPtr<IDebugDocument>* ppsd) override;
    HRESULT EnumCodeContexts(ComPtr<IEnumDebugCodeContexts>* ppescc) override;

    RemoteDocument* document() const { return document_.get(); }
    ULONG position() const { return position_; }
    ULONG length() const { return length_; }

private:
    ComPtr<RemoteDocument> document_;
    ULONG position_;
    ULONG length_;
};

class RemoteCodeContext : public ComObject<IDebugCodeContext> {
public:
    RemoteCodeContext(std::shared_ptr<Session> session, qint64 id);

    HRESULT GetDocumentContext(ComPtr<IDebugDocumentContext>* ppsc) override;
    HRESULT SetBreakPoint(BREAKPOINT_STATE bps) override;

    qint64 id() const { return id_; }

private:
    std::shared_ptr<Session> session_;
    qint64 id_;
};

} // namespace orval::platform
