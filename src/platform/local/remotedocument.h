// Proxy of a script document and its text; sends IDebugDocumentTextEvents through its
// connection point.
#pragma once

#include "platform/local/connectionpoint.h"
#include "platform/local/session.h"

namespace orval::platform {

// Created with a session and a host document id; every IDebugDocumentText query goes to the host
// through that session.
class RemoteDocument : public ComObject<IDebugDocumentText, IConnectionPointContainer> {
public:
    RemoteDocument(std::shared_ptr<Session> session, qint64 id);
    ~RemoteDocument() override;

    HRESULT GetName(DOCUMENTNAMETYPE dnt, QString* pbstrName) override;
    HRESULT GetDocumentClassId(CLSID* pclsidDocument) override;
    HRESULT GetDocumentAttributes(TEXT_DOC_ATTR* ptextdocattr) override;
    HRESULT GetSize(ULONG* pcNumLines, ULONG* pcNumChars) override;
    HRESULT GetPositionOfLine(ULONG cLineNumber, ULONG* pcCharacterPosition) override;
    HRESULT GetLineOfPosition(ULONG cCharacterPosition, ULONG* pcLineNumber, ULONG* pcCharacterOffsetInLine) override;
    HRESULT GetText(ULONG cCharacterPosition, QString* pcharText, QList<SOURCE_TEXT_ATTR>* pstaTextAttr,
                    ULONG* pcNumChars, ULONG cMaxChars) override;
    HRESULT GetPositionOfContext(IDebugDocumentContext* psc, ULONG* pcCharacterPosition, ULONG* cNumChars) override;
    HRESULT GetContextOfPosition(ULONG cCharacterPosition, ULONG cNumChars, ComPtr<IDebugDocumentContext>* ppsc) override;
    HRESULT FindConnectionPoint(REFIID riid, ComPtr<IConnectionPoint>* ppCP) override;

    qint64 id() const { return id_; }
    const std::shared_ptr<Session>& session() const { return session_; }

    // Takes the host's change kind and range. Only "insert", "remove" and "replace" call a sink
    // method.
    void fireTextChanged(const QString& change, ULONG position, ULONG length);

private:
    // Shared with every proxy made from the same session; the destructor needs it to unregister
    // this document.
    std::shared_ptr<Session> session_;
    qint64 id_;
    // Created in the constructor for IDebugDocumentTextEvents only; FindConnectionPoint hands out
    // this same object.
    ComPtr<ConnectionPoint> events_;
};

} // namespace orval::platform
