#pragma once
// MSXML2.DOMDocument (".3.0", ".6.0", Microsoft.XMLDOM) on libxml2: documents, nodes,
// node lists, attribute maps and parse errors.
//
// One document's nodes share an XmlTree, which owns the libxml2 document and every node the
// script created or removed, so a node object stays valid while the script holds it, in or
// out of the tree; the tree is freed when the last object using it goes. A node has one
// object while any is alive, so `Is` compares nodes as scripts expect. Nodes are linked by
// hand rather than by libxml2's helpers, which merge neighbouring text nodes and free one of
// them under the script's feet. XPath 1.0 is libxml2's; external entities and DTDs are never
// fetched.

#include "script/hostobjects/hostobject.h"

#include <memory>

struct _xmlNode;

namespace orval::script::host {

struct XmlTree;

class XmlNode : public Dispatch {
public:
    XmlNode(std::shared_ptr<XmlTree> tree, _xmlNode* node);
    ~XmlNode() override;

    QString typeName() const override;
    Variant invoke(const QString& name, unsigned kinds, Args& args) override;
    std::vector<InspectMember> inspect() override;

    _xmlNode* node() const { return node_; }
    const std::shared_ptr<XmlTree>& tree() const { return tree_; }

protected:
    // The node members; false when `id` is not one of them.
    bool nodeMember(int id, unsigned kinds, Args& args, Variant& out);

    std::shared_ptr<XmlTree> tree_;
    _xmlNode* node_;
};

class XmlDocument : public XmlNode {
public:
    XmlDocument();
    explicit XmlDocument(std::shared_ptr<XmlTree> tree);
    ~XmlDocument() override;

    QString typeName() const override { return QStringLiteral("DOMDocument"); }
    Variant invoke(const QString& name, unsigned kinds, Args& args) override;
    std::vector<InspectMember> inspect() override;

private:
    bool parse(const QByteArray& bytes, const QString& url, bool forceUtf8);
    void save(const QString& path);
    void adopt(std::shared_ptr<XmlTree> tree);

    bool async_ = true;
    bool preserveWhiteSpace_ = false;
    bool validateOnParse_ = true;
    bool resolveExternals_ = false;
    QString selectionNamespaces_;
    QString url_;
    Ref<Dispatch> parseError_;
};

// The XML text of a node as its `xml` property gives it.
QString xmlText(const XmlNode& node);

} // namespace orval::script::host
