#pragma once
// The application's nodes, documents and code contexts as the debug protocol names them.
// Documents are added on the interpreter thread and read on the server thread; a
// document's text and statements never change once it is compiled, so only the list
// itself needs the lock.
//
// Handles: the root node is 1; the document k (from 0) has node and document handle k + 2;
// the code context of statement i of document d is d * 2^32 + i + 1, so a code handle names
// its document and never collides with a node.

#include "script/runtime/document.h"

#include <QList>
#include <QString>
#include <mutex>
#include <vector>

namespace orval::script {

class DocumentTree {
public:
    static constexpr qint64 kRootNode = 1;

    // Returns the new document's node (and document) handle.
    qint64 add(Document* document);

    // Null when the handle names no document.
    Document* document(qint64 handle) const;
    // Node and document handle of a compiled document, 0 when unknown.
    qint64 handleOf(const Document* document) const;
    std::vector<qint64> nodes() const;

    static qint64 codeHandle(qint64 documentHandle, const Statement* statement);
    // Null for an unknown or malformed handle.
    Statement* statement(qint64 codeHandle) const;
    qint64 codeHandleOf(const Statement* statement) const;

private:
    mutable std::mutex mutex_;
    std::vector<Document*> documents_;
};

} // namespace orval::script
