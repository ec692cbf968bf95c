/*
 * Maps documents to node handles and statements to code handles. Documents get handles from 2
 * upward, in the order they were first added; nothing here removes one, so a handle keeps its
 * meaning. Document lookups take mutex_. A code handle packs the document handle times 2^32 plus
 * the statement index plus one. Document 3, statement 5 gives 3·2^32 + 6, and statement() recovers
 * 3 by division and 5 from the remainder minus one.
 */
#include "script/debugserver/documenttree.h"

namespace orval::script {

namespace {
constexpr qint64 kFirstDocument = 2;
constexpr qint64 kCodeShift = qint64(1) << 32;
} // namespace

qint64 DocumentTree::add(Document* document)
{
    std::lock_guard lock(mutex_);
    for (size_t i = 0; i < documents_.size(); ++i) {
        // Adding a document twice returns its first handle.
        if (documents_[i] == document)
            return qint64(i) + kFirstDocument;
    }
    documents_.push_back(document);
    return qint64(documents_.size()) - 1 + kFirstDocument;
}

Document* DocumentTree::document(qint64 handle) const
{
    std::lock_guard lock(mutex_);
    const qint64 index = handle - kFirstDocument;
    if (index < 0 || index >= qint64(documents_.size()))
        return nullptr;
    return documents_[size_t(index)];
}

qint64 DocumentTree::handleOf(const Document* document) const
{
    std::lock_guard lock(mutex_);
    for (size_t i = 0; i < documents_.size(); ++i) {
        if (documents_[i] == document)
            return qint64(i) + kFirstDocument;
    }
    // 0 means the document is unknown.
    return 0;
}

std::vector<qint64> DocumentTree::nodes() const
{
    std::lock_guard lock(mutex_);
    std::vector<qint64> out;
    for (size_t i = 0; i < documents_.size(); ++i)
        out.push_back(qint64(i) + kFirstDocument);
    return out;
}

qint64 DocumentTree::codeHandle(qint64 documentHandle, const Statement* statement)
{
    // 0 stands for no statement or no document.
    if (!statement || documentHandle <= 0)
        return 0;
    return documentHandle * kCodeShift + qint64(statement->index) + 1;
}

Statement* DocumentTree::statement(qint64 codeHandle) const
{
    if (codeHandle <= 0)
        return nullptr;
    const Document* doc = document(codeHandle / kCodeShift);
    const qint64 index = codeHandle % kCodeShift - 1;
    if (!doc || index < 0 || index >= qint64(doc->statements().size()))
        return nullptr;
    return doc->statements()[size_t(index)];
}

qint64 DocumentTree::codeHandleOf(const Statement* statement) const
{
    if (!statement)
        return 0;
    return codeHandle(handleOf(statement->document), statement);
}

} // namespace orval::script
