#pragma once
// What the source editor frame asks of the source that owns it. The frame keeps no state of its
// own about breakpoints or the execution point: every repaint reads them through this interface.
// An adapter over the source (`TDebuggerSource`), its source manager and the breakpoint list
// implements it; every operation answers for the owning source's unit.

// An opaque reference to one item of the breakpoint list. The frame never looks inside; it only
// hands the reference back while the context menu that found it is in use. Implementations
// should check that the item is still listed before touching it.
using TFrameBreakPointRef = void *;

class IEditorFrameOwner {
public:
  virtual ~IEditorFrameOwner() = default;

  // Breakpoint list `Find`(unit, line): the item on the line or nullptr; `effectivelyEnabled`
  // receives its `GetEnabled` (Enabled and not IsNotValid).
  virtual TFrameBreakPointRef FindBreakPoint(int line, bool &effectivelyEnabled) const = 0;
  // The item's `IsNotValid`: the engine found no code at its place.
  virtual bool BreakPointIsNotValid(TFrameBreakPointRef bp) const = 0;
  // Writes `Enabled` into the item directly. This deliberately bypasses the list's `Modify`:
  // neither the project nor the list's listeners hear of it.
  virtual void SetBreakPointEnabled(TFrameBreakPointRef bp, bool enabled) = 0;
  // Runs the breakpoint properties dialog in edit mode on the item.
  virtual void EditBreakPointProperties(TFrameBreakPointRef bp) = 0;

  // The source's `ToggleBreakPoint`(line): delete the line's breakpoint or add an enabled one.
  virtual void ToggleBreakPoint(int line) = 0;

  // Source manager: `ExecUnit` is the source's unit and the line is `ExecLine`.
  virtual bool IsExecLine(int line) const = 0;
  // Source manager: `FrameSource` exists, its unit is the source's unit, and the line is `FrameLine`.
  virtual bool IsFrameLine(int line) const = 0;

  // The project's `CanSetBreakPoint`(unit, line); false without a project or on any failure.
  virtual bool CanSetBreakPoint(int line) = 0;
};
