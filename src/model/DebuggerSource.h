#pragma once
// One open source: the editor of one script unit. A source shows the same unit for its whole
// life; its text comes from the unit's file when there is one, otherwise from the engine.

#include "model/BreakPoints.h"
#include "model/SourceEditor.h"

#include <QString>
#include <QStringList>

#include <memory>

class TCustomUnit;
class TSourceManager;

class TDebuggerSource {
public:
    // Makes the editor (through the installed factory) and starts following the breakpoints.
    explicit TDebuggerSource(TSourceManager* manager);
    ~TDebuggerSource();
    TDebuggerSource(const TDebuggerSource&) = delete;
    TDebuggerSource& operator=(const TDebuggerSource&) = delete;

    ISourceEditor* Frame() const { return m_frame.get(); }
    const QString& Name() const { return m_name; }
    TSourceManager* Manager() const { return m_manager; }
    TCustomUnit* UnitHandle() const { return m_unit; }

    // Remembers the unit and loads it.
    void SetUnit(TCustomUnit* unit);
    // Loads the text: from the unit's file when it names an existing file, otherwise from
    // the engine; then the name and the lexer, and the execution line when the unit has it.
    void LoadText();

    // "VB script", "Java Script", "Perl" or "HTML with scripts" for a unit name.
    static QString GetFileTypeName(const QString& name);

    bool HasBreakPoint(int line, bool* enabled = nullptr) const;
    // What the editor reads at every repaint, for this source's unit: the breakpoint on a
    // line (nullptr for none), whether a breakpoint is still listed, the execution line,
    // the selected call-stack frame line, and whether a breakpoint can stand on a line
    // (false without a project or on any failure).
    TBreakPoint* FindBreakPoint(int line, bool* enabled = nullptr) const;
    bool IsListed(const TBreakPoint* breakpoint) const;
    bool IsExecLine(int line) const;
    bool IsFrameLine(int line) const;
    bool CanSetBreakPoint(int line) const;
    void ToggleBreakPoint(int line);
    void MarkExecLine(int line);

    // The editor's.
    void GotoLine(int line);
    void SaveToFile(const QString& fileName);
    QStringList Lines() const;
    bool Modified() const;

private:
    void BreakPointsChanged(TBreakPoints* sender, TBreakPoint* breakpoint, TBreakPoint* other,
                            TBreakPointEvent event);

    std::unique_ptr<ISourceEditor> m_frame;
    QString m_name;
    TSourceManager* m_manager;
    TCustomUnit* m_unit = nullptr;
};
