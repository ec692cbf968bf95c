#pragma once
// A unit over one node of an application's document tree: the node's text document, its
// names, and the sinks that follow its text and its child nodes.

#include "engine/CustomUnit.h"
#include "engine/DocumentSinks.h"
#include "platform/activdbg.h"

#include <functional>

class TOrvalProject;

inline const QString UnnamedScriptBlock = QStringLiteral("Unnamed script block");

class TKyUnit : public TCustomUnit {
public:
    // Fails when the node has no text document or its events cannot be advised.
    TKyUnit(TOrvalProject* project, IDebugApplicationNode* node);
    ~TKyUnit() override;

    void GetText(QString& text) override;
    TOrvalParser* GetParser() override;
    QString FileName() const override { return m_fileName; }

    TOrvalProject* Project() const { return m_project; }
    IDebugDocument* Document() const { return m_document.get(); }
    IDebugDocumentText* DocumentText() const { return m_documentText.get(); }
    bool HasCRLF() const { return m_hasCRLF; }
    bool NeedsReparse() const { return m_needsReparse; }
    TDebugDocumentTextEx* TextSink() const { return m_textSink.get(); }
    TDebugApplicationNode* NodeSink() const { return m_nodeSink.get(); }

    std::function<void(IDebugApplicationNode* node)> OnAddChild;
    std::function<void(IDebugApplicationNode* node)> OnRemoveChild;
    // Assigning the handler fires it once at once.
    void SetOnTextChanged(std::function<void(TKyUnit* sender)> handler);

private:
    TOrvalProject* m_project;
    bool m_hasCRLF = false;
    bool m_needsReparse = false;
    bool m_textFetched = false;
    bool m_prepared = false;
    ComPtr<IDebugDocumentText> m_documentText;
    ComPtr<IDebugDocument> m_document;
    ComPtr<TDebugDocumentTextEx> m_textSink;
    ComPtr<TDebugApplicationNode> m_nodeSink;
    std::function<void(TKyUnit* sender)> m_onTextChanged;
    QString m_fileName;
};
