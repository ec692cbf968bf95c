// The units of a project: one per node of the application's document tree.

#include "engine/OrvalProject.h"

#include "engine/KyUnit.h"
#include "engine/ProjectRegistry.h"
#include "platform/platform.h"
#include "util/trace.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Bounds against a peer that describes an endless or absurdly deep tree: what one
// application may cost the debugger in units, and in time spent walking its tree.
constexpr int MaxTreeDepth = 256;
constexpr int MaxChildrenPerNode = 100000;
constexpr int MaxUnitsPerProject = 10000;
constexpr int MaxLoadNodesMs = 5000;
// A script file larger than this is not read from disk; the document's text is used.
constexpr qint64 MaxScriptFileSize = 64 * 1024 * 1024;

QString DecodeScriptFile(const QByteArray& data)
{
    if (auto encoding = QStringConverter::encodingForData(data)) {
        QStringDecoder decoder(*encoding);
        return decoder.decode(data);
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(data);
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(data);
}

// Lines as an editor's line list holds them: breaks are CR LF, CR or LF, and a break at
// the very end starts no further line.
QStringList SplitLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            lines.append(text.mid(start, i - start));
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
        ++i;
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

// The text of a script file the user could open anyway: an absolute path to a regular
// file of sensible size, opened without waiting (a FIFO) and checked after opening (the
// name may have been swapped meanwhile). Null when it is not such a file.
QString ReadScriptFile(const QString& fileName)
{
    if (fileName.isEmpty() || !QFileInfo(fileName).isAbsolute())
        return QString();
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return QString();
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > MaxScriptFileSize) {
        ::close(fd);
        return QString();
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return QString();
    }
    const QByteArray data = file.read(MaxScriptFileSize);
    return DecodeScriptFile(data);
}

}  // namespace

bool TOrvalProject::OwnsUnit(const TCustomUnit* unit) const
{
    if (!unit)
        return false;
    for (TKyUnit* u : m_units)
        if (static_cast<const TCustomUnit*>(u) == unit)
            return true;
    return false;
}

namespace {
// The object's identity (its IUnknown), which all its interfaces share. The caller keeps
// the object alive.
IUnknown* IdentityOf(IUnknown* p)
{
    ComPtr<IUnknown> identity;
    if (!p || FAILED(p->QueryInterface(IUnknown::iid, identity.putVoid())))
        return nullptr;
    return identity.get();
}
}  // namespace

TKyUnit* TOrvalProject::FindUnitByDocument(IUnknown* document) const
{
    // By identity in a hash: an application with thousands of documents must not cost a
    // walk over every unit for each new one.
    IUnknown* identity = IdentityOf(document);
    return identity ? m_unitsByDocument.value(identity) : nullptr;
}

bool TOrvalProject::AddUnit(IDebugApplicationNode* node)
{
    CheckInterface(node);
    // A node may be reported twice (enumerated while opening, then announced by an event
    // that was already on its way); its document keeps a single unit.
    ComPtr<IDebugDocument> document;
    if (SUCCEEDED(node->GetDocument(&document)) && document && FindUnitByDocument(document.get()))
        return false;
    if (m_units.size() >= MaxUnitsPerProject) {
        if (!m_unitLimitReported) {
            m_unitLimitReported = true;
            QString name;
            GetName(name);
            ReportPlatformMessage(QStringLiteral("%1 has more than %2 scripts; the debugger does not show the others.")
                                      .arg(name)
                                      .arg(MaxUnitsPerProject));
        }
        return false;
    }

    TKyUnit* unit = new TKyUnit(this, node);
    m_units.append(unit);
    if (IUnknown* identity = IdentityOf(unit->Document()))
        m_unitsByDocument.insert(identity, unit);
    NotifyProjects(this, pnUnitAdded, unit);
    if (!OwnsUnit(unit))
        return false;
    unit->SetOnTextChanged([this](TKyUnit* sender) { UnitTextChanged(sender); });
    unit->OnAddChild = [this](IDebugApplicationNode* child) { AddUnit(child); };
    unit->OnRemoveChild = [this](IDebugApplicationNode* child) { RemoveUnit(child); };
    return true;
}

void TOrvalProject::UnitTextChanged(TKyUnit* unit)
{
    NotifyProjects(this, pnUnitChanged, unit);
}

void TOrvalProject::RemoveUnit(IDebugApplicationNode* node)
{
    if (m_clearingUnits || !node)
        return;
    // The unit on that very node first: a node of a host that is gone can no longer be
    // asked for its document.
    TKyUnit* unit = nullptr;
    for (TKyUnit* u : m_units) {
        if (u->NodeSink() && SameComObject(u->NodeSink()->Node(), node)) {
            unit = u;
            break;
        }
    }
    if (!unit) {
        ComPtr<IDebugDocument> document;
        if (FAILED(node->GetDocument(&document)) || !document)
            return;
        unit = FindUnitByDocument(document.get());
    }
    if (!unit)
        return;
    NotifyProjects(this, pnUnitRemoved, unit);
    if (OwnsUnit(unit))
        FreeUnit(unit);
}

void TOrvalProject::FreeUnit(TKyUnit* unit)
{
    m_units.removeOne(unit);
    m_unitsByDocument.remove(IdentityOf(unit->Document()));
    if (m_currentUnit == unit)
        m_currentUnit = nullptr;
    if (m_runToCursorUnit == unit) {
        m_runToCursorUnit = nullptr;
        m_runToCursorPending = false;
    }
    delete unit;
}

void TOrvalProject::ClearUnits()
{
    m_clearingUnits = true;
    while (!m_units.isEmpty())
        FreeUnit(m_units.last());
    m_clearingUnits = false;
}

void TOrvalProject::LoadNodes()
{
    LoadNodeTree(CheckInterface(m_rootNodeSink->Node()), 0, QDeadlineTimer(MaxLoadNodesMs));
}

void TOrvalProject::LoadNodeTree(IDebugApplicationNode* node, int depth, const QDeadlineTimer& deadline)
{
    if (depth >= MaxTreeDepth) {
        TraceFailure(QStringLiteral("TOrvalProject.LoadNodes Raised.EEngineError:document tree too deep"));
        return;
    }
    if (deadline.hasExpired()) {
        if (!m_unitLimitReported) {
            m_unitLimitReported = true;
            QString name;
            GetName(name);
            ReportPlatformMessage(QStringLiteral("%1 takes too long to list its scripts; the debugger shows those it has.")
                                      .arg(name));
        }
        return;
    }
    ComPtr<IEnumDebugApplicationNodes> children;
    OleCheck(node->EnumChildren(&children));
    CheckInterface(children.get());
    OleCheck(children->Reset());
    for (int i = 0; i < MaxChildrenPerNode; ++i) {
        ComPtr<IDebugApplicationNode> child;
        ULONG fetched = 0;
        OleCheck(children->Next(1, &child, &fetched));
        if (fetched == 0 || !child)
            break;
        // A node whose document already has a unit was walked (or is being walked)
        // already: a tree that repeats itself is not followed round again.
        if (AddUnit(child.get()))
            LoadNodeTree(child.get(), depth + 1, deadline);
        else if (m_unitLimitReported)
            return;
    }
}

void TOrvalProject::GetUnitName(TCustomUnit* unit, QString& name)
{
    name = OwnsUnit(unit) ? unit->Name() : QString();
}

void TOrvalProject::GetUnits(QList<TCustomUnit*>& list)
{
    for (TKyUnit* unit : m_units)
        list.append(unit);
}

void TOrvalProject::GetUnitText(TCustomUnit* unit, QString& text)
{
    text.clear();
    if (OwnsUnit(unit))
        unit->GetText(text);
}

void TOrvalProject::LoadUnitText(TCustomUnit* unit, QStringList& strings)
{
    strings.clear();
    if (!OwnsUnit(unit))
        return;
    // What is shown is what the host sent. The file the document names is read only to
    // show that same text as the file has it (tabs the document text turned into
    // spaces): the name comes from the host, which must not make the debugger show a
    // file of its choosing, nor wait on a FIFO or read a device.
    QString text;
    unit->GetText(text);
    const QString fromFile = ReadScriptFile(unit->FileName());
    if (!fromFile.isNull()) {
        QString asSent = fromFile;
        asSent.replace(QLatin1Char('\t'), QLatin1Char(' '));
        if (asSent == text)
            text = fromFile;
    }
    strings = SplitLines(text);
}

TOrvalParser* TOrvalProject::GetUnitParser(TCustomUnit* unit)
{
    return OwnsUnit(unit) ? unit->GetParser() : nullptr;
}
