// A script of a debuggee as a document with its text, and the contexts in it: document
// contexts (a text range, kept here) and code contexts (the places where the runtime can
// stop, as it reports them).
#pragma once

#include "platform/cdp/cdptarget.h"
#include "platform/local/connectionpoint.h"

namespace orval::platform::cdp {

class CdpDocument : public ComObject<IDebugDocumentText, IConnectionPointContainer> {
public:
    CdpDocument(std::shared_ptr<CdpTarget> target, QString scriptId);
    ~CdpDocument() override;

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

    const QString& scriptId() const { return scriptId_; }
    const std::shared_ptr<CdpTarget>& target() const { return target_; }
    // The script with its text loaded, or null with a status.
    CdpScript* loadedScript(HRESULT* hr);
    // Tells the debuggers that the whole text changed (a page's, once it loaded).
    void fireReplaced(ULONG oldChars);

private:
    std::shared_ptr<CdpTarget> target_;
    QString scriptId_;
    ComPtr<ConnectionPoint> events_;
};

class CdpDocumentContext : public ComObject<IDebugDocumentContext> {
public:
    CdpDocumentContext(ComPtr<CdpDocument> document, ULONG position, ULONG length);

    HRESULT GetDocument(ComPtr<IDebugDocument>* ppsd) override;
    HRESULT EnumCodeContexts(ComPtr<IEnumDebugCodeContexts>* ppescc) override;

    CdpDocument* document() const { return document_.get(); }
    ULONG position() const { return position_; }
    ULONG length() const { return length_; }

    // Bound on the places one range may hold.
    static constexpr qsizetype kMaxLocations = 10000;

private:
    ComPtr<CdpDocument> document_;
    ULONG position_;
    ULONG length_;
};

class CdpCodeContext : public ComObject<IDebugCodeContext> {
public:
    CdpCodeContext(std::shared_ptr<CdpTarget> target, QString scriptId, int line, int column);

    HRESULT GetDocumentContext(ComPtr<IDebugDocumentContext>* ppsc) override;
    HRESULT SetBreakPoint(BREAKPOINT_STATE bps) override;

private:
    std::shared_ptr<CdpTarget> target_;
    QString scriptId_;
    int line_;
    int column_;
};

} // namespace orval::platform::cdp
