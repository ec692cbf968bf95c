/*
 * Shows the stopped script's local variables in a result tree whose model and view are built here,
 * and keeps the tree in step with the source manager. On each break, Refresh fetches the locals
 * and rewrites the top-level nodes in place. While the script is not stopped, the nodes are marked
 * not accessible, and ClearTreeTimer empties the tree 1.5 seconds later unless a new break comes
 * first. A variable's members are fetched only when its node is expanded during a break. Editing a
 * leaf value sends an assignment to the engine and redraws the node from the answer.
 */
#include "ui/windows/frmLocalVariables.h"

#include "engine/EvalResult.h"
#include "model/DebuggerOptions.h"
#include "ui/results/ResultTree.h"
#include "ui/results/ResultTreeView.h"
#include "ui/windows/PanelClose.h"
#include "util/trace.h"

#include <QKeyEvent>
#include <QPersistentModelIndex>
#include <QTimer>
#include <QVBoxLayout>

TfrmLocalVariables::TfrmLocalVariables(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmLocalVariables"));
    setWindowTitle(QStringLiteral("Local Variables"));
    setAccessibleName(windowTitle());
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    Model = new TResultTreeModel(QStringLiteral("Name"), this);
    LocalVariablesTree = new TResultTreeView(Model, {95, 186, 167}, this);
    LocalVariablesTree->setObjectName(QStringLiteral("LocalVariablesTree"));
    LocalVariablesTree->setAccessibleName(windowTitle());
    layout->addWidget(LocalVariablesTree);
    setFocusProxy(LocalVariablesTree);
    // The model's CanEdit and Edited hooks and the view's OnExpanding hook all lead back into this
    // class.
    Model->CanEdit = [this](TResultNode* node, int column) { return LocalVariablesTreeEditing(node, column); };
    Model->Edited = [this](TResultNode* node, const QString& text) { LocalVariablesTreeEdited(node, text); };
    LocalVariablesTree->OnExpanding = [this](TResultNode* node) { LocalVariablesTreeExpanding(node); };
    LocalVariablesTree->installEventFilter(this);
    installEventFilter(this);

    ClearTreeTimer = new QTimer(this);
    ClearTreeTimer->setObjectName(QStringLiteral("ClearTreeTimer"));
    ClearTreeTimer->setInterval(1500);
    connect(ClearTreeTimer, &QTimer::timeout, this, &TfrmLocalVariables::ClearTreeTimerTimer);

    // Filled once before listening, so a window opened during a break shows the locals at once.
    Refresh();
    if (SourceManager) {
        SourceManager->AddListener<&TfrmLocalVariables::HandleSourceNotification>(this);
        listening_ = true;
    }
}

TfrmLocalVariables::~TfrmLocalVariables()
{
    if (listening_ && SourceManager)
        SourceManager->RemoveListener<&TfrmLocalVariables::HandleSourceNotification>(this);
}

bool TfrmLocalVariables::eventFilter(QObject* watched, QEvent* event)
{
    // The window sees Esc before its tree does; an open cell editor keeps its own Esc.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            close();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmLocalVariables::HandleSourceNotification(TSourceManager*, TDebuggerSource*, TSourceEvent event)
{
    // A break-state change refreshes; a closing source clears the tree at once, without the timer.
    if (event == seBreakStateChanged)
        Refresh();
    else if (event == seSourceClosing)
        Model->Clear();
}

void TfrmLocalVariables::Refresh()
{
    TResultNode* root = Model->Root();
    if (!SourceManager || !SourceManager->InBreak()) {
        // Stopping and then starting restarts the 1.5-second countdown, so the clear comes that
        // long after the latest non-break refresh.
        ClearTreeTimer->stop();
        ClearTreeTimer->start();
        // Until then the old values stay visible but are marked not accessible.
        for (int i = 0; i < root->Count(); ++i)
            MarkNodeNotAccessible(root->Items(i));
        return;
    }
    TEvalResultList locals;
    try {
        SourceManager->GetLocals(locals);
    } catch (const std::exception& e) {
        TraceException(QStringLiteral("TfrmLocalVariables.Refresh GetLocals"), e);
    }
    LocalVariablesTree->setUpdatesEnabled(false);
    const int n = int(locals.size());
    // Existing nodes are reused by position. With 5 nodes and 3 locals, nodes 3 and 4 go and nodes
    // 0 to 2 are refreshed. With 2 nodes and 4 locals, nodes 0 and 1 are refreshed and two are
    // added.
    if (n < root->Count())
        root->DeleteChildrenFrom(n);
    const int m = root->Count();
    for (int i = 0; i < n; ++i) {
        TResultNode* node = i < m ? root->Items(i) : root->AddChild();
        RefreshResultNode(locals[i].get(), node);
    }
    try {
        LocalVariablesTree->setUpdatesEnabled(true);
    } catch (const std::exception& e) {
        TraceException(QStringLiteral("LocalVariablesTree.EndUpdate"), e);
    }
}

void TfrmLocalVariables::ClearTreeTimerTimer()
{
    // If a new break came before the timer fired, the tree is kept.
    if (SourceManager && SourceManager->InBreak())
        return;
    Model->Clear();
    ClearTreeTimer->stop();
}

void TfrmLocalVariables::LocalVariablesTreeExpanding(TResultNode* node)
{
    // Properties die when the application resumes: asking for members while it runs
    // could only fail, so nothing is asked.
    if (!node || !node->HasChildren() || node->Count() > 0 || !SourceManager || !SourceManager->InBreak())
        return;
    // Since a node with children already loaded returned above, each node asks the engine once. A
    // node without a debug property has nothing to expand.
    const ComPtr<IDebugProperty> property = node->DebugProperty();
    if (!property)
        return;
    try {
        ExpandResultNode(node, property.get());
    } catch (const std::exception& e) {
        TraceException(QStringLiteral("TfrmLocalVariables.LocalVariablesTreeExpanding"), e);
    }
}

bool TfrmLocalVariables::LocalVariablesTreeEditing(TResultNode* node, int column) const
{
    // Only the value column of a leaf node is editable, and only while stopped and not already
    // evaluating.
    return SourceManager && SourceManager->InBreak() && !SourceManager->Evaluating() && node &&
           !node->HasChildren() && column == rcValue;
}

void TfrmLocalVariables::LocalVariablesTreeEdited(TResultNode* node, const QString& text)
{
    if (!node || node->HasChildren() || !SourceManager)
        return;
    const ComPtr<IDebugProperty> property = node->DebugProperty();
    if (!property)
        return;
    // The evaluation runs the event loop; the node may be gone when it returns.
    const QPersistentModelIndex keep(Model->IndexOf(node));
    // alive() maps the saved index back to a node, or returns null once the row has been removed.
    auto alive = [&]() -> TResultNode* { return keep.isValid() ? Model->NodeOf(keep) : nullptr; };
    try {
        const QString current = GetPropertyValue(property.get());
        // An unchanged text sends nothing to the engine.
        if (text == current)
            return;
        // A full name "obj.count" with text "7" gives "obj.count=7"; it always runs with side
        // effects allowed.
        const QString assignment = GetPropertyFullName(property.get()) + QStringLiteral("=") + text;
        IkyEvalResultPtr result;
        const bool ok = SourceManager->Evaluate(assignment, DebuggerOptions().EvaluateTimeOut, result, true);
        node = alive();
        if (!node)
            return;
        if (ok && result) {
            // RefreshResultNode rewrites the row from the result; the name is saved and restored
            // so the row keeps the variable's name.
            const QString name = node->Texts(rcName);
            RefreshResultNode(result.get(), node);
            node->SetTexts(rcName, name);
            node->SetIsEdited(true);
            return;
        }
    } catch (const std::exception& e) {
        TraceException(QStringLiteral("TfrmLocalVariables.LocalVariablesTreeEdited"), e);
    }
    // A refused or failed assignment shows what the variable really holds.
    if ((node = alive())) {
        try {
            node->SetTexts(rcValue, GetPropertyValue(property.get()));
        } catch (const std::exception& e) {
            TraceException(QStringLiteral("TfrmLocalVariables.LocalVariablesTreeEdited Restore"), e);
        }
    }
}

void TfrmLocalVariables::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    CloseWithPanel(this);
}
