/*
 * Adapts the syntax memo frame to the model. ISourceEditor calls go to the frame, and the frame's
 * breakpoint and execution-line queries are answered from the source's manager, breakpoint list
 * and project. Breakpoint references are TBreakPoint pointers, checked against the current list
 * before use.
 */
#include "ui/windows/SourceEditorFrame.h"

#include "engine/ScriptProject.h"
#include "model/DebuggerSource.h"
#include "model/SourceManager.h"
#include "ui/editor/syntaxmanager.h"
#include "util/trace.h"

TSourceEditorFrame::TSourceEditorFrame(TDebuggerSource* source, QWidget* parent)
    : TECSyntaxMemoFrame(parent), source_(source)
{
    // Sets the frame's Source to this object, which implements IEditorFrameOwner.
    Source = this;
}

void TSourceEditorFrame::Install()
{
    SetSourceEditorFactory([](TDebuggerSource* source) -> std::unique_ptr<ISourceEditor> {
        return std::make_unique<TSourceEditorFrame>(source);
    });
}

bool TSourceEditorFrame::LoadFromFile(const QString& fileName)
{
    // Load errors are traced and turned into false rather than passed on.
    try {
        TECSyntaxMemoFrame::LoadFromFile(fileName);
        return true;
    } catch (const std::exception& e) {
        TraceException(QStringLiteral("TECSyntaxMemoFrame.LoadFromFile"), e);
        return false;
    }
}

QString TSourceEditorFrame::GetExpressionAtCursor() const
{
    // The base method is not const, hence the cast.
    return const_cast<TSourceEditorFrame*>(this)->TECSyntaxMemoFrame::GetExpressionAtCursor();
}

QStringList TSourceEditorFrame::LexerNames() const
{
    QStringList names;
    for (const TLexerInfo& info : TSyntaxManager::LexerTable())
        names << QString::fromUtf8(info.LexerName);
    return names;
}

// A reference may outlive its breakpoint. It is returned only while the list still contains it;
// otherwise null.
TBreakPoint* TSourceEditorFrame::listed(TFrameBreakPointRef bp) const
{
    TSourceManager* manager = source_->Manager();
    if (!bp || !manager || !manager->BreakPoints())
        return nullptr;
    auto* item = static_cast<TBreakPoint*>(bp);
    return manager->BreakPoints()->IndexOf(item) >= 0 ? item : nullptr;
}

TFrameBreakPointRef TSourceEditorFrame::FindBreakPoint(int line, bool& effectivelyEnabled) const
{
    effectivelyEnabled = false;
    TSourceManager* manager = source_->Manager();
    if (!manager || !manager->BreakPoints() || !source_->UnitHandle())
        return nullptr;
    bool enabled = false;
    // Find returns a negative index when no breakpoint is on the line. The reported state comes
    // from the breakpoint itself, not from the enabled flag Find fills in.
    const int index = manager->BreakPoints()->Find(source_->UnitHandle(), line, &enabled);
    if (index < 0)
        return nullptr;
    TBreakPoint* bp = manager->BreakPoints()->Items(index);
    effectivelyEnabled = bp->GetEnabled();
    return bp;
}

bool TSourceEditorFrame::BreakPointIsNotValid(TFrameBreakPointRef bp) const
{
    TBreakPoint* item = listed(bp);
    return item && item->IsNotValid();
}

void TSourceEditorFrame::SetBreakPointEnabled(TFrameBreakPointRef bp, bool enabled)
{
    if (TBreakPoint* item = listed(bp))
        item->SetEnabled(enabled);
}

void TSourceEditorFrame::EditBreakPointProperties(TFrameBreakPointRef)
{
    // The breakpoint properties dialog belongs to the breakpoints window, which is not part
    // of the program yet; the menu item does nothing until it is.
}

void TSourceEditorFrame::ToggleBreakPoint(int line)
{
    source_->ToggleBreakPoint(line);
}

bool TSourceEditorFrame::IsExecLine(int line) const
{
    TSourceManager* m = source_->Manager();
    // Only the unit being executed shows the execution line.
    return m && source_->UnitHandle() && m->ExecUnit == source_->UnitHandle() && m->ExecLine() == line;
}

bool TSourceEditorFrame::IsFrameLine(int line) const
{
    TSourceManager* m = source_->Manager();
    // Compares against the selected stack frame's source unit.
    return m && m->FrameSource() && m->FrameSource()->UnitHandle() == source_->UnitHandle() &&
           m->FrameLine() == line;
}

bool TSourceEditorFrame::CanSetBreakPoint(int line)
{
    TSourceManager* m = source_->Manager();
    try {
        // An exception from the project counts as "cannot set".
        return m && m->Project() && source_->UnitHandle() &&
               m->Project()->CanSetBreakPoint(source_->UnitHandle(), line);
    } catch (const std::exception&) {
        return false;
    }
}
