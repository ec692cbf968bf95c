/*
 * Binds one script unit to an editor made by CreateSourceEditor and to the manager's breakpoint
 * list. SetUnit stores the unit and calls LoadText, which fills the editor from the unit's file or
 * from the engine, picks a lexer from the unit's name and marks the execution line. The line
 * queries answer from the manager's breakpoint list and its execution and frame state, keyed by
 * this source's unit, while editor work is passed on to the frame. The constructor registers
 * BreakPointsChanged and the destructor removes the same method-and-object pair, so the list never
 * calls a destroyed source.
 */
#include "model/DebuggerSource.h"

#include "engine/CustomUnit.h"
#include "model/SourceManager.h"
#include "util/trace.h"

#include <QFileInfo>

TDebuggerSource::TDebuggerSource(TSourceManager* manager)
    : m_manager(manager)
{
    m_frame = CreateSourceEditor(this);
    // The listener is identified by this method together with this pointer; the destructor must
    // remove exactly this pair.
    m_manager->BreakPoints()->AddListener<&TDebuggerSource::BreakPointsChanged>(this);
}

TDebuggerSource::~TDebuggerSource()
{
    m_manager->BreakPoints()->RemoveListener<&TDebuggerSource::BreakPointsChanged>(this);
}

void TDebuggerSource::SetUnit(TCustomUnit* unit)
{
    m_unit = unit;
    LoadText();
}

void TDebuggerSource::LoadText()
{
    // Without a unit nothing is loaded and the editor keeps whatever text it has.
    if (!m_unit)
        return;
    // The engine may fail to give the text (the host went away); the source then stays
    // open with what it has, and the failure goes to the trace.
    try {
        const QString fileName = m_unit->FileName();
        const QFileInfo info(fileName);
        bool loaded = false;
        // An empty name or a directory skips the file; an existing file that LoadFromFile cannot
        // read also falls back to the engine's text.
        if (!fileName.isEmpty() && info.exists() && info.isFile())
            loaded = m_frame->LoadFromFile(fileName);
        if (!loaded)
            m_frame->SetText(m_manager->GetUnitText(m_unit));
    } catch (const std::exception& e) {
        TraceException(QStringLiteral("TDebuggerSource"), QStringLiteral("LoadText"),
                       QStringLiteral("GetUnitText"), e);
    }
    try {
        // A separate try, so a failed text fetch does not prevent reading the name; if the name
        // fails too, m_name keeps its previous value.
        m_name = m_manager->GetUnitName(m_unit);
    } catch (const std::exception& e) {
        TraceException(QStringLiteral("TDebuggerSource"), QStringLiteral("LoadText"),
                       QStringLiteral("GetUnitName"), e);
    }
    const QString fileType = GetFileTypeName(m_name);
    QString lexer;
    // Matched without regard to case against the editor's own names; with no match the lexer stays
    // empty, which means plain text. For example, "Perl" is not among the headless editor's names,
    // so a .pl unit shows as plain text there.
    for (const QString& name : m_frame->LexerNames()) {
        if (name.compare(fileType, Qt::CaseInsensitive) == 0) {
            lexer = name;
            break;
        }
    }
    m_frame->SetLexer(lexer);
    // ExecLine() may be -1 outside a break, and MarkExecLine ignores that value.
    if (m_unit == m_manager->ExecUnit)
        MarkExecLine(m_manager->ExecLine());
}

QString TDebuggerSource::GetFileTypeName(const QString& name)
{
    // The extension as a file name's is taken: from the last dot after the last path or
    // drive delimiter.
    QString ext;
    // Scanning backwards: a dot found first starts the extension, while a delimiter found first
    // means there is none. For example, "C:\dir.x\script" stops at "\" and gets no extension, but
    // "page.htm?x=1" gives ".htm?x=1", which is cut to ".htm" below.
    for (qsizetype i = name.size() - 1; i >= 0; --i) {
        const QChar c = name[i];
        if (c == u'.') {
            ext = name.mid(i);
            break;
        }
        if (c == u'\\' || c == u'/' || c == u':')
            break;
    }
    ext = ext.trimmed().toLower();
    qsizetype cut = ext.indexOf(u'?');
    if (cut >= 0)
        ext.truncate(cut);
    cut = ext.indexOf(u'#');
    if (cut >= 0)
        ext.truncate(cut);

    if (ext == u".vbs" || ext == u".vb")
        return QStringLiteral("VB script");
    if (ext == u".js")
        return QStringLiteral("Java Script");
    if (ext == u".pl")
        return QStringLiteral("Perl");
    // The name prefixes are checked only when there is no extension, so "JScript code" gives "Java
    // Script" but "JScript.foo" falls through to the HTML default.
    if (ext.isEmpty()) {
        if (name.left(8).compare(u"VBScript", Qt::CaseInsensitive) == 0)
            return QStringLiteral("VB script");
        if (name.left(7).compare(u"JScript", Qt::CaseInsensitive) == 0)
            return QStringLiteral("Java Script");
    }
    // Any other extension, including ".htm", ends here.
    return QStringLiteral("HTML with scripts");
}

bool TDebuggerSource::HasBreakPoint(int line, bool* enabled) const
{
    return m_manager->BreakPoints()->Find(m_unit, line, enabled) >= 0;
}

TBreakPoint* TDebuggerSource::FindBreakPoint(int line, bool* enabled) const
{
    TBreakPoints* list = m_manager->BreakPoints();
    const int index = list->Find(m_unit, line, enabled);
    // The index from Find is turned into the item; -1 gives nullptr.
    return index >= 0 ? list->Items(index) : nullptr;
}

bool TDebuggerSource::IsListed(const TBreakPoint* breakpoint) const
{
    // Lets the editor check whether a breakpoint pointer it holds still names an entry of the
    // list; null gives false.
    return breakpoint && m_manager->BreakPoints()->IndexOf(breakpoint) >= 0;
}

bool TDebuggerSource::IsExecLine(int line) const
{
    // The m_unit check keeps a source without a unit from matching a null ExecUnit.
    return m_unit && m_manager->ExecUnit == m_unit && m_manager->ExecLine() == line;
}

bool TDebuggerSource::IsFrameLine(int line) const
{
    const TDebuggerSource* frameSource = m_manager->FrameSource();
    // The frame line belongs to the source that was active when SetFrameLine ran, not necessarily
    // this one.
    return frameSource && frameSource->UnitHandle() == m_unit && m_manager->FrameLine() == line;
}

bool TDebuggerSource::CanSetBreakPoint(int line) const
{
    TScriptProject* project = m_manager->Project();
    if (!project || !m_unit)
        return false;
    try {
        return project->CanSetBreakPoint(m_unit, line);
    } catch (const std::exception&) {
        return false;
    }
}

void TDebuggerSource::ToggleBreakPoint(int line)
{
    // A breakpoint on the line is deleted whether or not it is enabled; otherwise a new one is
    // added there.
    if (HasBreakPoint(line))
        m_manager->BreakPoints()->DeleteAt(m_unit, line);
    else
        m_manager->BreakPoints()->AddAt(m_unit, line, true);
}

void TDebuggerSource::MarkExecLine(int line)
{
    // -1 means there is no execution line, for example after SetInBreak(false), so the caret stays
    // put.
    if (line >= 0)
        GotoLine(line);
}

void TDebuggerSource::GotoLine(int line)
{
    m_frame->GotoLine(line);
}

void TDebuggerSource::SaveToFile(const QString& fileName)
{
    m_frame->SaveToFile(fileName);
}

QStringList TDebuggerSource::Lines() const
{
    return m_frame->Lines();
}

bool TDebuggerSource::Modified() const
{
    return m_frame->Modified();
}

// Receives every change to the manager's breakpoint list; only bnChanged for a breakpoint whose
// other side is in this unit triggers a repaint.
void TDebuggerSource::BreakPointsChanged(TBreakPoints*, TBreakPoint*, TBreakPoint* other,
                                         TBreakPointEvent event)
{
    // Added and removed breakpoints show at the next repaint; a change may move one here.
    if (event == bnChanged && other && other->UnitHandle() == m_unit)
        m_frame->Invalidate();
}
