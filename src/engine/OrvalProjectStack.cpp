// What a stopped project tells about its stopped thread: the call stack, evaluation in the
// current frame and the frame's local variables.

#include "engine/OrvalProject.h"
#include "engine/OrvalProjectGuards.h"

#include "engine/Evaluation.h"
#include "engine/KyUnit.h"
#include "util/trace.h"

namespace {

// A bound against a peer whose frame list never ends.
constexpr int MaxStackFrames = 100000;

}  // namespace

// Evaluates in the frame of the current break and returns true with the engine's result. Any
// std::exception instead becomes a fresh result holding the error message, and false is returned.
// The busy guard puts off a Free requested during the wait.
bool TOrvalProject::Evaluate(const QString& expression, int timeoutMs, ComPtr<IkyEvalResult>& result,
                             bool sideEffectsAllowed)
{
    TProjectBusyGuard busy(this);
    ComPtr<IDebugStackFrame> frame = m_stackFrame;
    try {
        result = EvaluateInFrame(frame.get(), expression, timeoutMs, !sideEffectsAllowed);
        return true;
    } catch (const std::exception& e) {
        result = NewEvalResult();
        result->SetValue(ExceptionMessage(e));
        return false;
    }
}

// Fetches the stopped thread's frames one at a time, up to MaxStackFrames, and ends at the first
// empty fetch. A frame that maps to no unit gets a null unit and line -1, and a failed description
// or language string becomes empty.
void TOrvalProject::FillCallStackList(QList<std::pair<TKyStackItem, QString>>& list)
{
    list.clear();
    ComPtr<IEnumDebugStackFrames> frames;
    OleCheck(CheckInterface(m_thread.get())->EnumStackFrames(&frames));
    OleCheck(CheckInterface(frames.get())->Reset());
    QList<std::pair<TKyStackItem, QString>> found;
    for (int i = 0; i < MaxStackFrames; ++i) {
        DebugStackFrameDescriptor descriptor;
        ULONG fetched = 0;
        OleCheck(frames->Next(1, &descriptor, &fetched));
        if (fetched == 0 || !descriptor.pdsf)
            break;
        IDebugStackFrame* frame = descriptor.pdsf.get();
        TKyUnit* unit = nullptr;
        int line = -1;
        if (!StackFrameToUnitLine(frame, false, unit, line) || !unit) {
            unit = nullptr;
            line = -1;
        }
        QString description;
        QString language;
        if (FAILED(frame->GetDescriptionString(true, &description)))
            description.clear();
        if (FAILED(frame->GetLanguageString(false, &language)))
            language.clear();
        // E.g. frames fetched as current, caller, main end up in the list as main, caller,
        // current.
        found.append({TKyStackItem(unit, line, language), description});
    }
    // The platform lists the current frame first; the list runs from the outermost frame.
    for (const auto& entry : found)
        list.prepend(entry);
}

// Calls back first with a null unit and the frame count as the line, then once per frame from the
// outermost. A std::exception from listing or from a callback is traced and swallowed.
void TOrvalProject::GetStackFrames(const TStackFrameCallback& callback)
{
    try {
        QList<std::pair<TKyStackItem, QString>> list;
        FillCallStackList(list);
        if (!callback)
            return;
        callback(nullptr, int(list.size()), QString(), QString());
        for (const auto& [item, description] : list)
            callback(item.Unit, item.Line, description, item.Language);
    } catch (const std::exception& e) {
        TraceException(QStringLiteral("TOrvalProject.GetStackFrames FillCallStackList"), e);
    }
}

// Appends one result per member of the current frame's debug property, enumerated with
// ResultFieldsForTree and radix 10. No frame, no destination or zero members appends nothing,
// while COM failures throw from OleCheck.
void TOrvalProject::GetLocals(TEvalResultList* destination)
{
    if (!m_stackFrame || !destination)
        return;
    ComPtr<IDebugStackFrame> frame = m_stackFrame;
    ComPtr<IDebugProperty> locals;
    OleCheck(frame->GetDebugProperty(&locals));
    ComPtr<IEnumDebugPropertyInfo> members;
    OleCheck(CheckInterface(locals.get())->EnumMembers(ResultFieldsForTree, 10, IID_IEnumDebugPropertyInfo, &members));
    ULONG count = 0;
    OleCheck(CheckInterface(members.get())->GetCount(&count));
    if (count == 0)
        return;
    QList<DebugPropertyInfo> records;
    FetchPropertyInfos(members.get(), count, records);
    for (const DebugPropertyInfo& record : records) {
        ComPtr<IkyEvalResult> result = NewEvalResult();
        result->AssignPropertyInfo(record);
        destination->append(result);
    }
}
