#pragma once
// The VBScript engine as hosts and debuggers drive it.

#include "script/runtime/scriptengine.h"
#include "script/vbscript/vbsinterp.h"

#include <mutex>

namespace orval::script::vbs {

class VbsEngine : public ScriptEngine {
public:
    VbsEngine();
    ~VbsEngine() override;

    QString language() const override { return QStringLiteral("VBScript"); }
    void setSite(ScriptSite* site) override { interp_.site = site; }
    DebugController& debugController() override { return ctl_; }
    void addNamedItem(const QString& name, const Ref<Dispatch>& object, bool globalMembers) override;
    Document* addScript(const QString& text, const QString& name, const QString& url) override;
    void run(Document* document) override;
    std::vector<Document*> documents() const override;
    std::vector<Ref<StackFrame>> frames() override;

    Interp& interp() { return interp_; }
    // Evaluation in a frame (see StackFrame::evaluate).
    Ref<DebugProperty> evaluateIn(Frame* frame, const QString& text, unsigned flags);

private:
    void executeText(const QString& text, bool global);
    Variant evalText(const QString& text);
    Program* compile(const QString& text, const QString& name, const QString& url, bool notify);

    DebugController ctl_;
    Interp interp_;
    std::vector<std::unique_ptr<Document>> documents_;
    std::vector<std::unique_ptr<Program>> programs_;
    mutable std::mutex documentsMutex_;
    int nextDocumentId_ = 1;
    int nextBlock_ = 1;
};

} // namespace orval::script::vbs
