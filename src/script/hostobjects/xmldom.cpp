/*
 * Implements an XML DOM for scripts on top of libxml2. One XmlTree owns each libxml2 document
 * together with the nodes detached from it. Every XmlNode, XmlNodeList and XmlDocument holds a
 * shared pointer to that tree, so nodes stay allocated while any of them is held. XmlNode::invoke
 * serves node members through nodeMember; XmlDocument::invoke handles document members first and
 * then falls back to the same nodeMember. Structural edits go through insertChild and unlink,
 * which keep the orphans set in step, and load or loadXML swap in a whole new tree through adopt,
 * recording the outcome in a parseError object.
 */
#include "script/hostobjects/xmldom.h"

#include "script/hostobjects/fspath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringEncoder>
#include <QUrl>

#include <optional>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

namespace orval::script::host {

namespace {

// The platform's failure code for DOM operations, with a text saying what went wrong.
constexpr int32_t kFail = int32_t(0x80004005u);
constexpr int32_t kObjectNotFound = int32_t(0x800C0006u);
constexpr int32_t kPathNotFoundHr = int32_t(0x80070003u);
// A document that is not well-formed.
constexpr int32_t kParseFailed = int32_t(0xC00CE501u);
// This is the depth limit insertChild enforces: a link is refused when the parent's depth plus the
// child's subtree height would reach it.
constexpr int kMaxDepth = 2048;

void ignoreMessage(void*, const char*, ...)
{
}

// The static initialiser runs the setup once per process, and both handlers do nothing, so libxml2
// writes nothing to stderr.
void quietLibxml()
{
    // libxml2 prints its errors to stderr by default; they are reported through parseError
    // and script errors instead.
    static const bool done = [] {
        xmlInitParser();
        xmlSetGenericErrorFunc(nullptr, ignoreMessage);
        xmlSetStructuredErrorFunc(nullptr, [](void*, xmlErrorPtr) {});
        return true;
    }();
    (void)done;
}

QString fromXml(const xmlChar* text)
{
    return text ? QString::fromUtf8(reinterpret_cast<const char*>(text)) : QString();
}

// Owns a string allocated by libxml2 and frees it with xmlFree when the object goes out of scope;
// text() copies it into a QString before that.
struct XmlString {
    xmlChar* p;
    explicit XmlString(xmlChar* s) : p(s) {}
    ~XmlString() { xmlFree(p); }
    QString text() const { return fromXml(p); }
};

} // namespace

// This is the shared owner of one libxml2 document. objects maps each node to its live wrapper so
// that wrap returns the same object for the same node, and owner is the XmlDocument that answers
// for the document node.
struct XmlTree {
    xmlDocPtr doc = nullptr;
    // Nodes created or removed by the script; those without a parent when the tree goes are
    // freed with it.
    QSet<xmlNodePtr> orphans;
    QHash<xmlNodePtr, XmlNode*> objects;
    XmlDocument* owner = nullptr;
    QString selectionNamespaces;
    bool hasDeclaration = false;

    explicit XmlTree(xmlDocPtr d) : doc(d) {}
    // xmlFreeDoc frees only what is still linked into the document, so detached nodes are freed
    // here first. Those that have a parent are freed through that parent, and the list is built
    // before any freeing starts.
    ~XmlTree()
    {
        std::vector<xmlNodePtr> free;
        for (xmlNodePtr n : orphans)
            if (!n->parent)
                free.push_back(n);
        for (xmlNodePtr n : free)
            xmlFreeNode(n);
        xmlFreeDoc(doc);
    }
};

namespace {

// Every new document goes through quietLibxml first, so the parser is initialised before use.
xmlDocPtr newDoc()
{
    quietLibxml();
    xmlDocPtr doc = xmlNewDoc(BAD_CAST "1.0");
    return doc;
}

// Returns the one wrapper for a node. The document node maps to the tree's owner, or to a new
// XmlDocument when there is none; any other node maps to the wrapper registered in objects, or
// else to a new XmlNode, which registers itself. A null node gives Nothing.
Variant wrap(const std::shared_ptr<XmlTree>& tree, xmlNodePtr node)
{
    if (!node)
        return Variant::nothing();
    if (node->type == XML_DOCUMENT_NODE || node->type == XML_HTML_DOCUMENT_NODE) {
        if (tree->owner)
            return Variant(static_cast<Dispatch*>(tree->owner));
        return Variant(Ref<Dispatch>(new XmlDocument(tree)));
    }
    if (XmlNode* existing = tree->objects.value(node))
        return Variant(static_cast<Dispatch*>(existing));
    return Variant(Ref<Dispatch>(new XmlNode(tree, node)));
}

// The node an argument holds, which must belong to `tree` (nodes of another document are
// copied into it, as importing them would).
xmlNodePtr nodeArg(const std::shared_ptr<XmlTree>& tree, const Variant& value, bool allowNothing = false)
{
    // Empty, Null and Nothing all count as no node, and only callers passing allowNothing accept
    // that.
    if (value.isNothing() || value.isEmpty() || value.isNull()) {
        if (allowNothing)
            return nullptr;
        raise(kFail, QStringLiteral("Invalid argument: a node is required"));
    }
    if (!value.isObject())
        raise(err::TypeMismatch);
    auto* node = dynamic_cast<XmlNode*>(value.rawObject());
    // Documents are refused here even though XmlDocument derives from XmlNode.
    if (!node || dynamic_cast<XmlDocument*>(node))
        raise(kFail, QStringLiteral("Invalid argument: a node is required"));
    if (node->tree() == tree)
        return node->node();
    // A deep copy (mode 1) is made into this document. It starts as an orphan until insertChild
    // links it, so a failed insert still leaves it freed with the tree.
    xmlNodePtr copy = xmlDocCopyNode(node->node(), tree->doc, 1);
    if (!copy)
        raise(kFail, QStringLiteral("The node cannot be copied into this document"));
    tree->orphans.insert(copy);
    return copy;
}

// Walks up from node and is true when candidate is node or one of its ancestors; linking candidate
// under node would then create a cycle.
bool isAncestorOrSelf(xmlNodePtr candidate, xmlNodePtr node)
{
    for (xmlNodePtr n = node; n; n = n->parent)
        if (n == candidate)
            return true;
    return false;
}

// Levels below `n`, counted without recursion and no further than `limit`.
int subtreeHeight(xmlNodePtr n, int limit)
{
    // This is a depth-first walk with an explicit level counter that stops once height reaches
    // limit. Example: an element with one child that itself has one child yields level 1, then 2,
    // then climbs back to n, giving 2.
    int height = 0, level = 0;
    xmlNodePtr k = n->children;
    if (k)
        level = 1;
    while (k && height < limit) {
        height = std::max(height, level);
        if (k->children) {
            k = k->children;
            ++level;
            continue;
        }
        // The loop climbs until it finds a node with a next sibling, lowering level by one per
        // step, or until it is back at n.
        while (k && k != n && !k->next) {
            k = k->parent;
            --level;
        }
        if (!k || k == n)
            break;
        k = k->next;
    }
    return height;
}

// A node without a parent is already detached and is left as it is. Otherwise the node joins
// orphans, so the tree frees it if the script never links it again.
void unlink(XmlTree& tree, xmlNodePtr node)
{
    if (node->parent) {
        xmlUnlinkNode(node);
        tree.orphans.insert(node);
    }
}

// Links `child` under `parent` before `before` (at the end when null), checking what the
// tree allows; fragments give their children.
void insertChild(XmlTree& tree, xmlNodePtr parent, xmlNodePtr child, xmlNodePtr before)
{
    // The reference node is checked before anything moves, so a bad one leaves the tree unchanged.
    if (before && before->parent != parent)
        raise(kFail, QStringLiteral("Insert position Node must be a Child of the Node to insert under."));
    // A fragment is emptied into the parent in order. Its child list is copied first because each
    // insert relinks a child and so changes the fragment's own list; the fragment itself is not
    // inserted.
    if (child->type == XML_DOCUMENT_FRAG_NODE) {
        std::vector<xmlNodePtr> kids;
        for (xmlNodePtr k = child->children; k; k = k->next)
            kids.push_back(k);
        for (xmlNodePtr k : kids)
            insertChild(tree, parent, k, before);
        return;
    }
    if (child->type == XML_ATTRIBUTE_NODE || child->type == XML_DOCUMENT_NODE
        || parent->type == XML_TEXT_NODE || parent->type == XML_COMMENT_NODE
        || parent->type == XML_CDATA_SECTION_NODE || parent->type == XML_PI_NODE
        || (parent->type == XML_ATTRIBUTE_NODE && child->type != XML_TEXT_NODE))
        raise(kFail, QStringLiteral("This operation cannot be performed with a node of this type."));
    // Putting a node under itself or under one of its own descendants is refused.
    if (isAncestorOrSelf(child, parent))
        raise(kFail, QStringLiteral("The new child node is an ancestor of the parent node."));
    // libxml2 copies and serialises trees recursively: nesting is kept to a depth that it,
    // and any other reader, handles without exhausting the stack.
    int depth = 0;
    // depth counts the parent and each of its ancestors, so for a parent that is the document
    // element, depth is 2 before the child's height is added.
    for (xmlNodePtr a = parent; a; a = a->parent)
        ++depth;
    if (depth + subtreeHeight(child, kMaxDepth) >= kMaxDepth)
        raise(kFail, QStringLiteral("The document is nested too deeply."));
    if (parent->type == XML_DOCUMENT_NODE) {
        if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE)
            raise(kFail, QStringLiteral("Text is not allowed at the top level of a document."));
        // A second top-level element is refused. The check skips the child itself, so moving the
        // existing root within the document passes.
        if (child->type == XML_ELEMENT_NODE)
            for (xmlNodePtr k = parent->children; k; k = k->next)
                if (k->type == XML_ELEMENT_NODE && k != child)
                    raise(kFail, QStringLiteral("Only one top level element is allowed in an XML document."));
    }
    // Inserting a node before itself leaves it where it is.
    if (child == before)
        return;
    // The child is detached from its old place and taken out of orphans, then spliced in by hand.
    if (child->parent)
        xmlUnlinkNode(child);
    tree.orphans.remove(child);
    child->parent = parent;
    // Inserting before a node: the child takes before's prev link, or becomes the head of the
    // parent's list when before was first.
    if (before) {
        child->next = before;
        child->prev = before->prev;
        if (before->prev)
            before->prev->next = child;
        else
            parent->children = child;
        before->prev = child;
    } else {
        // Appending: the child becomes the new last child, or the only child when the list was
        // empty.
        child->next = nullptr;
        child->prev = parent->last;
        if (parent->last)
            parent->last->next = child;
        else
            parent->children = child;
        parent->last = child;
    }
}

// Elements and attributes get their qualified name, such as "x:item" when the namespace has a
// prefix and the bare name otherwise; the fixed kinds get the DOM's "#" names.
QString nodeName(xmlNodePtr n)
{
    switch (n->type) {
    case XML_TEXT_NODE: return QStringLiteral("#text");
    case XML_CDATA_SECTION_NODE: return QStringLiteral("#cdata-section");
    case XML_COMMENT_NODE: return QStringLiteral("#comment");
    case XML_DOCUMENT_NODE: case XML_HTML_DOCUMENT_NODE: return QStringLiteral("#document");
    case XML_DOCUMENT_FRAG_NODE: return QStringLiteral("#document-fragment");
    case XML_ELEMENT_NODE: case XML_ATTRIBUTE_NODE:
        if (n->ns && n->ns->prefix)
            return fromXml(n->ns->prefix) + QLatin1Char(':') + fromXml(n->name);
        return fromXml(n->name);
    default:
        return fromXml(n->name);
    }
}

// The DTD and HTML document codes are remapped to 10 and 9, and every other libxml2 type code is
// passed through unchanged.
int32_t nodeType(xmlNodePtr n)
{
    switch (n->type) {
    case XML_DTD_NODE: return 10;
    case XML_HTML_DOCUMENT_NODE: return 9;
    default: return int32_t(n->type);
    }
}

// Any code not listed, including 12, is reported as "notation".
QString nodeTypeString(xmlNodePtr n)
{
    switch (nodeType(n)) {
    case 1: return QStringLiteral("element");
    case 2: return QStringLiteral("attribute");
    case 3: return QStringLiteral("text");
    case 4: return QStringLiteral("cdatasection");
    case 5: return QStringLiteral("entityreference");
    case 6: return QStringLiteral("entity");
    case 7: return QStringLiteral("processinginstruction");
    case 8: return QStringLiteral("comment");
    case 9: return QStringLiteral("document");
    case 10: return QStringLiteral("documenttype");
    case 11: return QStringLiteral("documentfragment");
    default: return QStringLiteral("notation");
    }
}

// Only these kinds carry a nodeValue. Others report Null, and a put of nodeValue on them raises.
bool hasValue(xmlNodePtr n)
{
    switch (n->type) {
    case XML_ATTRIBUTE_NODE: case XML_TEXT_NODE: case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE: case XML_PI_NODE:
        return true;
    default:
        return false;
    }
}

// Gives the concatenated text of the node and its descendants, as xmlNodeGetContent returns it.
QString textOf(xmlNodePtr n)
{
    XmlString s(xmlNodeGetContent(n));
    return s.text();
}

// Replaces a node's content by one text node; the old children stay valid as orphans.
void setText(XmlTree& tree, xmlNodePtr n, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    if (n->type == XML_ELEMENT_NODE || n->type == XML_ATTRIBUTE_NODE || n->type == XML_DOCUMENT_FRAG_NODE) {
        std::vector<xmlNodePtr> kids;
        for (xmlNodePtr k = n->children; k; k = k->next)
            kids.push_back(k);
        for (xmlNodePtr k : kids)
            unlink(tree, k);
        if (!utf8.isEmpty()) {
            xmlNodePtr t = xmlNewDocTextLen(tree.doc, BAD_CAST utf8.constData(), int(utf8.size()));
            insertChild(tree, n, t, nullptr);
        }
        return;
    }
    // A document's text cannot be set, since the document node is not among the containers above.
    if (n->type == XML_DOCUMENT_NODE)
        raise(kFail, QStringLiteral("This operation cannot be performed on a document."));
    xmlNodeSetContentLen(n, BAD_CAST utf8.constData(), int(utf8.size()));
}

// Serialises one node at level 0 with formatting off and decodes the buffer as UTF-8.
QString dump(xmlDocPtr doc, xmlNodePtr n)
{
    xmlBufferPtr buffer = xmlBufferCreate();
    xmlNodeDump(buffer, doc, n, 0, 0);
    const QString out = QString::fromUtf8(reinterpret_cast<const char*>(xmlBufferContent(buffer)),
                                          xmlBufferLength(buffer));
    xmlBufferFree(buffer);
    return out;
}

// True for a processing instruction whose target is "xml" in any letter case.
bool isDeclaration(xmlNodePtr n)
{
    return n->type == XML_PI_NODE && xmlStrcasecmp(n->name, BAD_CAST "xml") == 0;
}

// The document as text: the declaration (when it had one), then each top-level node on a
// line of its own, each line ended by CR LF.
QString documentText(const XmlTree& tree, QString* encoding)
{
    // When the first top-level node is such a declaration, its encoding pseudo-attribute is
    // captured. Each top-level node is then dumped and followed by CR LF.
    QString out;
    bool first = true;
    for (xmlNodePtr k = tree.doc->children; k; k = k->next) {
        if (first && isDeclaration(k)) {
            const QString content = textOf(k);
            static const QRegularExpression enc(QStringLiteral("encoding\\s*=\\s*[\"']([^\"']+)[\"']"));
            if (encoding) {
                const auto m = enc.match(content);
                if (m.hasMatch())
                    *encoding = m.captured(1);
            }
        }
        // A declaration is rebuilt before the first node only when the source had one. It carries
        // an encoding only when a caller asks for the encoding, as save does, so the xml property
        // shows it without one.
        if (first && !isDeclaration(k) && tree.hasDeclaration) {
            QString decl = QStringLiteral("<?xml version=\"1.0\"");
            if (encoding && tree.doc->encoding) {
                *encoding = fromXml(tree.doc->encoding);
                decl += QStringLiteral(" encoding=\"%1\"").arg(*encoding);
            }
            if (tree.doc->standalone == 1)
                decl += QStringLiteral(" standalone=\"yes\"");
            out += decl + QStringLiteral("?>\r\n");
        }
        first = false;
        out += dump(tree.doc, k) + QStringLiteral("\r\n");
    }
    return out;
}

// The XPath context for a node, with the prefixes SelectionNamespaces declares.
xmlXPathContextPtr xpathContext(const XmlTree& tree, xmlNodePtr node)
{
    // SelectionNamespaces is parsed again for every query. Each xmlns:prefix='uri' or "uri" pair
    // registers that prefix, so "xmlns:a='urn:x'" lets "a:item" match; a default xmlns without a
    // prefix does not match the pattern and registers nothing.
    xmlXPathContextPtr ctx = xmlXPathNewContext(tree.doc);
    ctx->node = node;
    static const QRegularExpression decl(QStringLiteral("xmlns:([\\w.-]+)\\s*=\\s*(?:'([^']*)'|\"([^\"]*)\")"));
    auto it = decl.globalMatch(tree.selectionNamespaces);
    while (it.hasNext()) {
        const auto m = it.next();
        const QByteArray prefix = m.captured(1).toUtf8();
        // Group 2 holds a single-quoted value and group 3 a double-quoted one; whichever is not
        // null is used.
        const QByteArray uri = (m.captured(2).isNull() ? m.captured(3) : m.captured(2)).toUtf8();
        xmlXPathRegisterNs(ctx, BAD_CAST prefix.constData(), BAD_CAST uri.constData());
    }
    return ctx;
}

// The expression is evaluated with node as the context. A syntax error or a result that is not a
// node set raises, and the context and result are freed before raising.
std::vector<xmlNodePtr> select(const XmlTree& tree, xmlNodePtr node, const QString& expression)
{
    const QByteArray expr = expression.toUtf8();
    xmlXPathContextPtr ctx = xpathContext(tree, node);
    xmlXPathObjectPtr result = xmlXPathEvalExpression(BAD_CAST expr.constData(), ctx);
    std::vector<xmlNodePtr> nodes;
    if (!result) {
        xmlXPathFreeContext(ctx);
        raise(kFail, QStringLiteral("Invalid XPath expression: %1").arg(expression));
    }
    if (result->type != XPATH_NODESET) {
        xmlXPathFreeObject(result);
        xmlXPathFreeContext(ctx);
        raise(kFail, QStringLiteral("Expression does not return a node set: %1").arg(expression));
    }
    // nodesetval can be null for an empty result.
    if (result->nodesetval)
        for (int i = 0; i < result->nodesetval->nodeNr; ++i) {
            xmlNodePtr n = result->nodesetval->nodeTab[i];
            // Namespace nodes are copies that die with the result; they are not offered.
            if (n && n->type != XML_NAMESPACE_DECL)
                nodes.push_back(n);
        }
    xmlXPathFreeObject(result);
    xmlXPathFreeContext(ctx);
    return nodes;
}

// Collects descendant elements by qualified name, with "*" matching every element; n itself is
// never included, and only elements are descended into.
void descendantsByName(xmlNodePtr n, const QString& name, std::vector<xmlNodePtr>& out)
{
    // In document order without recursion: a tree a script built may be deep.
    xmlNodePtr k = n->children;
    while (k) {
        if (k->type == XML_ELEMENT_NODE && (name == QLatin1String("*") || nodeName(k) == name))
            out.push_back(k);
        if (k->type == XML_ELEMENT_NODE && k->children) {
            k = k->children;
            continue;
        }
        while (k && k != n && !k->next)
            k = k->parent;
        if (!k || k == n)
            break;
        k = k->next;
    }
}

// A list of nodes taken when asked for (childNodes, selectNodes, getElementsByTagName,
// attributes): length, item(i) (Nothing past the end), nextNode/reset, For Each, and for
// attributes getNamedItem.
class XmlNodeList : public Dispatch {
public:
    // The list is a snapshot: nodes_ is fixed at creation, so later edits to the tree change
    // neither length nor items. The shared tree keeps every listed node allocated even after it is
    // removed from the tree.
    XmlNodeList(std::shared_ptr<XmlTree> tree, std::vector<xmlNodePtr> nodes, bool attributes = false)
        : tree_(std::move(tree)), nodes_(std::move(nodes)), attributes_(attributes) {}

    QString typeName() const override
    {
        return attributes_ ? QStringLiteral("IXMLDOMNamedNodeMap") : QStringLiteral("IXMLDOMNodeList");
    }

    Variant invoke(const QString& name, unsigned kinds, Args& args) override
    {
        // The empty name is the default member, so list(i) means list.item(i). getNamedItem (5)
        // exists only for attribute maps.
        static const MemberTable table{{"length", 1}, {"item", 2}, {"", 2}, {"nextNode", 3},
                                       {"reset", 4}, {"getNamedItem", 5}};
        const int id = table.find(name);
        if (id < 0 || (id == 5 && !attributes_))
            raise(err::NotSupported);
        if (isPut(kinds))
            raise(err::WrongArguments);
        switch (id) {
        case 1:
            checkCount(args, 0, 0);
            return int32_t(nodes_.size());
        case 2: {
            checkCount(args, 1, 1);
            // Negative and out-of-range indexes give Nothing instead of an error.
            const int32_t i = args[0].toLong();
            if (i < 0 || size_t(i) >= nodes_.size())
                return Variant::nothing();
            return wrap(tree_, nodes_[size_t(i)]);
        }
        case 3:
            checkCount(args, 0, 0);
            // cursor_ moves only through nextNode and reset; item and For Each leave it alone.
            return cursor_ < nodes_.size() ? wrap(tree_, nodes_[cursor_++]) : Variant::nothing();
        case 4:
            checkCount(args, 0, 0);
            cursor_ = 0;
            return {};
        case 5: {
            checkCount(args, 1, 1);
            const QString wanted = args[0].toString();
            for (xmlNodePtr n : nodes_)
                if (nodeName(n) == wanted)
                    return wrap(tree_, n);
            return Variant::nothing();
        }
        }
        raise(err::NotSupported);
    }

    // The wrappers are made up front, so an enumeration in progress is not affected by tree edits.
    Ref<Enumerator> newEnum() override
    {
        std::vector<Variant> items;
        for (xmlNodePtr n : nodes_)
            items.push_back(wrap(tree_, n));
        return makeRef<ListEnumerator>(std::move(items));
    }

    std::vector<InspectMember> inspect() override
    {
        std::vector<InspectMember> out{{QStringLiteral("length"), int32_t(nodes_.size()), QStringLiteral(".length")}};
        // The inspect view shows at most the first 1000 items.
        for (size_t i = 0; i < nodes_.size() && i < 1000; ++i)
            out.push_back({QStringLiteral("item(%1)").arg(i), wrap(tree_, nodes_[i]),
                           QStringLiteral(".item(%1)").arg(i)});
        return out;
    }

private:
    std::shared_ptr<XmlTree> tree_;
    std::vector<xmlNodePtr> nodes_;
    bool attributes_;
    size_t cursor_ = 0;
};

// What went wrong with the last load or loadXML; errorCode 0 when it succeeded.
class XmlParseError : public Dispatch {
public:
    struct Info {
        // Every field is left at 0 or empty unless load or parse fills it.
        int32_t errorCode = 0;
        QString reason, srcText, url;
        int32_t line = 0, linepos = 0, filepos = 0;
    };
    explicit XmlParseError(Info info) : info_(std::move(info)) {}
    QString typeName() const override { return QStringLiteral("IXMLDOMParseError"); }
    Variant invoke(const QString& name, unsigned kinds, Args& args) override
    {
        // The empty name maps to errorCode, so the object's default value is the code.
        static const MemberTable table{{"errorCode", 1}, {"", 1}, {"reason", 2}, {"line", 3},
                                       {"linepos", 4}, {"srcText", 5}, {"url", 6}, {"filepos", 7}};
        const int id = table.find(name);
        if (id < 0)
            raise(err::NotSupported);
        if (isPut(kinds))
            raise(err::WrongArguments);
        checkCount(args, 0, 0);
        switch (id) {
        case 1: return info_.errorCode;
        case 2: return info_.reason;
        case 3: return info_.line;
        case 4: return info_.linepos;
        case 5: return info_.srcText;
        case 6: return info_.url;
        default: return info_.filepos;
        }
    }
    std::vector<InspectMember> inspect() override
    {
        return {{QStringLiteral("errorCode"), info_.errorCode, QStringLiteral(".errorCode")},
                {QStringLiteral("reason"), info_.reason, QStringLiteral(".reason")},
                {QStringLiteral("line"), info_.line, QStringLiteral(".line")},
                {QStringLiteral("linepos"), info_.linepos, QStringLiteral(".linepos")},
                {QStringLiteral("srcText"), info_.srcText, QStringLiteral(".srcText")}};
    }

private:
    Info info_;
};

// The order matters. XmlNode::invoke refuses every id from DocumentElement on, so the later
// members are reachable only through XmlDocument; the element and attribute members before it are
// further filtered by node kind in nodeMember.
enum Member {
    // every node
    NodeName, NodeValue, NodeType, NodeTypeString, ParentNode, ChildNodes, FirstChild, LastChild,
    PreviousSibling, NextSibling, Attributes, OwnerDocument, AppendChild, InsertBefore,
    RemoveChild, ReplaceChild, HasChildNodes, CloneNode, Text, Xml, SelectNodes, SelectSingleNode,
    BaseName, Prefix, NamespaceURI,
    // elements
    TagName, GetAttribute, SetAttribute, RemoveAttribute, GetAttributeNode, GetElementsByTagName,
    // attributes
    Name, Value,
    // the document
    DocumentElement, CreateElement, CreateTextNode, CreateAttribute, CreateComment,
    CreateCDATASection, CreateProcessingInstruction, CreateDocumentFragment, Load, LoadXML, Save,
    Async, ParseError, ReadyState, PreserveWhiteSpace, ValidateOnParse, ResolveExternals,
    SetProperty, GetProperty, Url
};

const MemberTable& members()
{
    static const MemberTable table{
        {"nodeName", NodeName}, {"nodeValue", NodeValue}, {"nodeType", NodeType},
        {"nodeTypeString", NodeTypeString}, {"parentNode", ParentNode}, {"childNodes", ChildNodes},
        {"firstChild", FirstChild}, {"lastChild", LastChild}, {"previousSibling", PreviousSibling},
        {"nextSibling", NextSibling}, {"attributes", Attributes}, {"ownerDocument", OwnerDocument},
        {"appendChild", AppendChild}, {"insertBefore", InsertBefore}, {"removeChild", RemoveChild},
        {"replaceChild", ReplaceChild}, {"hasChildNodes", HasChildNodes}, {"cloneNode", CloneNode},
        {"text", Text}, {"xml", Xml}, {"selectNodes", SelectNodes},
        {"selectSingleNode", SelectSingleNode}, {"baseName", BaseName}, {"prefix", Prefix},
        {"namespaceURI", NamespaceURI}, {"tagName", TagName}, {"getAttribute", GetAttribute},
        {"setAttribute", SetAttribute}, {"removeAttribute", RemoveAttribute},
        {"getAttributeNode", GetAttributeNode}, {"getElementsByTagName", GetElementsByTagName},
        {"name", Name}, {"value", Value}, {"documentElement", DocumentElement},
        {"createElement", CreateElement}, {"createTextNode", CreateTextNode},
        {"createAttribute", CreateAttribute}, {"createComment", CreateComment},
        {"createCDATASection", CreateCDATASection},
        {"createProcessingInstruction", CreateProcessingInstruction},
        {"createDocumentFragment", CreateDocumentFragment}, {"load", Load}, {"loadXML", LoadXML},
        {"save", Save}, {"async", Async}, {"parseError", ParseError}, {"readyState", ReadyState},
        {"preserveWhiteSpace", PreserveWhiteSpace}, {"validateOnParse", ValidateOnParse},
        {"resolveExternals", ResolveExternals}, {"setProperty", SetProperty},
        {"getProperty", GetProperty}, {"url", Url}};
    return table;
}

bool isElement(xmlNodePtr n)
{
    return n->type == XML_ELEMENT_NODE;
}

// This is a linear search by qualified name: "x:id" finds an attribute in the namespace whose
// prefix is x, while "id" finds one only without a prefix.
xmlAttrPtr findAttribute(xmlNodePtr element, const QString& name)
{
    for (xmlAttrPtr a = element->properties; a; a = a->next)
        if (nodeName(reinterpret_cast<xmlNodePtr>(a)) == name)
            return a;
    return nullptr;
}

// Empty names and names rejected by libxml2's name check raise an error, and the message quotes
// the name's first character.
QByteArray checkedName(const Variant& value)
{
    const QString name = value.toString();
    const QByteArray utf8 = name.toUtf8();
    if (name.isEmpty() || xmlValidateName(BAD_CAST utf8.constData(), 0) != 0)
        raise(kFail, QStringLiteral("This name may not contain the '%1' character.").arg(name.isEmpty() ? QString() : name.left(1)));
    return utf8;
}

} // namespace

// The wrapper registers itself so that wrap reuses it. The document node is left out because the
// tree's owner answers for it, and XmlDocument passes null here.
XmlNode::XmlNode(std::shared_ptr<XmlTree> tree, xmlNodePtr node) : tree_(std::move(tree)), node_(node)
{
    if (node_ && node_->type != XML_DOCUMENT_NODE)
        tree_->objects.insert(node_, this);
}

XmlNode::~XmlNode()
{
    // The entry is removed only while it still points at this object.
    if (tree_ && node_ && tree_->objects.value(node_) == this)
        tree_->objects.remove(node_);
}

QString XmlNode::typeName() const
{
    switch (node_->type) {
    case XML_ELEMENT_NODE: return QStringLiteral("IXMLDOMElement");
    case XML_ATTRIBUTE_NODE: return QStringLiteral("IXMLDOMAttribute");
    case XML_TEXT_NODE: return QStringLiteral("IXMLDOMText");
    case XML_CDATA_SECTION_NODE: return QStringLiteral("IXMLDOMCDATASection");
    case XML_COMMENT_NODE: return QStringLiteral("IXMLDOMComment");
    case XML_PI_NODE: return QStringLiteral("IXMLDOMProcessingInstruction");
    case XML_DOCUMENT_FRAG_NODE: return QStringLiteral("IXMLDOMDocumentFragment");
    default: return QStringLiteral("IXMLDOMNode");
    }
}

// A document gives its full text with the declaration, and a fragment concatenates its children.
// An attribute is written as name="value" after escaping &, then ", then <; e.g. a value of
// a<b&"c" gives id="a&lt;b&amp;&quot;c&quot;".
QString xmlText(const XmlNode& node)
{
    xmlNodePtr n = node.node();
    if (n->type == XML_DOCUMENT_NODE)
        return documentText(*node.tree(), nullptr);
    if (n->type == XML_DOCUMENT_FRAG_NODE) {
        QString out;
        for (xmlNodePtr k = n->children; k; k = k->next)
            out += dump(node.tree()->doc, k);
        return out;
    }
    if (n->type == XML_ATTRIBUTE_NODE) {
        QString value = textOf(n);
        value.replace(QLatin1Char('&'), QLatin1String("&amp;")).replace(QLatin1Char('"'), QLatin1String("&quot;"))
            .replace(QLatin1Char('<'), QLatin1String("&lt;"));
        return nodeName(n) + QStringLiteral("=\"") + value + QLatin1Char('"');
    }
    return dump(node.tree()->doc, n);
}

// Returns false for an id that this kind of node does not serve, letting the caller raise
// NotSupported. Puts are limited to nodeValue, value and text.
bool XmlNode::nodeMember(int id, unsigned kinds, Args& args, Variant& out)
{
    XmlTree& tree = *tree_;
    xmlNodePtr n = node_;
    if (isPut(kinds)) {
        // The assigned value is taken off the arguments before the count check, so a put that
        // comes with extra arguments fails that check.
        Variant value = takePutValue(args);
        checkCount(args, 0, 0);
        switch (id) {
        case NodeValue:
        case Value:
            // The error names the node type in upper case, e.g. "ELEMENT".
            if (!hasValue(n))
                raise(kFail, QStringLiteral("This operation cannot be performed with a node of type %1.")
                                 .arg(nodeTypeString(n).toUpper()));
            setText(tree, n, value.toString());
            return true;
        // text can be set on any node, though setText still refuses a document.
        case Text:
            setText(tree, n, value.toString());
            return true;
        default:
            return false;
        }
    }
    switch (id) {
    case NodeName: checkCount(args, 0, 0); out = nodeName(n); return true;
    case NodeValue:
        checkCount(args, 0, 0);
        out = hasValue(n) ? Variant(textOf(n)) : Variant::null();
        return true;
    case NodeType: checkCount(args, 0, 0); out = nodeType(n); return true;
    case NodeTypeString: checkCount(args, 0, 0); out = nodeTypeString(n); return true;
    case ParentNode:
        checkCount(args, 0, 0);
        // In libxml2 an attribute's parent is its element, but here attributes report no parent
        // and no siblings.
        out = n->type == XML_ATTRIBUTE_NODE ? Variant::nothing() : wrap(tree_, n->parent);
        return true;
    case ChildNodes: {
        std::vector<xmlNodePtr> kids;
        for (xmlNodePtr k = n->children; k; k = k->next)
            kids.push_back(k);
        // Any arguments are applied with applyToDefault to the new list, whose default member is
        // item.
        out = applyToDefault(Variant(Ref<Dispatch>(new XmlNodeList(tree_, std::move(kids)))), args);
        return true;
    }
    case FirstChild: checkCount(args, 0, 0); out = wrap(tree_, n->children); return true;
    case LastChild: checkCount(args, 0, 0); out = wrap(tree_, n->last); return true;
    case PreviousSibling:
        checkCount(args, 0, 0);
        out = n->type == XML_ATTRIBUTE_NODE ? Variant::nothing() : wrap(tree_, n->prev);
        return true;
    case NextSibling:
        checkCount(args, 0, 0);
        out = n->type == XML_ATTRIBUTE_NODE ? Variant::nothing() : wrap(tree_, n->next);
        return true;
    case Attributes: {
        checkCount(args, 0, 0);
        if (!isElement(n)) {
            out = Variant::null();
            return true;
        }
        std::vector<xmlNodePtr> attrs;
        for (xmlAttrPtr a = n->properties; a; a = a->next)
            attrs.push_back(reinterpret_cast<xmlNodePtr>(a));
        out = Variant(Ref<Dispatch>(new XmlNodeList(tree_, std::move(attrs), true)));
        return true;
    }
    // The tree's document pointer is passed as a node, so wrap returns the owning XmlDocument.
    case OwnerDocument: checkCount(args, 0, 0); out = wrap(tree_, reinterpret_cast<xmlNodePtr>(tree.doc)); return true;
    case AppendChild: {
        checkCount(args, 1, 1);
        // A node from another document is copied in by nodeArg, and the copy, not the argument, is
        // appended and returned.
        xmlNodePtr child = nodeArg(tree_, args[0]);
        insertChild(tree, n, child, nullptr);
        out = wrap(tree_, child);
        return true;
    }
    case InsertBefore: {
        checkCount(args, 1, 2);
        xmlNodePtr child = nodeArg(tree_, args[0]);
        // A missing or empty reference node appends at the end.
        xmlNodePtr before = isMissing(args, 1) ? nullptr : nodeArg(tree_, args[1], true);
        insertChild(tree, n, child, before);
        out = wrap(tree_, child);
        return true;
    }
    case RemoveChild: {
        checkCount(args, 1, 1);
        xmlNodePtr child = nodeArg(tree_, args[0]);
        if (child->parent != n || child->type == XML_ATTRIBUTE_NODE)
            raise(kFail, QStringLiteral("The parameter node is not a child of this node."));
        // The removed node stays allocated as an orphan and keeps its wrapper, so the script can
        // insert it again.
        unlink(tree, child);
        out = wrap(tree_, child);
        return true;
    }
    case ReplaceChild: {
        checkCount(args, 2, 2);
        xmlNodePtr child = nodeArg(tree_, args[0]);
        xmlNodePtr old = nodeArg(tree_, args[1]);
        if (old->parent != n || old->type == XML_ATTRIBUTE_NODE)
            raise(kFail, QStringLiteral("The parameter node is not a child of this node."));
        // The new child goes in front of old before old is unlinked, so it takes old's place.
        // Replacing a node with itself changes nothing, and old is returned in both cases.
        if (child != old) {
            insertChild(tree, n, child, old);
            unlink(tree, old);
        }
        out = wrap(tree_, old);
        return true;
    }
    case HasChildNodes: checkCount(args, 0, 0); out = n->children != nullptr; return true;
    case CloneNode: {
        checkCount(args, 1, 1);
        if (n->type == XML_DOCUMENT_NODE)
            raise(kFail, QStringLiteral("Cloning a whole document is not supported; use loadXML with its xml."));
        // Mode 1 copies recursively, while mode 2 copies the node with its attributes and
        // namespaces but not its children.
        xmlNodePtr copy = xmlDocCopyNode(n, tree.doc, args[0].toBool() ? 1 : 2);
        if (!copy)
            raise(kFail, QStringLiteral("The node cannot be copied."));
        tree.orphans.insert(copy);
        out = wrap(tree_, copy);
        return true;
    }
    case Text: checkCount(args, 0, 0); out = textOf(n); return true;
    case Xml: checkCount(args, 0, 0); out = xmlText(*this); return true;
    case SelectNodes:
        checkCount(args, 1, 1);
        out = Variant(Ref<Dispatch>(new XmlNodeList(tree_, select(tree, n, args[0].toString()))));
        return true;
    case SelectSingleNode: {
        checkCount(args, 1, 1);
        const std::vector<xmlNodePtr> found = select(tree, n, args[0].toString());
        out = found.empty() ? Variant::nothing() : wrap(tree_, found.front());
        return true;
    }
    case BaseName:
        checkCount(args, 0, 0);
        // For elements, attributes and processing instructions this gives the name without its
        // prefix; other kinds give an empty string.
        out = (isElement(n) || n->type == XML_ATTRIBUTE_NODE || n->type == XML_PI_NODE) ? fromXml(n->name) : QString();
        return true;
    case Prefix:
        checkCount(args, 0, 0);
        out = (n->type == XML_ELEMENT_NODE || n->type == XML_ATTRIBUTE_NODE) && n->ns ? fromXml(n->ns->prefix) : QString();
        return true;
    case NamespaceURI:
        checkCount(args, 0, 0);
        out = (n->type == XML_ELEMENT_NODE || n->type == XML_ATTRIBUTE_NODE) && n->ns ? fromXml(n->ns->href) : QString();
        return true;
    default:
        break;
    }
    if (isElement(n)) {
        switch (id) {
        case TagName: checkCount(args, 0, 0); out = nodeName(n); return true;
        case GetAttribute: {
            checkCount(args, 1, 1);
            xmlAttrPtr a = findAttribute(n, args[0].toString());
            out = a ? Variant(textOf(reinterpret_cast<xmlNodePtr>(a))) : Variant::null();
            return true;
        }
        case GetAttributeNode: {
            checkCount(args, 1, 1);
            out = wrap(tree_, reinterpret_cast<xmlNodePtr>(findAttribute(n, args[0].toString())));
            return true;
        }
        case SetAttribute: {
            checkCount(args, 2, 2);
            const QString name = args[0].toString();
            // An existing attribute, found by qualified name, is rewritten in place. A new one is
            // name-checked and added through xmlNewProp with no namespace.
            if (xmlAttrPtr a = findAttribute(n, name)) {
                setText(tree, reinterpret_cast<xmlNodePtr>(a), args[1].toString());
            } else {
                const QByteArray nameUtf8 = checkedName(args[0]);
                const QByteArray value = args[1].toString().toUtf8();
                xmlNewProp(n, BAD_CAST nameUtf8.constData(), BAD_CAST value.constData());
            }
            out = Variant();
            return true;
        }
        case RemoveAttribute: {
            checkCount(args, 1, 1);
            if (xmlAttrPtr a = findAttribute(n, args[0].toString()))
                unlink(tree, reinterpret_cast<xmlNodePtr>(a));
            out = Variant();
            return true;
        }
        default:
            break;
        }
    }
    // getElementsByTagName serves both elements and the document.
    if (isElement(n) || n->type == XML_DOCUMENT_NODE) {
        if (id == GetElementsByTagName) {
            checkCount(args, 1, 1);
            std::vector<xmlNodePtr> found;
            descendantsByName(n, args[0].toString(), found);
            out = Variant(Ref<Dispatch>(new XmlNodeList(tree_, std::move(found))));
            return true;
        }
    }
    if (n->type == XML_ATTRIBUTE_NODE) {
        if (id == Name) { checkCount(args, 0, 0); out = nodeName(n); return true; }
        if (id == Value) { checkCount(args, 0, 0); out = textOf(n); return true; }
    }
    return false;
}

Variant XmlNode::invoke(const QString& name, unsigned kinds, Args& args)
{
    const int id = members().find(name);
    Variant out;
    // Ids from DocumentElement on belong to the document and are refused here, as is any id that
    // nodeMember does not serve for this node's kind.
    if (id < 0 || id >= DocumentElement || !nodeMember(id, kinds, args, out))
        raise(err::NotSupported);
    return out;
}

std::vector<InspectMember> XmlNode::inspect()
{
    std::vector<InspectMember> out{{QStringLiteral("nodeName"), nodeName(node_), QStringLiteral(".nodeName")},
                                   {QStringLiteral("nodeType"), nodeType(node_), QStringLiteral(".nodeType")}};
    // Nodes that carry a value show nodeValue and the others show their text. Then come each
    // attribute as @name and at most the first 1000 children.
    if (hasValue(node_))
        out.push_back({QStringLiteral("nodeValue"), textOf(node_), QStringLiteral(".nodeValue")});
    else
        out.push_back({QStringLiteral("text"), textOf(node_), QStringLiteral(".text")});
    if (isElement(node_)) {
        for (xmlAttrPtr a = node_->properties; a; a = a->next) {
            const QString attr = nodeName(reinterpret_cast<xmlNodePtr>(a));
            out.push_back({QLatin1Char('@') + attr, textOf(reinterpret_cast<xmlNodePtr>(a)),
                           QStringLiteral(".getAttribute(%1)").arg(literalFor(Variant(attr)))});
        }
    }
    int i = 0;
    std::vector<xmlNodePtr> kids;
    for (xmlNodePtr k = node_->children; k && i < 1000; k = k->next, ++i)
        out.push_back({QStringLiteral("childNodes(%1)").arg(i), wrap(tree_, k),
                       QStringLiteral(".childNodes.item(%1)").arg(i)});
    return out;
}

// A new document starts from an empty libxml2 document of version 1.0.
XmlDocument::XmlDocument() : XmlDocument(std::make_shared<XmlTree>(newDoc()))
{
}

XmlDocument::XmlDocument(std::shared_ptr<XmlTree> tree)
    : XmlNode(std::move(tree), nullptr)
{
    // node_ is set only after the base constructor, which got null so the document node is not
    // entered in objects.
    node_ = reinterpret_cast<xmlNodePtr>(tree_->doc);
    // The first XmlDocument on a tree becomes its owner. A later one, which wrap creates only
    // while the owner is missing, takes ownership in that case.
    if (!tree_->owner)
        tree_->owner = this;
    // Starting with an errorCode-0 parse error means parseError is never Nothing.
    parseError_ = Ref<Dispatch>(new XmlParseError({}));
}

XmlDocument::~XmlDocument()
{
    if (tree_->owner == this)
        tree_->owner = nullptr;
}

// Switches this object to a new tree and carries SelectionNamespaces over. Ownership of the old
// tree is given up first, so a later wrap of that tree's document node makes a fresh XmlDocument;
// the old tree lives on while any of its nodes or lists is still held.
void XmlDocument::adopt(std::shared_ptr<XmlTree> tree)
{
    tree->selectionNamespaces = tree_->selectionNamespaces;
    if (tree_->owner == this)
        tree_->owner = nullptr;
    tree_ = std::move(tree);
    tree_->owner = this;
    node_ = reinterpret_cast<xmlNodePtr>(tree_->doc);
}

bool XmlDocument::parse(const QByteArray& bytes, const QString& url, bool forceUtf8)
{
    quietLibxml();
    // NONET keeps the parser off the network, and errors and warnings are read back from the
    // context instead of printed. Without preserveWhiteSpace, blank text nodes are dropped.
    int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    if (!preserveWhiteSpace_)
        options |= XML_PARSE_NOBLANKS;
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt)
        raise(err::Overflow, QStringLiteral("Out of memory"));
    const QByteArray urlUtf8 = url.toUtf8();
    // loadXML sets forceUtf8 because its bytes are the script's string converted to UTF-8, so an
    // encoding named in the text must not change how they are decoded.
    xmlDocPtr doc = xmlCtxtReadMemory(ctxt, bytes.constData(), int(bytes.size()),
                                      url.isEmpty() ? nullptr : urlUtf8.constData(),
                                      forceUtf8 ? "UTF-8" : nullptr, options);
    XmlParseError::Info info;
    info.url = url;
    // No document at all, or one marked not well-formed, counts as failure.
    if (!doc || !ctxt->wellFormed) {
        const xmlError* e = xmlCtxtGetLastError(ctxt);
        info.errorCode = kParseFailed;
        info.reason = (e && e->message ? QString::fromUtf8(e->message).trimmed() : QStringLiteral("The document is not well-formed."))
                      + QStringLiteral("\r\n");
        info.line = e ? e->line : 0;
        info.linepos = e ? e->int2 : 0;
        if (info.line > 0) {
            const QList<QByteArray> lines = bytes.split('\n');
            if (info.line <= lines.size())
                info.srcText = QString::fromUtf8(lines[info.line - 1]).remove(QLatin1Char('\r'));
        }
        if (doc)
            xmlFreeDoc(doc);
        xmlFreeParserCtxt(ctxt);
        parseError_ = Ref<Dispatch>(new XmlParseError(info));
        // A failed load leaves an empty document, as the platform does.
        adopt(std::make_shared<XmlTree>(newDoc()));
        return false;
    }
    xmlFreeParserCtxt(ctxt);
    auto tree = std::make_shared<XmlTree>(doc);
    // hasDeclaration is judged from the raw bytes: with that byte sequence removed and outer
    // whitespace trimmed, the text must begin with "<?xml". documentText later rebuilds the
    // declaration from this flag.
    tree->hasDeclaration = QByteArray(bytes).replace("\xEF\xBB\xBF", "").trimmed().startsWith("<?xml");
    adopt(std::move(tree));
    // Success also replaces parseError, resetting it to errorCode 0.
    parseError_ = Ref<Dispatch>(new XmlParseError(info));
    return true;
}

void XmlDocument::save(const QString& path)
{
    QString encoding = QStringLiteral("UTF-8");
    const QString text = documentText(*tree_, &encoding);
    // The encoding in the document's declaration, which defaults to UTF-8, chooses the output
    // bytes; a name Qt does not know falls back to UTF-8.
    std::optional<QStringEncoder> encoder = QStringEncoder::encodingForName(encoding.toLatin1().constData())
                                                ? std::optional<QStringEncoder>(QStringEncoder(encoding.toLatin1().constData()))
                                                : std::nullopt;
    QByteArray bytes = encoder ? QByteArray(encoder->encode(text)) : text.toUtf8();
    const QString target = fspath::absolute(path);
    // The folder must already exist. A failed open or a short write then raises permission denied.
    if (!QFileInfo(QFileInfo(target).absolutePath()).isDir())
        raise(kPathNotFoundHr, QStringLiteral("The system cannot find the path specified."));
    QFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        raise(err::PermissionDenied);
}

Variant XmlDocument::invoke(const QString& name, unsigned kinds, Args& args)
{
    const int id = members().find(name);
    if (id < 0)
        raise(err::NotSupported);
    XmlTree& tree = *tree_;
    if (isPut(kinds)) {
        // The root is replaced where it stands: the last top-level element found is unlinked, and
        // the new one goes in before its old next sibling, so comments or processing instructions
        // after it stay after it.
        if (id == DocumentElement) {
            Variant value = takePutValue(args);
            checkCount(args, 0, 0);
            xmlNodePtr element = nodeArg(tree_, value);
            if (!isElement(element))
                raise(kFail, QStringLiteral("The document element must be an element."));
            xmlNodePtr old = nullptr;
            for (xmlNodePtr k = tree.doc->children; k; k = k->next)
                if (k->type == XML_ELEMENT_NODE)
                    old = k;
            if (old != element) {
                xmlNodePtr next = nullptr;
                if (old) {
                    next = old->next;
                    unlink(tree, old);
                }
                insertChild(tree, node_, element, next);
            }
            return {};
        }
        // The other puts take their value from the last argument.
        Variant value = args.empty() ? Variant() : args.back();
        switch (id) {
        case Async: checkCount(args, 1, 1); async_ = value.toBool(); return {};
        case PreserveWhiteSpace: checkCount(args, 1, 1); preserveWhiteSpace_ = value.toBool(); return {};
        case ValidateOnParse: checkCount(args, 1, 1); validateOnParse_ = value.toBool(); return {};
        case ResolveExternals: checkCount(args, 1, 1); resolveExternals_ = value.toBool(); return {};
        default:
            break;
        }
        Variant out;
        if (nodeMember(id, kinds, args, out))
            return out;
        raise(err::NotSupported);
    }
    // Each created node starts as an orphan and is freed with the tree unless the script links it
    // in.
    auto created = [&](xmlNodePtr n) {
        if (!n)
            raise(kFail, QStringLiteral("The node cannot be created."));
        tree.orphans.insert(n);
        return wrap(tree_, n);
    };
    switch (id) {
    case DocumentElement:
        checkCount(args, 0, 0);
        return wrap(tree_, xmlDocGetRootElement(tree.doc));
    case CreateElement: {
        checkCount(args, 1, 1);
        const QByteArray n = checkedName(args[0]);
        return created(xmlNewDocNode(tree.doc, nullptr, BAD_CAST n.constData(), nullptr));
    }
    case CreateTextNode: {
        checkCount(args, 1, 1);
        const QByteArray t = args[0].toString().toUtf8();
        return created(xmlNewDocTextLen(tree.doc, BAD_CAST t.constData(), int(t.size())));
    }
    case CreateComment: {
        checkCount(args, 1, 1);
        const QByteArray t = args[0].toString().toUtf8();
        return created(xmlNewDocComment(tree.doc, BAD_CAST t.constData()));
    }
    case CreateCDATASection: {
        checkCount(args, 1, 1);
        const QByteArray t = args[0].toString().toUtf8();
        return created(xmlNewCDataBlock(tree.doc, BAD_CAST t.constData(), int(t.size())));
    }
    case CreateProcessingInstruction: {
        checkCount(args, 2, 2);
        const QByteArray target = checkedName(args[0]);
        const QByteArray data = args[1].toString().toUtf8();
        return created(xmlNewDocPI(tree.doc, BAD_CAST target.constData(), BAD_CAST data.constData()));
    }
    case CreateAttribute: {
        checkCount(args, 1, 1);
        const QByteArray n = checkedName(args[0]);
        return created(reinterpret_cast<xmlNodePtr>(xmlNewDocProp(tree.doc, BAD_CAST n.constData(), nullptr)));
    }
    case CreateDocumentFragment:
        checkCount(args, 0, 0);
        return created(xmlNewDocFragment(tree.doc));
    case Load: {
        checkCount(args, 1, 1);
        QString source = args[0].toString();
        const QUrl url(source);
        // A file URL becomes its local path. Any other scheme longer than one letter is refused,
        // while a one-letter scheme falls through to the path branch.
        if (url.isLocalFile())
            source = url.toLocalFile();
        else if (url.scheme().size() > 1) {
            // Only files are read; fetching by URL belongs to the HTTP objects.
            parseError_ = Ref<Dispatch>(new XmlParseError(
                {kObjectNotFound, QStringLiteral("The system cannot locate the object specified.\r\n"), {}, source}));
            adopt(std::make_shared<XmlTree>(newDoc()));
            // A refused URL or an unreadable file leaves an empty document and returns False, as a
            // parse failure does.
            return false;
        }
        const QString path = fspath::absolute(source);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            parseError_ = Ref<Dispatch>(new XmlParseError(
                {kObjectNotFound, QStringLiteral("The system cannot locate the object specified.\r\n"), {}, path}));
            adopt(std::make_shared<XmlTree>(newDoc()));
            return false;
        }
        // url_ is set before parsing, so it names the file even when parsing fails.
        url_ = QUrl::fromLocalFile(path).toString();
        return parse(file.readAll(), url_, false);
    }
    case LoadXML:
        checkCount(args, 1, 1);
        // loadXML has no source, so it clears url.
        url_.clear();
        return parse(args[0].toString().toUtf8(), QString(), true);
    case Save:
        checkCount(args, 1, 1);
        save(args[0].toString());
        return {};
    case Async: checkCount(args, 0, 0); return async_;
    case ParseError: checkCount(args, 0, 0); return Variant(parseError_);
    // Loading finishes before load returns, so the document is always complete.
    case ReadyState: checkCount(args, 0, 0); return int32_t(4);
    case PreserveWhiteSpace: checkCount(args, 0, 0); return preserveWhiteSpace_;
    case ValidateOnParse: checkCount(args, 0, 0); return validateOnParse_;
    case ResolveExternals: checkCount(args, 0, 0); return resolveExternals_;
    case Url: checkCount(args, 0, 0); return url_;
    case SetProperty: {
        checkCount(args, 2, 2);
        const QString property = args[0].toString();
        // SelectionNamespaces is stored on the tree, so every node's queries see it.
        // SelectionLanguage and four other names are accepted and ignored, and any other name
        // raises.
        if (property.compare(QLatin1String("SelectionNamespaces"), Qt::CaseInsensitive) == 0)
            tree.selectionNamespaces = args[1].toString();
        else if (property.compare(QLatin1String("SelectionLanguage"), Qt::CaseInsensitive) == 0) {
            // XPath is the only language; XSLPattern queries are nearly all XPath too.
        } else if (property.compare(QLatin1String("ProhibitDTD"), Qt::CaseInsensitive) != 0
                   && property.compare(QLatin1String("AllowDocumentFunction"), Qt::CaseInsensitive) != 0
                   && property.compare(QLatin1String("NewParser"), Qt::CaseInsensitive) != 0
                   && property.compare(QLatin1String("ServerHTTPRequest"), Qt::CaseInsensitive) != 0)
            raise(kFail, QStringLiteral("Property name is invalid."));
        return {};
    }
    case GetProperty: {
        checkCount(args, 1, 1);
        const QString property = args[0].toString();
        if (property.compare(QLatin1String("SelectionNamespaces"), Qt::CaseInsensitive) == 0)
            return tree.selectionNamespaces;
        if (property.compare(QLatin1String("SelectionLanguage"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("XPath");
        // getProperty knows only these two names, so the others that setProperty accepts still
        // raise here.
        raise(kFail, QStringLiteral("Property name is invalid."));
    }
    default:
        break;
    }
    // Any other member is served as a node member of the document node.
    Variant out;
    if (nodeMember(id, kinds, args, out))
        return out;
    raise(err::NotSupported);
}

std::vector<InspectMember> XmlDocument::inspect()
{
    // The document view shows its root element, parse error, async flag and url.
    std::vector<InspectMember> out{
        {QStringLiteral("documentElement"), wrap(tree_, xmlDocGetRootElement(tree_->doc)), QStringLiteral(".documentElement")},
        {QStringLiteral("parseError"), Variant(parseError_), QStringLiteral(".parseError")},
        {QStringLiteral("async"), async_, QStringLiteral(".async")},
        {QStringLiteral("url"), url_, QStringLiteral(".url")}};
    return out;
}

} // namespace orval::script::host
